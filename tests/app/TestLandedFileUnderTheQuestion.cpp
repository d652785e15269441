#include "app/LandedFile.h"
#include "store/WindowFile.h"
#include "support/SmallDisk.h"

#include <QApplication>
#include <QFileInfo>

#include <memory>
#include <utility>

namespace {

// What lands in the library's place, renamed over it as a sync client does.
enum class Landed
{
    None,
    UnreadableBytes,
    OtherBytes, // bytes that cannot be read either, not the first ones
    EmptyFile,
    TheirSave, // another computer's save, which can be read
};

// Why the program cannot keep anything beside the library's file.
enum class Refusal
{
    ReadOnly, // the folder is a read-only file system to the program
    FullDisk,
};

enum class Way
{
    CtrlQ,
    CloseBox, // WM_DELETE_WINDOW, as a window manager's close box sends it
};

// What lands, one file or two (the second under the first one's question), and its name in a row.
struct Landing
{
    const char* name;
    Landed first;
    Landed then;
};
const Landing Landings[] = {
    {"bytes", Landed::UnreadableBytes, Landed::None},
    {"empty file", Landed::EmptyFile, Landed::None},
    {"their save then bytes", Landed::TheirSave, Landed::UnreadableBytes},
    {"bytes then other bytes", Landed::UnreadableBytes, Landed::OtherBytes},
    {"bytes then an empty file", Landed::UnreadableBytes, Landed::EmptyFile},
};

constexpr char TypedLater[] = "typed.example";

QByteArray bytesOf(Landed landed)
{
    switch (landed) {
    case Landed::UnreadableBytes:
        return QByteArray("\x05not a library, 300 random bytes");
    case Landed::OtherBytes:
        return QByteArray("\x07other bytes, not a library either");
    case Landed::TheirSave:
        return libraryOf({QStringLiteral("gamma.example")}, QStringLiteral("their notes"));
    case Landed::None:
    case Landed::EmptyFile:
        break;
    }
    return {};
}

// The watcher looks every six seconds: by then it has read what landed and asked, or told.
void letTheWatcherLook(const LandedRun& run)
{
    QTest::qWait(8000);
    QVERIFY(XKeys::answersPing(run.window));
}

} // namespace

Q_DECLARE_METATYPE(Landed)
Q_DECLARE_METATYPE(Refusal)
Q_DECLARE_METATYPE(Way)

// The real program, a process of its own on the test's X server, runs on a library of two
// domains; the user adds a third. Something lands in the library's place and the program reads it
// and asks about it in the notices; the user types on under that question, and ends the program
// or watches the file come back. A file the program could not read is never its own: whatever it
// could not keep beside it before, an end keeps the library it has open in one side file wherever
// it can, asking nothing. The file back as the program last read it is no change at all.
class TestLandedFileUnderTheQuestion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!XKeys::available())
            QSKIP("no X server (Xvfb) to send real keys through");
    }

    void testEndAfterAKeepThatFailed_data();
    void testEndAfterAKeepThatFailed();
    void testOwnFileBackUnderTheQuestion_data();
    void testOwnFileBackUnderTheQuestion();
};

void TestLandedFileUnderTheQuestion::testEndAfterAKeepThatFailed_data()
{
    QTest::addColumn<Landed>("first");
    QTest::addColumn<Landed>("then"); // under the first one's question, once a domain more is typed
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<Way>("way");
    for (const Landing& landing : Landings)
        for (const Way way : {Way::CtrlQ, Way::CloseBox})
            QTest::addRow("%s, read-only, %s", landing.name, way == Way::CtrlQ ? "Ctrl+Q" : "close box")
                << landing.first << landing.then << Refusal::ReadOnly << way;
    // On a full disk each once, the ways taken in turn.
    bool closeBox = false;
    for (const Landing& landing : Landings) {
        const Way way = std::exchange(closeBox, !closeBox) ? Way::CloseBox : Way::CtrlQ;
        QTest::addRow("%s, full disk, %s", landing.name, way == Way::CtrlQ ? "Ctrl+Q" : "close box")
            << landing.first << landing.then << Refusal::FullDisk << way;
    }
}

