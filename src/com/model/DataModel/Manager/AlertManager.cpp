#include "com/model/DataModel/Manager/AlertManager.h"

#include "clock/Clock.h"
#include "clock/RepeatStep.h"
#include "clock/WallClock.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/Manager/AlarmHandOff.h"
#include "com/model/DataModel/Manager/AlarmWorker.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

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
    std::optional<SqliteError> error; // the hand-off table could not be reached
};

// The columns of the selection, in its order, under the names of the alarm
// record.
enum Column {
    UAlertID,
    UEventReminderID,
    RemindAt,
    EventReminderTitle,
    EventReminderType,
    StartDt,
    StartTime,
    FrequencyID,
    FrequencyValue,
    UntillDt,
    SelectedWeekDays,
    kColumns
};
constexpr Column kDates[] = { RemindAt, StartDt, UntillDt };

// One selected alarm as the select read it: each column's value as the
// frame would give it, and each date's fields where it came in the form
// SQLite's DateTime() gives, "YYYY-MM-DD HH:MM:SS" (its value then left
// null). The records are made from these on the alarm worker, in pieces at
// once, rather than as maps on the connection's one thread.
struct Selected
{
    std::array<QVariant, kColumns> values;
    std::array<std::optional<WallClock::Reading>, std::size(kDates)> dates;
};
using Selection = std::vector<Selected>;

std::optional<WallClock::Reading> readingOf(QByteArrayView text)
{
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' '
        || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    int fields[6] = {};
    const qsizetype at[6] = { 0, 5, 8, 11, 14, 17 };
    for (int f = 0; f < 6; ++f) {
        for (qsizetype i = at[f]; i < at[f] + (f == 0 ? 4 : 2); ++i) {
            const char c = text[i];
            if (c < '0' || c > '9')
                return std::nullopt;
            fields[f] = fields[f] * 10 + (c - '0');
        }
    }
    const WallClock::Reading r { QDate(fields[0], fields[1], fields[2]),
        QTime(fields[3], fields[4], fields[5]) };
    if (!r.date.isValid() || !r.time.isValid())
        return std::nullopt;
    return r;
}

// On the connection's worker: the selection's rows. A text equal to the one
// above it in its column shares that one's string, as the frame's rows do.
bool readSelection(SqliteStatement &st, Selection &out)
{
    std::array<std::pair<QByteArray, QString>, kColumns> last;
    for (;;) {
        switch (st.step()) {
        case SqliteStatement::Step::Done:
            return true;
        case SqliteStatement::Step::Error:
            return false;
        case SqliteStatement::Step::Row:
            break;
        }
        Selected &row = out.emplace_back();
        for (int c = 0; c < kColumns; ++c) {
            const QByteArrayView bytes = st.columnTextBytes(c);
            if (bytes.isNull()) {
                row.values[size_t(c)] = st.columnValue(c);
                continue;
            }
            if (const auto *date = std::find(std::begin(kDates), std::end(kDates), c);
                date != std::end(kDates)) {
                if ((row.dates[size_t(date - kDates)] = readingOf(bytes)))
                    continue;
            }
            auto &[lastBytes, lastText] = last[size_t(c)];
            if (lastText.isNull() || QByteArrayView(lastBytes) != bytes) {
                lastBytes = bytes.toByteArray();
                lastText = QString::fromUtf8(bytes);
            }
            row.values[size_t(c)] = lastText;
        }
    }
}

