// The month calendar: a five-week and a six-week month, and a month whose
// picked day (grey) differs from today (blue, bold).

#include "Shots.h"
#include "clock/Clock.h"
#include "com/components/popups/calendar/QuickCalendar.h"
#include "com/model/AppModel.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

namespace {

// The grid is built as the calendar is made: a fixed today and picked day
// then give the same picture on every run.
void openCalendar(Stage &s, const QDate &today, const QDate &picked)
{
    const QByteArray zone = "Europe/Berlin";
    ScopedClock clock(QDateTime(today, QTime(10, 0), QTimeZone(zone)), zone);
    AppModel &model = AppModel::getInstance();
    const QDateTime kept = model.SelectedDate;
    model.SelectedDate = QDateTime(picked, QTime(10, 0), QTimeZone(zone));
    auto *calendar = new QuickCalendar;
    calendar->open(s.screens()->activeScreen(), true);
    model.SelectedDate = kept;
}

Shot calendarShot(const char *name, Qt::Orientation orientation, QDate today, QDate picked)
{
    return { name, orientation, [today, picked](Stage &s) { openCalendar(s, today, picked); } };
}

const ShotRegistration registration { [] {
    // May 2024 starts on a Wednesday: five weeks. March 2024 starts on a
    // Friday and has 31 days: six weeks.
    const QDate may15(2024, 5, 15), march15(2024, 3, 15), march22(2024, 3, 22);
    return QList<Shot> {
        calendarShot("calendar-five-weeks", Qt::Vertical, may15, may15),
        calendarShot("calendar-five-weeks-landscape", Qt::Horizontal, may15, may15),
        calendarShot("calendar-six-weeks", Qt::Vertical, march15, march15),
        calendarShot("calendar-six-weeks-landscape", Qt::Horizontal, march15, march15),
        calendarShot("calendar-picked-day", Qt::Vertical, march15, march22),
        calendarShot("calendar-picked-day-landscape", Qt::Horizontal, march15, march22),
    };
} };

} // namespace
