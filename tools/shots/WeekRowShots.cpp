// A column of week lines: two days with events, reminders and to-do lists,
// one of each expired, an event in progress and a long title cut short.

#include "Shots.h"
#include "com/components/renderers/WeekViewDetail.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantMap>

namespace {

// Shows a fixed set of week lines in a scroll area without a visible scroll bar. line() packs the
// texts into the map a WeekViewDetail takes, lines() lists them day by day, and WeekListScreen
// makes one row for each. Times and due texts are ready-made strings, so neither a clock nor a
// database plays a part.
QVariantMap line(const QString &head, const QString &kind, const QString &title,
    const QString &time, const QString &status, const QString &due, bool dayEnd)
{
    // Heading is derived from the head text, so a line with an empty head counts as a further line
    // of the same day.
    return { { "Heading", !head.isEmpty() }, { "HeadTitle", head }, { "Title", title },
        { "EventType", kind }, { "Time", time }, { "ItemStatus", status }, { "DueDate", due },
        { "DataEnd", dayEnd }, { "intRefID", "id" } };
}

QList<QVariantMap> lines()
{
    // The first line of a day carries the head and the last one has dayEnd set. The single line of
    // 16 June does both.
    return {
        line("14 SUN Jun", "Event", "Team lunch at the harbour", "12:30 pm", "", "In Progress",
            false),
        line("", "Reminder", "Call the dentist about the appointment next week", "3:00 pm", "",
            "due in 2 hours", false),
        line("", "TODO", "Groceries", "11:59 pm", "2 of 5 tasks completed", "Today", true),
        line("15 MON Jun", "Event", "Morning run", "7:00 am", "", "Expired", false),
        line("", "Reminder", "Water the plants", "8:15 am", "", "Expired", false),
        line("", "TODO", "Packing list", "11:59 pm", "4 items", "Expired", true),
        line("16 TUE Jun", "Event", "Board meeting", "10:00 am", "", "due tomorrow", true),
    };
}

class WeekListScreen : public Screen
{
public:
    WeekListScreen()
        : Screen(QStringLiteral("DayWeekView"))
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
        auto *scroll = new QScrollArea(this);
        // Lets the list follow the width of the view instead of keeping its own size.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (const QVariantMap &l : lines()) {
            auto *row = new WeekViewDetail(list);
            row->setData(l);
            // Measured after setData(), so that the hint can take the content into account. The
            // fixed height keeps the layout from stretching or squeezing the row.
            row->setFixedHeight(row->sizeHint().height());
            column->addWidget(row);
        }
        column->addStretch(1);
        // The scroll area takes ownership of the list. Its layout is in place by now, as
        // QScrollArea expects when a widget is set.
        scroll->setWidget(list);
        (new QVBoxLayout(this))->addWidget(scroll);
        // Removes the style's default margins, so the rows reach the screen edges.
        layout()->setContentsMargins(0, 0, 0, 0);
    }
};

void showWeek(Stage &s)
{
    s.screens()->pushScreen([] { return new WeekListScreen; });
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "week-rows", Qt::Vertical, showWeek },
        { "week-rows-landscape", Qt::Horizontal, showWeek },
    };
} };

} // namespace
