/*
 * Drives the WHOIS lookups of the real main window through its public hooks, and checks where each
 * answer lands: the domain record, its list row, the detail fields, the library file written back,
 * and the messages shown to the user. init opens a fresh window for every test, with its own
 * temporary home, clock and command set, and ping answering "up". Tests set whois answers and
 * modes in FakeCommands, add domains and select one by its listed name. They then start a lookup
 * by toolbar, menu, context menu, rename or the automatic queue, and wait with QTRY macros for its
 * asynchronous end. Dates are compared under the en_US locale, so they read M/d/yyyy.
 */
#include "mainwindow/TestwinMainRunFixture.h"

#include "domain/DomainRow.h"
#include "mainwindow/DomainListController.h"
#include "mainwindow/MainToolbar.h"
#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/Canvas.h"
#include "platform/ClickLabel.h"
#include "platform/editFieldSelector.h"
#include "platform/ElidedLabel.h"
#include "platform/ListBox.h"
#include "platform/ModeTimer.h"
#include "platform/ProgressWheel.h"
#include "platform/ShellCommand.h"
#include "platform/UserMessages.h"
#include "store/LibraryData.h"
#include "store/LibraryFile.h"
#include "support/FakeClock.h"
#include "support/FakeCommands.h"
#include "support/TempHome.h"
#include "whois/WhoisParser.h"
#include "whois/winWhoIs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

#include <signal.h>

// The WHOIS lookups as the user starts them in the real main window, against a stand-in whois
// and ping: the toolbar, the menu, the list's context menu and a rename; the automatic update of
// marked domains; and what a failed or late answer must never do to stored values.
class TestwinMainWhois : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function, and before each data row, so every test starts with an empty
    // library and no shown messages.
    void init();
    // Runs after each test function or data row, even when a check failed, and releases what init
    // built.
    void cleanup();

    void testToolbarLookupFillsSortsAndSaves();
    // Each _data slot fills the table that QFETCH reads in the test of the same name; Qt Test runs
    // that test once per row, with init and cleanup around each row.
    void testEveryRouteRunsOneLookup_data();
    void testEveryRouteRunsOneLookup();
    void testNoConnection();
    void testFailedLookupKeepsStoredValues_data();
    void testFailedLookupKeepsStoredValues();
    void testHalfAnswerKeepsStoredPart_data();
    void testHalfAnswerKeepsStoredPart();
    void testLookupLeavesTheKeyboardOnTheList_data();
    void testLookupLeavesTheKeyboardOnTheList();
    void testAnswerGoesToTheRecordLookedUp();
    void testRenamedDomainIsSortedWhenItsLookupEnds();
    void testQueueUpdatesMarkedDomains();
    void testQueueTakesAnswersOfFailedReferrals();
    void testQueueDropsHungLookupAndGoesOn();
    void testClosingDuringQueueEndsWhois();
    void testAutoUpdateBoxMarksSelectedDomain();
    void testPopoverShowsResultAndRunsQueries();
    void testPopoverHeadingKeepsItsStart_data();
    void testPopoverHeadingKeepsItsStart();
    void testPopoverShowsHostileAnswers_data();
    void testPopoverShowsHostileAnswers();
    void testParseWhoIsResult_data();
    void testParseWhoIsResult();
    void testInstalledWhoisRefusedReferral_data();
    void testInstalledWhoisRefusedReferral();

private:
    // Adds a record through the fixture's addDomain. The library's count comes back but no test
    // uses it. Tests read the first domain added at myDomains index 1 and the second at index 2.
    int add(const QString& name, const QString& registrar, const QString& expiry, bool marked = false);
    // Position of the name in the list as displayed, or -1 when it is not listed, as
    // QStringList::indexOf gives.
    int rowOf(const QString& name) const;
    void select(const QString& name);
    // Names in display order, so sorting and filtering show up in its result.
    QStringList listedNames() const;
    // Opens the WHOIS Results popover and returns the newest winWhoIs child of the window, or
    // nullptr when none exists.
    winWhoIs* openPopover();

    // Temporary home that holds the library file written by tmrWrite_Action, so tests read back
    // their own file.
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    // Records each whois and ping run and serves the answers and modes the tests set.
    std::unique_ptr<FakeCommands> m_commands;
    RunStart m_start;
    // A QPointer, so it turns null once the window is destroyed, as in
    // testClosingDuringQueueEndsWhois; cleanup's delete of that null pointer then does nothing.
    QPointer<winMain> m_window;
};

void TestwinMainWhois::init()
{
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>();
    m_commands = std::make_unique<FakeCommands>();
    // With ping "up", the routes that check the connection go on to run whois; testNoConnection
    // switches it to "down".
    m_commands->setPing(QStringLiteral("up"));
    // Dates in answers come as ISO, for example 2028-03-01, and are stored in this locale's short
    // form, 3/1/2028.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    UserMessages::clearShown();
    m_start = RunStart{};
    // Opens the main window the way a normal run starts it.
    m_window = m_start.open();
    // Both time-outs, the one for a single lookup and the one for the queue, get the same period.
    // Tests that let whois hang shorten the single one to 500.
    m_window->tmrWhoIsTimeout()->setPeriod(3000);
    m_window->tmrWhoIsTimeoutAuto()->setPeriod(3000);
    // Cleared a second time so that messages raised while the window opened do not count; tests
    // compare the shown list to empty or to exactly one entry.
    UserMessages::clearShown();
}

void TestwinMainWhois::cleanup()
{
    // The window goes first, while the command set and home it was opened with still exist.
    delete m_window.data();
    m_commands.reset();
    m_clock.reset();
    m_home.reset();
    // QLocale::setDefault is process-wide, and testParseWhoIsResult changes it too, so the C
    // locale is restored for whatever runs next.
    QLocale::setDefault(QLocale::c());
}

int TestwinMainWhois::add(const QString& name, const QString& registrar, const QString& expiry, bool marked)
{
    addDomain(m_window, name, registrar, expiry, marked);
    return m_window->library().count();
}

int TestwinMainWhois::rowOf(const QString& name) const
{
    // indexOf returns qsizetype, narrowed here to the int the list API takes.
    return int(listedNames().indexOf(name));
}

void TestwinMainWhois::select(const QString& name)
{
    // Selecting moves the detail pane to that domain, which the checks on fldRegistrar and
    // fldExpires rely on.
    m_window->boxDomains()->setListIndex(rowOf(name));
}

QStringList TestwinMainWhois::listedNames() const
{
    QStringList names;
    // Reads the Name column row by row, so the result follows the list's current sort and filter.
    for (int row = 0; row < m_window->boxDomains()->ListCount(); ++row)
        names << m_window->boxDomains()->Cell(row, DomainRow::Name);
    return names;
}

