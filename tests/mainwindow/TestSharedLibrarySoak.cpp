/*
 * Soak-tests two copies of the program sharing one library folder, using the same executable for
 * both roles: with the --program arguments main runs runProgram as a child, otherwise it runs the
 * test. The test writes a seed library into a temporary shared folder, starts two children, each
 * with its own home linked to that folder, and waits for them. Each child makes random edits,
 * saves and restarts, and writes the token of every edit to a file. The test then reads the shared
 * library and every side file each child left in its settings folder, and checks that every token
 * appears in one of them.
 */
#include "TestwinMainRunFixture.h"

#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/Paths.h"
#include "platform/UserMessages.h"
#include "store/LibraryData.h"
#include "store/LibraryFile.h"
#include "store/LibraryWatcher.h"
#include "support/ChildProcess.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// With SeedDomains at 6 the seed library holds seed1.example to seed6.example.
const QString SeedDomain = QStringLiteral("seed%1.example");
constexpr int SeedDomains = 6;

// One program on the shared folder, run as a child of the test: a few hundred edits a user could
// make (new domains, renames, notes), mixed with saves, autosaves, the watcher's ticks, quits and
// starts, at random moments. Every edit leaves a token that no later edit removes (a rename keeps
// the old name in the new one, notes only grow), written to tokensFile once it is in the library
// in memory. Returns the exit code.
int runProgram(const QString& side, quint32 seed, int steps, const QString& tokensFile)
{
    UserMessages::setTestMode(true);
    // The same seed gives the same sequence of choices; the test passes seed + i, so with seed 17
    // side A runs 17 and side B 18.
    QRandomGenerator random(seed);
    QStringList tokens;
    RunStart start;
    // The watcher asks for the library folder through the lambda each time, and only looks when
    // watcher.check is called in the loop.
    LibraryWatcher watcher([] { return Paths::libraryDir(); });
    winMain* w = start.open();
    w->run().watch(&watcher);
    const auto pickDomain = [&]() -> qvryDomain* {
        DomainLibrary& lib = w->library();
        if (lib.myDomains.size() < 2)
            return nullptr;
        // Picks from records 1 to size - 1: with 7 records, bounded(6) gives 0 to 5, so an index
        // from 1 to 6.
        return &lib.myDomains[1 + random.bounded(int(lib.myDomains.size() - 1))];
    };
    const auto quit = [&] {
        if (w->Event_CancelClose(true))
            return false; // the quit was refused: the program runs on
        delete w;
        return true;
    };

    for (int step = 0; step < steps; ++step) {
        // Side A at step 7 gives tA0007x; the side letter keeps the tokens of the two programs
        // apart.
        const QString token = QStringLiteral("t%1%2x").arg(side).arg(step, 4, 10, QLatin1Char('0'));
        // Out of 100: 0 to 19 add a domain, 20 to 34 rename, 35 to 54 append to notes, 55 to 67
        // save, 68 to 81 run the write timer, 82 to 94 check the watcher, 95 to 99 quit and start
        // again.
        const int what = random.bounded(100);
        if (what < 20) {
            addDomain(w, token + QStringLiteral(".example"));
            tokens << token;
        } else if (what < 35) {
            if (qvryDomain* d = pickDomain()) {
                // seed3.example becomes seed3-tA0042x.example, so the first label and the token
                // both stay in the name through later renames.
                d->name = d->name.section(QLatin1Char('.'), 0, 0) + QLatin1Char('-') + token + QStringLiteral(".example");
                // The record is edited directly, so the changed flag is set by hand to mark it for
                // saving.
                w->changed = true;
                tokens << token;
            }
        } else if (what < 55) {
            if (qvryDomain* d = pickDomain()) {
                d->notes += QLatin1Char(' ') + token;
                w->changed = true;
                tokens << token;
            }
        } else if (what < 68) {
            w->_fileSave_Action();
        } else if (what < 82) {
            w->tmrWrite_Action();
        } else if (what < 95) {
            watcher.check();
        } else if (quit()) {
            w = start.open();
            w->run().watch(&watcher);
        }
        // Waits 0 to 11 milliseconds so timers and file events of the two programs interleave.
        QTest::qWait(int(random.bounded(12)));
    }
    // The tokens are written even when the final quit is refused, which then exits with 3; 2 means
    // the tokens file could not be opened.
    const bool ended = quit();
    QFile out(tokensFile);
    if (!out.open(QIODevice::WriteOnly))
        return 2;
    out.write(tokens.join(QLatin1Char('\n')).toUtf8());
    return ended ? 0 : 3;
}

// The names and notes of every domain in a library file (or side file); empty when unreadable.
QString textOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Any read or decrypt failure gives empty text, so tokens held only in that file count as
    // lost.
    const auto data = LibraryFile::read(file.readAll(), BlowfishCipher(AppConfig::libraryKey()));
    if (!data)
        return QString();
    QString text;
    for (const qvryDomain& d : data->domains)
        text += d.name + QLatin1Char(' ') + d.notes + QLatin1Char('\n');
    return text;
}

} // namespace

// Two programs on one shared Dropbox folder, each with its own home, editing and saving at random:
// every edit ends in the shared library or in a side file of the program that made it.
class TestSharedLibrarySoak : public QObject
{
    Q_OBJECT

private slots:
    void testEveryEditOfTwoProgramsIsKept_data();
    void testEveryEditOfTwoProgramsIsKept();
};

