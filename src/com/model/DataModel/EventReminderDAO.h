#pragma once

#include "com/model/Class/EventReminderObject.h"
#include "com/model/DataModel/DataAccess.h"

#include <QDateTime>
#include <QList>
#include <QString>

class OptionDataClass;

// Events and reminders of notes (table EventReminder), the alarm row of each
// alarmed item (table Alerts), the items of one kind month by month, and the
// move of an item into another note.
//
// Two shapes share the table: a timed item (dates, repeat, alert choice and,
// when alarmed, one Alerts row) and a location-bound item (a saved place, no
// dates, never an alarm row).
//
// One item, one live alarm: writing an alarm row, and updating or deleting
// an item, first retires the item's earlier rows. Unsynced rows go; synced
// ones are marked deleted (so the sync carries the retirement) and
// "Inactive", because the alarm refresh hands over every "Active" row and
// re-arms rows marked deleted. A retirement not synced yet stays until the
// sync has taken it.
//
// The alarm refresh follows every alarm write and every update, unless a
// note is being edited (AppModel.bNoteEditable): the refresh would read the
// note's open transaction, so the editor starts it after Done or Discard.
// Deletes start it in every case.
//
// Operations return nothing; answers travel on the bus. The object may be
// dropped right after the call. Failures show "Event Reminder DAO Error..."
// alone; the retirement of alarm rows fails silently.
class EventReminderDAO
{
public:
    static constexpr QLatin1StringView GET_ALL_EVENT { "GET_ALL_EVENT" };
    static constexpr QLatin1StringView GET_ALL_REMINDER { "GET_ALL_REMINDER" };
    static constexpr QLatin1StringView EVENT { "Event" };
    static constexpr QLatin1StringView REMINDER { "Reminder" };
    // Alerts.Status of a live alarm, and of one retired by an update or delete.
    static constexpr QLatin1StringView ACTIVE { "Active" };
    static constexpr QLatin1StringView INACTIVE { "Inactive" };
    static constexpr QLatin1StringView TOAST_PREFIX { "Event Reminder DAO Error..." };

    // Timed item into note AppModel.noteID (data.evtRemDetails). The new id
    // and the stored type go to AppModel.voiceItemID and voiceItemType before
    // the insert runs; then the alarm row, the tags and the note's items read
    // again; outside a note "REFRESH_DATA" / "ITEM_DELETED_UPDATED" instead.
    void createEventReminder(const OptionDataClass &data);
    // Location-bound item into note AppModel.noteID; tags and the note's
    // items read again. No alarm row, no bus answer.
    void createLocationEventReminder(const EventReminderObject &item);
    // By UEventReminderID; type, note and creation stamp stay. The alarm
    // rows are retired, a fresh one written when the alarm decision holds,
    // the tag links replaced; "REFRESH_DATA" / "ITEM_DELETED_UPDATED".
    void updateEventReminder(const EventReminderObject &item);
    // Title, place and place name; tag links replaced, the native alarm
    // service asked to reschedule; "REFRESH_DATA" / "ITEM_DELETED_UPDATED".
    void updateLocationEventReminder(const EventReminderObject &item);
    // Caller-flag delete of the item (isSynced as the caller read it), with
    // its alarm rows and tag links; then the refresh and "REFRESH_DATA" /
    // "ITEM_DELETED_UPDATED", then done.
    void deleteEventReminder(const QString &itemId, int isSynced, DataAccess::Then done = {});
    // "GET_ALL_REMINDER" for "Reminder", "GET_ALL_EVENT" for any other kind.
    void getMonths(const QString &kind);
    void getAllEventReminders(const QString &kind, const QString &month, int offset);
    // Moves the item into the note; its alarm row stays as it is.
    // "REFRESH_DATA" / "ITEM_DELETED_UPDATED", then done, once the move is
    // stored.
    void attachVoiceNote(const QString &itemId, const QString &noteId, DataAccess::Then done = {});
    // The alarm row of a timed item (item.EventReminderType as stored):
    // earlier rows retired, then one "Active" row at firstAlarm(item); then
    // the refresh unless a note is being edited.
    void InsertAlerts(const QString &itemId, const EventReminderObject &item);
    // Retires the item's alarm rows (see above). No answer, no report.
    void DeleteAlert(const QString &itemId);

    static MonthPaging::Listing listing(const QString &kind);

    // "Appointments" and "Reminders" of the voice assistant as stored.
    static QString storedType(const QString &type);
    // Whether an item of the stored type wants an alarm row: an event when
    // its Alert is set, a reminder always.
    static bool wantsAlarm(const QString &storedType, bool alert);
    // The first alarm instant in Clock::zone(): ReminderDate (the start when
    // it has none), moved to the first selected weekday for the weekday
    // repeats; invalid when the item has neither.
    static QDateTime firstAlarm(const EventReminderObject &item);
};
