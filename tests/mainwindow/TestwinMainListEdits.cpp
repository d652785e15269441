#include "TestwinMainRunFixture.h"

#include "domain/GroupOperations.h"
#include "mainwindow/DomainListController.h"
#include "mainwindow/GroupsSidebarController.h"
#include "mainwindow/winMain.h"
#include "platform/ClickLabel.h"
#include "platform/CommandRouter.h"
#include "platform/ListBox.h"
#include "platform/Menu.h"
#include "platform/SearchField.h"
#include "platform/UserMessages.h"
#include "store/Globals.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <memory>

namespace {

// Ways a command reaches the window while a domain's name is being typed.
enum class Command
{
    NewByKey,
    NewByButton,
    NewFromActionMenu,
    MakeInactiveByKey,
    ShowInactiveByKey,
    DuplicateFromMenu,
    SaveByKey,
    AutosaveThenReturn,
};

// Choices from the window's pop-up menus, none of them a command, that refill the domain list or
// hide the groups sidebar.
enum class Refill
{
    ClientsFromGroupsMenu,
    LibraryFromGroupsMenu,  // from "Clients"
    ScopeFromSearchMenu,    // a search text set
    InactiveFromCountsMenu, // "Show Inactive Domains" under the list
    HideSidebarFromGroupsMenu,
};

// The user's next step right after a key in the search field.
enum class AfterSearch
{
    NewByKey,     // Ctrl+N, then the new name
    NewByButton,  // "+" under the list, then the new name
    RenameOnARow, // a click on a row, Return, then a new name
    NotesOfARow,  // a click on a row, a click in Notes, then the notes
};

// What is being typed in place when the refill comes.
enum class Typing
{
    Rename,    // alpha.example's new name
    NewDomain, // the name of a domain just added
    NewGroup,  // the name of a group just added
};

} // namespace

Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(Refill)
Q_DECLARE_METATYPE(Typing)
Q_DECLARE_METATYPE(AfterSearch)

// Edits in the domain list of the real window that must reach the saved library intact: a
// rename, and a delete whose question stays open while the library is re-read.
class TestwinMainListEdits : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void testRenameKeepsOrFollowsServer_data();
    void testRenameKeepsOrFollowsServer();
    void testDeleteActsOnTheDomainsAskedAbout();
    void testCommandKeepsTheNameBeingTyped_data();
    void testCommandKeepsTheNameBeingTyped();
    void testRefillKeepsTheNameBeingTyped_data();
    void testRefillKeepsTheNameBeingTyped();
    void testSearchIsAppliedBeforeTheNextStep_data();
    void testSearchIsAppliedBeforeTheNextStep();
    void testDoubleClickRightAfterASearchKey_data();
    void testDoubleClickRightAfterASearchKey();

private:
    // A saved library with these domains (name, FTP server), then a fresh start over it.
    winMain* startWith(const QList<QPair<QString, QString>>& domains);
    winMain* restart(winMain* w);
    // Alpha, mike and zulu saved, listed by name in the active window; a rename looks up nothing.
    // Null when the window did not become active.
    winMain* startSortedAndActive();
    int rowOf(winMain* w, const QString& name) const;
    const qvryDomain* record(winMain* w, const QString& name) const;

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    RunStart m_start;
};

void TestwinMainListEdits::init()
{
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>();
    m_start = RunStart{};
    UserMessages::clearShown();
}

void TestwinMainListEdits::cleanup()
{
    m_clock.reset();
    m_home.reset();
}

winMain* TestwinMainListEdits::startWith(const QList<QPair<QString, QString>>& domains)
{
    winMain* w = m_start.open();
    for (const auto& [name, server] : domains) {
        addDomain(w, name);
        w->library().myDomains.last().ftpServer = server;
    }
    return restart(w);
}

winMain* TestwinMainListEdits::restart(winMain* w)
{
    w->tmrWrite_Action();
    w->Event_CancelClose(true);
    delete w;
    return m_start.open();
}

winMain* TestwinMainListEdits::startSortedAndActive()
{
    winMain* w = startWith({{QStringLiteral("alpha.example"), QString()},
                            {QStringLiteral("mike.example"), QString()},
                            {QStringLiteral("zulu.example"), QString()}});
    w->domainList()->sortDomainsBy(QStringLiteral("Domain"));
    Globals::autoGetWhoIs = false;
    w->activateWindow();
    return QTest::qWaitForWindowActive(w) ? w : nullptr;
}

