// The ListenIn result pop-up over the home screen: its Search tab with month
// groups of mixed finds, and its Actions tab with the commands heard.

#include "Shots.h"
#include "com/components/popups/voice/ListenInSearchPopup.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>
#include <QVariantMap>

namespace {

// Gives every sample date the same fixed time of day, so only the date tells rows apart.
QDateTime at(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(9, 30));
}

// Five finds of four kinds, newest first by creation: 18, 12 and 3 May 2025, 20 March 2025 and 9
// March 2024. The two Marches lie in different years, so grouping by month alone would wrongly
// join them. The event was created in May but starts in June.
QVariantList finds()
{
    QVariantList rows;
    rows << QVariantMap { { "AttachmentType", "Note" }, { "UNoteID", "N1" },
        { "NoteTitle", "Paris trip plans" }, { "ColorCode", 16775884 },
        { "CreatedDateTime", at(2025, 5, 18) }, { "LastModifiedDateTime", at(2025, 5, 18) } };
    rows << QVariantMap { { "AttachmentType", "Event" }, { "EventReminderType", "Event" },
        { "UEventReminderID", "E1" }, { "EventReminderTitle", "Flight to Paris" },
        { "StartDate", at(2025, 6, 2) }, { "CreatedDateTime", at(2025, 5, 12) } };
    rows << QVariantMap { { "AttachmentType", "Weblink" }, { "UNoteAttachmentID", "W1" },
        { "AttachmentTitle", "Paris museums" }, { "OriginalFileName", "https://example.org/paris" },
        { "FileName", "Paris museums" }, { "UNoteID", "N1" },
        { "CreatedDateTime", at(2025, 5, 3) } };
    rows << QVariantMap { { "AttachmentType", "QuickNote" }, { "UNoteAttachmentID", "Q1" },
        { "AttachmentTitle", "Ask Mara about the Paris hotel." },
        { "CreatedDateTime", at(2025, 3, 20) } };
    rows << QVariantMap { { "AttachmentType", "Note" }, { "UNoteID", "N2" },
        { "NoteTitle", "Paris, last spring" }, { "ColorCode", 11008460 },
        { "CreatedDateTime", at(2024, 3, 9) }, { "LastModifiedDateTime", at(2024, 3, 9) } };
    return rows;
}

// The words heard, with ids from 0 upwards; only the first, paris, is chosen.
QVariantList words()
{
    QVariantList rows;
    int id = 0;
    for (const char *word : { "paris", "map", "weather", "mara", "hotel" }) {
        rows << QVariantMap { { "UTagID", id }, { "Status", id == 0 }, { "TagName", word } };
        ++id;
    }
    return rows;
}

// Runs a nested event loop for 200 ms, so timers and queued events are handled before the shot
// goes on. It always waits the full time, as it has no sign to tell that the pop-up is done.
void settle(Stage &s)
{
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    s.showToast(QString());
}

// Opens the pop-up over the active screen and fills both of its tabs through the model. The caller
// has to let it settle once more, because the events sent here may leave work queued.
ListenInSearchPopup *openPopup(Stage &s)
{
    auto *popup = new ListenInSearchPopup;
    popup->resultArr = words();
    popup->screenName = QStringLiteral("Homescreen");
    popup->open(s.screens()->activeScreen(), true);
    popup->centerPopup();
    // Whatever the shot's own database answers to the first search comes
    // first; the finds shown replace it.
    settle(s);
    AppModel &model = AppModel::getInstance();
    // The finds go into the model before the event is sent, so that whoever handles the event
    // reads the new list and not the database's answer.
    model.voiceTagSearchArr = finds();
    model.dispatchEvent(QString(AppModelEvent::VOICE_TAG_SEARCH));
    // Emptied first, so that only the three sample commands are left when the second event
    // announces them.
    model.notePics.clear();
    for (const char *command : { "show me the map of paris", "weather in paris tomorrow",
             "remind me to call mara about the hotel on friday at 5 pm" })
        model.notePics << QVariantMap { { "StrCommand", command }, { "IsCommand", true } };
    model.dispatchEvent(QString(AppModelEvent::SHOW_VOICE_COMMAND));
    return popup;
}

void searchTab(Stage &s)
{
    openPopup(s);
    settle(s);
}

// The tab is chosen after openPopup has filled it, and the last settle gives the switch time to
// show.
void actionsTab(Stage &s)
{
    ListenInSearchPopup *popup = openPopup(s);
    popup->selectActionsTab();
    settle(s);
}

// Each tab is taken in both orientations with the same function; only the name and orientation
// differ.
const ShotRegistration registration { [] {
    return QList<Shot> {
        { "listenin-search", Qt::Vertical, searchTab },
        { "listenin-search-landscape", Qt::Horizontal, searchTab },
        { "listenin-actions", Qt::Vertical, actionsTab },
        { "listenin-actions-landscape", Qt::Horizontal, actionsTab },
    };
} };

} // namespace
