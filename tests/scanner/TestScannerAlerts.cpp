/*
 * Runs the scanner's alert path end to end against a private D-Bus session daemon and a Python
 * aiosmtpd sink on loopback, both started once in initTestCase and shared by every test. The
 * scanner sends its notification through a MyNotificationCenter on a "client" connection, which
 * reaches the FakeNotificationServer exported on a "server" connection to the same daemon, so each
 * call really crosses the bus. Each test resets Globals, points SmtpSender at the sink's
 * certificate file or at none, deletes mail.jsonl, fills in a winTest and calls finishUp. It then
 * checks three outputs: the notification calls recorded by the fake server, the lines sent out by
 * outageLogged, and the JSON lines the sink appends for each message it accepts. cleanupTestCase
 * drops the client before disconnecting both named connections, then kills whichever child
 * processes still run.
 */
#include "platform/NotificationCenter.h"
#include "platform/SmtpSender.h"
#include "scanner/winTest.h"
#include "store/Globals.h"
#include "support/ChildProcess.h"
#include "support/FakeNotificationServer.h"
#include "support/FreePort.h"
#include "support/TempHome.h"
#include "support/TestPython.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

// The alerts after an interval run that found an outage: one notification over D-Bus and one
// e-mail through a real SMTP server on loopback (TLS from the first byte, log-in required).
// Every way the e-mail can fail ends up in the scanner log.
class TestScannerAlerts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A QSKIP here skips the whole class, so a machine without dbus-daemon or a python3 that has
    // aiosmtpd runs none of these tests rather than failing them.
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        m_python = TestPython::find({QStringLiteral("aiosmtpd")});
        if (m_python.isEmpty())
            QSKIP("no python3 on PATH has aiosmtpd (python3-aiosmtpd)");
        endWithTheTest(m_bus);
        // --print-address makes the daemon write its bus address as the first line on stdout, and
        // --nofork keeps it as this QProcess's own child, so killing m_bus ends the bus.
        m_bus.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address"});
        QVERIFY(m_bus.waitForStarted());
        // Waits up to 10 s for the address line; reading before it arrives would give an empty
        // address.
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 10000);
        const QString address = QString::fromUtf8(m_bus.readLine()).trimmed();
        // Two named connections to one daemon: "server" exports m_notifications at
        // NotificationCenter::Path and owns NotificationCenter::Service, while "client" goes to
        // the scanner's notification center.
        m_server = QDBusConnection::connectToBus(address, QStringLiteral("server"));
        QVERIFY(m_server.registerObject(NotificationCenter::Path, &m_notifications, QDBusConnection::ExportAllSlots));
        QVERIFY(m_server.registerService(NotificationCenter::Service));
        m_client = std::make_unique<MyNotificationCenter>(QDBusConnection::connectToBus(address, "client"));

        // A throwaway certificate for 127.0.0.1, trusted by these tests alone.
        QCOMPARE(runToEnd(QStringLiteral("openssl"),
                                   {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("key.pem"), "-out",
                                    path("cert.pem"), "-days", "2", "-subj", "/CN=localhost", "-addext",
                                    "subjectAltName=DNS:localhost,IP:127.0.0.1"}),
                 0);
        // The sink takes port, cert, key, user, password and output path as arguments. It wraps
        // every connection in TLS from the start and requires a log-in, accepting only a
        // LoginPassword that matches user and password and answering 535 otherwise. For each
        // accepted message it appends one JSON line to the output path before replying 250. It
        // prints READY once listening and stops when its stdin closes.
        QFile script(path("sink.py"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(R"(import sys, ssl, json
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword
port, cert, key, user, password, out = sys.argv[1:7]
class Handler:
    async def handle_DATA(self, server, session, envelope):
        with open(out, 'a') as f:
            f.write(json.dumps({'from': envelope.mail_from, 'rcpt': envelope.rcpt_tos,
                                'data': envelope.content.decode('utf-8', 'replace')}) + '\n')
        return '250 OK'
def check(server, session, envelope, mechanism, data):
    if isinstance(data, LoginPassword) and data.login.decode() == user and data.password.decode() == password:
        return AuthResult(success=True)
    return AuthResult(success=False, handled=False, message='535 5.7.8 Authentication credentials invalid')
ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
ctx.load_cert_chain(cert, key)
c = Controller(Handler(), hostname='127.0.0.1', port=int(port), ssl_context=ctx, authenticator=check,
               auth_require_tls=False, auth_required=True)
c.start()
print('READY', flush=True)
sys.stdin.read()
c.stop()
)");
        script.close();
        // The port is fixed before the sink starts and kept in m_port; rows that want no server
        // pick a different free port instead.
        m_port = freePort();
        // The sink's stderr goes to the test's own stderr, so its stdout carries only the READY
        // line read below.
        m_sink.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        endWithTheTest(m_sink);
        m_sink.start(m_python,
                     {path("sink.py"), QString::number(m_port), path("cert.pem"), path("key.pem"), "alerts@example.com",
                      "right horse", path("mail.jsonl")});
        QVERIFY(m_sink.waitForStarted());
        // Starting python and importing aiosmtpd can be slow, hence the 20 s wait before READY is
        // expected.
        QTRY_VERIFY_WITH_TIMEOUT(m_sink.canReadLine(), 20000);
        QCOMPARE(m_sink.readLine().trimmed(), QByteArray("READY"));
    }

    void cleanupTestCase()
    {
        // The MyNotificationCenter was built on the "client" connection, so it is destroyed before
        // that name is disconnected.
        m_client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
        // Only processes still running are killed, and each is waited for so neither outlives the
        // test run.
        for (QProcess* p : {&m_sink, &m_bus}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        }
        // The CA file setting is process-wide in SmtpSender, so it is cleared rather than left
        // pointing at a file in m_dir.
        SmtpSender::setCaFileForTests(QString());
    }

    // Four rows: one delivery and three failures. "wrong password" is refused by the sink's
    // authenticator, "certificate not trusted" gives SmtpSender no CA file so the self-signed
    // certificate fails, and "no server" points at a free port with nothing listening. failure is
    // matched case-insensitively, meaning exactly.
    void testAlertMail_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("trustTestCa");
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<QString>("failure"); // libcurl's words; empty: delivered
        QTest::addColumn<QString>("meaning"); // what the log says first, in words a user can act on
        QTest::newRow("delivered") << "right horse" << true << true << "" << "";
        QTest::newRow("wrong password") << "wrong horse" << true << true << "Login denied"
                                        << "the mail server refused the log-in";
        QTest::newRow("certificate not trusted") << "right horse" << false << true << "certificate"
                                                 << "the mail server's certificate is not trusted";
        QTest::newRow("no server") << "right horse" << true << false << "connect"
                                   << "the mail server could not be reached";
    }

    void testAlertMail()
    {
        QFETCH(QString, password);
        QFETCH(bool, trustTestCa);
        QFETCH(bool, serverUp);
        QFETCH(QString, failure);
        QFETCH(QString, meaning);
        TempHome home;
        // Starts from the Globals start values so settings from an earlier row or test cannot
        // carry over.
        Globals::resetToStartValues();
        Globals::alertMailHost = QStringLiteral("127.0.0.1");
        // For "no server" a fresh free port is used, where a connect attempt finds no listener.
        Globals::alertMailPort = serverUp ? m_port : freePort();
        Globals::alertMailUser = QStringLiteral("alerts@example.com");
        Globals::alertMailPassword = password;
        SmtpSender::setCaFileForTests(trustTestCa ? path("cert.pem") : QString());
        // Deleting the sink's output makes the file's later presence prove that a message arrived
        // in this row.
        QFile::remove(path("mail.jsonl"));
        m_notifications.calls.clear();

        winTest scanner;
        scanner.notifications = m_client.get();
        QStringList log;
        connect(&scanner, &winTest::outageLogged, &scanner, [&log](const QString& line) { log << line; });
        scanner.btnScanInterval->setChecked(true);
        scanner.btnText->setChecked(true);
        scanner.fldText->setText(QStringLiteral("555-1234"));
        scanner.popCarrier->setCurrentText(QStringLiteral("Verizon"));
        scanner.btnEmail->setChecked(true);
        scanner.fldEmail->setText(QStringLiteral("me@example.com"));
        // foundDown with calledFromInterval makes finishUp raise both alerts for the domains in
        // downDomains.
        scanner.foundDown = true;
        scanner.calledFromInterval = true;
        // The domain list holds markup characters: the notification body must show them escaped, <
        // as &lt; and & as &amp;, while the e-mail body keeps them raw.
        scanner.downDomains = QStringLiteral("<b>a.example</b>, b&c.example");
        scanner.finishUp();

        // QTRY because the D-Bus call reaches the fake server only once the event loop runs.
        QTRY_COMPARE(m_notifications.calls.size(), 1);
        QCOMPARE(m_notifications.calls.first().summary, QStringLiteral("QVRY Scanner"));
        QCOMPARE(m_notifications.calls.first().body,
                 QStringLiteral("The following domains may be offline:\n&lt;b&gt;a.example&lt;/b&gt;, b&amp;c.example"));

        if (!failure.isEmpty()) {
            // A failure is reported through the log, possibly after TLS or connect time-outs,
            // hence the long wait; exactly one line is expected.
            QTRY_VERIFY_WITH_TIMEOUT(!log.isEmpty(), 40000);
            QCOMPARE(log.size(), 1);
            QVERIFY2(log.first().contains(QStringLiteral("Alert e-mail failed: ") + meaning), qPrintable(log.first()));
            // libcurl's own words follow the sentence.
            const qsizetype words = log.first().lastIndexOf(failure, -1, Qt::CaseInsensitive);
            QVERIFY2(words > log.first().indexOf(meaning) + meaning.size(), qPrintable(log.first()));
            // The log line must not carry the configured password, whichever row.
            QVERIFY(!log.first().contains(password));
            // The sink writes a message down before it answers, and the failure came after any
            // answer, so a message taken would be there now.
            QVERIFY(!QFile::exists(path("mail.jsonl")));
            return;
        }
        // The sink writes from its own process, so the test polls until the file has content.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path("mail.jsonl")).size() > 0, 20000);
        QFile mail(path("mail.jsonl"));
        QVERIFY(mail.open(QIODevice::ReadOnly));
        const QJsonObject sent = QJsonDocument::fromJson(mail.readLine()).object();
        QCOMPARE(sent.value("from").toString(), QStringLiteral("alerts@example.com"));
        // The envelope lists the text gateway address before the e-mail address, the same order as
        // the To header.
        QCOMPARE(sent.value("rcpt").toVariant().toStringList(), (QStringList{"5551234@vtext.com", "me@example.com"}));
        const QString data = sent.value("data").toString();
        // Headers end in CRLF, and the body follows the blank CRLF line with the domain list
        // unescaped.
        QVERIFY(data.contains(QStringLiteral("Subject: Quillory Status Update\r\n")));
        QVERIFY(data.contains(QStringLiteral("X-Mailer: QVRY Alert\r\n")));
        QVERIFY(data.contains(QStringLiteral("From: Quillory <alerts@example.com>\r\n")));
        QVERIFY(data.contains(QStringLiteral("To: 5551234@vtext.com, me@example.com\r\n")));
        QVERIFY(data.endsWith(
            QStringLiteral("\r\n\r\nThe following domains may be offline:\r\n<b>a.example</b>, b&c.example\r\n")));
        // A delivered mail leaves no line in the scanner log.
        QVERIFY(log.isEmpty());
    }

    // Three outages are reported back to back, before the first mail can have gone out, to check
    // that pending alerts queue instead of replacing each other.
    void testAlertWhileTheLastIsSentIsQueued()
    {
        TempHome home;
        useSinkAccount();
        m_notifications.calls.clear();

        winTest scanner;
        QStringList log;
        alertByMail(scanner, &log);
        const QStringList outages{QStringLiteral("a.example"), QStringLiteral("b.example"), QStringLiteral("c.example")};
        for (const QString& down : outages) {
            scanner.foundDown = true;
            scanner.calledFromInterval = true;
            scanner.downDomains = down;
            scanner.finishUp();
        }
        // Each alert goes out, in order: none replaces one still waiting.
        QTRY_COMPARE_WITH_TIMEOUT(mailBodies().size(), 3, 60000);
        const QStringList bodies = mailBodies();
        // The i-th stored body ends with the i-th domain, which shows both that all three arrived
        // and that they kept their order.
        for (int i = 0; i < outages.size(); ++i)
            QVERIFY2(bodies.at(i).endsWith(outages.at(i) + QStringLiteral("\r\n")), qPrintable(bodies.at(i)));
        QVERIFY(log.isEmpty());
    }

    void testNoAccountIsSaidInTheLog()
    {
        TempHome home;
        // With start values no mail host is set, and the missing account is reported in the log
        // straight away: the count is checked without waiting.
        Globals::resetToStartValues();
        winTest scanner;
        scanner.notifications = m_client.get();
        QStringList log;
        connect(&scanner, &winTest::outageLogged, &scanner, [&log](const QString& line) { log << line; });
        scanner.btnEmail->setChecked(true);
        scanner.fldEmail->setText(QStringLiteral("me@example.com"));
        scanner.foundDown = true;
        scanner.calledFromInterval = true;
        scanner.downDomains = QStringLiteral("a.example");
        scanner.finishUp();
        QCOMPARE(log.size(), 1);
        QVERIFY(log.first().contains(QStringLiteral("no mail server is set up")));
    }

    void testLineBreakInSenderIsSaidInTheLog()
    {
        // A Sender pasted with its line end and a command after it: the log names the setting,
        // and the server hears nothing.
        TempHome home;
        useSinkAccount();
        // The Sender value carries CR LF followed by a second SMTP command; the sender must refuse
        // it before any connection, so the log names the Sender setting and the sink never sees a
        // message.
        Globals::alertMailSender = QStringLiteral("alerts@example.com>\r\nRCPT TO:<someone@evil.example");
        winTest scanner;
        QStringList log;
        alertByMail(scanner, &log);
        scanner.foundDown = true;
        scanner.calledFromInterval = true;
        scanner.downDomains = QStringLiteral("a.example");
        scanner.finishUp();
        // QTRY because the failure may be logged after finishUp returns.
        QTRY_COMPARE(log.size(), 1);
        QVERIFY2(log.first().contains(QStringLiteral("Alert e-mail failed: nothing was sent: the Sender under Mail "
                                                     "Server... holds a line break")),
                 qPrintable(log.first()));
        QVERIFY(!QFile::exists(path("mail.jsonl")));
    }

