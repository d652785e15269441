#include "support/ChildProcess.h"
#include "support/XKeys.h"
#include "support/XServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <X11/Xlib.h>

#include <csignal>
#include <unistd.h>

// What the tests on a real X server stand on: the window manager has taken charge before a test
// maps a window, a window it lost is asked for again, and no program the harness started can
// hold a test for good.
namespace {

// The process ID of this program's child running program, 0 when there is none.
pid_t childRunning(const QByteArray& program)
{
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile file(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...
        const QByteArray stat = file.readAll();
        const QList<QByteArray> after = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (stat.contains('(' + program + ')') && after.size() > 1 && after.at(1).toInt() == getpid())
            return entry.toInt();
    }
    return 0;
}

// The window withdrawn, as a program that hides it says so (ICCCM's synthetic UnmapNotify).
void sayWithdrawn(QWidget* window)
{
    Display* dpy = XOpenDisplay(nullptr);
    QVERIFY(dpy);
    XEvent event{};
    event.xunmap.type = UnmapNotify;
    event.xunmap.event = DefaultRootWindow(dpy);
    event.xunmap.window = Window(window->winId());
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

} // namespace

class TestRealXHarness : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!XKeys::available())
            QSKIP("no X server (Xvfb)");
    }

    void testWindowTheManagerLostIsMappedAgain()
    {
        // Openbox has the window's map request, and behind it word that the window was withdrawn
        // (as a hide() just after a show() sends): it drops the window, which never shows. The
        // harness sees the window still unmapped once openbox has dealt with a later one of its
        // own, and maps it again.
        WindowManager manager(QStringLiteral("openbox"));
        if (!manager.running())
            QSKIP("openbox is not installed, or did not start");
        const pid_t openbox = childRunning("openbox");
        QVERIFY(openbox > 0);
        QWidget window;
        window.resize(300, 200);
        kill(openbox, SIGSTOP);
        window.show();
        XKeys::settle();
        sayWithdrawn(&window);
        kill(openbox, SIGCONT);
        QVERIFY(QTest::qWaitForWindowExposed(&window, 20000));
        QTRY_VERIFY(window.frameGeometry().size() != window.size());
    }

    void testProgramDeafToSigtermIsKilled()
    {
        // A program that ignores SIGTERM (a window manager stuck at its start does as much).
        const QString started = m_dir.filePath(QStringLiteral("started"));
        ChildProcess deaf;
        QVERIFY(deaf.start("/bin/sh", {"-c", "trap '' TERM; : > \"$0\"; exec sleep 100", QFile::encodeName(started)}));
        QTRY_VERIFY(QFile::exists(started));
        QElapsedTimer stopping;
        stopping.start();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not end within 500 ms of SIGTERM")));
        QVERIFY(deaf.stop(500));
        QVERIFY2(stopping.elapsed() < 5000, qPrintable(QString::number(stopping.elapsed())));
        QVERIFY(!deaf.running());
    }

private:
    QTemporaryDir m_dir;
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestRealXHarness, QApplication>(argc, argv);
}

#include "TestRealXHarness.moc"
