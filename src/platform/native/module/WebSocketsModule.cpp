/*
 * Wraps QWebSocket behind the WebSockets interface and offers it through a single exported C
 * function. The app passes the version of its header, gets back a shared factory and asks that for
 * sockets. A socket forwards Qt's signals to the listener through a private context object, so
 * cutting that object's connections is enough to silence it.
 */
#include "native/WebSockets.h"

#include <QObject>
#include <QWebSocket>

namespace {

class QtSocket : public WebSockets::Socket
{
public:
    // The three calls of the listener must be set, since they run without a check for empty.
    QtSocket(quint64 maxMessageBytes, WebSockets::Listener listener)
        : m_socket(QString(), QWebSocketProtocol::VersionLatest)
        , m_listener(std::move(listener))
    {
        m_socket.setMaxAllowedIncomingMessageSize(maxMessageBytes);
        // Copies of the calls: a report may abort this socket.
        QObject::connect(&m_socket, &QWebSocket::connected, &m_context,
            [call = m_listener.connected] { call(); });
        QObject::connect(&m_socket, &QWebSocket::disconnected, &m_context,
            [call = m_listener.closed] { call(); });
        QObject::connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
            &m_context, [call = m_listener.closed](QAbstractSocket::SocketError) { call(); });
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_context,
            [call = m_listener.message](const QString &message) { call(message); });
    }

    ~QtSocket() override { abort(); }

    void open(const QUrl &url) override { m_socket.open(url); }
    void send(const QString &text) override { m_socket.sendTextMessage(text); }

    void abort() override
    {
        // Comes before the abort, because aborting an open QWebSocket emits disconnected, which
        // would otherwise reach the closed call.
        m_socket.disconnect(&m_context);
        m_socket.abort();
    }

private:
    QWebSocket m_socket;
    WebSockets::Listener m_listener;
    QObject m_context; // the reports go first, with it
};

class Sockets : public WebSockets
{
public:
    std::unique_ptr<Socket> socket(quint64 maxMessageBytes, Listener listener) override
    {
        return std::make_unique<QtSocket>(maxMessageBytes, std::move(listener));
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) WebSockets *tovra_web_sockets(int version)
{
    if (version != WebSockets::VERSION)
        return nullptr;
    // Built on the first matching call and shared by later ones; callers do not own it.
    static Sockets sockets;
    return &sockets;
}