private:
    // Every file the tests write lives in one temporary directory that lasts as long as the test
    // object.
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The sink's account with its certificate trusted, and no mail taken yet.
    void useSinkAccount()
    {
        Globals::resetToStartValues();
        Globals::alertMailHost = QStringLiteral("127.0.0.1");
        Globals::alertMailPort = m_port;
        Globals::alertMailUser = QStringLiteral("alerts@example.com");
        Globals::alertMailPassword = QStringLiteral("right horse");
        // cert.pem is the certificate made in initTestCase, so the sink's TLS handshake succeeds.
        SmtpSender::setCaFileForTests(path("cert.pem"));
        QFile::remove(path("mail.jsonl"));
    }
    // The scanner on interval runs alerting me@example.com by e-mail; its log lines go to log.
    void alertByMail(winTest& scanner, QStringList* log)
    {
        scanner.notifications = m_client.get();
        // The lambda is tied to the scanner as context, so it is disconnected when the scanner
        // goes; the QStringList it appends to must outlive the scanner.
        connect(&scanner, &winTest::outageLogged, &scanner, [log](const QString& line) { *log << line; });
        scanner.btnScanInterval->setChecked(true);
        scanner.btnEmail->setChecked(true);
        scanner.fldEmail->setText(QStringLiteral("me@example.com"));
    }
    // Returns the data field of each JSON line in arrival order; a missing file gives an empty
    // list, which the QTRY polling relies on before the first mail lands.
    QStringList mailBodies() const
    {
        QStringList bodies;
        QFile mail(path("mail.jsonl"));
        if (mail.open(QIODevice::ReadOnly)) {
            while (!mail.atEnd())
                bodies << QJsonDocument::fromJson(mail.readLine()).object().value("data").toString();
        }
        return bodies;
    }

    QTemporaryDir m_dir;
    QProcess m_bus;
    QString m_python; // the python3 that has aiosmtpd
    QProcess m_sink;
    int m_port = 0;
    // An unnamed, unconnected connection until initTestCase assigns the real "server" one.
    QDBusConnection m_server{QString()};
    FakeNotificationServer m_notifications;
    // Held by pointer so cleanupTestCase can destroy it before the "client" connection is
    // disconnected.
    std::unique_ptr<MyNotificationCenter> m_client;
};

QTEST_MAIN(TestScannerAlerts)
#include "TestScannerAlerts.moc"