int TestwinMainListEdits::rowOf(winMain* w, const QString& name) const
{
    ListBox* list = w->boxDomains();
    for (int row = 0; row < list->ListCount(); ++row)
        if (list->Cell(row, 0) == name)
            return row;
    return -1;
}

const qvryDomain* TestwinMainListEdits::record(winMain* w, const QString& name) const
{
    for (const qvryDomain& d : w->library().myDomains)
        if (d.name == name)
            return &d;
    return nullptr;
}

void TestwinMainListEdits::testRenameKeepsOrFollowsServer_data()
{
    QTest::addColumn<bool>("newDomain");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("serverAfter");
    QTest::newRow("domain with an FTP server") << false << "ftp.keep.example" << "ftp.keep.example";
    QTest::newRow("domain without an FTP server") << false << "" << "renamed.example";
    QTest::newRow("new domain") << true << "" << "renamed.example";
}

void TestwinMainListEdits::testRenameKeepsOrFollowsServer()
{
    QFETCH(bool, newDomain);
    QFETCH(QString, server);
    QFETCH(QString, serverAfter);
    winMain* w = startWith({{QStringLiteral("old.example"), server}});
    ListBox* list = w->boxDomains();
    if (newDomain) {
        w->makeNewDomain(); // opens the new row's name for typing
    } else {
        list->setListIndex(rowOf(w, QStringLiteral("old.example")));
        QVERIFY(w->boxDomains_DoubleClick());
    }
    QLineEdit* editor = list->ActiveCell();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("renamed.example"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!list->ActiveCell());

    w = restart(w);
    const qvryDomain* renamed = record(w, QStringLiteral("renamed.example"));
    QVERIFY(renamed);
    QCOMPARE(renamed->ftpServer, serverAfter);
    w->Event_CancelClose(true);
    delete w;
}

void TestwinMainListEdits::testDeleteActsOnTheDomainsAskedAbout()
{
    winMain* w = startWith({{QStringLiteral("a.example"), QString()},
                            {QStringLiteral("b.example"), QString()},
                            {QStringLiteral("c.example"), QString()}});
    ListBox* list = w->boxDomains();
    list->setListIndex(rowOf(w, QStringLiteral("b.example")));
    // While the question is open the library is read again and its records move.
    UserMessages::whileNextQuestionOpen([w] {
        DomainLibrary& lib = w->library();
        qvryDomain first;
        first.name = QStringLiteral("first.example");
        first.id = lib.generateDomainID();
        first.active = true;
        lib.myDomains.insert(1, first);
        lib.totalDomains = lib.count();
        w->domainList()->refilter();
    });
    UserMessages::queueAnswer(QStringLiteral("&Delete"));
    w->deleteDomain();

    QStringList left;
    for (int row = 0; row < list->ListCount(); ++row)
        left << list->Cell(row, 0);
    left.sort();
    QCOMPARE(left, (QStringList{"a.example", "c.example", "first.example"}));
    QCOMPARE(domainNames(w), (QStringList{"first.example", "a.example", "c.example"}));
    // Every row still points at its own record.
    for (int row = 0; row < list->ListCount(); ++row)
        QCOMPARE(w->library().myDomains.at(list->CellTag(row, 8).toInt()).name, list->Cell(row, 0));
    w->Event_CancelClose(true);
    delete w;
}

