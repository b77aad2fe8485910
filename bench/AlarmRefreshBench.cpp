// The alarm refresh (AlertManager::getAlerts until "GetAlerts") at 1,000,
// 10,000 and 50,000 alarm rows, against the same statements on bare sqlite3
// handles. The ratio is what the queue, the row maps, the date conversion,
// the working out of the next occurrences and the event add.
//
// The bare side runs what the refresh ran: its statements and values are
// traced on an untimed call, prepared once on a handle of the benchmark's
// own and replayed. Both sides must hand over the same number of alarms, or
// the pair is reported as an error.
//
// Of every ten items, one has a flagged alarm to move on (due), one a
// flagged alarm whose series ended, one is deleted (its flagged alarm must
// stay as it is), one belongs to a deleted note, and six have an active
// alarm ahead. Before each timed run of either side the flags, statuses and
// moments are put back and the hand-off table is refilled, untimed, so
// every run does the same work. "NothingFlagged" runs on the same rows with
// no flag set: the refresh as it runs after most writes. The files carry no
// ANALYZE statistics, as the app's own files do not.
//
// "HandOff" is the whole road from a refresh to the device: getAlerts until
// the one SetAlarm, the application object's "GetAlerts" hand-off included,
// at 1,000, 10,000 and 100,000 alarm rows with no flag set. Its reference is
// bare sqlite3 doing the same job the best way it can: the refresh's select
// of the active alarms feeding the same ADBAlerts rows, written in one
// transaction (one INSERT ... SELECT over the attached alert file). Both
// tables are compared row for row before the timing. ui_block_ms is the
// longest the UI thread was busy at a stretch (its CPU in one pass of the
// event loop) within ours, the worst over the repetition.

#include "BenchDatabase.h"
#include "PairedTiming.h"
#include "StatementTrace.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/AlertSchema.h"
#include "com/model/DataModel/Manager/AlarmHandOff.h"
#include "com/model/DataModel/Manager/AlertManager.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "native/NativeBridge.h"
#include "native/NativeCalls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

namespace {

using BenchDatabase::Inserter;
using BenchDatabase::run;

constexpr int kNotes = 200;

// What each tenth of the items is; the alarm id starts with it.
const char *kindOf(int i)
{
    static const char *const kinds[10] = { "due", "ended", "deleted", "ofDeletedNote", "ahead",
        "ahead", "ahead", "ahead", "ahead", "ahead" };
    return kinds[i % 10];
}

void fillFixture(sqlite3 *db, int alarms)
{
    run(db, "BEGIN");
    {
        Inserter note(db, R"(INSERT INTO Notes (UNoteID, NoteTitle, CreatedDateTime,
            LastModifiedDateTime, isSynced, isDeleted)
            VALUES (?1, ?1, '2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000', 1, ?2))");
        for (int n = 0; n < kNotes; ++n) {
            note.text(1, "N" + QByteArray::number(n));
            note.integer(2, 0);
            note.step();
        }
        note.text(1, "gone");
        note.integer(2, 1);
        note.step();
        Inserter item(db, R"(INSERT INTO EventReminder (UEventReminderID, UNoteID,
            EventReminderType, EventReminderTitle, StartDate, EndDate, UntilDate, StartTime,
            EndTime, AlertBeforeType, FrequencyID, FrequencyValue, SelectedWeekDays, Alert,
            CreatedDateTime, LastModifiedDateTime, isSynced, isDeleted)
            VALUES (?1, ?2, 'Event', 'An event of a usual title length', '2024-01-01 09:00:00.000',
                '2024-01-01 10:00:00.000', ?3, '9:00:00 AM', '10:00:00 AM', 'On-Time', ?4, ?5,
                '1,3,5', 1, '2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000', 1, ?6))");
        Inserter alarm(db, R"(INSERT INTO Alerts (UAlertID, UEventReminderID, EventReminderType,
            OnDate, RemindAt, FrequencyID, FrequencyValue, Status, isSynced, isDeleted)
            VALUES (?1, ?2, 'Event', ?3, ?3, ?4, ?5, 'Active', 1, 0))");
        for (int i = 0; i < alarms; ++i) {
            const QByteArray kind = kindOf(i);
            const QByteArray id = kind + QByteArray::number(i);
            const int frequency = 1 + i % 15;
            const QByteArray remindAt = QStringLiteral("%1-%2-%3 %4:%5:00.000")
                                            .arg(kind == "ahead" ? 2030 : 2024)
                                            .arg(1 + i % 12, 2, 10, QChar('0'))
                                            .arg(1 + i % 28, 2, 10, QChar('0'))
                                            .arg(i % 24, 2, 10, QChar('0'))
                                            .arg(i % 60, 2, 10, QChar('0'))
                                            .toLatin1();
            item.text(1, id);
            item.text(2, kind == "ofDeletedNote" ? "gone" : "N" + QByteArray::number(i % kNotes));
            item.text(3, kind == "ended" ? "2024-06-30 00:00:00.000" : "2100-01-01 00:00:00.000");
            item.integer(4, frequency);
            item.integer(5, 2);
            item.integer(6, kind == "deleted" ? 1 : 0);
            item.step();
            alarm.text(1, id);
            alarm.text(2, id);
            alarm.text(3, remindAt);
            alarm.integer(4, frequency);
            alarm.integer(5, 2);
            alarm.step();
        }
    }
    run(db, "COMMIT");
}

