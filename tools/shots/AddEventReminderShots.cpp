// The new event and reminder editors on a new note: the event editor with a
// day picked and a weekly rule, the event editor in location mode with a
// place chosen, and the reminder editor as it opens.

#include "Shots.h"
#include "clock/Clock.h"
#include "com/components/controls/AddEventReminder.h"
#include "com/components/renderers/noteItems/ItemTitleRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/views/NoteView.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

namespace {

void broadcast(const QString &type, const QString &action,
    const std::function<void(OptionDataClass &)> &fill = {})
{
    OptionDataClass data;
    data.Action = action;
    if (fill)
        fill(data);
    TovraEvent::getInstance().broadcast(type, data);
}

// A new note with the editor of the tool word open, at a fixed hour so the
// proposed times and days are the same on every run.
AddEventReminder *openEditor(Stage &s, const QString &word)
{
    AddEventReminder::registerWithUi();
    AppModel::getInstance().coachNoteEdit = true;
    AppModel::getInstance().coachNoteView = true;
    NoteNavigationDataClass nav;
    nav.Action = QStringLiteral("CREATE_NOTE");
    s.screens()->pushScreen([] { return new NoteView; }, QVariant::fromValue(nav));
    // The new note's notice has had its time when the editor opens.
    settleAnswers();
    s.showToast(QString());

    const QByteArray zone = "Europe/Berlin";
    ScopedClock clock(QDateTime(QDate(2025, 6, 10), QTime(9, 20), QTimeZone(zone)), zone);
    broadcast(TovraEvent::TOVRA_EVENT, QStringLiteral("OPTION_CLICKED"), [&](OptionDataClass &d) {
        d.Mode = QStringLiteral("NOTE_EDIT");
        d.Option = word;
    });
    auto *v = qobject_cast<NoteView *>(s.screens()->activeScreen());
    return v ? qobject_cast<AddEventReminder *>(v->addEvtRem()) : nullptr;
}

void datedEvent(Stage &s)
{
    AddEventReminder *e = openEditor(s, QStringLiteral("Event"));
    if (!e)
        return;
    e->acTitle[0].setValue(QStringLiteral("title"), QStringLiteral("Team breakfast"));
    e->titleLine()->setData(e->acTitle[0].toVariant());
    broadcast(TovraEvent::TIME_EVENT, QStringLiteral("DATE_CHANGED"), [](OptionDataClass &d) {
        d.SelectedDate = QDateTime(QDate(2025, 6, 16), QTime(23, 59, 59));
    });
    AppModel &model = AppModel::getInstance();
    model.strSelectedReminderOption = QStringLiteral("15 Min before");
    broadcast(TovraEvent::TIME_EVENT, QStringLiteral("ALERT_BEFORE_CHANGED"));
    model.strSelectedRecurrenceOption = QStringLiteral("Daily");
    broadcast(TovraEvent::TIME_EVENT, QStringLiteral("REPEAT_TYPE_CHANGED"));
    model.strSelectedRecurrenceOption = QStringLiteral("Weekly");
    model.arrWeekDays = { QStringLiteral("Mon"), QStringLiteral("Wed") };
    broadcast(TovraEvent::TIME_EVENT, QStringLiteral("WEEKLY_REPEAT_TYPE_CHANGED"));
}

void locationEvent(Stage &s)
{
    AddEventReminder *e = openEditor(s, QStringLiteral("Event"));
    if (!e)
        return;
    e->acTitle[0].setValue(QStringLiteral("title"), QStringLiteral("Collect the parcel"));
    e->titleLine()->setData(e->acTitle[0].toVariant());
    e->btnLoc_ClickHandler();
    broadcast(TovraEvent::TIME_EVENT, QStringLiteral("GET_LOCATION"), [](OptionDataClass &d) {
        d.Mode = QStringLiteral("Post office");
        d.selContextID = QStringLiteral("LOC1");
    });
}

void newReminder(Stage &s)
{
    openEditor(s, QStringLiteral("Reminders"));
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "event-editor-dated", Qt::Vertical, datedEvent, { "New Note" } },
        { "event-editor-dated-landscape", Qt::Horizontal, datedEvent, { "New Note" } },
        { "event-editor-location", Qt::Vertical, locationEvent, { "New Note" } },
        { "event-editor-location-landscape", Qt::Horizontal, locationEvent, { "New Note" } },
        { "reminder-editor", Qt::Vertical, newReminder, { "New Note" } },
        { "reminder-editor-landscape", Qt::Horizontal, newReminder, { "New Note" } },
    };
} };

} // namespace
