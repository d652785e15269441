/*
 * Drives the real main window's domain list and groups sidebar the way a user would, through
 * QtTest clicks and keys, drag events sent straight to the widgets, menu commands and queued
 * answers to the program's questions, then checks the labels, counts, selection and library
 * records that result. init builds a fresh temporary home, fake clock and window for every test,
 * loads 30 made-up domains into the library and fills the window from it, so each test starts from
 * the same 24 listed rows and three groups; cleanup frees all three again. Small helpers read the
 * list by name, select rows, send mouse input through the window and run a whole drag from the
 * list onto the sidebar's Personal row. Each _data table feeds the test of the same name, one row
 * per case.
 */
#include "platform/CommandRouter.h"
#include "controls/AKCore.h"
#include "controls/dclistbox.h"
#include "csv/winImportDomainList.h"
#include "domain/DomainRow.h"
#include "mainwindow/DomainListController.h"
#include "mainwindow/GroupsSidebarController.h"
#include "mainwindow/GroupsSidebarFrame.h"
#include "mainwindow/winMain.h"
#include "platform/Canvas.h"
#include "platform/ClickLabel.h"
#include "platform/ListBox.h"
#include "platform/Menu.h"
#include "platform/SearchField.h"
#include "platform/UserMessages.h"
#include "platform/editFieldSelector.h"
#include "store/Globals.h"
#include "support/AnsweredBox.h"
#include "support/FakeClock.h"
#include "support/FakeCommands.h"
#include "support/TempHome.h"
#include "support/WindowSetUp.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QTabWidget>
#include <QTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// The domain list and the groups sidebar as the user meets them: the real main window, its
// buttons, menu commands and drops, with a library of 30 domains in 3 groups.
class TestwinMainDomainList : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test slot, so no test sees the library, selection, search or changed flag
    // that another one left behind.
    void init();
    void cleanup();

    // QtTest runs these slots in the order declared, each between init and cleanup; every _data
    // slot fills the table that its test reads with QFETCH.
    void testLoadedListAndLabels();
    void testAddAndRenameFromThePlusButton();
    void testDuplicate();
    void testDeleteAsksFirst_data();
    void testDeleteAsksFirst();
    void testRemoveFromGroup();
    void testMakeInactiveAndShowHide();
    void testGroupsCreateRenameDelete();
    void testDragDomainsOntoGroup();
    void testForeignDropChangesNothing();
    void testADomainDragGoesToNoField();
    void testListTakesOnlyCsvFiles_data();
    void testListTakesOnlyCsvFiles();
    void testSortMenuItems_data();
    void testSortMenuItems();
    void testSearchAndScope();
    void testEverySelectionChangeIsReported_data();
    void testEverySelectionChangeIsReported();
    void testShiftExtendsFromTheRowLastSelectedAlone_data();
    void testShiftExtendsFromTheRowLastSelectedAlone();
    void testShiftWithNothingSelectedTakesTheClickedRow_data();
    void testShiftWithNothingSelectedTakesTheClickedRow();
    void testClickEndingRenameActsOnRowPressed_data();
    void testClickEndingRenameActsOnRowPressed();
    void testPressActsOnRecordUnderPointer_data();
    void testPressActsOnRecordUnderPointer();
    void testNewCommandFollowsAttention_data();
    void testNewCommandFollowsAttention();
    void testSidebarToggleAndSplitterLimits();
    void testLabelButtonRelease_data();
    void testLabelButtonRelease();
    void testBackspaceAsksToDelete();
    void testActionButtonMenu();
    void testActionButtonTakesItsWholeArea_data();
    void testActionButtonTakesItsWholeArea();
    void testSortedRowStaysInView_data();
    void testSortedRowStaysInView();
    void testSidebarTakesFocusOnSelection();
    void testColoursFollowAppearance();
    void testScreenshot();

private:
    // Column 0 of every row listed now, top to bottom, so it reflects the current group, search
    // and inactive filter rather than the whole library.
    QStringList names() const;
    // Same walk as names(), keeping only the rows the list reports as selected, in list order
    // rather than in the order they were picked.
    QStringList selectedNames() const;
    // Centre of the row's first cell in viewport coordinates, the point the mouse helpers below
    // and QTest events on list->viewport() take.
    QPoint rowPoint(ListBox* list, int row) const { return list->visualRect(list->model()->index(row, 0)).center(); }
    // Gives -1 when the name is not listed, which several tests compare against to prove a row has
    // left the list after a delete, a move or a filter change.
    int rowOf(const QString& name) const { return int(names().indexOf(name)); }
    // Clears the selection and then selects each named row, so a multiple selection can be built
    // without any mouse input.
    void selectOnly(const QStringList& which);
    // Left click on one of the window's label buttons; the default point lies inside the 15 by 30
    // plus button, as testLabelButtonRelease checks.
    void clickLabel(QWidget* label, QPoint at = QPoint(7, 15));
    void selectGroupRow(int row);
    // How many domains the library counts for a group id, or -1 when the id is not one of the
    // groups.
    int countFor(const QString& groupId) const;
    // Adds `count` active domains in no group, <prefix>0.com and up (numbered with as many
    // digits as the last needs), each with its own registrar and an expiry date, and lists them.
    void addDomains(const QString& prefix, int count);
    // Names of every library record whose group field equals the id, listed or not, so inactive or
    // filtered-out domains are counted too.
    QStringList inGroup(const QString& groupId) const;
    // Drags the named row's centre onto Personal with the given modifiers and returns the names
    // that arrived there.
    QStringList dragOntoPersonal(const QString& name, Qt::KeyboardModifiers modifiers);
    QStringList dragOntoPersonal(QPoint at, Qt::KeyboardModifiers modifiers, const std::function<void()>& beforeMoving,
                                 const std::function<void()>& duringDrag);
    // The user's hand on a list: through the window, so the focus moves before the list sees a press.
    void userMouse(QTest::MouseAction action, ListBox* list, QPoint at, Qt::KeyboardModifiers modifiers = {});

    // All three are owned by the test: created in init and deleted in cleanup, so each test slot
    // gets fresh ones.
    TempHome* m_home = nullptr;
    FakeClock* m_clock = nullptr;
    winMain* m_window = nullptr;
};

void TestwinMainDomainList::init()
{
    // Home and clock are made first and the globals reset before the window exists, so the window
    // is built over them; the automatic WHOIS lookup stays off except in the rename cases of
    // testPressActsOnRecordUnderPointer, which switch it on themselves.
    m_home = new TempHome;
    m_clock = new FakeClock;
    Globals::resetToStartValues();
    Globals::autoGetWhoIs = false;
    UserMessages::clearShown();
    m_window = new winMain;

    // 30 domains: 8 in Clients, 6 in Servers, 6 in Personal, 10 in no group; every fifth inactive.
    DomainLibrary& lib = m_window->library();
    // The four group lists run in parallel, one entry per group at the same index; the counts
    // start at zero and the loop below raises them as it assigns domains.
    lib.domainGroups = {QStringLiteral("Clients"), QStringLiteral("Servers"), QStringLiteral("Personal")};
    lib.domainGroupIDs = {QStringLiteral("20"), QStringLiteral("300"), QStringLiteral("4000")};
    lib.domainGroupsCount = {0, 0, 0};
    lib.domainGroupsExpired = {false, false, false};
    const QStringList tlds{".com", ".org", ".net", ".io", ".dev"};
    for (int i = 1; i <= 30; ++i) {
        qvryDomain r;
        // Two-digit number plus a suffix picked by i % 5: i = 1 gives site01.org, i = 3 site03.io,
        // i = 5 site05.com, which is why the list starts at site01.org and site05 never shows.
        r.name = QStringLiteral("site%1").arg(i, 2, 10, QLatin1Char('0')) + tlds.at(i % 5);
        // i = 5, 10, 15, 20, 25 and 30 are inactive: six of thirty, leaving 24 listed rows and one
        // inactive domain in each group.
        r.active = i % 5 != 0;
        // Clients (id 20) holds site01 to site08, Servers (300) site09 to site14, Personal (4000)
        // site15 to site20, and site21 to site30 are in no group.
        r.group = i <= 8 ? QStringLiteral("20") : i <= 14 ? QStringLiteral("300") : i <= 20 ? QStringLiteral("4000") : QString();
        // i = 7, 14, 21 and 28 share the earliest date, and site07.net is the first of them, which
        // the expiration sort row expects; the other months run 1 + i % 12 without a leading zero.
        r.expiration = i % 7 == 0 ? QStringLiteral("2026-01-01") : QStringLiteral("2027-%1-01").arg(1 + i % 12);
        // The letter falls as i rises: i = 24 gives Registrar B and i = 25 Registrar A, but site25
        // is inactive, so site24.dev is expected first under the registrar sort.
        r.registrar = QStringLiteral("Registrar %1").arg(char('Z' - i % 26));
        // site29 gets ns1.host.net, which sorts before ns10 and up because a dot comes before any
        // digit; site30's ns0 is inactive, so site29.dev leads the DNS sort.
        r.DNS = QStringLiteral("ns%1.host.net").arg(30 - i);
        // Every record carries a password in both places, so the drag tests can prove that no cell
        // and no password travels on a domain drag.
        r.ftpPass = QStringLiteral("secret-%1").arg(i);
        r.logins = QStringLiteral("site|user|secret-%1|http://x").arg(i);
        r.notes = i == 3 ? QStringLiteral("renew with coupon") : QString();
        r.id = QString::number(100 + i);
        // Reverses the numbering: site29 gets 1 and site30, with 0, is inactive, so the custom
        // order starts at site29.dev.
        r.sortOrder = 30 - i;
        // Each id from 101 to 130 is handed to noteUsedID as it is given, before the tests later
        // ask the library for new ids through duplicates and addDomains.
        lib.noteUsedID(r.id);
        lib.myDomains << r;
        ++lib.totalDomains;
        // The sidebar counts are kept by group id position, giving 8, 6 and 6 for the three groups
        // and none for the ten without a group.
        if (!r.group.isEmpty())
            ++lib.domainGroupsCount[lib.domainGroupIDs.indexOf(r.group)];
    }
    // Sorting by name means the list runs site01.org, site02.net and so on; the sort tests switch
    // to the other orders from here.
    lib.sortBy = QStringLiteral("Domain");

    // Shown and exposed before filling, so row rectangles, scroll positions and childAt checks
    // later work on a laid-out window.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // What the library reader does once it has read the file.
    m_window->showGroupSidebar = true;
    WindowSetUp::fillFromLibrary(*m_window);
    // Tests read changed to tell whether an action stored anything, so it is cleared after the
    // fill whatever the fill set.
    m_window->changed = false;
}

