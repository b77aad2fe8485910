/*
 * Keeps two process-wide lists, one of live wrappers and one of the contexts opened through them,
 * and uses both to decide when a context may close. Requests go through context(), which looks up
 * or opens the type's current context, while subscribe() ties a wrapper's handleStatus() to that
 * context's notices. Whenever a context is opened, subscriptions are dropped or a wrapper dies,
 * closeUnreachableContexts() sweeps the list. The lists have no locking, so everything here must
 * stay on the UI thread.
 */
#include "com/vemtik/nativeExtension/Android/NativeServiceWrapper.h"

#include "native/CurrentBridge.h"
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

// A context this layer opened. One opened per construction is held for its
// opener while the opener lives; a shared one has none.
struct OpenedContext
{
    QPointer<NativeContext> context;
    bool perConstruction = false;
    const NativeServiceWrapper *opener = nullptr;
};

QList<OpenedContext> &openedContexts()
{
    static QList<OpenedContext> contexts;
    return contexts;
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
    unsubscribe();
    // The sweep only tests whether an opener is set, so a pointer left behind here would hold a
    // current context open after its wrapper is gone.
    for (OpenedContext &opened : openedContexts()) {
        if (opened.opener == this)
            opened.opener = nullptr;
    }
    // Needed even after unsubscribe(), which returns early without subscriptions and otherwise
    // sweeps while this wrapper still counts as the opener.
    closeUnreachableContexts();
}

// False for a wrapper that hears only an older context: subscribed to the first, it stops counting
// once a second becomes current, though answers on the first still arrive.
bool NativeServiceWrapper::isSubscribed() const
{
    const NativeContext *current = CurrentBridge::instance().currentContext(m_contextType);
    return current
        && std::any_of(m_subscriptions.begin(), m_subscriptions.end(),
            [current](const Subscription &s) { return s.context == current; });
}

NativeContext *NativeServiceWrapper::context()
{
    bool created = false;
    NativeContext *ctx = CurrentBridge::instance().sharedContext(m_contextType, &created);
    if (created) {
        openedContexts().append({ ctx, false, nullptr });
        closeUnreachableContexts(); // the context it replaced, if any
        initialise(ctx);
    }
    return ctx;
}

NativeContext *NativeServiceWrapper::openNewContext()
{
    NativeContext *ctx = CurrentBridge::instance().createContext(m_contextType);
    openedContexts().append({ ctx, true, this });
    closeUnreachableContexts();
    return ctx;
}

QVariant NativeServiceWrapper::callNative(const QString &function, const QVariantList &args)
{
    return context()->call(function, args);
}

void NativeServiceWrapper::subscribe()
{
    pruneSubscriptions();
    NativeContext *ctx = context();
    // A second connection to the same context would run handleStatus() twice for each notice.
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
    if (m_subscriptions.isEmpty())
        return;
    for (const Subscription &s : std::as_const(m_subscriptions))
        disconnect(s.connection);
    // Must precede the sweep: hasSubscriber() reads this list, not the Qt connections, so leftover
    // entries would keep their contexts open.
    m_subscriptions.clear();
    closeUnreachableContexts();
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
    // A QPointer turns null when its context is destroyed, and Qt drops the connection with the
    // sender, so only the entry is left to remove.
    m_subscriptions.removeIf([](const Subscription &s) { return s.context.isNull(); });
}

void NativeServiceWrapper::closeUnreachableContexts()
{
    openedContexts().removeIf([](const OpenedContext &opened) {
        NativeContext *ctx = opened.context;
        // Contexts already destroyed or closed elsewhere only lose their entry here.
        if (!ctx || !ctx->isOpen())
            return true;
        if (hasSubscriber(ctx))
            return false; // an answer may still come on it
        const bool current = ctx->bridge().currentContext(ctx->contextType()) == ctx;
        if (current && (!opened.perConstruction || opened.opener))
            return false; // the next request goes to it
        ctx->bridge().closeContext(ctx);
        return true;
    });
}
