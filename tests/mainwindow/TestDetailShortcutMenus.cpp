/*
 * Exercises the DNS and login shortcut menus on a real main window that is built fresh for each
 * test. init fills Globals with two DNS shortcuts and two login shortcuts, and adds one record,
 * alpha.com, which becomes the shown domain. Each test replaces DetailShortcutMenus::chooseItem
 * with a lambda, so the popup's choice is scripted and the offered items can be inspected. A
 * choice is checked in three places: the grid cell, the shown record's stored text and
 * winMain::changed. An empty choice stands for a dismissed menu, and picking the last item must
 * open a winEditShortcuts editor in the menu's mode.
 */
#include "platform/CommandRouter.h"
#include "controls/dclistbox.h"
#include "mainwindow/DetailGrids.h"
#include "mainwindow/DetailShortcutMenus.h"
#include "mainwindow/DomainListController.h"
#include "mainwindow/GroupsSidebarController.h"
#include "mainwindow/winMain.h"
#include "platform/ListBox.h"
#include "platform/UserMessages.h"
#include "shortcuts/winEditShortcuts.h"
#include "store/Globals.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"
#include "support/WindowSetUp.h"

#include <QTest>

// The DNS and login shortcut menus of the real main window: a choice lands in the grid's
// selected row and in the shown domain's record; the edit item opens the shortcut editor.
class TestDetailShortcutMenus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testMenuItems();
    void testDnsShortcut();
    void testLoginShortcut_data();
    void testLoginShortcut();
    void testEditItemOpensEditor_data();
    void testEditItemOpensEditor();
    void testDismissedMenuChangesNothing();

private:
    // init appends its record after the library's element 0, so the shown domain sits at index 1.
    qvryDomain& shown() { return m_window->library().myDomains[1]; }

    // init creates these and cleanup deletes them; m_menus is found among the window's children
    // and is never deleted separately.
    TempHome* m_home = nullptr;
    FakeClock* m_clock = nullptr;
    winMain* m_window = nullptr;
    DetailShortcutMenus* m_menus = nullptr;
};

void TestDetailShortcutMenus::init()
{
    m_home = new TempHome;
    m_clock = new FakeClock;
    // Reset first, so settings changed by an earlier test cannot leak into this one.
    Globals::resetToStartValues();
    // Keeps a WhoIs lookup from starting when the window fills.
    Globals::autoGetWhoIs = false;
    // The first entry is empty; menuItems drops the list's first entry, so only the two named
    // servers are offered.
    Globals::DNS = {QString(), QStringLiteral("ns1.shortcut.net"), QStringLiteral("ns2.shortcut.net")};
    Globals::logins = {QString(), QStringLiteral("cPanel"), QStringLiteral("WordPress")};
    // Test mode for UserMessages, under which other tests queue answers and read lastShown instead
    // of clicking.
    UserMessages::setTestMode(true);
    m_window = new winMain;
    DomainLibrary& lib = m_window->library();
    qvryDomain r;
    r.name = QStringLiteral("alpha.com");
    r.ftpLogin = QStringLiteral("ftpuser");
    r.ftpPass = QStringLiteral("12345");
    // DNS entries are stored joined by "[.DNS.]"; testDnsShortcut replaces the second one, which
    // is grid row 1.
    r.DNS = QStringLiteral("ns1.old.net[.DNS.]ns2.old.net");
    // Login rows are joined by "<--==-->" and their fields by "|" (name, user, password, URL). Row
    // 0 has an empty user and password while row 1 has both, and the cPanel cases depend on that
    // difference.
    r.logins = QStringLiteral("Site|||http://alpha.com/admin<--==-->Blog|editor|pw|http://alpha.com/wp");
    r.active = true;
    r.id = QStringLiteral("101");
    // Registers the id as used, since the record goes straight into myDomains rather than through
    // the library's own add path.
    lib.noteUsedID(r.id);
    lib.myDomains << r;
    // totalDomains is kept in step by hand because myDomains is appended to directly.
    ++lib.totalDomains;
    lib.sortBy = QStringLiteral("Domain");
    m_window->show();
    // The grids are filled only once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    WindowSetUp::fillFromLibrary(*m_window);
    // Selecting row 0 makes alpha.com the shown domain whose record the menus edit.
    m_window->boxDomains()->setListIndex(0);
    // Cleared after setup, so a test can tell whether a choice set it and whether a dismissal left
    // it alone.
    m_window->changed = false;
    m_menus = m_window->findChild<DetailShortcutMenus*>();
    QVERIFY(m_menus);
}

void TestDetailShortcutMenus::cleanup()
{
    delete m_window;
    m_window = nullptr;
    delete m_clock;
    delete m_home;
}

void TestDetailShortcutMenus::testMenuItems()
{
    // Only the list's first entry is dropped, and "-" separates the shortcuts from the edit item;
    // here nothing but the empty first entry is given, so no shortcut appears.
    QCOMPARE(DetailShortcutMenus::menuItems(QStringLiteral("Login Shortcuts"), {QString()}, QStringLiteral("Edit")),
             (QStringList{QStringLiteral("Login Shortcuts"), QStringLiteral("-"), QStringLiteral("Edit")}));
    // Only the first empty entry is skipped: the second empty string stays as an empty item
    // between the heading and "a".
    QCOMPARE(
        DetailShortcutMenus::menuItems(
            QStringLiteral("H"), {QString(), QString(), QStringLiteral("a")}, QStringLiteral("E")),
        (QStringList{QStringLiteral("H"), QString(), QStringLiteral("a"), QStringLiteral("-"), QStringLiteral("E")}));
}

