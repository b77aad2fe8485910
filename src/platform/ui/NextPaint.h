#pragma once

#include <functional>

class QWidget;

namespace NextPaint {

// Runs then from the event loop once the next paint of the window (or of any
// widget inside it) has been delivered, with the whole paint pass done.
// Nothing runs when the window is gone first.
void after(QWidget *window, std::function<void()> then);

} // namespace NextPaint
