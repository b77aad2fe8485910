#include "network/NetworkAccess.h"

#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <memory>

namespace {

static_assert(int(NetworkAccess::TimeoutError) == int(QNetworkReply::TimeoutError));
static_assert(
    int(NetworkAccess::OperationCanceledError) == int(QNetworkReply::OperationCanceledError));
static_assert(
    int(NetworkAccess::NetworkSessionFailedError) == int(QNetworkReply::NetworkSessionFailedError));

QNetworkRequest::RedirectPolicy policyOf(NetworkAccess::Redirects redirects)
{
    switch (redirects) {
    case NetworkAccess::Redirects::Manual:
        return QNetworkRequest::ManualRedirectPolicy;
    case NetworkAccess::Redirects::Ask:
        return QNetworkRequest::UserVerifiedRedirectPolicy;
    case NetworkAccess::Redirects::Safe:
        break;
    }
    return QNetworkRequest::NoLessSafeRedirectPolicy;
}

class QtReply : public NetworkAccess::Reply
{
public:
    QtReply(QNetworkReply *reply, const NetworkAccess::Listener &listener)
        : m_reply(reply)
    {
        if (const auto &call = listener.metaData)
            QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_context, reporting(call));
        if (const auto &call = listener.readyRead)
            QObject::connect(reply, &QNetworkReply::readyRead, &m_context, reporting(call));
        if (const auto &call = listener.uploadProgress)
            QObject::connect(reply, &QNetworkReply::uploadProgress, &m_context, reporting(call));
        if (const auto &call = listener.redirected)
            QObject::connect(reply, &QNetworkReply::redirected, &m_context, reporting(call));
        if (const auto &call = listener.finished)
            QObject::connect(reply, &QNetworkReply::finished, &m_context, reporting(call));
    }

    ~QtReply() override
    {
        if (!m_reply)
            return;
        m_reply->disconnect(&m_context);
        if (*m_reporting == 0) {
            // Deleted, the reply stops its request, and what Qt still has on
            // its way for it goes too. An abort() would turn a failure already
            // on its way into a second error, which Qt warns of.
            delete m_reply.data();
            return;
        }
        // Inside one of the reply's own signals: it goes later.
        if (m_reply->isRunning())
            m_reply->abort();
        m_reply->deleteLater();
    }

    int status() const override
    {
        return m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    }

    qint64 contentLength() const override
    {
        if (!m_reply)
            return -1;
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        return length.isValid() ? length.toLongLong() : -1;
    }

    int error() const override
    {
        return m_reply ? int(m_reply->error()) : int(QNetworkReply::OperationCanceledError);
    }

    qint64 bytesAvailable() const override { return m_reply ? m_reply->bytesAvailable() : 0; }
    QByteArray read(qint64 maxBytes) override
    {
        return m_reply ? m_reply->read(maxBytes) : QByteArray();
    }
    QByteArray readAll() override { return m_reply ? m_reply->readAll() : QByteArray(); }
    bool isRunning() const override { return m_reply && m_reply->isRunning(); }

    void followRedirect() override
    {
        if (m_reply)
            Q_EMIT m_reply->redirectAllowed();
    }

    void abort() override
    {
        if (m_reply)
            m_reply->abort();
    }

private:
    // A copy of the call, counted while it runs: a report may destroy this
    // reply, not the count.
    template <typename... Args>
    std::function<void(Args...)> reporting(const std::function<void(Args...)> &call) const
    {
        return [call, reporting = m_reporting](Args... args) {
            ++*reporting;
            call(args...);
            --*reporting;
        };
    }

    std::shared_ptr<int> m_reporting = std::make_shared<int>(0);
    QPointer<QNetworkReply> m_reply; // gone with its session
    QObject m_context; // the reports go first, with it
};

class QtSession : public NetworkAccess::Session
{
public:
    std::unique_ptr<NetworkAccess::Reply> send(
        NetworkAccess::Request request, NetworkAccess::Listener listener) override
    {
        QNetworkRequest r(request.url);
        for (const auto &[name, value] : std::as_const(request.headers))
            r.setRawHeader(name, value);
        r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, policyOf(request.redirects));
        r.setMaximumRedirectsAllowed(request.maxRedirects);
        if (request.timeoutMs > 0)
            r.setTransferTimeout(request.timeoutMs);
        if (!request.http2)
            r.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

        QNetworkReply *reply = nullptr;
        if (request.method == "GET") {
            reply = m_manager.get(r);
        } else if (request.upload) {
            QIODevice *upload = request.upload.release();
            reply = request.method == "PUT"
                ? m_manager.put(r, upload)
                : m_manager.sendCustomRequest(r, request.method, upload);
            upload->setParent(reply);
        } else if (request.method == "PUT") {
            reply = m_manager.put(r, request.body);
        } else if (request.method == "POST") {
            reply = m_manager.post(r, request.body);
        } else {
            reply = m_manager.sendCustomRequest(r, request.method, request.body);
        }
        return std::make_unique<QtReply>(reply, listener);
    }

private:
    QNetworkAccessManager m_manager;
};

class Network : public NetworkAccess
{
public:
    std::unique_ptr<Session> session() override { return std::make_unique<QtSession>(); }

    bool watchReachability(QObject *context, std::function<void()> changed) override
    {
        if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
            return false;
        QNetworkInformation *info = QNetworkInformation::instance();
        QObject::connect(info, &QNetworkInformation::reachabilityChanged, context,
            [changed](QNetworkInformation::Reachability) { changed(); });
        QObject::connect(info, &QNetworkInformation::transportMediumChanged, context,
            [changed](QNetworkInformation::TransportMedium) { changed(); });
        return true;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) NetworkAccess *tovra_network(int version)
{
    if (version != NetworkAccess::VERSION)
        return nullptr;
    static Network network;
    return &network;
}
