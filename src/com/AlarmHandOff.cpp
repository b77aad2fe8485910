#include "com/AlarmHandOff.h"

#include "clock/Clock.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/vemtik/nativeExtension/Android/Alarm.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "sqlite/SqliteConnection.h"

#include <algorithm>

namespace {

QString dateText(const QDate &d)
{
    if (!d.isValid())
        return QString();
    return QStringLiteral("%1/%2/%3").arg(d.year()).arg(d.month()).arg(d.day());
}

QString timeText(const QTime &t)
{
    return QStringLiteral("%1:%2:%3").arg(t.hour()).arg(t.minute()).arg(t.second());
}

// A wall-clock field as stored: Qt 6.4 marks a reading inside a change
// forward invalid but keeps its date and time, which is what is wanted here.
bool readable(const QDateTime &dt)
{
    return dt.date().isValid() && dt.time().isValid();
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

QDateTime AlarmHandOff::resolveWallClock(
    const QDate &date, const QTime &time, const QTimeZone &zone)
{
    const qint64 naive = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    // The offsets in force a good while before, at and after the reading:
    // a change of offset near it is between the first and the last.
    constexpr qint64 aroundMs = 36LL * 3600 * 1000;
    QList<int> offsets;
    for (const qint64 probe : { naive - aroundMs, naive, naive + aroundMs }) {
        const int offset = zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(probe, Qt::UTC));
        if (!offsets.contains(offset))
            offsets << offset;
    }
    std::optional<qint64> first;
    for (const int offset : std::as_const(offsets)) {
        const qint64 instant = naive - qint64(offset) * 1000;
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(instant, zone);
        if (local.date() == date && local.time() == time)
            first = first ? std::min(*first, instant) : instant;
    }
    if (!first)
        first = naive - qint64(offsets.first()) * 1000;
    return QDateTime::fromMSecsSinceEpoch(*first, zone);
}

std::optional<AlarmHandOff::Row> AlarmHandOff::rowFor(
    const QVariantMap &alert, const QTimeZone &zone)
{
    const QDateTime stored = alert.value(QStringLiteral("RemindAt")).toDateTime();
    if (!readable(stored))
        return std::nullopt;
    const QDateTime at = resolveWallClock(stored.date(), stored.time(), zone);
    const QDateTime until = alert.value(QStringLiteral("UntillDt")).toDateTime();

    Row row;
    row.tovraAlertID = alert.value(QStringLiteral("UAlertID")).toString();
    row.EventReminderID = alert.value(QStringLiteral("UEventReminderID")).toString();
    row.EventReminderTitle = alert.value(QStringLiteral("EventReminderTitle")).toString();
    row.EventReminderType = alert.value(QStringLiteral("EventReminderType")).toString();
    row.RemindAt = QString::number(at.toMSecsSinceEpoch());
    row.RemindDate = dateText(at.date());
    row.RemindTime = timeText(at.time());
    row.UntillDate = dateText(until.date());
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
        if (!row || !db || !db->run(sql, row->values()))
            ToastNotification::ShowToastMessage(ROW_ERROR);
    }
    Alarm().SetAlarm();
}
