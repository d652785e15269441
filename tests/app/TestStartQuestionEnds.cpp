#include "app/LibraryNames.h"
#include "app/LockedLibrary.h"
#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/Paths.h"
#include "store/LibraryFile.h"
#include "support/ChildProcess.h"
#include "support/FakeCommands.h"
#include "support/NamedPipe.h"
#include "support/OtherXClient.h"
#include "support/SessionManagerPeer.h"
#include "support/TempHome.h"
#include "support/XKeys.h"
#include "support/XWindows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

// What the start finds in the library's place, each of which it asks about while the window opens
// and the program runs on.
enum class Found
{
    UnreadableBytes,
    EmptyFile,
    Folder,
    NamedPipe,
    OlderData, // no library file, data of an older version to convert: asks whether to delete it
};

// How the program is ended, or reached, while its start's question waits.
enum class Way
{
    CtrlQ,
    FileQuit,    // the File menu opened with a click, its last item (Quit) taken with the keys
    CloseBox,    // WM_DELETE_WINDOW, as a window manager's close box or `xdotool windowclose` sends
    SecondStart, // the program started again; the first is then quit with Ctrl+Q
    Term,
    LogoutThatMayAsk,      // the session manager's save request for a logout that lets it ask
    SaveRequestThenTheEnd, // a save request that may not ask, then the session manager's die
};

constexpr char TypedName[] = "typed.example";

QString libraryPlace()
{
    return Paths::libraryFile();
}

// What is in the library's place, for comparing before and after.
QByteArray describePlace()
{
    const QByteArray path = QFile::encodeName(libraryPlace());
    struct stat entry{};
    if (::lstat(path.constData(), &entry) != 0)
        return "nothing";
    if (S_ISFIFO(entry.st_mode))
        return "a named pipe";
    if (S_ISDIR(entry.st_mode)) {
        QByteArray listing = "a folder:";
        const QDir folder(libraryPlace());
        for (const QString& name : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            QFile file(folder.filePath(name));
            listing += ' ' + name.toUtf8() + '=' + (file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
        }
        return listing;
    }
    QFile file(libraryPlace());
    return "a file: " + (file.open(QIODevice::ReadOnly) ? file.readAll().toHex() : QByteArray("?"));
}

// The side files the program keeps a library in, in the library's folder.
QStringList sideFiles()
{
    const QString prefix = QFileInfo(libraryPlace()).fileName() + QStringLiteral(".unsaved-");
    QStringList found;
    for (const QString& name : QDir(Paths::prefsDir()).entryList(QDir::Files | QDir::Hidden))
        if (name.startsWith(prefix))
            found << QDir(Paths::prefsDir()).filePath(name);
    return found;
}

} // namespace

Q_DECLARE_METATYPE(Found)
Q_DECLARE_METATYPE(Way)

// The real program, a process of its own on the test's X server, starts where its library cannot be
// read (or holds data of an older version to convert): its question waits in the window's notices
// and the program runs on, the library read-only. The user adds a domain, then ends the program or
// starts it again, every way there is. Each way ends it (or, a second start, brings its window
// forward and leaves it answering), the file it could not read as it was, and what was typed kept
// where the log says.
class TestStartQuestionEnds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void testEveryWayOfEndingUnderTheStartsQuestion_data();
    void testEveryWayOfEndingUnderTheStartsQuestion();
    void testCtrlQAfterTheAnswer_data();
    void testCtrlQAfterTheAnswer();
    void testSecondStartBringsTheLoginForward();

