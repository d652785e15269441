#include "mainwindow/TestwinMainRunFixture.h"

#include "domain/DomainRow.h"
#include "domain/GroupOperations.h"
#include "mainwindow/GroupsSidebarController.h"
#include "platform/KeyboardActivity.h"
#include "platform/Menu.h"
#include "platform/SearchField.h"
#include "services/winDownload.h"
#include "services/winNotes.h"
#include "store/LibraryData.h"
#include "store/LibraryWatcher.h"
#include "store/UnsavedChangesKeeper.h"
#include "support/FakeClock.h"
#include "support/FakeCommands.h"
#include "support/HttpTestServer.h"
#include "support/TempHome.h"

#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QNetworkProxyFactory>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <memory>

// Work that ends on its own while the user types in the real main window: a WHOIS answer, the
// end of a lookup, the re-read of another computer's save and the start-up update check. What is
// being typed, and the keyboard itself, stay where the user put them.
class TestwinMainFocus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QNetworkProxyFactory::setUseSystemConfiguration(false); }
    void init();
    void cleanup();

    void testAnswerLeavesTheFieldBeingTyped_data();
    void testAnswerLeavesTheFieldBeingTyped();
    void testLookupEndLeavesTheKeyboardWhereTheUserPutIt_data();
    void testLookupEndLeavesTheKeyboardWhereTheUserPutIt();
    void testRereadGivesTheKeyboardBack_data();
    void testRereadGivesTheKeyboardBack();
    void testReleaseNotesLeaveTheKeyboardInTheMainWindow();
    void testNewDomainAskedForDuringALookup_data();
    void testNewDomainAskedForDuringALookup();

private:
    // The window, active, as the user finds it.
    winMain* open();
    void select(const QString& name);
    // Keys as the user presses them: each goes wherever the keyboard is at that moment.
    static void typeAtFocus(const QString& text) { QTest::keyClicks(nullptr, text); }
    static void pressAtFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
    }
    static winNotes* shownNotes();

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeCommands> m_commands;
    RunStart m_start;
    QPointer<winMain> m_window;
};

void TestwinMainFocus::init()
{
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>();
    m_commands = std::make_unique<FakeCommands>();
    m_commands->setPing(QStringLiteral("up"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_start = RunStart{};
    UserMessages::clearShown();
}

void TestwinMainFocus::cleanup()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<winNotes*>(top) || qobject_cast<winDownload*>(top))
            delete top;
    delete m_window.data();
    m_commands.reset();
    m_clock.reset();
    m_home.reset();
    QLocale::setDefault(QLocale::c());
}

winMain* TestwinMainFocus::open()
{
    m_window = m_start.open();
    m_window->activateWindow();
    if (!QTest::qWaitForWindowActive(m_window))
        return nullptr;
    UserMessages::clearShown();
    return m_window;
}


void TestwinMainFocus::select(const QString& name)
{
    ListBox* list = m_window->boxDomains();
    for (int row = 0; row < list->ListCount(); ++row)
        if (list->Cell(row, DomainRow::Name) == name)
            list->setListIndex(row);
}

winNotes* TestwinMainFocus::shownNotes()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* notes = qobject_cast<winNotes*>(top); notes && notes->isVisible())
            return notes;
    return nullptr;
}


void TestwinMainFocus::testAnswerLeavesTheFieldBeingTyped_data()
{
    QTest::addColumn<bool>("queue");  // the automatic update, else a lookup the user asked for
    QTest::addColumn<bool>("expiry"); // the expiry field holds the cursor, else the registrar field
    QTest::addColumn<bool>("typing"); // the user types there, else only clicked into it
    QTest::addColumn<bool>("empty");  // the field was empty
    QTest::newRow("automatic update, Registrar typed") << true << false << true << false;
    QTest::newRow("automatic update, Expires typed") << true << true << true << false;
    QTest::newRow("Update from WhoIs, Registrar typed") << false << false << true << false;
    QTest::newRow("Update from WhoIs, Expires typed") << false << true << true << false;
    QTest::newRow("automatic update, Registrar only clicked") << true << false << false << false;
    QTest::newRow("Update from WhoIs, Registrar only clicked") << false << false << false << false;
    QTest::newRow("Update from WhoIs, empty Registrar only clicked") << false << false << false << true;
    QTest::newRow("Update from WhoIs, Expires only clicked") << false << true << false << false;
}

