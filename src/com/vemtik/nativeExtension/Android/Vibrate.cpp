#include "com/vemtik/nativeExtension/Android/Vibrate.h"

Vibrate::Vibrate(QObject *parent)
    : NativeServiceWrapper(ContextType, QString(), parent)
{
    context();
}

void Vibrate::vibrate(int milliseconds)
{
    // The one call whose argument is a number.
    callNative(NativeCalls::Vibrate::vibrateMe, { milliseconds });
}