void TestwinMainWhois::testToolbarLookupFillsSortsAndSaves()
{
    add(QStringLiteral("alpha.example.com"), QStringLiteral("Old Registrar"), QStringLiteral("1/1/2030"));
    add(QStringLiteral("beta.example.com"), QStringLiteral("Other Registrar"), QStringLiteral("6/1/2029"));
    // Sorted by expiry, beta (6/1/2029) comes before alpha (1/1/2030).
    m_window->domainList()->sortDomainsBy(QStringLiteral("Expiration"));
    QCOMPARE(listedNames(), (QStringList{"beta.example.com", "alpha.example.com"}));
    // The new date, 2028-03-01, is earlier than beta's, so after the lookup alpha must move to the
    // top.
    m_commands->setWhoisAnswer(QStringLiteral("alpha.example.com"),
                               FakeCommands::whoisAnswer("Example Registrar, Inc.", "2028-03-01"));
    select(QStringLiteral("alpha.example.com"));
    // Before the lookup the field still shows the stored registrar.
    QCOMPARE(m_window->fldRegistrar()->text(), QStringLiteral("Old Registrar"));

    // In "held" mode whois keeps running until releaseHeldWhois, which leaves time to check the
    // busy state.
    m_commands->setWhoisMode(QStringLiteral("held"));
    QAction* button = m_window->mainToolbar()->action(QStringLiteral("WhoIs"));
    QVERIFY(button->isEnabled());
    // trigger() fires the toolbar action the way a click would.
    button->trigger();
    // QTRY_VERIFY polls and processes events until the "Getting WhoIs" label shows or the wait
    // runs out.
    QTRY_VERIFY(m_window->fldGettingWhoIs()->isVisibleTo(m_window));
    // The list and the bar under it take keys and clicks while whois runs.
    QVERIFY(m_window->boxDomains()->isEnabled());
    QVERIFY(m_window->bar()->isEnabled());
    m_commands->releaseHeldWhois();
    QTRY_VERIFY(!m_window->fldGettingWhoIs()->isVisibleTo(m_window));
    // Each argument is recorded in brackets. A single run took the domain after "--", the usual
    // end-of-options marker.
    QCOMPARE(m_commands->whoisRuns(), QStringList{"[--][alpha.example.com]"});
    // The toolbar route pings once before it runs whois.
    QCOMPARE(m_commands->pingRuns().size(), 1);

    const qvryDomain& alpha = m_window->library().myDomains.at(1);
    QCOMPARE(alpha.registrar, QStringLiteral("Example Registrar, Inc."));
    // 2028-03-01 in the en_US short form is 3/1/2028.
    QCOMPARE(alpha.expiration, QStringLiteral("3/1/2028"));
    // 3/1/2028 now sorts before beta's 6/1/2029.
    QCOMPARE(listedNames(), (QStringList{"alpha.example.com", "beta.example.com"})); // sorted by the new date
    QCOMPARE(m_window->boxDomains()->Cell(0, DomainRow::Registrar), alpha.registrar);
    QCOMPARE(m_window->boxDomains()->Cell(0, DomainRow::Expiry), alpha.expiration);
    QCOMPARE(m_window->fldRegistrar()->text(), alpha.registrar);
    QCOMPARE(m_window->fldExpires()->text(), alpha.expiration);
    QCOMPARE(m_window->whoIsTitle, QStringLiteral("WhoIs Results: alpha.example.com"));
    QVERIFY(m_window->whoIsText.contains(QLatin1String("Registry Expiry Date")));
    // A lookup that changed the record marks the library as changed, so it is written.
    QVERIFY(m_window->changed);
    QVERIFY(UserMessages::shown().isEmpty());

    // Writing the library clears changed; the file is then decrypted with the library key and
    // compared.
    m_window->tmrWrite_Action();
    QVERIFY(!m_window->changed);
    const auto stored = LibraryFile::read(fileBytes(Paths::libraryFile()), BlowfishCipher(AppConfig::libraryKey()));
    QVERIFY(stored);
    // The file keeps the record order, so index 1 is alpha here as well.
    QCOMPARE(stored->domains.at(1).registrar, QStringLiteral("Example Registrar, Inc."));
    QCOMPARE(stored->domains.at(1).expiration, QStringLiteral("3/1/2028"));
}

void TestwinMainWhois::testEveryRouteRunsOneLookup_data()
{
    QTest::addColumn<QString>("route");
    // Pings expected per route: the toolbar and the menu check the connection first, the list's
    // context menu does not.
    QTest::addColumn<int>("pings");
    QTest::newRow("toolbar") << "toolbar" << 1;
    QTest::newRow("menu") << "menu" << 1;
    QTest::newRow("context menu") << "context" << 0;
}

void TestwinMainWhois::testEveryRouteRunsOneLookup()
{
    QFETCH(QString, route);
    QFETCH(int, pings);
    // Empty registrar and expiry, so the later registrar proves the answer was applied.
    add(QStringLiteral("alpha.example.com"), QString(), QString());
    m_commands->setWhoisAnswer(QStringLiteral("alpha.example.com"),
                               FakeCommands::whoisAnswer("Route Registrar", "2031-01-02"));
    select(QStringLiteral("alpha.example.com"));
    if (route == QLatin1String("toolbar"))
        m_window->ToolbarAction(QStringLiteral("WhoIs"));
    else if (route == QLatin1String("menu"))
        QVERIFY(m_window->runMenuHandler(QStringLiteral("filePullWHOIS")).value_or(false));
    else
        m_window->domainList()->runAction(DomainActionMenu::Command::GetWhoIs);
    // Waits for the asynchronous end; each route must lead to exactly one whois run.
    QTRY_COMPARE(m_window->library().myDomains.at(1).registrar, QStringLiteral("Route Registrar"));
    QCOMPARE(m_commands->whoisRuns(), QStringList{"[--][alpha.example.com]"});
    QCOMPARE(m_commands->pingRuns().size(), pings);
}

void TestwinMainWhois::testNoConnection()
{
    add(QStringLiteral("alpha.example.com"), QStringLiteral("Kept"), QString());
    select(QStringLiteral("alpha.example.com"));
    // With ping "down", the menu route must stop before whois, and the stored registrar "Kept"
    // stays.
    m_commands->setPing(QStringLiteral("down"));
    QVERIFY(m_window->runMenuHandler(QStringLiteral("filePullWHOIS")).value_or(false));
    QTRY_COMPARE(UserMessages::lastShown().title, QStringLiteral("No Connection"));
    QCOMPARE(UserMessages::lastShown().explanation,
             QStringLiteral("You don't appear to be connected to the internet. Please check your connection and try "
                            "again."));
    QVERIFY(m_commands->whoisRuns().isEmpty());
    // The list stays usable after the refusal.
    QVERIFY(m_window->boxDomains()->isEnabled());

    // The same for the automatic update on request.
    UserMessages::clearShown();
    // The queue's menu entry checks the connection as well, and must not leave the queue flagged
    // as running.
    QVERIFY(m_window->runMenuHandler(QStringLiteral("domainUpdateDomainsfromWhoIs")).value_or(false));
    QTRY_COMPARE(UserMessages::lastShown().title, QStringLiteral("No Connection"));
    QVERIFY(!m_window->runningAutoUpate);
}

