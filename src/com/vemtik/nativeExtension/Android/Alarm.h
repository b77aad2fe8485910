#pragma once

#include "com/vemtik/nativeExtension/Android/NativeServiceWrapper.h"
#include "native/NativeCalls.h"

// The device's alarms. Nothing answers.
class Alarm : public NativeServiceWrapper
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView ContextType = NativeCalls::Alarm::Context;

    explicit Alarm(QObject *parent = nullptr);

    // The native side reschedules every alarm from the alert database's
    // ADBAlerts table; callers write the table first.
    void SetAlarm();
};
