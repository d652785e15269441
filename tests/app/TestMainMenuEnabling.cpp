#include "platform/CommandRouter.h"
#include "app/MainMenuEnabling.h"
#include "platform/CommandTarget.h"
#include "platform/Menu.h"

#include <QAction>
#include <QMainWindow>
#include <QTest>

using Inputs = MainMenuEnabling::Inputs;
// Needed so Inputs can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(MainMenuEnabling::Inputs)

namespace {

// Stands in for the main window: its menu update applies the rules to its state.
class FrontWindow : public QMainWindow, public CommandTarget
{
public:
    // What the next menu update applies; only update writes it.
    Inputs state;
    // Applies the rules to the stored state alone, so each row's expected items follow from that
    // row's Inputs.
    void Event_EnableMenuItems() override { MainMenuEnabling::apply(state); }
};

// One row selected, the first at index 0, "Active", on page tab; other fields keep the Inputs
// defaults, so ftpServer stays empty unless a row sets it.
Inputs oneSelected(int tab = 0)
{
    Inputs in;
    in.selectedCount = 1;
    in.firstSelected = 0;
    in.firstSelectedState = QStringLiteral("Active");
    in.tabIndex = tab;
    return in;
}

} // namespace

// The main window's menu rules, run through a real menu update with the window in front.
class TestMainMenuEnabling : public QObject
{
    Q_OBJECT

private:
    // Owned here and deleted in cleanupTestCase.
    FrontWindow* m_window = nullptr;

    QAction* item(const char* name) { return Menu::instance()->item(QLatin1String(name)); }