void TestwinMainWhois::testFailedLookupKeepsStoredValues_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("title");
    // For every row except the time-out, whois output, even empty, replaces the earlier text.
    QTest::addColumn<QString>("storedAnswer"); // what WhoIs Results holds afterwards
    // An empty string is contained in any text, so an empty entry lets the message say anything.
    QTest::addColumn<QString>("quoted");       // what the message quotes of it
    QTest::newRow("whois missing") << "missing" << "WhoIs Lookup Failed" << "" << "";
    // "fail" ends whois with an error status after this output; the message quotes the output in
    // double quotes.
    QTest::newRow("error exit") << "fail" << "WhoIs Lookup Failed" << "fgets: Connection reset by peer\n"
                                << "\"fgets: Connection reset by peer\"";
    // The registry has no match and the referral is refused; only the last line is quoted in the
    // message.
    QTest::newRow("no match, then a refused referral")
        << "refused" << "WhoIs Lookup Failed" << "No match for \"alpha.example.com\".\nconnect: Connection refused\n"
        << "\"connect: Connection refused\"";
    QTest::newRow("empty answer") << "empty" << "WhoIs Lookup Failed" << "" << "";
    // This row sets no mode and no answer for alpha; the table expects whois to print the no-match
    // line.
    QTest::newRow("no match") << "nomatch" << "WhoIs Lookup Failed" << "No match for \"alpha.example.com\".\n" << "";
    // "hang" never answers, so the time-out ends the lookup with its own title, and the earlier
    // text stays.
    QTest::newRow("time-out") << "hang" << "WhoIs Timeout" << "earlier answer" << "";
}

void TestwinMainWhois::testFailedLookupKeepsStoredValues()
{
    QFETCH(QString, mode);
    QFETCH(QString, title);
    QFETCH(QString, storedAnswer);
    QFETCH(QString, quoted);
    add(QStringLiteral("alpha.example.com"), QStringLiteral("Good Registrar"), QStringLiteral("1/1/2030"));
    select(QStringLiteral("alpha.example.com"));
    // Cleared so that the later check proves a failed lookup marks nothing as changed.
    m_window->changed = false;
    // Seeds the stored answer, so each row shows whether the output replaced it or not.
    m_window->whoIsText = QStringLiteral("earlier answer");
    // "missing" removes the whois program, while "nomatch" keeps the default mode.
    if (mode == QLatin1String("missing"))
        m_commands->removeWhois();
    else if (mode != QLatin1String("nomatch"))
        m_commands->setWhoisMode(mode);
    if (mode == QLatin1String("hang"))
        m_window->tmrWhoIsTimeout()->setPeriod(500); // whois never answers: the time-out may be short

    // The context-menu route, so no ping runs before whois.
    m_window->domainList()->runAction(DomainActionMenu::Command::GetWhoIs);
    // Exactly one message: the failure is reported once, whichever way it ends.
    QTRY_COMPARE(UserMessages::shown().size(), 1);
    QCOMPARE(UserMessages::lastShown().title, title);
    // QVERIFY2 prints the whole explanation when the quote is missing from it.
    QVERIFY2(UserMessages::lastShown().explanation.contains(quoted), qPrintable(UserMessages::lastShown().explanation));
    QVERIFY(m_window->boxDomains()->isEnabled());
    const qvryDomain& alpha = m_window->library().myDomains.at(1);
    QCOMPARE(alpha.registrar, QStringLiteral("Good Registrar"));
    QCOMPARE(alpha.expiration, QStringLiteral("1/1/2030"));
    QCOMPARE(m_window->boxDomains()->Cell(0, DomainRow::Registrar), QStringLiteral("Good Registrar"));
    QCOMPARE(m_window->boxDomains()->Cell(0, DomainRow::Expiry), QStringLiteral("1/1/2030"));
    QVERIFY(!m_window->changed);
    QCOMPARE(m_window->whoIsText, storedAnswer);
    // Exactly one end: nothing more arrives after the first. The time-out is disarmed and whois
    // is over, so neither can end the lookup again; a tick of the timer that comes late anyway
    // must not either.
    QCOMPARE(m_window->tmrWhoIsTimeout()->mode(), int(ModeTimer::Off));
    QVERIFY(!m_window->whoIsShell()->isRunning());
    // kill with signal 0 sends nothing; it fails once the process no longer exists. Each hung
    // whois must end this way.
    for (qint64 pid : m_commands->hungWhoisPids())
        QTRY_VERIFY(::kill(pid_t(pid), 0) != 0);
    // A late tick of the time-out, sent by hand, must not end the lookup a second time.
    emit m_window->tmrWhoIsTimeout()->fired();
    QCoreApplication::processEvents(); // a completion still queued arrives now
    QCOMPARE(UserMessages::shown().size(), 1);
}

void TestwinMainWhois::testHalfAnswerKeepsStoredPart_data()
{
    QTest::addColumn<QString>("storedRegistrar");
    QTest::addColumn<QString>("storedExpiry");
    QTest::addColumn<QByteArray>("whoisAnswer");
    QTest::addColumn<QString>("registrar"); // afterwards: record, row, field and file
    QTest::addColumn<QString>("expiry");
    // When empty, no message is expected; otherwise the "WhoIs Answer Incomplete" message must
    // name what was missing.
    QTest::addColumn<QString>("lacked"); // what the message names; empty: no message
    // Empty for the default mode; "refused" ends whois with status 2 after printing the answer.
    QTest::addColumn<QString>("whoisMode");

    const QByteArray registrarOnly = "Domain Name: X\nRegistrar: New Registrar\n";
    const QByteArray dateOnly = "Domain Name: X\nRegistry Expiry Date: 2031-02-03T04:00:00Z\n";
    const QByteArray both = FakeCommands::whoisAnswer("New Registrar", "2031-02-03");
    // A missing date keeps a stored date, and the message names what was missing.
    QTest::newRow("no date keeps the date") << "Old Registrar" << "1/1/2030" << registrarOnly << "New Registrar"
                                            << "1/1/2030" << "no expiration date" << "";
    QTest::newRow("no registrar keeps the registrar")
        << "Old Registrar" << "1/1/2030" << dateOnly << "Old Registrar" << "2/3/2031" << "no registrar" << "";
    // A missing part with nothing stored is filled with "Not Found", and no message is shown.
    QTest::newRow("no date fills an empty date")
        << "Old Registrar" << "" << registrarOnly << "New Registrar" << "Not Found" << "" << "";
    QTest::newRow("no registrar fills an empty registrar")
        << "" << "1/1/2030" << dateOnly << "Not Found" << "2/3/2031" << "" << "";
    // The registry answered, then the registrar's server whois was referred to refused: status 2.
    QTest::newRow("whole answer, then a refused referral")
        << "Old Registrar" << "1/1/2030" << both << "New Registrar" << "2/3/2031" << "" << "refused";
    QTest::newRow("no date, then a refused referral") << "Old Registrar" << "1/1/2030" << registrarOnly
                                                      << "New Registrar" << "1/1/2030" << "no expiration date"
                                                      << "refused";
    // A stored "Not Found" counts as nothing stored, so it stays, with no message.
    QTest::newRow("no registrar fills Not Found, then a refused referral")
        << "Not Found" << "1/1/2030" << dateOnly << "Not Found" << "2/3/2031" << "" << "refused";
}

