#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QPointer>
#include <QUrl>

#include <functional>

class QTcpSocket;

// A small web server on 127.0.0.1 (a free port): answers every request with the status and
// body it was given, or per path when set for that path; when silent it reads the request and
// never answers. A body may go out in pieces with a pause between them; or each piece held, when the
// test says so, until the client has shown what it made of those before. Records what it was sent.
class HttpTestServer : public QObject
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        int pieces = 1;         // the body is sent in this many parts...
        int pauseMs = 0;        // ...with this pause before each part after the first
        bool silent = false;    // reads the request and never answers
        bool sendLength = true; // a Content-Length header
        // When set, each part (the first too) waits until this says yes, given how many parts
        // went before it (asked again every few ms), and then the pause.
        std::function<bool(int partsSent)> sendWhen = {};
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
    // Connections neither side has closed yet.
    int openConnections() const { return m_open; }

private:
    void serve(QTcpSocket* socket);
    // Sends the body's part numbered part (let: sendWhen has let it go), then the next one in its
    // time, and ends the answer after the last.
    void sendPart(const QPointer<QTcpSocket>& socket, const Answer& answer, int part, bool let = false);

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_pending;
    int m_open = 0;
};
