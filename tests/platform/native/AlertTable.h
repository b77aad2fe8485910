#pragma once

#include "com/model/DataModel/AlertSchema.h"
#include "native/DesktopAlarmService.h"
#include "sqlite/SqliteConnection.h"

#include <QDateTime>
#include <QVariant>
#include <gtest/gtest.h>

// One ADBAlerts row as the application object writes it.
struct AlertRow
{
    QString id {};
    QString title {};
    QDateTime first {}; // the first alarm moment
    int position = 0; // repeat option
    int value = 0; // the x of the every-x options
    QString weekDays {};
    QString until {}; // "yyyy/M/d"
    QString type = QStringLiteral("Reminder");
    QString status = QStringLiteral("Active");
    QString remindAt {}; // when set, stored instead of first's epoch ms
};

// Empties the alert database's ADBAlerts (made with the app's schema) and
// fills it with the rows.
inline void writeAlertTable(const QList<AlertRow> &rows)
{
    SqliteConnection db;
    ASSERT_TRUE(db.open(DesktopAlarmService::alertDatabasePath()));
    ASSERT_TRUE(db.exec(AlertSchema::createStatements().first()));
    ASSERT_TRUE(db.run(QStringLiteral("DELETE FROM ADBAlerts")));
    for (const AlertRow &r : rows) {
        const QString at
            = r.remindAt.isNull() ? QString::number(r.first.toMSecsSinceEpoch()) : r.remindAt;
        ASSERT_TRUE(db.run(QStringLiteral(R"(
                INSERT INTO ADBAlerts (EventReminderType, tovraAlertID, EventReminderID,
                    EventReminderTitle, RemindAt, RemindDate, RemindTime, UntillDate, onTime,
                    FrequencyID, FrequencyValue, SelectedWeekDays, isBeforeDate, Status, isDeleted)
                VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, 0, ?, 0)
            )"),
            { r.type, r.id, QStringLiteral("er-") + r.id, r.title, at,
                r.first.toString(QStringLiteral("yyyy/M/d")),
                r.first.toString(QStringLiteral("H:m:s")), r.until, r.position, r.value, r.weekDays,
                r.status }))
            << db.errorText().toStdString();
    }
}