void TestwinMainDomainList::cleanup()
{
    // The window goes first, before the clock and home it was built over, in reverse order of
    // creation.
    delete m_window;
    m_window = nullptr;
    delete m_clock;
    delete m_home;
}

QStringList TestwinMainDomainList::names() const
{
    QStringList out;
    for (int row = 0; row < m_window->boxDomains()->ListCount(); ++row)
        out << m_window->boxDomains()->Cell(row, 0);
    return out;
}

QStringList TestwinMainDomainList::selectedNames() const
{
    QStringList out;
    for (int row = 0; row < m_window->boxDomains()->ListCount(); ++row)
        if (m_window->boxDomains()->Selected(row))
            out << m_window->boxDomains()->Cell(row, 0);
    return out;
}

void TestwinMainDomainList::selectOnly(const QStringList& which)
{
    ListBox* list = m_window->boxDomains();
    // Index -1 leaves no row selected, so the rows named afterwards are the whole selection; a
    // name that is not listed gives row -1 here.
    list->setListIndex(-1);
    for (const QString& name : which)
        list->setSelected(rowOf(name), true);
}

void TestwinMainDomainList::clickLabel(QWidget* label, QPoint at)
{
    // A single QTest click, press and release at the same point, which is what the label buttons
    // act on in these tests.
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, at);
}

void TestwinMainDomainList::selectGroupRow(int row)
{
    // Row 0 is the Domain Library, rows 1 to 3 are Clients, Servers and Personal in the order init
    // gave them.
    m_window->boxGroups()->setListIndex(row);
}

int TestwinMainDomainList::countFor(const QString& groupId) const
{
    const DomainLibrary& lib = m_window->library();
    // An unknown id gives indexOf -1, and QList::value returns the default for an index out of
    // range, hence -1 rather than a crash.
    return lib.domainGroupsCount.value(lib.domainGroupIDs.indexOf(groupId), -1);
}

void TestwinMainDomainList::testLoadedListAndLabels()
{
    // 24 active of 30; the 6 inactive are counted under the list.
    QCOMPARE(m_window->boxDomains()->ListCount(), 24);
    QCOMPARE(m_window->fldDomainCount()->text(), QStringLiteral("24 Domains"));
    QCOMPARE(m_window->fldInactiveDomains()->text(), QStringLiteral("6 Inactive Domains"));
    QCOMPARE(m_window->inactiveDomains, 6);
    // By name the list starts at site01.org; the label above it names the whole library while no
    // group is chosen.
    QCOMPARE(names().first(), QStringLiteral("site01.org"));
    QCOMPARE(m_window->fldGroup()->text(), QStringLiteral("Domain Library"));
    // Four rows: the Domain Library row and the three groups.
    QCOMPARE(m_window->boxGroups()->ListCount(), 4);
    // The library row counts all 30 records, inactive ones included, although the list shows 24;
    // the Clients row counts its eight.
    QCOMPARE(m_window->groupsSidebar()->countForRow(0), 30);
    QCOMPARE(m_window->groupsSidebar()->countForRow(1), 8);
    QCOMPARE(Menu::instance()->item(QStringLiteral("ViewShowInactiveDomains"))->text(),
             QStringLiteral("Show Inactive Domains"));
    QVERIFY(!m_window->changed);

    // Choosing a group filters the list and names it above the list.
    selectGroupRow(2);
    QCOMPARE(m_window->fldGroup()->text(), QStringLiteral("Servers"));
    QCOMPARE(m_window->boxDomains()->ListCount(), 5); // site10 is inactive
    QCOMPARE(m_window->fldInactiveDomains()->text(), QStringLiteral("1 Inactive Domain"));
    // The chosen group is stored by its id, 300 for Servers, not by its name.
    QCOMPARE(m_window->library().selectedGroup, QStringLiteral("300"));
}

void TestwinMainDomainList::testAddAndRenameFromThePlusButton()
{
    // With Clients chosen, the new domain joins group 20, which takes its count from 8 to 9 and
    // the listed rows from 7 to 8.
    selectGroupRow(1); // Clients
    const int before = m_window->boxDomains()->ListCount();
    clickLabel(m_window->btnAddDomain());

    ListBox* list = m_window->boxDomains();
    QCOMPARE(list->ListCount(), before + 1);
    QCOMPARE(list->ListIndex(), list->LastIndex());
    QCOMPARE(list->Cell(list->LastIndex(), 0), QStringLiteral("untitled.com"));
    QCOMPARE(m_window->fldDomainCount()->text(), QStringLiteral("%1 Domains").arg(before + 1));
    QCOMPARE(countFor(QStringLiteral("20")), 9);
    QVERIFY(m_window->changed);
    // The new row opens in place for its name with the whole default text selected, so the first
    // key typed replaces it.
    QLineEdit* editor = list->ActiveCell();
    QVERIFY(editor);
    QCOMPARE(editor->selectedText(), QStringLiteral("untitled.com"));

    // Typing a name with "www." in it: the name is cleaned when the edit ends.
    editor->clear();
    QTest::keyClicks(editor, QStringLiteral("WWW.new-client.com"));
    list->closeOpenEditor(true);
    const int row = rowOf(QStringLiteral("new-client.com"));
    QVERIFY2(row >= 0, qPrintable(names().join(',')));
    // Column 8's tag holds the row's index into myDomains, which these checks use to reach the
    // record behind a row.
    const int index = list->CellTag(row, 8).toInt();
    QCOMPARE(m_window->library().myDomains.at(index).name, QStringLiteral("new-client.com"));
    QCOMPARE(m_window->library().myDomains.at(index).group, QStringLiteral("20"));
    // The FTP server of a new domain follows its name.
    QVERIFY(m_window->library().myDomains.at(index).ftpServer.contains(QStringLiteral("new-client.com")));
}

void TestwinMainDomainList::testDuplicate()
{
    // site03.io is the one record with notes and has id 103, so the copy shows the notes carried
    // over and an id of its own.
    selectOnly({QStringLiteral("site03.io")});
    m_window->changed = false;
    QVERIFY(m_window->_EditDuplicateDomain_Action());
    ListBox* list = m_window->boxDomains();
    // 24 listed plus the copy, selected as the last row; the copy stays in Clients (9) and the
    // library row counts 31.
    QCOMPARE(list->ListCount(), 25);
    QCOMPARE(list->ListIndex(), list->LastIndex());
    QCOMPARE(list->Cell(list->LastIndex(), 0), QStringLiteral("site03.io"));
    const qvryDomain& copy = m_window->library().myDomains.last();
    QCOMPARE(copy.notes, QStringLiteral("renew with coupon"));
    QVERIFY(copy.id != QStringLiteral("103"));
    QCOMPARE(countFor(QStringLiteral("20")), 9);
    QCOMPARE(m_window->groupsSidebar()->countForRow(0), 31);
    QVERIFY(m_window->changed);
}

void TestwinMainDomainList::testDeleteAsksFirst_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("left");

    // One domain is named in the question; several are counted instead, as the third row shows.
    QTest::newRow("one, cancelled") << QStringList{"site02.net"} << "Cancel"
                                    << "Are you sure you want to delete site02.net?" << 30;
    QTest::newRow("one, deleted") << QStringList{"site02.net"} << "Delete"
                                  << "Are you sure you want to delete site02.net?" << 29;
    QTest::newRow("three, deleted") << QStringList{"site02.net", "site11.org", "site22.net"} << "Delete"
                                    << "Are you sure you want to delete the 3 selected domains?" << 27;
}

