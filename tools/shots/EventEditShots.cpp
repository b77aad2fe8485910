// The edit pop-up of a stored event, reminder and location item, its delete
// question, and the event and reminder cards on the home screen and the note
// screen.

#include "Shots.h"
#include "com/components/controls/edit/EventReminder.h"
#include "com/components/popups/edit/EventReminderPopup.h"
#include "com/components/renderers/noteItems/EventReminderItemRenderer.h"
#include "com/model/Class/ItemRow.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QVBoxLayout>

namespace {

// Builds one stored row with the column names as keys. The selected argument serves two purposes:
// the event passes week days in it ("1,4"), while the location item passes its place name,
// together with a context id.
QVariantMap item(const QString &id, const QString &type, const QString &title, int frequencyId,
    const QString &selected = QString(), const QString &context = QString())
{
    // Fixed dates keep the text on the cards independent of the day the shots are taken. The end
    // is 5400 seconds later, so 09:30 becomes 11:00.
    const QDateTime start(QDate(2030, 5, 14), QTime(9, 30));
    // UntilDate is given an empty time, which QDateTime turns into midnight at the start of 31
    // December 2030.
    return { { "UEventReminderID", id }, { "UNoteID", "N1" }, { "UContextID", context },
        { "EventReminderType", type }, { "EventReminderTitle", title }, { "StartDate", start },
        { "EndDate", start.addSecs(5400) }, { "UntilDate", QDateTime(QDate(2030, 12, 31), {}) },
        { "AlertBeforeType", type == "Event" ? "15 Min before" : "On-Time" },
        { "FrequencyID", frequencyId }, { "FrequencyValue", 0 }, { "SelectedWeekDays", selected },
        { "isSynced", 0 }, { "AttachmentType", type } };
}

QList<QVariantMap> items()
{
    // The order matters: openEdit() picks a card by its position here, 0 for the event, 1 for the
    // reminder and 2 for the location item.
    return { item("E1", "Event", "Quarterly planning with the design team", 3, "1,4"),
        item("R1", "Reminder", "Pick up the dry cleaning", 1),
        item("L1", "Reminder", "Buy stamps", 1, "Post office, High Street", "LOC1") };
}

// A plain screen of a given name with the three cards.
class CardsScreen : public Screen
{
public:
    explicit CardsScreen(const QString &name)
        : Screen(name)
    {
        // A child widget does not paint its palette's Window colour by itself, so without this the
        // background set below would not show.
        setAutoFillBackground(true);
        QPalette p = palette();
        // The name chooses the background: light grey for "Homescreen", white for any other name.
        p.setColor(QPalette::Window, name == "Homescreen" ? QColor(0xF7F7F7) : QColor(Qt::white));
        setPalette(p);
        auto *column = new QVBoxLayout(this);
        column->setSpacing(8);
        for (const QVariantMap &row : items()) {
            auto *card = new EventReminderItemRenderer(this);
            // The map goes through ItemRow, so the card gets the same kind of value that its row()
            // gives back later in cardsOn() and openEdit().
            card->setData(ItemRow(row).toVariant());
            column->addWidget(card);
            cards << card;
        }
        // The stretch takes the spare height and keeps the cards together at the top.
        column->addStretch(1);
    }
    QList<EventReminderItemRenderer *> cards;
};

CardsScreen *cardsOn(Stage &s, const QString &name)
{
    CardsScreen *screen = nullptr;
    // The factory stores the new screen in the local variable through a reference, so this relies
    // on pushScreen() running it before returning; the loop below uses the pointer at once.
    s.screens()->pushScreen([&screen, name] { return screen = new CardsScreen(name); });
    // Each card gets its own row a second time, now that its screen has been pushed; the first
    // setData() ran while the screen was still being built.
    for (EventReminderItemRenderer *card : screen->cards)
        card->setData(card->row().toVariant());
    return screen;
}

// The index must be 0, 1 or 2, since at() does not accept a position outside the list. The row is
// handed to the popup before open(), and the card itself is what the popup is opened from.
EventReminderPopup *openEdit(Stage &s, int index)
{
    CardsScreen *screen = cardsOn(s, "ShowAllView");
    auto *popup = new EventReminderPopup;
    popup->dataObj = screen->cards.at(index)->row().toVariant();
    popup->open(screen->cards.at(index), true);
    return popup;
}

// One arrangement is copied into two shots that differ in name and orientation, so a change to it
// reaches both pictures.
QList<Shot> both(const char *name, const char *landscape, std::function<void(Stage &)> arrange)
{
    return { { name, Qt::Vertical, arrange }, { landscape, Qt::Horizontal, arrange } };
}

const ShotRegistration registration { [] {
    QList<Shot> shots;
    shots += both("evedit-event", "evedit-event-landscape", [](Stage &s) { openEdit(s, 0); });
    shots += both("evedit-reminder", "evedit-reminder-landscape", [](Stage &s) { openEdit(s, 1); });
    shots += both("evedit-location", "evedit-location-landscape", [](Stage &s) { openEdit(s, 2); });
    // The editor must be open before the delete is asked for, so the call is made on the popup
    // that openEdit() returns.
    shots += both("evedit-delete-question", "evedit-delete-question-landscape",
        [](Stage &s) { openEdit(s, 0)->control()->deleteItem(); });
    shots += both("evedit-cards-home", "evedit-cards-home-landscape",
        [](Stage &s) { cardsOn(s, "Homescreen"); });
    shots += both("evedit-cards-note", "evedit-cards-note-landscape",
        [](Stage &s) { cardsOn(s, "CreateNoteView"); });
    return shots;
} };

} // namespace
