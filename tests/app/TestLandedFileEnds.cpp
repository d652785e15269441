#include "app/LandedFile.h"
#include "store/LibraryWatcher.h"
#include "store/WindowFile.h"
#include "support/SmallDisk.h"
#include "support/XWindowRequests.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScreen>

#include <csignal>
#include <memory>

namespace {

// What lands in the library's place while the program runs, as a sync client or another program
// puts it there (a new file renamed over the old one).
enum class Landed
{
    UnreadableBytes,
    EmptyFile,
    TheirSave,  // another computer's save, which can be read
    OwnBytes,   // the very bytes the program read, back under a new date
};

// How the program is ended.
enum class Way
{
    CtrlQ,
    CloseBox, // WM_DELETE_WINDOW, as a window manager's close box sends it
    Kill,     // SIGKILL: nothing of the program's runs
};

// Where the window's frame (the window itself, where none is) comes to rest on the screen, in the
// server's pixels: the same for a second and a half running, then still the same once its program
// has handled what came before a ping and the window manager has done what was asked of it. Empty
// when it had not come to rest within timeoutMs.
QRect restingFrame(WId window, WindowManager& manager, int timeoutMs = 30000)
{
    QElapsedTimer waited;
    waited.start();
    QElapsedTimer still;
    still.start();
    QRect frame = XWindowRequests::framePixelsOnServer(window);
    while (waited.elapsed() < timeoutMs) {
        QTest::qWait(100);
        QRect now = XWindowRequests::framePixelsOnServer(window);
        if (now == frame && still.elapsed() >= 1500) {
            if (XKeys::answersPing(window, 5000) && manager.settle(5000))
                now = XWindowRequests::framePixelsOnServer(window);
            if (now == frame)
                return frame;
        }
        if (now != frame) {
            frame = now;
            still.restart();
        }
    }
    return QRect();
}

QString text(const QRect& r)
{
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

} // namespace

Q_DECLARE_METATYPE(Landed)
Q_DECLARE_METATYPE(Way)

// The real program, a process of its own on the test's X server, runs on a library of two domains;
// the user adds a third. Then something lands in the library's place, and the user ends the
// program within a second, before the watcher looked, or once the program has noticed. Every end
// ends at once (a box would hold it): it reads nothing and asks nothing, keeps the library it had
// open in one side file for the owner alone, wherever it can, and leaves what landed as it came.
// The program's own bytes back are no change: it saves over them. What lands while the window is
// minimised is asked about in the window as it comes back, where it was.
class TestLandedFileEnds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void testEndRightAfterAFileLands_data();
    void testEndRightAfterAFileLands();
    void testReadOnlyKeepsWhatIsTypedAgainstACrash();
    void testQuitAfterARefusedUnlinkKeepsWhatIsOpenHere_data();
    void testQuitAfterARefusedUnlinkKeepsWhatIsOpenHere();
    void testTheQuestionWhileMinimisedComesBackInPlace_data();
    void testTheQuestionWhileMinimisedComesBackInPlace();
};

void TestLandedFileEnds::initTestCase()
{
    if (!XKeys::available())
        QSKIP("no X server (Xvfb) to send real keys through");
}

void TestLandedFileEnds::testEndRightAfterAFileLands_data()
{
    QTest::addColumn<Landed>("landed");
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("prefsReadOnly"); // the preferences folder read-only once it landed
    QTest::addColumn<bool>("watcherFirst");  // the program has read the file, and asked, before the end
    QTest::newRow("bytes, Ctrl+Q within a second") << Landed::UnreadableBytes << Way::CtrlQ << false << false;
    QTest::newRow("empty file, close box within a second") << Landed::EmptyFile << Way::CloseBox << false << false;
    QTest::newRow("their save, Ctrl+Q within a second") << Landed::TheirSave << Way::CtrlQ << false << false;
    QTest::newRow("their save, close box within a second") << Landed::TheirSave << Way::CloseBox << false << false;
    QTest::newRow("own bytes back, Ctrl+Q") << Landed::OwnBytes << Way::CtrlQ << false << false;
    // The keep goes to the home folder where the preferences folder takes none, as every end's.
    QTest::newRow("bytes, preferences read-only, Ctrl+Q") << Landed::UnreadableBytes << Way::CtrlQ << true << false;
    // The read's question waits in the notices: the end asks nothing all the same.
    QTest::newRow("bytes, read first, Ctrl+Q") << Landed::UnreadableBytes << Way::CtrlQ << false << true;
    QTest::newRow("empty file, read first, close box") << Landed::EmptyFile << Way::CloseBox << false << true;
}

