#include "app/App.h"
#include "app/AppRunFixture.h"
#include "calendar/CalendarSync.h"
#include "mainwindow/MainToolbar.h"
#include "mainwindow/MainWindowLink.h"
#include "mainwindow/TestwinMainRunFixture.h"
#include "mainwindow/winMain.h"
#include "mainwindow/winMainRun.h"
#include "platform/FileStamp.h"
#include "platform/ALCalendarItem.h"
#include "platform/ALCalendarKit.h"
#include "platform/ALLocalCalendarStore.h"
#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/ConnectionTest.h"
#include "platform/KeyboardActivity.h"
#include "platform/ListBox.h"
#include "platform/Menu.h"
#include "platform/ModeTimer.h"
#include "platform/PasswordHash.h"
#include "platform/Paths.h"
#include "platform/UserMessages.h"
#include "prefs/winPrefs.h"
#include "scanner/winTest.h"
#include "store/CloseRequest.h"
#include "store/Globals.h"
#include "store/IdleTimer.h"
#include "store/LegacyConverter.h"
#include "store/LibraryFile.h"
#include "store/LibraryWatcher.h"
#include "store/UnsavedChangesKeeper.h"
#include "support/FakeCommands.h"
#include "support/RaisedSignals.h"
#include "support/ReadQuestions.h"
#include "support/SmallDisk.h"
#include "support/TempHome.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Counts the times a file is opened (a read of it), by whichever program, while it lives.
class OpenCounter
{
public:
    explicit OpenCounter(const QString& path)
        : m_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        // The closes are watched too: the system folds an open into the one before it, not yet
        // read here, unless something came between.
        if (m_fd >= 0 && ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~OpenCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    bool watching() const { return m_fd >= 0; }
    // The opens so far, all read now.
    int opens()
    {
        alignas(inotify_event) char buffer[4096];
        for (qsizetype got; m_fd >= 0 && (got = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            for (qsizetype at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                m_opens += (event->mask & IN_OPEN) != 0;
                at += qsizetype(sizeof(inotify_event)) + event->len;
            }
        return m_opens;
    }

private:
    int m_fd;
    int m_opens = 0;
};

// Whether a file beside the library file, in its folder, holds these bytes.
bool keptBesideTheLibrary(const QByteArray& bytes)
{
    const QDir folder(Paths::prefsDir());
    for (const QString& name : folder.entryList(QDir::Files))
        if (folder.filePath(name) != Paths::libraryFile() && fileBytes(folder.filePath(name)) == bytes)
            return true;
    return false;
}

// Counts the calendar sync sheets that open: each quit must show exactly one.
class SheetCounter : public QObject
{
public:
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("winCalSync"))
            ++shown;
        return false;
    }
};

enum class Way
{
    CloseBox,
    FileQuit,
    CtrlQ,
    CtrlW, // Close Window with the main window in front
    TrayQuit,
    Term,
    Hup,
    Int,
    Logout,
    LogoutUnasked,
    SessionDie, // the session manager ends the program without a save request first
};

// What the user started that waits for an outside program when the program ends.
enum class Child
{
    WhoisLookup,
    Scan,
};

// What the user asks for that checks the connection first.
enum class Checked
{
    WhoisLookup,
    UpdateFromWhois,
    Scan,
};

} // namespace

Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(Child)
Q_DECLARE_METATYPE(Checked)

// Every way the real program ends through the main window's close request runs the calendar sync
// once, with the real App, the real main window and the .ics files on disk.
class TestQuitSync : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void testEveryWayOfEndingSyncsOnce_data();
    void testEveryWayOfEndingSyncsOnce();
    void testEndThatMayNotAskEndsTheScannerQuestion_data();
    void testEndThatMayNotAskEndsTheScannerQuestion();
    void testQuitFindsTheCalendarByItsTitle_data();
    void testQuitFindsTheCalendarByItsTitle();
    void testSignalLeavesNoMessageWaiting_data();
    void testSignalLeavesNoMessageWaiting();
    void testPreferencesRefuseTheQuit_data();
    void testPreferencesRefuseTheQuit();
    void testEndWithoutAskingDropsThePreferences_data();
    void testEndWithoutAskingDropsThePreferences();
    void testEndWithoutAskingNamesThePreferencesDropped_data();
    void testEndWithoutAskingNamesThePreferencesDropped();
    void testSessionEndDuringAReadQuestionLeavesTheLibrary_data();
    void testSessionEndDuringAReadQuestionLeavesTheLibrary();
    void testSaveRequestThatMayAskDuringAReadQuestion_data();
    void testSaveRequestThatMayAskDuringAReadQuestion();
    void testLogoutCalledOffLeavesTheRunAsItWas();
    void testSaveRequestLeavesTheNameBeingTypedOpen();
    void testSignalDuringTheStartUpPingStartsNoLookup_data();
    void testSignalDuringTheStartUpPingStartsNoLookup();
    void testEndDuringTheConnectionCheckStartsNothing_data();
    void testEndDuringTheConnectionCheckStartsNothing();
    void testFailedSaveAtQuitNamesWhatIsLost_data();
    void testFailedSaveAtQuitNamesWhatIsLost();
    void testEveryWayOfEndingKeepsTheNameBeingTyped_data();
    void testEveryWayOfEndingKeepsTheNameBeingTyped();
    void testEveryWayOfEndingReadsAChangeMadeElsewhereFirst_data();
    void testEveryWayOfEndingReadsAChangeMadeElsewhereFirst();
    void testEndFindingTheFileChangedAsksNothing_data();
    void testEndFindingTheFileChangedAsksNothing();
    void testQuitGoesOnAfterTheNotice_data();
    void testQuitGoesOnAfterTheNotice();
    void testEveryWayOfEndingReadsALibraryFoundLate_data();
    void testEveryWayOfEndingReadsALibraryFoundLate();
    void testEveryWayOfEndingEndsTheChildren_data();
    void testEveryWayOfEndingEndsTheChildren();
    void testEveryEndKeepsALibraryNoFileHolds_data();
    void testEveryEndKeepsALibraryNoFileHolds();
    void testEndAskedForThatWouldLoseTheLibraryAsks_data();
    void testEndAskedForThatWouldLoseTheLibraryAsks();
    void testEndNobodyIsAskedInKeepsTheLibraryAtHome_data();
    void testEndNobodyIsAskedInKeepsTheLibraryAtHome();
    void testEndReadsAFileNotReadYetOnce_data();
    void testEndReadsAFileNotReadYetOnce();
    void testQuitsLastQuestionIsDecidedAgainAfterIt_data();
    void testQuitsLastQuestionIsDecidedAgainAfterIt();
    void testQuitLooksAgainAfterTheWindowFilesQuestion_data();
    void testQuitLooksAgainAfterTheWindowFilesQuestion();
    void testQuitNamesTheSideFileThatHoldsTheLibrary();
    void testSaveRequestKeepsALibraryNoFileHolds_data();
    void testSaveRequestKeepsALibraryNoFileHolds();
    void testEndDuringTheConversionQuestionKeepsNoSecondCopy();
    void testQuitTellsOfTheFileThatIsThereNow();
    void testReadWhileTheQuitAsksNamesTheQuitsSideFile();

private:
    std::unique_ptr<TempHome> m_home;
    QPointer<winMain> m_window;
    SheetCounter m_sheets;
    bool m_logoutAgreed = false; // what the last logout that may ask answered

    static App* app() { return App::instance(); }
    // The start of the program as main() runs it: the real main window opened, then linked.
    void startProgram();
    // The real main window with two dated domains and one without a date, linked to the App as
    // the program links it.
    void openWindow(bool scannerOn);
    // Runs the program's own loop until the quit ends it; answers the exit code (GaveUp: stopped).
    static int runUntilQuit(const std::function<void()>& trigger);
    static constexpr int GaveUp = 7;
    static QStringList eventTitles();
    // What one sync of the window's library leaves: the two dated domains, not the undated one.
    static QStringList syncedTitles()
    {
        return {QStringLiteral("one.example Expires|2027-05-01"), QStringLiteral("two.example Expires|2028-01-31")};
    }
    // Runs one way of ending the program from inside its loop.
    void endBy(Way way);
    // The library saved, then another computer's save (their notes) lands over it while this
    // window holds an edit not saved (mine.example).
    void landTheirSaveOverAnEditOfOurs();
    static void endSessionWithoutSaveRequest();
    // The side file holds the window's library, with these notes.
    static void verifyHoldsTheLibrary(const QString& sideFile, const QString& notes);
    // The notes saved, then the library file replaced by bytes that cannot be read (answered;
    // empty when the save failed). The re-read that finds them is the caller's, in the loop.
    QByteArray damageTheSavedLibrary();
    // The window opened, no calendar sync, the library damaged as above and folder (when given)
    // made read-only; the unreadable bytes, empty when the folder could not be (*why says why).
    QByteArray openWithTheLibraryUnreadable(std::unique_ptr<ReadOnlyFolder>& readOnly, const QString& folder,
                                            QString* why);
    // Preferences open, the lock ticked with a password and a confirmation that differ.
    static winPrefs* openPrefsWithPasswordsDiffering();
    // The library file as the next start reads it.
    static std::optional<LibraryData> savedLibrary();
    int questionsShown(const QString& title) const;
    // The program's loop ended with exit code 0 after one calendar sync of the library.
    void verifyEndedSyncedOnce(int code) const;
};

void TestQuitSync::initTestCase()
{
    // Once the test run has started: the signals the rows raise go to the program's own handling.
    RaisedSignals::watch([] { App::instance()->watchTerminationSignals(); });
}

void TestQuitSync::init()
{
    QVERIFY(RaisedSignals::reachTheProgram());
    m_home = std::make_unique<TempHome>();
    ALCalendarKit::resetForTests();
    UserMessages::clearShown();
    m_sheets.shown = 0;
}

void TestQuitSync::cleanup()
{
    // The next row is the next run of the program.
    AppRun::end(m_window);
    m_home.reset();
}

void TestQuitSync::startProgram()
{
    m_window = AppRun::start();
}

void TestQuitSync::openWindow(bool scannerOn)
{
    startProgram();
    addDomain(m_window, QStringLiteral("one.example"));
    addDomain(m_window, QStringLiteral("two.example"));
    addDomain(m_window, QStringLiteral("undated.example"));
    m_window->library().myDomains[1].expiration = QStringLiteral("2027-05-01");
    m_window->library().myDomains[2].expiration = QStringLiteral("2028-01-31");
    m_window->library().myDomains[3].expiration = QStringLiteral("Not Found");
    Globals::iCalSync = true;
    Globals::theCalendar = ALCalendarKit::DefaultCalendarFolder;
    Globals::autoScan = scannerOn;
}

int TestQuitSync::runUntilQuit(const std::function<void()>& trigger)
{
    QTimer::singleShot(0, app(), trigger);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(GaveUp); });
    guard.start(30000);
    return app()->exec();
}

QStringList TestQuitSync::eventTitles()
{
    // A store of its own over the files, as the next start of the program reads them.
    const auto store = ALLocalCalendarStore::create(Paths::calendarsDir());
    QStringList titles;
    for (const ALCalendarEventPtr& e : store->Events({}, {}).value_or(QList<ALCalendarEventPtr>()))
        if (CalendarSync::isOurs(e->notes()))
            titles << e->title() + QLatin1Char('|') + e->startDate().date().toString(Qt::ISODate);
    titles.sort();
    return titles;
}

