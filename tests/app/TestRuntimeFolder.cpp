#include "support/SmallDisk.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>

// The real program's start when its runtime folder, where the lock against a second copy lives,
// cannot hold the lock: it says which folder and why, and ends with a failure status; only a
// copy that runs already makes a start hand over quietly.
class TestRuntimeFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testAFolderThatCannotHoldTheLock_data();
    void testAFolderThatCannotHoldTheLock();
    void testARunningCopyTakesOver();

private:
    static void prepare(QProcess& app, const QString& runtime);
};

void TestRuntimeFolder::prepare(QProcess& app, const QString& runtime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(env);
    app.setProgram(QStringLiteral(QT_TESTCASE_BUILDDIR "/../quillory"));
}

void TestRuntimeFolder::testAFolderThatCannotHoldTheLock_data()
{
    // Mounted read-only, as root may write into any folder whatever its mode. (A runtime folder
    // that is no folder at all Qt passes over for the temporary folder.)
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("cause");
    QTest::newRow("full") << false << "No space left on device";
    QTest::newRow("read-only") << true << "Read-only file system";
}

void TestRuntimeFolder::testAFolderThatCannotHoldTheLock()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, cause);
    TempHome home;
    const QString folder = home.filePath("run");
    QVERIFY(QDir().mkpath(folder));
    SmallDisk disk(folder, 16 * 1024, readOnly);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.error()));
    QVERIFY(readOnly || disk.fill());

    QProcess app;
    prepare(app, folder);
    app.start();
    QVERIFY(app.waitForStarted());
    // The message is written to the terminal and shown in a box; the box waits for the user, who
    // is played here by a signal that ends every open question.
    QByteArray told;
    QVERIFY(QTest::qWaitFor(
        [&] {
            told += app.readAllStandardError();
            return told.contains("Quillory could not start") || app.state() == QProcess::NotRunning;
        },
        20000));
    if (app.state() != QProcess::NotRunning)
        ::kill(pid_t(app.processId()), SIGTERM);
    QVERIFY(app.waitForFinished(20000));
    told += app.readAllStandardError();
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QVERIFY(app.exitCode() != 0);
    QVERIFY2(told.contains(QFile::encodeName(folder)) && told.contains(cause.toUtf8()), told.constData());
    // Nothing was opened, so nothing was written.
    QVERIFY(!QFileInfo::exists(home.filePath(".config/Quillory/com.fernwick.qvry.db")));
}

void TestRuntimeFolder::testARunningCopyTakesOver()
{
    TempHome home;
    const QString runtime = home.filePath("run");
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess first;
    prepare(first, runtime);
    first.start();
    QVERIFY(first.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(QDir(runtime).filePath("quillory.socket")); }, 20000));

    QProcess second;
    prepare(second, runtime);
    second.start();
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(!second.readAllStandardError().contains("could not start"), "the second start complained");
    QCOMPARE(first.state(), QProcess::Running);

    ::kill(pid_t(first.processId()), SIGTERM);
    QVERIFY(first.waitForFinished(20000));
}

QTEST_GUILESS_MAIN(TestRuntimeFolder)
#include "TestRuntimeFolder.moc"