void TestwinMainListEdits::testCommandKeepsTheNameBeingTyped_data()
{
    QTest::addColumn<Command>("command");
    // Typed into the editor the command opens (none: the command opens none), then Return.
    QTest::addColumn<QString>("nextName");
    QTest::addColumn<QStringList>("names"); // the library's names afterwards, sorted
    QTest::addColumn<bool>("changedAfter");
    const QStringList renamed{"mike.example", "papa.example", "zulu.example"};
    const QStringList added{"mike.example", "new.example", "papa.example", "zulu.example"};
    QTest::newRow("Ctrl+N") << Command::NewByKey << "new.example" << added << true;
    QTest::newRow("+ under the list") << Command::NewByButton << "new.example" << added << true;
    QTest::newRow("action menu, Add New Domain") << Command::NewFromActionMenu << "new.example" << added << true;
    QTest::newRow("Ctrl+- (Make Inactive)") << Command::MakeInactiveByKey << "" << renamed << true;
    QTest::newRow("Ctrl+Alt+I (Show Inactive)") << Command::ShowInactiveByKey << "" << renamed << true;
    const QStringList duplicated{"mike.example", "papa.example", "papa.example", "zulu.example"};
    QTest::newRow("Edit > Duplicate Domain") << Command::DuplicateFromMenu << "" << duplicated << true;
    QTest::newRow("Ctrl+S") << Command::SaveByKey << "" << renamed << false;
    // The autosave takes the mark the typing set; the edit that ends after it sets it again.
    QTest::newRow("autosave, then Return") << Command::AutosaveThenReturn << "" << renamed << true;
}

void TestwinMainListEdits::testCommandKeepsTheNameBeingTyped()
{
    QFETCH(Command, command);
    QFETCH(QString, nextName);
    QFETCH(QStringList, names);
    QFETCH(bool, changedAfter);
    winMain* w = startSortedAndActive();
    QVERIFY(w);
    ListBox* list = w->boxDomains();
    list->setListIndex(rowOf(w, QStringLiteral("alpha.example")));
    QVERIFY(w->boxDomains_DoubleClick());
    QLineEdit* editor = list->ActiveCell();
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("papa.example"));

    switch (command) {
    case Command::NewByKey: QTest::keyClick(editor, Qt::Key_N, Qt::ControlModifier); break;
    case Command::NewByButton: QTest::mouseClick(w->btnAddDomain(), Qt::LeftButton); break;
    case Command::NewFromActionMenu:
        w->domainList()->chooseAction = [](const QList<DomainActionMenu::Item>&) {
            return DomainActionMenu::Command::AddDomain;
        };
        w->showPopup();
        break;
    case Command::MakeInactiveByKey: QTest::keyClick(editor, Qt::Key_Minus, Qt::ControlModifier); break;
    case Command::ShowInactiveByKey: QTest::keyClick(editor, Qt::Key_I, Qt::ControlModifier | Qt::AltModifier); break;
    case Command::DuplicateFromMenu: Menu::instance()->item(QStringLiteral("EditDuplicateDomain"))->trigger(); break;
    case Command::SaveByKey: QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier); break;
    case Command::AutosaveThenReturn:
        w->tmrWrite_Action();
        QTest::keyClick(editor, Qt::Key_Return);
        break;
    }

    if (!nextName.isEmpty()) {
        // The command's new row is the one being edited, and the one selected.
        QLineEdit* next = list->ActiveCell();
        QVERIFY(next);
        QCOMPARE(list->ListIndex(), list->LastIndex());
        QCOMPARE(list->Cell(list->ListIndex(), 0), QStringLiteral("untitled.com"));
        next->selectAll();
        QTest::keyClicks(next, nextName);
        QTest::keyClick(next, Qt::Key_Return);
    }
    QTRY_VERIFY(!list->ActiveCell());
    QStringList now = domainNames(w);
    std::sort(now.begin(), now.end());
    QCOMPARE(now, names);
    QCOMPARE(w->changed, changedAfter);
    if (!changedAfter) {
        // Saved as it was typed.
        const std::optional<LibraryData> onDisk = libraryOnDisk();
        QVERIFY(onDisk);
        QStringList saved;
        for (qsizetype i = 1; i < onDisk->domains.size(); ++i)
            saved << onDisk->domains[i].name;
        std::sort(saved.begin(), saved.end());
        QCOMPARE(saved, names);
    }
    w->Event_CancelClose(true);
    delete w;
}

