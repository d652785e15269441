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
    void initTestCase();
    void testLogin_data();
    void testLogin();
    void testNoServer();
    void testAbandonedLoginReportsNothing();
    void testDeleteDuringLogin_data();
    void testDeleteDuringLogin();
    void testCertificate_data();
    void testCertificate();

private:
    static QStringList lines(const QSignalSpy& log);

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
    ftp.address = QStringLiteral("127.0.0.1");
    ftp.port = m_port;
    ftp.username = user;
    ftp.password = password;
    QSignalSpy log(&ftp, &FtpClient::ftpLog);
    QSignalSpy connected(&ftp, &FtpClient::connected);
    QSignalSpy finished(&ftp, &FtpClient::finished);
    ftp.connectToServer();
    QVERIFY(ftp.isBusy());
    QVERIFY(finished.wait(15000));
    QCOMPARE(finished.first().first().toBool(), accepted);
    QCOMPARE(connected.count(), accepted ? 1 : 0);
    QVERIFY(!ftp.isBusy());

    QStringList lines;
    for (const QList<QVariant>& args : log)
        lines << args.first().toString();
    const QString all = lines.join(QLatin1Char('\n'));
    QVERIFY2(all.contains(QLatin1String("220")), qPrintable(all));
    QVERIFY2(all.contains(accepted ? QLatin1String("230") : QLatin1String("530")), qPrintable(all));
    QVERIFY2(!all.contains(password), "the password must never reach the log");
    QVERIFY(all.contains(QLatin1String("PASS ****")));
}

void TestFtpClient::testNoServer()
{
    FtpClient ftp;
    ftp.address = QStringLiteral("127.0.0.1");
    ftp.port = 1; // nothing listens there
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
    ftp.address = QStringLiteral("127.0.0.1");
    ftp.port = m_port;
    ftp.username = QStringLiteral("alice");
    ftp.password = QStringLiteral("s3cret");
    QSignalSpy finished(&ftp, &FtpClient::finished);
    QSignalSpy connected(&ftp, &FtpClient::connected);
    ftp.connectToServer();
    ftp.disconnectFromServer();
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
    bool reached = after.isEmpty();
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
    QTemporaryDir dir;
    const QString pem = dir.filePath(QStringLiteral("server.pem"));
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    if (!FtpTestServer::makeCertificate(pem, cert))
        QSKIP("openssl is not available");
    FtpTestServer server;
    QString why;
    if (!server.startWithTls(pem, &why))
        QSKIP(qPrintable(why));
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
    QCOMPARE(server.received(), (QStringList{QStringLiteral("CONNECT"), QStringLiteral("AUTH")}));
    QVERIFY2(!all.contains(QLatin1String("Unable to contact")), qPrintable(all));
}

QTEST_MAIN(TestFtpClient)
#include "TestFtpClient.moc"
