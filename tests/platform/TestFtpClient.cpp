#include "platform/FtpClient.h"
#include "support/FtpTestServer.h"

#include <QSignalSpy>
#include <QTest>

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

private:
    FtpTestServer m_server;
    int m_port = 0;
};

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

QTEST_MAIN(TestFtpClient)
#include "TestFtpClient.moc"
