// The location picker over the note editor's screen, with saved places, one
// of them with a name long enough to wrap.

#include "Shots.h"
#include "clock/Clock.h"
#include "com/components/popups/LocationPopup.h"
#include "com/events/TovraEvent.h"
#include "com/model/Class/OptionDataClass.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QVariantMap>

namespace {

void openPicker(Stage &s)
{
    auto *popup = new LocationPopup;
    popup->open(s.screens()->activeScreen());
    // The tour has no main database: let the place query fail first, then
    // hand the picker its places and drop the query's error toast.
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QDateTime now = Clock::now();
    OptionDataClass places;
    places.Mode = QStringLiteral("GET_ALL_LOCATION");
    const auto place = [](const char *id, const char *name, const QDateTime &at) {
        return QVariantMap { { "ULocationID", id }, { "LocationName", name },
            { "CreatedDateTime", at } };
    };
    places.resultArr = {
        place("L1", "Home", now.addDays(-200)),
        place("L2", "Office, 4th floor, the meeting rooms past the kitchen", now.addDays(-30)),
        place("L3", "City gym", now.addSecs(-3600)),
    };
    TovraEvent::getInstance().broadcast(TovraEvent::DATE_SELECTED, places);
    for (QWidget *toast : s.findChildren<QWidget *>(QStringLiteral("Toast")))
        toast->hide();
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "location-picker", Qt::Vertical, openPicker },
        { "location-picker-landscape", Qt::Horizontal, openPicker },
    };
} };

} // namespace
