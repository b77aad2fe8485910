#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <utility>

// What the network module gives the app: HTTP requests and the system's
// reachability notices through Qt Network. Qt Network brings Kerberos, the
// proxy library and the resolver with it, so the module is loaded at the
// first request (HttpSession, never before the first paint), never at
// start-up.
//
// The app and the module are built from this header together; VERSION
// changes with any change to it.
class NetworkAccess
{
public:
    static constexpr int VERSION = 1;
    static constexpr const char *NAME = "network";
    // The module's one exported symbol: NetworkAccess *(int version), null
    // for a version it was not built for.
    static constexpr const char *ENTRY = "tovra_network";
    using Entry = NetworkAccess *(*)(int);
    // Where the build put the module (the app's side only).
    static QString builtPath();
    // The module, loaded on the first call (LoadedModule); null with the
    // reason in `error` when it does not load.
    static NetworkAccess *get(QString *error = nullptr);

    // Qt's numbers for how a request failed, as the app's messages show them.
    enum Error : int {
        NoError = 0,
        TimeoutError = 4,
        OperationCanceledError = 5,
        // No network to start: what a request without the module ends with.
        NetworkSessionFailedError = 8,
    };

    enum class Redirects {
        Manual, // a 3xx answer is the answer
        Safe, // followed unless it goes from https to http
        Ask, // each target to Listener::redirected, followed on followRedirect()
    };

    struct Request
    {
        QByteArray method = "GET"; // "GET", "PUT" or "POST"
        QUrl url;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // Sent instead of `body`, read as the upload goes; the reply owns it.
        std::unique_ptr<QIODevice> upload;
        Redirects redirects = Redirects::Safe;
        int maxRedirects = 50;
        // Longest silence before the request fails; 0: none.
        int timeoutMs = 0;
        bool http2 = true;
    };

    // What a reply reports, on the thread that sent it.
    struct Listener
    {
        std::function<void()> metaData; // the answer's status and headers are in
        std::function<void()> readyRead;
        std::function<void(qint64 sent, qint64 total)> uploadProgress;
        std::function<void(const QUrl &target)> redirected; // Redirects::Ask only
        std::function<void()> finished;
    };

    // A request under way. Destroying it aborts it with no more reports,
    // also from inside one of its own reports.
    class Reply
    {
    public:
        virtual ~Reply() = default;
        // The HTTP status; 0 before the answer or without one.
        virtual int status() const = 0;
        // The announced body length; -1 when none was.
        virtual qint64 contentLength() const = 0;
        virtual int error() const = 0;
        virtual qint64 bytesAvailable() const = 0;
        virtual QByteArray read(qint64 maxBytes) = 0;
        virtual QByteArray readAll() = 0;
        virtual bool isRunning() const = 0;
        virtual void followRedirect() = 0;
        // Ends it with OperationCanceledError; finished is still reported.
        virtual void abort() = 0;
    };

    // Requests sharing their connections and cookies; destroying it ends
    // every reply it gave.
    class Session
    {
    public:
        virtual ~Session() = default;
        virtual std::unique_ptr<Reply> send(Request request, Listener listener) = 0;
    };

    virtual std::unique_ptr<Session> session() = 0;

    // Calls `changed` whenever the system's network information backend
    // reports a change of reachability or transport, for as long as
    // `context` lives; false when no backend loads.
    virtual bool watchReachability(QObject *context, std::function<void()> changed) = 0;

protected:
    ~NetworkAccess() = default;
};
