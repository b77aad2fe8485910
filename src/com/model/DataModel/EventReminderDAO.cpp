/*
 * Stores timed and location-bound items in EventReminder and keeps one live alarm row per alarmed
 * item in Alerts. A write is queued with a callback, and the follow-up work runs there: alarm row,
 * tag links, then the screen's answer. Update and delete retire the old alarm rows before they
 * touch the item itself. The object holds no state, so callbacks carry copies of the id and item
 * and use fresh temporaries. What they share lies in AppModel: noteID picks the note and the kind
 * of answer, bNoteEditable holds back the alarm refresh. Reading goes through listing(), which
 * hands MonthPaging its queries.
 */
#include "com/model/DataModel/EventReminderDAO.h"

#include "clock/Clock.h"
#include "clock/WallClock.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/Manager/AlarmHandOff.h"
#include "com/model/DataModel/Manager/AlertManager.h"
#include "com/model/DataModel/NoteItems.h"
#include "com/model/DataModel/TagDAO.h"
#include "com/vemtik/nativeExtension/Android/Alarm.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"

#include <QStringList>
#include <algorithm>

using namespace DataAccess;

namespace {

// This class's toast carries no error text.
constexpr Dao kDao { EventReminderDAO::TOAST_PREFIX, Dao::ErrorText::Left };

// The note editor shows the open note's items; nothing is open: no reading.
void readNoteItemsAgain()
{
    // Checked when the callback runs, not when the write was asked for, so a note closed meanwhile
    // is not read.
    if (!AppModel::getInstance().noteID.isEmpty())
        NoteItems::read();
}

// Starts the alarm refresh after a write, or leaves it to the editor while a note is being edited.
// InsertAlerts passes it as its completion, so it runs once the new row is stored.
void refreshUnlessEditing()
{
    if (!AppModel::getInstance().bNoteEditable)
        AlertManager().getAlerts();
}

// Wall-clock columns take the instant's fields in the clock's zone; no date
// is stored as NULL.
QVariant wallClock(const QDateTime &dt)
{
    // An invalid QDateTime becomes a null QVariant, which binds as NULL, so a location or undated
    // item never gets a made-up date.
    return dt.isValid() ? QVariant(Clock::toLocal(dt)) : QVariant();
}

// Gives UContextID an empty text instead of a null string when the item names no context; the
// opposite choice to orNull below.
QString orEmpty(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// An item without the field stores none (a null QString would bind as "").
QVariant orNull(const QString &text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}

// Weekday numbers 0 (Sunday) to 6; an empty or unreadable entry counts as 0.
QList<int> selectedDays(const QString &text)
{
    // The list is never empty: splitting an empty text still yields one empty part, which becomes
    // 0. firstAlarm depends on this when it takes the smallest element. For example "1, 5" gives 1
    // and 5, and "1,x,9" gives 1, 0, 0.
    QList<int> days;
    for (const QString &part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int day = part.trimmed().toInt(&ok);
        days.append(ok && day >= 0 && day <= 6 ? day : 0);
    }
    return days;
}

// The names must match FrequencyType.FrequencyName exactly, since the same string is bound to the
// lookup below. Any other frequency keeps its reminder date unmoved in firstAlarm.
bool repeatsOnWeekdays(const QString &frequencyName)
{
    return frequencyName == QLatin1String("Weekly")
        || frequencyName == QLatin1String("Every < x > DayOfWeek")
        || frequencyName == QLatin1String("Alternate DayOfWeek");
}

// Takes one bound parameter, the frequency's name, so in the value lists the name stands where
// FrequencyID would. A name with no row in FrequencyType makes the subquery yield NULL.
const QString kFrequencyOf = QStringLiteral(R"(
    (SELECT FrequencyID FROM FrequencyType WHERE FrequencyName = ?)
)");

} // namespace

// Text that is neither of the two spoken forms passes through unchanged, so mapping an already
// stored type again does no harm.
QString EventReminderDAO::storedType(const QString &type)
{
    if (type == QLatin1String("Appointments"))
        return EVENT;
    if (type == QLatin1String("Reminders"))
        return REMINDER;
    return type;
}

// Compares with the stored names, so storedType must have run first: "Reminders" as spoken would
// match neither branch and get no alarm.
bool EventReminderDAO::wantsAlarm(const QString &storedType, bool alert)
{
    return storedType == REMINDER || (storedType == EVENT && alert);
}

// Works in two stages: pick the item's own date and time, then, for weekday repeats alone, move
// the date forward to a selected day and keep the time of day.
QDateTime EventReminderDAO::firstAlarm(const EventReminderObject &item)
{
    const QDateTime remind
        = Clock::toLocal(item.ReminderDate.isValid() ? item.ReminderDate : item.StartDt);
    // An invalid date is returned as it is; InsertAlerts tests for that and writes no row.
    if (!remind.isValid() || !repeatsOnWeekdays(item.FrequencyName))
        return remind;
    const QDateTime now = Clock::now();
    const QDateTime start = Clock::toLocal(item.StartDt);
    // The search starts on the start date when that still lies ahead, otherwise today, so the
    // weekday found is never before the item begins.
    const QDate base = start.isValid() && start > now ? start.date() : now.date();
    // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0 and matches the numbering
    // of selectedDays.
    const int w = base.dayOfWeek() % 7;
    const QList<int> days = selectedDays(item.SelectedWeekDays);
    // The base day is itself a selected one, so the reminder date stands as given.
    if (days.contains(w))
        return remind;
    const int first = *std::min_element(days.cbegin(), days.cend());
    // With a base on Wednesday (w = 3) and days 1 and 5, next starts at 8 and drops to 5, so the
    // alarm moves 2 days on, to Friday. With days 1 and 2 nothing is later in the week, next stays
    // 8, and it moves 5 days on, to Monday.
    int next = 7 + first; // next week's first selected day
    for (int d : days)
        if (d > w)
            next = std::min(next, d);
    // Whole calendar days in the zone, so the time of day holds across a
    // change to or from summer time.
    const QTime at(remind.time().hour(), remind.time().minute(), remind.time().second());
    return WallClock::instant(base.addDays(next - w), at, Clock::zone());
}

// The item goes in first; its alarm row, tags and the screen's answer follow in the callback, when
// the row can be read back.
void EventReminderDAO::createEventReminder(const OptionDataClass &data)
{
    EventReminderObject item = data.evtRemDetails;
    // The id is made here and not by the database, so the model, the alarm row and the tag links
    // can all refer to it without asking for it back.
    const QString id = newRecordId();
    item.UEventReminderID = id;
    item.EventReminderType = storedType(item.EventReminderType);
    if (item.EventReminderTitle == QLatin1String("New Appointments"))
        item.EventReminderTitle = QStringLiteral("New Event");
    AppModel &model = AppModel::getInstance();
    // Set before the insert is queued, so code that runs right after this call already finds the
    // new item's id and type.
    model.voiceItemID = id;
    model.voiceItemType = item.EventReminderType;

    // One stamp serves both columns, so a new item has equal creation and modification times.
    const QDateTime now = stampNow();
    const Report report = kDao.report();
    // Parameters are bound by position: FrequencyName must stay between AlertBeforeType and
    // FrequencyValue, where the subquery's placeholder falls. A column added to the statement
    // needs its value at the same place in the list.
    kDao.write(
        QStringLiteral(R"(
            INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID, EventReminderType,
                EventReminderTitle, StartDate, EndDate, StartTime, EndTime, UntilDate,
                AlertBeforeType, FrequencyID, FrequencyValue, WeekDay, WeekNo, MonthWeekDay,
                SelectedWeekDays, Alert, isSynced, isDeleted, LastModifiedDateTime,
                CreatedDateTime)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, )")
            + kFrequencyOf + QStringLiteral(R"(, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?)
        )"),
        { id, model.noteID, orEmpty(item.ContextID), item.EventReminderType,
            item.EventReminderTitle, wallClock(item.StartDt), wallClock(item.EndDt), item.StartTime,
            item.EndTime, wallClock(item.UntillDt), item.AlertBeforeType, item.FrequencyName,
            item.FrequencyValue, item.WeekDays, item.WeekNo, item.MonthWeekDay,
            orNull(item.SelectedWeekDays), item.Alert ? 1 : 0, now, now },
        [id, item] {
            // Has to wait for the stored item: InsertAlerts copies FrequencyID out of the
            // EventReminder row, and before the insert there would be none to read.
            if (wantsAlarm(item.EventReminderType, item.Alert))
                EventReminderDAO().InsertAlerts(id, item);
            if (!item.acTags.isEmpty())
                TagDAO().InsertTags(item.acTags, id, item.EventReminderType);
            // An item of no note (a spoken one) shows on the screen on top
            // until it is filed into a note.
            if (AppModel::getInstance().noteID.isEmpty())
                answerChanged();
            else
                readNoteItemsAgain();
        },
        report);
}