private:
    // One run of the program: its HOME with what the start finds, the session it runs in, and
    // the program itself, killed at the row's end should it still run.
    struct Run
    {
        TempHome home;
        FakeCommands commands; // whois and ping: the domain typed is looked up
        std::unique_ptr<NamedPipe> pipe;
        QByteArray placeBefore; // describePlace() before the start
        SessionManagerPeer peer;
        QProcess app;
        WId window = 0; // its main window on the X server
        std::optional<WindowManager> manager;
        ~Run()
        {
            if (app.state() != QProcess::NotRunning) {
                app.kill();
                app.waitForFinished(5000);
            }
        }
    };
    // Makes what the start finds in the library's place, starts the real program and types a new
    // domain into its window as a user types it while the start's question waits; it has handled
    // the keys when this returns.
    static void startAndType(Run& run, Found found, const QString& manager = QString());
    // Makes what the start finds in the library's place.
    static void prepare(Run& run, Found found);
    // The real program in the run's HOME and session; false when it did not start.
    static bool start(Run& run);
    static bool endedWell(QProcess& app);
    // The user, in another program, starts the program again: the second start ends at once, and
    // the first brings the window named (its main window, or its login) to the front with the
    // keyboard, as the window manager lets it, and answers as before.
    static void startAgainFromAnotherProgram(Run& run, WId forward);
    // The program ended, the file it could not read as it was (placeBefore) and the domain typed
    // kept in one side file for the owner alone, which the log names.
    static void verifyKeptAside(QProcess& app, const QByteArray& placeBefore);
};

void TestStartQuestionEnds::initTestCase()
{
    if (!XKeys::available())
        QSKIP("no X server (Xvfb) to send real keys through");
}

void TestStartQuestionEnds::prepare(Run& run, Found found)
{
    const TempHome& home = run.home;
    Paths::ensurePrefsDir();
    // The key in place, as on a computer that saved before.
    AppConfig::libraryKey();
    const QString relative = QDir(home.path()).relativeFilePath(libraryPlace());
    switch (found) {
    case Found::UnreadableBytes:
        home.writeFile(relative, "\x05hello this is not a library at all");
        break;
    case Found::EmptyFile:
        home.writeFile(relative, QByteArray());
        break;
    case Found::Folder:
        home.writeFile(relative + QStringLiteral("/inside.txt"), "something of the user's");
        break;
    case Found::NamedPipe:
        // No program writes to it: a read that opened it would wait until the pipe lets it go.
        run.pipe = std::make_unique<NamedPipe>(libraryPlace(), 30000);
        QVERIFY(run.pipe->made());
        break;
    case Found::OlderData: {
        // Settings with nothing ticked (no lock, no update check), and one domain.
        const QString base = QDir(home.path()).relativeFilePath(Paths::legacyDataDir());
        home.writeFile(base + QStringLiteral("/.data"), QByteArray(13, '\n'));
        home.writeFile(base + QStringLiteral("/.vxdma"), "header\nold.example\n\n\n\n\n\n\nnote\n");
        break;
    }
    }
}

bool TestStartQuestionEnds::start(Run& run)
{
    return startInSession(run.app, QStringLiteral(QT_TESTCASE_BUILDDIR "/../quillory"), run.home.path(),
                          run.peer.address());
}

void TestStartQuestionEnds::startAndType(Run& run, Found found, const QString& manager)
{
    if (!manager.isEmpty()) {
        run.manager.emplace(manager);
        QVERIFY2(run.manager->running(), qPrintable(manager));
    }
    prepare(run, found);
    if (QTest::currentTestFailed())
        return;
    run.commands.setPing(QStringLiteral("up"));
    run.placeBefore = describePlace();
    QVERIFY(!run.peer.address().isEmpty());
    QVERIFY(start(run));
    QVERIFY(run.peer.waitForClient(30000));
    WId& window = run.window;
    QVERIFY(QTest::qWaitFor([&window] { return (window = XWindows::find(QStringLiteral("Quillory"))) != 0; }, 30000));
    XKeys::focusForeign(window);
    XKeys::key(QStringLiteral("ctrl+n"));
    XKeys::type(QString::fromLatin1(TypedName));
    XKeys::key(QStringLiteral("Return"));
    QVERIFY(XKeys::answersPing(window));
    QCOMPARE(run.app.state(), QProcess::Running);
}

