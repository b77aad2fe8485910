// The time chart: its two sizes come with the profiles (compact on the small
// phones), each shown in AM and PM and with a picked hour and minute.

#include "Shots.h"
#include "com/components/controls/clock/SimpleClock.h"
#include "com/components/popups/calendar/TimeChartPopup.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QMouseEvent>

namespace {

// The caller's time model must outlive the pop-up: one per shot kind.
EventTimeModel &modelFor(int slot)
{
    // Static storage keeps each model alive until the program ends. Valid slots are 0 to 2 and the
    // index is not checked, so a fourth kind of shot needs a larger array.
    static EventTimeModel models[3];
    return models[slot];
}

void tap(QWidget *w)
{
    // The centre is given twice, in the widget's own and in screen coordinates, as a mouse event
    // carries both.
    const QPointF at = QRectF(w->rect()).center();
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(
        QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The held buttons are empty here because Qt reports the state after the release.
    QMouseEvent release(
        QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
}

// Jumps a running AM/PM slide to its end so the picture never catches it halfway. An animation
// that is not running is left alone.
void finishAnimation(TimeChartPopup *popup)
{
    QAbstractAnimation *a = popup->amPmAnimation();
    if (a->state() == QAbstractAnimation::Running)
        a->setCurrentTime(a->totalDuration());
}

TimeChartPopup *openChart(
    Stage &s, int slot, const QString &h, const QString &m, const QString &half)
{
    EventTimeModel &time = modelFor(slot);
    // Slots are used again: both timechart-picked shots take slot 2, so the values left by the
    // first are wiped here.
    time = EventTimeModel();
    time.estart_hrs = h;
    time.estart_min = m;
    time.estart_time = half;
    auto *popup = new TimeChartPopup;
    popup->open(s.screens()->activeScreen(), true);
    popup->eTimeMode = TimeChartPopup::START;
    popup->oTime = &time;
    // One turn of the event loop, with mode and model set, before the slide is brought to its end.
    QCoreApplication::processEvents();
    finishAnimation(popup);
    return popup;
}

void arrangeAm(Stage &s)
{
    openChart(s, 0, QStringLiteral("9"), QStringLiteral("05"), QStringLiteral("AM"));
}

void arrangePm(Stage &s)
{
    openChart(s, 1, QStringLiteral("4"), QStringLiteral("30"), QStringLiteral("PM"));
}

void arrangePicked(Stage &s)
{
    TimeChartPopup *popup
        = openChart(s, 2, QStringLiteral("9"), QStringLiteral("05"), QStringLiteral("AM"));
    AnalogClockFace *face = popup->clock()->face();
    // These are positions in the face's lists, counted from 0, not clock values: the seventh hour
    // number and the eighth minute number.
    tap(face->hourNumbers()[6]);
    tap(face->minuteNumbers()[7]);
    tap(popup->ball());
    // The tap on the ball comes after openChart has finished its own slide, so a slide started by
    // the tap has to be finished again.
    finishAnimation(popup);
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "timechart-am", Qt::Vertical, arrangeAm },
        { "timechart-picked", Qt::Vertical, arrangePicked },
        { "timechart-pm-landscape", Qt::Horizontal, arrangePm },
        { "timechart-picked-landscape", Qt::Horizontal, arrangePicked },
    };
} };

} // namespace