void TestwinMainListEdits::testRefillKeepsTheNameBeingTyped_data()
{
    QTest::addColumn<Refill>("refill");
    QTest::addColumn<bool>("sidebarShown");
    QTest::addColumn<Typing>("typing");
    QTest::addColumn<QStringList>("listed"); // the list's names afterwards, sorted
    // Alpha is in "Clients", zulu is inactive, a new domain goes into the group listed.
    const struct
    {
        Refill refill;
        const char* name;
        QStringList afterRename;
        QStringList afterNewDomain;
    } refills[] = {
        {Refill::ClientsFromGroupsMenu, "Clients from the groups menu", {"papa.example"}, {"alpha.example"}},
        {Refill::LibraryFromGroupsMenu,
         "Domain Library from the groups menu",
         {"mike.example", "papa.example"},
         {"alpha.example", "mike.example", "papa.example"}},
        {Refill::ScopeFromSearchMenu,
         "scope from the search menu",
         {"mike.example", "papa.example"},
         {"alpha.example", "mike.example", "papa.example"}},
        {Refill::InactiveFromCountsMenu,
         "Show Inactive Domains",
         {"mike.example", "papa.example", "zulu.example"},
         {"alpha.example", "mike.example", "papa.example", "zulu.example"}},
    };
    for (const auto& r : refills)
        for (bool shown : {true, false}) {
            const char* sidebar = shown ? "sidebar shown" : "sidebar hidden";
            QTest::addRow("%s, %s, rename", r.name, sidebar) << r.refill << shown << Typing::Rename << r.afterRename;
            QTest::addRow("%s, %s, new domain", r.name, sidebar)
                << r.refill << shown << Typing::NewDomain << r.afterNewDomain;
        }
    // The new group is the one listed, still empty.
    QTest::newRow("Hide Groups Sidebar from the groups menu, new group")
        << Refill::HideSidebarFromGroupsMenu << true << Typing::NewGroup << QStringList{};
}

void TestwinMainListEdits::testRefillKeepsTheNameBeingTyped()
{
    QFETCH(Refill, refill);
    QFETCH(bool, sidebarShown);
    QFETCH(Typing, typing);
    QFETCH(QStringList, listed);
    winMain* w = m_start.open();
    for (const char* name : {"alpha.example", "mike.example", "zulu.example"})
        addDomain(w, QString::fromLatin1(name));
    DomainLibrary& lib = w->library();
    const std::optional<QString> clients = GroupOperations(lib).createGroup(QStringLiteral("Clients"));
    QVERIFY(clients);
    lib.myDomains[1].group = *clients;
    lib.myDomains[3].active = false;
    w = restart(w);
    Globals::autoGetWhoIs = false;
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    if (w->showGroupSidebar != sidebarShown)
        QVERIFY(CommandRouter::dispatch(QStringLiteral("ViewShowGroupsSidebar")));
    if (refill == Refill::LibraryFromGroupsMenu)
        w->boxGroups()->setListIndex(1);
    if (refill == Refill::ScopeFromSearchMenu) {
        QTest::keyClicks(w->fldSearch(), QStringLiteral(".example"));
        QTest::keyClick(w->fldSearch(), Qt::Key_Return);
    }

    ListBox* list = w->boxDomains();
    switch (typing) {
    case Typing::Rename:
        list->setListIndex(rowOf(w, QStringLiteral("alpha.example")));
        QVERIFY(w->boxDomains_DoubleClick());
        break;
    case Typing::NewDomain: w->makeNewDomain(); break;
    case Typing::NewGroup: w->makeNewGroup(); break;
    }
    QLineEdit* editor = typing == Typing::NewGroup ? w->boxGroups()->ActiveCell() : list->ActiveCell();
    QVERIFY(editor);
    const QString typed = typing == Typing::NewGroup ? QStringLiteral("Customers") : QStringLiteral("papa.example");
    QTest::keyClicks(editor, typed);

    // What each menu does with the choice. The menus themselves are left out: here a pop-up takes
    // the window's activation, which ends the edit before the choice is made, where on the desktop
    // the edit stays open while the menu is up.
    GroupsSidebarController* groups = w->groupsSidebar();
    const auto chooseInGroupsMenu = [w, groups](const QString& caption) {
        for (const GroupsSidebarController::MenuItem& item : groups->groupsMenuItems(w->showGroupSidebar))
            if (item.caption == caption)
                return groups->chooseGroupsMenuItem(item);
        QFAIL(qPrintable(caption));
    };
    SearchScopeMenu* scopes = w->popSearch();
    switch (refill) {
    case Refill::ClientsFromGroupsMenu: chooseInGroupsMenu(QStringLiteral("Clients")); break;
    case Refill::LibraryFromGroupsMenu: chooseInGroupsMenu(QStringLiteral("Domain Library")); break;
    case Refill::HideSidebarFromGroupsMenu: chooseInGroupsMenu(QStringLiteral("Hide Groups Sidebar")); break;
    case Refill::ScopeFromSearchMenu:
        scopes->setCurrentIndex(scopes->findText(QStringLiteral("Search Domain Names")));
        break;
    case Refill::InactiveFromCountsMenu:
        QVERIFY(w->fldInactiveDomains()->isVisible());
        w->domainList()->setShowInactive(true);
        break;
    }

    QVERIFY(!list->ActiveCell());
    QVERIFY(!w->boxGroups()->ActiveCell());
    QCOMPARE(w->showGroupSidebar, sidebarShown && refill != Refill::HideSidebarFromGroupsMenu);
    QStringList now;
    for (int row = 0; row < list->ListCount(); ++row)
        now << list->Cell(row, 0);
    now.sort();
    QCOMPARE(now, listed);
    if (typing == Typing::NewGroup) {
        QCOMPARE(w->library().domainGroups, (QStringList{"Clients", "Customers"}));
    } else {
        const qvryDomain* named = record(w, typed);
        QVERIFY(named);
        QVERIFY(!record(w, typing == Typing::Rename ? QStringLiteral("alpha.example") : QStringLiteral("untitled.com")));
        // A new domain's FTP server followed the name as it was typed; it and the name agree.
        if (typing == Typing::NewDomain)
            QCOMPARE(named->ftpServer, typed);
    }
    QVERIFY(w->changed);
    w->Event_CancelClose(true);
    delete w;
}

