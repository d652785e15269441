/*
 * Tests FtpClient against FtpTestServer, which initTestCase starts once and every slot shares
 * through m_port. Each test aims a client, watches its ftpLog, connected, finished and refusal
 * signals, calls connectToServer and waits for finished, whose first argument is whether the
 * log-in succeeded. Together they cover the log-in replies and the masking of the password in the
 * log, the failure when nothing listens, and the silence after an abandoned attempt. They also
 * cover deleting the client mid-exchange, refusing an untrusted TLS certificate before any
 * credentials go out, and refusing line breaks or NUL in the user name or password before any
 * connection is made.
 */
#include "platform/FtpClient.h"
#include "support/FtpTestServer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The FTP settings test against a real FTP server on 127.0.0.1.
class TestFtpClient : public QObject
{
    Q_OBJECT

private slots:
    // If the server cannot start, the QSKIP here skips every test of the class.
    void initTestCase();
    void testLogin_data();
    void testLogin();
    void testNoServer();
    void testAbandonedLoginReportsNothing();
    void testDeleteDuringLogin_data();
    void testDeleteDuringLogin();
    void testCertificate_data();
    void testCertificate();
    void testLineBreakNeverReachesTheServer_data();
    void testLineBreakNeverReachesTheServer();

private:
    // The first argument of each ftpLog emission, in the order they were emitted.
    static QStringList lines(const QSignalSpy& log);
    // Points ftp at the test server with this log-in.
    void aim(FtpClient& ftp, const QString& user, const QString& password) const
    {
        ftp.address = QStringLiteral("127.0.0.1");
        ftp.port = m_port;
        ftp.username = user;
        ftp.password = password;
    }

    // The server outlives each test, and what it has received builds up across them.
    FtpTestServer m_server;
    int m_port = 0;
};

QStringList TestFtpClient::lines(const QSignalSpy& log)
{
    QStringList all;
    for (const QList<QVariant>& args : log)
        all << args.first().toString();
    return all;
}

void TestFtpClient::initTestCase()
{
    QString why;
    if (!m_server.start(&why))
        QSKIP(qPrintable(why));
    m_port = m_server.port();
}

void TestFtpClient::testLogin_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    // Only the right password is accepted; a wrong password and an unknown user both end in the
    // refusal reply 530.
    QTest::newRow("right password") << "alice"
                                    << "s3cret" << true;
    QTest::newRow("wrong password") << "alice"
                                    << "wrong-s3cret" << false;
    QTest::newRow("unknown user") << "mallory"
                                  << "s3cret" << false;
}

void TestFtpClient::testLogin()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    FtpClient ftp;
    aim(ftp, user, password);
    QSignalSpy log(&ftp, &FtpClient::ftpLog);
    QSignalSpy connected(&ftp, &FtpClient::connected);
    QSignalSpy finished(&ftp, &FtpClient::finished);
    ftp.connectToServer();
    // The client counts as busy from the moment connectToServer returns, before the server has
    // replied, and stops once finished has been emitted.
    QVERIFY(ftp.isBusy());
    QVERIFY(finished.wait(15000));
    QCOMPARE(finished.first().first().toBool(), accepted);
    // connected fires only when the log-in is accepted.
    QCOMPARE(connected.count(), accepted ? 1 : 0);
    QVERIFY(!ftp.isBusy());

    QStringList lines;
    for (const QList<QVariant>& args : log)
        lines << args.first().toString();
    const QString all = lines.join(QLatin1Char('\n'));
    // 220 is the server's greeting, 230 a completed log-in and 530 a refused one.
    QVERIFY2(all.contains(QLatin1String("220")), qPrintable(all));
    QVERIFY2(all.contains(accepted ? QLatin1String("230") : QLatin1String("530")), qPrintable(all));
    // The password itself must never show in the log; only the masked PASS line does.
    QVERIFY2(!all.contains(password), "the password must never reach the log");
    QVERIFY(all.contains(QLatin1String("PASS ****")));
}

