#pragma once

#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

class QTcpSocket;

// A real FTP server on 127.0.0.1 (pyftpdlib, started with a python3 on PATH that has it) on a free port.
// Users: "alice" / "s3cret", refused with pyftpdlib's "530 Authentication failed.", and
// "bob" / "b0b", refused with "530 Login incorrect." as many other servers word it.
// With a certificate it offers TLS (AUTH TLS) and still takes plain log-ins.
class FtpTestServer
{
public:
    FtpTestServer();
    ~FtpTestServer();

    // Starts the server; false (and why) when python3 or pyftpdlib is missing.
    bool start(QString* why);
    // The same, offering TLS with certificate and key in one PEM file (needs python3-openssl).
    bool startWithTls(const QString& certificateAndKey, QString* why);
    int port() const { return m_port; }

    // Every command the server received, its name only ("AUTH", "USER", ...), and "CONNECT" for
    // each connection, in order.
    QStringList received() const;

    // Makes a throwaway self-signed certificate for 127.0.0.1 with openssl; the PEM holds the key
    // and the certificate, cert the certificate alone (for a client to trust). False when openssl
    // is missing.
    static bool makeCertificate(const QString& pem, const QString& cert);

private:
    bool run(const QString& certificate, QString* why);

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// A server that answers late: a relay on 127.0.0.1 in front of a server's port that passes what
// its clients send at once but holds back every reply (the greeting first) until release().
class LateReplies : public QObject
{
    Q_OBJECT

public:
    explicit LateReplies(int serverPort);
    int port() const { return m_listener.serverPort(); }
    // From now on the replies pass, those held back first.
    void release();

private:
    void relay(QTcpSocket* client);
    static void pass(QTcpSocket* from, QTcpSocket* to);

    QTcpServer m_listener;
    int m_serverPort;
    bool m_released = false;
    QList<QPair<QTcpSocket*, QTcpSocket*>> m_links; // client, server
};
