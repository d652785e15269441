#pragma once

#include <QProcess>
#include <QTemporaryDir>

// A real FTP server on 127.0.0.1 (pyftpdlib, started with a python3 on PATH that has it) on a free port.
// Users: "alice" / "s3cret", refused with pyftpdlib's "530 Authentication failed.", and
// "bob" / "b0b", refused with "530 Login incorrect." as many other servers word it.
class FtpTestServer
{
public:
    FtpTestServer();
    ~FtpTestServer();

    // Starts the server; false (and why) when python3 or pyftpdlib is missing.
    bool start(QString* why);
    int port() const { return m_port; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};
