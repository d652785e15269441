/*
 * Exercises the record-level operations behind the domain list commands against a small in-memory
 * library built by libraryOf, checking that group counts, totalDomains, used IDs and record
 * indices stay consistent after each change. Records sit at indices 1 to n of myDomains as the
 * tests read them, so index 0 acts as a row without a record. Each test builds its own library,
 * wraps it in a DomainOperations, calls one operation or a short series, and reads the library's
 * fields back directly. The static text and decision helpers are checked through data-driven rows.
 */
#include "domain/DomainOperations.h"
#include "domain/GroupOperations.h"
#include "store/DomainLibrary.h"

#include <QTest>

namespace {

// Builds one group "Clients" with ID "20" and n active records named d1.com to dn.com with IDs 101
// to 100+n, all in the given group; recount then sets the group's count, so libraryOf(5, "20")
// gives a count of 5 and libraryOf(3) a count of 0.
DomainLibrary libraryOf(int n, const QString& group = {})
{
    DomainLibrary lib;
    GroupOperations groups(lib);
    lib.domainGroups << "Clients";
    lib.domainGroupIDs << "20";
    lib.domainGroupsCount << 0;
    lib.domainGroupsExpired << false;
    for (int i = 1; i <= n; ++i) {
        qvryDomain r;
        r.name = QStringLiteral("d%1.com").arg(i);
        r.id = QString::number(100 + i);
        r.group = group;
        r.active = true;
        // Registers each ID as used, which is what the delete test later expects to see released
        // from usedDomainIDs.
        lib.noteUsedID(r.id);
        lib.myDomains << r;
    }
    lib.totalDomains = n;
    groups.recount();
    return lib;
}

} // namespace