    // The state is stored before the update, so the rules read this row's Inputs rather than the
    // last row's.
    void update(const Inputs& state)
    {
        m_window->state = state;
        CommandRouter::updateMenus();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_window = new FrontWindow;
        m_window->setMenuBar(Menu::instance()->createMenuBar());
        m_window->show();
        // The menu update is meant for the window in front; waiting for activation keeps the first
        // row from updating before this window is active.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    void cleanupTestCase() { delete m_window; }

    void testSelectionRules_data()
    {
        QTest::addColumn<Inputs>("state");
        QTest::addColumn<bool>("whois");       // Get WhoIs and Launch Domain
        QTest::addColumn<bool>("ftpTest");
        QTest::addColumn<bool>("duplicate");
        QTest::addColumn<bool>("activeItem");
        QTest::addColumn<QString>("activeCaption");
        QTest::addColumn<QString>("newCaption");

        // With nothing selected, every selection item is off, and New stays enabled with its
        // domain caption.
        QTest::newRow("nothing selected") << Inputs() << false << false << false << false << "Make Domain Inactive"
                                          << "New Domain";
        Inputs one = oneSelected();
        // Testing FTP settings needs a server; the next row differs only by leaving it empty,
        // which turns that one item off.
        one.ftpServer = "ftp.example.org";
        QTest::newRow("one active, server") << one << true << true << true << true << "Make Domain Inactive"
                                            << "New Domain";
        Inputs noServer = oneSelected();
        QTest::newRow("one, empty server") << noServer << true << false << true << true << "Make Domain Inactive"
                                           << "New Domain";
        Inputs inactive = oneSelected();
        // Lower-case "inactive" gets the same caption as "Inactive", so the rule matches the state
        // without regard to case.
        inactive.firstSelectedState = "inactive";
        QTest::newRow("one inactive") << inactive << true << false << true << true << "Make Domain Active"
                                      << "New Domain";
        // Three selected with a server set: WhoIs, Launch and the FTP test still turn off, and the
        // caption counts the selection while taking the first one's state, "Inactive" giving "Make
        // 3 Domains Active".
        Inputs three;
        three.selectedCount = 3;
        three.firstSelected = 2;
        three.firstSelectedState = "Inactive";
        three.ftpServer = "ftp.example.org";
        three.tabIndex = 1;
        QTest::newRow("three, first inactive") << three << false << false << true << true
                                               << "Make 3 Domains Active" << "New Domain";
        // A copy of three, keeping its server and page; only the count and the first state change,
        // giving "Make 2 Domains Inactive".
        Inputs twoActive = three;
        twoActive.selectedCount = 2;
        twoActive.firstSelectedState = "Active";
        QTest::newRow("two active") << twoActive << false << false << true << true << "Make 2 Domains Inactive"
                                    << "New Domain";
    }

    void testSelectionRules()
    {
        QFETCH(Inputs, state);
        QFETCH(bool, whois);
        QFETCH(bool, ftpTest);
        QFETCH(bool, duplicate);
        QFETCH(bool, activeItem);
        QFETCH(QString, activeCaption);
        QFETCH(QString, newCaption);
        update(state);
        QCOMPARE(item("FilePullWHOIS")->isEnabled(), whois);
        QCOMPARE(item("DomainLaunchDomain")->isEnabled(), whois);
        QCOMPARE(item("DomainTestDomainsFTPSettings")->isEnabled(), ftpTest);
        QCOMPARE(item("EditDuplicateDomain")->isEnabled(), duplicate);
        QCOMPARE(item("DomainMakeDomainInactive")->isEnabled(), activeItem);
        QCOMPARE(item("DomainMakeDomainInactive")->text(), activeCaption);
        QCOMPARE(item("FileNewDomain")->text(), newCaption);
        QVERIFY(item("FileNewDomain")->isEnabled());
    }

    void testNewCaption_data()
    {
        QTest::addColumn<Inputs>("state");
        QTest::addColumn<QString>("caption");
        Inputs emails = oneSelected(1);
        emails.emailGridFocused = true;
        QTest::newRow("e-mail grid focused") << emails << "New Email Address";
        // On page 3, which alone would say "New DNS Entry", an edited e-mail column still gives
        // the e-mail caption.
        Inputs editing = oneSelected(3);
        editing.emailActiveColumn = 2;
        QTest::newRow("e-mail cell edited") << editing << "New Email Address";
        // Pages 0 and 4 have no caption of their own and fall back to "New Domain".
        QTest::newRow("notes") << oneSelected(0) << "New Domain";
        QTest::newRow("logins") << oneSelected(1) << "New Login";
        QTest::newRow("subdomains") << oneSelected(2) << "New Subdomain";
        QTest::newRow("dns") << oneSelected(3) << "New DNS Entry";
        QTest::newRow("owner") << oneSelected(4) << "New Domain";
        QTest::newRow("db") << oneSelected(5) << "New Database Entry";
    }

    void testNewCaption()
    {
        QFETCH(Inputs, state);
        QFETCH(QString, caption);
        update(state);
        QCOMPARE(item("FileNewDomain")->text(), caption);
    }

    void testUnknownPageKeepsTheCaption()
    {
        // Page 9 has no caption, so the one page 1 set just before is expected to stay.
        update(oneSelected(1));
        update(oneSelected(9));
        QCOMPARE(item("FileNewDomain")->text(), QStringLiteral("New Login"));
    }

    void testSortCheckMarks_data()
    {
        QTest::addColumn<QString>("sortBy");
        QTest::addColumn<QString>("checked"); // empty: none
        QTest::newRow("domain") << "Domain" << "SortDomainsbyDomainName";
        QTest::newRow("expiration") << "Expiration" << "SortDomainsbyExpiration";
        QTest::newRow("registrar") << "Registrar" << "SortDomainsbyRegistrar";
        QTest::newRow("dns") << "DNS" << "SortDomainsbyDNS";
        QTest::newRow("group") << "Group" << "SortDomainsByGroup";
        QTest::newRow("custom, other case") << "custom" << "SortDomainsbyCustomMyOwnOrder";
        // A sort order the rules do not know leaves every item unchecked, though all stay enabled.
        QTest::newRow("unknown order") << "Size" << "";
    }

    void testSortCheckMarks()
    {
        QFETCH(QString, sortBy);
        QFETCH(QString, checked);
        // A stale mark from before (as the library loading leaves one) is brought in line.
        item("SortDomainsbyRegistrar")->setChecked(true);
        Inputs state;
        state.sortBy = sortBy;
        update(state);
        for (const char* name : {"SortDomainsbyDomainName", "SortDomainsbyExpiration", "SortDomainsbyRegistrar",
                                 "SortDomainsbyDNS", "SortDomainsByGroup", "SortDomainsbyCustomMyOwnOrder"}) {
            QCOMPARE(item(name)->isChecked(), checked == QLatin1String(name));
            QVERIFY(item(name)->isEnabled());
        }
    }

    void testWindowStateRules()
    {
        Inputs state;
        state.changed = true;
        state.showGroupSidebar = true;
        update(state);
        QVERIFY(item("fileSave")->isEnabled());
        QCOMPARE(item("ViewShowGroupsSidebar")->text(), QStringLiteral("Hide Groups Sidebar"));
        QVERIFY(item("DomainUpdateDomainsfromWhoIs")->isEnabled());

        state.changed = false;
        state.showGroupSidebar = false;
        // A running automatic update turns Update from WhoIs off, even with nothing else changed.
        state.runningAutoUpdate = true;
        update(state);
        QVERIFY(!item("fileSave")->isEnabled());
        QCOMPARE(item("ViewShowGroupsSidebar")->text(), QStringLiteral("Show Groups Sidebar"));
        QVERIFY(!item("DomainUpdateDomainsfromWhoIs")->isEnabled());

        for (const char* name : {"FileClose", "FileNewGroup", "FileExportDomainList", "fileImport",
                                 "EditEditDNSShortcuts", "EditEditLoginShortcuts", "viewPasswords", "fileScanDomains",
                                 "WindowMinimize", "windowReset", "HelpQuilloryHelp", "AppleProvideFeedback"})
            QVERIFY2(item(name)->isEnabled(), name);
        // Left to the text fields and grids: off while nothing of theirs has the focus.
        for (const char* name : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"})
            QVERIFY2(!item(name)->isEnabled(), name);
    }

    void testCaptionsStayWhileAnotherWindowIsInFront()
    {
        // The first selected state is left empty, and the caption expected later is "Make 3
        // Domains Inactive".
        Inputs three;
        three.selectedCount = 3;
        three.firstSelected = 0;
        three.showGroupSidebar = true;
        update(three);
        QMainWindow other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // With another window in front, a second update must leave the captions the main window's
        // last update set.
        CommandRouter::updateMenus();
        QCOMPARE(item("DomainMakeDomainInactive")->text(), QStringLiteral("Make 3 Domains Inactive"));
        QCOMPARE(item("ViewShowGroupsSidebar")->text(), QStringLiteral("Hide Groups Sidebar"));
        other.close();
        // The main window is made active again so it is the front window for anything run after
        // this.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }
};

QTEST_MAIN(TestMainMenuEnabling)
#include "TestMainMenuEnabling.moc"