void TestwinMainWhois::testHalfAnswerKeepsStoredPart()
{
    QFETCH(QString, storedRegistrar);
    QFETCH(QString, storedExpiry);
    QFETCH(QByteArray, whoisAnswer);
    QFETCH(QString, registrar);
    QFETCH(QString, expiry);
    QFETCH(QString, lacked);
    QFETCH(QString, whoisMode);
    add(QStringLiteral("alpha.example.com"), storedRegistrar, storedExpiry);
    m_commands->setWhoisAnswer(QStringLiteral("alpha.example.com"), whoisAnswer);
    m_commands->setWhoisMode(whoisMode);
    select(QStringLiteral("alpha.example.com"));

    m_window->ToolbarAction(QStringLiteral("WhoIs"));
    // The title is set when the answer is handled, so it marks the end of the lookup.
    QTRY_COMPARE(m_window->whoIsTitle, QStringLiteral("WhoIs Results: alpha.example.com"));
    // WhoIs Results shows all of it, the error too.
    QCOMPARE(m_window->whoIsText.contains(QLatin1String("connect: Connection refused")), !whoisMode.isEmpty());
    const qvryDomain& alpha = m_window->library().myDomains.at(1);
    QCOMPARE(alpha.registrar, registrar);
    QCOMPARE(alpha.expiration, expiry);
    // Row 0 is alpha, the only domain, so row, record and fields must all agree.
    QCOMPARE(m_window->boxDomains()->Cell(0, DomainRow::Registrar), registrar);
    QCOMPARE(m_window->boxDomains()->Cell(0, DomainRow::Expiry), expiry);
    QCOMPARE(m_window->fldRegistrar()->text(), registrar);
    QCOMPARE(m_window->fldExpires()->text(), expiry);
    if (lacked.isEmpty()) {
        QVERIFY(UserMessages::shown().isEmpty());
    } else {
        QCOMPARE(UserMessages::shown().size(), 1);
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("WhoIs Answer Incomplete"));
        QVERIFY(UserMessages::lastShown().explanation.contains(lacked));
        QVERIFY(UserMessages::lastShown().explanation.contains(QLatin1String("alpha.example.com")));
    }

    // The write and the re-read prove that the kept or filled values are what reaches the file.
    m_window->tmrWrite_Action();
    const auto stored = LibraryFile::read(fileBytes(Paths::libraryFile()), BlowfishCipher(AppConfig::libraryKey()));
    QVERIFY(stored);
    QCOMPARE(stored->domains.at(1).registrar, registrar);
    QCOMPARE(stored->domains.at(1).expiration, expiry);
}

void TestwinMainWhois::testLookupLeavesTheKeyboardOnTheList_data()
{
    QTest::addColumn<bool>("rename");
    QTest::newRow("Update from WhoIs") << false;
    QTest::newRow("rename with automatic WhoIs") << true;
}

void TestwinMainWhois::testLookupLeavesTheKeyboardOnTheList()
{
    QFETCH(bool, rename);
    // With automatic WhoIs on, a rename starts a lookup for the new name.
    Globals::autoGetWhoIs = true;
    add(QStringLiteral("beta.org"), QStringLiteral("Beta Registrar"), QStringLiteral("1/1/2030"));
    // The record is edited directly, then refiltered, and the test then expects the detail pane to
    // show ftp.beta.org.
    m_window->library().myDomains.last().ftpServer = QStringLiteral("ftp.beta.org");
    m_window->domainList()->refilter();
    m_commands->setWhoisAnswer(QStringLiteral("beta.org"), FakeCommands::whoisAnswer("New Registrar", "2031-01-02"));
    // The rename row asks for beta.net, so it needs its own answer.
    m_commands->setWhoisAnswer(QStringLiteral("beta.net"), FakeCommands::whoisAnswer("New Registrar", "2031-01-02"));
    // "slow" keeps whois running long enough to check focus while it runs.
    m_commands->setWhoisMode(QStringLiteral("slow"));
    m_window->activateWindow();
    // Focus is checked only in an active window.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    ListBox* list = m_window->boxDomains();
    select(QStringLiteral("beta.org"));
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    QCOMPARE(m_window->fldServer()->text(), QStringLiteral("ftp.beta.org"));

    if (rename) {
        // A double click starts editing the name cell, and ActiveCell returns its editor.
        QVERIFY(m_window->boxDomains_DoubleClick());
        QLineEdit* editor = list->ActiveCell();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("beta.net"));
        // Return commits the new name, which starts the automatic lookup.
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!list->isEditing());
    } else {
        m_window->ToolbarAction(QStringLiteral("WhoIs"));
    }
    QTRY_VERIFY(m_window->fldGettingWhoIs()->isVisibleTo(m_window));
    // While whois runs the list keeps the keyboard and takes keys: none reaches a stored value.
    QVERIFY(list->isEnabled());
    QVERIFY(list->hasFocus());
    // Either route updates record index 1, beta's slot, whether renamed or not.
    QTRY_COMPARE(m_window->library().myDomains.at(1).registrar, QStringLiteral("New Registrar"));
    QVERIFY(!m_window->fldGettingWhoIs()->isVisibleTo(m_window));
    QVERIFY(list->hasFocus());
    QVERIFY(m_window->listFocus);

    // A key typed into whatever holds focus must reach the list, not the server field, so neither
    // the field nor the record changes.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B);
    QCOMPARE(m_window->fldServer()->text(), QStringLiteral("ftp.beta.org"));
    QCOMPARE(m_window->library().myDomains.at(1).ftpServer, QStringLiteral("ftp.beta.org"));
}

void TestwinMainWhois::testAnswerGoesToTheRecordLookedUp()
{
    add(QStringLiteral("alpha.example.com"), QStringLiteral("A Old"), QStringLiteral("1/1/2030"));
    add(QStringLiteral("beta.example.com"), QStringLiteral("B Old"), QStringLiteral("1/1/2031"));
    m_commands->setWhoisAnswer(QStringLiteral("alpha.example.com"), FakeCommands::whoisAnswer("A New", "2032-05-06"));
    // Held, so the selection can move while whois still runs.
    m_commands->setWhoisMode(QStringLiteral("held"));
    select(QStringLiteral("alpha.example.com"));
    m_window->domainList()->runAction(DomainActionMenu::Command::GetWhoIs);
    QTRY_VERIFY(m_window->whoisLookupRunning());
    // The busy state is shown by both the label and the progress wheel together, and hidden by
    // both together.
    const auto busyShown = [this] {
        return m_window->fldGettingWhoIs()->isVisibleTo(m_window) && m_window->spnGettingWhoIs()->isVisibleTo(m_window);
    };
    const auto busyHidden = [this] {
        return !m_window->fldGettingWhoIs()->isVisibleTo(m_window) &&
               !m_window->spnGettingWhoIs()->isVisibleTo(m_window);
    };
    QVERIFY(busyShown());
    // The search field or the sidebar can move the selection while whois runs. "Getting WhoIs..."
    // belongs to the record looked up: it goes with it, and comes back with it.
    select(QStringLiteral("beta.example.com"));
    // Selecting another record hides the busy state; selecting the looked-up record again shows
    // it.
    QVERIFY(busyHidden());
    select(QStringLiteral("alpha.example.com"));
    QVERIFY(busyShown());
    select(QStringLiteral("beta.example.com"));
    QVERIFY(busyHidden());
    QVERIFY(m_window->whoisLookupRunning());
    // The field now belongs to beta, and must still read "B Old" after alpha's answer arrives.
    m_window->fldRegistrar()->setText(QStringLiteral("B Old"));

    m_commands->releaseHeldWhois();
    QTRY_VERIFY(!m_window->whoisLookupRunning());
    QVERIFY(busyHidden());
    const DomainLibrary& lib = m_window->library();
    // The answer goes to alpha's record, and beta's record, row and field are untouched.
    QCOMPARE(lib.myDomains.at(1).registrar, QStringLiteral("A New"));
    QCOMPARE(lib.myDomains.at(2).registrar, QStringLiteral("B Old"));
    QCOMPARE(lib.myDomains.at(2).expiration, QStringLiteral("1/1/2031"));
    QCOMPARE(m_window->boxDomains()->Cell(rowOf(QStringLiteral("alpha.example.com")), DomainRow::Registrar),
             QStringLiteral("A New"));
    QCOMPARE(m_window->boxDomains()->Cell(rowOf(QStringLiteral("beta.example.com")), DomainRow::Registrar),
             QStringLiteral("B Old"));
    QCOMPARE(m_window->fldRegistrar()->text(), QStringLiteral("B Old"));
    // The stored result names the domain looked up, not the one selected when the answer came.
    QCOMPARE(m_window->whoIsTitle, QStringLiteral("WhoIs Results: alpha.example.com"));
}

