#pragma once

class QWidget;

// For start-up timing: with TOVRA_FIRST_PAINT_MARKER set, the first paint of
// the window (or of any widget inside it) prints "first-paint" on stdout and
// then quits the application. Without the variable it does nothing, so the
// app can always call it. The timing tool and its empty-window reference
// both use it, so both are measured the same way.
class FirstPaintProbe
{
public:
    static void watch(QWidget *window);
};