void TestDetailShortcutMenus::testDnsShortcut()
{
    // Row 1 holds ns2.old.net, the entry the choice should replace.
    m_window->boxDNS()->setListIndex(1);
    QStringList offered;
    // The lambda stands in for the popup: it records the offered items and returns the caption of
    // the item picked.
    m_menus->chooseItem = [&](const QStringList& items) {
        offered = items;
        return QStringLiteral("ns2.shortcut.net");
    };
    m_window->showDNSPopup();
    QCOMPARE(offered.first(), QStringLiteral("DNS Entry Shortcuts"));
    QCOMPARE(offered.last(), QStringLiteral("Edit DNS Shortcuts List\u2026"));
    QCOMPARE(m_window->boxDNS()->Cell(1, 0), QStringLiteral("ns2.shortcut.net"));
    // Only row 1's entry changes; row 0 and the "[.DNS.]" join survive.
    QCOMPARE(shown().DNS, QStringLiteral("ns1.old.net[.DNS.]ns2.shortcut.net"));
    QVERIFY(m_window->changed);
}

void TestDetailShortcutMenus::testLoginShortcut_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("logins");
    // Row 0 has no user or password, so a cPanel choice copies ftpLogin and ftpPass into it. The
    // choice matches cPanel despite its case, and the name is written as it was returned. In row 1
    // the user is already filled, so only the name changes; WordPress never fills fields.
    QTest::newRow("cPanel fills an empty row from the FTP fields")
        << 0 << "CPANEL"
        << "CPANEL|ftpuser|12345|http://alpha.com/admin<--==-->Blog|editor|pw|http://alpha.com/wp";
    QTest::newRow("a filled row only gets the name")
        << 1 << "cPanel"
        << "Site|||http://alpha.com/admin<--==-->cPanel|editor|pw|http://alpha.com/wp";
    QTest::newRow("other shortcut only names")
        << 0 << "WordPress"
        << "WordPress|||http://alpha.com/admin<--==-->Blog|editor|pw|http://alpha.com/wp";
}

void TestDetailShortcutMenus::testLoginShortcut()
{
    QFETCH(int, row);
    QFETCH(QString, choice);
    QFETCH(QString, logins);
    m_window->boxLogins()->setListIndex(row);
    m_menus->chooseItem = [&](const QStringList&) {
        return choice;
    };
    m_window->showLoginsPopup();
    QCOMPARE(shown().logins, logins);
    QVERIFY(m_window->changed);
    // Only the row that copied the FTP password has a hidden password to check.
    if (row == 0 && choice == QLatin1String("CPANEL")) {
        // Hidden passwords show one bullet per character; the real one is kept.
        QCOMPARE(m_window->boxLogins()->Cell(0, 2), QString(5, QChar(0x2022)));
        // The grid keeps the real value apart from the bullets it shows.
        QCOMPARE(m_window->detailGrids()->password(DetailGrids::Logins, 0), QStringLiteral("12345"));
    }
}

void TestDetailShortcutMenus::testEditItemOpensEditor_data()
{
    QTest::addColumn<bool>("dns");
    QTest::addColumn<QString>("mode");
    QTest::newRow("DNS menu") << true << "DNS";
    QTest::newRow("logins menu") << false << "Logins";
}

void TestDetailShortcutMenus::testEditItemOpensEditor()
{
    QFETCH(bool, dns);
    QFETCH(QString, mode);
    // The editor that opened, closed again so the next opening is seen.
    auto takeOpened = [this] {
        QStringList modes;
        for (winEditShortcuts* editor : m_window->findChildren<winEditShortcuts*>()) {
            modes << editor->mode;
            editor->reject();
            delete editor;
        }
        return modes;
    };
    // The last offered item is the edit caption; upper-casing it shows that the edit item is
    // recognised regardless of case.
    m_menus->chooseItem = [](const QStringList& items) {
        return items.last().toUpper();
    };
    const QString before = dns ? shown().DNS : shown().logins;
    if (dns)
        m_window->showDNSPopup();
    else
        m_window->showLoginsPopup();
    QCOMPARE(takeOpened(), QStringList{mode});
    // Opening the editor leaves the record's text as it was.
    QCOMPARE(dns ? shown().DNS : shown().logins, before);
    QVERIFY(m_window->changed); // the editor saves nothing itself

    // The Edit menu commands open the same editor.
    QVERIFY(CommandRouter::dispatch(dns ? QStringLiteral("EditEditDNSShortcuts")
                                        : QStringLiteral("EditEditLoginShortcuts")));
    QCOMPARE(takeOpened(), QStringList{mode});
}

void TestDetailShortcutMenus::testDismissedMenuChangesNothing()
{
    // Row 0 is selected, so a choice would replace ns1.old.net.
    m_window->boxDNS()->setListIndex(0);
    // An empty string is what the popup returns when it is dismissed.
    m_menus->chooseItem = [](const QStringList&) {
        return QString();
    };
    m_window->showDNSPopup();
    QCOMPARE(shown().DNS, QStringLiteral("ns1.old.net[.DNS.]ns2.old.net"));
    // A dismissal must not mark the window changed.
    QVERIFY(!m_window->changed);
}

QTEST_MAIN(TestDetailShortcutMenus)
#include "TestDetailShortcutMenus.moc"