void TestwinMainListEdits::testSearchIsAppliedBeforeTheNextStep_data()
{
    QTest::addColumn<AfterSearch>("step");
    QTest::addColumn<QString>("typed");
    QTest::newRow("Ctrl+N") << AfterSearch::NewByKey << "new.example";
    QTest::newRow("+ under the list") << AfterSearch::NewByButton << "new.example";
    // The click acts on the row it found; Return refills first, which leaves no row selected to
    // rename, so what follows is typed into the list and names nothing.
    QTest::newRow("a row clicked, then Return") << AfterSearch::RenameOnARow << "fresh.example";
    // The click into Notes refills first, which leaves no domain shown: no part of the notes goes
    // into the domain shown before.
    QTest::newRow("notes of a row") << AfterSearch::NotesOfARow << "notes typed here";
}

void TestwinMainListEdits::testSearchIsAppliedBeforeTheNextStep()
{
    // A key in the search field, and at once the next step: the list's refill for the key comes
    // before the step, never while the name or the notes are typed.
    QFETCH(AfterSearch, step);
    QFETCH(QString, typed);
    winMain* w = startSortedAndActive();
    QVERIFY(w);
    ListBox* list = w->boxDomains();
    SearchField* search = w->fldSearch();
    search->setTypingPause(0); // the refill is due at the next turn of the event loop
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("x")); // every name has one

    const auto clickRow = [list](const QString& name) {
        for (int row = 0; row < list->ListCount(); ++row)
            if (list->Cell(row, 0) == name)
                QTest::mouseClick(list->viewport(),
                                  Qt::LeftButton,
                                  Qt::NoModifier,
                                  list->visualRect(list->model()->index(row, 0)).center());
    };
    QWidget* typingIn = nullptr;
    switch (step) {
    case AfterSearch::NewByKey: QTest::keyClick(search, Qt::Key_N, Qt::ControlModifier); break;
    case AfterSearch::NewByButton: QTest::mouseClick(w->btnAddDomain(), Qt::LeftButton); break;
    case AfterSearch::RenameOnARow:
        clickRow(QStringLiteral("mike.example"));
        QTest::keyClick(list, Qt::Key_Return);
        break;
    case AfterSearch::NotesOfARow:
        clickRow(QStringLiteral("mike.example"));
        QTest::mouseClick(w->fldNotes()->viewport(), Qt::LeftButton);
        typingIn = w->fldNotes();
        break;
    }
    if (!typingIn && step == AfterSearch::RenameOnARow) {
        QVERIFY(!list->ActiveCell());
        typingIn = list;
    }
    if (!typingIn) {
        typingIn = list->ActiveCell();
        QVERIFY(typingIn);
        static_cast<QLineEdit*>(typingIn)->selectAll();
    }
    // Typed slowly: whatever is due in between happens halfway.
    QTest::keyClicks(typingIn, typed.left(5));
    QCoreApplication::processEvents();
    QTest::keyClicks(typingIn, typed.mid(5));
    if (step != AfterSearch::NotesOfARow)
        QTest::keyClick(typingIn, Qt::Key_Return);
    QCoreApplication::processEvents();

    QCOMPARE(w->library().myDomains.size(), step == AfterSearch::NewByKey || step == AfterSearch::NewByButton ? 5 : 4);
    if (step == AfterSearch::RenameOnARow) {
        QCOMPARE(domainNames(w), (QStringList{"alpha.example", "mike.example", "zulu.example"}));
    } else if (step == AfterSearch::NotesOfARow) {
        const qvryDomain* mike = record(w, QStringLiteral("mike.example"));
        QVERIFY(mike);
        QVERIFY2(mike->notes.isEmpty(), qPrintable(mike->notes));
    } else {
        const qvryDomain* named = record(w, typed);
        QVERIFY2(named, qPrintable(domainNames(w).join(QLatin1Char(','))));
        // A new domain's FTP server followed its whole name.
        if (step != AfterSearch::RenameOnARow)
            QCOMPARE(named->ftpServer, typed);
    }
    QCOMPARE(search->text(), QStringLiteral("x"));
    QCOMPARE(list->ListCount(), step == AfterSearch::NewByKey || step == AfterSearch::NewByButton ? 4 : 3);
    w->Event_CancelClose(true);
    delete w;
}