void TestwinMainFocus::testAnswerLeavesTheFieldBeingTyped()
{
    // The answer arrives between two keystrokes in one of the domain's own fields: the typing
    // wins there, and the other part is taken. A field that only holds the cursor is no typing:
    // the answer fills it like any other.
    QFETCH(bool, queue);
    QFETCH(bool, expiry);
    QFETCH(bool, typing);
    QFETCH(bool, empty);
    winMain* w = open();
    QVERIFY(w);
    addDomain(w,
              QStringLiteral("alpha.example.com"),
              !expiry && empty ? QString() : QStringLiteral("Old Registrar"),
              expiry && empty ? QString() : QStringLiteral("1/1/2030"),
              true);
    m_commands->setWhoisAnswer(QStringLiteral("alpha.example.com"),
                               FakeCommands::whoisAnswer("New Registrar", "2031-05-06"));
    m_commands->setWhoisMode(QStringLiteral("held"));
    select(QStringLiteral("alpha.example.com"));
    if (queue)
        QVERIFY(w->runMenuHandler(QStringLiteral("domainUpdateDomainsfromWhoIs")).value_or(false));
    else
        w->ToolbarAction(QStringLiteral("WhoIs"));
    QTRY_COMPARE(m_commands->whoisRuns().size(), 1);

    QLineEdit* typed = expiry ? w->fldExpires() : w->fldRegistrar();
    QLineEdit* other = expiry ? w->fldRegistrar() : w->fldExpires();
    typed->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(typed->hasFocus());
    typed->end(false);
    if (typing)
        typeAtFocus(QStringLiteral("x01"));
    m_commands->releaseHeldWhois();
    const QString answered = expiry ? QStringLiteral("New Registrar") : QStringLiteral("5/6/2031");
    QTRY_COMPARE(other->text(), answered);
    QTRY_VERIFY(!w->runningAutoUpate && w->boxDomains()->isEnabled());
    QVERIFY(typed->hasFocus());
    if (typing)
        typeAtFocus(QStringLiteral("x02"));

    const QString kept = !typing ? (expiry ? QStringLiteral("5/6/2031") : QStringLiteral("New Registrar"))
                                 : (expiry ? QStringLiteral("1/1/2030") : QStringLiteral("Old Registrar")) + "x01x02";
    QCOMPARE(typed->text(), kept);
    const qvryDomain& alpha = w->library().myDomains.at(1);
    QCOMPARE(expiry ? alpha.expiration : alpha.registrar, kept);
    QCOMPARE(expiry ? alpha.registrar : alpha.expiration, answered);
    QCOMPARE(w->boxDomains()->Cell(0, expiry ? DomainRow::Expiry : DomainRow::Registrar), kept);
    // Nothing is said about a part the user was typing, nor about one the answer filled.
    QVERIFY2(UserMessages::shown().isEmpty(), qPrintable(titlesShown().join(QLatin1Char(','))));

    pauseTyping();
    w->tmrWrite_Action();
    const auto stored = libraryOnDisk();
    QVERIFY(stored);
    QCOMPARE(expiry ? stored->domains.at(1).expiration : stored->domains.at(1).registrar, kept);
    QCOMPARE(expiry ? stored->domains.at(1).registrar : stored->domains.at(1).expiration, answered);
}

void TestwinMainFocus::testLookupEndLeavesTheKeyboardWhereTheUserPutIt_data()
{
    QTest::addColumn<bool>("rename"); // the lookup a rename starts, else Update from WhoIs
    QTest::addColumn<bool>("search"); // then typing in the search field, else a group's name
    QTest::newRow("rename, then a group named") << true << false;
    QTest::newRow("rename, then a search typed") << true << true;
    QTest::newRow("Update from WhoIs, then a group named") << false << false;
    QTest::newRow("Update from WhoIs, then a search typed") << false << true;
}