void TestwinMainWhois::testRenamedDomainIsSortedWhenItsLookupEnds()
{
    Globals::autoGetWhoIs = true;
    add(QStringLiteral("alpha.example.com"), QString(), QString());
    add(QStringLiteral("beta.example.com"), QString(), QString());
    // Sorted by name, alpha comes before beta, so the rename to zulu must move that row to the
    // end.
    m_window->domainList()->sortDomainsBy(QStringLiteral("Domain"));
    m_commands->setWhoisAnswer(QStringLiteral("zulu.example.com"),
                               FakeCommands::whoisAnswer("Z Registrar", "2030-02-03"));

    DomainListController* list = m_window->domainList();
    select(QStringLiteral("alpha.example.com"));
    // Focus in, a new cell value, then focus out, the order a cell edit takes; the rename, and
    // with autoGetWhoIs its lookup, follow on focus out.
    list->cellGotFocus(0, DomainRow::Name);
    m_window->boxDomains()->setCell(0, DomainRow::Name, QStringLiteral("zulu.example.com"));
    list->cellLostFocus(0, DomainRow::Name);
    QTRY_COMPARE(m_commands->whoisRuns(), QStringList{"[--][zulu.example.com]"});

    // The list is sorted again only once the lookup of the renamed domain ends.
    QTRY_COMPARE(listedNames(), (QStringList{"beta.example.com", "zulu.example.com"}));
    // The renamed record keeps its slot, index 1.
    QCOMPARE(m_window->library().myDomains.at(1).name, QStringLiteral("zulu.example.com"));
    QCOMPARE(m_window->library().myDomains.at(1).registrar, QStringLiteral("Z Registrar"));
    QCOMPARE(m_window->boxDomains()->Cell(1, DomainRow::Registrar), QStringLiteral("Z Registrar"));
}

void TestwinMainWhois::testQueueUpdatesMarkedDomains()
{
    add(QStringLiteral("one.example.com"), QStringLiteral("R1"), QStringLiteral("1/1/2030"));
    add(QStringLiteral("two.example.com"), QStringLiteral("R2"), QStringLiteral("1/1/2030"), true);
    add(QStringLiteral("three.example.com"), QStringLiteral("R3"), QStringLiteral("1/1/2030"));
    // Two spellings of one name, both marked; the whois runs show both asked in lower case.
    add(QStringLiteral("Same.example.com"), QStringLiteral("S1"), QStringLiteral("1/1/2030"), true);
    add(QStringLiteral("same.example.com"), QStringLiteral("S2"), QStringLiteral("1/1/2030"), true);
    add(QStringLiteral("five.example.com"), QStringLiteral("Kept Registrar"), QStringLiteral("1/1/2030"), true);
    // two: a date in the past; same: new registrar; five: a registrar only, so its date stays.
    m_commands->setWhoisAnswer(QStringLiteral("two.example.com"), FakeCommands::whoisAnswer("R2", "2020-01-01"));
    m_commands->setWhoisAnswer(QStringLiteral("same.example.com"),
                               FakeCommands::whoisAnswer("Same Registrar", "2030-01-01"));
    m_commands->setWhoisAnswer(QStringLiteral("five.example.com"), "Registrar: New Five\n");
    // Only two runs slowly, which keeps the queue on it long enough to see "Updating
    // two.example.com…".
    m_commands->setWhoisModeFor(QStringLiteral("two.example.com"), QStringLiteral("slow"));
    // Selecting five lets the detail fields show its new registrar beside its kept date.
    select(QStringLiteral("five.example.com"));
    m_window->changed = false;

    QVERIFY(m_window->runMenuHandler(QStringLiteral("domainUpdateDomainsfromWhoIs")).value_or(false));
    QTRY_VERIFY(m_window->runningAutoUpate);
    QVERIFY(m_window->spnAutoUpdate()->isVisibleTo(m_window));
    // QChar(0x2026) is the ellipsis "…".
    QTRY_COMPARE(m_window->fldGroup()->text(), QStringLiteral("Updating two.example.com") + QChar(0x2026));
    // The wheel sits over the label's end; the text stops before it.
    QVERIFY(m_window->fldGroup()->textRoom() <= m_window->spnAutoUpdate()->x() - m_window->fldGroup()->x());
    QTRY_VERIFY(!m_window->runningAutoUpate);
    QVERIFY(!m_window->spnAutoUpdate()->isVisibleTo(m_window));
    // Once the queue ends, the label shows the library's name again.
    QCOMPARE(m_window->fldGroup()->text(), QStringLiteral("Domain Library"));

    // From the last record to the first, one at a time; both spellings of "same" asked.
    QCOMPARE(m_commands->whoisRuns(),
             (QStringList{"[--][five.example.com]", "[--][same.example.com]", "[--][same.example.com]",
                          "[--][two.example.com]"}));
    const DomainLibrary& lib = m_window->library();
    QCOMPARE(lib.myDomains.at(1).registrar, QStringLiteral("R1")); // not marked
    // 2020-01-01 becomes 1/1/2020, and four stays untouched, like the unmarked one and three.
    QCOMPARE(lib.myDomains.at(2).expiration, QStringLiteral("1/1/2020"));
    QCOMPARE(lib.myDomains.at(4).registrar, QStringLiteral("Same Registrar"));
    QCOMPARE(lib.myDomains.at(5).registrar, QStringLiteral("Same Registrar"));
    QCOMPARE(lib.myDomains.at(6).registrar, QStringLiteral("New Five"));
    QCOMPARE(lib.myDomains.at(6).expiration, QStringLiteral("1/1/2030"));
    QVERIFY(m_window->changed);

    // Rows show their records; the selected domain's fields too, never "Not Found".
    for (int row = 0; row < m_window->boxDomains()->ListCount(); ++row) {
        // recordIndex maps a row to its record, because the list order need not match the record
        // order.
        const qvryDomain& d = lib.myDomains.at(DomainRow::recordIndex(*m_window->boxDomains(), row));
        QCOMPARE(m_window->boxDomains()->Cell(row, DomainRow::Registrar), d.registrar);
        QCOMPARE(m_window->boxDomains()->Cell(row, DomainRow::Expiry), d.expiration);
    }
    QVERIFY(DomainRow::isExpired(*m_window->boxDomains(), rowOf(QStringLiteral("two.example.com"))));
    QCOMPARE(m_window->fldRegistrar()->text(), QStringLiteral("New Five"));
    QCOMPARE(m_window->fldExpires()->text(), QStringLiteral("1/1/2030"));
}

