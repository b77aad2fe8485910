#pragma once

#include "com/components/popups/GCM_Share/AccountProtocol.h"
#include "com/model/AppModel.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"

#include <QPointer>
#include <QTimer>
#include <functional>

// One request's wait for its reply on AppModel.gcmLib: the handler is
// registered when the wrapper has none waiting, and the reply time limit runs
// either way, so another handler keeping the wrapper ends this exchange
// instead of leaving the user locked in. stop() takes both off, which also
// drops a late reply.
template <typename Owner> class ReplyWait
{
public:
    using Handler = void (Owner::*)(const GCMEvent &);

    ReplyWait(Owner *owner, std::function<void()> onTimeLimit)
        : m_owner(owner)
    {
        m_limit.setSingleShot(true);
        QObject::connect(&m_limit, &QTimer::timeout, owner, std::move(onTimeLimit));
    }
    ~ReplyWait() { stop(); }
    ReplyWait(const ReplyWait &) = delete;
    ReplyWait &operator=(const ReplyWait &) = delete;

    // The wrapper to send on, none when there is no wrapper.
    GCM *listen(Handler handler)
    {
        stop();
        GCM *gcm = AppModel::getInstance().gcmLib;
        if (!gcm)
            return nullptr;
        if (gcm->listenForAnswer(m_owner, handler)) {
            m_gcm = gcm;
            m_handler = handler;
        }
        restartLimit();
        return gcm;
    }

    void stop()
    {
        m_limit.stop();
        if (m_gcm && m_handler)
            m_gcm->removeEventListener(GCMEvent::REGISTER, m_owner, m_handler);
        m_gcm = nullptr;
        m_handler = nullptr;
    }

    // A sign of life (transfer progress): a whole time limit again.
    void restartLimit() { m_limit.start(AccountProtocol::replyTimeLimitMs()); }

    // The handler registered for the request in flight, if any.
    Handler handler() const { return m_handler; }

private:
    Owner *m_owner = nullptr;
    QTimer m_limit;
    QPointer<GCM> m_gcm; // the wrapper the handler is registered on
    Handler m_handler = nullptr;
};