void TestwinMainFocus::testLookupEndLeavesTheKeyboardWhereTheUserPutIt()
{
    // The user puts the keyboard elsewhere while the lookup runs: its end leaves it there.
    QFETCH(bool, rename);
    QFETCH(bool, search);
    Globals::autoGetWhoIs = true;
    winMain* w = open();
    QVERIFY(w);
    addDomain(w, QStringLiteral("beta.org"), QStringLiteral("Beta Registrar"), QStringLiteral("1/1/2030"));
    addDomain(w, QStringLiteral("kilo.com"), QStringLiteral("Kilo Registrar"), QStringLiteral("1/1/2030"));
    QVERIFY(GroupOperations(w->library()).createGroup(QStringLiteral("Clients")));
    w->groupsSidebar()->fillFromLibrary();
    for (const QString& name : {QStringLiteral("beta.org"), QStringLiteral("beta.net")})
        m_commands->setWhoisAnswer(name, FakeCommands::whoisAnswer("New Registrar", "2031-01-02"));
    m_commands->setWhoisMode(QStringLiteral("held"));
    ListBox* list = w->boxDomains();
    select(QStringLiteral("beta.org"));
    list->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(list->hasFocus());
    if (rename) {
        QVERIFY(w->boxDomains_DoubleClick());
        QVERIFY(list->ActiveCell());
        list->ActiveCell()->selectAll();
        typeAtFocus(QStringLiteral("beta.net"));
        pressAtFocus(Qt::Key_Return);
    } else {
        w->ToolbarAction(QStringLiteral("WhoIs"));
    }
    QTRY_COMPARE(m_commands->whoisRuns().size(), 1);
    QVERIFY(w->fldGettingWhoIs()->isVisible());

    QPointer<QLineEdit> typedIn;
    if (search) {
        typedIn = w->fldSearch();
        typedIn->setFocus(Qt::MouseFocusReason);
        typeAtFocus(QStringLiteral("o"));
    } else {
        w->boxGroups()->setListIndex(1);
        QVERIFY(w->boxGroups_DoubleClick()); // the group's name in place
        typedIn = w->boxGroups()->ActiveCell();
        QVERIFY(typedIn);
        QTRY_VERIFY(typedIn->hasFocus());
        typeAtFocus(QStringLiteral("Cust"));
    }
    m_commands->releaseHeldWhois();
    QTRY_VERIFY(!w->whoisLookupRunning());
    QCOMPARE(w->library().myDomains.at(1).registrar, QStringLiteral("New Registrar"));

    typeAtFocus(search ? QStringLiteral("k") : QStringLiteral("omers"));
    QVERIFY(typedIn);
    QVERIFY(typedIn->hasFocus());
    QCOMPARE(typedIn->text(), search ? QStringLiteral("ok") : QStringLiteral("Customers"));
    if (search) {
        pressAtFocus(Qt::Key_Backspace); // takes back the "k", and asks to delete no domain
        QCOMPARE(w->fldSearch()->text(), QStringLiteral("o"));
    } else {
        pressAtFocus(Qt::Key_Return);
        QCOMPARE(w->library().domainGroups, QStringList{"Customers"});
    }
    QVERIFY2(UserMessages::shown().isEmpty(), qPrintable(titlesShown().join(QLatin1Char(','))));
    QCOMPARE(w->library().count(), 2);
}

void TestwinMainFocus::testNewDomainAskedForDuringALookup_data()
{
    QTest::addColumn<QString>("asked");       // how the second New Domain is asked for
    QTest::addColumn<bool>("firstNameEnded"); // Return ended the first name, else the request did
    QTest::newRow("Ctrl+N") << "key" << true;
    QTest::newRow("File menu") << "menu" << true;
    // The request ends the first name, whose lookup starts there and then.
    QTest::newRow("Ctrl+N, the first name still open") << "key" << false;
}