void TestwinMainWhois::testQueueTakesAnswersOfFailedReferrals()
{
    // Both whois runs end with status 2 after a refused referral; one had the registry's answer.
    add(QStringLiteral("answered.example.com"), QStringLiteral("Old"), QStringLiteral("1/1/2030"), true);
    add(QStringLiteral("unknown.example.com"), QStringLiteral("Kept"), QStringLiteral("1/1/2030"), true);
    m_commands->setWhoisAnswer(QStringLiteral("answered.example.com"),
                               FakeCommands::whoisAnswer("New Registrar", "2031-02-03"));
    // Every run ends refused; only answered.example.com has an answer set.
    m_commands->setWhoisMode(QStringLiteral("refused"));
    m_window->changed = false;

    QVERIFY(m_window->runMenuHandler(QStringLiteral("domainUpdateDomainsfromWhoIs")).value_or(false));
    // Both runs must happen before the queue is over.
    QTRY_COMPARE(m_commands->whoisRuns().size(), 2);
    QTRY_VERIFY(!m_window->runningAutoUpate);
    QCOMPARE(m_commands->whoisRuns(), (QStringList{"[--][unknown.example.com]", "[--][answered.example.com]"}));
    // Neither status 2 nor the missing answer raises a message in the queue.
    QVERIFY(UserMessages::shown().isEmpty());
    const DomainLibrary& lib = m_window->library();
    QCOMPARE(lib.myDomains.at(1).registrar, QStringLiteral("New Registrar"));
    QCOMPARE(lib.myDomains.at(1).expiration, QStringLiteral("2/3/2031"));
    // With no answer, unknown keeps its stored registrar and date.
    QCOMPARE(lib.myDomains.at(2).registrar, QStringLiteral("Kept"));
    QCOMPARE(lib.myDomains.at(2).expiration, QStringLiteral("1/1/2030"));
    QCOMPARE(m_window->boxDomains()->Cell(rowOf(QStringLiteral("answered.example.com")), DomainRow::Registrar),
             QStringLiteral("New Registrar"));
    // changed is set by the answered record alone.
    QVERIFY(m_window->changed);

    m_window->tmrWrite_Action();
    const auto stored = LibraryFile::read(fileBytes(Paths::libraryFile()), BlowfishCipher(AppConfig::libraryKey()));
    QVERIFY(stored);
    QCOMPARE(stored->domains.at(1).registrar, QStringLiteral("New Registrar"));
    QCOMPARE(stored->domains.at(1).expiration, QStringLiteral("2/3/2031"));
    QCOMPARE(stored->domains.at(2).registrar, QStringLiteral("Kept"));
}

void TestwinMainWhois::testQueueDropsHungLookupAndGoesOn()
{
    // Both marked; the queue starts with two, which hangs.
    add(QStringLiteral("one.example.com"), QStringLiteral("R1"), QString(), true);
    add(QStringLiteral("two.example.com"), QStringLiteral("R2"), QString(), true);
    m_commands->setWhoisAnswer(QStringLiteral("one.example.com"), FakeCommands::whoisAnswer("One New", "2030-01-01"));
    m_commands->setWhoisModeFor(QStringLiteral("two.example.com"), QStringLiteral("hang"));
    // Starts the queue directly, without the menu's connection check.
    m_window->autoUpdateDomains();
    QTRY_VERIFY(m_window->runningAutoUpate);
    // The hung lookup has to wait out the queue's time-out set in init, so the wait is longer than
    // QTRY's default of 5000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->runningAutoUpate, 8000);
    QCOMPARE(m_window->library().myDomains.at(1).registrar, QStringLiteral("One New"));
    // The dropped lookup leaves two's stored registrar as it was.
    QCOMPARE(m_window->library().myDomains.at(2).registrar, QStringLiteral("R2"));
    QCOMPARE(m_commands->hungWhoisPids().size(), 1);
    // The hung whois process was ended, not left running.
    QVERIFY(::kill(pid_t(m_commands->hungWhoisPids().first()), 0) != 0);
    // A dropped lookup in the queue shows no message.
    QVERIFY(UserMessages::shown().isEmpty());
}

void TestwinMainWhois::testClosingDuringQueueEndsWhois()
{
    add(QStringLiteral("one.example.com"), QString(), QString(), true);
    m_commands->setWhoisMode(QStringLiteral("hang"));
    m_window->autoUpdateDomains();
    // Waits until the hung whois process has started and been recorded.
    QTRY_COMPARE(m_commands->hungWhoisPids().size(), 1);
    const auto pid = pid_t(m_commands->hungWhoisPids().first());
    // Signal 0 succeeds while the process is alive.
    QVERIFY(::kill(pid, 0) == 0);
    // Destroying the window mid-queue must end its whois process; m_window turns null here.
    delete m_window.data();
    QTRY_VERIFY(::kill(pid, 0) != 0);
}

void TestwinMainWhois::testAutoUpdateBoxMarksSelectedDomain()
{
    add(QStringLiteral("one.example.com"), QString(), QString());
    select(QStringLiteral("one.example.com"));
    m_window->changed = false;
    // userChanged false stands for the pane filling itself: ticking the box then must not mark the
    // record or the library.
    m_window->userChanged = false; // the detail pane filling itself
    m_window->btnAutoUpdateDomainInfo()->setChecked(true);
    QVERIFY(!m_window->library().myDomains.at(1).autoUpdate);
    QVERIFY(!m_window->changed);
    m_window->userChanged = true;
    // Unchecked first, because setChecked(true) on a box already checked emits nothing.
    m_window->btnAutoUpdateDomainInfo()->setChecked(false);
    m_window->btnAutoUpdateDomainInfo()->setChecked(true);
    // A tick the user made marks the record for the queue and the library as changed.
    QVERIFY(m_window->library().myDomains.at(1).autoUpdate);
    QVERIFY(m_window->changed);
}

winWhoIs* TestwinMainWhois::openPopover()
{
    // The toolbar's WhoIsResults action opens the popover as a child of the window.
    m_window->ToolbarAction(QStringLiteral("WhoIsResults"));
    const QList<winWhoIs*> found = m_window->findChildren<winWhoIs*>();
    return found.isEmpty() ? nullptr : found.last();
}