void TestQuitSync::testEveryWayOfEndingSyncsOnce_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("scannerOn");
    QTest::addColumn<bool>("asked"); // "Auto Scanner is On" comes up (and is answered "&Quit")
    QTest::newRow("close box") << Way::CloseBox << false << false;
    QTest::newRow("File > Quit") << Way::FileQuit << false << false;
    QTest::newRow("File > Quit, scanner on") << Way::FileQuit << true << true;
    QTest::newRow("Ctrl+Q") << Way::CtrlQ << false << false;
    QTest::newRow("tray Quit, scanner on") << Way::TrayQuit << true << true;
    QTest::newRow("SIGTERM") << Way::Term << false << false;
    // A service stop or a shutdown waits for nobody: no question, and the calendar sync runs.
    QTest::newRow("SIGTERM, scanner on") << Way::Term << true << false;
    QTest::newRow("SIGHUP, scanner on") << Way::Hup << true << false;
    QTest::newRow("SIGHUP") << Way::Hup << false << false;
    QTest::newRow("SIGINT, scanner on") << Way::Int << true << false;
    QTest::newRow("logout") << Way::Logout << false << false;
    QTest::newRow("logout, scanner on") << Way::Logout << true << true;
    QTest::newRow("logout that may not ask, scanner on") << Way::LogoutUnasked << true << false;
    QTest::newRow("session end without a save request") << Way::SessionDie << false << false;
    QTest::newRow("session end without a save request, scanner on") << Way::SessionDie << true << false;
}

void TestQuitSync::testEveryWayOfEndingSyncsOnce()
{
    QFETCH(Way, way);
    QFETCH(bool, scannerOn);
    QFETCH(bool, asked);
    openWindow(scannerOn);
    if (asked)
        UserMessages::queueAnswer(CloseRequest::quitCaption());
    app()->installEventFilter(&m_sheets);

    const int code = runUntilQuit([this, way] { endBy(way); });
    app()->removeEventFilter(&m_sheets);
    verifyEndedSyncedOnce(code);
    QCOMPARE(questionsShown(CloseRequest::scannerQuestion()), asked ? 1 : 0);
    QVERIFY(QFileInfo::exists(Paths::libraryFile()));
    if (way == Way::Logout)
        QVERIFY(m_logoutAgreed);
    // An end that may not ask (a signal, such a session end) ends the program without closing
    // the window first.
    QCOMPARE(m_window->isVisible(), way == Way::LogoutUnasked || way == Way::Term || way == Way::Hup
                                        || way == Way::Int || way == Way::SessionDie);
}

void TestQuitSync::testQuitFindsTheCalendarByItsTitle_data()
{
    QTest::addColumn<QByteArray>("titleFile");
    // As vdirsyncer and khal write a calendar's title.
    QTest::newRow("no line break at the end") << QByteArray("Domains");
    QTest::newRow("line break at the end") << QByteArray("Domains\n");
}

void TestQuitSync::testQuitFindsTheCalendarByItsTitle()
{
    // A calendar another program made, in a folder named as that program names them, chosen by its
    // title (as a library of an older version or of another computer keeps it).
    QFETCH(QByteArray, titleFile);
    openWindow(false);
    const QString folder = QDir(Paths::calendarsDir()).filePath(QStringLiteral("c71f0e2a-9b4d"));
    m_home->writeFile(QDir(m_home->path()).relativeFilePath(QDir(folder).filePath(QStringLiteral("displayname"))),
                      titleFile);
    Globals::theCalendar = QStringLiteral("Domains");

    app()->installEventFilter(&m_sheets);
    const int code = runUntilQuit([] { Menu::instance()->item(QStringLiteral("FileQuit"))->trigger(); });
    app()->removeEventFilter(&m_sheets);
    QCOMPARE(questionsShown(QStringLiteral("The Expiration Dates Could Not Be Synced")), 0);
    verifyEndedSyncedOnce(code);
    QCOMPARE(QDir(folder).entryList({QStringLiteral("*.ics")}, QDir::Files).size(), syncedTitles().size());
}

void TestQuitSync::landTheirSaveOverAnEditOfOurs()
{
    QString error;
    QVERIFY2(m_window->run().saveLibraryNow(&error), qPrintable(error));
    LibraryData theirs = LibraryData::fromCurrent(m_window->library());
    theirs.domains[1].notes = QStringLiteral("their notes");
    addDomain(m_window, QStringLiteral("mine.example"));
    replaceLibraryFile(LibraryFile::write(theirs, BlowfishCipher(AppConfig::libraryKey())),
                       Globals::prefModDate.addSecs(1));
}

void TestQuitSync::endBy(Way way)
{
    switch (way) {
    case Way::CloseBox:
        // As a window manager closes it: the platform window's close, one close event.
        m_window->windowHandle()->close();
        break;
    case Way::FileQuit:
        Menu::instance()->item(QStringLiteral("FileQuit"))->trigger();
        break;
    case Way::CtrlQ:
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QTest::keyClick(m_window, Qt::Key_Q, Qt::ControlModifier);
        break;
    case Way::CtrlW:
        // The program's menu enabling offers Close Window whenever the menus are updated.
        m_window->onEnableMenuItems = [] { FileClose()->setEnabled(true); };
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QTest::keyClick(m_window, Qt::Key_W, Qt::ControlModifier);
        break;
    case Way::TrayQuit:
        // With the scanner on the close box only hides the window; the tray's menu, which
        // carries the application's Quit item, then ends the program.
        if (m_window->isVisible()) {
            m_window->windowHandle()->close();
            QVERIFY(m_window->isHidden());
            QCOMPARE(m_sheets.shown, 0);
        }
        Menu::instance()->item(QStringLiteral("FileQuit"))->trigger();
        break;
    case Way::Term:
        ::raise(SIGTERM);
        break;
    case Way::Hup:
        ::raise(SIGHUP);
        break;
    case Way::Int:
        ::raise(SIGINT);
        break;
    case Way::Logout:
        m_logoutAgreed = app()->commitSession(true);
        break;
    case Way::LogoutUnasked:
        // Nobody may be asked: the session has the data saved, then ends the program with its quit.
        QVERIFY(app()->commitSession(false));
        QCoreApplication::quit();
        break;
    case Way::SessionDie:
        endSessionWithoutSaveRequest();
        break;
    }
}

void TestQuitSync::endSessionWithoutSaveRequest()
{
    // What Qt's session management delivers when the manager says "die" with no "save yourself"
    // before it (an X session's "Shutdown → Immediately"): the application's quit event, at once.
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(app(), &quit);
}

void TestQuitSync::verifyHoldsTheLibrary(const QString& sideFile, const QString& notes)
{
    const std::optional<LibraryData> kept = libraryOnDisk(sideFile);
    QVERIFY(kept);
    QCOMPARE(kept->domains.value(1).notes, notes);
    QCOMPARE(
        domainNames(kept->domains),
        (QStringList{QStringLiteral("one.example"), QStringLiteral("two.example"), QStringLiteral("undated.example")}));
}

QByteArray TestQuitSync::damageTheSavedLibrary()
{
    m_window->library().myDomains[1].notes = QStringLiteral("saved notes");
    QString error;
    if (!m_window->run().saveLibraryNow(&error)) {
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return {};
    }
    const QByteArray unreadable("\x05not a library");
    replaceLibraryFile(unreadable, Globals::prefModDate.addSecs(1));
    return unreadable;
}

QByteArray TestQuitSync::openWithTheLibraryUnreadable(std::unique_ptr<ReadOnlyFolder>& readOnly,
                                                      const QString& folder,
                                                      QString* why)
{
    openWindow(false);
    Globals::iCalSync = false;
    const QByteArray unreadable = damageTheSavedLibrary();
    if (unreadable.isEmpty() || folder.isEmpty())
        return unreadable;
    readOnly = std::make_unique<ReadOnlyFolder>(folder);
    if (readOnly->mounted())
        return unreadable;
    *why = readOnly->error();
    return {};
}

winPrefs* TestQuitSync::openPrefsWithPasswordsDiffering()
{
    App::instance()->_applePreferences_Action();
    winPrefs* prefs = winPrefs::current();
    if (!prefs)
        return nullptr;
    prefs->btnRestrict()->setChecked(true);
    QTest::keyClicks(prefs->fldPassword(), QStringLiteral("abc"));
    QTest::keyClicks(prefs->fldPasswordConfirm(), QStringLiteral("abd"));
    return prefs;
}

std::optional<LibraryData> TestQuitSync::savedLibrary()
{
    return AppRun::savedLibrary();
}

int TestQuitSync::questionsShown(const QString& title) const
{
    int count = 0;
    for (const UserMessages::Shown& shown : UserMessages::shown())
        count += shown.title == title;
    return count;
}

void TestQuitSync::verifyEndedSyncedOnce(int code) const
{
    QCOMPARE(code, 0);
    QCOMPARE(m_sheets.shown, 1);
    QCOMPARE(eventTitles(), syncedTitles());
}

void TestQuitSync::testEndThatMayNotAskEndsTheScannerQuestion_data()
{
    QTest::addColumn<bool>("logout");
    QTest::newRow("SIGTERM") << false;
    // A logout that may ask comes in while the quit's question is up: the quit under way answers
    // for it, and the session's die then follows.
    QTest::newRow("logout that may ask, then the session ends") << true;
}

void TestQuitSync::testEndThatMayNotAskEndsTheScannerQuestion()
{
    // File > Quit with the scanner on asks; the end comes while the question is up. The program
    // ends without waiting for the answer (the question's loop ends unanswered, as "Keep
    // Scanning"), and the calendar sync runs once.
    QFETCH(bool, logout);
    openWindow(true);
    UserMessages::whileNextQuestionOpen([this, logout] {
        if (logout) {
            QVERIFY(app()->commitSession(true));
            endSessionWithoutSaveRequest();
        } else {
            ::raise(SIGTERM);
        }
        QVERIFY(QTest::qWaitFor([this] { return m_sheets.shown > 0; }, 20000));
    });
    UserMessages::queueAnswer(CloseRequest::keepScanningCaption());
    app()->installEventFilter(&m_sheets);
    const int code = runUntilQuit([] { Menu::instance()->item(QStringLiteral("FileQuit"))->trigger(); });
    app()->removeEventFilter(&m_sheets);
    verifyEndedSyncedOnce(code);
    QCOMPARE(questionsShown(CloseRequest::scannerQuestion()), 1);
}

void TestQuitSync::testSignalLeavesNoMessageWaiting_data()
{
    QTest::addColumn<bool>("quitFirst");
    QTest::newRow("SIGTERM while the quit's message is up") << true;
    QTest::newRow("SIGTERM alone") << false;
}

void TestQuitSync::testSignalLeavesNoMessageWaiting()
{
    // The sync names a calendar file it cannot read (two calendars one after the other). A signal
    // waits for nobody: the message of a quit under way closes, and the signal's own sync writes
    // it to the log instead of a box. Either way the program ends, synced once.
    QFETCH(bool, quitFirst);
    openWindow(false);
    const QString folder = QDir(Paths::calendarsDir()).filePath(ALCalendarKit::DefaultCalendarFolder);
    QVERIFY(QDir().mkpath(folder));
    const QByteArray calendar("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Desk//EN\r\nEND:VCALENDAR\r\n");
    m_home->writeFile(QDir(m_home->path()).relativeFilePath(QDir(folder).filePath(QStringLiteral("Merged.ics"))),
                      calendar + calendar);

    UserMessages::setTestMode(false);
    const auto testMode = qScopeGuard([] { UserMessages::setTestMode(true); });
    int boxes = 0;
    bool waited = false;
    QElapsedTimer shownFor;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (!shownFor.isValid()) {
            shownFor.start();
            ++boxes;
            ::raise(SIGTERM);
        } else if (shownFor.elapsed() > 5000) {
            waited = true; // nobody is there to press OK
            box->done(0);
        }
    });
    look.start(50);
    const int code = runUntilQuit([quitFirst] {
        if (quitFirst)
            Menu::instance()->item(QStringLiteral("FileQuit"))->trigger();
        else
            ::raise(SIGTERM);
    });
    QCOMPARE(code, 0);
    QVERIFY(!waited);
    QCOMPARE(boxes, quitFirst ? 1 : 0);
    QCOMPARE(questionsShown(QStringLiteral("The Expiration Dates Could Not Be Synced")), 1);
    QVERIFY(UserMessages::lastShown().explanation.contains(QStringLiteral("Merged.ics")));
    QCOMPARE(eventTitles(), syncedTitles());
}

