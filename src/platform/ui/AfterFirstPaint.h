#pragma once

#include <QObject>
#include <functional>

// Work the first paint does not need (the server connection, the desktop's
// alarm service) waits while the app's window is on its way to the screen,
// then runs in the order given. Nothing waits unless hold() was called;
// release() runs what waits, as does hold()'s own time limit, so a window
// that never paints holds nothing for long.
namespace AfterFirstPaint {

inline constexpr int kMaxHoldMs = 2000;

void hold();
void release();
bool isHeld();
// Runs task now, or once released; dropped when context is gone by then.
void run(QObject *context, std::function<void()> task);

} // namespace AfterFirstPaint