QString fixture(int alarms)
{
    return BenchDatabase::cachedFixture(alarms, [](int size) {
        return BenchDatabase::buildFromSchema(QStringLiteral("alarms%1.sqlite").arg(size),
            [size](sqlite3 *db) { fillFixture(db, size); });
    });
}

// Points the app's main database at the fixture of this size, with an alert
// database beside it.
bool useFixture(int alarms)
{
    static int current = -1;
    if (current == alarms)
        return true;
    if (!BenchDatabase::placeMainDatabase(fixture(alarms)))
        return false;
    const bool ok = BenchDatabase::createAlertDatabase();
    current = alarms;
    return ok;
}

// Puts the alarms back as the fixture has them, flagged or not, and fills
// the hand-off table as the last hand-off left it. Untimed.
class Reset
{
public:
    Reset(int alarms, bool flagged)
        : m_flagged(flagged)
        , m_handedOver(alarms * 7 / 10)
    {
        sqlite3_open(DatabaseConnectionManager::mainDatabasePath().toUtf8().constData(), &m_main);
        sqlite3_open(DatabaseConnectionManager::alertDatabasePath().toUtf8().constData(), &m_alert);
    }
    ~Reset()
    {
        sqlite3_close(m_main);
        sqlite3_close(m_alert);
    }
    Reset(const Reset &) = delete;
    Reset &operator=(const Reset &) = delete;

    void operator()() const
    {
        run(m_main,
            m_flagged ? R"(UPDATE Alerts SET isDeleted = 1, Status = 'Active', RemindAt = OnDate,
                    isSynced = 1 WHERE substr(UAlertID, 1, 1) IN ('d', 'e', 'o'))"
                      : R"(UPDATE Alerts SET isDeleted = 0, Status = 'Active', RemindAt = OnDate,
                    isSynced = 1 WHERE substr(UAlertID, 1, 1) IN ('d', 'e', 'o'))");
        run(m_alert, "DELETE FROM ADBAlerts");
        const QByteArray fill = QByteArray(R"(
            WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < )")
            + QByteArray::number(m_handedOver) + R"()
            INSERT INTO ADBAlerts (EventReminderType, tovraAlertID, EventReminderID,
                EventReminderTitle, RemindAt, RemindDate, RemindTime, UntillDate, FrequencyID,
                FrequencyValue, SelectedWeekDays, Status)
            SELECT 'Event', 'ahead' || x, 'ahead' || x, 'An event of a usual title length',
                '1893456000000', '2030/1/1', '9:0:0', '2100/1/1', 2, 2, '1,3,5', 'Active'
            FROM n)";
        run(m_alert, fill.constData());
    }

private:
    bool m_flagged;
    int m_handedOver;
    sqlite3 *m_main = nullptr;
    sqlite3 *m_alert = nullptr;
};

// One refresh, waited for on the event loop; the alarms it handed over.
int refreshOnce(const int &heard)
{
    const int before = heard;
    AlertManager().getAlerts();
    while (heard == before)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return int(AppModel::getInstance().arrAlerts.size());
}

void BM_Refresh(benchmark::State &state, bool flagged)
{
    const int alarms = int(state.range(0));
    if (!useFixture(alarms)) {
        state.SkipWithError("fixture");
        return;
    }
    QObject listener;
    int heard = 0;
    AppModel::getInstance().addEventListener(
        AppModelEvent::GET_ALERTS, &listener, [&](const AppModelEvent &) { ++heard; });
    const Reset reset(alarms, flagged);

    reset();
    refreshOnce(heard); // opens the connections and fills the statement cache
    reset();
    StatementTrace::startRecording();
    const int handedOver = refreshOnce(heard);
    const std::vector<StatementTrace::Traced> traced = StatementTrace::stopRecording();

    sqlite3 *main = nullptr;
    sqlite3_open(DatabaseConnectionManager::mainDatabasePath().toUtf8().constData(), &main);
    {
        // The refresh leaves the hand-off table to the hand-off: all it ran
        // was on the main database.
        StatementTrace::Replay bareMain(main, traced, "UEventReminderID");
        auto bare = [&] { return bareMain.run(); };
        reset();
        if (handedOver <= 0 || !bareMain.isValid() || bare() != handedOver) {
            state.SkipWithError("the bare replay does not hand over the refresh's alarms");
        } else {
            int oursCount = handedOver;
            int bareCount = handedOver;
            PairedTiming::Options options;
            options.beforeOurs = [&reset] { reset(); };
            options.beforeReference = [&reset] { reset(); };
            options.countUiCpu = true;
            PairedTiming::compare(
                state, [&] { oursCount = refreshOnce(heard); }, [&] { bareCount = bare(); },
                options);
            state.counters["alarms"] = handedOver;
            state.counters["statements"] = double(traced.size());
            if (oursCount != handedOver || bareCount != handedOver)
                state.SkipWithError("a side lost alarms");
        }
    }
    sqlite3_close(main);
}