void TestwinMainDomainList::testDeleteAsksFirst()
{
    QFETCH(QStringList, selected);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(int, left);

    selectOnly(selected);
    // The answer is queued before the click, so the question the click opens takes that caption at
    // once instead of waiting for the user.
    UserMessages::queueAnswer(answer);
    clickLabel(m_window->btnDeleteDomain());

    QCOMPARE(UserMessages::lastShown().title, question);
    QCOMPARE(m_window->library().count(), left);
    QCOMPARE(m_window->domainList()->areDeleting(), false);
    // The library counts as changed only when something was deleted, never on Cancel.
    QCOMPARE(m_window->changed, left < 30);
    for (const QString& name : selected)
        QCOMPARE(rowOf(name) >= 0, left == 30);
    // Every chosen domain is active, so three deletions leave 24 - 3 = 21 listed, one leaves 23
    // and Cancel leaves 24.
    QCOMPARE(m_window->fldDomainCount()->text(), QStringLiteral("%1 Domains").arg(24 - (30 - left)));
    // Every remaining row still points at its own record.
    ListBox* list = m_window->boxDomains();
    for (int row = 0; row < list->ListCount(); ++row)
        QCOMPARE(m_window->library().myDomains.at(list->CellTag(row, 8).toInt()).name, list->Cell(row, 0));
    // site02 was in Clients, so deleting it takes that count from 8 to 7.
    if (selected.contains(QStringLiteral("site02.net")) && left < 30)
        QCOMPARE(countFor(QStringLiteral("20")), 7);
}

void TestwinMainDomainList::testRemoveFromGroup()
{
    selectGroupRow(1);
    selectOnly({QStringLiteral("site01.org"), QStringLiteral("site02.net")});
    // This answer takes the domains out of the group instead of deleting them: the library keeps
    // 30 records, Clients drops from 8 to 6 and the rows leave the Clients view.
    UserMessages::queueAnswer(QStringLiteral("Remove from Group"));
    m_window->deleteDomain();
    QCOMPARE(m_window->library().count(), 30);
    QCOMPARE(countFor(QStringLiteral("20")), 6);
    QCOMPARE(rowOf(QStringLiteral("site01.org")), -1);
    // The checks read siteN at myDomains index N, so index 1 here is site01.org, now in no group.
    QVERIFY(m_window->library().myDomains.at(1).group.isEmpty());
    QVERIFY(m_window->changed);
}

void TestwinMainDomainList::testMakeInactiveAndShowHide()
{
    selectOnly({QStringLiteral("site01.org"), QStringLiteral("site02.net")});
    QVERIFY(m_window->_DomainMakeDomainInactive_Action());
    QVERIFY(m_window->changed);
    QVERIFY(!m_window->library().myDomains.at(1).active);
    QCOMPARE(rowOf(QStringLiteral("site01.org")), -1);
    // The original six inactive plus site01 and site02 make eight, and the label under the list
    // stays visible.
    QCOMPARE(m_window->fldInactiveDomains()->text(), QStringLiteral("8 Inactive Domains"));
    QVERIFY(m_window->fldInactiveDomains()->isVisibleTo(m_window));

    // Showing and hiding inactive domains stores nothing.
    m_window->changed = false;
    // With inactive domains shown the list holds all 30, the menu item flips to Hide, and the
    // label under the list is hidden.
    QVERIFY(m_window->_ViewShowInactiveDomains_Action());
    QCOMPARE(m_window->boxDomains()->ListCount(), 30);
    QCOMPARE(Menu::instance()->item(QStringLiteral("ViewShowInactiveDomains"))->text(),
             QStringLiteral("Hide Inactive Domains"));
    QVERIFY(!m_window->fldInactiveDomains()->isVisibleTo(m_window));

    // Making an inactive domain active again while they are shown.
    selectOnly({QStringLiteral("site01.org")});
    // With an inactive domain selected, the status command reads Make Domain Active, and
    // setDomainStatus makes it active again.
    QCOMPARE(m_window->domainList()->statusCaption(), QStringLiteral("Make Domain Active"));
    m_window->setDomainStatus();
    QVERIFY(m_window->library().myDomains.at(1).active);
    QVERIFY(m_window->changed);

    m_window->changed = false;
    QVERIFY(m_window->_ViewShowInactiveDomains_Action());
    QCOMPARE(Menu::instance()->item(QStringLiteral("ViewShowInactiveDomains"))->text(),
             QStringLiteral("Show Inactive Domains"));
    // Eight inactive minus the reactivated site01 leaves seven, so hiding them again lists 30 - 7
    // = 23, and the flag stays clear.
    QCOMPARE(m_window->boxDomains()->ListCount(), 23);
    QVERIFY(!m_window->changed);
}

void TestwinMainDomainList::testGroupsCreateRenameDelete()
{
    ListBox* groups = m_window->boxGroups();
    // The new group is the fifth sidebar row, index 4, selected and opened for its name; its id
    // must differ from 20, 300 and 4000.
    clickLabel(m_window->btnAddGroup13());
    QCOMPARE(groups->ListCount(), 5);
    QCOMPARE(groups->ListIndex(), 4);
    QCOMPARE(m_window->library().domainGroups.last(), QStringLiteral("New Group"));
    const QString id = m_window->library().domainGroupIDs.last();
    QVERIFY(!m_window->library().domainGroupIDs.mid(0, 3).contains(id));
    QVERIFY(m_window->changed);

    // The label above the list follows the typing; the name is stored when the edit ends.
    QLineEdit* editor = groups->ActiveCell();
    QVERIFY(editor);
    editor->clear();
    QTest::keyClicks(editor, QStringLiteral("Web"));
    // The label above the list follows each key before the edit ends, while the stored name
    // changes only when it ends.
    QCOMPARE(m_window->fldGroup()->text(), QStringLiteral("Web"));
    groups->closeOpenEditor(true);
    QCOMPARE(m_window->library().domainGroups.last(), QStringLiteral("Web"));
    QCOMPARE(m_window->boxDomains()->ListCount(), 0); // a new group is empty

    // New Group from the menu too.
    QVERIFY(m_window->_FileNewGroup_Action());
    QCOMPARE(groups->ListCount(), 6);
    groups->closeOpenEditor(true);

    // Delete both, after the question.
    groups->setListIndex(4);
    groups->setSelected(5, true);
    // The queued caption carries the & of its keyboard mnemonic, as the button's caption does.
    UserMessages::queueAnswer(QStringLiteral("&Delete"));
    clickLabel(m_window->btnDeleteGroup13());
    QCOMPARE(UserMessages::lastShown().title, QStringLiteral("Are you sure you want to permanently remove the 2 selected groups?"));
    QCOMPARE(groups->ListCount(), 4);
    QCOMPARE(m_window->library().domainGroups.size(), 3);
    // With both gone the sidebar falls back to the Domain Library row, so the label and the list
    // return to all 24 active domains.
    QCOMPARE(groups->ListIndex(), 0);
    QCOMPARE(m_window->fldGroup()->text(), QStringLiteral("Domain Library"));
    QCOMPARE(m_window->boxDomains()->ListCount(), 24);
}

namespace {
// Delivers a drop to the middle of a sidebar row.
void dropOnRow(ListBox* list, int row, QMimeData* data)
{
    // Enter, move and drop are sent straight to the viewport, at once and in order, with the same
    // data; no drag loop runs, and the caller keeps the data alive.
    const QPoint pos = list->visualRect(list->listModel()->index(row, 0)).center();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &enter);
    QDragMoveEvent move(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &move);
    QDropEvent drop(QPointF(pos), actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &drop);
}
} // namespace

void TestwinMainDomainList::testDragDomainsOntoGroup()
{
    selectOnly({QStringLiteral("site01.org"), QStringLiteral("site21.org")}); // Clients, no group
    QMimeData data;
    // Builds the drag data that a press on site01's row would carry; the drop below moves both
    // selected domains, not only the row dragged.
    QVERIFY(m_window->boxDomains_DragRow(&data, rowOf(QStringLiteral("site01.org"))));
    // Plain text gets a fixed marker only, so a drop into another program reveals no domain
    // detail.
    QCOMPARE(data.text(), QStringLiteral("qvryDOMAIN")); // what another program is given
    // Only the marker and the program's own format; no cell, so no password.
    for (const QString& format : data.formats()) {
        QVERIFY2(format == QStringLiteral("text/plain") || format == DomainListController::dragFormat(),
                 qPrintable(format));
        QVERIFY(!data.data(format).contains("secret"));
    }

    // Row 2 is Servers: site01 leaves Clients (8 to 7) and site01 and site21 join Servers (6 to
    // 8).
    dropOnRow(m_window->boxGroups(), 2, &data); // Servers
    QCOMPARE(m_window->library().myDomains.at(1).group, QStringLiteral("300"));
    QCOMPARE(m_window->library().myDomains.at(21).group, QStringLiteral("300"));
    QCOMPARE(countFor(QStringLiteral("20")), 7);
    QCOMPARE(countFor(QStringLiteral("300")), 8);
    QCOMPARE(m_window->groupsSidebar()->countForRow(2), 8);
    // The test expects mGroupRow back at -1 once the drop is over.
    QCOMPARE(m_window->mGroupRow, -1);
    QVERIFY(m_window->changed);
    QVERIFY(!m_window->boxGroups()->CellTag(2, 1).isValid()); // the drop mark is gone

    // Onto "Domain Library": out of every group.
    dropOnRow(m_window->boxGroups(), 0, &data);
    QVERIFY(m_window->library().myDomains.at(1).group.isEmpty());
    // The same data dropped on row 0 takes both domains out of Servers again, from 8 back to 6.
    QCOMPARE(countFor(QStringLiteral("300")), 6);

    // With the sidebar hidden, no drag starts.
    m_window->showGroupSidebar = false;
    QMimeData none;
    // With the sidebar hidden there is nowhere to drop, and DragRow refuses to start, returning
    // false.
    QVERIFY(!m_window->boxDomains_DragRow(&none, 0));
}