void TestFtpClient::testNoServer()
{
    FtpClient ftp;
    ftp.address = QStringLiteral("127.0.0.1");
    ftp.port = 1; // nothing listens there
    // With a 3-second timeout, the refused connection or the timeout has to end the attempt well
    // within the 10 seconds waited.
    ftp.timeoutSeconds = 3;
    QSignalSpy finished(&ftp, &FtpClient::finished);
    QSignalSpy log(&ftp, &FtpClient::ftpLog);
    ftp.connectToServer();
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(log.count() >= 1); // the reason, for the detail pane to show
}

void TestFtpClient::testAbandonedLoginReportsNothing()
{
    FtpClient ftp;
    aim(ftp, QStringLiteral("alice"), QStringLiteral("s3cret"));
    QSignalSpy finished(&ftp, &FtpClient::finished);
    QSignalSpy connected(&ftp, &FtpClient::connected);
    ftp.connectToServer();
    ftp.disconnectFromServer();
    // An attempt dropped straight after it starts emits neither finished nor connected.
    QVERIFY(!finished.wait(1500));
    QCOMPARE(connected.count(), 0);
}

void TestFtpClient::testDeleteDuringLogin_data()
{
    QTest::addColumn<bool>("silent"); // a server that accepts and never speaks, or the real one
    QTest::addColumn<QString>("after"); // the log line to wait for before deleting; empty: at once
    QTest::newRow("silent server, at once") << true << "";
    QTest::newRow("real server, at once") << false << "";
    QTest::newRow("real server, after the greeting") << false << "220";
    QTest::newRow("real server, after the user name") << false << "USER";
}