void TestQuitSync::testPreferencesRefuseTheQuit_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("scannerOn");
    QTest::newRow("File > Quit") << Way::FileQuit << false;
    QTest::newRow("File > Quit, scanner on") << Way::FileQuit << true;
    QTest::newRow("Ctrl+Q") << Way::CtrlQ << false;
    QTest::newRow("close box") << Way::CloseBox << false;
    QTest::newRow("tray Quit, scanner on") << Way::TrayQuit << true;
    QTest::newRow("logout that may ask") << Way::Logout << false;
}

void TestQuitSync::testPreferencesRefuseTheQuit()
{
    // The preferences hold a lock password and a confirmation that differ: the quit stops there,
    // before the main window saves, asks or syncs. Put right, the next quit ends the program.
    QFETCH(Way, way);
    QFETCH(bool, scannerOn);
    openWindow(scannerOn);
    QPointer<winPrefs> prefs = openPrefsWithPasswordsDiffering();
    QVERIFY(prefs && prefs->isVisible());
    app()->installEventFilter(&m_sheets);

    const int code = runUntilQuit([&] {
        endBy(way);
        QVERIFY(!app()->isQuitting());
        QCOMPARE(prefs.data(), winPrefs::current());
        QVERIFY(prefs->isVisible());
        QCOMPARE(prefs->currentPage(), 3);
        QCOMPARE(UserMessages::lastShown().title, winPrefs::passwordProblemTitle());
        QCOMPARE(questionsShown(CloseRequest::scannerQuestion()), 0);
        QCOMPARE(m_sheets.shown, 0);
        QVERIFY(eventTitles().isEmpty());
        QVERIFY(!Globals::restrictAccess);
        // The main window stays as it was: open, or hidden with its tray icon while scanning.
        QCOMPARE(m_window->isVisible(), way != Way::TrayQuit);
        QVERIFY(m_window->windowHandle()->handle());
        if (way == Way::Logout)
            QVERIFY(!m_logoutAgreed);

        prefs->fldPasswordConfirm()->setText(QStringLiteral("abc"));
        if (scannerOn)
            UserMessages::queueAnswer(CloseRequest::quitCaption());
        endBy(way);
    });
    app()->removeEventFilter(&m_sheets);
    verifyEndedSyncedOnce(code);
    QCOMPARE(questionsShown(winPrefs::passwordProblemTitle()), 1);
    QCOMPARE(questionsShown(CloseRequest::scannerQuestion()), scannerOn ? 1 : 0);
    const std::optional<LibraryData> saved = savedLibrary();
    QVERIFY(saved);
    QVERIFY(saved->restrictAccess);
    QVERIFY(PasswordHash::verify(QStringLiteral("abc"), saved->restrictPassword));
}

void TestQuitSync::testEndWithoutAskingDropsThePreferences_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("scannerOn");
    QTest::newRow("SIGTERM") << Way::Term << false;
    QTest::newRow("SIGTERM, scanner on") << Way::Term << true;
    QTest::newRow("SIGHUP") << Way::Hup << false;
    QTest::newRow("logout that may not ask") << Way::LogoutUnasked << false;
    QTest::newRow("session end without a save request") << Way::SessionDie << false;
    QTest::newRow("session end without a save request, scanner on") << Way::SessionDie << true;
}

void TestQuitSync::testEndWithoutAskingDropsThePreferences()
{
    // Nobody can be asked to put the preferences right: the program ends all the same, saved and
    // synced, with the lock settings as they were stored.
    QFETCH(Way, way);
    QFETCH(bool, scannerOn);
    openWindow(scannerOn);
    QVERIFY(openPrefsWithPasswordsDiffering());
    app()->installEventFilter(&m_sheets);
    const int code = runUntilQuit([this, way] { endBy(way); });
    app()->removeEventFilter(&m_sheets);
    verifyEndedSyncedOnce(code);
    QVERIFY(UserMessages::shown().isEmpty());
    const std::optional<LibraryData> saved = savedLibrary();
    QVERIFY(saved);
    QCOMPARE(saved->domains.size(), 4); // written at this end
    QVERIFY(!saved->restrictAccess);
    QVERIFY(saved->restrictPassword.isEmpty());
}

void TestQuitSync::testEndWithoutAskingNamesThePreferencesDropped_data()
{
    QTest::addColumn<Way>("way");
    QTest::newRow("SIGTERM") << Way::Term;
    QTest::newRow("SIGHUP") << Way::Hup;
    QTest::newRow("SIGINT") << Way::Int;
    QTest::newRow("logout that may not ask") << Way::LogoutUnasked;
    QTest::newRow("session end without a save request") << Way::SessionDie;
}

void TestQuitSync::testEndWithoutAskingNamesThePreferencesDropped()
{
    // The end takes over what Preferences hold, but not a lock whose passwords differ: the log
    // names those settings, never what was typed in the password fields. The rest is saved.
    QFETCH(Way, way);
    openWindow(false);
    winPrefs* prefs = openPrefsWithPasswordsDiffering();
    QVERIFY(prefs);
    prefs->btnAutoUpdate()->click();
    const bool update = prefs->btnAutoUpdate()->isChecked();
    prefs->fldPassword()->setText(QStringLiteral("Typed-Secret-1"));
    prefs->fldPasswordConfirm()->setText(QStringLiteral("Typed-Secret-2"));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Typed-Secret")));
    QTest::ignoreMessage(QtWarningMsg,
                         "Quillory ended with Preferences open: these changes there were not taken over: Lock Domain "
                         "Library, Password.");
    app()->installEventFilter(&m_sheets);
    const int code = runUntilQuit([this, way] { endBy(way); });
    app()->removeEventFilter(&m_sheets);
    verifyEndedSyncedOnce(code);
    const std::optional<LibraryData> saved = savedLibrary();
    QVERIFY(saved);
    QCOMPARE(saved->checkForUpdate, update);
    QVERIFY(!saved->restrictAccess);
}

void TestQuitSync::testSessionEndDuringAReadQuestionLeavesTheLibrary_data()
{
    QTest::addColumn<OpenQuestion>("question");
    QTest::addColumn<bool>("saveRequest"); // the session asks to save (without asking) before it ends
    const QList<std::pair<const char*, OpenQuestion>> questions = {
        {"conversion", OpenQuestion::Conversion},
        {"login at start", OpenQuestion::Login},
        {"could not be read", OpenQuestion::Unreadable},
        {"read only in part", OpenQuestion::PartlyRead},
    };
    for (const auto& [name, question] : questions) {
        QTest::addRow("%s, save request first", name) << question << true;
        QTest::addRow("%s, no save request", name) << question << false;
    }
}

void TestQuitSync::testSessionEndDuringAReadQuestionLeavesTheLibrary()
{
    // The session ends, with nobody to ask, while a question of the library's read is up. Where the
    // read is still under way (the login), the library in memory is not the file's yet: nothing is
    // saved over it and nothing is synced from it. A question that holds nothing leaves what any
    // end does: the conversion's comes once the read of the library made from the older data is
    // over, in the notices. Either way the program ends instead of carrying on.
    QFETCH(OpenQuestion, question);
    QFETCH(bool, saveRequest);
    prepareOpenQuestion(*m_home, question);

    QByteArray before;
    bool ended = false;
    const auto endSession = [&] {
        before = fileBytes(Paths::libraryFile());
        QVERIFY(!before.isEmpty());
        // Were anything synced now, it would be from the library half read.
        Globals::iCalSync = true;
        Globals::theCalendar = ALCalendarKit::DefaultCalendarFolder;
        if (saveRequest) {
            QVERIFY(app()->commitSession(false));
            QCoreApplication::quit();
        } else {
            endSessionWithoutSaveRequest();
        }
        ended = true;
    };
    std::unique_ptr<LoginDriver> driver;
    // The library made from older data is read, its login given, before the conversion's question.
    if (question == OpenQuestion::Conversion)
        driver = std::make_unique<LoginDriver>(QList<LoginDriver::Step>{LoginDriver::type(QStringLiteral("Secret"))});
    if (question == OpenQuestion::Login)
        driver = std::make_unique<LoginDriver>(QList<LoginDriver::Step>{[&](winLogin*) { endSession(); }});
    else if (question == OpenQuestion::PartlyRead)
        UserMessages::whileNextMessageOpen(endSession);
    else
        UserMessages::whileNextQuestionOpen(endSession);
    // A question whose loop ends unanswered gives its cancel answer.
    if (question == OpenQuestion::Conversion)
        UserMessages::queueAnswer(LegacyConverter::KeepButton);
    if (question == OpenQuestion::Unreadable)
        UserMessages::queueAnswer(QStringLiteral("Keep Working Read-Only"));
    app()->installEventFilter(&m_sheets);
    startProgram();

    const int code = runUntilQuit([] {});
    app()->removeEventFilter(&m_sheets);
    QVERIFY(ended);
    QCOMPARE(code, 0);
    // Ended as it was, not closed: no window was hidden and left behind.
    QVERIFY(m_window->isVisible());
    if (question == OpenQuestion::PartlyRead) {
        // Its warning is a notice that holds nothing: the read was over, and the end saved the
        // library after keeping the file as it was beside it.
        QVERIFY(keptBesideTheLibrary(before));
        return;
    }
    if (question == OpenQuestion::Conversion) {
        // The end saved the library read as any end does, over the file the conversion wrote; the
        // older data stays, as nobody said to delete it.
        const std::optional<LibraryData> saved = savedLibrary();
        QVERIFY(saved);
        QCOMPARE(domainNames(saved->domains), (QStringList{"old.example", "older.example"}));
        QVERIFY(LegacyConverter::hasLegacyData());
        return;
    }
    QCOMPARE(fileBytes(Paths::libraryFile()), before);
    // The read's question holds nothing either: the library is read-only until it is answered, and
    // the end syncs the calendar from it as after "Keep Working Read-Only". Only a read still under
    // way (the login's) syncs nothing.
    if (question != OpenQuestion::Unreadable) {
        QCOMPARE(m_sheets.shown, 0);
        QVERIFY(!QFileInfo::exists(Paths::calendarsDir()) || eventTitles().isEmpty());
    }
}