// Record-level changes behind the list commands: counts, IDs and indices must stay right.
class TestDomainOperations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testStripWww_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("leading") << "www.x.com" << "x.com";
        QTest::newRow("two in a row, any case") << "WWW.www.X.com" << "X.com";
        QTest::newRow("four w") << "wwww.x.com" << "wx.com";
        QTest::newRow("one pass only") << "wwwww.w." << "www.";
        QTest::newRow("inside") << "a.www.b" << "a.b";
        QTest::newRow("nothing to do") << "Example.com " << "Example.com ";
        QTest::newRow("empty") << "" << "";
    }

    void testStripWww()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(DomainOperations::stripWww(typed), stored);
    }

    // A lookup starts only when automatic lookups are on, the cleaned name differs from the old
    // one other than in case, and it contains a dot.
    void testWhoisStart_data()
    {
        QTest::addColumn<bool>("autoOn");
        QTest::addColumn<QString>("cleaned");
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("start");
        QTest::newRow("changed with dot") << true << "new.com" << "untitled.com" << true;
        QTest::newRow("automatic off") << false << "new.com" << "untitled.com" << false;
        QTest::newRow("case only") << true << "Untitled.COM" << "untitled.com" << false;
        QTest::newRow("no dot") << true << "newname" << "untitled.com" << false;
    }

    void testWhoisStart()
    {
        QFETCH(bool, autoOn);
        QFETCH(QString, cleaned);
        QFETCH(QString, before);
        QFETCH(bool, start);
        QCOMPARE(DomainOperations::shouldStartWhois(autoOn, cleaned, before), start);
    }

    void testAddIntoGroup()
    {
        DomainLibrary lib = libraryOf(0);
        DomainOperations ops(lib);
        // In an empty library the first add lands at index 1 with the default name, slider offset
        // "110", active and not auto-updating.
        const int first = ops.addDomain("20");
        QCOMPARE(first, 1); // element 0 stays empty
        const qvryDomain& r = lib.myDomains.at(1);
        QCOMPARE(r.name, QStringLiteral("untitled.com"));
        QCOMPARE(r.horSliderOffset, QStringLiteral("110"));
        QVERIFY(r.active);
        QVERIFY(!r.autoUpdate);
        QCOMPARE(r.group, QStringLiteral("20"));
        QCOMPARE(lib.domainGroupsCount.at(0), 1);
        QCOMPARE(lib.totalDomains, 1);
        const QString firstId = r.id; // the next add may move the records
        // Adding with an empty group ID gets a fresh ID and leaves every group count as it was.
        const int second = ops.addDomain("");
        QVERIFY(lib.myDomains.at(second).id != firstId);
        QCOMPARE(lib.domainGroupsCount.at(0), 1);
        // A group ID that names no group still becomes the domain's group; no count changes.
        ops.addDomain("77");
        QCOMPARE(lib.myDomains.last().group, QStringLiteral("77"));
        QCOMPARE(lib.domainGroupsCount, QList<int>{1});
    }

    void testDuplicateCopiesAllButId()
    {
        DomainLibrary lib = libraryOf(2, "20");
        lib.myDomains[2].active = false;
        lib.myDomains[2].autoUpdate = true;
        lib.myDomains[2].sortOrder = 7;
        DomainOperations ops(lib);
        // The copy is appended after the last record, so with two records it lands at index 3 and
        // raises the group's count from 2 to 3.
        const int copy = ops.duplicate(2);
        QCOMPARE(copy, 3);
        qvryDomain expected = lib.myDomains.at(2);
        QVERIFY(lib.myDomains.at(3).id != expected.id);
        expected.id = lib.myDomains.at(3).id;
        QCOMPARE(lib.myDomains.at(3), expected);
        QCOMPARE(lib.domainGroupsCount.at(0), 3);
        QCOMPARE(lib.totalDomains, 3);
        // Index 0 and an index past the end both return -1.
        QCOMPARE(ops.duplicate(0), -1);
        QCOMPARE(ops.duplicate(99), -1);
    }

    void testDeleteRenumbersAndFreesTheId()
    {
        DomainLibrary lib = libraryOf(5, "20");
        DomainOperations ops(lib);
        // Each index is paired with the ID the caller expects there, and the result lists the
        // indices actually removed.
        const QList<int> removed = ops.deleteRecords({2}, {"102"});
        QCOMPARE(removed, QList<int>{2});
        QCOMPARE(lib.count(), 4);
        QCOMPARE(lib.myDomains.at(2).name, QStringLiteral("d3.com"));
        QVERIFY(!lib.usedDomainIDs.contains("102"));
        QCOMPARE(lib.domainGroupsCount.at(0), 4);
        QCOMPARE(lib.totalDomains, 4);
        // Rows of records 3, 4 and 5 now name 2, 3 and 4.
        QCOMPARE(DomainOperations::indexAfterDelete(1, removed), 1);
        // An index that was removed maps to 0.
        QCOMPARE(DomainOperations::indexAfterDelete(2, removed), 0);
        QCOMPARE(DomainOperations::indexAfterDelete(3, removed), 2);
        QCOMPARE(DomainOperations::indexAfterDelete(5, removed), 4);
    }

    void testDeleteChecksTheIdAndTakesDuplicatesOnce()
    {
        // Two records with one ID (an old file): deleting the second must not remove the first.
        DomainLibrary lib = libraryOf(3);
        lib.myDomains[3].id = lib.myDomains.at(1).id;
        DomainOperations ops(lib);
        QCOMPARE(ops.deleteRecords({3}, {"101"}), QList<int>{3});
        QCOMPARE(lib.myDomains.at(1).name, QStringLiteral("d1.com"));
        // A stale index whose record no longer has the expected ID is left alone.
        QCOMPARE(ops.deleteRecords({1, 2, 2}, {"999", "102", "102"}), QList<int>{2});
        QCOMPARE(lib.count(), 1);
        // With no IDs given, the index is removed without an ID check.
        const QList<int> several = DomainOperations(lib).deleteRecords({1}, {});
        QCOMPARE(several, QList<int>{1});
        QCOMPARE(lib.count(), 0);
        QCOMPARE(lib.totalDomains, 0);
    }

    void testMoveToGroupKeepsCounts()
    {
        DomainLibrary lib = libraryOf(3, "20");
        lib.domainGroups << "Other";
        lib.domainGroupIDs << "300";
        lib.domainGroupsCount << 0;
        lib.domainGroupsExpired << false;
        DomainOperations ops(lib);
        // Moving takes one from the old group's count and adds one to the new group's, so {3, 0}
        // becomes {2, 1}.
        ops.moveToGroup(1, "20", "300");
        QCOMPARE(lib.domainGroupsCount, (QList<int>{2, 1}));
        QCOMPARE(lib.myDomains.at(1).group, QStringLiteral("300"));
        ops.moveToGroup(2, "20", "20"); // same group: one down, one up
        QCOMPARE(lib.domainGroupsCount, (QList<int>{2, 1}));
        ops.moveToGroup(3, "20", ""); // onto "Domain Library"
        QCOMPARE(lib.domainGroupsCount, (QList<int>{1, 1}));
        QVERIFY(lib.myDomains.at(3).group.isEmpty());
        ops.moveToGroup(0, "300", "20"); // a row without record: counts only
        QCOMPARE(lib.domainGroupsCount, (QList<int>{2, 0}));
        ops.moveToGroup(0, "300", ""); // counts never go below 0
        QCOMPARE(lib.domainGroupsCount, (QList<int>{2, 0}));
    }

    void testCustomOrderAndStatus()
    {
        DomainLibrary lib = libraryOf(4);
        DomainOperations ops(lib);
        // Each listed index gets its position in the list as its sortOrder, so record 3 gets 0 and
        // record 1 gets 2.
        ops.recordCustomOrder({3, 0, 1});
        QCOMPARE(lib.myDomains.at(3).sortOrder, 0);
        QCOMPARE(lib.myDomains.at(1).sortOrder, 2);
        QCOMPARE(lib.myDomains.at(4).sortOrder, 0); // not shown: keeps its position
        // Index 50 lies past the last record; the test only checks that records 2 and 3 end up as
        // expected.
        ops.setActive({2, 4, 50}, false);
        QVERIFY(!lib.myDomains.at(2).active);
        QVERIFY(lib.myDomains.at(3).active);
    }

    void testTexts()
    {
        // With one domain the question names it, and with more it gives the count instead.
        QCOMPARE(DomainOperations::deleteQuestion(1, "untitled.com"),
                 QStringLiteral("Are you sure you want to delete untitled.com?"));
        QCOMPARE(DomainOperations::deleteQuestion(3, "x"),
                 QStringLiteral("Are you sure you want to delete the 3 selected domains?"));
        QCOMPARE(DomainOperations::statusCaption(false, 1), QStringLiteral("Make Domain Inactive"));
        QCOMPARE(DomainOperations::statusCaption(true, 1), QStringLiteral("Make Domain Active"));
        QCOMPARE(DomainOperations::statusCaption(false, 2), QStringLiteral("Make 2 Domains Inactive"));
        QCOMPARE(DomainOperations::statusCaption(true, 3), QStringLiteral("Make 3 Domains Active"));
    }
};

// Runs the tests with a core application and no GUI, since nothing here opens a window.
QTEST_GUILESS_MAIN(TestDomainOperations)
#include "TestDomainOperations.moc"
