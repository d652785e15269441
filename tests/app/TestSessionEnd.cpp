#include "calendar/CalendarSync.h"
#include "platform/ALCalendarItem.h"
#include "platform/ALCalendarKit.h"
#include "platform/ALLocalCalendarStore.h"
#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/Paths.h"
#include "store/LegacyConverter.h"
#include "store/LibraryFile.h"
#include "support/ChildProcess.h"
#include "support/FakeCommands.h"
#include "support/FakePing.h"
#include "support/ReadQuestions.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <csignal>

// The real program, told to stop by a signal as a logout or `kill` does, saves what it had not
// saved yet before it ends.
class TestSessionEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testSignalSavesBeforeTheEnd_data();
    void testSignalSavesBeforeTheEnd();
    void testSignalEndsTheStartUpQuestion();
    void testSignalDuringAReadQuestionLeavesTheLibrary_data();
    void testSignalDuringAReadQuestionLeavesTheLibrary();
    void testSignalWithTheScannerOnAsksNothing();
    void testSignalIgnoredAtStartStaysIgnored_data();
    void testSignalIgnoredAtStartStaysIgnored();

private:
    // The real program in the temporary HOME, without a display; returns once it listens for
    // later starts, which it does after its signal handling is in place. It starts with the
    // signals in ignored ignored, the others at their default, as a terminal starts it.
    static bool start(QProcess& app, const TempHome& home, const QList<int>& ignored = {});
    // Sends the signal; true when the program then ends by itself, normally, with exit code 0.
    static bool endsOn(QProcess& app, int signalNumber);
};

bool TestSessionEnd::start(QProcess& app, const TempHome& home, const QList<int>& ignored)
{
    // Whatever started this test may have had a signal ignored; the program gets its own set.
    sigset_t ignoredSet;
    sigemptyset(&ignoredSet);
    for (int signalNumber : ignored)
        sigaddset(&ignoredSet, signalNumber);
    app.setChildProcessModifier([ignoredSet] {
        for (int signalNumber : {SIGTERM, SIGHUP, SIGINT})
            ::signal(signalNumber, sigismember(&ignoredSet, signalNumber) ? SIG_IGN : SIG_DFL);
    });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString runtime = home.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    endWithTheTest(app);
    app.start(QStringLiteral(QT_TESTCASE_BUILDDIR "/../quillory"), {});
    if (!app.waitForStarted())
        return false;
    const QString socket = QDir(runtime).filePath(QStringLiteral("quillory.socket"));
    if (!QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, 20000))
        return false;
    // The window opens after that. Nothing outside the program marks the moment, so the test
    // gives it a while.
    QTest::qWait(500);
    return true;
}

bool TestSessionEnd::endsOn(QProcess& app, int signalNumber)
{
    return ::kill(pid_t(app.processId()), signalNumber) == 0 && app.waitForFinished(20000) &&
           app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0;
}

void TestSessionEnd::testSignalSavesBeforeTheEnd_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("TERM") << int(SIGTERM);
    QTest::newRow("HUP") << int(SIGHUP);
    QTest::newRow("INT") << int(SIGINT); // Ctrl+C in the terminal that started it
}

