/*
 * Prints start-up moments on stdout for a timing tool, each kind switched on by environment
 * variables. watch() and listsFilled() wait for a paint through NextPaint, while stage() prints at
 * once; each line is flushed so that a reader on a pipe sees it without delay.
 */
#include "ui/FirstPaintProbe.h"

#include "ui/NextPaint.h"

#include <QCoreApplication>
#include <QWidget>
#include <chrono>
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

bool stagesOn()
{
    // Read once per run, so setting the variable later changes nothing.
    static const bool on = markerSet("TOVRA_STARTUP_STAGES");
    return on;
}

} // namespace

void FirstPaintProbe::stage(const QString &subject, const char *step)
{
    if (stagesOn())
        stage(qPrintable(subject + QLatin1Char(' ') + QLatin1String(step)));
}

void FirstPaintProbe::stage(const char *name)
{
    if (!stagesOn())
        return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    std::printf("stage %s %lld\n", name, static_cast<long long>(ns.count()));
    std::fflush(stdout);
}

void FirstPaintProbe::watch(QWidget *window)
{
    if (!window || !markerSet("TOVRA_FIRST_PAINT_MARKER"))
        return;
    // Quits here only when no lists-filled line is awaited.
    printAfterPaint(window, "first-paint\n", !markerSet("TOVRA_LISTS_FILLED_MARKER"));
}

void FirstPaintProbe::listsFilled(QWidget *screen)
{
    static bool told = false;
    if (!screen || told || !markerSet("TOVRA_FIRST_PAINT_MARKER")
        || !markerSet("TOVRA_LISTS_FILLED_MARKER"))
        return;
    // Set after the checks, so a call with a null screen does not use up the one report.
    told = true;
    printAfterPaint(screen->window(), "lists-filled\n", true);
}