// Alert is written as a fixed 1 and the date columns are left out. The type is stored as given,
// without storedType. For this shape UContextID and SelectedWeekDays carry the place and its name,
// not weekday numbers.
void EventReminderDAO::createLocationEventReminder(const EventReminderObject &item)
{
    const QString id = newRecordId();
    const QDateTime now = stampNow();
    kDao.write(R"(
            INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID, EventReminderType,
                EventReminderTitle, SelectedWeekDays, Alert, isSynced, isDeleted,
                LastModifiedDateTime, CreatedDateTime)
            VALUES (?, ?, ?, ?, ?, ?, 1, 0, 0, ?, ?)
        )",
        { id, AppModel::getInstance().noteID, orEmpty(item.ContextID), item.EventReminderType,
            item.EventReminderTitle, orNull(item.SelectedWeekDays), now, now },
        [id, item] {
            // Without tags there are no links to write, as the id is new and has no earlier ones.
            if (!item.acTags.isEmpty())
                TagDAO().InsertTags(item.acTags, id, item.EventReminderType);
            readNoteItemsAgain();
        },
        kDao.report());
}

void EventReminderDAO::updateEventReminder(const EventReminderObject &given)
{
    // A copy, because the type is mapped to its stored form and the callback needs the item after
    // the caller's reference may be gone.
    EventReminderObject item = given;
    item.EventReminderType = storedType(item.EventReminderType);
    const QString id = item.UEventReminderID;
    const Report report = kDao.report();
    // Retired first, so an alarm turned off rings no more.
    DeleteAlert(id);
    // Uses run and not write, because the callback needs the number of changed rows to tell
    // whether the item exists.
    kDao.run(
        QStringLiteral(R"(
            UPDATE EventReminder SET EventReminderTitle = ?, UContextID = ?, StartDate = ?,
                EndDate = ?, StartTime = ?, EndTime = ?, UntilDate = ?, AlertBeforeType = ?,
                FrequencyID = )")
            + kFrequencyOf + QStringLiteral(R"(, FrequencyValue = ?, WeekDay = ?, WeekNo = ?,
                MonthWeekDay = ?, SelectedWeekDays = ?, Alert = ?, isSynced = 0,
                LastModifiedDateTime = ?
            WHERE UEventReminderID = ?
        )"),
        { item.EventReminderTitle.trimmed(), orEmpty(item.ContextID), wallClock(item.StartDt),
            wallClock(item.EndDt), item.StartTime, item.EndTime, wallClock(item.UntillDt),
            item.AlertBeforeType, item.FrequencyName, item.FrequencyValue, item.WeekDays,
            item.WeekNo, item.MonthWeekDay, item.SelectedWeekDays, item.Alert ? 1 : 0, stampNow(),
            id },
        [id, item](const SqliteResult &result) {
            // No such item: no alarm row or tag links for it.
            if (result.changes > 0) {
                // InsertAlerts starts the refresh itself once its row is stored, so the other
                // branch covers just the item that no longer wants an alarm.
                if (wantsAlarm(item.EventReminderType, item.Alert))
                    EventReminderDAO().InsertAlerts(id, item);
                else
                    refreshUnlessEditing(); // the retired alarm leaves the device
                TagDAO().deleteTagReference(id, item.EventReminderType, item.acTags);
            }
            // Sent even when no row matched, so the screen reads again and drops an item that is
            // gone.
            answerChanged();
        },
        report);
}