void TestSessionEnd::testSignalSavesBeforeTheEnd()
{
    QFETCH(int, signalNumber);
    TempHome home;
    // A library of the older layout: reading it gives the domains IDs and the current layout,
    // which only exist in memory until the next save. No update check, no lock.
    const QByteArray settings = "settings\nFalse\nNone\n5\n\n\nFalse\n\nFalse\n0\n0\n0\n0\n";
    const QByteArray domains = "domains\none.example\n\n\n\n\n\n\nnote\ntwo.example\n";
    const BlowfishCipher cipher(AppConfig::DefaultLibraryKey);
    home.writeFile(QDir(home.path()).relativeFilePath(Paths::libraryFile()),
                   LegacyConverter::convert(settings, domains, cipher));

    QProcess app;
    QVERIFY(start(app, home));

    QVERIFY(endsOn(app, signalNumber));

    QFile file(Paths::libraryFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto saved = LibraryFile::read(file.readAll(), cipher);
    QVERIFY(saved.has_value());
    QVERIFY(saved->hasFullLayout()); // written by this program, not the older file
    QCOMPARE(saved->domains.size(), 3);
    QCOMPARE(saved->domains[1].name, QStringLiteral("one.example"));
    QCOMPARE(saved->domains[1].notes, QStringLiteral("note"));
    QVERIFY(!saved->domains[1].id.isEmpty());
    QCOMPARE(saved->domains[2].name, QStringLiteral("two.example"));
}

void TestSessionEnd::testSignalEndsTheStartUpQuestion()
{
    // An unreadable library: the open waits in its question when the signal comes. The program
    // still ends, and the file it could not read stays as it was.
    TempHome home;
    const QByteArray damaged("\x05hello this is not a library at all");
    home.writeFile(QDir(home.path()).relativeFilePath(Paths::libraryFile()), damaged);
    QProcess app;
    QVERIFY(start(app, home));
    QVERIFY(endsOn(app, SIGTERM));
    QFile file(Paths::libraryFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), damaged);
}

void TestSessionEnd::testSignalDuringAReadQuestionLeavesTheLibrary_data()
{
    QTest::addColumn<OpenQuestion>("question");
    QTest::addColumn<int>("signalNumber");
    const QList<std::pair<const char*, OpenQuestion>> questions = {
        {"conversion", OpenQuestion::Conversion},
        {"login at start", OpenQuestion::Login},
        {"could not be read", OpenQuestion::Unreadable},
        {"read only in part", OpenQuestion::PartlyRead},
    };
    const QList<std::pair<const char*, int>> signalNumbers = {{"TERM", SIGTERM}, {"HUP", SIGHUP}, {"INT", SIGINT}};
    for (const auto& [questionName, question] : questions)
        for (const auto& [signalName, signalNumber] : signalNumbers)
            QTest::addRow("%s, %s", questionName, signalName) << question << signalNumber;
}

