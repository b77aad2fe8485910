#include "com/model/DataModel/Manager/AlertManager.h"

#include "clock/Clock.h"
#include "clock/RepeatStep.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/Manager/AlarmHandOff.h"
#include "com/model/DataModel/Manager/AlarmWorker.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <optional>
#include <thread>
#include <utility>

using namespace DataAccess;

namespace {

constexpr Dao kDao { AlertManager::TOAST_PREFIX };
// SQLITE_MISUSE: no statement reached SQLite.
constexpr int kMisuse = 21;

// The day a flagged alarm moves to: today stepped by its repeat option (the
// stored FrequencyID is the option's position plus one). The step starts from
// today, not from the old alarm, so an alarm missed for a while comes back
// once, not once per missed occurrence.
QDate nextDay(const QDate &today, const QVariant &frequencyId, qint64 frequencyValue,
    const QString &selectedWeekDays)
{
    const int position = frequencyId.isNull() ? -1 : frequencyId.toInt() - 1;
    return RepeatStep::next(today, position, frequencyValue, selectedWeekDays);
}

// A stored wall-clock text, as the event store writes it.
QString wallClockText(const QDate &day, const QTime &time)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")) + u' '
        + time.toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString jsonText(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The item is live and so is its note (an item of no note, such as one made
// by voice, counts as live).
constexpr const char *kLiveItem = R"(
    er.isDeleted = 0
    AND NOT EXISTS (SELECT 1 FROM Notes n WHERE n.UNoteID = er.UNoteID AND n.isDeleted <> 0)
)";

void select(const Report &report);

// Empties AppModel.arrAlerts. The last refresh's records are freed on the
// alarm worker: ten thousand of them take a while to free.
void emptyRecords()
{
    AlarmWorker::post(
        nullptr,
        [last = std::exchange(AppModel::getInstance().arrAlerts, QVariantList())]() mutable {
            last = QVariantList();
            return 0;
        },
        [](int &) {});
}

// Advances every flagged row of a live item, or retires it when its series
// has ended, then goes on with the selection.
void advance(QList<QVariantMap> &flagged, const Report &report)
{
    const QDate today = Clock::now().date();
    QJsonArray retired;
    QJsonArray advanced; // [UAlertID, new RemindAt] pairs
    for (const QVariantMap &row : flagged) {
        const QString id = row.value(QStringLiteral("UAlertID")).toString();
        // The until date is the series' last day: its alarm still rings on it.
        const QDate lastDay = QDate::fromString(
            row.value(QStringLiteral("UntilDay")).toString(), QStringLiteral("yyyy-MM-dd"));
        if (lastDay.isValid() && lastDay < today) {
            retired.append(id);
            continue;
        }
        const QTime time = QTime::fromString(
            row.value(QStringLiteral("TimeOfDay")).toString(), QStringLiteral("HH:mm:ss"));
        const QDate day = nextDay(today, row.value(QStringLiteral("FrequencyID")),
            row.value(QStringLiteral("FrequencyValue")).toLongLong(),
            row.value(QStringLiteral("SelectedWeekDays")).toString());
        advanced.append(QJsonArray { id, wallClockText(day, time.isValid() ? time : QTime(0, 0)) });
    }

    const Then advanceRows = [advanced, report] {
        if (advanced.isEmpty()) {
            select(report);
            return;
        }
        // One statement for every row: the refresh commits once however many
        // rows it moves.
        kDao.write(R"(
                UPDATE Alerts SET RemindAt = moved.at, isSynced = 0, isDeleted = 0
                FROM (SELECT json_extract(value, '$[0]') AS id, json_extract(value, '$[1]') AS at
                    FROM json_each(?)) AS moved
                WHERE Alerts.UAlertID = moved.id
            )",
            { jsonText(advanced) }, [report] { select(report); }, report);
    };
    if (retired.isEmpty()) {
        advanceRows();
        return;
    }
    kDao.write(R"(
            UPDATE Alerts SET Status = ?, isSynced = 0
            WHERE UAlertID IN (SELECT value FROM json_each(?))
        )",
        { AlertManager::RETIRED_STATUS, jsonText(retired) }, advanceRows, report);
}

struct Prepared
{
    QVariantList alerts;
    AlarmHandOff::Rows handOffRows; // the hand-off's rows of the alerts, made ahead
    std::optional<SqliteError> error; // of the hand-off table's emptying
};

