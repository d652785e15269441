#pragma once

// The real program, a process of its own on the test's X server, over a library file that
// another program replaces while it runs: what the tests of files landing in the library's place
// share.

#include "app/LibraryNames.h"
#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/Paths.h"
#include "store/LibraryFile.h"
#include "support/ChildProcess.h"
#include "support/FakeCommands.h"
#include "support/SessionManagerPeer.h"
#include "support/TempHome.h"
#include "support/XKeys.h"
#include "support/XServer.h"
#include "support/XWindows.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <optional>

#include <sys/stat.h>

constexpr char TypedName[] = "seven.example";

inline QByteArray libraryOf(const QStringList& names, const QString& notes, bool lookUpNew = false)
{
    LibraryData data;
    data.version = 3.0;
    data.autoGetWhoIs = lookUpNew;
    data.domains.append(qvryDomain{});
    for (const QString& name : names) {
        qvryDomain d;
        d.name = name;
        d.id = QString::number(data.domains.size());
        d.active = true;
        d.notes = notes;
        data.domains.append(d);
    }
    return LibraryFile::write(data, BlowfishCipher(AppConfig::libraryKey()));
}

// Writes bytes under a name of their own beside the library file, in folder (the library's
// folder, or another way into it), to be renamed over it later.
inline QString putBeside(const QString& folder, const QByteArray& bytes, int number = 0)
{
    const QString incoming =
        QDir(folder).filePath(Paths::LibraryFileName + QStringLiteral(".incoming-%1").arg(number));
    QFile file(incoming);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return {};
    return incoming;
}

// Renames what putBeside wrote over the library file, as a sync client does.
inline bool renameOver(const QString& incoming)
{
    const QString library = QDir(QFileInfo(incoming).path()).filePath(Paths::LibraryFileName);
    return !incoming.isEmpty()
           && ::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(library).constData()) == 0;
}

// A new file with bytes renamed over the library's.
inline void putInPlace(const QByteArray& bytes)
{
    QVERIFY(renameOver(putBeside(QFileInfo(Paths::libraryFile()).path(), bytes)));
}

// The side files the program kept a library in, in folder.
inline QStringList sideFilesIn(const QString& folder)
{
    const QString prefix = Paths::LibraryFileName + QStringLiteral(".unsaved-");
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (name.startsWith(prefix))
            found << QDir(folder).filePath(name);
    return found;
}

// Bytes no program wrote as a library, the same in each run.
inline QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator random(7);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

inline bool ownerOnly(const QString& path)
{
    struct stat file{};
    return ::stat(QFile::encodeName(path).constData(), &file) == 0 && (file.st_mode & 07777) == 0600;
}

// One run of the real program in a home folder of its own.
struct LandedRun
{
    TempHome home;
    FakeCommands commands; // whois and ping: a domain typed is looked up where the library says so
    SessionManagerPeer peer;
    std::optional<WindowManager> manager;
    QProcess app;
    WId window = 0;
    bool lookUpNew = false; // the library has a new domain looked up
    QByteArray started;     // the library the program started on
    ~LandedRun()
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
    }
};

// Types a new domain's name in the main window; ended: Return ends it, else it is left open.
inline void typeNewDomain(LandedRun& run, const QString& name, bool ended = true)
{
    XKeys::focusForeign(run.window);
    QVERIFY(QTest::qWaitFor([&run] { return XWindows::hasInputFocus(run.window); }, 20000));
    XKeys::key(QStringLiteral("ctrl+n"));
    XKeys::type(name);
    if (ended)
        XKeys::key(QStringLiteral("Return"));
    QVERIFY(XKeys::answersPing(run.window));
    QCOMPARE(run.app.state(), QProcess::Running);
}

// Starts the real program on alpha and beta; typed: the user adds TypedName with the keys.
inline void startOnTwo(LandedRun& run, bool typed = true)
{
    Paths::ensurePrefsDir();
    AppConfig::libraryKey();
    run.started =
        libraryOf({QStringLiteral("alpha.example"), QStringLiteral("beta.example")}, QString(), run.lookUpNew);
    run.home.writeFile(QDir(run.home.path()).relativeFilePath(Paths::libraryFile()), run.started);
    run.commands.setPing(QStringLiteral("up"));
    QVERIFY(startInSession(run.app, QStringLiteral(QT_TESTCASE_BUILDDIR "/../quillory"), run.home.path(),
                           run.peer.address()));
    QVERIFY(run.peer.waitForClient(30000));
    WId& window = run.window;
    QVERIFY(QTest::qWaitFor([&window] { return (window = XWindows::find(QStringLiteral("Quillory"))) != 0; }, 30000));
    // A window manager gives a new window the keyboard on its own, after the program showed it.
    if (run.manager)
        QVERIFY(run.manager->settle());
    // The window shows before the library is read; the read is over once the program answers.
    QVERIFY(XKeys::answersPing(window));
    if (typed)
        typeNewDomain(run, QString::fromLatin1(TypedName));
}

// The program ended on its own within a while, and well.
inline bool endedWell(QProcess& app)
{
    return (app.state() == QProcess::NotRunning || app.waitForFinished(20000)) && app.exitStatus() == QProcess::NormalExit
           && app.exitCode() == 0;
}

// The user ends the program: Ctrl+Q in its window, or its close box. True when it ended by itself,
// and well; what it wrote meanwhile goes to *log, headed by a word of a box that holds the end.
inline bool endByTheUser(LandedRun& run, bool closeBox, QByteArray* log)
{
    if (closeBox) {
        XKeys::closeForeign(run.window);
    } else {
        XKeys::focusForeign(run.window);
        XKeys::key(QStringLiteral("ctrl+q"));
    }
    const bool ended = endedWell(run.app);
    *log += run.app.readAllStandardError();
    if (!ended && XWindows::boxOver(run.window))
        log->prepend("a box holds the end: ");
    return ended;
}