void TestSessionEnd::testSignalDuringAReadQuestionLeavesTheLibrary()
{
    // A question of the library's read is up when the signal comes: the library in memory holds
    // nothing of the user's. The program ends, the file as it was and no side file beside it, and
    // nothing that would reach outside starts: no update check (which would store the maker's
    // server in quillory.conf and connect to it), no automatic WHOIS update (ping, whois).
    QFETCH(OpenQuestion, question);
    QFETCH(int, signalNumber);
    TempHome home;
    FakeCommands commands;
    commands.setPing(QStringLiteral("up"));
    prepareOpenQuestion(home, question, true);
    QProcess app;
    QVERIFY(start(app, home));
    // The conversion writes the library file before it asks about the older folder.
    QVERIFY(QTest::qWaitFor([] { return QFileInfo::exists(Paths::libraryFile()); }, 10000));
    QFile file(Paths::libraryFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const QStringList filesBefore = QDir(Paths::prefsDir()).entryList(QDir::Files);

    QVERIFY(endsOn(app, signalNumber));

    if (question == OpenQuestion::PartlyRead) {
        // Its warning opens beside the window and holds nothing up: the open went on, and the
        // signal's save kept the file as it was beside the library before writing over it.
        QStringList kept;
        for (const QString& name : QDir(Paths::prefsDir()).entryList(QDir::Files)) {
            QFile copy(QDir(Paths::prefsDir()).filePath(name));
            if (!filesBefore.contains(name) && copy.open(QIODevice::ReadOnly) && copy.readAll() == before)
                kept << name;
        }
        QCOMPARE(kept.size(), 1);
        return;
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QStringList filesAfter = QDir(Paths::prefsDir()).entryList(QDir::Files);
    // The read's question holds nothing: the window opened, and its place is saved at the end. The
    // library it could not read is kept read-only, as "Keep Working Read-Only" keeps it.
    if (question == OpenQuestion::Unreadable)
        filesAfter.removeAll(QStringLiteral("com.fernwick.qvry.local"));
    QCOMPARE(filesAfter, filesBefore);
    if (question == OpenQuestion::Conversion) // the question left unanswered keeps the older data
        QVERIFY(QFileInfo::exists(Paths::legacyDataDir()));
    // The window opened under the read's question, and with it the start's update check.
    if (question != OpenQuestion::Unreadable)
        QVERIFY(!QSettings(Paths::configFile(), QSettings::IniFormat).contains(QStringLiteral("makerServer")));
    QCOMPARE(commands.pingRuns(), QStringList{});
    QCOMPARE(commands.whoisRuns(), QStringList{});
}

void TestSessionEnd::testSignalWithTheScannerOnAsksNothing()
{
    // Interval scanning and the calendar sync on: a quit would ask "Auto Scanner is On", but a
    // service stop or a shutdown waits for nobody. The program ends at once, synced.
    TempHome home;
    FakePing ping("*) online ;;");
    LibraryData data;
    data.autoScan = true;
    data.autoScanMinutes = 60;
    data.iCalSync = true;
    data.theCalendar = ALCalendarKit::DefaultCalendarFolder;
    qvryDomain domain;
    domain.name = QStringLiteral("one.example");
    domain.expiration = QStringLiteral("2027-05-01");
    domain.active = true;
    domain.id = QStringLiteral("1");
    data.domains.append(domain);
    home.writeFile(QDir(home.path()).relativeFilePath(Paths::libraryFile()),
                   LibraryFile::write(data, BlowfishCipher(AppConfig::DefaultLibraryKey)));

    QProcess app;
    QVERIFY(start(app, home));
    QVERIFY(endsOn(app, SIGTERM));

    const auto store = ALLocalCalendarStore::create(Paths::calendarsDir());
    QStringList titles;
    for (const ALCalendarEventPtr& e : store->Events({}, {}).value_or(QList<ALCalendarEventPtr>()))
        if (CalendarSync::isOurs(e->notes()))
            titles << e->title();
    QCOMPARE(titles, QStringList{QStringLiteral("one.example Expires")});
}

void TestSessionEnd::testSignalIgnoredAtStartStaysIgnored_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("INT, a background job of a script") << int(SIGINT);
    QTest::newRow("HUP, started with nohup") << int(SIGHUP);
}

void TestSessionEnd::testSignalIgnoredAtStartStaysIgnored()
{
    // Started with a signal ignored, the program keeps it ignored: a Ctrl+C meant for the script
    // that started it in the background does not end it. SIGTERM still ends it as it should.
    QFETCH(int, signalNumber);
    TempHome home;
    home.writeFile(QDir(home.path()).relativeFilePath(Paths::libraryFile()),
                   libraryWith(QStringLiteral("mine.example"), false));
    QProcess app;
    QVERIFY(start(app, home, {signalNumber}));

    // What the system does with each signal sent to the program, as it reports it.
    QFile status(QStringLiteral("/proc/%1/status").arg(app.processId()));
    QVERIFY(status.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = status.readAll().split('\n');
    const auto maskOf = [&lines](const QByteArray& field) {
        for (const QByteArray& line : lines)
            if (line.startsWith(field + ':'))
                return line.mid(field.size() + 1).trimmed().toULongLong(nullptr, 16);
        return 0ULL;
    };
    const auto bit = [](int n) { return 1ULL << (n - 1); };
    QVERIFY(maskOf("SigIgn") & bit(signalNumber));
    QVERIFY(!(maskOf("SigCgt") & bit(signalNumber)));
    QVERIFY(maskOf("SigCgt") & bit(SIGTERM));

    QCOMPARE(::kill(pid_t(app.processId()), signalNumber), 0);
    QCOMPARE(app.state(), QProcess::Running);
    QVERIFY(endsOn(app, SIGTERM));
}

QTEST_GUILESS_MAIN(TestSessionEnd)
#include "TestSessionEnd.moc"