// The alarm records of the selected rows: their dates as local date-times,
// their repeat option as the native service's position; and the hand-off
// rows the application object will write for them. On the alarm worker, in
// pieces at once.
void records(QList<QVariantMap> &rows, const QTimeZone &zone, Prepared &out)
{
    const Stamps dates = Stamps::wallClock(
        { QStringLiteral("RemindAt"), QStringLiteral("StartDt"), QStringLiteral("UntillDt") });
    const QString frequencyId = QStringLiteral("FrequencyID");
    const QString frequencyValue = QStringLiteral("FrequencyValue");
    out.alerts = QVariantList(rows.size());
    out.handOffRows.assign(size_t(rows.size()), std::nullopt);
    // Detached here, once: the pieces only touch their own elements.
    QVariantMap *in = rows.data();
    QVariant *alerts = out.alerts.data();
    AlarmWorker::inParallel(rows.size(), [&](qsizetype from, qsizetype to) {
        QList<QVariantMap> piece(
            std::make_move_iterator(in + from), std::make_move_iterator(in + to));
        const QTimeZone own = AlarmWorker::ownCopy(zone);
        dates.apply(piece, own);
        for (qsizetype i = 0; i < piece.size(); ++i) {
            QVariantMap &row = piece[i];
            // The native service knows the options by position, 0 to 14; a
            // code it does not know is a one-time alarm, as in the advance
            // step.
            QVariant &code = row[frequencyId];
            const int position = code.isNull() ? -1 : code.toInt() - 1;
            const int known = RepeatStep::isKnown(position) ? position : 0;
            code = known;
            // An interval below 1 would keep the device stepping on the
            // spot; the other options carry 0 and do not read it.
            QVariant &value = row[frequencyValue];
            value = RepeatStep::isEveryX(known) ? int(RepeatStep::interval(value.toLongLong()))
                                                : int(value.toLongLong());
            out.handOffRows[size_t(from + i)] = AlarmHandOff::rowFor(row, own);
            alerts[from + i] = std::move(row);
        }
    });
}

// Publishes the records, empties the hand-off table, then tells the
// application object that AppModel.arrAlerts is ready to be written into
// it. The records are made and the table emptied on the alarm worker, so
// ten thousand alarms do not hold the screen.
void handOver(QList<QVariantMap> &rows, const Report &report)
{
    const auto alertDb
        = DatabaseConnectionManager::getInstance()->openSyncAlertDatabaseConnection();
    if (!alertDb) {
        report(SqliteError { kMisuse, AlertManager::NO_ALERT_DATABASE });
        return;
    }
    static const QString empty = QStringLiteral(R"(Delete FROM ADBAlerts)");
    // A connection that could not be opened fails at once, with its reason.
    std::optional<SqliteError> refused;
    if (!alertDb->isOpen() && !alertDb->run(empty))
        refused = alertDb->error();
    const QTimeZone zone = Clock::zone();
    AlarmWorker::post(
        nullptr,
        [rows = std::move(rows), zone, path = alertDb->path(), refused]() mutable {
            Prepared out;
            out.error = refused;
            // The emptying waits on the disk while the rows are converted.
            std::thread emptying([&out, &path] {
                SqliteConnection db;
                if (!out.error && (!AlarmWorker::openAlertFile(db, path) || !db.exec(empty)))
                    out.error = db.error();
            });
            records(rows, zone, out);
            emptying.join();
            return out;
        },
        [report, zone](Prepared &prepared) {
            AppModel &model = AppModel::getInstance();
            emptyRecords();
            model.arrAlerts = std::move(prepared.alerts);
            AlarmHandOff::keepRows(model.arrAlerts, zone, std::move(prepared.handOffRows));
            if (prepared.error) {
                // The table keeps its rows and the device its alarms.
                report(*prepared.error);
                return;
            }
            model.dispatchEvent(AppModelEvent::GET_ALERTS);
        });
}

void select(const Report &report)
{
    // Every active alarm is handed over, those whose moment has passed too:
    // the device repeats a series from its first alarm. An alarm row's own
    // flag is not tested; the flagged rows of live items were moved above.
    static const QString sql = QStringLiteral(R"(
            SELECT a.UAlertID, a.UEventReminderID, DateTime(a.RemindAt) AS RemindAt,
                er.EventReminderTitle, er.EventReminderType, DateTime(er.StartDate) AS StartDt,
                er.StartTime, a.FrequencyID, a.FrequencyValue,
                DateTime(er.UntilDate) AS UntillDt, er.SelectedWeekDays
            FROM Alerts a JOIN EventReminder er ON er.UEventReminderID = a.UEventReminderID
            WHERE a.Status = ? AND %1
            ORDER BY a.RemindAt
        )")
                                   .arg(QLatin1String(kLiveItem));
    kDao.read(
        sql, { AlertManager::ACTIVE_STATUS },
        [report](QList<QVariantMap> &rows) { handOver(rows, report); }, report);
}

} // namespace

void AlertManager::getAlerts()
{
    const Report report = kDao.report();
    // Flagged rows (alarms that are over) of live items, with what their
    // next occurrence is worked out from.
    static const QString sql = QStringLiteral(R"(
            SELECT a.UAlertID, time(a.RemindAt) AS TimeOfDay, er.FrequencyID, er.FrequencyValue,
                date(er.UntilDate) AS UntilDay, er.SelectedWeekDays
            FROM Alerts a JOIN EventReminder er ON er.UEventReminderID = a.UEventReminderID
            WHERE a.isDeleted = 1 AND a.Status = ? AND %1
        )")
                                   .arg(QLatin1String(kLiveItem));
    kDao.read(
        sql, { ACTIVE_STATUS },
        [report](QList<QVariantMap> &flagged) {
            emptyRecords();
            if (flagged.isEmpty())
                select(report);
            else
                advance(flagged, report);
        },
        report);
}

void AlertManager::setAlerts()
{
    select(kDao.report());
}