// Leaves Alerts alone, since this shape has no alarm row; the native service is asked to
// reschedule instead of running the alarm refresh.
void EventReminderDAO::updateLocationEventReminder(const EventReminderObject &item)
{
    const QString id = item.UEventReminderID;
    kDao.write(R"(
            UPDATE EventReminder SET EventReminderTitle = ?, UContextID = ?, SelectedWeekDays = ?,
                isSynced = 0, LastModifiedDateTime = ?
            WHERE UEventReminderID = ?
        )",
        { item.EventReminderTitle.trimmed(), orEmpty(item.ContextID), item.SelectedWeekDays,
            stampNow(), id },
        [id, item] {
            // The links are replaced by the item's current tags, so an empty list leaves the item
            // without any.
            TagDAO().deleteTagReference(id, item.EventReminderType, item.acTags);
            Alarm().SetAlarm();
            answerChanged();
        },
        kDao.report());
}

void EventReminderDAO::deleteEventReminder(const QString &itemId, int isSynced, Then done)
{
    // Queued ahead of the item's delete, so the refresh in the callback no longer finds a live
    // alarm row for it.
    DeleteAlert(itemId);
    kDao.callerFlagDelete(
        QStringLiteral("EventReminder"), QStringLiteral("UEventReminderID"), itemId, isSynced,
        [itemId, done = std::move(done)] {
            // Inside a note's open edit the item alone leaves the device at
            // once: a refresh would also hand over the edit's unsaved
            // changes, which a discard then takes back too late for an alarm
            // that fell due meanwhile. Done or Discard refreshes the rest.
            if (AppModel::getInstance().bNoteEditable)
                AlarmHandOff::withdraw(itemId);
            else
                AlertManager().getAlerts();
            // The screen is told first and the caller's done comes last, so done may rely on the
            // answer having been sent.
            answerChanged();
            if (done)
                done();
        },
        kDao.report());
    // Events and reminders share one link table: the kind only picks it.
    TagDAO().deleteTagReference(itemId, REMINDER);
}

