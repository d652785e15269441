/*
 * Drives SmtpSender against two aiosmtpd servers that a Python script starts once for the whole
 * class. One listens on m_tlsPort and speaks TLS from the first byte; the other listens on
 * m_plainPort with no encryption; both demand a log-in. The script appends each delivered mail as
 * a JSON line to mail.jsonl and the first word of each command it reads to commands.txt. init()
 * deletes both files before every test, so delivered() and commands() see only that test's
 * traffic. A certificate made with openssl is handed to SmtpSender::setCaFileForTests, and
 * cleanupTestCase() clears it again.
 */
#include "platform/SmtpSender.h"

#include "support/ChildProcess.h"
#include "support/FreePort.h"
#include "support/TestPython.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <curl/curl.h>
#include <memory>

// Sending through real SMTP servers on 127.0.0.1 (aiosmtpd): one with TLS from the first byte,
// one that offers no encryption at all, and a port that accepts and never speaks.
class TestSmtpSender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void testFailureText_data();
    void testFailureText();
    void testEveryQueuedMessageGoes();
    void testNoEncryptionOffered();
    void testDeleteWhileSending_data();
    void testDeleteWhileSending();
    void testLineBreakNeverReachesTheServer_data();
    void testLineBreakNeverReachesTheServer();

private:
    // Every file the fixture writes lives in one temporary directory, which goes away with the
    // test object.
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The default password is the one the script accepts. Any other makes its check() answer 535.
    SmtpSender::Account account(const QString& password = QStringLiteral("right horse")) const;
    // One object per line of mail.jsonl, each with rcpt (a list) and data (the message text). The
    // list is empty when nothing was delivered.
    QList<QJsonObject> delivered() const;
    // The commands the servers read, by name ("EHLO", "AUTH", "MAIL", ...), in order.
    QStringList commands() const;
    // CRLF line ends throughout, and a blank line parts the headers from the body.
    static QByteArray message(const QByteArray& subject)
    {
        return "From: <alerts@example.com>\r\nTo: <me@example.com>\r\nSubject: " + subject + "\r\n\r\nbody\r\n";
    }

    QTemporaryDir m_dir;
    QString m_python;
    // Hosts both servers for the whole class. The script stops its servers only once its stdin
    // ends, so the process stays alive while stdin is open.
    QProcess m_sink;
    // Taken from freePort() at start-up and passed to the script on its command line.
    int m_tlsPort = 0;
    int m_plainPort = 0;
};

