#include "app/LandedFile.h"

#include <QApplication>

#include <csignal>

namespace {

// What lands in the library's place just before the end, as a sync client puts it there.
enum class Landed
{
    Nothing,
    UnreadableBytes,
    TheirSave, // another computer's save, which can be read
};

// How the program is ended.
enum class Way
{
    CtrlQ,
    CloseBox, // the main window's, as a window manager's close box sends it
    Term,
    Logout, // the session manager's logout, which allows a question
};

std::optional<LibraryData> libraryIn(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return LibraryFile::read(file.readAll(), BlowfishCipher(AppConfig::libraryKey()));
}

} // namespace

Q_DECLARE_METATYPE(Landed)
Q_DECLARE_METATYPE(Way)

// The real program, a process of its own on the test's X server, runs on a library of two domains;
// the user adds a third and opens Preferences, where they change a setting or nothing. Something
// lands in the library's place, and the program is ended at once. The end closes Preferences
// without reading, saving or asking there: it ends by itself, what changed in Preferences is in its
// one keep (the library file where it could be saved, else the one side file), and what landed
// stays as it came.
class TestEndWithPreferencesOpen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void testEndKeepsWhatPreferencesChanged_data();
    void testEndKeepsWhatPreferencesChanged();
};

void TestEndWithPreferencesOpen::initTestCase()
{
    if (!XKeys::available())
        QSKIP("no X server (Xvfb) to send real keys through");
}

void TestEndWithPreferencesOpen::testEndKeepsWhatPreferencesChanged_data()
{
    QTest::addColumn<Landed>("landed");
    QTest::addColumn<bool>("changed"); // "Check for Updates" ticked in Preferences
    QTest::addColumn<Way>("way");
    const QList<std::pair<const char*, Way>> ways = {
        {"Ctrl+Q", Way::CtrlQ},
        {"close box", Way::CloseBox},
        {"SIGTERM", Way::Term},
        {"logout that may ask", Way::Logout},
    };
    for (const auto& [wayName, way] : ways) {
        QTest::addRow("bytes, nothing changed, %s", wayName) << Landed::UnreadableBytes << false << way;
        QTest::addRow("their save, nothing changed, %s", wayName) << Landed::TheirSave << false << way;
    }
    QTest::newRow("bytes, a setting ticked, Ctrl+Q") << Landed::UnreadableBytes << true << Way::CtrlQ;
    QTest::newRow("their save, a setting ticked, close box") << Landed::TheirSave << true << Way::CloseBox;
    QTest::newRow("bytes, a setting ticked, SIGTERM") << Landed::UnreadableBytes << true << Way::Term;
    QTest::newRow("their save, a setting ticked, logout") << Landed::TheirSave << true << Way::Logout;
    // The library file takes the change where nothing landed.
    QTest::newRow("nothing landed, a setting ticked, close box") << Landed::Nothing << true << Way::CloseBox;
    QTest::newRow("nothing landed, a setting ticked, SIGTERM") << Landed::Nothing << true << Way::Term;
}

void TestEndWithPreferencesOpen::testEndKeepsWhatPreferencesChanged()
{
    QFETCH(Landed, landed);
    QFETCH(bool, changed);
    QFETCH(Way, way);
    LandedRun run;
    startOnTwo(run);
    if (QTest::currentTestFailed())
        return;

    XKeys::focusForeign(run.window);
    XKeys::key(QStringLiteral("ctrl+comma"));
    WId prefs = 0;
    QVERIFY(QTest::qWaitFor([&prefs] { return (prefs = XWindows::find(QStringLiteral("Preferences"))) != 0; }, 20000));
    QVERIFY(XKeys::answersPing(prefs));
    if (changed) {
        // "Check for Updates", at the top left of the first page; the library has it off.
        XKeys::focusForeign(prefs);
        XKeys::clickForeign(prefs, QPoint(50, 87));
        QVERIFY(XKeys::answersPing(prefs));
    }

    const QByteArray bytes = landed == Landed::UnreadableBytes ? randomBytes(300)
                             : landed == Landed::TheirSave
                                 ? libraryOf({QStringLiteral("gamma.example")}, QStringLiteral("their notes"))
                                 : QByteArray();
    if (landed != Landed::Nothing)
        putInPlace(bytes);

    switch (way) {
    case Way::CtrlQ:
        XKeys::focusForeign(run.window);
        XKeys::key(QStringLiteral("ctrl+q"));
        break;
    case Way::CloseBox:
        XKeys::closeForeign(run.window);
        break;
    case Way::Term:
        QCOMPARE(::kill(pid_t(run.app.processId()), SIGTERM), 0);
        break;
    case Way::Logout:
        (void)run.peer.save(true, SessionManagerPeer::Interact::Any);
        break;
    }
    // Ended by itself: nobody answers a box here.
    const bool ended = endedWell(run.app);
    QByteArray log = run.app.readAllStandardError();
    if (!ended && (XWindows::boxOver(run.window) || XWindows::boxOver(prefs)))
        log.prepend("a box holds the end: ");
    QVERIFY2(ended, log.constData());

    const QStringList all = {QStringLiteral("alpha.example"), QStringLiteral("beta.example"),
                             QString::fromLatin1(TypedName)};
    QString keep = Paths::libraryFile();
    if (landed == Landed::Nothing) {
        QCOMPARE(sideFilesIn(Paths::prefsDir()), QStringList());
    } else {
        QFile file(Paths::libraryFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        const QStringList kept = sideFilesIn(Paths::prefsDir());
        QCOMPARE(kept.size(), 1);
        keep = kept.first();
        QVERIFY2(log.contains(QFile::encodeName(QDir::toNativeSeparators(keep))), log.constData());
    }
    QCOMPARE(sideFilesIn(Paths::homeDir()), QStringList());
    QCOMPARE(domainNames(keep), all);
    const std::optional<LibraryData> kept = libraryIn(keep);
    QVERIFY(kept);
    QCOMPARE(kept->checkForUpdate, changed);
}

int main(int argc, char* argv[])
{
    return runOnXServer<TestEndWithPreferencesOpen, QApplication>(argc, argv, QSize(1600, 1000));
}

#include "TestEndWithPreferencesOpen.moc"