void TestwinMainWhois::testPopoverShowsResultAndRunsQueries()
{
    QPointer<winWhoIs> popover = openPopover();
    QVERIFY(popover);
    QVERIFY(m_window->showingWHOIS);
    QCOMPARE(popover->windowTitle(), QStringLiteral("WHOIS Lookup"));
    // Before any lookup the heading reads None and the query and answer are empty.
    QCOMPARE(popover->fldDomain()->text(), QStringLiteral("WhoIs Results: None"));
    QVERIFY(popover->fldQuery()->text().isEmpty());
    QVERIFY(popover->fldWhoIs()->toPlainText().isEmpty());
    // A second opening must not add a second popover.
    openPopover(); // one at a time
    QCOMPARE(m_window->findChildren<winWhoIs*>().size(), 1);

    // No dot, or Enter instead of Return: no query.
    popover->fldQuery()->setText(QStringLiteral("nodot"));
    QTest::keyClick(popover->fldQuery(), Qt::Key_Return);
    popover->fldQuery()->setText(QStringLiteral("q.example.org"));
    QTest::keyClick(popover->fldQuery(), Qt::Key_Enter);
    QVERIFY(m_commands->whoisRuns().isEmpty());
    QCOMPARE(popover->fldDomain()->text(), QStringLiteral("WhoIs Results: None"));

    // The typed words, options too, are the arguments; nothing a shell would run is run.
    const QString planted = m_home->filePath(QStringLiteral("planted"));
    // The query holds a shell separator and a command that would create the planted file if a
    // shell ran it.
    const QString query = QStringLiteral("-h whois.example.net q.example.org;touch ") + planted + " q.example.org";
    m_commands->setWhoisAnswer(QStringLiteral("q.example.org"),
                               FakeCommands::whoisAnswer("Query Registrar", "2029-09-09"));
    popover->fldQuery()->setText(query);
    QTest::keyClick(popover->fldQuery(), Qt::Key_Return);
    QCOMPARE(popover->fldDomain()->text(), QStringLiteral("WhoIs Results: ") + query);
    // "Querying..." and the wheel show while whois runs.
    QCOMPARE(popover->fldWhoIs()->toPlainText(), QStringLiteral("       Querying..."));
    QVERIFY(popover->spnWhoIs()->isVisibleTo(popover));
    QTRY_VERIFY(!popover->spnWhoIs()->isVisibleTo(popover));
    QCOMPARE(m_commands->whoisRuns(),
             QStringList{"[-h][whois.example.net][q.example.org;touch][" + planted + "][q.example.org]"});
    QVERIFY(!QFile::exists(planted));
    QVERIFY(popover->fldWhoIs()->toPlainText().contains(QLatin1String("Query Registrar")));
    QCOMPARE(m_window->whoIsTitle, QStringLiteral("WhoIs Results: ") + query);
    // The window keeps the popover's heading and answer as its stored result.
    QCOMPARE(m_window->whoIsText, popover->fldWhoIs()->toPlainText());
    // Popover queries do not touch the library: no records and no changed flag.
    QVERIFY(m_window->library().count() == 0 && !m_window->changed);

    // A query that times out: one beep, and the stored result stays one query's heading and answer.
    m_commands->setWhoisMode(QStringLiteral("hang"));
    // Shortened so the hung query times out quickly.
    popover->tmrWhoIsTimeout()->setPeriod(500);
    const int beeps = UserMessages::beepCount();
    popover->fldQuery()->setText(QStringLiteral("late.example.org"));
    QTest::keyClick(popover->fldQuery(), Qt::Key_Return);
    // A timed-out query shows this text, beeps once and hides the wheel.
    QTRY_COMPARE(popover->fldWhoIs()->toPlainText(), QStringLiteral("Query Timed Out."));
    QCOMPARE(UserMessages::beepCount(), beeps + 1);
    QVERIFY(!popover->spnWhoIs()->isVisibleTo(popover));
    // The time-out leaves the window's stored result with the previous query's heading.
    QCOMPARE(m_window->whoIsTitle, QStringLiteral("WhoIs Results: ") + query);

    // Closed, the next opening shows the stored result.
    popover->close();
    QVERIFY(!m_window->showingWHOIS);
    // Closing destroys the popover, which the QPointer shows by turning null.
    QTRY_VERIFY(!popover);
    popover = openPopover();
    QVERIFY(popover);
    // Reopened, the popover shows the stored heading, query and answer.
    QCOMPARE(popover->fldDomain()->text(), QStringLiteral("WhoIs Results: ") + query);
    QCOMPARE(popover->fldQuery()->text(), query);
    QVERIFY(popover->fldWhoIs()->toPlainText().contains(QLatin1String("Query Registrar")));
    popover->close();
}

void TestwinMainWhois::testPopoverHeadingKeepsItsStart_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<Qt::Alignment>("alignment");
    // True when the displayed text is shortened with an ending "…".
    QTest::addColumn<bool>("cut"); // shown ending in "…"
    QTest::newRow("short, centred") << "q.example.org" << Qt::Alignment(Qt::AlignHCenter) << false;
    // A heading too long for the label is left-aligned, so its start stays visible and only its
    // end is cut.
    QTest::newRow("long, from the left") << "-h whois.registrar.example.net a-rather-long-name.example.org"
                                         << Qt::Alignment(Qt::AlignLeft) << true;
}

void TestwinMainWhois::testPopoverHeadingKeepsItsStart()
{
    QFETCH(QString, query);
    QFETCH(Qt::Alignment, alignment);
    QFETCH(bool, cut);
    QPointer<winWhoIs> popover = openPopover();
    popover->fldQuery()->setText(query);
    QTest::keyClick(popover->fldQuery(), Qt::Key_Return);
    QCOMPARE(popover->fldDomain()->text(), QStringLiteral("WhoIs Results: ") + query);
    QCOMPARE(popover->fldDomain()->alignment() & Qt::AlignHorizontal_Mask, alignment);
    // shownText is the text as displayed after eliding, while text() keeps the whole heading.
    const QString shown = popover->fldDomain()->shownText();
    QCOMPARE(shown.endsWith(QChar(0x2026)), cut);
    QVERIFY(shown.startsWith(QLatin1String("WhoIs Results: ")));
    // The displayed text fits the label's width.
    QVERIFY(popover->fldDomain()->fontMetrics().horizontalAdvance(shown) <= popover->fldDomain()->width());
    QCOMPARE(popover->fldDomain()->size(), QSize(443, 20));
    // Waits for the lookup to end before closing.
    QTRY_VERIFY(!popover->spnWhoIs()->isVisibleTo(popover));
    popover->close();
}

void TestwinMainWhois::testPopoverShowsHostileAnswers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("shownChars");
    // 18 bytes holding a NUL, bytes that are not UTF-8, and an escape character; the test expects
    // as many characters shown as bytes sent.
    QTest::newRow("binary, no line end") << QByteArray("Registrar: \x00\x01\xff\xfe\x1b[2J", 18) << 18;
    // A megabyte kept, in lines of a thousand characters.
    QTest::newRow("endless") << QByteArray(3 * 1024 * 1024, 'x') << 1024 * 1024 + 1048;
}

