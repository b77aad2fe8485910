/*
 * Answers HTTP requests on the loopback address from a table of prepared replies, driven by socket
 * signals on the event loop. An accepted socket gets a buffer in m_pending, which fills until the
 * request head is complete; then the path is recorded, its route looked up and the reply written.
 * Routes are read at that moment, so one must be set before its request arrives. m_pending also
 * tells the destructor which sockets are still open.
 */
#include "support/LoopbackHttpServer.h"

#include <QTcpSocket>

LoopbackHttpServer::LoopbackHttpServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onConnection);
    // Port 0 lets the system choose a free port, which url() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_server.close();
    // abort() can emit disconnected, whose handler removes from m_pending; disconnecting first
    // keeps the map unchanged during the loop.
    for (auto it = m_pending.keyBegin(); it != m_pending.keyEnd(); ++it) {
        (*it)->disconnect(this);
        (*it)->abort();
    }
}

QUrl LoopbackHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void LoopbackHttpServer::route(const QString &path, Reply reply)
{
    // A second reply for the same path replaces the first.
    m_routes.insert(path, std::move(reply));
}

void LoopbackHttpServer::serveFile(
    const QString &path, const QByteArray &contentType, const QByteArray &body)
{
    Reply r;
    r.contentType = contentType;
    r.body = body;
    route(path, r);
}

void LoopbackHttpServer::serveRedirect(const QString &path, const QString &location)
{
    Reply r;
    r.status = 302;
    r.headers.append({ "Location", location.toUtf8() });
    route(path, r);
}

void LoopbackHttpServer::onConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        m_pending.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        // Runs for closes begun by either side, including the one after a reply.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            ++m_closed;
            m_pending.remove(socket);
            // Deletion waits for the event loop because the socket is still emitting this signal.
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::onReadable(QTcpSocket *socket)
{
    QByteArray &buffer = m_pending[socket];
    buffer += socket->readAll();
    // The head may come in pieces; nothing is answered before its closing blank line.
    if (!buffer.contains("\r\n\r\n"))
        return;
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    buffer.clear();
    const QString path = requestLine.size() > 1 ? QString::fromUtf8(requestLine.at(1)) : QString();
    // Recorded with its query and before the lookup, so unrouted and hanging requests are listed
    // too.
    m_requested.append(path);

    Reply reply;
    // "/a?x=1" finds the route "/a".
    if (auto it = m_routes.constFind(path.section(QLatin1Char('?'), 0, 0));
        it != m_routes.constEnd()) {
        reply = *it;
    } else {
        reply.status = 404;
        reply.contentType = "text/plain";
        reply.body = "not found";
    }
    if (reply.hang)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Reply\r\n";
    if (!reply.contentType.isEmpty())
        out += "Content-Type: " + reply.contentType + "\r\n";
    bool lengthGiven = false;
    for (const auto &[name, value] : std::as_const(reply.headers)) {
        out += name + ": " + value + "\r\n";
        // A length among the route's own headers takes the place of the computed one.
        lengthGiven |= name.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    if (!lengthGiven && !reply.omitLength)
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n" + reply.body;
    socket->write(out);
    // Closes only after the pending bytes are written, which also marks the body's end when no
    // length was sent.
    socket->disconnectFromHost();
}