// Changes the note link and clears the sync flag so the move is synced. LastModifiedDateTime is
// left alone, so the item keeps its place in the listing, which sorts by that column.
void EventReminderDAO::attachVoiceNote(const QString &itemId, const QString &noteId, Then done)
{
    kDao.write(R"(
            UPDATE EventReminder SET UNoteID = ?, isSynced = 0 WHERE UEventReminderID = ?
        )",
        { noteId, itemId },
        [done = std::move(done)] {
            answerChanged();
            if (done)
                done();
        },
        kDao.report());
}

void EventReminderDAO::InsertAlerts(const QString &itemId, const EventReminderObject &item)
{
    // Worked out before anything is written: an item without a usable date returns below with its
    // earlier alarm rows untouched.
    const QDateTime at = firstAlarm(item);
    const Report report = kDao.report();
    if (!at.isValid()) {
        // Nothing to ring at; the item itself is kept.
        report(SqliteError { 0, QStringLiteral("alarm without a date") });
        return;
    }
    // Called here too, although update has already retired the rows, so that a direct call also
    // leaves one live alarm. Repeating it is harmless, as retired rows are skipped.
    DeleteAlert(itemId);
    // ?4 fills both OnDate and RemindAt, and ?2 both links the row and looks up the item's
    // FrequencyID, so the alarm repeats as the stored item does.
    kDao.write(R"(
            INSERT INTO Alerts (UAlertID, UEventReminderID, EventReminderType, OnDate, RemindAt,
                FrequencyID, FrequencyValue, Status, isSynced, isDeleted)
            VALUES (?1, ?2, ?3, ?4, ?4,
                (SELECT FrequencyID FROM EventReminder WHERE UEventReminderID = ?2),
                ?5, ?6, 0, 0)
        )",
        { newRecordId(), itemId, item.EventReminderType, wallClock(at), item.FrequencyValue,
            QString(ACTIVE) },
        refreshUnlessEditing, report);
}

