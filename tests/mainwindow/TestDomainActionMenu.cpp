/*
 * Checks DomainActionMenu::items, which turns a State into a list of Items, each with a caption, a
 * command and a checked flag. From its order of initialisation, State holds whether the list is
 * enabled, the sort key, whether groups exist, the selected count, the first selected name and
 * whether that record is inactive. captions flattens the Items into strings, marking checked ones
 * with "*", so a single comparison covers order, separators and check marks. The data rows show
 * the menu growing with state: the add, scan and name sorts appear only while the list is enabled,
 * the group sort only with groups, and the status, WhoIs, launch and delete items only with a
 * selection.
 */
#include "mainwindow/DomainActionMenu.h"

#include <QTest>

using Command = DomainActionMenu::Command;

// The action menu is built from the list's state; its captions name the selection.
class TestDomainActionMenu : public QObject
{
    Q_OBJECT

    static QStringList captions(const DomainActionMenu::State& state)
    {
        QStringList out;
        // A checked item is written with a leading "*", so the expected lists show check marks
        // inline.
        for (const DomainActionMenu::Item& item : DomainActionMenu::items(state))
            out << (item.checked ? "*" + item.caption : item.caption);
        return out;
    }

private Q_SLOTS:
    void testItems_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("groups");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("inactive");
        QTest::addColumn<QStringList>("expected");
        // The State passes "expiration" in lower case and the Expiration item is still checked, so
        // the sort key is matched regardless of case.
        const QStringList top{"Add New Domain", "-", "Scan Domains...", "-", "Sort Domains by Domain Name",
                              "*Sort Domains by Expiration", "Sort Domains by Registrar", "Sort Domains by DNS"};
        // With nothing selected, the selection items and their separators are left out entirely.
        QTest::newRow("nothing selected, no groups") << true << false << 0 << false
                                                     << (top + QStringList{"Use Custom Sort Order"});
        // One selection names the domain in the WhoIs, launch and delete captions, and groups add
        // the group sort; there is no Change DNS item for a single domain.
        QTest::newRow("one selected with groups")
            << true << true << 1 << false
            << (top + QStringList{"Sort Domains by Group", "Use Custom Sort Order", "-", "Make Domain Inactive", "-",
                                  "Get WhoIs for a.com", "Launch a.com", "-", "Delete a.com"});
        // The status caption counts the selection and follows the first record being inactive.
        // Change DNS appears for several domains, while WhoIs, launch and delete still name only
        // the first, a.com.
        QTest::newRow("three selected, first inactive")
            << true << false << 3 << true
            << (top + QStringList{"Use Custom Sort Order", "-", "Make 3 Domains Active",
                                  "Change DNS for 3 Selected Domains\u2026", "-", "Get WhoIs for a.com",
                                  "Launch a.com", "-", "Delete a.com"});
        // A disabled list drops the add, scan and name sort items but keeps Use Custom Sort Order
        // and everything after it.
        QTest::newRow("list disabled by a lookup")
            << false << true << 1 << false
            << QStringList{"Use Custom Sort Order", "-", "Make Domain Inactive", "-", "Get WhoIs for a.com",
                           "Launch a.com", "-", "Delete a.com"};
    }

    void testItems()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, groups);
        QFETCH(int, selected);
        QFETCH(bool, inactive);
        QFETCH(QStringList, expected);
        DomainActionMenu::State state{enabled, "expiration", groups, selected, "a.com", inactive};
        QCOMPARE(captions(state), expected);
    }

    void testCommands()
    {
        // With groups and two selected, the eight top items take indices 0 to 7, the group sort 8,
        // Use Custom Sort Order 9, "-" 10, the status item 11 and Change DNS 12.
        const QList<DomainActionMenu::Item> items = DomainActionMenu::items({true, "Custom", true, 2, "x", false});
        QCOMPARE(items.at(9).command, Command::SortCustom);
        // The sort key "Custom" checks the custom order item.
        QVERIFY(items.at(9).checked);
        QCOMPARE(items.at(11).command, Command::MakeInactive);
        QCOMPARE(items.at(12).command, Command::ChangeDns);
        // sortByFor maps a sort command to the text stored in the library's sortBy.
        QCOMPARE(DomainActionMenu::sortByFor(Command::SortByGroup), QStringLiteral("Group"));
    }
};

QTEST_GUILESS_MAIN(TestDomainActionMenu)
#include "TestDomainActionMenu.moc"