bool TestStartQuestionEnds::endedWell(QProcess& app)
{
    // (A wait for a program that has ended already answers false.)
    return (app.state() == QProcess::NotRunning || app.waitForFinished(30000)) && app.exitStatus() == QProcess::NormalExit
           && app.exitCode() == 0;
}

void TestStartQuestionEnds::testEveryWayOfEndingUnderTheStartsQuestion_data()
{
    QTest::addColumn<Found>("found");
    QTest::addColumn<Way>("way");
    const QList<std::pair<const char*, Found>> founds = {
        {"unreadable bytes", Found::UnreadableBytes},
        {"empty file", Found::EmptyFile},
        {"folder", Found::Folder},
        {"named pipe", Found::NamedPipe},
        {"older data", Found::OlderData},
    };
    const QList<std::pair<const char*, Way>> ways = {
        {"Ctrl+Q", Way::CtrlQ},
        {"File > Quit", Way::FileQuit},
        {"close box", Way::CloseBox},
        {"second start", Way::SecondStart},
        {"SIGTERM", Way::Term},
        {"logout that may ask", Way::LogoutThatMayAsk},
        {"save request, then the session ends", Way::SaveRequestThenTheEnd},
    };
    for (const auto& [foundName, found] : founds)
        for (const auto& [wayName, way] : ways)
            QTest::addRow("%s, %s", foundName, wayName) << found << way;
}

void TestStartQuestionEnds::testEveryWayOfEndingUnderTheStartsQuestion()
{
    QFETCH(Found, found);
    QFETCH(Way, way);
    Run run;
    // A second start brings the window forward with the keyboard as a window manager lets it.
    startAndType(run, found, way == Way::SecondStart ? QStringLiteral("icewm") : QString());
    if (QTest::currentTestFailed())
        return;
    QProcess& app = run.app;
    SessionManagerPeer& peer = run.peer;
    const WId window = run.window;

    switch (way) {
    case Way::CtrlQ:
        XKeys::key(QStringLiteral("ctrl+q"));
        break;
    case Way::FileQuit:
        // "File" is the first title of the menu bar, at the window's top left.
        XKeys::clickForeign(window, QPoint(18, 10));
        XKeys::key(QStringLiteral("Up"));
        XKeys::key(QStringLiteral("Return"));
        break;
    case Way::CloseBox:
        XKeys::closeForeign(window);
        break;
    case Way::SecondStart:
        startAgainFromAnotherProgram(run, window);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(XWindows::find(QStringLiteral("Quillory")), window);
        XKeys::key(QStringLiteral("ctrl+q"));
        break;
    case Way::Term:
        QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
        break;
    case Way::LogoutThatMayAsk:
        // A quit like any other: the program ends by itself, with nothing to ask.
        (void)peer.save(true, SessionManagerPeer::Interact::Any);
        break;
    case Way::SaveRequestThenTheEnd: {
        const std::optional<bool> saved = peer.save(true, SessionManagerPeer::Interact::None);
        QVERIFY(saved.has_value());
        QVERIFY(*saved);
        QCOMPARE(app.state(), QProcess::Running);
        peer.die();
        break;
    }
    }

    QVERIFY(endedWell(app));
    if (run.pipe)
        QVERIFY(!run.pipe->stuck()); // nothing opened the pipe to read it

    if (found == Found::OlderData) {
        // The library made from the older data is the user's: saved with the domain typed, and the
        // older data kept while its question was not answered.
        QCOMPARE(domainNames(libraryPlace()), (QStringList{QStringLiteral("old.example"), QString::fromLatin1(TypedName)}));
        QVERIFY(QFileInfo::exists(Paths::legacyDataDir()));
        QCOMPARE(sideFiles(), QStringList());
        return;
    }
    verifyKeptAside(app, run.placeBefore);
}