void TestLandedFileEnds::testEndRightAfterAFileLands()
{
    QFETCH(Landed, landed);
    QFETCH(Way, way);
    QFETCH(bool, prefsReadOnly);
    QFETCH(bool, watcherFirst);
    LandedRun run;
    startOnTwo(run);
    if (QTest::currentTestFailed())
        return;
    const QByteArray bytes = landed == Landed::UnreadableBytes ? QByteArray("\x05not a library, 300 random bytes")
                             : landed == Landed::EmptyFile      ? QByteArray()
                             : landed == Landed::TheirSave
                                 ? libraryOf({QStringLiteral("gamma.example")}, QStringLiteral("their notes"))
                                 : run.started;
    putInPlace(bytes);
    std::unique_ptr<ReadOnlyFolder> readOnly;
    if (prefsReadOnly) {
        readOnly = std::make_unique<ReadOnlyFolder>(Paths::prefsDir());
        if (!readOnly->mounted())
            QSKIP(qPrintable(readOnly->error()));
    }
    if (watcherFirst) {
        // The watcher looks every six seconds: its read has asked, or told, by then.
        QTest::qWait(8000);
        QVERIFY(XKeys::answersPing(run.window));
    }
    QByteArray log;
    QVERIFY2(endByTheUser(run, way == Way::CloseBox, &log), log.constData());
    readOnly.reset();

    QFile file(Paths::libraryFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList all = {QStringLiteral("alpha.example"), QStringLiteral("beta.example"),
                             QString::fromLatin1(TypedName)};
    if (landed == Landed::OwnBytes) {
        QCOMPARE(domainNames(Paths::libraryFile()), all);
        QCOMPARE(sideFilesIn(Paths::prefsDir()), QStringList());
        return;
    }
    QCOMPARE(file.readAll(), bytes);
    const QString folder = prefsReadOnly ? Paths::homeDir() : Paths::prefsDir();
    const QStringList kept = sideFilesIn(folder);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(sideFilesIn(prefsReadOnly ? Paths::prefsDir() : Paths::homeDir()), QStringList());
    QCOMPARE(domainNames(kept.first()), all);
    struct stat side{};
    QCOMPARE(::stat(QFile::encodeName(kept.first()).constData(), &side), 0);
    QCOMPARE(side.st_mode & 07777, mode_t(0600));
    QVERIFY2(log.contains(QFile::encodeName(QDir::toNativeSeparators(kept.first()))), log.constData());
}

void TestLandedFileEnds::testReadOnlyKeepsWhatIsTypedAgainstACrash()
{
    // Bytes that cannot be read land; the program keeps working read-only over them. Within an
    // autosave's period what was typed is in one side file for the owner alone, which the log
    // names, though the program is then killed and nothing of its end runs.
    LandedRun run;
    startOnTwo(run);
    if (QTest::currentTestFailed())
        return;
    const QByteArray bytes("\x05not a library");
    putInPlace(bytes);
    QElapsedTimer waited;
    waited.start();
    // The watcher's six seconds, then the autosave's twenty-five.
    QVERIFY(QTest::qWaitFor([] { return sideFilesIn(Paths::prefsDir()).size() == 1; }, 45000));
    const QStringList kept = sideFilesIn(Paths::prefsDir());
    QCOMPARE(domainNames(kept.first()),
             (QStringList{QStringLiteral("alpha.example"), QStringLiteral("beta.example"),
                          QString::fromLatin1(TypedName)}));
    // The log names it once the file is in place (and its folder synced, which a busy disk takes
    // a while for): the kill comes after that.
    QByteArray log;
    const QByteArray name = QFile::encodeName(QDir::toNativeSeparators(kept.first()));
    const bool named = QTest::qWaitFor([&] { return (log += run.app.readAllStandardError()).contains(name); }, 20000);
    ::kill(pid_t(run.app.processId()), SIGKILL);
    QVERIFY(run.app.waitForFinished(10000));
    log += run.app.readAllStandardError();
    QVERIFY2(named, log.constData());
    QCOMPARE(sideFilesIn(Paths::prefsDir()), kept);
    struct stat side{};
    QCOMPARE(::stat(QFile::encodeName(kept.first()).constData(), &side), 0);
    QCOMPARE(side.st_mode & 07777, mode_t(0600));
    QFile file(Paths::libraryFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

void TestLandedFileEnds::testQuitAfterARefusedUnlinkKeepsWhatIsOpenHere_data()
{
    QTest::addColumn<bool>("watcherFirst"); // the watcher has read the file, and asked in the notices
    QTest::newRow("unlink right after the bytes landed") << false;
    QTest::newRow("unlink once the read asked") << true;
}

void TestLandedFileEnds::testQuitAfterARefusedUnlinkKeepsWhatIsOpenHere()
{
    // The library is linked to Dropbox; bytes that cannot be read land in its file there, and
    // neither that folder nor the preferences folder takes a file. The unlink in the Preferences
    // is refused: the library is only open here. Ctrl+Q then keeps all of it in one side file in
    // the home folder, and ends without a question or a word of a save that failed.
    QFETCH(bool, watcherFirst);
    LandedRun run;
    Paths::ensurePrefsDir();
    run.home.writeFile(QDir(run.home.path()).relativeFilePath(Paths::dropboxMarkerFile()), "True\n");
    QVERIFY(Paths::libraryFile().startsWith(Paths::dropboxLibraryDir()));
    // The window's place is in its file from a run before: the end has nothing of it to lose,
    // though the window grows for the notices and back.
    QVERIFY(WindowFile::write(Paths::windowFile(), {200, 150, 825, 540, 190, 150}));
    startOnTwo(run);
    if (QTest::currentTestFailed())
        return;
    // The window, active, names the link.
    QVERIFY(QTest::qWaitFor([&run] { return XWindows::find(QStringLiteral("Quillory [Dropbox]")) == run.window; },
                            20000));
    const QByteArray bytes = randomBytes(300);
    putInPlace(bytes);
    const ReadOnlyFolder dropboxFolder(Paths::dropboxLibraryDir());
    const ReadOnlyFolder prefsFolder(Paths::prefsDir());
    if (!dropboxFolder.mounted() || !prefsFolder.mounted())
        QSKIP(qPrintable(dropboxFolder.error() + prefsFolder.error()));
    if (watcherFirst) {
        // The watcher looks every six seconds: its read has asked by then.
        QTest::qWait(8000);
        QVERIFY(XKeys::answersPing(run.window));
    }

    XKeys::focusForeign(run.window);
    XKeys::key(QStringLiteral("ctrl+comma"));
    WId prefs = 0;
    QVERIFY(QTest::qWaitFor([&prefs] { return (prefs = XWindows::find(QStringLiteral("Preferences"))) != 0; }, 20000));
    XKeys::focusForeign(prefs);
    XKeys::clickForeign(prefs, QPoint(270, 87)); // "Link to Dropbox", ticked
    XKeys::key(QStringLiteral("Escape"));
    // The unlink reads the file in Dropbox, which may ask (where the watcher has not asked yet)
    // and then tells the refusal: each in a box over the main window, answered by Return.
    WId box = 0;
    QVERIFY2(QTest::qWaitFor([&run, &box] { return (box = XWindows::boxOver(run.window)) != 0; }, 20000),
             run.app.readAllStandardError().constData());
    for (int boxes = 0; box != 0; ++boxes) {
        QVERIFY2(boxes < 2, "more than the read's question and the refusal came");
        XKeys::focusForeign(box);
        XKeys::key(QStringLiteral("Return"));
        QVERIFY(QTest::qWaitFor([&run, box] { return XWindows::boxOver(run.window) != box; }, 20000));
        // The program is back in an event loop: the main one, or the next box's.
        QVERIFY(XKeys::answersPing(run.window));
        box = XWindows::boxOver(run.window);
    }
    // Still linked: the library is only open here.
    QCOMPARE(XWindows::find(QStringLiteral("Quillory [Dropbox]")), run.window);
    QByteArray log = run.app.readAllStandardError();

    XKeys::focusForeign(run.window);
    XKeys::key(QStringLiteral("ctrl+q"));
    const bool ended = endedWell(run.app);
    const QByteArray atTheEnd = run.app.readAllStandardError();
    log += atTheEnd;
    QVERIFY2(ended, log.constData());
    QVERIFY2(!atTheEnd.contains("The previous file is unchanged"), log.constData());

    QFile file(Paths::libraryFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    QVERIFY(QFileInfo::exists(Paths::dropboxMarkerFile()));
    const QStringList kept = sideFilesIn(Paths::homeDir());
    QCOMPARE(kept.size(), 1);
    QCOMPARE(sideFilesIn(Paths::prefsDir()), QStringList());
    QCOMPARE(sideFilesIn(Paths::dropboxLibraryDir()), QStringList());
    QCOMPARE(domainNames(kept.first()),
             (QStringList{QStringLiteral("alpha.example"), QStringLiteral("beta.example"),
                          QString::fromLatin1(TypedName)}));
    struct stat side{};
    QCOMPARE(::stat(QFile::encodeName(kept.first()).constData(), &side), 0);
    QCOMPARE(side.st_mode & 07777, mode_t(0600));
    QVERIFY2(log.contains(QFile::encodeName(QDir::toNativeSeparators(kept.first()))), log.constData());
}

void TestLandedFileEnds::testTheQuestionWhileMinimisedComesBackInPlace_data()
{
    QTest::addColumn<bool>("secondStart"); // brought back by a second start, else by a pager
    // Where openbox slides the frame in from: a dock's button for the window halfway down the
    // screen's left edge, or (none) from below the screen.
    QTest::addColumn<QRect>("dockButton");
    const QRect button(0, 480, 48, 48);
    QTest::newRow("activated by a pager") << false << QRect();
    QTest::newRow("brought back by a second start") << true << QRect();
    QTest::newRow("activated by a pager, a dock at the left edge") << false << button;
    QTest::newRow("brought back by a second start, a dock at the left edge") << true << button;
}

void TestLandedFileEnds::testTheQuestionWhileMinimisedComesBackInPlace()
{
    // Under openbox on a 1600x1000 screen the user moves the window to 387,148, and a failed
    // lookup's notice grows it; Ctrl+M minimises it. Bytes that cannot be read land over the
    // library, and the read asks while the window is away. Brought back by a pager or by a second
    // start (openbox slides its frame in from below the screen, or from the dock's button, as it
    // restores it, while the window grows for the question), the window comes to rest where it
    // was, grown for the question and whole on the screen: the question's buttons at its bottom
    // are seen.
    QFETCH(bool, secondStart);
    QFETCH(QRect, dockButton);
    LandedRun run;
    run.manager.emplace(QStringLiteral("openbox"));
    QVERIFY2(run.manager->running(), "openbox");
    // The lookup of the domain typed ends with an error, and an answer that names no registrar.
    run.lookUpNew = true;
    run.commands.setWhoisAnswer(QString::fromLatin1(TypedName), "% no registrar here\n");
    run.commands.setWhoisModeFor(QString::fromLatin1(TypedName), QStringLiteral("refused"));
    startOnTwo(run, false);
    if (QTest::currentTestFailed())
        return;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    WindowManager& manager = *run.manager;
    // The user's place for it.
    QVERIFY(XWindowRequests::move(run.window, QPoint(387, 148)));
    const QRect opened = restingFrame(run.window, manager);
    QVERIFY(!opened.isEmpty());
    typeNewDomain(run, QString::fromLatin1(TypedName));
    if (QTest::currentTestFailed())
        return;
    // The lookup's notice grows the window.
    QRect before;
    const bool grown = QTest::qWaitFor(
        [&] {
            before = restingFrame(run.window, manager);
            return before.height() > opened.height();
        },
        30000);
    QVERIFY2(grown, qPrintable(QStringLiteral("the frame at %1, lookups: %2")
                                   .arg(text(before), run.commands.whoisRuns().join(QLatin1Char(' ')))));
    QVERIFY2(screen.contains(before), qPrintable(text(before)));

    if (!dockButton.isNull())
        QVERIFY(XWindowRequests::tellTaskbarButton(run.window, dockButton));
    XKeys::focusForeign(run.window);
    XKeys::key(QStringLiteral("ctrl+m"));
    QVERIFY(QTest::qWaitFor([] { return XWindows::find(QStringLiteral("Quillory")) == 0; }, 20000));
    putInPlace(randomBytes(300));
    // The watcher has looked, and its read has asked, by then.
    QTest::qWait(LibraryWatcher::PeriodMs + 3000);
    QVERIFY(XKeys::answersPing(run.window));
    QVERIFY2(XWindows::find(QStringLiteral("Quillory")) == 0, "the window came back by itself");

    if (secondStart)
        QVERIFY(startAgain(run.app));
    else
        QVERIFY(XWindowRequests::activate(run.window));
    QVERIFY(QTest::qWaitFor([&run] { return XWindows::find(QStringLiteral("Quillory")) == run.window; }, 20000));
    // On a busy machine openbox's slide can stand still long enough to look like rest: a place
    // on the way is looked at again, and only the place it stays at counts.
    QRect after;
    // Judged below, with where it rests.
    (void)QTest::qWaitFor(
        [&] {
            after = restingFrame(run.window, manager);
            return after.topLeft() == before.topLeft();
        },
        30000);
    const QByteArray log = run.app.readAllStandardError();
    const QString where = QStringLiteral("the frame at %1, was %2, the screen %3\n%4")
                              .arg(text(after), text(before), text(screen), QString::fromUtf8(log));
    QVERIFY2(after.topLeft() == before.topLeft(), qPrintable(where));
    QVERIFY2(after.height() > before.height(), qPrintable(where));
    QVERIFY2(screen.contains(after), qPrintable(where));
}

int main(int argc, char* argv[])
{
    return runOnXServer<TestLandedFileEnds, QApplication>(argc, argv, QSize(1600, 1000));
}

#include "TestLandedFileEnds.moc"