void TestwinMainDomainList::testForeignDropChangesNothing()
{
    selectOnly({QStringLiteral("site21.org")});
    // Another program's text that merely reads like our marker.
    QMimeData foreign;
    // Same letters as the marker in other case, set as plain text only, without the program's own
    // format; Clients stays at 8 and nothing is stored.
    foreign.setText(QStringLiteral("QVRYDOMAIN"));
    dropOnRow(m_window->boxGroups(), 1, &foreign);
    QVERIFY(m_window->library().myDomains.at(21).group.isEmpty());
    QCOMPARE(countFor(QStringLiteral("20")), 8);
    QVERIFY(!m_window->changed);
}

void TestwinMainDomainList::testADomainDragGoesToNoField()
{
    // The drag gives other programs its marker as text; no field of ours takes it, while each
    // still takes a text dragged to it.
    selectOnly({QStringLiteral("site01.org")});
    QMimeData domains;
    QVERIFY(m_window->boxDomains_DragRow(&domains, rowOf(QStringLiteral("site01.org"))));
    QMimeData text;
    text.setText(QStringLiteral("qvryDOMAIN"));
    // Each text field of the detail pane plus the search field; the notes field is reached through
    // its viewport, which is the widget a QTextEdit gets its drag events on.
    const QList<QWidget*> fields{static_cast<QWidget*>(m_window->fldServer()), m_window->fldUsername(), m_window->fldPassword(),
                                 m_window->fldRegistrar(), m_window->fldExpires(), m_window->fldNotes()->viewport(),
                                 m_window->fldSearch()};
    for (QWidget* field : fields) {
        QVERIFY(field);
        // A viewport has no object name, so the failure message uses its parent's.
        const QString name = field->objectName().isEmpty() ? field->parent()->objectName() : field->objectName();
        const QPoint middle = field->rect().center();
        QDragEnterEvent enter(middle, Qt::CopyAction | Qt::MoveAction, &domains, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &enter);
        // Every field must refuse both the enter and the drop when domain data is carried, yet
        // still accept the enter of a plain text.
        QVERIFY2(!enter.isAccepted(), qPrintable(name + QStringLiteral(" took the domains")));
        QDropEvent drop(QPointF(middle), Qt::CopyAction | Qt::MoveAction, &domains, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &drop);
        QVERIFY2(!drop.isAccepted(), qPrintable(name + QStringLiteral(" took the drop of domains")));
        QDragEnterEvent plain(middle, Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &plain);
        QVERIFY2(plain.isAccepted(), qPrintable(name + QStringLiteral(" refused a text")));
    }
    // The password field still shows site01's own password and the notes hold no marker: nothing
    // from the events reached the fields.
    QCOMPARE(m_window->fldPassword()->text(), m_window->library().myDomains.at(1).ftpPass);
    QVERIFY(!m_window->fldNotes()->toPlainText().contains(QStringLiteral("qvryDOMAIN")));
    QVERIFY(!m_window->changed);
}

void TestwinMainDomainList::testListTakesOnlyCsvFiles_data()
{
    QTest::addColumn<QStringList>("files"); // written into HOME and put on the drag as local files
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url"); // a URL that is no local file
    QTest::addColumn<bool>("taken");

    // Only the first URL decides, and the extension is matched without regard to case: a CSV
    // behind a text file or on a web server is refused.
    QTest::newRow("csv file") << QStringList{"list.csv"} << QString() << QString() << true;
    QTest::newRow("csv in capitals") << QStringList{"LIST.CSV"} << QString() << QString() << true;
    QTest::newRow("csv first of two") << QStringList{"a.csv", "b.txt"} << QString() << QString() << true;
    QTest::newRow("plain text") << QStringList{} << "site01.org" << QString() << false;
    QTest::newRow("our own domain marker") << QStringList{} << "qvryDOMAIN" << QString() << false;
    QTest::newRow("text file") << QStringList{"notes.txt"} << QString() << QString() << false;
    QTest::newRow("other file first") << QStringList{"b.txt", "a.csv"} << QString() << QString() << false;
    QTest::newRow("csv on a web server") << QStringList{} << QString() << "http://127.0.0.1/list.csv" << false;
}

void TestwinMainDomainList::testListTakesOnlyCsvFiles()
{
    QFETCH(QStringList, files);
    QFETCH(QString, text);
    QFETCH(QString, url);
    QFETCH(bool, taken);

    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(m_home->writeFile(file, "DomainName\ndropped.io\n"));
    if (!url.isEmpty())
        urls << QUrl(url);
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!text.isEmpty())
        data.setText(text);

    // What a drag from the desktop delivers to the list: enter, move, then the drop if taken.
    ListBox* list = m_window->boxDomains();
    const QPoint pos = list->visualRect(list->listModel()->index(2, 0)).center();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &enter);
    // Enter, move and drop are each accepted for a taken drag and refused otherwise, so the list
    // never shows it would take what it then drops.
    QCOMPARE(enter.isAccepted(), taken);
    QDragMoveEvent move(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &move);
    QCOMPARE(move.isAccepted(), taken);
    QDropEvent drop(QPointF(pos), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &drop);
    QCOMPARE(drop.isAccepted(), taken);

    // A taken file opens the import on it; anything else leaves the list and library alone.
    auto* import = m_window->findChild<winImportDomainList*>();
    QCOMPARE(import != nullptr, taken);
    // The import opened on the first file of the drag, whose name matches the table's first entry.
    if (import)
        QCOMPARE(QFileInfo(import->theFile).fileName(), files.first());
    // The import only opens: the list still holds 24 rows and the library is not marked changed.
    QCOMPARE(list->ListCount(), 24);
    QVERIFY(!m_window->changed);
}

void TestwinMainDomainList::testSortMenuItems_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("sortBy");
    QTest::addColumn<QString>("first");

    QTest::newRow("expiration") << "SortDomainsbyExpiration" << "Expiration" << "site07.net";
    QTest::newRow("registrar") << "SortDomainsbyRegistrar" << "Registrar" << "site24.dev";
    QTest::newRow("dns") << "SortDomainsbyDNS" << "DNS" << "site29.dev";
    // site21.org is the first active domain with no group, which the group order is expected to
    // place first.
    QTest::newRow("group") << "SortDomainsByGroup" << "Group" << "site21.org";
    QTest::newRow("custom") << "SortDomainsbyCustomMyOwnOrder" << "Custom" << "site29.dev";
    QTest::newRow("name") << "SortDomainsbyDomainName" << "Domain" << "site01.org";
}

void TestwinMainDomainList::testSortMenuItems()
{
    QFETCH(QString, item);
    QFETCH(QString, sortBy);
    QFETCH(QString, first);

    // The commands go through the menu, as a click or shortcut sends them.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    // dispatch reports whether the command was carried out; the window is active so it arrives as
    // from the user's menu or shortcut.
    QVERIFY(CommandRouter::dispatch(item));
    QCOMPARE(m_window->library().sortBy, sortBy);
    QCOMPARE(names().first(), first);
    QVERIFY(m_window->changed); // also when the order was already the current one
}

void TestwinMainDomainList::testSearchAndScope()
{
    SearchScopeMenu* scopes = m_window->popSearch();
    QCOMPARE(scopes->count(), 8); // seven scopes and a separator
    QCOMPARE(m_window->fldSearch()->placeholderText(), QStringLiteral("Search Everything"));

    // The word matches site03's notes in another case, under the default scope that searches
    // everything.
    m_window->fldSearch()->setText(QStringLiteral("COUPON"));
    m_window->fldSearch_Action();
    QCOMPARE(names(), QStringList{QStringLiteral("site03.io")});
    QCOMPARE(m_window->fldDomainCount()->text(), QStringLiteral("1 Domain"));

    // Another scope refills at once while the field holds text.
    scopes->setCurrentIndex(scopes->findText(QStringLiteral("Search Domain Names")));
    QCOMPARE(m_window->fldSearch()->placeholderText(), QStringLiteral("Search Domain Names"));
    // No domain name contains that word, so switching to names only empties the list at once,
    // without another search action.
    QCOMPARE(m_window->boxDomains()->ListCount(), 0);

    m_window->fldSearch()->setText(QStringLiteral(".IO"));
    m_window->fldSearch_Action();
    QCOMPARE(m_window->boxDomains()->ListCount(), 6); // every third of five: none inactive
    QVERIFY(!m_window->changed);
}

void TestwinMainDomainList::testEverySelectionChangeIsReported_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("changes");
    QTest::addColumn<QString>("selectedAfter"); // empty: nothing selected
    QTest::newRow("click on another row") << "click" << 1 << "site07.net";
    QTest::newRow("search") << "search" << 1 << "";
    QTest::newRow("group change") << "group" << 1 << "";
    QTest::newRow("show inactive") << "inactive" << 1 << "";
    QTest::newRow("make inactive") << "status" << 1 << "";
    QTest::newRow("delete") << "delete" << 1 << "";
    QTest::newRow("sort keeps the domain selected") << "sort" << 0 << "site03.io";
}