void TestQuitSync::testSaveRequestThatMayAskDuringAReadQuestion_data()
{
    QTest::addColumn<OpenQuestion>("question");
    // The answers to the read's questions; the request comes while the last of them is up.
    QTest::addColumn<QStringList>("answers");
    // SessionDie: the session then ends. Otherwise another program calls the logout off, and the
    // user later quits this way.
    QTest::addColumn<Way>("then");
    struct Question
    {
        const char* name;
        OpenQuestion question;
        QStringList answers;
    };
    // The conversion's question is none of them: it comes in the notices once the read is over, and
    // is answered after the open, where a logout that may ask is a quit like any other.
    const QList<Question> questions = {
        {"login at start", OpenQuestion::Login, {}},
        {"could not be read", OpenQuestion::Unreadable, {QStringLiteral("Keep Working Read-Only")}},
        {"start a new library?",
         OpenQuestion::Unreadable,
         {QStringLiteral("Start a New Library…"), QStringLiteral("Cancel")}},
        {"read only in part", OpenQuestion::PartlyRead, {}},
    };
    const QList<std::pair<const char*, Way>> thens = {
        {"then the session ends", Way::SessionDie},
        {"logout called off, then Ctrl+Q", Way::CtrlQ},
        {"logout called off, then the close box", Way::CloseBox},
    };
    for (const Question& q : questions)
        for (const auto& [thenName, then] : thens)
            QTest::addRow("%s, %s", q.name, thenName) << q.question << q.answers << then;
}

void TestQuitSync::testSaveRequestThatMayAskDuringAReadQuestion()
{
    // A logout or a shutdown whose session manager lets the program ask comes while the open waits
    // in a question of the library's read. It is answered at once, with no quit of the program's
    // own. When the session then ends, the program ends as on a signal: the library file as it was,
    // and nothing more of the opening starts (no update check, no ping, no WHOIS run). When the
    // logout is called off, the run goes on, and every quit still ends it.
    QFETCH(OpenQuestion, question);
    QFETCH(QStringList, answers);
    QFETCH(Way, then);
    const bool sessionEnds = then == Way::SessionDie;
    FakeCommands commands;
    commands.setPing(QStringLiteral("up"));
    // Online where the session ends: an opening that went on would check for an update and look
    // the domain up.
    prepareOpenQuestion(*m_home, question, sessionEnds);

    QByteArray before;
    bool requested = false;
    bool agreed = false;
    bool quitOfItsOwn = false;
    const std::function<void()> saveRequest = [&] {
        requested = true;
        before = fileBytes(Paths::libraryFile());
        agreed = app()->commitSession(true);
        quitOfItsOwn = app()->isQuitting();
        if (sessionEnds)
            endSessionWithoutSaveRequest();
    };
    QList<LoginDriver::Step> logins;
    if (question == OpenQuestion::Login) {
        logins << [&](winLogin*) { saveRequest(); };
    } else if (question == OpenQuestion::PartlyRead) {
        UserMessages::whileNextMessageOpen(saveRequest);
    } else {
        std::function<void()> atTheLast = saveRequest;
        for (qsizetype i = 1; i < answers.size(); ++i)
            atTheLast = [atTheLast] { UserMessages::whileNextQuestionOpen(atTheLast); };
        UserMessages::whileNextQuestionOpen(atTheLast);
    }
    // A run that goes on is unlocked.
    if (!sessionEnds)
        logins << LoginDriver::type(QStringLiteral("Secret"));
    const LoginDriver driver(logins);
    for (const QString& answer : answers)
        UserMessages::queueAnswer(answer);
    startProgram();
    QVERIFY(requested);
    QVERIFY(agreed);
    QVERIFY(!quitOfItsOwn);

    if (sessionEnds) {
        QCOMPARE(runUntilQuit([] {}), 0);
        // The warning of a file read only in part holds nothing: the read was over, and the save
        // kept the file as it was beside the library before writing over it.
        if (question == OpenQuestion::PartlyRead)
            QVERIFY(keptBesideTheLibrary(before));
        else
            QCOMPARE(fileBytes(Paths::libraryFile()), before);
        QVERIFY(!m_window->run().updateCheck());
        QCOMPARE(commands.pingRuns(), QStringList{});
        QCOMPARE(commands.whoisRuns(), QStringList{});
        return;
    }
    QVERIFY(!app()->isQuitting());
    QVERIFY(m_window->isVisible());
    QCOMPARE(runUntilQuit([this, then] { endBy(then); }), 0);
    QVERIFY(!m_window->isVisible());
}

void TestQuitSync::testLogoutCalledOffLeavesTheRunAsItWas()
{
    // A logout whose session manager lets nobody ask: the program saves, and nothing more, for
    // another program may call the logout off, and Qt tells nothing of that. The run goes on as it
    // was, its idle lock counting; the session's die later saves a domain added meanwhile, synced.
    openWindow(false);
    Globals::restrictAccess = true;
    Globals::requireReLogin = true;
    Globals::reLoginInterval = QStringLiteral("1 Minute");
    IdleTimer* idle = m_window->run().idleTimer();
    idle->applyPreferences();
    QVERIFY(idle->isArmed());
    app()->installEventFilter(&m_sheets);
    bool agreed = false;
    std::optional<LibraryData> savedAtRequest;
    bool armedAfterRequest = false;
    int syncsAtRequest = -1;
    const int code = runUntilQuit([&] {
        agreed = app()->commitSession(false);
        savedAtRequest = savedLibrary();
        armedAfterRequest = idle->isArmed();
        syncsAtRequest = m_sheets.shown;
        addDomain(m_window, QStringLiteral("later.example"));
        endSessionWithoutSaveRequest();
    });
    app()->removeEventFilter(&m_sheets);
    QVERIFY(agreed);
    QVERIFY(savedAtRequest);
    QCOMPARE(savedAtRequest->domains.size(), 4);
    QVERIFY(armedAfterRequest);
    QCOMPARE(syncsAtRequest, 0);
    verifyEndedSyncedOnce(code);
    const std::optional<LibraryData> saved = savedLibrary();
    QVERIFY(saved);
    QCOMPARE(saved->domains.size(), 5);
    QCOMPARE(saved->domains.last().name, QStringLiteral("later.example"));
}

void TestQuitSync::testSignalDuringTheStartUpPingStartsNoLookup_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("TERM") << int(SIGTERM);
    QTest::newRow("HUP") << int(SIGHUP);
    QTest::newRow("INT") << int(SIGINT);
}

void TestQuitSync::testSignalDuringTheStartUpPingStartsNoLookup()
{
    // The open pings before the automatic WHOIS update; the signal comes while ping runs. No
    // lookup starts after the ping, and the program then ends as on any signal, saved.
    QFETCH(int, signalNumber);
    FakeCommands commands;
    commands.setPing(QStringLiteral("up"));
    commands.setPingSignalsCaller(signalNumber);
    m_home->writeFile(QDir(m_home->path()).relativeFilePath(Paths::libraryFile()),
                      libraryWith(QStringLiteral("mine.example"), false, true));
    startProgram();
    QVERIFY(!m_window->runningAutoUpate);

    QCOMPARE(runUntilQuit([] {}), 0);
    QCOMPARE(commands.pingRuns().size(), 1);
    QCOMPARE(commands.whoisRuns(), QStringList{});
    const std::optional<LibraryData> saved = savedLibrary();
    QVERIFY(saved);
    QCOMPARE(saved->domains.value(1).name, QStringLiteral("mine.example"));
}

void TestQuitSync::testEndDuringTheConnectionCheckStartsNothing_data()
{
    QTest::addColumn<Checked>("asked");
    QTest::addColumn<Way>("way");
    QTest::newRow("lookup, SIGTERM") << Checked::WhoisLookup << Way::Term;
    QTest::newRow("lookup, session end") << Checked::WhoisLookup << Way::SessionDie;
    QTest::newRow("update from WhoIs, SIGHUP") << Checked::UpdateFromWhois << Way::Hup;
    QTest::newRow("update from WhoIs, session end") << Checked::UpdateFromWhois << Way::SessionDie;
    QTest::newRow("scan, SIGINT") << Checked::Scan << Way::Int;
    QTest::newRow("scan, session end") << Checked::Scan << Way::SessionDie;
}

void TestQuitSync::testEndDuringTheConnectionCheckStartsNothing()
{
    // A signal, or the session's end, comes while the connection check's ping runs. Nothing starts after the check (no whois, no ping of a
    // domain), "No Connection" is not said, and the program ends, synced once.
    QFETCH(Checked, asked);
    QFETCH(Way, way);
    openWindow(false);
    m_window->library().myDomains[1].autoUpdate = true;
    m_window->domainList()->refilter();
    m_window->boxDomains()->setListIndex(0);
    QVERIFY(m_window->selectedRecordIndex() > 0);
    // A run that began before the end would still be under way: the whois waits to be released,
    // and the scanner's list loses the row it shows now.
    new QTreeWidgetItem(m_window->scanner()->boxStatus, {QStringLiteral("kept.example"), QStringLiteral("Online")});
    FakeCommands commands;
    commands.setPing(QStringLiteral("up"));
    commands.setWhoisMode(QStringLiteral("held"));
    if (way == Way::Term || way == Way::Hup || way == Way::Int)
        commands.setPingSignalsCaller(way == Way::Term ? SIGTERM : way == Way::Hup ? SIGHUP : SIGINT);
    // The session's end comes while ping runs: ping waits for it, and it comes once ping has
    // started, through the event loop as the session manager's word does.
    QTimer sessionEnds;
    if (way == Way::SessionDie) {
        commands.setPingHeld();
        connect(&sessionEnds, &QTimer::timeout, this, [&] {
            if (commands.pingRuns().isEmpty())
                return;
            sessionEnds.stop();
            QCoreApplication::postEvent(app(), new QEvent(QEvent::Quit));
        });
        sessionEnds.start(10);
    }
    app()->installEventFilter(&m_sheets);

    const int code = runUntilQuit([this, asked] {
        switch (asked) {
        case Checked::WhoisLookup:
            m_window->_filePullWHOIS_Action();
            break;
        case Checked::UpdateFromWhois:
            m_window->_domainUpdateDomainsfromWhoIs_Action();
            break;
        case Checked::Scan:
            m_window->scanner()->startScan();
            break;
        }
    });
    app()->removeEventFilter(&m_sheets);
    verifyEndedSyncedOnce(code);
    QCOMPARE(commands.pingRuns().size(), 1);
    QCOMPARE(commands.whoisRuns(), QStringList{});
    QCOMPARE(questionsShown(ConnectionTest::noConnectionTitle()), 0);
    QVERIFY(!m_window->whoisLookupRunning());
    QVERIFY(!m_window->runningAutoUpate);
    QCOMPARE(m_window->scanner()->boxStatus->topLevelItemCount(), 1);
}

void TestQuitSync::testFailedSaveAtQuitNamesWhatIsLost_data()
{
    QTest::addColumn<bool>("windowFileOnly"); // else the library is not written
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("lost"); // empty: the side file the changes were kept in is named
    // The library kept in a side file loses nothing: the quit asks nothing, and the log names it.
    QTest::newRow("library not written") << false << QString() << QString();
    QTest::newRow("only the window file not written")
        << true << CloseRequest::windowFileFailedTitle()
        << QStringLiteral("Your domains and settings are saved. This file holds only the window's place and size. "
                          "If you quit now, they are lost.");
}

