#pragma once

#include "native/NativeBridge.h"

// The native layer on a desktop: serves what a desktop can and answers the
// rest the way a phone without that service would.
class DesktopNativeBridge : public NativeBridge
{
    Q_OBJECT
public:
    DesktopNativeBridge() = default;

Q_SIGNALS:
    // The window shows the text for a short while; "" takes it down.
    void toastRequested(const QString &text);

protected:
    QVariant invoke(NativeContext &context, const QString &function,
                    const QVariantList &args) override;
};
