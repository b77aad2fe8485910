// The week schedule on a seeded week: events, reminders and to-do lists,
// some expired, one in progress.

#include "ShotDatabase.h"
#include "Shots.h"
#include "clock/Clock.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/views/DayWeekView.h"
#include "sqlite/SqliteConnection.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

namespace {

// Seeds a database with a known week, holds the clock at a moment inside it and shows DayWeekView
// on top. seedDatabase() writes the entries of kItems and kLists; week() prepares database and
// clock, pushes the view and waits until it has loaded. The entries and the clock time belong
// together: moving one changes which entries are past, running or ahead.
struct Item
{
    const char *id;
    const char *type;
    const char *title;
    const char *start;
    const char *end;
};

// Now is Wednesday 18 June 2025, 10:00.
const Item kItems[] {
    { "e1", "Event", "Morning run", "2025-06-15 07:00:00", "2025-06-15 08:00:00" },
    { "r1", "Reminder", "Call the dentist about the appointment", "2025-06-16 09:15:00",
        "2025-06-16 09:15:00" },
    { "e2", "Event", "Team meeting at the harbour", "2025-06-18 09:30:00", "2025-06-18 11:00:00" },
    { "r2", "Reminder", "Water the plants", "2025-06-19 18:00:00", "2025-06-19 18:00:00" },
    { "e3", "Event", "Board meeting", "2025-06-21 10:00:00", "2025-06-21 12:00:00" },
};

// items is the number of item rows to create, and ticked says how many of them, counted from the
// first, are done.
struct List
{
    const char *id;
    const char *title;
    const char *date;
    int items;
    int ticked;
};

const List kLists[] {
    { "t1", "Packing list", "2025-06-16 00:00:00", 4, 0 },
    { "t2", "Groceries", "2025-06-18 00:00:00", 3, 1 },
};

void seedDatabase(SqliteConnection &db)
{
    // Empties the tables first, so that only the entries above appear. A table name cannot be
    // bound to a placeholder, so it is put into the text.
    for (const char *table : { "EventReminder", "Todo", "ToDoItems" })
        db.run(QStringLiteral("DELETE FROM %1").arg(QLatin1StringView(table)));
    // The start is bound a second time as UntilDate.
    for (const Item &i : kItems)
        db.run("INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID, "
               "EventReminderType, EventReminderTitle, StartDate, EndDate, UntilDate, "
               "FrequencyID, isDeleted) VALUES (?, 'N1', '', ?, ?, ?, ?, ?, 1, 0)",
            { i.id, i.type, i.title, i.start, i.end, i.start });
    for (const List &l : kLists) {
        db.run("INSERT INTO Todo (UTodoID, UNoteID, UContextID, TodoTitle, StartDate, StartTime, "
               "isDeleted) VALUES (?, 'N1', '', ?, ?, '09:00', 0)",
            { l.id, l.title, l.date });
        // The item id is the list id plus the index. "t2" with 3 items and 1 ticked gives t20
        // done, then t21 and t22 open.
        for (int n = 0; n < l.items; ++n)
            db.run("INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, TodoItemTypeID, "
                   "Status, isDeleted) VALUES (?, ?, ?, 1, ?, 0)",
                { QString::fromLatin1(l.id) + QString::number(n), l.id,
                    QStringLiteral("Item %1").arg(n + 1), n < l.ticked ? 1 : 0 });
    }
}

void week(Stage &s)
{
    // Database and clock last only until this function returns, while the picture is taken after
    // that. The view must therefore have finished loading in here.
    const ShotDatabase database(seedDatabase);
    // If the database is not ready, no view is pushed and the picture shows the screen that was
    // there before.
    if (database.isReady()) {
        const QByteArray zone("Europe/Berlin");
        // At 10:00 the team meeting, 9:30 to 11:00, is in progress; the entries of 15 and 16 June
        // are past, those of 19 and 21 June ahead.
        ScopedClock clock(QDateTime(QDate(2025, 6, 18), QTime(10, 0), QTimeZone(zone)), zone);
        s.screens()->pushScreen([] { return new DayWeekView; });
        auto *view = qobject_cast<DayWeekView *>(s.screens()->activeScreen());
        QElapsedTimer waited;
        waited.start();
        // Ends when the caption changes, after five seconds, or at once if the active screen is
        // not a DayWeekView. The pass after the loop handles events still waiting.
        while (view && view->caption() == DayWeekView::LOADING_CAPTION && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::processEvents();
    }
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "week-schedule", Qt::Vertical, week },
        { "week-schedule-landscape", Qt::Horizontal, week },
    };
} };

} // namespace