// The native side: counts the alarm service's calls, answers nothing.
class AlarmServiceCount : public NativeBridge
{
public:
    AlarmServiceCount() { NativeBridge::install(this); }
    ~AlarmServiceCount() override { NativeBridge::install(nullptr); }
    int setAlarms = 0;

protected:
    QVariant invoke(NativeContext &, const QString &function, const QVariantList &) override
    {
        if (function == NativeCalls::Alarm::setAlarm)
            ++setAlarms;
        return {};
    }
};

// The hand-off table as text, row by row in AlertID order.
std::vector<std::string> handOffTable(sqlite3 *alert)
{
    std::vector<std::string> rows;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(alert, R"(
        SELECT tovraAlertID, EventReminderID, EventReminderTitle, EventReminderType, RemindAt,
            RemindDate, RemindTime, UntillDate, FrequencyID, FrequencyValue, SelectedWeekDays,
            Status, typeof(RemindAt), typeof(FrequencyID)
        FROM ADBAlerts ORDER BY AlertID)",
        -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const auto *text = sqlite3_column_text(st, c);
            row += text ? reinterpret_cast<const char *>(text) : "<null>";
            row += '|';
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return rows;
}

// Bare sqlite3: the active alarms of live items, in RemindAt order, straight
// into the hand-off table in one transaction. The process zone is the app's
// zone here, so 'utc' names the same instants.
class BareHandOff
{
public:
    explicit BareHandOff(sqlite3 *main)
        : m_main(main)
    {
        const QByteArray attach = "ATTACH DATABASE '"
            + DatabaseConnectionManager::alertDatabasePath().toUtf8() + "' AS alert";
        m_ok = run(main, attach.constData());
        m_ok = m_ok
            && sqlite3_prepare_v2(main, R"(
            INSERT INTO alert.ADBAlerts (tovraAlertID, EventReminderID, EventReminderTitle,
                EventReminderType, RemindAt, RemindDate, RemindTime, UntillDate, FrequencyID,
                FrequencyValue, SelectedWeekDays, Status)
            SELECT a.UAlertID, a.UEventReminderID, er.EventReminderTitle, er.EventReminderType,
                CAST(CAST(round((julianday(a.RemindAt, 'utc') - 2440587.5) * 86400000)
                    AS INTEGER) AS TEXT),
                CAST(strftime('%Y', a.RemindAt) AS INTEGER) || '/'
                    || CAST(strftime('%m', a.RemindAt) AS INTEGER) || '/'
                    || CAST(strftime('%d', a.RemindAt) AS INTEGER),
                CAST(strftime('%H', a.RemindAt) AS INTEGER) || ':'
                    || CAST(strftime('%M', a.RemindAt) AS INTEGER) || ':'
                    || CAST(strftime('%S', a.RemindAt) AS INTEGER),
                CAST(strftime('%Y', er.UntilDate) AS INTEGER) || '/'
                    || CAST(strftime('%m', er.UntilDate) AS INTEGER) || '/'
                    || CAST(strftime('%d', er.UntilDate) AS INTEGER),
                CASE WHEN a.FrequencyID BETWEEN 1 AND 15 THEN a.FrequencyID - 1 ELSE 0 END,
                CASE WHEN a.FrequencyID BETWEEN 6 AND 10
                    THEN max(1, min(9999, a.FrequencyValue)) ELSE a.FrequencyValue END,
                er.SelectedWeekDays, 'Active'
            FROM Alerts a JOIN EventReminder er ON er.UEventReminderID = a.UEventReminderID
            WHERE a.Status = 'Active' AND er.isDeleted = 0
                AND NOT EXISTS (SELECT 1 FROM Notes n WHERE n.UNoteID = er.UNoteID
                    AND n.isDeleted <> 0)
            ORDER BY a.RemindAt)",
                   -1, &m_insert, nullptr)
                == SQLITE_OK;
    }
    ~BareHandOff()
    {
        sqlite3_finalize(m_insert);
        run(m_main, "DETACH DATABASE alert");
    }
    BareHandOff(const BareHandOff &) = delete;
    BareHandOff &operator=(const BareHandOff &) = delete;

    bool isValid() const { return m_ok; }

    // The rows written.
    int operator()() const
    {
        run(m_main, "BEGIN");
        run(m_main, "DELETE FROM alert.ADBAlerts");
        const bool ok = sqlite3_step(m_insert) == SQLITE_DONE;
        sqlite3_reset(m_insert);
        const int rows = sqlite3_changes(m_main);
        return run(m_main, "COMMIT") && ok ? rows : -1;
    }

