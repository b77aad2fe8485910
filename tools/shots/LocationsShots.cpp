// The locations screen: saved places on the shelf and the selected place's
// events and reminders by month.

#include "ShotDatabase.h"
#include "Shots.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/views/LocationsView.h"
#include "sqlite/SqliteConnection.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

namespace {

// One row of the Location table. The created text is bound twice when the row is written, so a
// place also counts as last modified at its creation time.
struct Place
{
    const char *id;
    const char *name;
    const char *created;
};

// One row of the EventReminder table. The type text goes unchanged into EventReminderType, so it
// has to be spelled as the queries expect it.
struct Item
{
    const char *id;
    const char *type;
    const char *title;
    const char *created;
};

// The office has to stay first, because seedDatabase() ties the items to kPlaces[0].
const Place kPlaces[] {
    { "L-office", "Office @ 12 Main Street, Springfield", "2025-01-01 08:00:00.000" },
    { "L-gym", "Gym", "2025-02-01 08:00:00.000" },
    { "L-shop", "  The corner shop by the old harbour @ Quay 3", "2025-03-01 08:00:00.000" },
};

// Three items fall in June 2025 and two in May 2025, so a grouping by month has two groups, each
// with events and reminders.
const Item kOfficeItems[] {
    { "e1", "Event", "Team meeting", "2025-06-03 09:00:00.000" },
    { "r1", "Reminder", "Bring the keys", "2025-06-04 09:00:00.000" },
    { "r2", "Reminder", "Water the plants", "2025-06-05 09:00:00.000" },
    { "e2", "Event", "Quarterly review", "2025-05-02 09:00:00.000" },
    { "r3", "Reminder", "Print the tickets", "2025-05-06 09:00:00.000" },
};

// Three places and the items of the first one.
void seedDatabase(SqliteConnection &db)
{
    for (const Place &p : kPlaces)
        db.run("INSERT INTO Location (ULocationID, UserID, LocationName, CreatedDateTime, "
               "LastModifiedDateTime, isSynced, isDeleted) VALUES (?, 1, ?, ?, ?, 0, 0)",
            { p.id, p.name, p.created, p.created });
    // The place is stored twice in each item: its id goes into UContextID and its name into
    // SelectedWeekDays. The bound values must keep the order of the question marks.
    for (const Item &i : kOfficeItems)
        db.run("INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID, "
               "SelectedWeekDays, EventReminderType, EventReminderTitle, CreatedDateTime, "
               "LastModifiedDateTime, isDeleted) VALUES (?, '', ?, ?, ?, ?, ?, ?, 0)",
            { i.id, kPlaces[0].id, kPlaces[0].name, i.type, i.title, i.created, i.created });
}

void locations(Stage &s)
{
    // A local object, so the database lasts only until this function returns. The waiting below
    // therefore has to happen inside this scope.
    const ShotDatabase database(seedDatabase);
    if (database.isReady()) {
        // This flag sits in the shared AppModel and is not reset here. It is set before the push
        // so that the view finds it when it is built.
        AppModel::getInstance().coachContext = true;
        s.screens()->pushScreen([] { return new LocationsView; });
        auto *view = qobject_cast<LocationsView *>(s.screens()->activeScreen());
        QElapsedTimer waited;
        waited.start();
        // A title text is the sign that the places have arrived. The loop also ends when the
        // active screen is not a LocationsView, or after five seconds, so an empty result cannot
        // hang the run.
        while (view && view->titleRow()->text().isEmpty() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // One more pass handles events that were queued while the title was being filled.
        QCoreApplication::processEvents();
    }
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "locations", Qt::Vertical, locations },
        { "locations-landscape", Qt::Horizontal, locations },
    };
} };

} // namespace