void TestSmtpSender::initTestCase()
{
    m_python = TestPython::find({QStringLiteral("aiosmtpd")});
    // Skipping in initTestCase skips every test in the class.
    if (m_python.isEmpty())
        QSKIP("no python3 on PATH has aiosmtpd (python3-aiosmtpd)");
    // A throwaway certificate for 127.0.0.1, trusted by this test alone.
    QCOMPARE(runToEnd(QStringLiteral("openssl"),
                               {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("key.pem"), "-out",
                                path("cert.pem"), "-days", "2", "-subj", "/CN=localhost", "-addext",
                                "subjectAltName=DNS:localhost,IP:127.0.0.1"}),
             0);
    // The script reads eight positional arguments in this order: TLS port, plain port,
    // certificate, key, user, password, mail file, commands file. The start() call below must keep
    // that order.
    QFile script(path("sink.py"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Commands catches aiosmtpd's "peer >> line" log records and keeps only the first word in
    // upper case, so commands() can count verbs such as RCPT. check() accepts a log-in only when
    // user and password match the arguments, and otherwise answers 535. auth_require_tls=False
    // lets the plain server take a log-in without encryption, so a refusal there can only come
    // from the sender.
    script.write(R"(import sys, ssl, json, logging
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword
tls_port, plain_port, cert, key, user, password, out, commands = sys.argv[1:9]
class Commands(logging.Handler):
    # aiosmtpd logs every command line it reads as "peer >> line".
    def emit(self, record):
        if record.msg == '%r >> %r':
            with open(commands, 'a') as f:
                f.write(record.args[1].decode('utf-8', 'replace').split(' ')[0].upper() + '\n')
logging.getLogger('mail.log').addHandler(Commands())
logging.getLogger('mail.log').setLevel(logging.INFO)
class Handler:
    async def handle_DATA(self, server, session, envelope):
        with open(out, 'a') as f:
            f.write(json.dumps({'rcpt': envelope.rcpt_tos, 'data': envelope.content.decode('utf-8', 'replace')}) + '\n')
        return '250 OK'
def check(server, session, envelope, mechanism, data):
    if isinstance(data, LoginPassword) and data.login.decode() == user and data.password.decode() == password:
        return AuthResult(success=True)
    return AuthResult(success=False, handled=False, message='535 5.7.8 Authentication credentials invalid')
ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
ctx.load_cert_chain(cert, key)
servers = [Controller(Handler(), hostname='127.0.0.1', port=int(tls_port), ssl_context=ctx, authenticator=check,
                      auth_require_tls=False, auth_required=True),
           Controller(Handler(), hostname='127.0.0.1', port=int(plain_port), authenticator=check,
                      auth_require_tls=False, auth_required=True)]
for s in servers:
    s.start()
print('READY', flush=True)
sys.stdin.read()
for s in servers:
    s.stop()
)");
    script.close();
    m_tlsPort = freePort();
    m_plainPort = freePort();
    // Python's errors go to the test's own stderr, and stdout is left free for the READY line.
    m_sink.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithTheTest(m_sink);
    m_sink.start(m_python,
                 {path("sink.py"),
                  QString::number(m_tlsPort),
                  QString::number(m_plainPort),
                  path("cert.pem"),
                  path("key.pem"),
                  "alerts@example.com",
                  "right horse",
                  path("mail.jsonl"),
                  path("commands.txt")});
    QVERIFY(m_sink.waitForStarted());
    // Allows up to 20 s for Python to import aiosmtpd and bind both ports before any test runs.
    QTRY_VERIFY_WITH_TIMEOUT(m_sink.canReadLine(), 20000);
    QCOMPARE(m_sink.readLine().trimmed(), QByteArray("READY"));
    // Makes the sender trust the certificate made above, since it is signed by no known authority.
    SmtpSender::setCaFileForTests(path("cert.pem"));
}

void TestSmtpSender::cleanupTestCase()
{
    // The process is not running if initTestCase skipped or failed before starting it.
    if (m_sink.state() != QProcess::NotRunning) {
        m_sink.kill();
        m_sink.waitForFinished();
    }
    SmtpSender::setCaFileForTests(QString());
}

void TestSmtpSender::init()
{
    // The script only appends, so leftover files would be counted by delivered() and commands() in
    // the next test.
    QFile::remove(path("mail.jsonl"));
    QFile::remove(path("commands.txt"));
}

SmtpSender::Account TestSmtpSender::account(const QString& password) const
{
    SmtpSender::Account a;
    a.host = QStringLiteral("127.0.0.1");
    // The TLS port is the default. Tests that need the plain or silent server overwrite port.
    a.port = m_tlsPort;
    a.user = QStringLiteral("alerts@example.com");
    a.password = password;
    return a;
}

QList<QJsonObject> TestSmtpSender::delivered() const
{
    QList<QJsonObject> mails;
    QFile f(path("mail.jsonl"));
    // A missing file means handle_DATA never ran, which reads as no mail.
    if (!f.open(QIODevice::ReadOnly))
        return mails;
    while (!f.atEnd())
        mails << QJsonDocument::fromJson(f.readLine()).object();
    return mails;
}

QStringList TestSmtpSender::commands() const
{
    QFile f(path("commands.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops the empty piece after the final newline.
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestSmtpSender::testFailureText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("text");
    // Each row pairs a curl result code and the server's last reply with the full text
    // failureText() must return: advice naming the Mail Server... setting, then curl's own
    // description in brackets, followed by "the server said:" and the reply where the row expects
    // it.
    QTest::newRow("no encryption offered")
        << int(CURLE_USE_SSL_FAILED) << ""
        << "the mail server offers no encryption on this port, and alerts are only sent encrypted; choose the "
           "server's TLS port or the other security setting under Mail Server... (Requested SSL level failed)";
    QTest::newRow("no TLS on the port")
        << int(CURLE_SSL_CONNECT_ERROR) << ""
        << "no encrypted connection could be made with the mail server; check the port and the security setting "
           "under Mail Server...: port 465 usually takes TLS from the start, 587 STARTTLS (SSL connect error)";
    QTest::newRow("certificate not trusted")
        << int(CURLE_PEER_FAILED_VERIFICATION) << ""
        << "the mail server's certificate is not trusted by this computer or is made out to another name, so no "
           "alert was sent to it; check the server name under Mail Server... (SSL peer certificate or SSH remote "
           "key was not OK)";
    QTest::newRow("log-in refused, the server's words kept")
        << int(CURLE_LOGIN_DENIED) << "535 5.7.8 Authentication credentials invalid"
        << "the mail server refused the log-in; check the user name and password under Mail Server... (Login "
           "denied; the server said: 535 5.7.8 Authentication credentials invalid)";
    QTest::newRow("name unknown")
        << int(CURLE_COULDNT_RESOLVE_HOST) << ""
        << "the mail server's name could not be found; check the server name under Mail Server... and the "
           "internet connection (Couldn't resolve host name)";
    // A reply given with this code does not appear in the text.
    QTest::newRow("not reachable")
        << int(CURLE_COULDNT_CONNECT) << "220 ignored"
        << "the mail server could not be reached; check the internet connection and the server name and port "
           "under Mail Server... (Couldn't connect to server)";
    QTest::newRow("silent")
        << int(CURLE_OPERATION_TIMEDOUT) << ""
        << "the mail server could not be reached; check the internet connection and the server name and port "
           "under Mail Server... (Timeout was reached)";
    QTest::newRow("recipient refused")
        << int(CURLE_SEND_ERROR) << "550 no such user"
        << "the mail server turned the alert down or broke the connection off; its answer may say why (Failed "
           "sending data to the peer; the server said: 550 no such user)";
    // A code with no advice of its own gets the general sentence plus curl's description.
    QTest::newRow("anything else") << int(CURLE_OUT_OF_MEMORY) << ""
                                   << "the alert could not be sent (Out of memory)";
}

void TestSmtpSender::testFailureText()
{
    QFETCH(int, code);
    QFETCH(QString, reply);
    QFETCH(QString, text);
    QCOMPARE(SmtpSender::failureText(code, reply), text);
}

void TestSmtpSender::testEveryQueuedMessageGoes()
{
    // Given while the first is on its way: each one waits its turn, one that fails is dropped.
    SmtpSender sender;
    QStringList outcomes;
    connect(&sender, &SmtpSender::sent, &sender, [&] { outcomes << QStringLiteral("sent"); });
    connect(&sender, &SmtpSender::failed, &sender, [&](const QString& why) { outcomes << why; });
    // All four send() calls return before any exchange ends, so three wait behind the first.
    sender.send(account(), {QStringLiteral("me@example.com")}, message("first"));
    sender.send(account(), {QStringLiteral("me@example.com")}, message("second"));
    // The wrong password draws a 535. That message is dropped and the queue moves on to the next.
    sender.send(account(QStringLiteral("wrong horse")), {QStringLiteral("me@example.com")}, message("refused"));
    sender.send(account(), {QStringLiteral("you@example.com")}, message("third"));
    QVERIFY(sender.isBusy());
    QCOMPARE(sender.waiting(), 3);
    // Allows up to 60 s for four complete exchanges run one after another.
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 4, 60000);
    QCOMPARE(outcomes.at(0), QStringLiteral("sent"));
    QCOMPARE(outcomes.at(1), QStringLiteral("sent"));
    QVERIFY2(outcomes.at(2).startsWith(QStringLiteral("the mail server refused the log-in")), qPrintable(outcomes.at(2)));
    QCOMPARE(outcomes.at(3), QStringLiteral("sent"));
    QVERIFY(!sender.isBusy());

    const QList<QJsonObject> mails = delivered();
    QCOMPARE(mails.size(), 3);
    QStringList subjects;
    for (const QJsonObject& m : mails)
        subjects << m.value("data").toString().section(QStringLiteral("Subject: "), 1).section(QLatin1Char('\r'), 0, 0);
    QCOMPARE(subjects, (QStringList{"first", "second", "third"}));
    QCOMPARE(mails.last().value("rcpt").toVariant().toStringList(), QStringList{"you@example.com"});
    // Three RCPT for three mails: the refused one fails at AUTH, before MAIL or RCPT is sent.
    QCOMPARE(commands().count(QStringLiteral("RCPT")), 3); // what the server read is on record
}

void TestSmtpSender::testNoEncryptionOffered()
{
    SmtpSender sender;
    SmtpSender::Account plain = account();
    // The plain server offers no STARTTLS, so asking for it must fail rather than carry on
    // unencrypted.
    plain.port = m_plainPort;
    plain.security = SmtpSender::Security::StartTls;
    QSignalSpy failed(&sender, &SmtpSender::failed);
    sender.send(plain, {QStringLiteral("me@example.com")}, message("never in clear"));
    QVERIFY(failed.wait(30000));
    const QString why = failed.first().first().toString();
    QVERIFY2(why.startsWith(QStringLiteral("the mail server offers no encryption on this port, and alerts are only "
                                           "sent encrypted")),
             qPrintable(why));
    QVERIFY2(why.endsWith(QStringLiteral("(Requested SSL level failed)")), qPrintable(why));
    QVERIFY(delivered().isEmpty());
}

void TestSmtpSender::testDeleteWhileSending_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("messages");
    // The silent rows delete the sender while it waits for a greeting; the real rows delete it
    // while it talks to aiosmtpd.
    QTest::newRow("silent server") << true << 1;
    QTest::newRow("silent server, more waiting") << true << 3;
    QTest::newRow("real server") << false << 1;
    QTest::newRow("real server, more waiting") << false << 3;
}

void TestSmtpSender::testDeleteWhileSending()
{
    QFETCH(bool, silent);
    QFETCH(int, messages);
    // Accepts connections and never writes, so a sender stays waiting for the server's first line.
    QTcpServer quiet;
    std::vector<std::unique_ptr<QTcpSocket>> held;
    SmtpSender::Account to = account();
    if (silent) {
        QVERIFY(quiet.listen(QHostAddress::LocalHost));
        // Owning each accepted socket keeps its connection open for the rest of the test.
        connect(&quiet, &QTcpServer::newConnection, &quiet, [&] { held.emplace_back(quiet.nextPendingConnection()); });
        to.port = quiet.serverPort();
    }
    auto* sender = new SmtpSender;
    int outcomes = 0;
    connect(sender, &SmtpSender::sent, sender, [&] { ++outcomes; });
    connect(sender, &SmtpSender::failed, sender, [&] { ++outcomes; });
    for (int i = 0; i < messages; ++i)
        sender->send(to, {QStringLiteral("me@example.com")}, message("dropped"));
    if (silent)
        QTRY_VERIFY_WITH_TIMEOUT(!held.empty(), 10000);
    // The worker goes on meanwhile: this deletes the sender in the middle of its exchange.
    QElapsedTimer clock;
    clock.start();
    delete sender;
    // Deleting must cut the exchange short, not wait for a silent server's greeting or a real
    // server's reply.
    QVERIFY2(clock.elapsed() < 3000, "deleting the sender must not wait for the server");
    // Delivers anything the worker posted before it stopped, so a late sent or failed would be
    // counted.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(outcomes, 0);
}

void TestSmtpSender::testLineBreakNeverReachesTheServer_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("field"); // the setting the reason names
    // The CRLF would end MAIL FROM and begin a second RCPT TO of its own.
    QTest::newRow("sender carrying another recipient") << "alerts@example.com"
                                                       << "alerts@example.com>\r\nRCPT TO:<someone@evil.example"
                                                       << "Sender";
    QTest::newRow("sender, LF") << "alerts@example.com"
                                << "alerts@example.com>\nRSET"
                                << "Sender";
    QTest::newRow("sender, NUL") << "alerts@example.com" << QStringLiteral("alerts@example.com") + QChar(0) + "x"
                                 << "Sender";
    // With no sender set, the user name serves as the envelope sender, so its line break is
    // reported under User Name.
    QTest::newRow("user name, the sender when none is set") << "alerts@example.com>\r\nRCPT TO:<someone@evil.example"
                                                            << ""
                                                            << "User Name";
    QTest::newRow("user name, CR") << "alerts@example.com\rNOOP"
                                   << "alerts@example.com"
                                   << "User Name";
}

void TestSmtpSender::testLineBreakNeverReachesTheServer()
{
    QFETCH(QString, user);
    QFETCH(QString, sender);
    QFETCH(QString, field);
    SmtpSender mailer;
    SmtpSender::Account a = account();
    a.user = user;
    a.sender = sender;
    QSignalSpy sent(&mailer, &SmtpSender::sent);
    QSignalSpy failed(&mailer, &SmtpSender::failed);
    mailer.send(a, {QStringLiteral("me@example.com")}, message("smuggled"));
    // The refusal still comes through failed(), just as a server's refusal would.
    QVERIFY(failed.wait(30000));
    QCOMPARE(sent.count(), 0);
    QCOMPARE(failed.first().first().toString(),
             QStringLiteral("nothing was sent: the %1 under Mail Server... holds a line break or a null character, "
                            "which the mail server would take as a command of its own")
                 .arg(field));
    // Not a command reached the server, let alone a second RCPT.
    QCOMPARE(commands(), QStringList());
    QVERIFY(delivered().isEmpty());
    // A refused message leaves the sender idle, with nothing queued.
    QVERIFY(!mailer.isBusy());
}

QTEST_MAIN(TestSmtpSender)
#include "TestSmtpSender.moc"