void TestwinMainDomainList::testEverySelectionChangeIsReported()
{
    // Whatever shows the selected domain follows the list's change event: each change of the
    // selection, by the user or by a refill, raises it exactly once.
    QFETCH(QString, step);
    QFETCH(int, changes);
    QFETCH(QString, selectedAfter);
    ListBox* list = m_window->boxDomains();
    selectOnly({QStringLiteral("site03.io")});
    // The spy starts after site03 is selected, so only the step's own change events are counted.
    QSignalSpy changed(list, &ListBox::Change);
    if (step == "click") {
        const QRect row = list->visualRect(list->model()->index(rowOf(QStringLiteral("site07.net")), 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    } else if (step == "search") {
        m_window->fldSearch()->setText(QStringLiteral("site0"));
        m_window->fldSearch_Action();
    } else if (step == "group") {
        selectGroupRow(2);
    } else if (step == "inactive") {
        QVERIFY(m_window->_ViewShowInactiveDomains_Action());
    } else if (step == "status") {
        QVERIFY(m_window->_DomainMakeDomainInactive_Action());
    } else if (step == "delete") {
        UserMessages::queueAnswer(QStringLiteral("&Delete"));
        m_window->deleteDomain();
        QCOMPARE(m_window->library().count(), 29);
    } else if (step == "sort") {
        // Sorting keeps site03 selected and raises no change event at all, the one row expecting
        // zero.
        QVERIFY(m_window->_SortDomainsbyExpiration_Action());
    }
    QCOMPARE(changed.count(), changes);
    const int row = list->ListIndex();
    // ListIndex is negative when no row is selected; the empty string in the table stands for that
    // case.
    QCOMPARE(row < 0 ? QString() : list->Cell(row, 0), selectedAfter);
    QCOMPARE(list->SelCount(), selectedAfter.isEmpty() ? 0 : 1);
}

void TestwinMainDomainList::testShiftExtendsFromTheRowLastSelectedAlone_data()
{
    QTest::addColumn<QString>("making");    // how a row becomes the only selected one
    QTest::addColumn<QString>("alone");     // that row
    QTest::addColumn<QString>("extending"); // "click <name>", "down" or "up", with Shift
    QTest::addColumn<QStringList>("expected");

    // The first row clicked, then type-ahead to the fifth (site05 is inactive, out of the list).
    const QStringList sixSeven{"site06.org", "site07.net"};
    QTest::newRow("type-ahead, shift+click") << "type site06" << "site06.org" << "click site07.net" << sixSeven;
    QTest::newRow("type-ahead, shift+down") << "type site06" << "site06.org" << "down" << sixSeven;
    // site05.com is inactive and not listed, so Shift+Up from site06 reaches site04 directly.
    QTest::newRow("type-ahead, shift+up") << "type site06" << "site06.org" << "up"
                                          << QStringList{"site04.dev", "site06.org"};
    QTest::newRow("type-ahead, shift+click above") << "type site06" << "site06.org" << "click site03.io"
                                                   << QStringList{"site03.io", "site04.dev", "site06.org"};
    // A new or duplicated domain is the last row; site28 and site29 are the two above it.
    QTest::newRow("plus button, shift+click") << "plus" << "untitled.com" << "click site28.io"
                                              << QStringList{"site28.io", "site29.dev", "untitled.com"};
    QTest::newRow("new domain command, shift+click") << "new" << "untitled.com" << "click site28.io"
                                                     << QStringList{"site28.io", "site29.dev", "untitled.com"};
    QTest::newRow("new domain command, shift+up") << "new" << "untitled.com" << "up"
                                                  << QStringList{"site29.dev", "untitled.com"};
    QTest::newRow("duplicate, shift+click") << "duplicate" << "site01.org" << "click site28.io"
                                            << QStringList{"site28.io", "site29.dev", "site01.org"};
    QTest::newRow("duplicate, shift+up") << "duplicate" << "site01.org" << "up"
                                         << QStringList{"site29.dev", "site01.org"};
    // The refill after a search holds site01 to site09; after the group change, site01 to site08.
    QTest::newRow("search, type-ahead, shift+click") << "search" << "site07.net" << "click site09.dev"
                                                     << QStringList{"site07.net", "site08.io", "site09.dev"};
    QTest::newRow("search, type-ahead, shift+down") << "search" << "site07.net" << "down"
                                                    << QStringList{"site07.net", "site08.io"};
    QTest::newRow("group change, type-ahead, shift+click") << "group" << "site04.dev" << "click site06.org"
                                                           << QStringList{"site04.dev", "site06.org"};
    QTest::newRow("group change, type-ahead, shift+down") << "group" << "site04.dev" << "down"
                                                          << QStringList{"site04.dev", "site06.org"};
}

void TestwinMainDomainList::testShiftExtendsFromTheRowLastSelectedAlone()
{
    // The user clicks the first row; then a row becomes the only selected one by the program's
    // doing; a Shift click or arrow then stretches from that row, not from the one clicked.
    QFETCH(QString, making);
    QFETCH(QString, alone);
    QFETCH(QString, extending);
    QFETCH(QStringList, expected);
    ListBox* list = m_window->boxDomains();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    // A plain click on site01: the row that a Shift extension would start from if the program's
    // own selections below did not count.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(list, 0));
    QCOMPARE(selectedNames(), QStringList{"site01.org"});
    QTRY_VERIFY(list->hasFocus());
    // Typing a second after the last key starts a new type-ahead.
    auto typeAhead = [this, list](const QString& text) {
        list->setFocus();
        m_clock->advance(std::chrono::milliseconds(1500));
        QTest::keyClicks(list, text);
    };

    if (making.startsWith(QStringLiteral("type "))) {
        // The text after "type " is typed into the list, selecting the first row that starts with
        // it.
        typeAhead(making.mid(5));
    } else if (making == "plus" || making == "new") {
        if (making == "plus")
            clickLabel(m_window->btnAddDomain());
        else
            QVERIFY(m_window->_FileNewDomain_Action());
        QVERIFY(list->isEditing());
        // The rename is ended and the focus handed back to the list, so the Shift arrow or click
        // goes to the list, not the editor.
        list->closeOpenEditor(true);
        list->setFocus();
    } else if (making == "duplicate") {
        QVERIFY(m_window->_EditDuplicateDomain_Action());
        QCOMPARE(list->ListIndex(), list->LastIndex());
    } else if (making == "search") {
        m_window->fldSearch()->setText(QStringLiteral("site0"));
        m_window->fldSearch_Action();
        // site01 to site09 without the inactive site05: eight rows.
        QCOMPARE(list->ListCount(), 8);
        typeAhead(QStringLiteral("site07"));
    } else if (making == "group") {
        ListBox* groups = m_window->boxGroups();
        QTest::mouseClick(groups->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(groups, 1));
        QCOMPARE(m_window->library().selectedGroup, QStringLiteral("20"));
        typeAhead(QStringLiteral("site04"));
    }
    QCOMPARE(selectedNames(), QStringList{alone});
    QTRY_VERIFY(list->hasFocus());

    if (extending.startsWith(QStringLiteral("click "))) {
        const int row = rowOf(extending.mid(6));
        QVERIFY(row >= 0);
        list->scrollTo(list->model()->index(row, 0)); // as the wheel would, if it is out of view
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(list, row));
    } else {
        QTest::keyClick(list, extending == "down" ? Qt::Key_Down : Qt::Key_Up, Qt::ShiftModifier);
    }
    QCOMPARE(selectedNames(), expected);
}

void TestwinMainDomainList::addDomains(const QString& prefix, int count)
{
    DomainLibrary& lib = m_window->library();
    // The width of the highest number: 40 domains give 2 digits, more00 to more39, and 500 give 3,
    // many000 to many499.
    const int digits = int(QString::number(count - 1).size());
    for (int i = 0; i < count; ++i) {
        const QString number = QStringLiteral("%1").arg(i, digits, 10, QLatin1Char('0'));
        qvryDomain r;
        r.name = prefix + number + QStringLiteral(".com");
        r.active = true;
        r.registrar = QStringLiteral("Registrar ") + prefix + number;
        r.expiration = QStringLiteral("2028-%1-15").arg(1 + i % 12);
        // Each id comes from the library's generator, and every new domain is active and in no
        // group.
        r.id = lib.generateDomainID();
        lib.myDomains << r;
        ++lib.totalDomains;
    }
    // Relisting with an empty search shows the new domains under the current group, filter and
    // sort.
    m_window->filterDomains(QString());
}

QStringList TestwinMainDomainList::inGroup(const QString& groupId) const
{
    QStringList out;
    for (const qvryDomain& r : m_window->library().myDomains)
        if (r.group == groupId && !r.name.isEmpty())
            out << r.name;
    return out;
}

QStringList TestwinMainDomainList::dragOntoPersonal(const QString& name, Qt::KeyboardModifiers modifiers)
{
    ListBox* list = m_window->boxDomains();
    return dragOntoPersonal(rowPoint(list, rowOf(name)), modifiers, {}, {});
}

QStringList TestwinMainDomainList::dragOntoPersonal(QPoint at, Qt::KeyboardModifiers modifiers,
                                                    const std::function<void()>& beforeMoving,
                                                    const std::function<void()>& duringDrag)
{
    // Pressed at `at` and moved on: the list starts a drag, which is dropped on the sidebar's
    // Personal row. `beforeMoving` runs while the button is down, `duringDrag` while the drag is
    // under way. The domains it moved there, listed or not, by name.
    ListBox* list = m_window->boxDomains();
    // The list's hook is kept so the wrapper can call it and put it back once the mouse is
    // released.
    const auto startDrag = list->DragRow;
    QMimeData carried;
    bool started = false;
    list->DragRow = [&](QMimeData* data, int row) {
        started = true;
        const bool going = startDrag(data, row);
        // Every format is copied out while the drag is live, so the drop sent below, after the
        // drag's loop has ended, still has the data.
        for (const QString& format : data->formats())
            carried.setData(format, data->data(format));
        // The drag's own loop ends on Escape; the drop comes below, where the test can reach it.
        QTimer::singleShot(0, list, [list, duringDrag] {
            if (duringDrag)
                duringDrag();
            QTest::keyClick(list, Qt::Key_Escape);
        });
        return going;
    };
    // Personal's members before the drag, so only the domains this drag moved are reported.
    const QStringList before = inGroup(QStringLiteral("4000"));
    userMouse(QTest::MousePress, list, at, modifiers);
    if (beforeMoving)
        beforeMoving();
    // Two moves below the press, 8 and then 40 pixels, the second far enough to start a drag; the
    // release comes at that last point.
    userMouse(QTest::MouseMove, list, at + QPoint(0, 8), modifiers);
    userMouse(QTest::MouseMove, list, at + QPoint(0, 40), modifiers);
    userMouse(QTest::MouseRelease, list, at + QPoint(0, 40));
    // The hook is restored before anything returns, including when no drag started.
    list->DragRow = startDrag;
    // An unmistakable value, so a comparison with the expected names fails showing that no drag
    // began.
    if (!started)
        return {QStringLiteral("(no drag)")};
    // Row 3 is Personal, group id 4000.
    dropOnRow(m_window->boxGroups(), 3, &carried);
    QStringList moved;
    for (const QString& n : inGroup(QStringLiteral("4000")))
        if (!before.contains(n))
            moved << n;
    // Sorted, so the result compares to the table regardless of record order.
    moved.sort();
    return moved;
}

void TestwinMainDomainList::userMouse(QTest::MouseAction action, ListBox* list, QPoint at,
                                      Qt::KeyboardModifiers modifiers)
{
    // The point is mapped from viewport to window coordinates, and the event goes to the window
    // handle, so Qt routes it as it would a real press.
    QTest::mouseEvent(action, m_window->windowHandle(), Qt::LeftButton, modifiers,
                      list->viewport()->mapTo(m_window, at));
}

void TestwinMainDomainList::testShiftWithNothingSelectedTakesTheClickedRow_data()
{
    QTest::addColumn<QString>("making");    // how the list comes to have no row selected
    QTest::addColumn<QString>("extending"); // with Shift: "click <name>", "drag <name>" (onto
                                            // Personal) or "down"; "plain down" without
    QTest::addColumn<QStringList>("expected"); // selected, or moved into Personal by the drag

    const QStringList fourteen{"site14.dev"};
    QTest::newRow("fresh start, shift+click") << "fresh" << "click site14.dev" << fourteen;
    QTest::newRow("fresh start, shift+drag") << "fresh" << "drag site14.dev" << fourteen;
    QTest::newRow("delete, shift+click") << "delete" << "click site14.dev" << fourteen;
    QTest::newRow("delete, shift+drag") << "delete" << "drag site14.dev" << fourteen;
    // The refill after a deletion leaves the first row current (unselected).
    QTest::newRow("delete, plain down") << "delete" << "plain down" << QStringList{"site01.org"};
    QTest::newRow("delete, shift+down") << "delete" << "down" << QStringList{"site01.org"};
    QTest::newRow("search cleared, shift+click") << "search" << "click site14.dev" << fourteen;
    QTest::newRow("make inactive, shift+click") << "inactive" << "click site14.dev" << fourteen;
    QTest::newRow("unlock, shift+click") << "unlock" << "click site14.dev" << fourteen;
    // Clients holds site01 to site08.
    QTest::newRow("group change, shift+click") << "group" << "click site07.net" << QStringList{"site07.net"};
}

void TestwinMainDomainList::testShiftWithNothingSelectedTakesTheClickedRow()
{
    // site06 is scrolled to the top and site08 clicked; then nothing is left selected, and a
    // Shift click, drag or arrow takes the one row, as it would without Shift.
    QFETCH(QString, making);
    QFETCH(QString, extending);
    QFETCH(QStringList, expected);
    ListBox* list = m_window->boxDomains();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    // The same scroll is applied before the step and again after it, so site06 sits at the top and
    // the rows clicked stand in view.
    auto scrollToSix = [this, list] { list->setScrollPosition(rowOf(QStringLiteral("site06.org"))); };
    scrollToSix();
    list->setFocus();
    // On a fresh start nothing is clicked, so the list has had no selection at all.
    if (making != "fresh") {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(list, rowOf("site08.io")));
        QCOMPARE(selectedNames(), QStringList{"site08.io"});
    }
    if (making == "delete") {
        UserMessages::queueAnswer(QStringLiteral("Delete"));
        // Backspace on the focused list asks first; the queued answer deletes site08.
        QTest::keyClick(list, Qt::Key_Backspace);
        QCOMPARE(rowOf(QStringLiteral("site08.io")), -1);
    } else if (making == "search") {
        m_window->fldSearch()->setText(QStringLiteral("site0"));
        m_window->fldSearch_Action();
        m_window->fldSearch()->setText(QString());
        m_window->fldSearch_Action();
    } else if (making == "inactive") {
        QVERIFY(m_window->_DomainMakeDomainInactive_Action());
        QCOMPARE(rowOf(QStringLiteral("site08.io")), -1);
    } else if (making == "unlock") {
        // The selection is released and the window unlocked, which must also leave nothing
        // selected.
        m_window->domainList()->holdSelection(false);
        m_window->unlockWindow();
    } else if (making == "group") {
        ListBox* groups = m_window->boxGroups();
        QTest::mouseClick(groups->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(groups, 1));
        QCOMPARE(m_window->library().selectedGroup, QStringLiteral("20"));
    }
    scrollToSix();
    list->setFocus();
    // Every case reaches this point with no row selected, which is the state under test.
    QCOMPARE(selectedNames(), QStringList{});

    if (extending.startsWith(QStringLiteral("click "))) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(list, rowOf(extending.mid(6))));
        QCOMPARE(selectedNames(), expected);
    } else if (extending.startsWith(QStringLiteral("drag "))) {
        // A Shift drag from site14 moves only site14, not a range from an earlier row.
        QCOMPARE(dragOntoPersonal(extending.mid(5), Qt::ShiftModifier), expected);
    } else {
        // Both plain and Shift Down select site01, the first row left current after the deletion.
        QTest::keyClick(list, Qt::Key_Down, extending == "down" ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(selectedNames(), expected);
    }
}

