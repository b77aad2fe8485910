#pragma once

#include "com/vemtik/nativeExtension/Android/GCMAnswer.h"
#include "com/vemtik/nativeExtension/Android/GCMEvent.h"
#include "com/vemtik/nativeExtension/Android/NativeServiceWrapper.h"
#include "events/EventDispatcher.h"
#include "native/NativeCalls.h"

// The server transport over the native push context.
//
// Every construction opens a new "GCM" context, which becomes the current one
// of all GCM wrappers. A request subscribes the calling wrapper to the
// current context and sends one text argument (see GCMRequestText for the
// layouts); answers arrive later as "Register" events, notices pushed by the
// server as "Retrieve" events. A wrapper stays subscribed to every context it
// subscribed to, so an answer to an earlier request still reaches it after a
// newer wrapper has opened a newer context. A context is closed once nothing
// can reach it: no wrapper is subscribed to it, and it is no longer current
// or the wrapper that opened it is gone. So replaced wrappers (deleted later
// by AppModel::renewGcmLib) do not leave their contexts open, while one still
// waiting for an answer keeps the context it waits on. After the current
// context closed with its wrapper, the next request of another wrapper opens
// and initialises a fresh one.
//
// There is no request id: a caller listens for "Register" around its request,
// see listenForAnswer() and takeAnswer().
class GCM : public NativeServiceWrapper, public EventDispatcher<GCMEvent>
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView ContextType = NativeCalls::GCM::Context;
    static constexpr QLatin1StringView REGISTERED = NativeCalls::GCM::REGISTERED;
    static constexpr QLatin1StringView RETRIEVE_NOTE = NativeCalls::GCM::RETRIEVE_NOTE;

    explicit GCM(QObject *parent = nullptr);

    // Account and server commands, layout 1.
    void RegisterGCM(const QString &text);
    // Person-to-person messages, layout 2.
    void SendMessage(const QString &text);
    // Group commands, layout 1.
    void GroupMessage(const QString &text);
    // File transfers, layout 3; progress arrives as "TRANSFER_PROGRESS^n".
    void FileTransfer(const QString &text);
    // The native side fills the alert database's PhoneBook table from the
    // device's contacts; any "Register" answer means done.
    void GetAllEmailFromContact();
    // This wrapper hears no more notices until its next request.
    void removeListener();

    // The one-request-in-flight pattern. Before sending, a caller subscribes
    // its handler to "Register", unless the wrapper already has a "Register"
    // listener: the answer then goes to that handler, the one still waiting.
    // Returns whether the handler was subscribed.
    template <typename Owner>
    bool listenForAnswer(Owner *owner, void (Owner::*handler)(const GCMEvent &))
    {
        if (hasEventListener(GCMEvent::REGISTER))
            return false;
        addEventListener(GCMEvent::REGISTER, owner, handler);
        return true;
    }

    // In the handler: reads the answer the common way and unsubscribes the
    // handler on a final answer. Through progress reports the handler stays
    // subscribed, so the final answer reaches it too.
    template <typename Owner>
    GCMAnswer takeAnswer(
        const GCMEvent &event, Owner *owner, void (Owner::*handler)(const GCMEvent &))
    {
        GCMAnswer answer(event.data);
        if (answer.isFinal())
            removeEventListener(GCMEvent::REGISTER, owner, handler);
        return answer;
    }

protected:
    void handleStatus(const QString &code, const QString &level) override;

private:
    void request(const QString &function, const QString &text);
};
