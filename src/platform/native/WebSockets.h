#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

// What the web socket module gives the app: client sockets through Qt
// WebSockets. The server channel connects after the first paint, so the
// module is loaded then (WebSockets::get()), never at start-up.
//
// The app and the module are built from this header together; VERSION
// changes with any change to it.
class WebSockets
{
public:
    static constexpr int VERSION = 1;
    static constexpr const char *NAME = "web socket";
    // The module's one exported symbol: WebSockets *(int version), null for
    // a version it was not built for.
    static constexpr const char *ENTRY = "tovra_web_sockets";
    using Entry = WebSockets *(*)(int);
    // Where the build put the module (the app's side only).
    static QString builtPath();
    // The module, loaded on the first call (LoadedModule); null with the
    // reason in `error` when it does not load.
    static WebSockets *get(QString *error = nullptr);

    // What a socket reports, on the UI thread.
    struct Listener
    {
        std::function<void()> connected;
        // Closed by the peer, or failed to open or on the way.
        std::function<void()> closed;
        std::function<void(const QString &)> message;
    };

    // A client socket. Destroying it closes it at once; it must not be
    // destroyed inside its own report (abort() there, destroy it later).
    class Socket
    {
    public:
        virtual ~Socket() = default;
        virtual void open(const QUrl &url) = 0;
        virtual void send(const QString &text) = 0;
        // Closes at once; nothing more is reported.
        virtual void abort() = 0;
    };

    // Incoming messages above `maxMessageBytes` are refused.
    virtual std::unique_ptr<Socket> socket(quint64 maxMessageBytes, Listener listener) = 0;

protected:
    ~WebSockets() = default;
};
