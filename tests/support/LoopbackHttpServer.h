#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 (any free port) for code that fetches
// from the network: each path gets a fixed reply, read on the test's own
// event loop. Replies close the connection.
class LoopbackHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Reply
    {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        // Never answered: the connection stays open without a byte sent.
        bool hang = false;
        // No Content-Length: the body ends when the connection closes.
        bool omitLength = false;
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer() override;

    bool isListening() const { return m_server.isListening(); }
    // http://127.0.0.1:<port> + path
    QUrl url(const QString &path) const;

    // The query of a request does not count in finding its route.
    void route(const QString &path, Reply reply);
    void serveFile(const QString &path, const QByteArray &contentType, const QByteArray &body);
    void serveRedirect(const QString &path, const QString &location);

    // Paths asked for, in order.
    QStringList requested() const { return m_requested; }
    // Connections the client has closed (or aborted) so far.
    int closedConnections() const { return m_closed; }

private:
    void onConnection();
    void onReadable(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QString, Reply> m_routes;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QStringList m_requested;
    int m_closed = 0;
};
