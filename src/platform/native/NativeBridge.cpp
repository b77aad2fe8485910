#include "native/NativeBridge.h"

#include "native/DesktopNativeBridge.h"

#include <QCoreApplication>
#include <memory>

namespace {

NativeBridge *g_installed = nullptr;

NativeBridge &desktopBridge()
{
    static std::unique_ptr<NativeBridge> bridge = std::make_unique<DesktopNativeBridge>();
    return *bridge;
}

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
    return m_bridge.invoke(*this, function, args);
}

NativeBridge::~NativeBridge()
{
    if (g_installed == this)
        g_installed = nullptr;
}

NativeBridge &NativeBridge::instance()
{
    return g_installed ? *g_installed : desktopBridge();
}

void NativeBridge::install(NativeBridge *bridge)
{
    g_installed = bridge;
}

NativeContext *NativeBridge::createContext(const QString &contextType)
{
    auto *context = new NativeContext(*this, ExtensionId, contextType, m_nextSerial++);
    m_current.insert(contextType, context);
    return context;
}

NativeContext *NativeBridge::currentContext(const QString &contextType) const
{
    return m_current.value(contextType).data();
}

NativeContext *NativeBridge::sharedContext(const QString &contextType, bool *created)
{
    NativeContext *context = currentContext(contextType);
    if (created)
        *created = context == nullptr;
    return context ? context : createContext(contextType);
}

void NativeBridge::emitStatus(NativeContext *context, const QString &code, const QString &level)
{
    if (context)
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
            if (guard)
                Q_EMIT guard->status(code, level);
        },
        Qt::QueuedConnection);
}
