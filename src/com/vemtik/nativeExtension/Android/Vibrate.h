/*
 * Sends a duration in milliseconds to the native side as a number, over the context opened at
 * construction, without subscribing to notices.
 */
#pragma once

#include "com/vemtik/nativeExtension/Android/NativeServiceWrapper.h"
#include "native/NativeCalls.h"

// Vibration. Nothing answers.
class Vibrate : public NativeServiceWrapper
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView ContextType = NativeCalls::Vibrate::Context;
    // What the chat screens pass.
    static constexpr int ChatDuration = 50;

    explicit Vibrate(QObject *parent = nullptr);

    void vibrate(int milliseconds);
};
