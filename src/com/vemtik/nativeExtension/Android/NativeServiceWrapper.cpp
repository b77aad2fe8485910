#include "com/vemtik/nativeExtension/Android/NativeServiceWrapper.h"

#include "native/NativeBridge.h"

#include <algorithm>

namespace {

// Every live wrapper, to answer whether a context has a subscriber. The UI
// thread is the only one that makes or uses wrappers.
QList<NativeServiceWrapper *> &liveWrappers()
{
    static QList<NativeServiceWrapper *> wrappers;
    return wrappers;
}

} // namespace

NativeServiceWrapper::NativeServiceWrapper(
    const QString &contextType, const QString &initFunction, QObject *parent)
    : QObject(parent)
    , m_contextType(contextType)
    , m_initFunction(initFunction)
{
    liveWrappers().append(this);
}

NativeServiceWrapper::~NativeServiceWrapper()
{
    liveWrappers().removeOne(this);
}

bool NativeServiceWrapper::isSubscribed() const
{
    const NativeContext *current = NativeBridge::instance().currentContext(m_contextType);
    return current
        && std::any_of(m_subscriptions.begin(), m_subscriptions.end(),
            [current](const Subscription &s) { return s.context == current; });
}

NativeContext *NativeServiceWrapper::context()
{
    bool created = false;
    NativeContext *ctx = NativeBridge::instance().sharedContext(m_contextType, &created);
    if (created)
        initialise(ctx);
    return ctx;
}

NativeContext *NativeServiceWrapper::openNewContext()
{
    return NativeBridge::instance().createContext(m_contextType);
}

QVariant NativeServiceWrapper::callNative(const QString &function, const QVariantList &args)
{
    return context()->call(function, args);
}

void NativeServiceWrapper::subscribe()
{
    pruneSubscriptions();
    NativeContext *ctx = context();
    for (const Subscription &s : std::as_const(m_subscriptions)) {
        if (s.context == ctx)
            return;
    }
    const auto connection = connect(ctx, &NativeContext::status, this,
        [this](const QString &code, const QString &level) { handleStatus(code, level); });
    m_subscriptions.append({ ctx, connection });
}

void NativeServiceWrapper::unsubscribe()
{
    for (const Subscription &s : std::as_const(m_subscriptions))
        disconnect(s.connection);
    m_subscriptions.clear();
}

bool NativeServiceWrapper::hasSubscriber(const NativeContext *context)
{
    if (!context)
        return false;
    return std::any_of(
        liveWrappers().begin(), liveWrappers().end(), [context](const NativeServiceWrapper *w) {
            return std::any_of(w->m_subscriptions.begin(), w->m_subscriptions.end(),
                [context](const Subscription &s) { return s.context == context; });
        });
}

void NativeServiceWrapper::handleStatus(const QString &, const QString &) { }

void NativeServiceWrapper::initialise(NativeContext *context)
{
    if (!m_initFunction.isEmpty())
        context->call(m_initFunction);
}

void NativeServiceWrapper::pruneSubscriptions()
{
    m_subscriptions.removeIf([](const Subscription &s) { return s.context.isNull(); });
}
