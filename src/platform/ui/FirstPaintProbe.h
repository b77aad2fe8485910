#pragma once

#include <QString>

class QWidget;

// For start-up timing: with TOVRA_FIRST_PAINT_MARKER set, the first paint of
// the window (or of any widget inside it) prints "first-paint" on stdout and
// then quits the application. Without the variable it does nothing, so the
// app can always call it. The timing tool and its empty-window reference
// both use it, so both are measured the same way.
//
// With TOVRA_LISTS_FILLED_MARKER set as well, the first paint prints its line
// and the application goes on; once the first screen says its lists are
// filled (listsFilled()), the next paint of its window prints
// "lists-filled" and then quits: the moment a person sees the lists.
//
// With TOVRA_STARTUP_STAGES set, stage() prints "stage NAME NS" at once, NS
// the steady clock's nanoseconds, so the timing tool can say where a start
// spends its time.
class FirstPaintProbe
{
public:
    static void stage(const char *name);
    // The stage "subject step", its name made only while stages are printed.
    static void stage(const QString &subject, const char *step);
    static void watch(QWidget *window);
    // The first call counts; nothing without the variables.
    static void listsFilled(QWidget *screen);
};