void TestSharedLibrarySoak::testEveryEditOfTwoProgramsIsKept_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("steps");
    QTest::newRow("first mix") << quint32(17) << 300;
    QTest::newRow("second mix") << quint32(4242) << 300;
}

void TestSharedLibrarySoak::testEveryEditOfTwoProgramsIsKept()
{
    QFETCH(quint32, seed);
    QFETCH(int, steps);
    QTemporaryDir shared;
    QVERIFY(shared.isValid());
    // The shared folder and everything in it is removed when the QTemporaryDir goes out of scope.
    const QString dropbox = shared.filePath(QStringLiteral("Dropbox"));
    QVERIFY(QDir().mkpath(dropbox + QStringLiteral("/Quillory Library")));

    // The library both start from.
    {
        DomainLibrary seedLibrary;
        for (int i = 1; i <= SeedDomains; ++i) {
            qvryDomain d;
            d.name = SeedDomain.arg(i);
            d.id = QString::number(i);
            d.active = true;
            seedLibrary.myDomains.append(d);
        }
        seedLibrary.totalDomains = SeedDomains;
        QFile file(dropbox + QStringLiteral("/Quillory Library/") + Paths::LibraryFileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(LibraryFile::write(LibraryData::fromCurrent(seedLibrary), BlowfishCipher(AppConfig::libraryKey())));
    }

    // Each program gets its own temporary home and process; its settings folder and tokens file
    // live inside that home.
    struct Program
    {
        QString side;
        std::unique_ptr<QTemporaryDir> home = std::make_unique<QTemporaryDir>();
        std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
        QString prefs() const { return home->filePath(QStringLiteral(".config/Quillory")); }
        QString tokens() const { return home->filePath(QStringLiteral("tokens.txt")); }
    };
    Program programs[2];
    programs[0].side = QStringLiteral("A");
    programs[1].side = QStringLiteral("B");
    for (int i = 0; i < 2; ++i) {
        Program& p = programs[i];
        QVERIFY(QDir().mkpath(p.prefs()));
        QFile marker(QDir(p.prefs()).filePath(QStringLiteral("com.fernwick.qvry.netreg")));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.write("True");
        marker.close();
        // Each home links to the one shared folder, so both programs find the same library under
        // their own home.
        QVERIFY(QFile::link(dropbox, p.home->filePath(QStringLiteral("Dropbox"))));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME and the XDG folders point into the program's home so settings and side files stay
        // apart; the offscreen platform needs no display.
        env.insert(QStringLiteral("HOME"), p.home->path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), p.home->filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), p.home->filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), p.home->filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.process->setProcessEnvironment(env);
        p.process->setProcessChannelMode(QProcess::ForwardedChannels);
        endWithTheTest(*p.process);
        // Both children are started before either is waited for, so they run at the same time; the
        // five arguments match the argc == 6 branch in main.
        p.process->start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--program"), p.side, QString::number(seed + quint32(i)),
                          QString::number(steps), p.tokens()});
    }
    for (Program& p : programs) {
        QVERIFY(p.process->waitForFinished(240000));
        QCOMPARE(p.process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.process->exitCode(), 0);
    }

    // What the library and every side file hold.
    const QString library = textOf(dropbox + QStringLiteral("/Quillory Library/") + Paths::LibraryFileName);
    // seed1 is the first label of a seed domain, which renames keep, so it is found whenever the
    // library could be read.
    QVERIFY2(library.contains(SeedDomain.arg(1).section(QLatin1Char('.'), 0, 0)), "the shared library is unreadable");
    QString kept = library;
    int sideFiles = 0;
    for (const Program& p : programs)
        for (const QString& name : QDir(p.prefs()).entryList({Paths::LibraryFileName + QStringLiteral(".unsaved-*")})) {
            kept += textOf(QDir(p.prefs()).filePath(name));
            ++sideFiles;
        }
    QStringList lost;
    int edits = 0;
    for (const Program& p : programs) {
        QFile tokens(p.tokens());
        QVERIFY(tokens.open(QIODevice::ReadOnly));
        for (const QString& token : QString::fromUtf8(tokens.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            ++edits;
            // A token is kept when it appears anywhere in the library or side file text.
            if (!kept.contains(token))
                lost << token;
        }
    }
    qInfo("%d edits, %d side files", edits, sideFiles);
    // Requires more than half as many edits in total as steps per program, so a run that made
    // almost no edits fails.
    QVERIFY(edits > steps / 2);
    QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("lost: ") + lost.join(QLatin1Char(' '))));
}

int main(int argc, char* argv[])
{
    // Six arguments: the program path, --program, the side, the seed, the step count and the
    // tokens file.
    if (argc == 6 && qstrcmp(argv[1], "--program") == 0) {
        QApplication app(argc, argv);
        return runProgram(QString::fromLocal8Bit(argv[2]), quint32(QByteArray(argv[3]).toUInt()),
                          QByteArray(argv[4]).toInt(), QString::fromLocal8Bit(argv[5]));
    }
    QApplication app(argc, argv);
    TestSharedLibrarySoak test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestSharedLibrarySoak.moc"
