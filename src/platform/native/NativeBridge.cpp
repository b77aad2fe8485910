/*
 * Routes calls from open contexts to a derived bridge's invoke and carries the answers back as
 * status signals. m_current maps a type to its newest context, while earlier ones stay open as
 * children of the bridge until closeContext. The open flag is tested on the way in by call and on
 * the way out by emitStatus and postStatus, so closing cuts both directions at once.
 */
#include "native/NativeBridge.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

NativeBridge *g_installed = nullptr;

} // namespace

NativeContext::NativeContext(
    NativeBridge &bridge, const QString &extensionId, const QString &contextType, int serial)
    : QObject(&bridge)
    , m_bridge(bridge)
    , m_extensionId(extensionId)
    , m_contextType(contextType)
    , m_serial(serial)
{
}

QVariant NativeContext::call(const QString &function, const QVariantList &args)
{
    if (!m_open)
        return {};
    return m_bridge.invoke(*this, function, args);
}

NativeBridge::~NativeBridge()
{
    // A bridge installed after this one must stay installed.
    if (g_installed == this)
        g_installed = nullptr;
}

NativeBridge *NativeBridge::installed()
{
    return g_installed;
}

void NativeBridge::install(NativeBridge *bridge)
{
    g_installed = bridge;
}

NativeContext *NativeBridge::createContext(const QString &contextType)
{
    // An earlier context of the type is not closed: after two calls, serials 1 and 2 are both open
    // and 2 is current.
    auto *context = new NativeContext(*this, ExtensionId, contextType, m_nextSerial++);
    m_current.insert(contextType, context);
    return context;
}

NativeContext *NativeBridge::currentContext(const QString &contextType) const
{
    // An unknown type and a deleted context both give nullptr, since the map holds QPointers.
    return m_current.value(contextType).data();
}

NativeContext *NativeBridge::sharedContext(const QString &contextType, bool *created)
{
    NativeContext *context = currentContext(contextType);
    if (created)
        *created = context == nullptr;
    return context ? context : createContext(contextType);
}

void NativeBridge::closeContext(NativeContext *context)
{
    if (!context || !context->m_open || &context->m_bridge != this)
        return;
    context->m_open = false;
    // Closing an older context must not unseat a newer one: with 1 and 2 open, closing 1 leaves 2
    // current.
    if (m_current.value(context->contextType()) == context)
        m_current.remove(context->contextType());
    context->deleteLater();
}

QList<NativeContext *> NativeBridge::openContexts(const QString &contextType) const
{
    QList<NativeContext *> open;
    // A closed context remains a child until the event loop deletes it, hence the isOpen test.
    for (NativeContext *context : findChildren<NativeContext *>(Qt::FindDirectChildrenOnly)) {
        if (context->isOpen() && context->contextType() == contextType)
            open.append(context);
    }
    std::sort(open.begin(), open.end(),
        [](const NativeContext *a, const NativeContext *b) { return a->serial() < b->serial(); });
    return open;
}

void NativeBridge::emitStatus(NativeContext *context, const QString &code, const QString &level)
{
    if (context && context->m_open)
        Q_EMIT context->status(code, level);
}

void NativeBridge::postStatus(NativeContext *context, const QString &code, const QString &level)
{
    if (!context)
        return;
    QPointer<NativeContext> guard(context);
    QMetaObject::invokeMethod(
        context,
        [guard, code, level] {
            // Tested at delivery, not when posting, so a context closed in between stays silent.
            if (guard && guard->m_open)
                Q_EMIT guard->status(code, level);
        },
        Qt::QueuedConnection);
}