void TestStartQuestionEnds::startAgainFromAnotherProgram(Run& run, WId forward)
{
    OtherXClient terminal(QRect(700, 500, 200, 150));
    QVERIFY(terminal.isOpen());
    terminal.takeFocus();
    QTRY_VERIFY_WITH_TIMEOUT(!XWindows::hasInputFocus(forward), 20000);
    QVERIFY(startAgain(run.app));
    QTRY_VERIFY_WITH_TIMEOUT(XWindows::hasInputFocus(forward), 20000);
    QVERIFY(XKeys::answersPing(forward));
    QCOMPARE(run.app.state(), QProcess::Running);
}

void TestStartQuestionEnds::testSecondStartBringsTheLoginForward()
{
    // The access lock is on: the start's login asks for the password before the window's open
    // goes on. The user goes to another program and starts this one again: the login comes to the
    // front with the keyboard, and the password typed there opens the window.
    Run run;
    run.manager.emplace(QStringLiteral("icewm"));
    QVERIFY2(run.manager->running(), "icewm");
    Paths::ensurePrefsDir();
    run.home.writeFile(QDir(run.home.path()).relativeFilePath(libraryPlace()), lockedLibrary());
    QVERIFY(!run.peer.address().isEmpty());
    QVERIFY(start(run));
    QVERIFY(run.peer.waitForClient(30000));
    WId login = 0;
    QVERIFY(QTest::qWaitFor([&login] { return (login = XWindows::find(QStringLiteral("Login"))) != 0; }, 30000));
    QTRY_VERIFY_WITH_TIMEOUT(XWindows::hasInputFocus(login), 20000);
    startAgainFromAnotherProgram(run, login);
    if (QTest::currentTestFailed())
        return;
    XKeys::type(QStringLiteral("Secret"));
    XKeys::key(QStringLiteral("Return"));
    QTRY_VERIFY_WITH_TIMEOUT(XWindows::find(QStringLiteral("Login")) == 0, 20000);
    const WId window = XWindows::find(QStringLiteral("Quillory"));
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(XWindows::hasInputFocus(window), 20000);
    XKeys::key(QStringLiteral("ctrl+q"));
    QVERIFY(endedWell(run.app));
    QCOMPARE(domainNames(libraryPlace()), QStringList{QStringLiteral("locked.example")});
}

void TestStartQuestionEnds::verifyKeptAside(QProcess& app, const QByteArray& placeBefore)
{
    const QByteArray log = app.readAllStandardError();
    QCOMPARE(describePlace(), placeBefore);
    const QStringList kept = sideFiles();
    QCOMPARE(kept.size(), 1);
    QCOMPARE(domainNames(kept.first()), QStringList{QString::fromLatin1(TypedName)});
    struct stat side{};
    QCOMPARE(::stat(QFile::encodeName(kept.first()).constData(), &side), 0);
    QCOMPARE(side.st_mode & 07777, mode_t(0600));
    QVERIFY2(log.contains(QFile::encodeName(QDir::toNativeSeparators(kept.first()))), log.constData());
}

