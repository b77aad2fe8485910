#include "ui/FirstPaintProbe.h"

#include "ui/NextPaint.h"

#include <QCoreApplication>
#include <QWidget>
#include <cstdio>

namespace {

bool markerSet(const char *name)
{
    return !qEnvironmentVariableIsEmpty(name);
}

// Prints the line once the window's next paint is done, then quits if told.
void printAfterPaint(QWidget *window, const char *line, bool quits)
{
    NextPaint::after(window, [line, quits] {
        std::fputs(line, stdout);
        std::fflush(stdout);
        if (quits)
            QCoreApplication::quit();
    });
}

} // namespace

void FirstPaintProbe::watch(QWidget *window)
{
    if (!window || !markerSet("TOVRA_FIRST_PAINT_MARKER"))
        return;
    printAfterPaint(window, "first-paint\n", !markerSet("TOVRA_LISTS_FILLED_MARKER"));
}

void FirstPaintProbe::listsFilled(QWidget *screen)
{
    static bool told = false;
    if (!screen || told || !markerSet("TOVRA_FIRST_PAINT_MARKER")
        || !markerSet("TOVRA_LISTS_FILLED_MARKER"))
        return;
    told = true;
    printAfterPaint(screen->window(), "lists-filled\n", true);
}
