/*
 * Asks for the alarm context at construction and forwards SetAlarm as a native call without
 * arguments.
 */
#include "com/vemtik/nativeExtension/Android/Alarm.h"

Alarm::Alarm(QObject *parent)
    : NativeServiceWrapper(ContextType, NativeCalls::Alarm::initAlarm, parent)
{
    context();
}

void Alarm::SetAlarm()
{
    callNative(NativeCalls::Alarm::setAlarm);
}
