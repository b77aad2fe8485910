/*
 * Sends server requests as native calls and turns the notices that come back into events. Each
 * request subscribes first, because a newer wrapper may have replaced the current context since
 * the last one.
 */
#include "com/vemtik/nativeExtension/Android/GCM.h"

#include "native/NativeBridge.h"

GCM::GCM(QObject *parent)
    : NativeServiceWrapper(ContextType, NativeCalls::GCM::initGCM, parent)
{
    NativeContext *ctx = openNewContext();
    // Comes before initialise(), so a notice raised during it has a listener.
    if (!hasSubscriber(ctx))
        subscribe();
    initialise(ctx);
}

void GCM::RegisterGCM(const QString &text)
{
    request(NativeCalls::GCM::Register, text);
}

void GCM::SendMessage(const QString &text)
{
    request(NativeCalls::GCM::SendMessage, text);
}

void GCM::GroupMessage(const QString &text)
{
    request(NativeCalls::GCM::GroupMessage, text);
}

void GCM::FileTransfer(const QString &text)
{
    request(NativeCalls::GCM::FileTransfer, text);
}

void GCM::GetAllEmailFromContact()
{
    subscribe();
    callNative(NativeCalls::GCM::GetAllContactEmails);
}

void GCM::removeListener()
{
    unsubscribe();
}

void GCM::request(const QString &function, const QString &text)
{
    subscribe();
    callNative(function, { text });
}

void GCM::handleStatus(const QString &code, const QString &level)
{
    // A code other than RETRIEVE_NOTE goes out as REGISTER, so an unknown one also reaches the
    // handler waiting for an answer.
    const auto type = code == RETRIEVE_NOTE ? GCMEvent::RETRIEVE : GCMEvent::REGISTER;
    dispatchEvent(GCMEvent(QLatin1String(type), level));
}
