/*
 * Opens each of the program's windows on a real X server that main starts, then reads back through
 * the xprop tool the title the window system holds for it and compares that with the row's title.
 * main starts the server before the application connects to a display and sets s_onX only when
 * there is a display and xprop is on PATH; without both, init skips every row. Each row gets a
 * fresh temporary HOME, start values for the globals and a new main window, and open shows the
 * row's window and waits for it. cleanup closes whatever else is visible and deletes the main
 * window before the HOME goes.
 */
#include "app/App.h"
#include "csv/winExportDomainList.h"
#include "mainwindow/winMain.h"
#include "prefs/winLogin.h"
#include "prefs/winPrefs.h"
#include "scanner/winLog.h"
#include "services/winAbout.h"
#include "store/Globals.h"
#include "support/ChildProcess.h"
#include "support/TempHome.h"
#include "support/XServer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

// Set once in main before any test runs; false makes init skip every row.
bool s_onX = false;

// The title the window system holds for the window, as a window manager would draw it.
QString shownTitle(QWidget* window)
{
    // Flushes pending requests to the X server, so xprop reads the title just set and not an
    // earlier one.
    QGuiApplication::sync();
    QProcess xprop;
    endWithTheTest(xprop);
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"),
                 QString::number(window->winId()),
                 QStringLiteral("-notype"),
                 QStringLiteral("_NET_WM_NAME")});
    // On a timeout this text matches no expected title, so the caller's QTRY_COMPARE retries and
    // then fails showing it.
    if (!xprop.waitForFinished(10000))
        return QStringLiteral("(xprop did not answer)");
    // _NET_WM_NAME = "title"
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    // Text after the first quote minus its last character: `_NET_WM_NAME = "Scanner Log"` gives
    // Scanner Log; output with no quote (the property unset) is returned whole.
    const qsizetype first = out.indexOf(QLatin1Char('"'));
    return first < 0 ? out : out.mid(first + 1).chopped(1);
}

} // namespace

// Every window's title bar reads the window's own title, with nothing added.
class TestWindowTitles : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempHome> m_home;
    winMain* m_main = nullptr;

    // Rows carry these as int in the data table; the test casts them back.
    enum Window
    {
        Main,
        MainInDropbox,
        Preferences,
        Login,
        About,
        ScannerLog,
        Export
    };

    QWidget* open(Window which)
    {
        QWidget* window = nullptr;
        switch (which) {
        case Main:
        case MainInDropbox:
            // The two main-window rows differ only in this flag, and the expected title gains a
            // bracketed suffix when it is set.
            m_main->useDropbox = which == MainInDropbox;
            m_main->show();
            m_main->activateWindow();
            // The main window counts as open only once it is active, the others once exposed;
            // nullptr fails the QVERIFY in the test.
            return QTest::qWaitForWindowActive(m_main) ? m_main : nullptr;
        case Preferences:
            window = winPrefs::instance();
            break;
        case Login:
            window = winLogin::instance(m_main);
            break;
        case About:
            window = winAbout::instance();
            break;
        case ScannerLog:
            window = winLog::instance(m_main->scannerLog, m_main);
            break;
        case Export:
            window = winExportDomainList::instance(m_main);
            break;
        }
        window->show();
        return QTest::qWaitForWindowExposed(window) ? window : nullptr;
    }

private Q_SLOTS:
    void init()
    {
        if (!s_onX)
            QSKIP("Needs Xvfb and xprop to read the titles back from an X server");
        m_home = std::make_unique<TempHome>();
        Globals::resetToStartValues();
        m_main = new winMain;
    }

    void cleanup()
    {
        // Closes the other windows the row opened before the main window, which some of them were
        // given as parent, is deleted.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != m_main && w->isVisible())
                w->close();
        delete m_main;
        m_main = nullptr;
        // Runs the deleteLater calls posted by those closes now, before the temporary HOME is
        // removed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_home.reset();
    }

    void testTitleBarShowsTheWindowsOwnTitle_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("title");

        QTest::newRow("main window") << int(Main) << QStringLiteral("Quillory");
        QTest::newRow("main window, library in Dropbox") << int(MainInDropbox) << QStringLiteral("Quillory [Dropbox]");
        QTest::newRow("preferences") << int(Preferences) << QStringLiteral("Preferences");
        QTest::newRow("login") << int(Login) << QStringLiteral("Login");
        QTest::newRow("about") << int(About) << QStringLiteral("About Quillory");
        QTest::newRow("scanner log") << int(ScannerLog) << QStringLiteral("Scanner Log");
        QTest::newRow("CSV export") << int(Export) << QStringLiteral("Export Domain List");
    }

    void testTitleBarShowsTheWindowsOwnTitle()
    {
        QFETCH(int, window);
        QFETCH(QString, title);

        QWidget* shown = open(Window(window));
        QVERIFY(shown);
        QTRY_COMPARE(shownTitle(shown), title);
    }
};

int main(int argc, char* argv[])
{
    // Before the application connects to a display. A real X server, so the titles are read back
    // from the window system itself: the title bar shows what the platform makes of a title.
    XServer x;
    if (x.failed())
        return 1;
    s_onX = !x.display().isEmpty() && !QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty();
    if (s_onX) {
        // Forces the X platform plugin so the windows go to the server just started.
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", x.display());
    }
    App app(argc, argv);
    TestWindowTitles test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestWindowTitles.moc"
