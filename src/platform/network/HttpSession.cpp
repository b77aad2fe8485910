/*
 * Sends requests through a network module that is loaded no earlier than the first paint. When the
 * paint is no longer held, send() goes straight to the module's session; otherwise, or when there
 * is no session, it returns a Waiting reply. That one passes its calls on to the module's reply
 * once there is one, or reports a failure from the event loop. The module is asked for once and
 * the outcome is kept.
 */
#include "network/HttpSession.h"

#include "loader/ModuleLoader.h"
#include "ui/AfterFirstPaint.h"

#include <QPointer>
#include <QTimer>

QString NetworkAccess::builtPath()
{
    return QStringLiteral(TOVRA_NETWORK_MODULE_PATH);
}

NetworkAccess *NetworkAccess::get(QString *error)
{
    return LoadedModule<NetworkAccess>::get(error);
}

// A request not sent yet (the first paint is still to come) or that cannot
// be (no module); once sent, the module's reply answers for it.
class HttpSession::Waiting : public NetworkAccess::Reply
{
public:
    Waiting(HttpSession *session, NetworkAccess::Request request, NetworkAccess::Listener listener)
        : m_session(session)
        , m_request(std::move(request))
        , m_listener(std::move(listener))
    {
    }

    void sendAfterFirstPaint()
    {
        AfterFirstPaint::run(&m_context, [this] {
            // The HttpSession may be gone by the time of the first paint; the request then fails
            // like one without a module.
            NetworkAccess::Session *session = m_session ? m_session->session() : nullptr;
            if (session)
                m_sent = session->send(std::move(m_request), m_listener);
            else
                fail();
        });
    }

    // Reported from the event loop, as a connection that cannot be made.
    void fail()
    {
        m_error = NetworkAccess::NetworkSessionFailedError;
        // The error is set at once, so isRunning() turns false before finished is called a turn
        // later. Destroying this reply in between drops the call with m_context.
        QTimer::singleShot(0, &m_context, [call = m_listener.finished] {
            if (call)
                call();
        });
    }

    // Until the module's reply exists, the answers are those of a reply without data: status 0 and
    // an unknown length of -1.
    int status() const override { return m_sent ? m_sent->status() : 0; }
    qint64 contentLength() const override { return m_sent ? m_sent->contentLength() : -1; }
    int error() const override { return m_sent ? m_sent->error() : m_error; }
    qint64 bytesAvailable() const override { return m_sent ? m_sent->bytesAvailable() : 0; }

    QByteArray read(qint64 maxBytes) override
    {
        return m_sent ? m_sent->read(maxBytes) : QByteArray();
    }

    QByteArray readAll() override { return m_sent ? m_sent->readAll() : QByteArray(); }

    bool isRunning() const override
    {
        return m_sent ? m_sent->isRunning() : m_error == NetworkAccess::NoError;
    }

    void followRedirect() override
    {
        if (m_sent)
            m_sent->followRedirect();
    }

    void abort() override
    {
        if (m_sent) {
            m_sent->abort();
            return;
        }
        // It has already ended, and finished must not be called a second time.
        if (m_error != NetworkAccess::NoError)
            return;
        // Ends at once, as a reply under way does; it is never sent.
        m_error = NetworkAccess::OperationCanceledError;
        m_request = {};
        // Copied out first, because the call may destroy this reply and m_listener with it.
        if (const auto call = m_listener.finished)
            call();
    }

private:
    QPointer<HttpSession> m_session;
    NetworkAccess::Request m_request;
    NetworkAccess::Listener m_listener;
    std::unique_ptr<NetworkAccess::Reply> m_sent;
    int m_error = NetworkAccess::NoError;
    QObject m_context; // what waits goes with it
};

HttpSession::HttpSession(QObject *parent)
    : HttpSession(&NetworkAccess::get, parent)
{
}

HttpSession::HttpSession(Loader loader, QObject *parent)
    : QObject(parent)
    , m_loader(std::move(loader))
{
}

HttpSession::~HttpSession() = default;

std::unique_ptr<NetworkAccess::Reply> HttpSession::send(
    NetworkAccess::Request request, NetworkAccess::Listener listener)
{
    // Tested before session(), which would load the module and so delay the first paint.
    if (!AfterFirstPaint::isHeld()) {
        if (NetworkAccess::Session *s = session())
            return s->send(std::move(request), std::move(listener));
    }
    // Request and listener are still whole here: they are moved away only on the path that
    // returns.
    auto waiting = std::make_unique<Waiting>(this, std::move(request), std::move(listener));
    if (AfterFirstPaint::isHeld())
        waiting->sendAfterFirstPaint();
    else
        waiting->fail();
    return waiting;
}

NetworkAccess::Session *HttpSession::session()
{
    if (!m_tried) {
        // Set before loading, so a failed load is not tried again and its warning appears once;
        // later requests simply get null.
        m_tried = true;
        QString why;
        if (NetworkAccess *access = m_loader(&why))
            m_session = access->session();
        else
            qWarning("Network: %s", qPrintable(why));
    }
    return m_session.get();
}
