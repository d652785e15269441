#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// A small web server on 127.0.0.1 (a free port): answers every request with the status and
// body it was given, or per path when set for that path; when silent it reads the request and
// never answers. Records what it was sent.
class HttpTestServer : public QObject
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
    };

    int status = 200;
    QByteArray body;
    QHash<QString, Answer> byPath;
    bool silent = false;

    QStringList requestedPaths;
    QStringList methods;
    QList<QByteArray> requestBodies;

    HttpTestServer();
    ~HttpTestServer() override;
    bool listen();
    QUrl baseUrl() const;

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_pending;
};