void TestwinMainFocus::testNewDomainAskedForDuringALookup()
{
    // Two domains typed in a row while the first one's lookup runs: the second is made at once,
    // and what is typed after asking for it (its name, its FTP server, login and password) goes
    // to it as it is typed, none of it to the first. Its own lookup follows the first one's.
    QFETCH(QString, asked);
    QFETCH(bool, firstNameEnded);
    winMain* w = open();
    QVERIFY(w);
    Globals::autoGetWhoIs = true;
    for (const QString& name : {QStringLiteral("xray.com"), QStringLiteral("yankee.com")})
        m_commands->setWhoisAnswer(name, FakeCommands::whoisAnswer("Some Registrar", "2031-01-02"));
    m_commands->setWhoisMode(QStringLiteral("held"));
    ListBox* list = w->boxDomains();
    list->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(list->hasFocus());
    pressAtFocus(Qt::Key_N, Qt::ControlModifier);
    typeAtFocus(QStringLiteral("xray.com"));
    if (firstNameEnded)
        pressAtFocus(Qt::Key_Return);

    if (asked == "key")
        pressAtFocus(Qt::Key_N, Qt::ControlModifier);
    else
        Menu::instance()->item(QStringLiteral("FileNewDomain"))->trigger();
    QTRY_COMPARE(m_commands->whoisRuns().size(), 1);
    QVERIFY(w->whoisLookupRunning());
    QCOMPARE(domainNames(w), (QStringList{"xray.com", "untitled.com"}));
    QVERIFY(list->isEditing());
    typeAtFocus(QStringLiteral("yankee.com"));
    pressAtFocus(Qt::Key_Return);
    for (const QString& field : {QStringLiteral("ftp.yankee.com"), QStringLiteral("yuser"), QStringLiteral("ypass")}) {
        pressAtFocus(Qt::Key_Tab);
        typeAtFocus(field);
    }
    QCOMPARE(domainNames(w), (QStringList{"xray.com", "yankee.com"}));
    const qvryDomain& yankee = w->library().myDomains.at(2);
    QCOMPARE(yankee.ftpServer, QStringLiteral("ftp.yankee.com"));
    QCOMPARE(yankee.ftpLogin, QStringLiteral("yuser"));
    QCOMPARE(yankee.ftpPass, QStringLiteral("ypass"));
    QCOMPARE(m_commands->whoisRuns().size(), 1); // the second waits for the first to answer

    m_commands->releaseHeldWhois();
    QTRY_COMPARE(m_commands->whoisRuns().size(), 2);
    QTRY_COMPARE(w->library().myDomains.at(2).registrar, QStringLiteral("Some Registrar"));
    QTRY_VERIFY(!w->whoisLookupRunning());
    const qvryDomain& xray = w->library().myDomains.at(1);
    QCOMPARE(xray.registrar, QStringLiteral("Some Registrar"));
    QCOMPARE(xray.ftpServer, QStringLiteral("xray.com")); // followed its name as it was typed
    QVERIFY(xray.ftpLogin.isEmpty());
    QVERIFY(xray.ftpPass.isEmpty());
    QCOMPARE(w->library().myDomains.at(2).ftpPass, QStringLiteral("ypass"));
    QVERIFY2(UserMessages::shown().isEmpty(), qPrintable(titlesShown().join(QLatin1Char(','))));
}

void TestwinMainFocus::testRereadGivesTheKeyboardBack_data()
{
    QTest::addColumn<QString>("place");    // where the user types
    QTest::addColumn<bool>("typedBefore"); // an unsaved keystroke there: the notice follows the re-read
    QTest::newRow("Notes, with the notice") << "notes" << true;
    QTest::newRow("Notes, no notice") << "notes" << false;
    QTest::newRow("Registrar, with the notice") << "registrar" << true;
    QTest::newRow("FTP server, no notice") << "server" << false;
}

