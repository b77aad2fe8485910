/*
 * Turns alarm records into rows of the ADBAlerts table and then has the native alarm layer set its
 * alarms. handOver() fetches the zone and the alert connection once, passes each record through
 * rowFor(), and runs one shared insert statement with the values of the resulting row. A Row and
 * the statement are tied together by position alone, so values(), the column list and the twelve
 * placeholders must change together.
 */
#include "com/AlarmHandOff.h"

#include "clock/Clock.h"
#include "clock/WallClock.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/vemtik/nativeExtension/Android/Alarm.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "sqlite/SqliteConnection.h"

namespace {

QString dateText(const QDate &d)
{
    // Qt gives 0 for each part of an invalid date, so without this check the text would be "0/0/0"
    // and not empty.
    if (!d.isValid())
        return QString();
    return QStringLiteral("%1/%2/%3").arg(d.year()).arg(d.month()).arg(d.day());
}

QString timeText(const QTime &t)
{
    // Parts are not padded: five past nine gives "9:5:0". An invalid time would give -1 for each
    // part, so rowFor() turns such a record away first.
    return QStringLiteral("%1:%2:%3").arg(t.hour()).arg(t.minute()).arg(t.second());
}

} // namespace

QVariantList AlarmHandOff::Row::values() const
{
    return { tovraAlertID, EventReminderID, EventReminderTitle, EventReminderType, RemindAt,
        RemindDate, RemindTime, UntillDate, FrequencyID, FrequencyValue, SelectedWeekDays, Status };
}

QString AlarmHandOff::insertSql()
{
    return QStringLiteral(R"(
        INSERT INTO ADBAlerts (tovraAlertID, EventReminderID, EventReminderTitle,
            EventReminderType, RemindAt, RemindDate, RemindTime, UntillDate, FrequencyID,
            FrequencyValue, SelectedWeekDays, Status)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
    )");
}

std::optional<AlarmHandOff::Row> AlarmHandOff::rowFor(
    const QVariantMap &alert, const QTimeZone &zone)
{
    const WallClock::Reading stored
        = WallClock::reading(alert.value(QStringLiteral("RemindAt")).toDateTime(), zone);
    // Checked before the instant is computed, since a missing or unreadable RemindAt yields no
    // usable reading.
    if (!stored.date.isValid() || !stored.time.isValid())
        return std::nullopt;
    const QDateTime at = WallClock::instant(stored.date, stored.time, zone);
    // Unlike RemindAt, an unreadable end date does not reject the alarm; dateText() turns it into
    // an empty text.
    const QDateTime until = alert.value(QStringLiteral("UntillDt")).toDateTime();

    Row row;
    row.tovraAlertID = alert.value(QStringLiteral("UAlertID")).toString();
    row.EventReminderID = alert.value(QStringLiteral("UEventReminderID")).toString();
    row.EventReminderTitle = alert.value(QStringLiteral("EventReminderTitle")).toString();
    row.EventReminderType = alert.value(QStringLiteral("EventReminderType")).toString();
    // In UTC, a reading of midnight on 2 January 1970 is stored as "86400000".
    row.RemindAt = QString::number(at.toMSecsSinceEpoch());
    row.RemindDate = dateText(stored.date);
    row.RemindTime = timeText(stored.time);
    row.UntillDate = dateText(until.date());
    // toInt() gives 0 for a missing or non-numeric value, here and for FrequencyValue.
    row.FrequencyID = alert.value(QStringLiteral("FrequencyID")).toInt();
    row.FrequencyValue = alert.value(QStringLiteral("FrequencyValue")).toInt();
    row.SelectedWeekDays = alert.value(QStringLiteral("SelectedWeekDays")).toString();
    row.Status = ACTIVE;
    return row;
}

void AlarmHandOff::handOver(const QVariantList &alerts)
{
    const QTimeZone zone = Clock::zone();
    const auto db = DatabaseConnectionManager::getInstance()->openSyncAlertDatabaseConnection();
    const QString sql = insertSql();
    for (const QVariant &alert : alerts) {
        const std::optional<Row> row = rowFor(alert.toMap(), zone);
        // The order matters: the row and the connection are tested before either is dereferenced.
        // The message appears once per failed alarm, so three alarms without a connection show it
        // three times.
        if (!row || !db || !db->run(sql, row->values()))
            ToastNotification::ShowToastMessage(ROW_ERROR);
    }
    Alarm().SetAlarm();
}
