/*
 * Accepts connections and collects each socket's bytes in m_pending until a whole request and its
 * body are there. It then records the method, path and body, and answers with the path's Answer or
 * with the server-wide status and body. sendPart writes the body in parts on timers and closes the
 * connection after the last.
 */
#include "support/HttpTestServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

HttpTestServer::HttpTestServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++m_open;
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                --m_open;
                // Dropping the socket's buffer here keeps m_pending from holding a pointer to a
                // deleted socket.
                m_pending.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

HttpTestServer::~HttpTestServer()
{
    // The sockets go before the members their handlers use.
    const QList<QTcpSocket*> sockets = m_server.findChildren<QTcpSocket*>();
    for (QTcpSocket* socket : sockets) {
        // Cut off from this first, so the disconnected handler cannot run during the delete and
        // touch members.
        socket->disconnect(this);
        delete socket;
    }
}

bool HttpTestServer::listen()
{
    return m_server.listen(QHostAddress::LocalHost);
}

QUrl HttpTestServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void HttpTestServer::serve(QTcpSocket* socket)
{
    QByteArray& request = m_pending[socket];
    request += socket->readAll();
    const qsizetype headerEnd = request.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QByteArray head = request.left(headerEnd);
    qsizetype contentLength = 0;
    // The header name is matched in any case, and 15 is the length of "content-length:".
    for (const QByteArray& line : head.split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            contentLength = line.mid(15).trimmed().toLongLong();
    }
    // Example: headerEnd 40 and a length of 10 need 54 bytes, the four of the blank line included.
    if (request.size() < headerEnd + 4 + contentLength)
        return; // the rest of the body is still coming
    const QList<QByteArray> words = head.split(' ');
    methods << QString::fromLatin1(words.value(0));
    const QString path = QString::fromLatin1(words.value(1));
    requestedPaths << path;
    requestBodies << request.mid(headerEnd + 4, contentLength);
    request.clear();
    // A path without an Answer of its own gets the server-wide status and body, with the rest at
    // their defaults.
    const Answer answer = byPath.value(path, Answer{status, body});
    if (silent || answer.silent)
        return;
    const QByteArray reason = answer.status == 200 ? "OK" : "Error";
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason +
                      "\r\nContent-Type: text/plain\r\nConnection: close\r\n";
    if (answer.sendLength)
        reply += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    socket->write(reply + "\r\n");
    sendPart(socket, answer, 0);
}

void HttpTestServer::sendPart(const QPointer<QTcpSocket>& socket, const Answer& answer, int part, bool let)
{
    if (!socket)
        return;
    // With sendWhen, each part is polled every 5 ms; after a yes it waits pauseMs and comes back
    // with let set.
    if (answer.sendWhen && !let) {
        if (answer.sendWhen(part))
            QTimer::singleShot(answer.pauseMs, this, [this, socket, answer, part] { sendPart(socket, answer, part, true); });
        else
            QTimer::singleShot(5, this, [this, socket, answer, part] { sendPart(socket, answer, part); });
        return;
    }
    const int pieces = qMax(1, answer.pieces);
    // Each part's size is the body's size divided by pieces, rounded up: 10 bytes in 3 pieces go
    // out as 4, 4 and 2. A pieces below 1 counts as 1.
    const qsizetype size = (answer.body.size() + pieces - 1) / pieces;
    socket->write(answer.body.mid(part * size, size));
    if (part == pieces - 1)
        socket->disconnectFromHost();
    else if (answer.sendWhen)
        sendPart(socket, answer, part + 1);
    else
        QTimer::singleShot(answer.pauseMs, this, [this, socket, answer, part] { sendPart(socket, answer, part + 1); });
}
