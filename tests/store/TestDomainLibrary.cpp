/*
 * Tests DomainLibrary's ID handing-out and its group bookkeeping. Generated IDs must be new
 * numbers from 10 to 9999 with no leading zero, and each is recorded in usedDomainIDs. When that
 * range is full, the one free number left is still found, and later IDs come from 10000 up within
 * a time bound. IDs freed later, and edits made straight on usedDomainIDs, are seen by the next
 * draw. recountGroups counts domains by group ID, and removeGroupAt keeps the group lists in step.
 */
#include "store/DomainLibrary.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTest>

class TestDomainLibrary : public QObject
{
    Q_OBJECT

private slots:
    void testIdsAreFreshAndInRange();
    void testFullRangeMovesToAWiderOne();
    void testDirectChangesToTheUsedListAreSeen();
    void testGroupCounts();
};

void TestDomainLibrary::testIdsAreFreshAndInRange()
{
    DomainLibrary lib;
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString id = lib.generateDomainID();
        const int n = id.toInt();
        QVERIFY2(n >= 10 && n <= 9999, qPrintable(id));
        QCOMPARE(id, QString::number(n)); // no leading zero
        QVERIFY(!seen.contains(id));
        seen.insert(id);
    }
    // Each generated ID is recorded, so 2000 draws leave exactly 2000 entries.
    QCOMPARE(lib.usedDomainIDs.size(), 2000);
}

void TestDomainLibrary::testFullRangeMovesToAWiderOne()
{
    DomainLibrary lib;
    // The range 10..9999 holds 9990 numbers; all but 4321 are marked, leaving exactly one free.
    for (int n = 10; n <= 9999; ++n)
        if (n != 4321)
            lib.noteUsedID(QString::number(n));
    // The one free number in range is found without endless drawing...
    QCOMPARE(lib.generateDomainID(), QStringLiteral("4321"));
    // ...and once all are used, IDs come from the next range instead of looping forever.
    QElapsedTimer timer;
    timer.start();
    QSet<QString> wide;
    for (int i = 0; i < 1000; ++i) {
        const QString id = lib.generateDomainID();
        QVERIFY(id.toLongLong() >= 10000);
        wide.insert(id);
    }
    QCOMPARE(wide.size(), 1000);
    // The time bound catches a generator that keeps drawing random numbers in the exhausted range
    // instead of moving on.
    QVERIFY(timer.elapsed() < 5000);
    // A number given back in the full range is found again.
    lib.removeUsedID(QStringLiteral("500"));
    // Once 500 is freed, it is the only free number below 10000, so the generator must look back
    // in the lower range rather than stay in the wider one.
    QCOMPARE(lib.generateDomainID(), QStringLiteral("500"));
}

void TestDomainLibrary::testDirectChangesToTheUsedListAreSeen()
{
    DomainLibrary lib;
    for (int n = 10; n <= 9999; ++n)
        lib.usedDomainIDs.append(QString::number(n)); // bypassing noteUsedID
    lib.usedDomainIDs.removeOne(QStringLiteral("77"));
    // The freed 77 must be found even though the list was filled without noteUsedID.
    QCOMPARE(lib.generateDomainID(), QStringLiteral("77"));
    // The previous call marked 77 as used, so it has to be removed again before it can be handed
    // out once more.
    lib.removeUsedID(QStringLiteral("77"));
    QVERIFY(!lib.isUsedID(QStringLiteral("77")));
    QCOMPARE(lib.generateDomainID(), QStringLiteral("77"));
}

void TestDomainLibrary::testGroupCounts()
{
    DomainLibrary lib;
    lib.appendGroup(QStringLiteral("Work"), QStringLiteral("1"));
    lib.appendGroup(QStringLiteral("Home"), QStringLiteral("2"));
    // Groups are matched by ID ("1", "2"); the domains in "9" (no such group) and "" count towards
    // neither, giving counts {1, 2}.
    for (const char* group : {"1", "2", "2", "9", ""}) {
        qvryDomain d;
        d.group = QString::fromLatin1(group);
        lib.myDomains.append(d);
    }
    lib.recountGroups();
    QCOMPARE(lib.domainGroupsCount, (QList<int>{1, 2}));
    QCOMPARE(lib.groupIndex(QStringLiteral("2")), 1);
    // Removing "Work" must shrink domainGroups, domainGroupsCount and domainGroupsExpired
    // together, which keeps the three lists aligned by index.
    lib.removeGroupAt(0);
    QCOMPARE(lib.domainGroups, QStringList{"Home"});
    QCOMPARE(lib.domainGroupsCount.size(), 1);
    QCOMPARE(lib.domainGroupsExpired.size(), 1);
}

QTEST_GUILESS_MAIN(TestDomainLibrary)
#include "TestDomainLibrary.moc"
