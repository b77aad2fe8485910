#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// Writes the alarms of the last refresh (AppModel.arrAlerts) into the alert
// database's ADBAlerts table, one row per alarm, and asks the native alarm
// service to reschedule from it.
class AlarmHandOff
{
public:
    static constexpr QLatin1StringView ROW_ERROR { "Error, Unable to set Alert" };
    static constexpr QLatin1StringView ACTIVE { "Active" };

    // The twelve values of one row, in the column order of insertSql().
    struct Row
    {
        QString tovraAlertID;
        QString EventReminderID;
        QString EventReminderTitle;
        QString EventReminderType;
        QString RemindAt; // epoch milliseconds (UTC), decimal
        QString RemindDate; // "y/M/d"
        QString RemindTime; // "H:m:s"
        QString UntillDate; // "y/M/d"; "" without a readable date
        int FrequencyID = 0;
        int FrequencyValue = 0;
        QString SelectedWeekDays;
        QString Status;

        QVariantList values() const;
    };

    // The row of one alarm record: RemindAt the instant its local RemindAt
    // names (WallClock), RemindDate and RemindTime that reading as stored, so
    // a series keeps its time of day after a first day whose clock skips it.
    // None when its RemindAt holds no readable date and time: the device
    // could not ring it.
    static std::optional<Row> rowFor(const QVariantMap &alert, const QTimeZone &zone);
    static QString insertSql();

    // Every alarm, in order, on the blocking alert connection: a row that
    // cannot be written shows ROW_ERROR and the rest are still written. Then
    // one SetAlarm, also when there is none.
    static void handOver(const QVariantList &alerts);
};