void TestFtpClient::testDeleteDuringLogin()
{
    QFETCH(bool, silent);
    QFETCH(QString, after);
    // The silent server keeps each accepted socket in held, so the connection stays open and is
    // never answered.
    QTcpServer quiet;
    std::vector<std::unique_ptr<QTcpSocket>> held;
    if (silent) {
        QVERIFY(quiet.listen(QHostAddress::LocalHost));
        connect(&quiet, &QTcpServer::newConnection, &quiet, [&] { held.emplace_back(quiet.nextPendingConnection()); });
    }
    auto* ftp = new FtpClient;
    ftp->address = QStringLiteral("127.0.0.1");
    ftp->port = silent ? quiet.serverPort() : m_port;
    ftp->username = QStringLiteral("alice");
    ftp->password = QStringLiteral("s3cret");
    // With no line to wait for, reached starts true; otherwise it becomes true at the first log
    // line that begins with after.
    bool reached = after.isEmpty();
    // With ftp as the context object, the connection goes when ftp is deleted, so no later log
    // line reaches the lambda.
    connect(ftp, &FtpClient::ftpLog, ftp, [&](const QString& line) { reached = reached || line.startsWith(after); });
    ftp->connectToServer();
    if (silent)
        QTRY_VERIFY_WITH_TIMEOUT(!held.empty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(reached, 10000);
    // The worker goes on with the exchange meanwhile: this deletes the client in the middle of it.
    QElapsedTimer clock;
    clock.start();
    delete ftp;
    QVERIFY2(clock.elapsed() < 3000, "deleting the client must not wait for the server");
    // Whatever was still under way reaches nobody: the events left over run without a crash.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

void TestFtpClient::testCertificate_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("trusted: log-in over TLS") << true;
    QTest::newRow("self-signed: refused before the log-in") << false;
}

void TestFtpClient::testCertificate()
{
    QFETCH(bool, trusted);
    // The temporary folder and the files written into it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString pem = dir.filePath(QStringLiteral("server.pem"));
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    if (!FtpTestServer::makeCertificate(pem, cert))
        QSKIP("openssl is not available");
    FtpTestServer server;
    QString why;
    if (!server.startWithTls(pem, &why))
        QSKIP(qPrintable(why));
    // The CA file is static and shared by every client: the trusted row names the certificate, and
    // the other row leaves none, so the self-signed one fails. It is cleared again once finished
    // arrives.
    FtpClient::setCaFileForTests(trusted ? cert : QString());

    FtpClient ftp;
    ftp.address = QStringLiteral("127.0.0.1");
    ftp.port = server.port();
    ftp.username = QStringLiteral("alice");
    ftp.password = QStringLiteral("s3cret");
    QSignalSpy log(&ftp, &FtpClient::ftpLog);
    QSignalSpy rejected(&ftp, &FtpClient::certificateRejected);
    QSignalSpy finished(&ftp, &FtpClient::finished);
    ftp.connectToServer();
    QVERIFY(finished.wait(15000));
    FtpClient::setCaFileForTests(QString());
    const QString all = lines(log).join(QLatin1Char('\n'));
    QCOMPARE(finished.first().first().toBool(), trusted);
    // Both rows show AUTH, since the client asks for TLS before it sends anything else.
    QVERIFY2(all.contains(QLatin1String("AUTH")), qPrintable(all));
    if (trusted) {
        QCOMPARE(rejected.count(), 0);
        QVERIFY2(all.contains(QLatin1String("230")), qPrintable(all));
        QVERIFY(server.received().contains(QStringLiteral("PBSZ"))); // the log-in went over TLS
        return;
    }
    QCOMPARE(rejected.count(), 1);
    QVERIFY2(rejected.first().first().toString().contains(QLatin1String("certificate")),
             qPrintable(rejected.first().first().toString()));
    // The attempt ends there: no user name or password in plain text, no second connection.
    QVERIFY2(!all.contains(QLatin1String("USER")) && !all.contains(QLatin1String("PASS")), qPrintable(all));
    // The exact list shows a single connection whose only command was AUTH.
    QCOMPARE(server.received(), (QStringList{QStringLiteral("CONNECT"), QStringLiteral("AUTH")}));
    // A refused certificate must not be reported as a server that could not be reached.
    QVERIFY2(!all.contains(QLatin1String("Unable to contact")), qPrintable(all));
}

void TestFtpClient::testLineBreakNeverReachesTheServer_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("refused"); // FtpClient::Setting
    // The Setting values are kept as int for the data column and compared as int below.
    const int user = int(FtpClient::Setting::Username), password = int(FtpClient::Setting::Password);
    QTest::newRow("password, CR LF and a command") << "alice"
                                                   << "s3cret\r\nDELE important.html" << password;
    QTest::newRow("password, LF and a command") << "alice"
                                                << "s3cret\nDELE important.html" << password;
    QTest::newRow("password, CR and a command") << "alice"
                                                << "s3cret\rDELE important.html" << password;
    // The NUL is added with QChar(0), because a plain literal in these rows would end at it.
    QTest::newRow("password, NUL") << "alice" << QStringLiteral("s3cret") + QChar(0) + QStringLiteral("more")
                                   << password;
    QTest::newRow("login, CR LF and a command") << "alice\r\nDELE important.html"
                                                << "s3cret" << user;
    QTest::newRow("login, NUL") << QStringLiteral("alice") + QChar(0) << "s3cret" << user;
}

void TestFtpClient::testLineBreakNeverReachesTheServer()
{
    // A password pasted with its line end, or from a library another computer wrote: after a
    // line break the server would read a command of its own.
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, refused);
    // Only lines received after this point belong to this row, since the shared server keeps those
    // of earlier tests.
    const qsizetype seen = m_server.received().size();
    FtpClient ftp;
    aim(ftp, user, password);
    QSignalSpy log(&ftp, &FtpClient::ftpLog);
    QSignalSpy refusal(&ftp, &FtpClient::settingRefused);
    QSignalSpy connected(&ftp, &FtpClient::connected);
    QSignalSpy finished(&ftp, &FtpClient::finished);
    ftp.connectToServer();
    QVERIFY(finished.wait(15000));
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(connected.count(), 0);
    // Exactly one refusal, naming the setting that held the bad character: Username or Password.
    QCOMPARE(refusal.count(), 1);
    QCOMPARE(int(refusal.first().first().value<FtpClient::Setting>()), refused);
    // Nothing was sent: the server saw no connection, let alone a DELE.
    QCOMPARE(m_server.received().mid(seen), QStringList());
    const QString all = lines(log).join(QLatin1Char('\n'));
    QVERIFY2(!all.contains(QLatin1String("DELE")), qPrintable(all));
}

QTEST_MAIN(TestFtpClient)
#include "TestFtpClient.moc"
