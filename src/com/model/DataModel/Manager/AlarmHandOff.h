#pragma once

#include "clock/WallClock.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <vector>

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
    // The same row where the caller has worked out what rowFor() would: the
    // reading of RemindAt (valid), the instant it names in milliseconds since
    // the epoch, and the day of UntillDt (invalid: none).
    static Row rowAt(
        const QVariantMap &alert, const WallClock::Reading &remindAt, qint64 at, const QDate &until);
    static QString insertSql();

    // The rows of a list of alarms, made ahead where the list is made (the
    // refresh does so on the alarm worker, while it converts the records).
    using Rows = std::vector<std::optional<Row>>;
    // On the UI thread: the next handOver() of this very list (the same
    // shared data, not an equal copy) in the same zone writes these rows
    // instead of making them again. One list is kept at a time.
    static void keepRows(const QVariantList &alerts, const QTimeZone &zone, Rows rows);

    // Every alarm, in order, into the file of the blocking alert
    // connection, in place of the rows there: a row that cannot be written
    // shows ROW_ERROR and the rest are still written. Then one SetAlarm, also
    // when there is none. The rows are made and written on the alarm worker
    // (AlarmWorker), after every job posted before; the toasts and SetAlarm
    // follow on the UI thread once the table is complete.
    static void handOver(const QVariantList &alerts);
    // The item's rows out of the table, every other row left as the last
    // hand-off wrote it; then one SetAlarm. For an item deleted inside a
    // note's open edit: a refresh would read the edit's other changes, not
    // saved yet, and hand them to the device too. On the alarm worker after
    // every job posted before, as handOver().
    static void withdraw(const QString &eventReminderID);
};
