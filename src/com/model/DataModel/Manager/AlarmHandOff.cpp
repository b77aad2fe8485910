#include "com/model/DataModel/Manager/AlarmHandOff.h"

#include "clock/Clock.h"
#include "clock/WallClock.h"
#include "com/model/DataModel/Manager/AlarmWorker.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/vemtik/nativeExtension/Android/Alarm.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "sqlite/SqliteConnection.h"

#include <utility>
#include <vector>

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

bool bindRow(SqliteStatement &insert, const AlarmHandOff::Row &row)
{
    return insert.bind(1, row.tovraAlertID) && insert.bind(2, row.EventReminderID)
        && insert.bind(3, row.EventReminderTitle) && insert.bind(4, row.EventReminderType)
        && insert.bind(5, row.RemindAt) && insert.bind(6, row.RemindDate)
        && insert.bind(7, row.RemindTime) && insert.bind(8, row.UntillDate)
        && insert.bind(9, row.FrequencyID) && insert.bind(10, row.FrequencyValue)
        && insert.bind(11, row.SelectedWeekDays) && insert.bind(12, row.Status);
}

struct Kept
{
    QVariantList alerts;
    QTimeZone zone;
    AlarmHandOff::Rows rows;
};

// UI thread only.
std::optional<Kept> &kept()
{
    static std::optional<Kept> k;
    return k;
}

// On the worker. The table is replaced as a whole in one transaction: one
// sync of the file instead of several per row, and the native side never
// finds it empty or half written; should the app end before the commit, the
// next start still finds the last hand-off's rows. Two refreshes that
// overlap leave only the last one's rows, and a refresh with no alarm
// leaves none. The rows that could not be written.
int writeTable(const QVariantList &alerts, const QTimeZone &zone, const QString &path,
    AlarmHandOff::Rows &rows)
{
    const int all = int(alerts.size());
    SqliteConnection db;
    if (!DatabaseConnectionManager::openAlertFile(db, path)
        || !db.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return all;
    SqliteStatement insert = db.prepare(AlarmHandOff::insertSql());
    if (!db.exec(QStringLiteral("DELETE FROM ADBAlerts")) || !insert.isValid()) {
        db.exec(QStringLiteral("ROLLBACK"));
        return all;
    }
    if (rows.size() != size_t(alerts.size())) {
        rows.assign(size_t(alerts.size()), std::nullopt);
        AlarmWorker::inParallel(alerts.size(), [&](qsizetype from, qsizetype to) {
            const QTimeZone own = AlarmWorker::ownCopy(zone);
            for (qsizetype i = from; i < to; ++i)
                rows[size_t(i)] = AlarmHandOff::rowFor(alerts.at(i).toMap(), own);
        });
    }
    int failed = 0;
    for (const std::optional<AlarmHandOff::Row> &row : rows) {
        // A refused row costs only itself (its statement is undone, the
        // transaction goes on).
        if (!row || !bindRow(insert, *row) || insert.step() != SqliteStatement::Step::Done)
            ++failed;
        insert.reset();
        // SQLite rolled the whole transaction back (a full disk): nothing of
        // it was written.
        if (!db.inTransaction())
            return all;
    }
    insert = SqliteStatement();
    if (!db.exec(QStringLiteral("COMMIT"))) {
        db.exec(QStringLiteral("ROLLBACK"));
        return all;
    }
    return failed;
}

// The alert file the hand-off writes; empty for a connection start-up could
// not open, or one shut at the end of the run: nothing may be written then.
QString writableAlertFile()
{
    const auto db = DatabaseConnectionManager::getInstance()->openSyncAlertDatabaseConnection();
    return db && db->isOpen() ? db->path() : QString();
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
    if (!stored.date.isValid() || !stored.time.isValid())
        return std::nullopt;
    const QDateTime at = WallClock::instant(stored.date, stored.time, zone);
    const QDateTime until = alert.value(QStringLiteral("UntillDt")).toDateTime();
    return rowAt(alert, stored, at.toMSecsSinceEpoch(), until.date());
}

AlarmHandOff::Row AlarmHandOff::rowAt(
    const QVariantMap &alert, const WallClock::Reading &remindAt, qint64 at, const QDate &until)
{
    Row row;
    row.tovraAlertID = alert.value(QStringLiteral("UAlertID")).toString();
    row.EventReminderID = alert.value(QStringLiteral("UEventReminderID")).toString();
    row.EventReminderTitle = alert.value(QStringLiteral("EventReminderTitle")).toString();
    row.EventReminderType = alert.value(QStringLiteral("EventReminderType")).toString();
    row.RemindAt = QString::number(at);
    row.RemindDate = dateText(remindAt.date);
    row.RemindTime = timeText(remindAt.time);
    row.UntillDate = dateText(until);
    row.FrequencyID = alert.value(QStringLiteral("FrequencyID")).toInt();
    row.FrequencyValue = alert.value(QStringLiteral("FrequencyValue")).toInt();
    row.SelectedWeekDays = alert.value(QStringLiteral("SelectedWeekDays")).toString();
    row.Status = ACTIVE;
    return row;
}

void AlarmHandOff::keepRows(const QVariantList &alerts, const QTimeZone &zone, Rows rows)
{
    std::optional<Kept> unused = std::exchange(kept(), Kept { alerts, zone, std::move(rows) });
    // Rows no hand-off took: freed on the worker, as they may be many.
    if (unused)
        AlarmWorker::post(
            nullptr,
            [unused = std::move(unused)]() mutable {
                unused.reset();
                return 0;
            },
            [](int &) {});
}

void AlarmHandOff::handOver(const QVariantList &alerts)
{
    const QString path = writableAlertFile();
    const QTimeZone zone = Clock::zone();
    Rows rows;
    if (std::optional<Kept> &k = kept()) {
        if (k->alerts.constData() == alerts.constData() && k->alerts.size() == alerts.size()
            && k->zone == zone)
            rows = std::move(k->rows);
        k.reset();
    }
    // Rows to make are made on the worker.
    if (rows.size() != size_t(alerts.size()))
        rows.clear();
    AlarmWorker::post(
        nullptr,
        // The rows are freed with the job, once the answer is on its way.
        [alerts, zone, path, rows = std::move(rows)]() mutable {
            return writeTable(alerts, zone, path, rows);
        },
        [](int &failed) {
            for (int i = 0; i < failed; ++i)
                ToastNotification::ShowToastMessage(ROW_ERROR);
            Alarm().SetAlarm();
        });
}

void AlarmHandOff::withdraw(const QString &eventReminderID)
{
    const QString path = writableAlertFile();
    if (path.isEmpty())
        return; // no table the device could read either
    AlarmWorker::post(
        nullptr,
        [path, eventReminderID] {
            SqliteConnection file;
            return DatabaseConnectionManager::openAlertFile(file, path)
                && file.run(QStringLiteral("DELETE FROM ADBAlerts WHERE EventReminderID = ?"),
                    { eventReminderID });
        },
        [](bool &removed) {
            if (removed)
                Alarm().SetAlarm();
        });
}