// The alarm records of the selected rows: their dates as local date-times,
// their repeat option as the native service's position; and the hand-off
// rows the application object will write for them. On the alarm worker, in
// pieces at once.
void records(Selection &rows, const QTimeZone &zone, Prepared &out)
{
    static const QString names[kColumns] = { QStringLiteral("UAlertID"),
        QStringLiteral("UEventReminderID"), QStringLiteral("RemindAt"),
        QStringLiteral("EventReminderTitle"), QStringLiteral("EventReminderType"),
        QStringLiteral("StartDt"), QStringLiteral("StartTime"), QStringLiteral("FrequencyID"),
        QStringLiteral("FrequencyValue"), QStringLiteral("UntillDt"),
        QStringLiteral("SelectedWeekDays") };
    // The record's keys in the order a map keeps them.
    static const std::array<int, kColumns> inKeyOrder = [] {
        std::array<int, kColumns> order {};
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [](int a, int b) { return names[a] < names[b]; });
        return order;
    }();
    out.alerts = QVariantList(qsizetype(rows.size()));
    out.handOffRows.assign(rows.size(), std::nullopt);
    QVariant *alerts = out.alerts.data(); // detached here, once
    AlarmWorker::inParallel(qsizetype(rows.size()), [&](qsizetype from, qsizetype to) {
        const QTimeZone own = AlarmWorker::ownCopy(zone);
        const WallClock::Converter clock(own);
        // In UTC the frame's readers give UTC date-times.
        const bool utc = own == QTimeZone::utc();
        std::array<std::pair<std::optional<WallClock::Reading>, QDateTime>, std::size(kDates)> last;
        for (qsizetype i = from; i < to; ++i) {
            Selected &selected = rows[size_t(i)];
            std::array<QVariant, kColumns> values = std::move(selected.values);
            // Each date as the event store's readers hold a stored reading;
            // one equal to the row above's shares its date-time (an item's
            // dates repeat on each of its alarms, and a zone's date-times
            // are made one thread at a time).
            QStringList unusual;
            for (size_t d = 0; d < std::size(kDates); ++d) {
                const std::optional<WallClock::Reading> &r = selected.dates[d];
                if (!r) {
                    unusual << names[kDates[d]];
                    continue;
                }
                auto &[lastReading, lastDateTime] = last[d];
                if (!lastReading || lastReading->date != r->date || lastReading->time != r->time) {
                    lastReading = r;
                    lastDateTime = utc ? QDateTime(r->date, r->time, Qt::UTC)
                                       : clock.stored(r->date, r->time);
                }
                values[kDates[d]] = lastDateTime;
            }
            // The native service knows the options by position, 0 to 14; a
            // code it does not know is a one-time alarm, as in the advance
            // step.
            QVariant &code = values[FrequencyID];
            const int position = code.isNull() ? -1 : code.toInt() - 1;
            const int known = RepeatStep::isKnown(position) ? position : 0;
            code = known;
            // An interval below 1 would keep the device stepping on the
            // spot; the other options carry 0 and do not read it.
            QVariant &value = values[FrequencyValue];
            value = RepeatStep::isEveryX(known) ? int(RepeatStep::interval(value.toLongLong()))
                                                : int(value.toLongLong());
            std::map<QString, QVariant> keyed;
            for (const int c : inKeyOrder)
                keyed.emplace_hint(keyed.end(), names[c], std::move(values[size_t(c)]));
            QVariantMap record(std::move(keyed));
            if (!unusual.isEmpty()) {
                // A date stored in another form, read as the frame reads it.
                QList<QVariantMap> one { std::move(record) };
                Stamps::wallClock(unusual).apply(one, own);
                record = std::move(one.first());
            }
            // The hand-off row from the readings where they lie away from
            // the clock's changes; near one, or in another form, the long way.
            const std::optional<WallClock::Reading> &alarm = selected.dates[0];
            const std::optional<WallClock::Reading> &lastDay = selected.dates[2];
            const std::optional<qint64> at
                = alarm ? clock.awayFromChanges(alarm->date, alarm->time) : std::nullopt;
            out.handOffRows[size_t(i)] = at && lastDay
                    && clock.awayFromChanges(lastDay->date, lastDay->time)
                ? std::optional(AlarmHandOff::rowAt(record, *alarm, *at, lastDay->date))
                : AlarmHandOff::rowFor(record, own);
            alerts[i] = std::move(record);
        }
    });
}

// Publishes the records, then tells the application object that
// AppModel.arrAlerts is ready to be written into the hand-off table. The
// table is not emptied here: the hand-off replaces its rows in one
// transaction, so a reader (and the next start, should the app end before
// the hand-off) finds the last rows, never an empty table. Here the table is
// only looked up, so a refresh that could not write it stops with the
// device's alarms as they were. The records are made on the alarm worker, so
// ten thousand alarms do not hold the screen.
void handOver(std::shared_ptr<Selection> rows, const Report &report)
{
    const auto alertDb
        = DatabaseConnectionManager::getInstance()->openSyncAlertDatabaseConnection();
    if (!alertDb) {
        report(SqliteError { kMisuse, AlertManager::NO_ALERT_DATABASE });
        return;
    }
    // A connection that could not be opened fails at once, with its reason.
    std::optional<SqliteError> refused;
    if (!alertDb->isOpen() && !alertDb->prepare(AlarmHandOff::insertSql()).isValid())
        refused = alertDb->error();
    const QTimeZone zone = Clock::zone();
    AlarmWorker::post(
        nullptr,
        [rows = std::move(rows), zone, path = alertDb->path(), refused]() mutable {
            Prepared out;
            out.error = refused;
            // The file and its table are looked up while the rows are
            // converted.
            std::thread lookup([&out, &path] {
                SqliteConnection db;
                if (!out.error
                    && (!DatabaseConnectionManager::openAlertFile(db, path)
                        || !db.prepare(AlarmHandOff::insertSql()).isValid()))
                    out.error = db.error();
            });
            // The selection is freed with the job, once the answer is on
            // its way.
            records(*rows, zone, out);
            lookup.join();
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
    auto rows = std::make_shared<Selection>();
    kDao.task(
        [rows](SqliteConnection &db, SqliteResult &, SqliteError &error) {
            SqliteStatement st = db.prepare(sql);
            if (!st.isValid()) {
                error = db.error();
                return false;
            }
            if (!st.bind(1, QString(AlertManager::ACTIVE_STATUS)) || !readSelection(st, *rows)) {
                error = st.error();
                rows->clear();
                return false;
            }
            return true;
        },
        [rows, report]() mutable { handOver(std::move(rows), report); }, report);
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
