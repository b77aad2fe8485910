#include "native/DesktopNativeBridge.h"

QVariant DesktopNativeBridge::invoke(NativeContext &context, const QString &function,
                                     const QVariantList &args)
{
    const QString type = context.contextType();
    const QString text = args.isEmpty() ? QString() : args.first().toString();

    if (type == QLatin1String("ToastMessage") && function == QLatin1String("showToastMessage")) {
        Q_EMIT toastRequested(text == QLatin1String("HIDE_DOUBLE_TAP_MSG") ? QString() : text);
        return {};
    }
    // Support queries: a desktop has neither speech services nor a camera.
    if (function == QLatin1String("isSupported") || function == QLatin1String("isCameraSupported"))
        return false;
    return {};
}
