// The locations screen: saved places on the shelf and the selected place's
// events and reminders by month.

#include "Shots.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/LocationDAO.h"
#include "com/views/LocationsView.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

const QString kOffice = QStringLiteral("Office @ 12 Main Street, Springfield");

QVariantMap place(const char *id, const QString &name)
{
    return { { "ULocationID", id }, { "LocationName", name } };
}

QVariantMap item(const char *id, const char *type, const char *title, int count)
{
    return { { "UEventReminderID", id }, { "UContextID", "L-office" },
        { "EventReminderType", type }, { "EventReminderTitle", title },
        { "SelectedWeekDays", kOffice }, { "Count", count }, { "EventReminderCount", 5 } };
}

// The screen asks the database when it is built; the shots give it a folder
// of its own, then hand it the answers the queries would bring.
void locations(Stage &s)
{
    static QTemporaryDir folder;
    struct Saved
    {
        const char *name;
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> saved;
    for (const char *name : { "HOME", "XDG_DATA_HOME" }) {
        saved.append({ name, qEnvironmentVariableIsSet(name), qgetenv(name) });
        qputenv(name, folder.filePath(QString::fromLatin1(name)).toUtf8());
    }
    AppModel::getInstance().coachContext = true;
    s.screens()->pushScreen([] { return new LocationsView; });
    for (const Saved &v : saved) {
        if (v.wasSet)
            qputenv(v.name, v.value);
        else
            qunsetenv(v.name);
    }

    OptionDataClass places;
    places.Mode = LocationDAO::GET_ALL_LOCATION;
    places.resultArr = { place("L-office", kOffice), place("L-gym", "Gym"),
        place("L-shop", "  The corner shop by the old harbour @ Quay 3") };
    TovraEvent::getInstance().broadcast(TovraEvent::DATE_SELECTED, places);

    OptionDataClass months;
    months.Mode = LocationDAO::GET_ALL_NOTES_OF_LOCATION;
    months.selContextID = QStringLiteral("L-office");
    months.resultArr = {
        QVariantMap { { "Month", "06" }, { "Year", "2025" },
            { "Data",
                QVariantList { item("e1", "Event", "Team meeting", 3),
                    item("r1", "Reminder", "Bring the keys", 3),
                    item("r2", "Reminder", "Water the plants", 3) } } },
        QVariantMap { { "Month", "05" }, { "Year", "2025" },
            { "Data",
                QVariantList { item("e2", "Event", "Quarterly review", 2),
                    item("r3", "Reminder", "Print the tickets", 2) } } },
    };
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, months);
    QCoreApplication::processEvents();
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "locations", Qt::Vertical, locations },
        { "locations-landscape", Qt::Horizontal, locations },
    };
} };

} // namespace