void TestwinMainDomainList::testClickEndingRenameActsOnRowPressed_data()
{
    // site01 clicked, a new domain made (named in place at the bottom, below site29), `typed` as
    // its name; then the press on the row of `target` as it stands while the name is typed ends
    // the edit, which sorts the list at once.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("press"); // "click", "shift-click", "drag", "shift-drag" (onto Personal)
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("expected"); // selected, or moved into Personal by the drag

    const QStringList twentyNine{"site29.dev"};
    const QStringList newTo29{"site275.com", "site28.io", "site29.dev"};
    // site275.com sorts after site27.net, since 5 follows the dot, and before site28.io, since 7
    // precedes 8: the new name takes site28's place and pushes it down.
    QTest::newRow("click below where the name goes") << "site275.com" << "click" << "site29.dev" << twentyNine;
    QTest::newRow("click on the place the name takes") << "site275.com" << "click" << "site28.io"
                                                       << QStringList{"site28.io"};
    // site000.com sorts before site01.org and jumps to the top; site99.com stays last, below
    // site29.dev.
    QTest::newRow("click, the name goes first") << "site000.com" << "click" << "site29.dev" << twentyNine;
    QTest::newRow("click, the name stays last") << "site99.com" << "click" << "site29.dev" << twentyNine;
    QTest::newRow("shift+click") << "site275.com" << "shift-click" << "site29.dev" << newTo29;
    QTest::newRow("drag onto a group") << "site275.com" << "drag" << "site29.dev" << twentyNine;
    QTest::newRow("shift+drag onto a group") << "site275.com" << "shift-drag" << "site29.dev" << newTo29;
}

void TestwinMainDomainList::testClickEndingRenameActsOnRowPressed()
{
    QFETCH(QString, typed);
    QFETCH(QString, press);
    QFETCH(QString, target);
    QFETCH(QStringList, expected);
    ListBox* list = m_window->boxDomains();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(list, 0));
    // The new domain appears at the bottom, below site29.dev, with its name editor open.
    QVERIFY(m_window->_FileNewDomain_Action());
    QLineEdit* editor = list->ActiveCell();
    QVERIFY(editor);
    QTRY_VERIFY(editor->hasFocus());
    // Selecting all first makes the typed text replace the default name instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, typed);
    QCOMPARE(editor->text(), typed);

    const Qt::KeyboardModifiers modifiers = press.startsWith("shift") ? Qt::ShiftModifier : Qt::NoModifier;
    if (press.endsWith("drag")) {
        QCOMPARE(dragOntoPersonal(target, modifiers), expected);
    } else {
        userMouse(QTest::MouseClick, list, rowPoint(list, rowOf(target)), modifiers);
        QCOMPARE(selectedNames(), expected);
        // The domain pressed is the one in view, wherever the sort took it.
        QVERIFY(list->viewport()->rect().contains(rowPoint(list, rowOf(target))));
    }
    QVERIFY(!list->isEditing());
    QVERIFY(names().contains(typed));
}

