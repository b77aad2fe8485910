#pragma once

#include "network/NetworkAccess.h"

#include <QObject>
#include <functional>
#include <memory>

// HTTP for the app: requests through the network module, which the first
// request sent loads. A request made while the app waits for its first
// paint (AfterFirstPaint) is sent once that paint is out, so a start never
// loads the module. Without the module a request fails as without a
// network (NetworkSessionFailedError), reported from the event loop, and
// every caller takes its offline path.
//
// Replies live no longer than their session.
class HttpSession : public QObject
{
public:
    // The longest answer any picture download takes: a longer one is no
    // picture, and held whole it would only fill the memory.
    static constexpr qint64 MAX_PICTURE_BYTES = 32LL * 1024 * 1024;

    // Where the module comes from (tests give their own); null with the
    // reason when it does not load.
    using Loader = std::function<NetworkAccess *(QString *error)>;

    explicit HttpSession(QObject *parent = nullptr);
    explicit HttpSession(Loader loader, QObject *parent = nullptr);
    ~HttpSession() override;

    std::unique_ptr<NetworkAccess::Reply> send(
        NetworkAccess::Request request, NetworkAccess::Listener listener);

private:
    class Waiting;
    // Null without the module (tried once).
    NetworkAccess::Session *session();

    Loader m_loader;
    std::unique_ptr<NetworkAccess::Session> m_session;
    bool m_tried = false;
};