void TestwinMainWhois::testPopoverShowsHostileAnswers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, shownChars);
    m_commands->setWhoisAnswer(QStringLiteral("hostile.example.org"), bytes);
    QPointer<winWhoIs> popover = openPopover();
    popover->fldQuery()->setText(QStringLiteral("hostile.example.org"));
    QTest::keyClick(popover->fldQuery(), Qt::Key_Return);
    QTRY_VERIFY(!popover->spnWhoIs()->isVisibleTo(popover));
    QCOMPARE(popover->fldWhoIs()->toPlainText().size(), shownChars);
    // The window stores exactly what the popover shows, limits included.
    QCOMPARE(m_window->whoIsText, popover->fldWhoIs()->toPlainText());
    popover->close();
}

void TestwinMainWhois::testParseWhoIsResult_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("whoisAnswer");
    // Expected form "expiry<-->registrar", with "Not Found" for a missing part.
    QTest::addColumn<QString>("parsed");
    const QByteArray whole = FakeCommands::whoisAnswer("Example Registrar, Inc.", "2028-03-01");
    // In the en_US short form, 2028-03-01 reads month first with no padding: 3/1/2028.
    QTest::newRow("month first") << "en_US" << whole << "3/1/2028<-->Example Registrar, Inc.";
    // In en_GB, the same date reads day first and zero-padded: 01/03/2028.
    QTest::newRow("day first") << "en_GB" << whole << "01/03/2028<-->Example Registrar, Inc.";
    QTest::newRow("no date") << "en_GB" << QByteArray("Domain Name: X\nRegistrar: Only Registrar\n")
                             << "Not Found<-->Only Registrar";
    // Empty input gives "Not Found" on both sides.
    QTest::newRow("nothing") << "en_US" << QByteArray() << "Not Found<-->Not Found";
}

void TestwinMainWhois::testParseWhoIsResult()
{
    // The window's own entry to the parser, in the form its callers split at "<-->".
    QFETCH(QString, locale);
    QFETCH(QByteArray, whoisAnswer);
    QFETCH(QString, parsed);
    // Set per row; cleanup puts the C locale back.
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(m_window->parseWhoIsResult(QString::fromUtf8(whoisAnswer)), parsed);
}

void TestwinMainWhois::testInstalledWhoisRefusedReferral_data()
{
    QTest::addColumn<bool>("queue");
    QTest::newRow("Update from WhoIs") << false;
    QTest::newRow("automatic update") << true;
}

void TestwinMainWhois::testInstalledWhoisRefusedReferral()
{
    // The system's own whois client, told through WHOIS_OPTIONS to ask a registry on 127.0.0.1.
    // The registry answers and refers it to a registrar's port that is bound but never listens,
    // so the client prints the answer, is refused and ends with status 2.
    QFETCH(bool, queue);
    // Switches to the system's whois before the executable is checked; the test is skipped when
    // none is found.
    m_commands->useInstalledWhois();
    if (QStandardPaths::findExecutable(QStringLiteral("whois")).isEmpty())
        QSKIP("No whois client is installed.");
    QTcpSocket registrar;
    // Bound to port 0, so the system picks a free port, and never listening, so a connection to it
    // is refused.
    QVERIFY(registrar.bind(QHostAddress::LocalHost, 0));
    // The registry's answer, ending with a referral to the bound port.
    const QByteArray reply = "   Domain Name: ALPHA.EXAMPLE.COM\r\n"
                             "   Registrar: Real Client Registrar, LLC\r\n"
                             "   Registry Expiry Date: 2029-04-05T04:00:00Z\r\n"
                             "ReferralServer: whois://127.0.0.1:" +
                             QByteArray::number(registrar.localPort()) + "\r\n";
    QTcpServer registry;
    // Listens on a free local port, read back below for WHOIS_OPTIONS.
    QVERIFY(registry.listen(QHostAddress::LocalHost));
    QStringList queries;
    connect(&registry, &QTcpServer::newConnection, &registry, [&] {
        while (QTcpSocket* client = registry.nextPendingConnection()) {
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            // Each client: on its first full line, record the query, send the reply and
            // disconnect; deleteLater frees the socket once it has disconnected.
            connect(client, &QTcpSocket::readyRead, client, [&, client] {
                // readyRead can come before the line is complete; it waits until the whole query
                // is in.
                if (!client->canReadLine())
                    return;
                queries << QString::fromLatin1(client->readLine()).trimmed();
                client->write(reply);
                client->disconnectFromHost();
            });
        }
    });
    qputenv("WHOIS_OPTIONS", "-h 127.0.0.1 -p " + QByteArray::number(registry.serverPort()));
    // The guard removes the variable when the test returns, even through a failed check, so later
    // tests use no registry on 127.0.0.1.
    const auto unset = qScopeGuard([] { qunsetenv("WHOIS_OPTIONS"); });

    // Marked only in the queue row, so the automatic update picks it up.
    add(QStringLiteral("alpha.example.com"), QStringLiteral("Old Registrar"), QStringLiteral("1/1/2030"), queue);
    select(QStringLiteral("alpha.example.com"));
    m_window->changed = false;
    // Each route runs whois in its own shell; the chosen one is read for its exit status
    // afterwards.
    ShellCommand* shell = queue ? m_window->whoIsShellAutoUpdate() : m_window->whoIsShell();
    if (queue)
        QVERIFY(m_window->runMenuHandler(QStringLiteral("domainUpdateDomainsfromWhoIs")).value_or(false));
    else
        m_window->ToolbarAction(QStringLiteral("WhoIs"));
    QTRY_COMPARE(m_window->library().myDomains.at(1).registrar, QStringLiteral("Real Client Registrar, LLC"));
    // Waits for both routes to end: the queue flag clears and the busy label hides.
    QTRY_VERIFY(!m_window->runningAutoUpate);
    QTRY_VERIFY(!m_window->fldGettingWhoIs()->isVisibleTo(m_window));
    // The registry got exactly one query, the domain itself.
    QCOMPARE(queries, QStringList{"alpha.example.com"});
    // Status 2 from the refused referral, yet no message and the registry's answer is used.
    QCOMPARE(shell->exitCode(), 2);
    QVERIFY2(UserMessages::shown().isEmpty(), qPrintable(UserMessages::lastShown().explanation));
    const qvryDomain& alpha = m_window->library().myDomains.at(1);
    QCOMPARE(alpha.registrar, QStringLiteral("Real Client Registrar, LLC"));
    // 2029-04-05 becomes 4/5/2029 in the en_US short form.
    QCOMPARE(alpha.expiration, QStringLiteral("4/5/2029"));
    QCOMPARE(m_window->fldRegistrar()->text(), alpha.registrar);
    QCOMPARE(m_window->boxDomains()->Cell(0, DomainRow::Expiry), alpha.expiration);

    m_window->tmrWrite_Action();
    const auto stored = LibraryFile::read(fileBytes(Paths::libraryFile()), BlowfishCipher(AppConfig::libraryKey()));
    QVERIFY(stored);
    QCOMPARE(stored->domains.at(1).registrar, QStringLiteral("Real Client Registrar, LLC"));
    QCOMPARE(stored->domains.at(1).expiration, QStringLiteral("4/5/2029"));
}

// QTEST_MAIN builds the application object the widgets need and runs each private slot in turn.
QTEST_MAIN(TestwinMainWhois)
#include "TestwinMainWhois.moc"