void TestQuitSync::testFailedSaveAtQuitNamesWhatIsLost()
{
    // A folder where the file should be: it cannot be put in place. The question at the quit names
    // the file that was not written and what its loss costs. The library is kept in a side file
    // first: nothing is lost, and the quit ends without a question, the log naming that file.
    QFETCH(bool, windowFileOnly);
    QFETCH(QString, title);
    QFETCH(QString, lost);
    openWindow(false);
    m_window->changedLocal = true;
    const QString blocked = windowFileOnly ? Paths::windowFile() : Paths::libraryFile();
    QVERIFY(QDir().mkpath(blocked));
    // Known as it is, as a read that found it leaves it: the quit's save does not read it first.
    if (!windowFileOnly)
        LibraryWatcher::knowUnreadableFile(FileStamp::of(blocked));
    app()->installEventFilter(&m_sheets);
    if (!windowFileOnly) {
        // Kept read-only over what the last look found: the quit saves nothing there, and tells of
        // no failed save, only of the side file.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("were kept in the file “.*\\.unsaved-")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^The library was not saved as Quillory ended")));
        const int code = runUntilQuit([&] { endBy(Way::FileQuit); });
        app()->removeEventFilter(&m_sheets);
        verifyEndedSyncedOnce(code);
        QVERIFY(UserMessages::shown().isEmpty());
        QVERIFY(!savedLibrary().has_value());
        QCOMPARE(libraryOnDisk(sideFileIn(Paths::prefsDir()))->domains.size(), 4);
        return;
    }
    UserMessages::queueAnswer(CloseRequest::cancelCaption());

    const int code = runUntilQuit([&] {
        endBy(Way::FileQuit);
        QVERIFY(!app()->isQuitting());
        QVERIFY(m_window->isVisible());
        QCOMPARE(UserMessages::shown().size(), 1);
        const UserMessages::Shown question = UserMessages::lastShown();
        QCOMPARE(question.title, title);
        QVERIFY2(question.explanation.contains(QDir::toNativeSeparators(blocked)), qPrintable(question.explanation));
        const QString side = sideFileIn(Paths::prefsDir());
        QCOMPARE(side.isEmpty(), windowFileOnly);
        // No library file was ever written: the question says so, and promises nothing of one.
        const QString said = lost.isEmpty() ? CloseRequest::keptExplanation(side, {}, OnlyCopy::NoFile) : lost;
        QVERIFY2(question.explanation.endsWith(QStringLiteral("\n\n") + said), qPrintable(question.explanation));
        QCOMPARE(question.explanation.contains(QStringLiteral("library file stays as it is")), false);
        QCOMPARE(savedLibrary().has_value(), windowFileOnly);
        if (!windowFileOnly)
            QCOMPARE(libraryOnDisk(side)->domains.size(), 4);

        UserMessages::queueAnswer(CloseRequest::quitAnywayCaption());
        endBy(Way::FileQuit);
    });
    app()->removeEventFilter(&m_sheets);
    verifyEndedSyncedOnce(code);
    QCOMPARE(questionsShown(title), 2);
    if (windowFileOnly)
        QCOMPARE(savedLibrary()->domains.size(), 4);
}

void TestQuitSync::testEveryWayOfEndingKeepsTheNameBeingTyped_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("group"); // a new group named in the sidebar, else a domain renamed
    QTest::newRow("close box") << Way::CloseBox << false;
    QTest::newRow("File > Quit") << Way::FileQuit << false;
    QTest::newRow("Ctrl+Q") << Way::CtrlQ << false;
    QTest::newRow("Ctrl+W") << Way::CtrlW << false;
    QTest::newRow("SIGTERM") << Way::Term << false;
    QTest::newRow("SIGHUP") << Way::Hup << false;
    QTest::newRow("logout that may not ask") << Way::LogoutUnasked << false;
    QTest::newRow("group, File > Quit") << Way::FileQuit << true;
    QTest::newRow("group, Ctrl+Q") << Way::CtrlQ << true;
    QTest::newRow("group, Ctrl+W") << Way::CtrlW << true;
    QTest::newRow("group, SIGTERM") << Way::Term << true;
}

void TestQuitSync::testEveryWayOfEndingKeepsTheNameBeingTyped()
{
    QFETCH(Way, way);
    QFETCH(bool, group);
    // A domain's new name is looked up as its edit ends, unless the program is ending.
    FakeCommands commands;
    openWindow(false);
    Globals::autoGetWhoIs = true;
    const QString typed = group ? QStringLiteral("Clients") : QStringLiteral("typed.example");
    ListBox* list = typeNameLeftOpen(m_window, group, typed);
    QVERIFY(list);
    // The editor's text is not in the cell yet.
    const QString before = group ? QStringLiteral("New Group") : list->Cell(0, 0);

    const int code = runUntilQuit([this, way] { endBy(way); });
    QCOMPARE(code, 0);
    const std::optional<LibraryData> saved = savedLibrary();
    QVERIFY(saved);
    QStringList names = saved->groupNames;
    for (qsizetype i = 1; i < saved->domains.size(); ++i)
        names << saved->domains[i].name;
    QVERIFY2(names.contains(typed), qPrintable(names.join(QLatin1Char(','))));
    QVERIFY(!names.contains(before));
    // None may have started.
    QVERIFY(m_window);
    QTRY_VERIFY(!m_window->whoisLookupRunning());
    QCOMPARE(commands.whoisRuns(), QStringList{});
}

void TestQuitSync::testSaveRequestLeavesTheNameBeingTypedOpen()
{
    // Another computer's save waits to be read while a domain's new name is being typed. The
    // session manager's save request asks nothing and ends nothing: it leaves the read for when
    // the typing has ended (the read would end the rename), and says that it did not save.
    openWindow(false);
    QString error;
    QVERIFY2(m_window->run().saveLibraryNow(&error), qPrintable(error));
    LibraryData theirs = LibraryData::fromCurrent(m_window->library());
    theirs.domains[1].notes = QStringLiteral("their notes");
    ListBox* list = typeNameLeftOpen(m_window, false, QStringLiteral("typed.example"));
    QVERIFY(list);
    replaceLibraryFile(LibraryFile::write(theirs, BlowfishCipher(AppConfig::libraryKey())),
                       Globals::prefModDate.addSecs(1));
    const QByteArray file = fileBytes(Paths::libraryFile());

    QVERIFY(!app()->commitSession(false, false));
    QVERIFY(list->isEditing());
    QCOMPARE(list->ActiveCell()->text(), QStringLiteral("typed.example"));
    QCOMPARE(fileBytes(Paths::libraryFile()), file);
    QVERIFY(sideFileIn(Paths::prefsDir()).isEmpty());
    QVERIFY(UserMessages::shown().isEmpty());
}

int main(int argc, char* argv[])
{
    App app(argc, argv);
    TestQuitSync test;
    return QTest::qExec(&test, argc, argv);
}

void TestQuitSync::testEveryWayOfEndingReadsAChangeMadeElsewhereFirst_data()
{
    QTest::addColumn<Way>("way");
    QTest::newRow("close box") << Way::CloseBox;
    QTest::newRow("File > Quit") << Way::FileQuit;
    QTest::newRow("Ctrl+Q") << Way::CtrlQ;
    QTest::newRow("SIGTERM") << Way::Term;
}

void TestQuitSync::testEveryWayOfEndingReadsAChangeMadeElsewhereFirst()
{
    // Another computer's save lands a moment before the end, with an edit of ours not saved: the
    // end reads it first (ours kept in a side file, the user told where that may be asked), then
    // saves, and still ends the program.
    QFETCH(Way, way);
    openWindow(false);
    landTheirSaveOverAnEditOfOurs();

    const int code = runUntilQuit([this, way] { endBy(way); });
    QCOMPARE(code, 0);
    const std::optional<LibraryData> saved = savedLibrary();
    QVERIFY(saved);
    QCOMPARE(saved->domains.value(1).notes, QStringLiteral("their notes"));
    QVERIFY(!sideFileIn(Paths::prefsDir()).isEmpty());
}

void TestQuitSync::testEndFindingTheFileChangedAsksNothing_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("landed"); // what lands in the library's place a moment before the end
    for (const auto& [way, name] : {std::pair{Way::CtrlQ, "Ctrl+Q"}, std::pair{Way::CloseBox, "close box"},
                                    std::pair{Way::FileQuit, "File > Quit"}, std::pair{Way::Logout, "logout"}})
        for (const char* landed : {"their save", "bytes", "empty file", "our own bytes, new date"})
            QTest::addRow("%s, %s", name, landed) << way << QString::fromLatin1(landed);
}

void TestQuitSync::testEndFindingTheFileChangedAsksNothing()
{
    // A domain added and not saved; a moment before the user ends the run, before the watcher
    // looked, something lands in the library's place. The end reads nothing and asks nothing (no
    // read's question, no notice of another computer, no failed save's question): it keeps what
    // the file does not hold in one side file, leaves the file as it came, and ends. Our own bytes
    // back under a new date are no change: the end saves over them, and keeps nothing aside.
    QFETCH(Way, way);
    QFETCH(QString, landed);
    openWindow(false);
    Globals::iCalSync = false;
    m_window->changedLocal = false;
    QString error;
    QVERIFY2(m_window->run().saveLibraryNow(&error), qPrintable(error));
    const QByteArray ours = fileBytes(Paths::libraryFile());
    LibraryData theirs = LibraryData::fromCurrent(m_window->library());
    theirs.domains[1].notes = QStringLiteral("their notes");
    addDomain(m_window, QStringLiteral("mine.example"));
    const QByteArray bytes = landed == QLatin1String("their save")
                                 ? LibraryFile::write(theirs, BlowfishCipher(AppConfig::libraryKey()))
                             : landed == QLatin1String("bytes") ? QByteArray("\x05not a library")
                             : landed == QLatin1String("empty file") ? QByteArray()
                                                                     : ours;
    replaceLibraryFile(bytes, Globals::prefModDate.addSecs(1));
    UserMessages::clearShown();

    const int code = runUntilQuit([&] { endBy(way); });
    QCOMPARE(code, 0);
    QCOMPARE(titlesShown(), QStringList());
    const QStringList sideFiles =
        QDir(Paths::prefsDir()).entryList({Paths::LibraryFileName + QStringLiteral(".unsaved-*")}, QDir::Files);
    if (bytes == ours) {
        QCOMPARE(sideFiles, QStringList());
        QVERIFY(domainNames(savedLibrary()->domains).contains(QStringLiteral("mine.example")));
        return;
    }
    QCOMPARE(fileBytes(Paths::libraryFile()), bytes);
    QCOMPARE(sideFiles.size(), 1);
    const std::optional<LibraryData> kept = libraryOnDisk(QDir(Paths::prefsDir()).filePath(sideFiles.first()));
    QVERIFY(kept);
    QVERIFY(domainNames(kept->domains).contains(QStringLiteral("mine.example")));
}

void TestQuitSync::testQuitGoesOnAfterTheNotice_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("noticeFirst"); // the watcher's read opened the notice just before the quit
    QTest::addColumn<int>("quitAfterMs");  // how long after the notice opened the quit key comes
    QTest::newRow("Ctrl+Q, nothing read") << Way::CtrlQ << false << 0;
    QTest::newRow("close box, nothing read") << Way::CloseBox << false << 0;
    QTest::newRow("Ctrl+Q under the watcher's notice") << Way::CtrlQ << true << 0;
    QTest::newRow("Ctrl+Q under the watcher's notice, after a pause") << Way::CtrlQ << true
                                                                      << int(KeyboardActivity::TypingPauseMs) + 500;
}