void TestStartQuestionEnds::testCtrlQAfterTheAnswer_data()
{
    QTest::addColumn<Found>("found");
    // The keys that answer: F6 takes the keyboard to the question's default button; "box:" keys
    // go to the box that asks to confirm.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("newLibrary"); // a new library took the place of the one not read
    const QStringList keep = {QStringLiteral("F6"), QStringLiteral("Return")};
    const QStringList escape = {QStringLiteral("F6"), QStringLiteral("Escape")};
    const QStringList startNew = {QStringLiteral("F6"), QStringLiteral("Tab"), QStringLiteral("Return")};
    const QStringList thenCancel = startNew + QStringList{QStringLiteral("box:Escape")};
    // Confirmed, then the box that tells what became of the file, answered with its OK.
    const QStringList thenConfirm =
        startNew + QStringList{QStringLiteral("box:Tab"), QStringLiteral("box:space"), QStringLiteral("box:Return")};
    const QList<std::pair<const char*, Found>> unreadable = {
        {"unreadable bytes", Found::UnreadableBytes},
        {"empty file", Found::EmptyFile},
        {"folder", Found::Folder},
        {"named pipe", Found::NamedPipe},
    };
    for (const auto& [name, found] : unreadable) {
        QTest::addRow("%s, Keep Working Read-Only", name) << found << keep << false;
        QTest::addRow("%s, Escape at the question", name) << found << escape << false;
        QTest::addRow("%s, Start a New Library, then Cancel", name) << found << thenCancel << false;
        QTest::addRow("%s, Start a New Library, confirmed", name) << found << thenConfirm << true;
    }
    QTest::newRow("older data, Delete My Old Data") << Found::OlderData << keep << false;
    QTest::newRow("older data, Leave It For Now") << Found::OlderData << escape << false;
}

void TestStartQuestionEnds::testCtrlQAfterTheAnswer()
{
    // The question answered with the keys, then Ctrl+Q: the quit is alive, whatever the answer.
    QFETCH(Found, found);
    QFETCH(QStringList, keys);
    QFETCH(bool, newLibrary);
    Run run;
    // A box that asks to confirm gets the keyboard as a window manager gives it.
    const bool boxes = !keys.filter(QStringLiteral("box:")).isEmpty();
    startAndType(run, found, boxes ? QStringLiteral("icewm") : QString());
    if (QTest::currentTestFailed())
        return;
    QProcess& app = run.app;
    const WId window = run.window;

    for (const QString& key : keys) {
        if (key.startsWith(QStringLiteral("box:"))) {
            // The box asks with the keyboard as it shows.
            QVERIFY(run.manager ? run.manager->settle() : true);
            QTRY_VERIFY_WITH_TIMEOUT(!XWindows::hasInputFocus(window), 20000);
            // And once it is drawn, as the user sees it: a key typed before that is not the
            // box's. The first answer comes as the program draws it, the second once it has.
            QVERIFY(XKeys::answersPing(window));
            QVERIFY(XKeys::answersPing(window));
            XKeys::key(key.mid(4));
            QVERIFY(XKeys::answersPing(window));
        } else {
            XKeys::key(key);
            QVERIFY(XKeys::answersPing(window));
        }
    }
    // Back in the window, with the keyboard.
    QTRY_VERIFY_WITH_TIMEOUT(XWindows::hasInputFocus(window), 20000);
    QVERIFY(XKeys::answersPing(window));
    QCOMPARE(app.state(), QProcess::Running);
    XKeys::key(QStringLiteral("ctrl+q"));
    QVERIFY(endedWell(app));
    // (A pipe set aside by the new library is no longer the one watched.)
    if (run.pipe && !newLibrary)
        QVERIFY(!run.pipe->stuck());

    if (found == Found::OlderData) {
        QCOMPARE(domainNames(libraryPlace()), (QStringList{QStringLiteral("old.example"), QString::fromLatin1(TypedName)}));
        QCOMPARE(QFileInfo::exists(Paths::legacyDataDir()), keys.contains(QStringLiteral("Escape")));
        QCOMPARE(sideFiles(), QStringList());
        return;
    }
    if (!newLibrary) {
        verifyKeptAside(app, run.placeBefore);
        return;
    }
    // A new, empty library in the place; what was typed while deciding in a side file of its own.
    QCOMPARE(domainNames(libraryPlace()), QStringList());
    const QStringList kept = sideFiles();
    QCOMPARE(kept.size(), 1);
    QCOMPARE(domainNames(kept.first()), QStringList{QString::fromLatin1(TypedName)});
}

int main(int argc, char* argv[])
{
    return runOnXServer<TestStartQuestionEnds, QApplication>(argc, argv);
}

#include "TestStartQuestionEnds.moc"