void EventReminderDAO::DeleteAlert(const QString &itemId)
{
    // A retirement not synced yet is kept for the sync: removed, the synced
    // copy elsewhere would stay armed.
    // While linked every retirement is kept, so it reaches the other devices.
    const bool soft = softDeletesOnly(QStringLiteral("Alerts"));
    // IS NOT also matches a NULL Status, which a plain inequality would pass over.
    if (!soft)
        kDao.run(R"(
            DELETE FROM Alerts WHERE UEventReminderID = ?1 AND isSynced = 0 AND Status IS NOT ?2
        )",
            { itemId, QString(INACTIVE) }, {}, unreported());
    // Clearing isSynced makes the sync pick the retirement up. Unlinked, a synced Active row
    // becomes deleted and Inactive here, while an unsynced one is removed by the statement above.
    // When soft is set, ?3 lets unsynced rows in as well. Rows already Inactive are left as they
    // are.
    kDao.run(R"(
            UPDATE Alerts SET isSynced = 0, isDeleted = 1, Status = ?2
            WHERE UEventReminderID = ?1 AND (isSynced > 0 OR ?3) AND Status IS NOT ?2
        )",
        { itemId, QString(INACTIVE), soft ? 1 : 0 }, {}, unreported());
}

// Describes one kind's listing for MonthPaging: the bus mode to answer with, the month query, and
// a function that builds the statement for one page.
MonthPaging::Listing EventReminderDAO::listing(const QString &kind)
{
    MonthPaging::Listing l;
    l.mode = kind == REMINDER ? QString(GET_ALL_REMINDER) : QString(GET_ALL_EVENT);
    l.dao = kDao;
    // These three columns hold local wall-clock time, as wallClock() wrote them, and must be read
    // back the same way.
    l.stamps = Stamps::wallClock(
        { QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("UntilDate") });
    l.finishRows = [](QList<QVariantMap> &rows) { toLocalStamps(rows); };
    // Months come from CreatedDateTime, the column the page query filters on; the two must stay
    // the same, or a listed month could open empty. strftime gives padded digits, so sorting them
    // as text is also sorting by date.
    l.months.sql = QStringLiteral(R"(
        SELECT DISTINCT strftime('%m', CreatedDateTime) AS Month,
            strftime('%Y', CreatedDateTime) AS Year
        FROM EventReminder WHERE EventReminderType = ? AND isDeleted = 0
        ORDER BY Year DESC, Month DESC
    )");
    l.months.params = { kind };
    const int size = pageSize(PageKind::EventsReminders);
    // The window includes its first instant and excludes the next month's, so an item created
    // exactly at a month's turn falls in one month. Count covers that month and EventReminderCount
    // all months, both repeated on each row and unaffected by LIMIT.
    l.page = [kind, size](const MonthWindow &w, int offset) {
        static const QString sql = QStringLiteral(R"(
            SELECT e.*,
                (SELECT COUNT(*) FROM EventReminder c WHERE c.EventReminderType = ?1
                    AND c.isDeleted = 0 AND c.CreatedDateTime >= ?2 AND c.CreatedDateTime < ?3)
                    AS Count,
                (SELECT COUNT(*) FROM EventReminder c WHERE c.EventReminderType = ?1
                    AND c.isDeleted = 0) AS EventReminderCount
            FROM EventReminder e
            WHERE e.EventReminderType = ?1 AND e.isDeleted = 0
                AND e.CreatedDateTime >= ?2 AND e.CreatedDateTime < ?3
            ORDER BY e.LastModifiedDateTime DESC LIMIT ?4 OFFSET ?5
        )");
        return Statement { sql, { kind, w.firstText(), w.nextText(), size, offset } };
    };
    return l;
}

void EventReminderDAO::getMonths(const QString &kind)
{
    MonthPaging::requestMonths(listing(kind));
}

void EventReminderDAO::getAllEventReminders(const QString &kind, const QString &month, int offset)
{
    MonthPaging::requestPage(listing(kind), month, offset);
}
