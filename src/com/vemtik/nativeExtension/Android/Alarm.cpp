#include "com/vemtik/nativeExtension/Android/Alarm.h"

Alarm::Alarm(QObject *parent)
    : NativeServiceWrapper(ContextType, QStringLiteral("initAlarm"), parent)
{
    context();
}

void Alarm::SetAlarm()
{
    callNative(QStringLiteral("setAlarm"));
}