void TestQuitSync::testQuitGoesOnAfterTheNotice()
{
    // Another computer's save lands, with an edit of ours not saved. The watcher's read a moment
    // before the user quits keeps our edit in a side file and says so in a notice on screen, which
    // the quit goes past. A quit that finds the save first reads nothing and says nothing: it keeps
    // our edit in a side file as every end does, and ends.
    QFETCH(Way, way);
    QFETCH(bool, noticeFirst);
    QFETCH(int, quitAfterMs);
    openWindow(false);
    LibraryWatcher watcher([] { return Paths::libraryDir(); });
    m_window->run().watch(&watcher);
    landTheirSaveOverAnEditOfOurs();

    UserMessages::setTestMode(false);
    const auto testMode = qScopeGuard([] { UserMessages::setTestMode(true); });
    int notices = 0;
    bool quitAsked = !noticeFirst;
    QList<QPointer<QMessageBox>> seen;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        // The watcher's notice is listed in the window; the quit's own is a box.
        if (!quitAsked) {
            for (const QLabel* head : m_window->findChildren<QLabel*>(QStringLiteral("noticeTitle")))
                if (head->isVisible() && head->text() == UnsavedChangesKeeper::noticeTitle()) {
                    ++notices;
                    // The notice stays in the window; the user quits without closing it first.
                    quitAsked = true;
                    QTest::qWait(quitAfterMs);
                    endBy(way);
                    return;
                }
        }
        QMessageBox* box = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<QMessageBox*>(window); shown && shown->isVisible())
                box = shown;
        if (!box)
            return;
        if (!seen.contains(box)) {
            seen << box;
            notices += box->text() == UnsavedChangesKeeper::noticeTitle();
        }
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    look.start(50);
    bool readByTheWatcher = false;
    const int code = runUntilQuit([this, way, noticeFirst, &watcher, &readByTheWatcher] {
        if (noticeFirst) {
            watcher.check();
            readByTheWatcher = m_window->library().myDomains.value(1).notes == QLatin1String("their notes");
        } else {
            endBy(way);
        }
    });
    look.stop();
    QCOMPARE(code, 0);
    // The notice is the watcher's, not that of an autosave long after.
    QCOMPARE(readByTheWatcher, noticeFirst);
    QCOMPARE(notices, noticeFirst ? 1 : 0);
    QCOMPARE(savedLibrary()->domains.value(1).notes, QStringLiteral("their notes"));
    QVERIFY(!sideFileIn(Paths::prefsDir()).isEmpty());
}

void TestQuitSync::testEveryWayOfEndingReadsALibraryFoundLate_data()
{
    testEveryWayOfEndingReadsAChangeMadeElsewhereFirst_data();
}

void TestQuitSync::testEveryWayOfEndingReadsALibraryFoundLate()
{
    // The library is a link into a folder mounted after the start, which found no library and
    // runs on first-run defaults. The library turns up there, dated long before the start: the end
    // reads it before saving, or (a signal, nobody to ask) leaves it as it is, and ends.
    QFETCH(Way, way);
    QVERIFY(QDir().mkpath(Paths::prefsDir()));
    QVERIFY(QFile::link(QStringLiteral("../../Sync/library.db"), Paths::libraryFile()));
    startProgram();
    QCOMPARE(m_window->run().lastLoad().status, LoadStatus::FirstRun);
    LibraryData theirs = LibraryData::fromCurrent(m_window->library());
    for (const char* name : {"one.example", "two.example", "three.example"}) {
        qvryDomain d;
        d.name = QString::fromLatin1(name);
        d.id = QString::number(theirs.domains.size());
        theirs.domains.append(d);
    }
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("Sync"))));
    {
        QFile file(m_home->filePath(QStringLiteral("Sync/library.db")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(LibraryFile::write(theirs, BlowfishCipher(AppConfig::libraryKey())));
        file.flush();
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }

    const int code = runUntilQuit([this, way] { endBy(way); });
    QCOMPARE(code, 0);
    const std::optional<LibraryData> saved = savedLibrary();
    QVERIFY(saved);
    QCOMPARE(saved->domains.size(), theirs.domains.size());
    QVERIFY(QFileInfo(Paths::libraryFile()).isSymLink());
}

void TestQuitSync::testEveryWayOfEndingEndsTheChildren_data()
{
    QTest::addColumn<Child>("child");
    QTest::addColumn<Way>("way");
    const QList<std::pair<const char*, Child>> children = {{"WHOIS lookup", Child::WhoisLookup},
                                                           {"scan", Child::Scan}};
    const QList<std::pair<const char*, Way>> ways = {
        {"Ctrl+Q", Way::CtrlQ}, {"File > Quit", Way::FileQuit}, {"SIGTERM", Way::Term}};
    for (const auto& [childName, child] : children)
        for (const auto& [wayName, way] : ways)
            QTest::addRow("%s, %s", childName, wayName) << child << way;
}

void TestQuitSync::testEveryWayOfEndingEndsTheChildren()
{
    // A WHOIS lookup or a scan the user started waits for its whois or ping, which never answers,
    // when the program ends: that whois or ping ends with the program instead of running on alone.
    QFETCH(Child, child);
    QFETCH(Way, way);
    FakeCommands commands;
    commands.setPing(QStringLiteral("up")); // the connection check before the lookup or scan
    commands.setWhoisMode(QStringLiteral("hang"));
    openWindow(false);
    for (const QString& name : domainNames(m_window))
        commands.setPingHangsFor(name);
    m_window->domainList()->refilter();
    // No time-out may end the stand-in first.
    m_window->tmrWhoIsTimeout()->setPeriod(600000);
    Globals::timeOutWait = 600;
    const auto hung = [&commands, child] {
        return child == Child::Scan ? commands.hungPingPids() : commands.hungWhoisPids();
    };

    // The scanner's sheet is closed once its first ping runs, and the scan goes on behind it, as
    // it does for the user: the program is ended while the next ping runs.
    const qsizetype running = child == Child::Scan ? 2 : 1;
    QTimer ender;
    connect(&ender, &QTimer::timeout, this, [&] {
        if (child == Child::Scan && hung().size() == 1 && m_window->scanner()->isVisible())
            m_window->scanner()->btnClose->click();
        if (hung().size() < running)
            return;
        ender.stop();
        endBy(way);
    });
    ender.start(20);
    const int code = runUntilQuit([this, child] {
        if (child == Child::Scan) {
            m_window->ToolbarAction(QStringLiteral("Scan"));
        } else {
            m_window->boxDomains()->setListIndex(0);
            m_window->mainToolbar()->action(QStringLiteral("WhoIs"))->trigger();
        }
    });
    QCOMPARE(code, 0);
    QCOMPARE(hung().size(), running);
    for (qint64 pid : hung())
        QVERIFY2(::kill(pid_t(pid), 0) != 0, qPrintable(QString::number(pid)));
}

#include "TestQuitSync.moc"

void TestQuitSync::testEveryEndKeepsALibraryNoFileHolds_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("questionUp"); // else the question was answered "Keep Working Read-Only"
    QTest::addColumn<bool>("typed");      // notes typed while the question is up
    const QList<std::pair<const char*, Way>> whileAsked = {
        {"File > Quit", Way::FileQuit},
        {"logout", Way::Logout},
        {"logout that may not ask", Way::LogoutUnasked},
        {"session end without a save request", Way::SessionDie},
    };
    for (const auto& [name, way] : whileAsked)
        QTest::addRow("question up, %s", name) << way << true << false;
    QTest::newRow("question up, notes typed, session end") << Way::SessionDie << true << true;
    const QList<std::pair<const char*, Way>> readOnly = {
        {"close box", Way::CloseBox},
        {"File > Quit", Way::FileQuit},
        {"Ctrl+Q", Way::CtrlQ},
        {"SIGTERM", Way::Term},
        {"SIGHUP", Way::Hup},
        {"logout", Way::Logout},
        {"logout that may not ask", Way::LogoutUnasked},
        {"session end without a save request", Way::SessionDie},
    };
    for (const auto& [name, way] : readOnly)
        QTest::addRow("read-only, %s", name) << way << false << false;
}

void TestQuitSync::testEveryEndKeepsALibraryNoFileHolds()
{
    // The notes are saved; then the library file is replaced by bytes that cannot be read, and the
    // re-read asks "Could Not Be Read". The end comes while it is up, or after "Keep Working
    // Read-Only", with nothing typed since the save (or notes typed while it is up). The only good
    // copy of the library is the one in memory: the end keeps it in a side file and the log names
    // it; the file that could not be read stays as it was.
    QFETCH(Way, way);
    QFETCH(bool, questionUp);
    QFETCH(bool, typed);
    openWindow(false);
    const QByteArray unreadable = damageTheSavedLibrary();
    QVERIFY(!unreadable.isEmpty());
    const QString notes = typed ? QStringLiteral("typed while asked") : QStringLiteral("saved notes");
    // Said once, however many steps of the end look.
    const QRegularExpression kept(QStringLiteral("^No library file on disk can be read: the library and any changes "
                                                 "not saved in it were kept in the file “.+”\\.$"));
    QTest::ignoreMessage(QtWarningMsg, kept);
    QTest::failOnWarning(kept);

    bool ended = !questionUp;
    if (questionUp) {
        UserMessages::whileNextQuestionOpen([&] {
            if (typed) {
                m_window->library().myDomains[1].notes = notes;
                m_window->changed = true;
            }
            endBy(way);
            ended = true;
        });
    } else {
        UserMessages::queueAnswer(QStringLiteral("Keep Working Read-Only"));
    }
    const int code = runUntilQuit([&] {
        m_window->run().libraryChangedOnDisk();
        if (questionUp)
            return;
        QVERIFY(questionsAnswered());
        endBy(way);
    });
    QVERIFY(ended);
    QCOMPARE(code, 0);
    QCOMPARE(fileBytes(Paths::libraryFile()), unreadable);
    const QStringList sideFiles =
        QDir(Paths::prefsDir()).entryList({Paths::LibraryFileName + QStringLiteral(".unsaved-*")}, QDir::Files);
    QCOMPARE(sideFiles.size(), 1);
    verifyHoldsTheLibrary(QDir(Paths::prefsDir()).filePath(sideFiles.first()), notes);
}

void TestQuitSync::testEndAskedForThatWouldLoseTheLibraryAsks_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("questionUp"); // else the question was answered "Keep Working Read-Only"
    QTest::newRow("Ctrl+Q") << Way::CtrlQ << false;
    QTest::newRow("close box") << Way::CloseBox << false;
    QTest::newRow("File > Quit") << Way::FileQuit << false;
    QTest::newRow("logout") << Way::Logout << false;
    QTest::newRow("question up, Ctrl+Q") << Way::CtrlQ << true;
    QTest::newRow("question up, close box") << Way::CloseBox << true;
}

void TestQuitSync::testEndAskedForThatWouldLoseTheLibraryAsks()
{
    // The library file is replaced by bytes that cannot be read, the user keeps working read-only
    // and types nothing (or leaves the read's question up), and the home folder, the preferences
    // folder in it, turns read-only: no side file can be written anywhere. An end the user asks for
    // would leave no copy of the library anywhere: it asks first, and says that the whole library is
    // lost. Cancel keeps the program running with its library; the same end again, answered Quit
    // Anyway, ends it.
    QFETCH(Way, way);
    QFETCH(bool, questionUp);
    openWindow(false);
    Globals::iCalSync = false;
    const QByteArray unreadable = damageTheSavedLibrary();
    QVERIFY(!unreadable.isEmpty());
    ReadOnlyFolder readOnly(Paths::homeDir());
    if (!readOnly.mounted())
        QSKIP(qPrintable(readOnly.error()));
    const QRegularExpression notKept(QStringLiteral("^No library file on disk can be read, and the library could not "
                                                    "be kept in a side file either: .*Read-only file system"));
    // Each end says so once, the second though it looks again after its Quit Anyway.
    for (int end = 0; end < 2; ++end)
        QTest::ignoreMessage(QtWarningMsg, notKept);
    QTest::failOnWarning(notKept);

    QString explanation;
    bool runsOn = false;
    const auto endTwice = [&] {
        m_window->changedLocal = false;
        UserMessages::queueAnswer(CloseRequest::cancelCaption());
        endBy(way);
        QCOMPARE(questionsShown(CloseRequest::saveFailedTitle()), 1);
        const UserMessages::Shown question = UserMessages::lastShown();
        QCOMPARE(question.buttons, (QStringList{CloseRequest::quitAnywayCaption(), CloseRequest::cancelCaption()}));
        explanation = question.explanation;
        runsOn = !app()->isQuitting() && m_window->isVisible() && m_window->library().myDomains.size() == 4;
        UserMessages::queueAnswer(CloseRequest::quitAnywayCaption());
        endBy(way);
    };
    if (questionUp)
        UserMessages::whileNextQuestionOpen(endTwice);
    else
        UserMessages::queueAnswer(QStringLiteral("Keep Working Read-Only"));
    const int code = runUntilQuit([&] {
        m_window->run().libraryChangedOnDisk();
        if (questionUp)
            return;
        QVERIFY(questionsAnswered());
        endTwice();
    });
    QCOMPARE(code, 0);
    QVERIFY(runsOn);
    QCOMPARE(questionsShown(CloseRequest::saveFailedTitle()), 2);
    QVERIFY2(explanation.startsWith(QStringLiteral("The library file on disk cannot be read, and the library as it is "
                                                   "open here could not be kept in a side file either: ")),
             qPrintable(explanation));
    QVERIFY2(explanation.contains(QDir::toNativeSeparators(Paths::prefsDir())), qPrintable(explanation));
    QVERIFY2(explanation.endsWith(QStringLiteral("If you quit now, the whole library is lost.")),
             qPrintable(explanation));
    QCOMPARE(fileBytes(Paths::libraryFile()), unreadable);
    QVERIFY(sideFileIn(Paths::prefsDir()).isEmpty());
    QVERIFY(sideFileIn(Paths::homeDir()).isEmpty());
}

