#pragma once

#include <QObject>
#include <functional>

class QWidget;

// Work the first screen does not need (the server connection, the desktop's
// alarm service) waits while the app's window and its first screen's content
// are on their way to the screen, then runs in the order given. Nothing waits
// unless hold() was called; release() runs what waits, as does hold()'s own
// time limit, so a window that never paints holds nothing for long.
namespace AfterFirstPaint {

inline constexpr int kMaxHoldMs = 2000;

void hold();
void release();
// Releases once the window's next paint has been delivered: the first screen
// calls it when its content is in place.
void releaseAfterPaintOf(QWidget *window);
bool isHeld();
// Runs task now, or once released; dropped when context is gone by then.
void run(QObject *context, std::function<void()> task);

} // namespace AfterFirstPaint
