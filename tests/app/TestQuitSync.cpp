#include "app/App.h"
#include "calendar/CalendarSync.h"
#include "mainwindow/TestwinMainRunFixture.h"
#include "mainwindow/winMain.h"
#include "mainwindow/MainWindowLink.h"
#include "mainwindow/winMainRun.h"
#include "platform/ALCalendarItem.h"
#include "platform/ALCalendarKit.h"
#include "platform/ALLocalCalendarStore.h"
#include "platform/Menu.h"
#include "platform/Paths.h"
#include "platform/UserMessages.h"
#include "store/CloseRequest.h"
#include "store/Globals.h"
#include "support/TempHome.h"

#include <QAction>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <memory>

namespace {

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
    TrayQuit,
    Term,
    Hup,
    Logout,
    LogoutUnasked,
};

} // namespace

Q_DECLARE_METATYPE(Way)

// Every way the real program ends through the main window's close request runs the calendar sync
// once, with the real App, the real main window and the .ics files on disk.
class TestQuitSync : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void testEveryWayOfEndingSyncsOnce_data();
    void testEveryWayOfEndingSyncsOnce();
    void testKeepScanningCallsTheSignalOff();

private:
    std::unique_ptr<TempHome> m_home;
    QPointer<winMain> m_window;
    SheetCounter m_sheets;

    static App* app() { return App::instance(); }
    // The real main window with two dated domains and one without a date, linked to the App as
    // the program links it.
    void openWindow(bool scannerOn);
    // Runs the program's own loop until the quit ends it; answers the exit code (GaveUp: stopped).
    static int runUntilQuit(const std::function<void()>& trigger);
    static constexpr int GaveUp = 7;
    static constexpr int RanOn = 5;
    static QStringList eventTitles();
};

void TestQuitSync::init()
{
    m_home = std::make_unique<TempHome>();
    ALCalendarKit::resetForTests();
    UserMessages::clearShown();
    m_sheets.shown = 0;
}

void TestQuitSync::cleanup()
{
    // The next row is the next run of the program.
    app()->setQuitting(false);
    app()->setMainWindow({});
    delete m_window.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ALCalendarKit::resetForTests();
    m_home.reset();
}

void TestQuitSync::openWindow(bool scannerOn)
{
    Globals::resetToStartValues();
    Globals::currentVersion = 3.0;
    App::MainWindowLink link = mainWindowAppLink();
    app()->setMainWindow(link);
    m_window = new winMain;
    m_window->run().makerServer = [] { return QUrl(); };
    m_window->show();
    m_window->Event_Open();
    link.window = m_window;
    app()->setMainWindow(link);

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
    QTest::newRow("SIGTERM, scanner on") << Way::Term << true << true;
    QTest::newRow("SIGHUP") << Way::Hup << false << false;
    QTest::newRow("logout") << Way::Logout << false << false;
    QTest::newRow("logout, scanner on") << Way::Logout << true << true;
    QTest::newRow("logout that may not ask, scanner on") << Way::LogoutUnasked << true << false;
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

    const int code = runUntilQuit([this, way] {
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
        case Way::TrayQuit:
            // With the scanner on the close box only hides the window; the tray's menu, which
            // carries the application's Quit item, then ends the program.
            m_window->windowHandle()->close();
            QVERIFY(m_window->isHidden());
            QCOMPARE(m_sheets.shown, 0);
            Menu::instance()->item(QStringLiteral("FileQuit"))->trigger();
            break;
        case Way::Term:
            ::raise(SIGTERM);
            break;
        case Way::Hup:
            ::raise(SIGHUP);
            break;
        case Way::Logout:
            QVERIFY(app()->commitSession(true));
            break;
        case Way::LogoutUnasked:
            // Nobody may be asked: the session has the data saved, then ends the program with its quit.
            QVERIFY(app()->commitSession(false));
            QCoreApplication::quit();
            break;
        }
    });
    app()->removeEventFilter(&m_sheets);
    QCOMPARE(code, 0);

    QCOMPARE(m_sheets.shown, 1);
    QCOMPARE(eventTitles(),
             (QStringList{"one.example Expires|2027-05-01", "two.example Expires|2028-01-31"}));
    int questions = 0;
    for (const UserMessages::Shown& shown : UserMessages::shown())
        questions += shown.title == CloseRequest::scannerQuestion();
    QCOMPARE(questions, asked ? 1 : 0);
    QVERIFY(QFileInfo::exists(Paths::libraryFile()));
    // The session that may not ask ends the program without closing the window first.
    QCOMPARE(m_window->isVisible(), way == Way::LogoutUnasked);
}

void TestQuitSync::testKeepScanningCallsTheSignalOff()
{
    // "Keep Scanning" answers a SIGTERM as it answers File > Quit: the program runs on, unsynced.
    openWindow(true);
    UserMessages::queueAnswer(CloseRequest::keepScanningCaption());
    app()->installEventFilter(&m_sheets);
    QTimer watch;
    const int code = runUntilQuit([&watch] {
        ::raise(SIGTERM);
        // Once the question has been answered, the program should still be running.
        QObject::connect(&watch, &QTimer::timeout, [&watch] {
            if (UserMessages::shown().isEmpty())
                return;
            watch.stop();
            QTimer::singleShot(0, [] { QCoreApplication::exit(RanOn); });
        });
        watch.start(5);
    });
    app()->removeEventFilter(&m_sheets);
    QCOMPARE(code, int(RanOn));
    QCOMPARE(UserMessages::lastShown().title, CloseRequest::scannerQuestion());
    QCOMPARE(m_sheets.shown, 0);
    QVERIFY(eventTitles().isEmpty());
    QVERIFY(m_window->isVisible());
    QVERIFY(!app()->isQuitting());
}

int main(int argc, char* argv[])
{
    App app(argc, argv);
    app.watchTerminationSignals();
    TestQuitSync test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestQuitSync.moc"