void TestwinMainDomainList::testPressActsOnRecordUnderPointer_data()
{
    // The first domain in view is selected and something is typed for it (`ending`); then the
    // sixth row in view is pressed, which ends the typing: the press acts on the domain shown
    // there when the button went down, whatever the end of the typing does to the list first.
    QTest::addColumn<QString>("order");  // the list's sort order
    QTest::addColumn<QString>("ending"); // "registrar", "expires" (fields of the detail pane),
                                         // "rename to no domain name" (a message), "rename with
                                         // lookup" (a WHOIS lookup), "search" (its typing pause)
    QTest::addColumn<bool>("scrolled");
    QTest::addColumn<QString>("press"); // "click", or "drag" onto Personal

    QTest::newRow("registrar order, click") << "Registrar" << "registrar" << false << "click";
    QTest::newRow("registrar order, scrolled, click") << "Registrar" << "registrar" << true << "click";
    QTest::newRow("registrar order, scrolled, drag") << "Registrar" << "registrar" << true << "drag";
    QTest::newRow("expiry order, click") << "Expiration" << "expires" << false << "click";
    QTest::newRow("expiry order, scrolled, drag") << "Expiration" << "expires" << true << "drag";
    QTest::newRow("rename ending in a message, click") << "Domain" << "rename to no domain name" << false << "click";
    QTest::newRow("rename ending in a message, scrolled, click")
        << "Domain" << "rename to no domain name" << true << "click";
    QTest::newRow("rename ending in a lookup, click") << "Domain" << "rename with lookup" << false << "click";
    QTest::newRow("rename ending in a lookup, drag") << "Domain" << "rename with lookup" << false << "drag";
    QTest::newRow("search pause, drag") << "Domain" << "search" << false << "drag";
    QTest::newRow("search pause, scrolled, drag") << "Domain" << "search" << true << "drag";
}

void TestwinMainDomainList::testPressActsOnRecordUnderPointer()
{
    QFETCH(QString, order);
    QFETCH(QString, ending);
    QFETCH(bool, scrolled);
    QFETCH(QString, press);
    addDomains(QStringLiteral("more"), 40); // enough that the list scrolls
    QTRY_VERIFY(!m_window->fldInactiveDomains()->isVisible()); // shown below the rows only while all fit
    ListBox* list = m_window->boxDomains();
    // The order is set before scrolling, so the scroll position and the row read below refer to
    // rows in that order.
    m_window->domainList()->sortDomainsBy(order);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    // With 64 active rows the list can scroll; the scroll is then read back to be sure it took
    // effect.
    list->setScrollPosition(scrolled ? 5 : 0);
    const int top = list->ScrollPosition();
    QCOMPARE(top > 0, scrolled);
    const QString edited = names().at(top);
    // The record's id is kept, since the sort after the edit may move it to another row and index.
    const QString editedId = DomainRow::id(*list, top);
    const QString pointed = names().at(top + 5);
    // Five rows below the top: the sixth row in view, which must lie inside the viewport.
    const QPoint at = rowPoint(list, top + 5);
    QVERIFY(list->viewport()->rect().contains(at));
    userMouse(QTest::MouseClick, list, rowPoint(list, top));
    QCOMPARE(selectedNames(), QStringList{edited});

    std::unique_ptr<FakeCommands> commands;
    std::function<void()> beforeMoving;
    std::function<void()> duringDrag;
    AnsweredBox message;
    if (ending == "registrar" || ending == "expires") {
        QLineEdit* field = ending == "registrar" ? m_window->fldRegistrar() : m_window->fldExpires();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, ending == "registrar" ? QStringLiteral("Zzz Registrar") : QStringLiteral("12/31/2099"));
    } else if (ending == "search") {
        // The typing pause ends while the drag is under way; the refill leaves nothing selected.
        SearchField* field = m_window->fldSearch();
        // An hour-long pause, so the search only runs when duringDrag emits its action in the
        // middle of the drag.
        field->setTypingPause(60 * 60 * 1000);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("site1"));
        duringDrag = [field] { emit field->searchAction(); };
    } else {
        // The rename cases need the automatic lookup, which init switched off.
        Globals::autoGetWhoIs = true;
        const bool lookup = ending == "rename with lookup";
        if (lookup) {
            // Whois answers a moment after the press, and the answer sorts the list.
            commands = std::make_unique<FakeCommands>();
            // Only aaa.com gets the slow answer, so the lookup is still running when the press
            // comes.
            commands->setWhoisModeFor(QStringLiteral("aaa.com"), QStringLiteral("slow"));
            // While the button is held, this waits until the lookup has ended, so its sort happens
            // between the press and the first move.
            beforeMoving = [this] { QTRY_VERIFY(!m_window->whoisLookupRunning()); };
        } else {
            // The message's own event loop runs, and the user answers it with a press.
            UserMessages::whileNextMessageOpen([&message] { message.runUntilAnswered(); });
        }
        // A double click on the selected row opens its name for editing.
        QVERIFY(m_window->boxDomains_DoubleClick());
        QLineEdit* editor = list->ActiveCell();
        QVERIFY(editor);
        QTRY_VERIFY(editor->hasFocus());
        editor->selectAll();
        // The name with a space ends in a message; aaa.com ends in the slow lookup.
        QTest::keyClicks(editor, lookup ? QStringLiteral("aaa.com") : QStringLiteral("zz zz.com"));
    }

    if (press == "click") {
        userMouse(QTest::MouseClick, list, at);
        // The selection is compared only after the lookup ends, since its answer can reorder the
        // list first.
        QTRY_VERIFY(!m_window->whoisLookupRunning());
        QTRY_COMPARE(selectedNames(), QStringList{pointed});
        QVERIFY(list->viewport()->rect().contains(rowPoint(list, rowOf(pointed))));
    } else {
        QCOMPARE(dragOntoPersonal(at, Qt::NoModifier, beforeMoving, duringDrag), QStringList{pointed});
    }
    // What the press ended was kept.
    QVERIFY(!list->isEditing());
    // Found by id, since the edited domain's index and row may have changed.
    const qvryDomain& record = m_window->library().myDomains.at(m_window->library().indexOfId(editedId));
    if (ending == "registrar")
        QCOMPARE(record.registrar, QStringLiteral("Zzz Registrar"));
    else if (ending == "expires")
        QVERIFY2(record.expiration.contains(QStringLiteral("2099")), qPrintable(record.expiration));
    else if (ending != "search")
        QCOMPARE(record.name, ending == "rename with lookup" ? QStringLiteral("aaa.com") : QStringLiteral("zz zz.com"));
}

void TestwinMainDomainList::testNewCommandFollowsAttention_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("grid"); // empty: a new domain

    // Page indexes as named in the rows: 0 Notes, 1 Logins, 2 Subdomains, 3 DNS, 4 Owner, 5 DB.
    QTest::newRow("none selected, DNS page") << 0 << 3 << "";
    QTest::newRow("two selected, DNS page") << 2 << 3 << "";
    QTest::newRow("one, Notes") << 1 << 0 << "";
    QTest::newRow("one, Owner") << 1 << 4 << "";
    QTest::newRow("one, Logins") << 1 << 1 << "boxLogins";
    QTest::newRow("one, Subdomains") << 1 << 2 << "boxSubDomains";
    QTest::newRow("one, DNS") << 1 << 3 << "boxDNS";
    QTest::newRow("one, DB") << 1 << 5 << "boxDB";
}

void TestwinMainDomainList::testNewCommandFollowsAttention()
{
    QFETCH(int, selected);
    QFETCH(int, page);
    QFETCH(QString, grid);

    // Takes the first zero, one or two names, giving no selection, one or two selected domains.
    selectOnly(QStringList{QStringLiteral("site01.org"), QStringLiteral("site02.net")}.mid(0, selected));
    m_window->tabPanel1()->setCurrentIndex(page);
    const int domains = m_window->library().count();
    // The grid is found by its object name; an empty name means the new command is expected to
    // make a domain.
    dclistbox* box = grid.isEmpty() ? nullptr : m_window->findChild<dclistbox*>(grid);
    const int rows = box ? box->ListCount() : 0;
    m_window->changed = false;

    QVERIFY(m_window->_FileNewDomain_Action());
    QVERIFY(m_window->changed);
    // No grid in the case: the command must add one domain to the library.
    if (!box) {
        QCOMPARE(m_window->library().count(), domains + 1);
        return;
    }
    QCOMPARE(m_window->library().count(), domains);
    // One selected domain on a grid page: the grid gets a new row open for editing, and the
    // library keeps its size.
    QCOMPARE(box->ListCount(), rows + 1);
    QVERIFY(box->isEditing());
    QCOMPARE(box->ListIndex(), box->LastIndex());
    QCOMPARE(m_window->boxDomains()->SelCount(), 1); // the domain list keeps its selection
}

