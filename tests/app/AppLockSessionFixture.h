#pragma once

#include "app/LockedLibrary.h"
#include "platform/Paths.h"
#include "support/ChildProcess.h"
#include "support/SessionManagerPeer.h"
#include "support/TempHome.h"
#include "support/XKeys.h"
#include "support/XServer.h"
#include "support/XWindows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <memory>
#include <optional>

// What the tests of the real program at its idle lock, a process of its own, stand on: the
// program on the test's X server, in a session run by the test's session manager, its window
// locked by the idle lock with a question waiting behind the login (another computer's save that
// cannot be read). The idle lock comes after a real minute, so each program has one row.
class AppLockSessionFixture
{
protected:
    // For the test's initTestCase().
    void setUpRun()
    {
        if (!XKeys::available())
            QSKIP("no X server (Xvfb) to send real keys through");
        m_peer = std::make_unique<SessionManagerPeer>();
        QVERIFY(!m_peer->address().isEmpty());
    }

    static QByteArray libraryBytes()
    {
        QFile file(Paths::libraryFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The row's end (the session's die, else Escape at the login) under the window manager named
    // (none for an empty name).
    void endAtTheLockWithAQuestionWaiting(const QString& manager, bool die)
    {
        std::optional<WindowManager> windowManager;
        if (!manager.isEmpty()) {
            windowManager.emplace(manager);
            QVERIFY2(windowManager->running(), qPrintable(manager));
        }
        TempHome home;
        home.writeFile(QDir(home.path()).relativeFilePath(Paths::libraryFile()), lockedLibrary());
        QProcess app;
        QVERIFY(start(app, home));
        const auto ended = qScopeGuard([&app] {
            if (app.state() != QProcess::NotRunning) {
                app.kill();
                app.waitForFinished(5000);
            }
        });

        // The start's login, given the password.
        QTRY_VERIFY_WITH_TIMEOUT(XWindows::shown(QStringLiteral("Login")), 20000);
        QTest::qWait(500);
        XKeys::type(QStringLiteral("Secret"));
        XKeys::key(QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(!XWindows::shown(QStringLiteral("Login")), 20000);
        // A minute later, the idle lock's.
        QTRY_VERIFY_WITH_TIMEOUT(XWindows::shown(QStringLiteral("Login")), 120000);

        // Another computer's save that cannot be read. The program's watcher finds it within a few
        // seconds, looks at it a few times, then waits to ask until the unlock; nothing outside
        // the program marks that moment, so the test gives it a while.
        const QByteArray unreadable("not a library");
        home.writeFile(QDir(home.path()).relativeFilePath(Paths::libraryFile() + QStringLiteral(".incoming")),
                       unreadable);
        QVERIFY(QFile::remove(Paths::libraryFile()));
        QVERIFY(QFile::rename(Paths::libraryFile() + QStringLiteral(".incoming"), Paths::libraryFile()));
        QTest::qWait(12000);
        QCOMPARE(app.state(), QProcess::Running);
        QVERIFY(XWindows::shown(QStringLiteral("Login")));

        if (die)
            m_peer->die();
        else
            XKeys::key(QStringLiteral("Escape"));
        // The end writes a side file and syncs it to disk: on a machine busy with other programs'
        // writes that alone can take many seconds.
        QVERIFY(app.waitForFinished(60000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QCOMPARE(libraryBytes(), unreadable);
    }

    // The real program in the temporary HOME on the test's X server, in the test's session.
    bool start(QProcess& app, const TempHome& home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString runtime = home.filePath(QStringLiteral("run"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.remove(QStringLiteral("XAUTHORITY"));
        env.insert(QStringLiteral("SESSION_MANAGER"), QString::fromLatin1(m_peer->address()));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        endWithTheTest(app);
        app.start(QStringLiteral(QT_TESTCASE_BUILDDIR "/../quillory"), {});
        return app.waitForStarted() && m_peer->waitForClient();
    }

    std::unique_ptr<SessionManagerPeer> m_peer;
};