void TestLandedFileUnderTheQuestion::testEndAfterAKeepThatFailed()
{
    // The preferences folder, which holds the library, takes no file from the program: what the
    // read of what landed keeps aside goes home. What the user typed before and after it, and the
    // library they had open, is kept in side files in the home folder for the owner alone (one for
    // the end, and one for the read of another computer's save); the end says nothing of a failed
    // save, and what landed last is left as it came.
    QFETCH(Landed, first);
    QFETCH(Landed, then);
    QFETCH(Refusal, refusal);
    QFETCH(Way, way);
    LandedRun run;
    Paths::ensurePrefsDir();
    std::unique_ptr<SmallDisk> disk;
    if (refusal == Refusal::FullDisk) {
        disk = std::make_unique<SmallDisk>(Paths::prefsDir());
        if (!disk->mounted())
            QSKIP(qPrintable(disk->error()));
    }
    // The window's place is in its file from a run before: the end has nothing of it to lose,
    // though the window grows for the question and back.
    QVERIFY(WindowFile::write(Paths::windowFile(), {200, 150, 825, 540, 190, 150}));
    startOnTwo(run);
    if (QTest::currentTestFailed())
        return;

    // Another program still writes into the folder its own way.
    std::unique_ptr<ReadOnlyFolder> readOnly;
    QString wayIn = Paths::prefsDir();
    if (refusal == Refusal::ReadOnly) {
        wayIn = QDir(Paths::homeDir()).filePath(QStringLiteral("sync client's way in"));
        readOnly = std::make_unique<ReadOnlyFolder>(Paths::prefsDir(), wayIn);
        if (!readOnly->mounted())
            QSKIP(qPrintable(readOnly->error()));
    }
    const QString firstFile = putBeside(wayIn, bytesOf(first), 1);
    const QString thenFile = then == Landed::None ? QString() : putBeside(wayIn, bytesOf(then), 2);
    QVERIFY(!firstFile.isEmpty() && (then == Landed::None || !thenFile.isEmpty()));
    if (disk)
        QVERIFY(disk->fill());

    // The file a rename replaces frees its room: the disk is filled again at once.
    QVERIFY(renameOver(firstFile) && (!disk || disk->fill()));
    letTheWatcherLook(run);
    typeNewDomain(run, QString::fromLatin1(TypedLater));
    if (then != Landed::None) {
        QVERIFY(renameOver(thenFile) && (!disk || disk->fill()));
        letTheWatcherLook(run);
    }
    if (QTest::currentTestFailed())
        return;

    // A box would hold the end: it asks nothing, so it ends by itself.
    QByteArray log;
    QVERIFY2(endByTheUser(run, way == Way::CloseBox, &log), log.constData());
    QVERIFY2(!log.contains("Could Not Be Saved"), log.constData());

    QFile file(Paths::libraryFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytesOf(then == Landed::None ? first : then));
    // Nothing is left beside the library that holds no library.
    for (const QString& left : sideFilesIn(Paths::prefsDir()))
        QVERIFY2(false, qPrintable(QStringLiteral("%1 left, %2 bytes\n").arg(left).arg(QFileInfo(left).size())
                                   + QString::fromLocal8Bit(log)));
    // Another computer's save, which can be read, is read once what was open here is kept at home;
    // the end then keeps the library it has open in a side file of its own.
    const bool theirsRead = first == Landed::TheirSave;
    const QStringList kept = sideFilesIn(Paths::homeDir());
    QCOMPARE(kept.size(), theirsRead ? 2 : 1);
    QStringList keptNames;
    for (const QString& side : kept) {
        QVERIFY(ownerOnly(side));
        keptNames += domainNames(side);
    }
    QStringList typed{QStringLiteral("alpha.example"), QStringLiteral("beta.example"), QString::fromLatin1(TypedName),
                      QString::fromLatin1(TypedLater)};
    if (theirsRead)
        typed << QStringLiteral("gamma.example");
    for (const QString& name : std::as_const(typed))
        QVERIFY2(keptNames.contains(name), qPrintable(keptNames.join(u',')));
    if (!theirsRead)
        QCOMPARE(keptNames, typed);
    QVERIFY2(log.contains(QFile::encodeName(QDir::toNativeSeparators(kept.last()))), log.constData());
}

void TestLandedFileUnderTheQuestion::testOwnFileBackUnderTheQuestion_data()
{
    QTest::addColumn<bool>("nameOpen"); // the new domain's name still being typed at the end
    QTest::newRow("a domain typed") << false;
    QTest::newRow("a name open") << true;
}

void TestLandedFileUnderTheQuestion::testOwnFileBackUnderTheQuestion()
{
    // Bytes that cannot be read land, and the program asks about them in the notices; the user
    // adds a domain meanwhile. Then the file comes back byte for byte as the program read it (a
    // sync client undoing its own mistake): nothing is read or moved, nothing is said of another
    // computer, the question is taken back, and the library is written into its own file again:
    // the domain typed is there, with no side file anywhere.
    QFETCH(bool, nameOpen);
    LandedRun run;
    startOnTwo(run, false);
    if (QTest::currentTestFailed())
        return;
    putInPlace("\x05not a library");
    letTheWatcherLook(run);
    typeNewDomain(run, QString::fromLatin1(TypedLater), !nameOpen);
    putInPlace(run.started);
    letTheWatcherLook(run);
    if (QTest::currentTestFailed())
        return;
    QByteArray log = run.app.readAllStandardError();
    QVERIFY2(sideFilesIn(Paths::prefsDir()).isEmpty() && sideFilesIn(Paths::homeDir()).isEmpty(), log.constData());

    QVERIFY2(endByTheUser(run, false, &log), log.constData());
    // What is still open in the notices at the end goes to the log: neither the read's question nor
    // a word of another computer's save.
    QVERIFY2(!log.contains("Could Not Be Read"), log.constData());
    QVERIFY2(!log.contains("Changed on Another Computer"), log.constData());
    QCOMPARE(domainNames(Paths::libraryFile()),
             (QStringList{QStringLiteral("alpha.example"), QStringLiteral("beta.example"),
                          QString::fromLatin1(TypedLater)}));
    QCOMPARE(sideFilesIn(Paths::prefsDir()), QStringList());
    QCOMPARE(sideFilesIn(Paths::homeDir()), QStringList());
}

int main(int argc, char* argv[])
{
    return runOnXServer<TestLandedFileUnderTheQuestion, QApplication>(argc, argv);
}

#include "TestLandedFileUnderTheQuestion.moc"