void TestwinMainListEdits::testDoubleClickRightAfterASearchKey_data()
{
    // A key in the search field and, before the pause that applies it, a double click on a row as
    // it was shown: the search is applied first, and the double click opens the name of the
    // domain clicked wherever the search put it, or nothing once the search left it out.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<int>("listed");
    QTest::addColumn<QStringList>("names"); // afterwards, a new name typed and Return
    QTest::newRow("the domain clicked moves up") << "u" << "zulu.example" << 1
                                                 << QStringList{"alpha.example", "mike.example", "typed.example"};
    QTest::newRow("the domain clicked is left out, another takes its place")
        << "k" << "alpha.example" << 1 << QStringList{"alpha.example", "mike.example", "zulu.example"};
    QTest::newRow("nothing moves") << "x" << "mike.example" << 3
                                   << QStringList{"alpha.example", "typed.example", "zulu.example"};
}

void TestwinMainListEdits::testDoubleClickRightAfterASearchKey()
{
    QFETCH(QString, key);
    QFETCH(QString, clicked);
    QFETCH(int, listed);
    QFETCH(QStringList, names);
    winMain* w = startSortedAndActive();
    QVERIFY(w);
    ListBox* list = w->boxDomains();
    SearchField* search = w->fldSearch();
    search->setTypingPause(60 * 1000); // applied by the double click, not by the pause
    search->setFocus();
    QTest::keyClicks(search, key);
    QCOMPARE(list->ListCount(), 3);

    // Through the window, as the user's hand: the presses are seen before anything they set off.
    const QRect row = list->visualRect(list->model()->index(rowOf(w, clicked), 0));
    QTest::mouseDClick(w->windowHandle(), Qt::LeftButton, Qt::NoModifier, list->viewport()->mapTo(w, row.center()));
    QTRY_COMPARE(list->ListCount(), listed);
    QLineEdit* editor = list->ActiveCell();
    QCOMPARE(editor != nullptr, names.contains(QStringLiteral("typed.example")));
    if (editor) {
        QCOMPARE(editor->text(), clicked);
        editor->selectAll();
    }
    QWidget* typingIn = editor ? editor : QApplication::focusWidget();
    QVERIFY(typingIn);
    QTest::keyClicks(typingIn, QStringLiteral("typed.example"));
    QTest::keyClick(typingIn, Qt::Key_Return);
    QCoreApplication::processEvents();

    QStringList sorted = domainNames(w);
    sorted.sort();
    QCOMPARE(sorted, names);
    w->Event_CancelClose(true);
    delete w;
}

QTEST_MAIN(TestwinMainListEdits)
#include "TestwinMainListEdits.moc"