void TestwinMainDomainList::testSidebarToggleAndSplitterLimits()
{
    // Two toggles, and the sidebar is back to shown as init left it.
    QVERIFY(m_window->_ViewShowGroupsSidebar_Action());
    QVERIFY(!m_window->showGroupSidebar);
    QVERIFY(m_window->_ViewShowGroupsSidebar_Action());
    QVERIFY(m_window->showGroupSidebar);

    // These static functions take plain numbers, so their limits are checked at fixed inputs with
    // no window involved.
    QCOMPARE(GroupsSidebarFrame::setupMaximum(129, 190), 149);
    QCOMPARE(GroupsSidebarFrame::setupMaximum(260, 260), 350);
    QCOMPARE(GroupsSidebarFrame::setupMaximum(261, 260), 350);
    QCOMPARE(GroupsSidebarFrame::afterSidebarDrag(200, 190, true), (GroupsSidebarFrame::Limits{370, 550, 870}));
    QCOMPARE(GroupsSidebarFrame::afterSidebarDrag(200, 190, false), (GroupsSidebarFrame::Limits{370, 550, 670}));
}

void TestwinMainDomainList::testLabelButtonRelease_data()
{
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<bool>("adds");

    QTest::newRow("inside") << QPoint(7, 15) << true;
    // The plus button is 15 by 30, and a release at exactly (15, 30) still counts as inside while
    // x = 16 does not.
    QTest::newRow("on the right and bottom edge") << QPoint(15, 30) << true;
    QTest::newRow("just outside") << QPoint(16, 15) << false;
}

void TestwinMainDomainList::testLabelButtonRelease()
{
    QFETCH(QPoint, release);
    QFETCH(bool, adds);

    ClickLabel* plus = m_window->btnAddDomain();
    QCOMPARE(plus->size(), QSize(15, 30));
    QTest::mousePress(plus, Qt::LeftButton, Qt::NoModifier, QPoint(7, 15));
    // The pressed colour holds while the button is down; after release the text is white again.
    QCOMPARE(plus->palette().color(QPalette::WindowText), QColor(0x28, 0xAC, 0xE2));
    QTest::mouseRelease(plus, Qt::LeftButton, Qt::NoModifier, release);
    // Only a release inside the button adds a domain, making 31.
    QCOMPARE(m_window->library().count(), adds ? 31 : 30);
    QCOMPARE(plus->palette().color(QPalette::WindowText), QColor(Qt::white));
}

void TestwinMainDomainList::testBackspaceAsksToDelete()
{
    selectOnly({QStringLiteral("site04.dev")});
    m_window->boxDomains()->setFocus();
    UserMessages::queueAnswer(QStringLiteral("Delete"));
    // Backspace on the focused list asks the single-domain question, answered Delete from the
    // queue.
    QTest::keyClick(m_window->boxDomains(), Qt::Key_Backspace);
    QCOMPARE(UserMessages::lastShown().title, QStringLiteral("Are you sure you want to delete site04.dev?"));
    QCOMPARE(rowOf(QStringLiteral("site04.dev")), -1);
    QCOMPARE(m_window->library().count(), 29);
}

void TestwinMainDomainList::testActionButtonMenu()
{
    selectOnly({QStringLiteral("site01.org"), QStringLiteral("site02.net")});
    bool pressedWhileOpen = false;
    QStringList captions;
    // The chooser is replaced, so no menu opens: it records the captions offered and returns Make
    // Inactive as if the user had picked it.
    m_window->domainList()->chooseAction = [&](const QList<DomainActionMenu::Item>& items) {
        // showingMenu is true while the chooser runs and must be false again once the click is
        // handled.
        pressedWhileOpen = m_window->showingMenu;
        for (const DomainActionMenu::Item& item : items)
            captions << item.caption;
        return DomainActionMenu::Command::MakeInactive;
    };
    QTest::mouseClick(m_window->btnAction(), Qt::LeftButton, Qt::NoModifier, QPoint(7, 8));
    QVERIFY(pressedWhileOpen);
    QVERIFY(!m_window->showingMenu);
    QVERIFY(captions.contains(QStringLiteral("Make 2 Domains Inactive")));
    QVERIFY(captions.contains(QStringLiteral("Change DNS for 2 Selected Domains\u2026")));
    QVERIFY(captions.contains(QStringLiteral("Delete site01.org")));
    // site02 at index 2 was in the selection and is now inactive.
    QVERIFY(!m_window->library().myDomains.at(2).active);
    QVERIFY(m_window->changed);
}

void TestwinMainDomainList::testActionButtonTakesItsWholeArea_data()
{
    QTest::addColumn<int>("listWidth");
    // 190 is the width as designed, 98 the narrowest case checked.
    QTest::newRow("list as designed") << 190;
    QTest::newRow("list at its narrowest") << 98;
}

void TestwinMainDomainList::testActionButtonTakesItsWholeArea()
{
    QFETCH(int, listWidth);
    // The bar under the list narrows with it; the count label moves left over the button's row.
    QWidget* bar = m_window->bar();
    bar->resize(listWidth, bar->height());
    // Events are processed so the bar's layout follows the resize before the button's geometry is
    // read.
    QCoreApplication::processEvents();
    Canvas* button = m_window->btnAction();
    const QRect area = button->geometry();
    // Each corner and the centre must find the button itself, not the count label or anything laid
    // over it.
    for (const QPoint& p : {area.topLeft(), area.center(), area.topRight(), area.bottomRight()})
        QVERIFY2(bar->childAt(p) == button, qPrintable(QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y())));
}

void TestwinMainDomainList::testSortedRowStaysInView_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("name");
    QTest::newRow("renamed to the end") << "rename" << "zzz-renamed.com";
    QTest::newRow("new domain to the top") << "add" << "aaa-new.com";
}

void TestwinMainDomainList::testSortedRowStaysInView()
{
    QFETCH(QString, how);
    QFETCH(QString, name);
    // 524 listed rows, far more than fit, so a row moved by the sort can land out of view.
    addDomains(QStringLiteral("many"), 500);
    ListBox* list = m_window->boxDomains();
    if (how == QLatin1String("rename")) {
        // many250.com sits in the middle; renamed to zzz-renamed.com it sorts last, while
        // aaa-new.com sorts first.
        selectOnly({QStringLiteral("many250.com")});
        QVERIFY(m_window->boxDomains_DoubleClick());
    } else {
        clickLabel(m_window->btnAddDomain());
    }
    QLineEdit* editor = list->ActiveCell();
    QVERIFY(editor);
    editor->setText(name);
    list->closeOpenEditor(true);

    const int row = rowOf(name);
    QCOMPARE(list->ListIndex(), row);
    // The sorted row is also the selected one.
    QCOMPARE(row, how == QLatin1String("rename") ? list->LastIndex() : 0);
    // Events are processed so any pending scroll has happened before the row's rectangle is read.
    QCoreApplication::processEvents();
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QVERIFY2(list->viewport()->rect().contains(rect), qPrintable(QStringLiteral("row %1 at y %2").arg(row).arg(rect.y())));
}

void TestwinMainDomainList::testSidebarTakesFocusOnSelection()
{
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    // The domain list takes the focus first, so a move of the focus to the sidebar can be seen.
    m_window->boxDomains()->setFocus();
    QTRY_VERIFY(m_window->boxDomains()->hasFocus());
    selectGroupRow(2);
    QTRY_VERIFY2(m_window->boxGroups()->hasFocus(), qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("none")));
}

void TestwinMainDomainList::testColoursFollowAppearance()
{
    // The current palette is kept so it can be put back; only the window colour differs in the
    // dark one.
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(0x1E1E1E));
    QApplication::setPalette(dark);
    QCoreApplication::processEvents();
    const QColor domainsBase = m_window->boxDomains()->palette().color(QPalette::Base);
    const QColor groupsBase = m_window->boxGroups()->palette().color(QPalette::Base);
    QApplication::setPalette(light);
    QCoreApplication::processEvents();
    // Both bases were read while the dark palette was set, and the list's own base must return to
    // its light value afterwards.
    QCOMPARE(domainsBase, QColor(0x262F3D));
    QCOMPARE(groupsBase, QColor(0x353535));
    // And back.
    QCOMPARE(m_window->boxDomains()->palette().color(QPalette::Base), QColor(0xDEDFE4));
}

void TestwinMainDomainList::testScreenshot()
{
    // By hand: QUILLORY_SCREENSHOT=/path/shot.png keeps a picture of the loaded window.
    const QString path = qEnvironmentVariable("QUILLORY_SCREENSHOT");
    if (path.isEmpty())
        QSKIP("set QUILLORY_SCREENSHOT to keep a picture");
    m_window->resize(1100, 700);
    // The group row comes from another variable; unset, it reads as 0, the Domain Library row.
    selectGroupRow(qEnvironmentVariableIntValue("QUILLORY_SCREENSHOT_GROUP"));
    if (rowOf(QStringLiteral("site03.io")) >= 0)
        selectOnly({QStringLiteral("site03.io")});
    QTRY_VERIFY(AKCore::Tasks().isEmpty()); // the sidebar and list settle their animations
    // The grab of the whole window must save to the given path, or the test fails.
    QVERIFY(m_window->grab().save(path));
}

// QTEST_MAIN supplies main, creating the application object and running every slot of the class.
QTEST_MAIN(TestwinMainDomainList)
#include "TestwinMainDomainList.moc"