void TestQuitSync::testEndNobodyIsAskedInKeepsTheLibraryAtHome_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("homeReadOnly"); // the home folder too, else only the preferences folder
    QTest::newRow("SIGTERM") << Way::Term << false;
    QTest::newRow("SIGHUP") << Way::Hup << false;
    QTest::newRow("logout that may not ask") << Way::LogoutUnasked << false;
    QTest::newRow("session end without a save request") << Way::SessionDie << false;
    QTest::newRow("SIGTERM, home read-only too") << Way::Term << true;
    // An end the user asks for keeps it wherever one that asks nobody would, and asks nothing.
    QTest::newRow("Ctrl+Q") << Way::CtrlQ << false;
    QTest::newRow("close box") << Way::CloseBox << false;
    QTest::newRow("logout that may ask") << Way::Logout << false;
}

void TestQuitSync::testEndNobodyIsAskedInKeepsTheLibraryAtHome()
{
    // As above, the library only in memory and the preferences folder read-only. Every end keeps
    // the library in a side file in the home folder, asks nothing, and the log names it; where
    // nothing can be written there either, the log names both places and why.
    QFETCH(Way, way);
    QFETCH(bool, homeReadOnly);
    openWindow(false);
    Globals::iCalSync = false;
    const QByteArray unreadable = damageTheSavedLibrary();
    QVERIFY(!unreadable.isEmpty());
    ReadOnlyFolder readOnly(homeReadOnly ? Paths::homeDir() : Paths::prefsDir());
    if (!readOnly.mounted())
        QSKIP(qPrintable(readOnly.error()));
    const QString home = QRegularExpression::escape(QDir::toNativeSeparators(Paths::homeDir()));
    const QString prefs = QRegularExpression::escape(QDir::toNativeSeparators(Paths::prefsDir()));
    if (homeReadOnly)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^No library file on disk can be read, and the library "
                                                               "could not be kept in a side file either: .*“%1/.*“%2/")
                                                    .arg(prefs, home)));
    else
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^No library file on disk can be read: the library and "
                                                               "any changes not saved in it were kept in the file "
                                                               "“%1/%2\\.unsaved-[^/]+”\\.$")
                                                    .arg(home, QRegularExpression::escape(Paths::LibraryFileName))));
    UserMessages::queueAnswer(QStringLiteral("Keep Working Read-Only"));

    const int code = runUntilQuit([&] {
        m_window->run().libraryChangedOnDisk();
        QVERIFY(questionsAnswered());
        m_window->changedLocal = false;
        endBy(way);
    });
    QCOMPARE(code, 0);
    QVERIFY(UserMessages::shown().size() <= 1); // the read's question, and nothing at the end
    QCOMPARE(fileBytes(Paths::libraryFile()), unreadable);
    QVERIFY(sideFileIn(Paths::prefsDir()).isEmpty());
    const QString side = sideFileIn(Paths::homeDir());
    QCOMPARE(side.isEmpty(), homeReadOnly);
    if (homeReadOnly)
        return;
    QCOMPARE(QFileInfo(side).permissions() & 0x7777,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    verifyHoldsTheLibrary(side, QStringLiteral("saved notes"));
}

void TestQuitSync::testEndReadsAFileNotReadYetOnce_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("readable"); // their save, else bytes that cannot be read
    QTest::newRow("SIGTERM, their save") << Way::Term << true;
    QTest::newRow("SIGTERM, bytes that cannot be read") << Way::Term << false;
    QTest::newRow("session end, their save") << Way::SessionDie << true;
    QTest::newRow("session end, bytes that cannot be read") << Way::SessionDie << false;
}

void TestQuitSync::testEndReadsAFileNotReadYetOnce()
{
    // The library saved, nothing typed since; another computer's save (or bytes that cannot be
    // read) lands, and the program ends before it is read, asking nobody. Whether the library in
    // memory is the only copy is decided on one read of that file; the library is kept aside only
    // when the file cannot be read, and the file stays as it came.
    QFETCH(Way, way);
    QFETCH(bool, readable);
    openWindow(false);
    Globals::iCalSync = false;
    QString error;
    QVERIFY2(m_window->run().saveLibraryNow(&error), qPrintable(error));
    LibraryData theirs = LibraryData::fromCurrent(m_window->library());
    theirs.domains[1].notes = QStringLiteral("their notes");
    const QByteArray landed = readable ? LibraryFile::write(theirs, BlowfishCipher(AppConfig::libraryKey()))
                                       : QByteArray("\x05not a library");
    replaceLibraryFile(landed, Globals::prefModDate.addSecs(1));
    m_window->changedLocal = false;
    OpenCounter reads(Paths::libraryFile());
    QVERIFY(reads.watching());
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^The library was not saved as Quillory "
                                                           "ended: the file .* was changed since it was "
                                                           "last read or saved here\\.")));
    if (!readable)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^No library file on disk can be read: .* were kept")));

    const int code = runUntilQuit([&] { endBy(way); });
    QCOMPARE(code, 0);
    QCOMPARE(reads.opens(), 1);
    QCOMPARE(fileBytes(Paths::libraryFile()), landed);
    QCOMPARE(sideFileIn(Paths::prefsDir()).isEmpty(), readable);
}

void TestQuitSync::testQuitsLastQuestionIsDecidedAgainAfterIt_data()
{
    QTest::addColumn<QString>("meanwhile"); // what happens while the question is up
    QTest::newRow("session end without a save request") << QStringLiteral("session end");
    QTest::newRow("logout that may not ask") << QStringLiteral("logout");
    QTest::newRow("the folder made writable, Quit Anyway") << QStringLiteral("writable");
    QTest::newRow("the folder made writable, the library file removed, Quit Anyway")
        << QStringLiteral("writable removed");
}

void TestQuitSync::testQuitsLastQuestionIsDecidedAgainAfterIt()
{
    // The library file cannot be read, the user keeps working read-only, and the home folder (the
    // preferences folder in it) is read-only: Ctrl+Q asks "Could Not Be Saved", its last question.
    // The folder is made writable again meanwhile (and the library file removed), and the session
    // ends while that question is up (the user away), or the user answers "Quit Anyway": the end
    // looks again and keeps the library in the preferences folder.
    QFETCH(QString, meanwhile);
    const bool writable = meanwhile.startsWith(QLatin1String("writable"));
    const bool removed = meanwhile.endsWith(QLatin1String("removed"));
    std::unique_ptr<ReadOnlyFolder> readOnly;
    QString why;
    const QByteArray unreadable = openWithTheLibraryUnreadable(readOnly, Paths::homeDir(), &why);
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(!unreadable.isEmpty());
    UserMessages::queueAnswer(QStringLiteral("Keep Working Read-Only"));

    bool asked = false;
    const int code = runUntilQuit([&] {
        m_window->run().libraryChangedOnDisk();
        QVERIFY(questionsAnswered());
        m_window->changedLocal = false;
        UserMessages::whileNextQuestionOpen([&] {
            asked = true;
            readOnly.reset();
            if (!writable) {
                endBy(meanwhile == QLatin1String("logout") ? Way::LogoutUnasked : Way::SessionDie);
                return;
            }
            if (removed)
                QVERIFY(QFile::remove(Paths::libraryFile()));
        });
        if (writable)
            UserMessages::queueAnswer(CloseRequest::quitAnywayCaption());
        endBy(Way::CtrlQ);
    });
    QCOMPARE(code, 0);
    QVERIFY(asked);
    QCOMPARE(questionsShown(CloseRequest::saveFailedTitle()), 1);
    if (removed)
        QVERIFY(!QFileInfo::exists(Paths::libraryFile()));
    else
        QCOMPARE(fileBytes(Paths::libraryFile()), unreadable);
    const QString side = sideFileIn(Paths::prefsDir());
    QVERIFY(!side.isEmpty());
    verifyHoldsTheLibrary(side, QStringLiteral("saved notes"));
}

void TestQuitSync::testQuitLooksAgainAfterTheWindowFilesQuestion_data()
{
    QTest::addColumn<bool>("removed"); // the library file, else another computer's unreadable save over it
    QTest::newRow("library file removed") << true;
    QTest::newRow("unreadable save landed") << false;
}

void TestQuitSync::testQuitLooksAgainAfterTheWindowFilesQuestion()
{
    // The library is saved; a folder in the window file's place: the quit asks about the window's
    // place and size. While it is up, the library file goes (or another computer's save that cannot
    // be read lands over it). After "Quit Anyway" the library open here is the only copy: the quit
    // looks again and keeps it in a side file before the program ends.
    QFETCH(bool, removed);
    openWindow(false);
    Globals::iCalSync = false;
    m_window->library().myDomains[1].notes = QStringLiteral("saved notes");
    QString error;
    QVERIFY2(m_window->run().saveLibraryNow(&error), qPrintable(error));
    m_window->changedLocal = true;
    QFile::remove(Paths::windowFile());
    QVERIFY(QDir().mkpath(Paths::windowFile()));
    UserMessages::queueAnswer(CloseRequest::quitAnywayCaption());

    const int code = runUntilQuit([&] {
        UserMessages::whileNextQuestionOpen([&] {
            if (removed)
                QVERIFY(QFile::remove(Paths::libraryFile()));
            else
                replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(1));
        });
        endBy(Way::CtrlQ);
    });
    QCOMPARE(code, 0);
    QCOMPARE(questionsShown(CloseRequest::windowFileFailedTitle()), 1);
    const QString side = sideFileIn(Paths::prefsDir());
    QVERIFY(!side.isEmpty());
    verifyHoldsTheLibrary(side, QStringLiteral("saved notes"));
}

