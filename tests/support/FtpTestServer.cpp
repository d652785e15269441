/*
 * Runs pyftpdlib as a child python process from a script written into a temporary folder, and
 * LateReplies sits in front of such a server with its replies held back. start and startWithTls
 * both go through run, an empty certificate meaning plain FTP. The script prints its port as its
 * first line and appends each connection and command name to received.txt, which received() reads
 * back. LateReplies owns every socket it makes and keeps each client paired with its server socket
 * so that release() can drain them.
 */
#include "support/FtpTestServer.h"

#include "support/ChildProcess.h"
#include "support/TestPython.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpSocket>

FtpTestServer::FtpTestServer() = default;

FtpTestServer::~FtpTestServer()
{
    // The wait, at most 3 s, lets the process end before the members, m_dir among them, are
    // destroyed.
    m_process.kill();
    m_process.waitForFinished(3000);
}

bool FtpTestServer::start(QString* why)
{
    return run(QString(), why);
}

bool FtpTestServer::startWithTls(const QString& certificateAndKey, QString* why)
{
    return run(certificateAndKey, why);
}

bool FtpTestServer::makeCertificate(const QString& pem, const QString& cert)
{
    // The key goes to a file beside the PEM (server.pem gives server.pem.key), and is then copied
    // into the PEM ahead of the certificate.
    const QString key = pem + QStringLiteral(".key");
    QProcess openssl;
    endWithTheTest(openssl);
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                   "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"});
    // An openssl that cannot start never finishes, so this returns false; so does a run past 30 s
    // or a non-zero exit.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
        return false;
    QFile k(key), c(cert), both(pem);
    if (!k.open(QIODevice::ReadOnly) || !c.open(QIODevice::ReadOnly) || !both.open(QIODevice::WriteOnly))
        return false;
    both.write(k.readAll() + c.readAll());
    return true;
}

QStringList FtpTestServer::received() const
{
    QFile f(m_dir.filePath(QStringLiteral("received.txt")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Before the first connection the record file does not exist yet, which gives an empty list;
    // empty lines are dropped.
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// why must point to a string, since each failure path writes a reason into it.
bool FtpTestServer::run(const QString& certificate, QString* why)
{
    const QString script = m_dir.filePath(QStringLiteral("ftpd.py"));
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly)) {
        *why = QStringLiteral("cannot write the server script");
        return false;
    }
    f.write("import sys, logging\n"
            "from pyftpdlib.authorizers import DummyAuthorizer, AuthenticationFailed\n"
            "from pyftpdlib.handlers import FTPHandler\n"
            "from pyftpdlib.servers import FTPServer\n"
            "logging.disable(logging.CRITICAL)\n"
            "root, record, cert = sys.argv[1], sys.argv[2], sys.argv[3]\n"
            "Base = FTPHandler\n"
            "if cert:\n"
            "    from pyftpdlib.handlers import TLS_FTPHandler\n"
            "    Base = TLS_FTPHandler\n"
            "    Base.certfile = cert\n"
            "def note(text):\n"
            "    with open(record, 'a') as out:\n"
            "        out.write(text + '\\n')\n"
            "class Handler(Base):\n"
            "    def on_connect(self):\n"
            "        note('CONNECT')\n"
            "    def pre_process_command(self, line, cmd, arg):\n"
            "        note(cmd)\n"
            "        return super().pre_process_command(line, cmd, arg)\n"
            "class Authorizer(DummyAuthorizer):\n"
            "    def validate_authentication(self, user, password, handler):\n"
            "        if user == 'bob' and password != 'b0b':\n"
            "            raise AuthenticationFailed('Login incorrect.')\n"
            "        return super().validate_authentication(user, password, handler)\n"
            "a = Authorizer()\n"
            "a.add_user('alice', 's3cret', root, perm='elr')\n"
            "a.add_user('bob', 'b0b', root, perm='elr')\n"
            "Handler.authorizer = a\n"
            "Handler.auth_failed_timeout = 0\n"
            "s = FTPServer(('127.0.0.1', 0), Handler)\n"
            "print(s.address[1], flush=True)\n"
            "s.serve_forever()\n");
    f.close();
    const QString python = TestPython::find({QStringLiteral("pyftpdlib")});
    if (python.isEmpty()) {
        *why = QStringLiteral("no python3 on PATH has pyftpdlib (python3-pyftpdlib)");
        return false;
    }
    const QString root = m_dir.filePath(QStringLiteral("root"));
    QDir().mkpath(root);
    endWithTheTest(m_process);
    // After the script come the served root, the record file and the certificate, an empty one
    // leaving the script on plain FTP.
    m_process.start(python, {script, root, m_dir.filePath(QStringLiteral("received.txt")), certificate});
    if (!m_process.waitForStarted(5000)) {
        *why = QStringLiteral("python3 is not available");
        return false;
    }
    const QDeadlineTimer deadline(10000);
    // Waits until the port's line is complete, the process has ended, or 10 s have passed, polling
    // in 100 ms steps.
    while (!m_process.canReadLine() && m_process.state() == QProcess::Running && !deadline.hasExpired())
        m_process.waitForReadyRead(100);
    // An empty or non-numeric line gives 0, so a server that died or printed nothing fails here.
    m_port = m_process.readLine().trimmed().toInt();
    if (m_port <= 0) {
        *why = certificate.isEmpty() ? QStringLiteral("the FTP test server (python3-pyftpdlib) did not start")
                                     : QStringLiteral("the FTP test server with TLS (python3-pyftpdlib, "
                                                      "python3-openssl) did not start");
        return false;
    }
    return true;
}

LateReplies::LateReplies(int serverPort)
    : m_serverPort(serverPort)
{
    m_listener.listen(QHostAddress::LocalHost);
    connect(&m_listener, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* client = m_listener.nextPendingConnection())
            relay(client);
    });
}

void LateReplies::pass(QTcpSocket* from, QTcpSocket* to)
{
    to->write(from->readAll());
}

void LateReplies::relay(QTcpSocket* client)
{
    // Parenting to this ties both sockets' lifetime to the relay, and m_links keeps the pair for
    // release().
    client->setParent(this);
    auto* server = new QTcpSocket(this);
    m_links.emplaceBack(client, server);
    // Written while the connection is still being made, the client's bytes wait in the socket.
    connect(client, &QTcpSocket::readyRead, server, [client, server] { pass(client, server); });
    // Before release the server's bytes are not read, so they stay in the socket's buffer until
    // release() reads them out.
    connect(server, &QTcpSocket::readyRead, client, [this, client, server] {
        if (m_released)
            pass(server, client);
    });
    connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
    // A server that closes before release leaves the client open, so the client cannot see the end
    // before the replies; release() closes it then.
    connect(server, &QTcpSocket::disconnected, client, [this, client] {
        if (m_released)
            client->disconnectFromHost();
    });
    server->connectToHost(QHostAddress::LocalHost, quint16(m_serverPort));
}

void LateReplies::release()
{
    m_released = true;
    // Bytes that come later go through the readyRead handler, now that m_released is set.
    for (const auto& [client, server] : std::as_const(m_links)) {
        pass(server, client);
        if (server->state() == QAbstractSocket::UnconnectedState)
            client->disconnectFromHost();
    }
}
