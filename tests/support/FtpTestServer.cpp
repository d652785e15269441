#include "support/FtpTestServer.h"

#include "support/TestPython.h"

#include <QDeadlineTimer>
#include <QFile>

FtpTestServer::FtpTestServer() = default;

FtpTestServer::~FtpTestServer()
{
    m_process.kill();
    m_process.waitForFinished(3000);
}

bool FtpTestServer::start(QString* why)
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
            "class Authorizer(DummyAuthorizer):\n"
            "    def validate_authentication(self, user, password, handler):\n"
            "        if user == 'bob' and password != 'b0b':\n"
            "            raise AuthenticationFailed('Login incorrect.')\n"
            "        return super().validate_authentication(user, password, handler)\n"
            "a = Authorizer()\n"
            "a.add_user('alice', 's3cret', sys.argv[1], perm='elr')\n"
            "a.add_user('bob', 'b0b', sys.argv[1], perm='elr')\n"
            "FTPHandler.authorizer = a\n"
            "FTPHandler.auth_failed_timeout = 0\n"
            "s = FTPServer(('127.0.0.1', 0), FTPHandler)\n"
            "print(s.address[1], flush=True)\n"
            "s.serve_forever()\n");
    f.close();
    const QString python = TestPython::find({QStringLiteral("pyftpdlib")});
    if (python.isEmpty()) {
        *why = QStringLiteral("no python3 on PATH has pyftpdlib (python3-pyftpdlib)");
        return false;
    }
    m_process.start(python, {script, m_dir.path()});
    if (!m_process.waitForStarted(5000)) {
        *why = QStringLiteral("python3 is not available");
        return false;
    }
    const QDeadlineTimer deadline(10000);
    while (!m_process.canReadLine() && m_process.state() == QProcess::Running && !deadline.hasExpired())
        m_process.waitForReadyRead(100);
    m_port = m_process.readLine().trimmed().toInt();
    if (m_port <= 0) {
        *why = QStringLiteral("the FTP test server (python3-pyftpdlib) did not start");
        return false;
    }
    return true;
}
