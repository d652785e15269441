#include "TestDomainFixture.h"

#include "domain/DomainRow.h"
#include "platform/UserMessages.h"

#include <QLineEdit>
#include <QSignalSpy>

// The groups sidebar through its real list box: selection filters the domain list, groups are
// made, renamed and deleted, domains dropped on a group join it, and the badges follow.
class TestGroupsSidebarController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testRowsAndSelection()
    {
        DomainFixture f;
        QCOMPARE(f.groups->ListCount(), 3);
        QCOMPARE(f.groups->Cell(0, 0), QStringLiteral("Domain Library"));
        QCOMPARE(f.groups->CellTag(2, 0).toString(), QStringLiteral("300"));
        QCOMPARE(f.gc->countForRow(0), 6); // the whole library, inactive included
        QCOMPARE(f.gc->countForRow(1), 3);

        QSignalSpy label(f.gc, &GroupsSidebarController::groupLabelChanged);
        f.groups->setListIndex(2);
        QCOMPARE(f.names(), QStringList{"delta.io"});
        QCOMPARE(f.lib.selectedGroup, QStringLiteral("300"));
        QCOMPARE(label.last().at(0).toString(), QStringLiteral("Servers"));
        f.groups->setSelected(1, true);
        QCOMPARE(f.gc->groupLabel(), QStringLiteral("2 Groups"));
        QVERIFY(f.lib.selectedGroup.isEmpty());
        QCOMPARE(f.changedCount, 0); // selecting stores nothing

        // The reader's own selection leaves the stored group alone.
        f.gc->userChanged = [] { return false; };
        f.groups->setListIndex(0);
        QVERIFY(f.lib.selectedGroup.isEmpty());
        QCOMPARE(f.domains->ListCount(), 5);
    }

    void testStoredGroupIsSelectedOnlyWhileShown()
    {
        DomainFixture f;
        f.lib.selectedGroup = "300";
        f.gc->selectStoredGroup(true);
        QCOMPARE(f.groups->ListIndex(), 2);
        f.gc->selectStoredGroup(false);
        QCOMPARE(f.groups->ListIndex(), 0);
    }

    void testNewGroupRenameAndDelete()
    {
        DomainFixture f;
        f.gc->makeNewGroup();
        QCOMPARE(f.groups->ListCount(), 4);
        QCOMPARE(f.lib.domainGroups.last(), QStringLiteral("New Group"));
        const QString id = f.lib.domainGroupIDs.last();
        QVERIFY(id.toInt() >= 10 && id.toInt() <= 9999);
        QCOMPARE(f.groups->CellTag(3, 0).toString(), id);
        QCOMPARE(f.groups->ListIndex(), 3);
        QCOMPARE(f.domains->ListCount(), 0); // the new group is empty
        QLineEdit* editor = f.groups->ActiveCell();
        QVERIFY(editor);
        QTest::keyClicks(editor, "Friends");
        QCOMPARE(f.gc->groupLabel(), QStringLiteral("New Group")); // the row changes when the edit ends
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!f.groups->isEditing());
        QCOMPARE(f.lib.domainGroups.last(), QStringLiteral("Friends"));
        QCOMPARE(f.lib.domainGroupIDs.last(), id);

        // A name emptied while typing is refused: the row and the library keep the old one.
        f.gc->renameSelected();
        editor = f.groups->ActiveCell();
        QVERIFY(editor);
        editor->clear();
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!f.groups->isEditing());
        QCOMPARE(f.lib.domainGroups.last(), QStringLiteral("Friends"));
        QCOMPARE(f.groups->Cell(3, 0), QStringLiteral("Friends"));

        // Delete two groups after the question; their domains keep the stale ID but show only
        // under "Domain Library".
        const int before = f.changedCount;
        f.groups->setListIndex(1);
        f.groups->setSelected(3, true);
        UserMessages::queueAnswer("&Delete");
        f.groups->setFocus();
        QTest::keyClick(f.groups, Qt::Key_Backspace);
        QCOMPARE(UserMessages::lastShown().title,
                 QStringLiteral("Are you sure you want to permanently remove the 2 selected groups?"));
        QCOMPARE(UserMessages::lastShown().explanation, QStringLiteral("The domains inside will not be deleted."));
        QCOMPARE(f.lib.domainGroups, QStringList{"Servers"});
        QCOMPARE(f.lib.domainGroupsCount, QList<int>{1});
        QCOMPARE(f.groups->ListCount(), 2);
        QCOMPARE(f.groups->ListIndex(), 0);
        QCOMPARE(f.domains->ListCount(), 5);
        QCOMPARE(f.lib.myDomains.at(1).group, QStringLiteral("20"));
        QVERIFY(f.changedCount > before);
    }

    void testDeleteGroupCancelAndLibraryRow()
    {
        DomainFixture f;
        f.groups->setListIndex(0);
        f.gc->deleteGroup(); // "Domain Library" cannot go: no question
        QVERIFY(UserMessages::shown().isEmpty());
        f.groups->setListIndex(2);
        UserMessages::queueAnswer("Cancel");
        f.gc->deleteGroup();
        QCOMPARE(UserMessages::lastShown().title,
                 QStringLiteral("Are you sure you want to permanently remove the Servers group?"));
        QCOMPARE(f.lib.domainGroups.size(), 2);
    }

    void testReorderRefusesTheTop()
    {
        DomainFixture f;
        f.groups->setListIndex(0);
        QVERIFY(f.groups->DragReorderRows(2, -1));
        f.groups->setListIndex(2);
        QVERIFY(f.groups->DragReorderRows(0, -1));
        QVERIFY(!f.groups->DragReorderRows(1, -1));
        // The list moves the row; the arrays follow the rows' IDs.
        f.groups->listModel()->beginUpdate();
        ListBoxRow moved = f.groups->listModel()->row(2);
        f.groups->listModel()->removeRow(2);
        f.groups->listModel()->insertRow(1, moved);
        f.groups->listModel()->endUpdate();
        QCOMPARE(f.lib.domainGroupIDs, (QStringList{"300", "20"}));
        QCOMPARE(f.lib.domainGroups, (QStringList{"Servers", "Clients"}));
        QCOMPARE(f.lib.domainGroupsCount, (QList<int>{1, 3}));
    }

    void testDropDomainsOnGroup()
    {
        DomainFixture f;
        f.selectOnly({"Beta.org", "eta.com"});
        auto* drag = new QMimeData;
        QVERIFY(f.domains->DragRow(drag, f.domains->ListIndex()));
        // The drag carries the IDs in our own format and the marker for other programs: never a
        // password or other cell.
        QCOMPARE(drag->text(), QStringLiteral("qvryDOMAIN"));
        for (const QString& format : drag->formats())
            QVERIFY2(!drag->data(format).contains("secret"), qPrintable(format));

        QVERIFY(DomainListController::isOwnDomainDrag(drag));
        QSignalSpy dropped(f.groups, &ListBox::DropObject);
        QCOMPARE(DomainFixture::dropOn(f.groups, 2, drag), (QList<bool>{true, true, true})); // onto Servers
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(f.lib.myDomains.at(2).group, QStringLiteral("300"));
        QCOMPARE(f.lib.myDomains.at(6).group, QStringLiteral("300"));
        QCOMPARE(f.lib.domainGroupsCount, (QList<int>{3, 3}));
        QCOMPARE(f.gc->countForRow(2), 3);
        QCOMPARE(f.domains->Cell(f.rowOf("eta.com"), DomainRow::GroupId), QStringLiteral("300"));
        QCOMPARE(f.changedCount, 1);
        for (int row = 0; row < f.groups->ListCount(); ++row)
            QVERIFY(!f.groups->CellTag(row, 1).isValid());

        // Viewing Servers, dropping on "Domain Library" takes them out: they leave the view.
        f.groups->setListIndex(2);
        f.selectOnly({"eta.com"});
        delete drag;
        drag = new QMimeData;
        QVERIFY(f.domains->DragRow(drag, f.domains->ListIndex()));
        DomainFixture::dropOn(f.groups, 0, drag);
        QVERIFY(f.lib.myDomains.at(6).group.isEmpty());
        QCOMPARE(f.lib.domainGroupsCount, (QList<int>{3, 2}));
        QCOMPARE(f.names(), (QStringList{"Beta.org", "delta.io"}));
        delete drag;
    }

    void testHoverMarksTheRowUnderThePointer()
    {
        DomainFixture f;
        f.selectOnly({"Beta.org"});
        QMimeData domains;
        QVERIFY(f.domains->DragRow(&domains, f.domains->ListIndex()));
        const QPoint over = f.groups->visualRect(f.groups->listModel()->index(1, 0)).center();
        QDragEnterEvent enter(over, Qt::CopyAction, &domains, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.groups->viewport(), &enter);
        QDragMoveEvent move(over, Qt::CopyAction, &domains, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.groups->viewport(), &move);
        QCOMPARE(f.groups->CellTag(1, 1).toString(), QStringLiteral("dragover!"));
        QVERIFY(!f.groups->CellTag(0, 1).isValid());
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(f.groups->viewport(), &leave);
        QVERIFY(!f.groups->CellTag(1, 1).isValid());
    }

    void testForeignDropsAreRefused_data()
    {
        QTest::addColumn<QString>("carried"); // what the drag carries
        QTest::addColumn<int>("row");         // the sidebar row it is dropped on; 99: below the rows
        QTest::newRow("a word of Notes, on a group") << "notes" << 1;
        QTest::newRow("a word of Notes, below the rows") << "notes" << 99;
        QTest::newRow("text that reads like a domain drag") << "look-alike" << 1;
        QTest::newRow("another program's domains") << "other program" << 1;
        QTest::newRow("another program's domains, below the rows") << "other program" << 99;
    }

    void testForeignDropsAreRefused()
    {
        // What the sidebar cannot use, it refuses at the enter, every move and the drop, so that
        // the source of a move keeps what it carried (a text field its text); it changes nothing.
        QFETCH(QString, carried);
        QFETCH(int, row);
        DomainFixture f;
        f.selectOnly({"Beta.org"});
        QMimeData data;
        if (carried == "notes") { // as a text field's drag carries a word
            data.setText("world");
            data.setHtml("<p>world</p>");
        } else if (carried == "look-alike") {
            data.setText("qvryDOMAIN");
        } else { // our format, from another run of the program
            data.setText("qvryDOMAIN");
            data.setData(DomainListController::dragFormat(), "not-our-token\n" + f.lib.myDomains.at(2).id.toUtf8());
        }
        QSignalSpy dropped(f.groups, &ListBox::DropObject);
        QCOMPARE(DomainFixture::dropOn(f.groups, row, &data), (QList<bool>{false, false, false}));
        QCOMPARE(dropped.count(), 0);
        QVERIFY(f.lib.myDomains.at(2).group.isEmpty());
        QCOMPARE(f.lib.domainGroupsCount, (QList<int>{3, 1}));
        QCOMPARE(f.changedCount, 0);
        for (int r = 0; r < f.groups->ListCount(); ++r)
            QVERIFY(!f.groups->CellTag(r, 1).isValid()); // no row marked as the drop's target
    }

    void testOurDomainsComeInAnywhereAndGoOnlyOntoARow()
    {
        // Our own domains coming in through the empty area below the rows (as a straight stroke
        // from a lower row of the domain list does): the enter is taken, for a later move to reach
        // a row; at a move or a drop below the rows they are refused, no row is marked and
        // nothing changes. A move on to a row marks it, and the drop there takes them.
        DomainFixture f;
        f.selectOnly({"Beta.org"});
        QMimeData data;
        QVERIFY(f.domains->DragRow(&data, f.domains->ListIndex()));
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        const QPoint below(5, f.groups->viewport()->height() - 2);
        QCOMPARE(f.groups->rowAtViewportY(below.y()), -1);
        QSignalSpy dropped(f.groups, &ListBox::DropObject);
        const auto marked = [&f] {
            QList<int> rows;
            for (int r = 0; r < f.groups->ListCount(); ++r)
                if (f.groups->CellTag(r, 1).isValid())
                    rows.append(r);
            return rows;
        };

        QCOMPARE(DomainFixture::dropOn(f.groups, 99, &data), (QList<bool>{true, false, false}));
        QCOMPARE(dropped.count(), 0);
        QCOMPARE(marked(), QList<int>{});
        QVERIFY(f.lib.myDomains.at(2).group.isEmpty());
        QCOMPARE(f.lib.domainGroupsCount, (QList<int>{3, 1}));
        QCOMPARE(f.changedCount, 0);

        QDragEnterEvent enter(below, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.groups->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        const QPoint onServers = f.groups->visualRect(f.groups->listModel()->index(2, 0)).center();
        for (const QPoint& at : {below, onServers}) {
            QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(f.groups->viewport(), &move);
            QCOMPARE(move.isAccepted(), at == onServers);
            QCOMPARE(marked(), at == onServers ? QList<int>{2} : QList<int>{});
        }
        QDropEvent drop(onServers, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.groups->viewport(), &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(f.lib.myDomains.at(2).group, QStringLiteral("300"));
        QCOMPARE(marked(), QList<int>{});
    }

    void testNoDragWhileSidebarHidden()
    {
        DomainFixture f;
        f.lib.showGroupSidebar = false;
        f.selectOnly({"Beta.org"});
        QMimeData data;
        QVERIFY(!f.domains->DragRow(&data, 0));
    }

    void testGroupsMenu()
    {
        DomainFixture f;
        f.groups->setListIndex(2);
        using Item = GroupsSidebarController::MenuItem;
        const QList<Item> items = f.gc->groupsMenuItems(true);
        QCOMPARE(items,
                 (QList<Item>{{"Domain Library", "Domain Library", false},
                              {"-", "", false},
                              {"Clients", "20", false},
                              {"Servers", "300", true},
                              {"-", "", false},
                              {"Hide Groups Sidebar", "", false}}));
        QSignalSpy toggle(f.gc, &GroupsSidebarController::toggleSidebarRequested);
        f.gc->chooseGroupsMenuItem(items.last());
        QCOMPARE(toggle.count(), 1);
        f.gc->chooseGroupsMenuItem(items.at(2));
        QCOMPARE(f.groups->ListIndex(), 1);
        QCOMPARE(f.gc->groupsMenuItems(false).last().caption, QStringLiteral("Show Groups Sidebar"));
    }

    void testBadgeHoldsItsCount_data()
    {
        QTest::addColumn<int>("count");
        for (int count : {0, 7, 42, 99, 100, 105, 888, 1000, 12345})
            QTest::newRow(qPrintable(QString::number(count))) << count;
    }

    void testBadgeHoldsItsCount()
    {
        // The count fits inside the pill with room to spare at the round ends, as measured in
        // the font the badge is drawn in.
        QFETCH(int, count);
        const QFont font = GroupsSidebarController::badgeFont(QFont());
        const int text = QFontMetrics(font).horizontalAdvance(QString::number(count));
        const int pill = GroupsSidebarController::badgeWidth(count, font);
        QVERIFY2(pill >= text + 8, qPrintable(QStringLiteral("pill %1, text %2").arg(pill).arg(text)));
        // Up to 99 every badge is as wide as the two-digit one, so a column of them lines up.
        if (count < 100)
            QCOMPARE(pill, GroupsSidebarController::badgeWidth(99, font));
    }
};

QTEST_MAIN(TestGroupsSidebarController)
#include "TestGroupsSidebarController.moc"
