#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class QWebSocket;
class ServerCore;

// The server on the wire: one loopback port for the installs' WebSockets and
// for the file store over plain HTTP (see ServerWire.h).
//
// A socket must say hello first and bring the install's key; a second socket
// of the same install takes the place of the first. Requests go through the
// core and their replies go back on the same socket; every push waiting for
// an install goes out when it is stored and again on each new socket until
// the install acknowledges it.
class ServerTransport : public QObject
{
public:
    explicit ServerTransport(ServerCore &core, QObject *parent = nullptr);
    ~ServerTransport() override;

    // 127.0.0.1 only; port 0 takes a free one. False when it cannot listen.
    bool listen(quint16 port = 0);
    quint16 port() const { return m_port; }

    // Uploads larger than this are answered 413 (ServerFiles::MaxFileBytes).
    void setMaxFileBytes(qint64 bytes) { m_maxFileBytes = bytes; }
    qint64 maxFileBytes() const { return m_maxFileBytes; }

    // Installs that have said hello on an open socket.
    int connectedInstalls() const { return int(m_byInstall.size()); }
    // Sends the install's waiting pushes it has not been sent on its socket.
    void deliver(const QString &install);

private:
    class HttpFront;
    struct Peer;
    friend class HttpFront;

    void accept(QWebSocket *socket);
    void onMessage(Peer *peer, const QByteArray &bytes);
    void onHello(Peer *peer, const QByteArray &bytes);
    void refuse(Peer *peer, const QString &reason);
    void drop(QWebSocket *socket);
    // Acknowledgements are kept for one turn of the event loop and then
    // committed together: an ack lost to a crash only means a redelivery.
    void flushAcks();

    ServerCore &m_core;
    std::unique_ptr<HttpFront> m_http;
    QHash<QWebSocket *, Peer *> m_peers;
    QHash<QString, Peer *> m_byInstall;
    QList<std::pair<QString, qint64>> m_acks;
    quint16 m_port = 0;
    qint64 m_maxFileBytes;
};
