#include "domain/GroupOperations.h"
#include "store/DomainLibrary.h"

#include <QSet>
#include <QTest>

namespace {

// A generator that hands out the given numbers in turn, then repeats the last one.
GroupOperations::Random sequence(QList<quint32> values)
{
    auto shared = std::make_shared<QList<quint32>>(std::move(values));
    return [shared](quint32 low, quint32 high) {
        const quint32 v = shared->size() > 1 ? shared->takeFirst() : shared->first();
        return qBound(low, v, high - 1);
    };
}

void addGroup(DomainLibrary& lib, const QString& name, const QString& id)
{
    lib.domainGroups << name;
    lib.domainGroupIDs << id;
    lib.domainGroupsCount << 0;
    lib.domainGroupsExpired << false;
}

// The group "Clients" (20), and a record that still carries 30 from a deleted group: a new
// group must not inherit it.
DomainLibrary libraryWithStrayId()
{
    DomainLibrary lib;
    addGroup(lib, "Clients", "20");
    qvryDomain stray;
    stray.group = "30";
    lib.myDomains << stray;
    return lib;
}

bool aligned(const DomainLibrary& lib)
{
    const auto n = lib.domainGroups.size();
    return lib.domainGroupIDs.size() == n && lib.domainGroupsCount.size() == n && lib.domainGroupsExpired.size() == n;
}

} // namespace

// The four group arrays must stay in step through every change, and IDs must be fresh.
class TestGroupOperations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testCreateDrawsAFreshId()
    {
        DomainLibrary lib = libraryWithStrayId();
        GroupOperations groups(lib, sequence({20, 30, 20, 4711}));
        QCOMPARE(groups.createGroup(), std::optional<QString>("4711"));
        QCOMPARE(lib.domainGroups.last(), QStringLiteral("New Group"));
        QCOMPARE(lib.domainGroupsCount.last(), 0);
        QVERIFY(aligned(lib));
    }

    void testCreateWhenCrowdedAndWhenFull_data()
    {
        QTest::addColumn<bool>("keepUsedIds");
        QTest::newRow("IDs in use read for each group") << false;
        QTest::newRow("IDs in use kept across creates") << true;
    }

    void testCreateWhenCrowdedAndWhenFull()
    {
        QFETCH(bool, keepUsedIds);
        DomainLibrary lib;
        for (int n = 10; n < 10000; ++n)
            if (n != 5000 && n != 5001)
                lib.domainGroupIDs << QString::number(n);
        lib.domainGroups = QStringList(lib.domainGroupIDs.size(), "g");
        lib.domainGroupsCount = QList<int>(lib.domainGroupIDs.size(), 0);
        lib.domainGroupsExpired = QList<bool>(lib.domainGroupIDs.size(), false);
        // 5001 is left in a record by a deleted group: only 5000 is free.
        qvryDomain stray;
        stray.group = "5001";
        lib.myDomains << stray;
        // A generator that keeps hitting taken numbers still ends with the one free ID.
        GroupOperations groups(lib, sequence({10}));
        if (keepUsedIds)
            groups.keepUsedIds();
        QCOMPARE(groups.createGroup("Last"), std::optional<QString>("5000"));
        // Now every ID is taken: the add is refused instead of drawing forever, again and again.
        QCOMPARE(groups.createGroup("Too many"), std::optional<QString>());
        QCOMPARE(groups.createGroup("Still too many"), std::optional<QString>());
        QCOMPARE(lib.domainGroups.size(), 9989);
        QVERIFY(aligned(lib));
    }

    void testKeptIdsNeverRepeat()
    {
        // Many groups in a row with the IDs kept: each new one is fresh, also against the groups
        // made before it in the same row, until none is left.
        DomainLibrary lib = libraryWithStrayId();
        GroupOperations groups(lib);
        groups.keepUsedIds();
        QSet<QString> seen{"20", "30"};
        int made = 0;
        while (const std::optional<QString> id = groups.createGroup(QString::number(made))) {
            QVERIFY2(!seen.contains(*id), qPrintable(*id));
            QVERIFY(id->toInt() >= 10 && id->toInt() <= 9999);
            seen.insert(*id);
            ++made;
        }
        QCOMPARE(made, 9990 - 2);
        QCOMPARE(lib.domainGroupIDs.size(), 9990 - 1);
        QVERIFY(aligned(lib));
    }

    void testDrawsCoverTheRange()
    {
        DomainLibrary lib;
        GroupOperations groups(lib);
        for (int i = 0; i < 200; ++i) {
            const int id = groups.drawGroupId()->toInt();
            QVERIFY(id >= 10 && id <= 9999);
        }
    }

    void testRenameMoveDelete()
    {
        DomainLibrary lib;
        addGroup(lib, "A", "11");
        addGroup(lib, "B", "22");
        addGroup(lib, "C", "33");
        lib.domainGroupsCount = {1, 2, 3};
        GroupOperations groups(lib);

        QVERIFY(!groups.renameGroup("22", ""));
        QVERIFY(!groups.renameGroup("22", " \t"));
        QVERIFY(!groups.renameGroup("99", "x"));
        QCOMPARE(lib.domainGroups, (QStringList{"A", "B", "C"}));
        QVERIFY(groups.renameGroup("22", "Z"));
        QCOMPARE(lib.domainGroups, (QStringList{"A", "Z", "C"}));

        QVERIFY(groups.moveGroup(2, 0)); // C above A
        QCOMPARE(lib.domainGroups, (QStringList{"C", "A", "Z"}));
        QCOMPARE(lib.domainGroupIDs, (QStringList{"33", "11", "22"}));
        QCOMPARE(lib.domainGroupsCount, (QList<int>{3, 1, 2}));
        QVERIFY(!groups.moveGroup(0, 3));

        qvryDomain member;
        member.group = "11";
        lib.myDomains << member;
        QCOMPARE(groups.deleteGroups({"11", "99", "22"}), 2);
        QCOMPARE(lib.domainGroupIDs, QStringList{"33"});
        QCOMPARE(lib.domainGroupsCount, QList<int>{3});
        QVERIFY(aligned(lib));
        QCOMPARE(lib.myDomains.at(1).group, QStringLiteral("11")); // records keep their group
        QCOMPARE(groups.countOf("11"), -1);
    }

    void testCountsNeverNegativeAndRecount()
    {
        DomainLibrary lib;
        addGroup(lib, "A", "11");
        GroupOperations groups(lib);
        QVERIFY(groups.adjustCount("11", -1));
        QCOMPARE(groups.countOf("11"), 0);
        QVERIFY(!groups.adjustCount("", 1));
        qvryDomain member;
        member.group = "11";
        lib.myDomains << member << member;
        groups.recount();
        QCOMPARE(groups.countOf("11"), 2);
    }

    void testDeleteQuestion()
    {
        QCOMPARE(GroupOperations::deleteQuestion(1, "Clients"),
                 QStringLiteral("Are you sure you want to permanently remove the Clients group?"));
        QCOMPARE(GroupOperations::deleteQuestion(3, "Clients"),
                 QStringLiteral("Are you sure you want to permanently remove the 3 selected groups?"));
    }
};

QTEST_GUILESS_MAIN(TestGroupOperations)
#include "TestGroupOperations.moc"
