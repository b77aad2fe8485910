/*
 * Asks for the installed bridge on every call, so a later install takes effect at the next one.
 */
#include "native/CurrentBridge.h"

#include "native/DesktopNativeBridge.h"
#include "native/NativeBridge.h"

#include <memory>

namespace {

NativeBridge &desktopBridge()
{
    static std::unique_ptr<NativeBridge> bridge = std::make_unique<DesktopNativeBridge>();
    return *bridge;
}

} // namespace

NativeBridge &CurrentBridge::instance()
{
    NativeBridge *installed = NativeBridge::installed();
    // The desktop bridge is built only once this finds none installed.
    return installed ? *installed : desktopBridge();
}