void TestQuitSync::testQuitNamesTheSideFileThatHoldsTheLibrary()
{
    // Notes typed, not saved; the library file is replaced by bytes that cannot be read, and the
    // user keeps working read-only: the autosave keeps the library in a side file. The home folder
    // then turns read-only. The quit cannot save and can write no other side file, but the one
    // written before holds the library as it is: nothing is lost, so the quit asks nothing and the
    // log names that file.
    std::unique_ptr<ReadOnlyFolder> readOnly;
    const QByteArray unreadable = openWithTheLibraryUnreadable(readOnly, {}, nullptr);
    QVERIFY(!unreadable.isEmpty());
    m_window->library().myDomains[1].notes = QStringLiteral("typed notes");
    m_window->changed = true;
    m_window->changedLocal = false;
    UserMessages::queueAnswer(QStringLiteral("Keep Working Read-Only"));
    QString side;

    const int code = runUntilQuit([&] {
        m_window->run().libraryChangedOnDisk();
        QVERIFY(questionsAnswered());
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("what is open here is kept in the file “.*\\.unsaved-")));
        m_window->tmrWrite_Action();
        side = sideFileIn(Paths::prefsDir());
        readOnly = std::make_unique<ReadOnlyFolder>(Paths::homeDir());
        if (side.isEmpty() || !readOnly->mounted()) {
            QCoreApplication::exit(GaveUp);
            return;
        }
        UserMessages::clearShown();
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("No library file on disk can be read: the library and any "
                                                       "changes not saved in it were kept in the file “%1”.")
                                            .arg(QDir::toNativeSeparators(side))));
        endBy(Way::CtrlQ);
    });
    if (readOnly && !readOnly->mounted())
        QSKIP(qPrintable(readOnly->error()));
    QVERIFY(!side.isEmpty());
    QCOMPARE(code, 0);
    QCOMPARE(questionsShown(CloseRequest::saveFailedTitle()), 0);
    readOnly.reset();
    QCOMPARE(
        QDir(Paths::prefsDir()).entryList({Paths::LibraryFileName + QStringLiteral(".unsaved-*")}, QDir::Files).size(),
        1);
    verifyHoldsTheLibrary(side, QStringLiteral("typed notes"));
    QCOMPARE(fileBytes(Paths::libraryFile()), unreadable);
}

void TestQuitSync::testSaveRequestKeepsALibraryNoFileHolds_data()
{
    QTest::addColumn<bool>("homeReadOnly"); // the home folder too, else only the preferences folder
    QTest::addColumn<bool>("endsSession");  // a logout's save request, else a checkpoint
    QTest::newRow("checkpoint") << false << false;
    QTest::newRow("logout that may not ask") << false << true;
    QTest::newRow("checkpoint, nothing writable") << true << false;
    QTest::newRow("logout that may not ask, nothing writable") << true << true;
}

void TestQuitSync::testSaveRequestKeepsALibraryNoFileHolds()
{
    // The library file cannot be read and the user keeps working read-only; the preferences folder
    // (or the whole home folder) is read-only. A save request of the session manager keeps the
    // library in the home folder, once while it stays as it is, and answers success; where nothing
    // can be written it answers failure, so the manager knows the library is in no file.
    QFETCH(bool, homeReadOnly);
    QFETCH(bool, endsSession);
    std::unique_ptr<ReadOnlyFolder> readOnly;
    QString why;
    const QByteArray unreadable =
        openWithTheLibraryUnreadable(readOnly, homeReadOnly ? Paths::homeDir() : Paths::prefsDir(), &why);
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(!unreadable.isEmpty());
    UserMessages::queueAnswer(QStringLiteral("Keep Working Read-Only"));
    QList<bool> answers;

    const int code = runUntilQuit([&] {
        m_window->run().libraryChangedOnDisk();
        QVERIFY(questionsAnswered());
        m_window->changedLocal = false;
        answers << app()->commitSession(false, endsSession);
        answers << app()->commitSession(false, endsSession);
        QCoreApplication::exit(0);
    });
    QCOMPARE(code, 0);
    QCOMPARE(answers, (QList<bool>{!homeReadOnly, !homeReadOnly}));
    QCOMPARE(fileBytes(Paths::libraryFile()), unreadable);
    const QStringList sideFiles =
        QDir(Paths::homeDir()).entryList({Paths::LibraryFileName + QStringLiteral(".unsaved-*")}, QDir::Files);
    QCOMPARE(sideFiles.size(), homeReadOnly ? 0 : 1);
    if (!homeReadOnly)
        verifyHoldsTheLibrary(QDir(Paths::homeDir()).filePath(sideFiles.first()), QStringLiteral("saved notes"));
}

void TestQuitSync::testEndDuringTheConversionQuestionKeepsNoSecondCopy()
{
    // The library file is replaced by bytes that cannot be read, and there is data of an older
    // version: the user starts a new library from it. The library open here is kept in a side file
    // first, the unreadable file set aside, and the older data converted into a new library file;
    // the session ends while the conversion asks whether to delete the older data. The converted
    // file is there and can be read: the end neither says otherwise nor writes a second side file.
    std::unique_ptr<ReadOnlyFolder> noFolder;
    QVERIFY(!openWithTheLibraryUnreadable(noFolder, {}, nullptr).isEmpty());
    const QString base = QDir(m_home->path()).relativeFilePath(Paths::legacyDataDir());
    QByteArray settings;
    for (int i = 1; i <= 13; ++i)
        settings += QByteArray("\n");
    m_home->writeFile(base + QStringLiteral("/.data"), settings);
    m_home->writeFile(base + QStringLiteral("/.vxdma"), "header\nold.example\n\n\n\n\n\n\nnote\n");
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^No library file on disk can be read")));
    UserMessages::queueAnswer(QStringLiteral("Start a New Library…"));
    UserMessages::queueAnswer(QStringLiteral("Start New Library"));
    bool asked = false;
    // The read's question, its confirmation, then the conversion's.
    UserMessages::whileNextQuestionOpen([&] {
        UserMessages::whileNextQuestionOpen([&] {
            UserMessages::whileNextQuestionOpen([&] {
                asked = true;
                endBy(Way::SessionDie);
            });
        });
    });

    const int code = runUntilQuit([&] { m_window->run().libraryChangedOnDisk(); });
    QCOMPARE(code, 0);
    QVERIFY(asked);
    QCOMPARE(questionsShown(LegacyConverter::QuestionMessage), 1);
    const QStringList sideFiles =
        QDir(Paths::prefsDir()).entryList({Paths::LibraryFileName + QStringLiteral(".unsaved-*")}, QDir::Files);
    QCOMPARE(sideFiles.size(), 1);
    verifyHoldsTheLibrary(QDir(Paths::prefsDir()).filePath(sideFiles.first()), QStringLiteral("saved notes"));
    QVERIFY(libraryOnDisk(Paths::libraryFile()));
}

void TestQuitSync::testQuitTellsOfTheFileThatIsThereNow()
{
    // The library file cannot be read, the user keeps working read-only and types notes; the home
    // folder, the preferences folder in it, is read-only. Then a library that can be read is moved over the file (a
    // backup put back). The quit can neither read it in (the notes could be kept nowhere) nor save
    // over it: its question says so, not that the file there cannot be read.
    std::unique_ptr<ReadOnlyFolder> readOnly;
    QString why;
    const QByteArray unreadable = openWithTheLibraryUnreadable(readOnly, Paths::homeDir(), &why);
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(!unreadable.isEmpty());
    LibraryData putBack = LibraryData::fromCurrent(m_window->library());
    putBack.domains[1].notes = QStringLiteral("put back");
    const QByteArray good = LibraryFile::write(putBack, BlowfishCipher(AppConfig::libraryKey()));
    UserMessages::queueAnswer(QStringLiteral("Keep Working Read-Only"));
    QString explanation;

    const int code = runUntilQuit([&] {
        m_window->run().libraryChangedOnDisk();
        QVERIFY(questionsAnswered());
        m_window->library().myDomains[1].notes = QStringLiteral("typed notes");
        m_window->changed = true;
        m_window->changedLocal = false;
        readOnly.reset();
        replaceLibraryFile(good, Globals::prefModDate.addSecs(2));
        readOnly = std::make_unique<ReadOnlyFolder>(Paths::homeDir());
        UserMessages::clearShown();
        UserMessages::queueAnswer(CloseRequest::cancelCaption());
        endBy(Way::CtrlQ);
        if (questionsShown(CloseRequest::saveFailedTitle()) == 1)
            explanation = UserMessages::lastShown().explanation;
        UserMessages::queueAnswer(CloseRequest::quitAnywayCaption());
        endBy(Way::CtrlQ);
    });
    QVERIFY(readOnly->mounted());
    QCOMPARE(code, 0);
    QVERIFY2(!explanation.isEmpty(), qPrintable(explanation));
    QVERIFY2(!explanation.contains(QStringLiteral("could not be read:")), qPrintable(explanation));
    QVERIFY2(!explanation.contains(QStringLiteral("cannot be read")), qPrintable(explanation));
    QVERIFY2(explanation.contains(QStringLiteral("was changed since it was last read or saved here")),
             qPrintable(explanation));
    QCOMPARE(fileBytes(Paths::libraryFile()), good);
}

void TestQuitSync::testReadWhileTheQuitAsksNamesTheQuitsSideFile()
{
    // The library file cannot be read, the user keeps working read-only and types notes; a folder
    // is in the window file's place. Ctrl+Q: the library as it is now goes to a side file, and the
    // quit asks about the window's place and size. While it asks, another computer's save that
    // can be read comes and is read in. What was open here is just what the quit kept a moment
    // ago: the notice names that file, and no second copy is written. The quit is called off.
    std::unique_ptr<ReadOnlyFolder> noFolder;
    QVERIFY(!openWithTheLibraryUnreadable(noFolder, {}, nullptr).isEmpty());
    LibraryData theirs = LibraryData::fromCurrent(m_window->library());
    theirs.domains[1].notes = QStringLiteral("their notes");
    const QByteArray landed = LibraryFile::write(theirs, BlowfishCipher(AppConfig::libraryKey()));
    const QStringList pattern{Paths::LibraryFileName + QStringLiteral(".unsaved-*")};
    auto sideFiles = [&pattern] { return QDir(Paths::prefsDir()).entryList(pattern, QDir::Files); };
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^No library file on disk can be read: .* "
                                                                         "were kept in the file “.+”\\.$")));
    UserMessages::queueAnswer(QStringLiteral("Keep Working Read-Only"));
    QStringList before;
    QStringList whileAsked;
    QString told;

    const int code = runUntilQuit([&] {
        m_window->run().libraryChangedOnDisk();
        QVERIFY(questionsAnswered());
        before = sideFiles();
        m_window->library().myDomains[1].notes = QStringLiteral("typed notes");
        m_window->changed = true;
        m_window->changedLocal = true;
        QFile::remove(Paths::windowFile());
        QDir().mkpath(Paths::windowFile());
        UserMessages::clearShown();
        UserMessages::whileNextQuestionOpen([&] {
            whileAsked = sideFiles();
            replaceLibraryFile(landed, Globals::prefModDate.addSecs(2));
            m_window->run().libraryChangedOnDisk();
            told = UserMessages::lastShown().explanation;
        });
        UserMessages::queueAnswer(CloseRequest::cancelCaption());
        endBy(Way::CtrlQ);
        QCoreApplication::exit(0);
    });
    QCOMPARE(code, 0);
    QCOMPARE(questionsShown(CloseRequest::windowFileFailedTitle()), 1);
    QCOMPARE(whileAsked.size(), before.size() + 1);
    QString quits;
    for (const QString& name : std::as_const(whileAsked))
        if (!before.contains(name))
            quits = QDir(Paths::prefsDir()).filePath(name);
    verifyHoldsTheLibrary(quits, QStringLiteral("typed notes"));
    QCOMPARE(sideFiles(), whileAsked);
    QVERIFY2(told.contains(QDir::toNativeSeparators(quits)), qPrintable(told));
    QCOMPARE(m_window->library().myDomains[1].notes, QStringLiteral("their notes"));
}