private:
    sqlite3 *m_main;
    sqlite3_stmt *m_insert = nullptr;
    bool m_ok = false;
};

void BM_HandOff(benchmark::State &state)
{
    const int alarms = int(state.range(0));
    if (!useFixture(alarms)) {
        state.SkipWithError("fixture");
        return;
    }
    AlarmServiceCount service;
    QObject app; // the application object's part
    AppModel::getInstance().addEventListener(AppModelEvent::GET_ALERTS, &app,
        [](const AppModelEvent &) { AlarmHandOff::handOver(AppModel::getInstance().arrAlerts); });
    const Reset reset(alarms, false);
    double longestBlock = 0;
    auto ours = [&] {
        const int before = service.setAlarms;
        double cpu = PairedTiming::threadCpuSeconds();
        AlertManager().getAlerts();
        for (;;) {
            const double now = PairedTiming::threadCpuSeconds();
            longestBlock = std::max(longestBlock, now - cpu);
            if (service.setAlarms != before)
                break;
            cpu = now;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return int(AppModel::getInstance().arrAlerts.size());
    };

    sqlite3 *main = nullptr;
    sqlite3 *alert = nullptr;
    sqlite3_open(DatabaseConnectionManager::mainDatabasePath().toUtf8().constData(), &main);
    sqlite3_open(DatabaseConnectionManager::alertDatabasePath().toUtf8().constData(), &alert);
    {
        reset();
        ours(); // opens the connections and fills the statement cache
        reset();
        StatementTrace::startRecording();
        const int handedOver = ours();
        const size_t statements = StatementTrace::stopRecording().size();
        const std::vector<std::string> oursTable = handOffTable(alert);
        const BareHandOff bare(main);
        reset();
        const int bareRows = bare.isValid() ? bare() : -1;
        if (handedOver <= 0 || bareRows != handedOver || int(oursTable.size()) != handedOver) {
            state.SkipWithError("the sides do not hand over the same number of alarms");
        } else if (handOffTable(alert) != oursTable) {
            state.SkipWithError("the sides write different hand-off rows");
        } else {
            int oursCount = handedOver;
            int bareCount = handedOver;
            longestBlock = 0;
            PairedTiming::Options options;
            options.beforeOurs = [&reset] { reset(); };
            options.beforeReference = [&reset] { reset(); };
            options.countUiCpu = true;
            PairedTiming::compare(
                state, [&] { oursCount = ours(); }, [&] { bareCount = bare(); }, options);
            state.counters["alarms"] = handedOver;
            state.counters["statements"] = double(statements);
            state.counters["ui_block_ms"] = longestBlock * 1e3;
            if (oursCount != handedOver || bareCount != handedOver)
                state.SkipWithError("a side lost alarms");
        }
    }
    sqlite3_close(main);
    sqlite3_close(alert);
}

} // namespace

// The connection delivers through the event loop, so an application object
// must exist first; the app's storage goes to a folder of the run's own.
int main(int argc, char **argv)
{
    BenchDatabase::startSqliteAsTheAppDoes();
    BenchDatabase::useWorkDirAsHome();
    StatementTrace::install();
    QCoreApplication app(argc, argv);
    for (const bool flagged : { true, false }) {
        for (const int alarms : { 1000, 10000, 50000 }) {
            PairedTiming::paired(benchmark::RegisterBenchmark(
                                     flagged ? "Refresh" : "NothingFlagged", BM_Refresh, flagged))
                ->Arg(alarms)
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (const int alarms : { 1000, 10000, 100000 })
        PairedTiming::paired(benchmark::RegisterBenchmark("HandOff", BM_HandOff))
            ->Arg(alarms)
            ->Unit(benchmark::kMillisecond);
    const int rc = PairedTiming::runBenchmarks(argc, argv,
        "Refresh, NothingFlagged: ours = AlertManager::getAlerts until \"GetAlerts\" "
        "(ui_cpu_ms: the UI thread's CPU); reference = the statements it ran, replayed on bare "
        "sqlite3 handles, prepared once\n"
        "HandOff: ours = getAlerts until its one SetAlarm (ui_block_ms: the UI thread's longest "
        "busy stretch); reference = bare sqlite3 selecting the active alarms into the same "
        "ADBAlerts rows, one transaction");
    DatabaseConnectionManager::destroyInstance();
    return rc;
}