void TestwinMainFocus::testRereadGivesTheKeyboardBack()
{
    // Another computer's save is read while the user types in a field of the domain shown: the
    // next keystroke goes on into that field.
    QFETCH(QString, place);
    QFETCH(bool, typedBefore);
    winMain* w = open();
    QVERIFY(w);
    addDomain(w, QStringLiteral("charlie.example"), QStringLiteral("Charlie Registrar"), QStringLiteral("1/1/2030"));
    w->tmrWrite_Action();
    LibraryWatcher watcher([] { return Paths::libraryDir(); });
    w->run().watch(&watcher);
    select(QStringLiteral("charlie.example"));

    QWidget* field = place == QLatin1String("notes")       ? static_cast<QWidget*>(w->fldNotes())
                     : place == QLatin1String("registrar") ? static_cast<QWidget*>(w->fldRegistrar())
                                                           : static_cast<QWidget*>(w->fldServer());
    const auto textOf = [field] {
        if (auto* edit = qobject_cast<QTextEdit*>(field))
            return edit->toPlainText();
        return static_cast<QLineEdit*>(field)->text();
    };
    field->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(field->hasFocus());
    if (typedBefore)
        typeAtFocus(QStringLiteral("a"));
    QCOMPARE(w->changed, typedBefore);

    LibraryData theirs = LibraryData::fromCurrent(w->library());
    theirs.domains.last().notes = QStringLiteral("their notes");
    theirs.domains.last().registrar = QStringLiteral("Their Registrar");
    theirs.domains.last().ftpServer = QStringLiteral("ftp.their.example");
    replaceLibraryFile(LibraryFile::write(theirs, BlowfishCipher(AppConfig::libraryKey())),
                       Globals::prefModDate.addSecs(1));
    // The watcher's read waits for a pause in the typing.
    m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
    watcher.check();
    QCOMPARE(w->library().myDomains.at(1).notes, QStringLiteral("their notes"));
    QCOMPARE(titlesShown().contains(UnsavedChangesKeeper::noticeTitle()), typedBefore);

    QTRY_COMPARE(QApplication::focusWidget(), field);
    const QString before = textOf();
    typeAtFocus(QStringLiteral("z"));
    QCOMPARE(textOf().size(), before.size() + 1);
    QVERIFY(textOf().contains(QLatin1Char('z')));
}

void TestwinMainFocus::testReleaseNotesLeaveTheKeyboardInTheMainWindow()
{
    // The start-up check finds a newer version while the user types in the main window: the
    // release notes show, and the typing, Return too, stays in the main window.
    HttpTestServer server;
    server.byPath[QStringLiteral("/software/qvry/updater.txt")] = {200, "4.0"};
    server.byPath[QStringLiteral("/software/qvry/notes.txt")] = {200, "Faster searches."};
    QVERIFY(server.listen());
    AppConfig::setMakerServer(server.baseUrl());
    winMain* w = open(); // the check at the open asks no server: the test starts its own below
    QVERIFY(w);
    addDomain(w, QStringLiteral("alpha.example.com"), QStringLiteral("Old Registrar"), QString());
    select(QStringLiteral("alpha.example.com"));
    w->fldRegistrar()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(w->fldRegistrar()->hasFocus());
    w->fldRegistrar()->end(false);
    typeAtFocus(QStringLiteral("ab"));

    w->run().makerServer = [&server] { return server.baseUrl(); };
    w->run().startUpdateCheck();
    QTRY_VERIFY(shownNotes());
    QPointer<winNotes> notes = shownNotes();
    QVERIFY(QTest::qWaitForWindowExposed(notes));
    QTRY_COMPARE(notes->fldNotes->toPlainText(), QStringLiteral("Faster searches."));

    QCOMPARE(QApplication::activeWindow(), w);
    QCOMPARE(QApplication::focusWidget(), w->fldRegistrar());
    // Without the keyboard, yet kept above the main window by the window manager: it belongs to it.
    QCOMPARE(notes->windowHandle()->transientParent(), w->windowHandle());
    typeAtFocus(QStringLiteral("cd"));
    pressAtFocus(Qt::Key_Return);
    QCOMPARE(w->fldRegistrar()->text(), QStringLiteral("Old Registrarabcd"));
    QCOMPARE(w->library().myDomains.at(1).registrar, QStringLiteral("Old Registrarabcd"));
    QVERIFY(notes && notes->isVisible()); // Return did not press "Download Now"
    QVERIFY(!winDownload::current());
}

QTEST_MAIN(TestwinMainFocus)
#include "TestwinMainFocus.moc"
