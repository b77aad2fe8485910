// The week schedule's costs.
//
// Day test: whether a series falls on a day, asked for the seven days of a
// week of rows of every recurrence code begun 1, 5, 10 or 20 years before
// it (month ends and leap days among the starts). Ours answers from the
// row's recurrence read once; the reference walks from the series' start
// step by step for each day, the walk as written (each row read once for
// it too). Both must give the same dates; "times_faster" is ref / ours.
//
// Expansion: one week's expansion of rows of every recurrence code whose
// series began 1, 5, 10 or 20 years before the week, at 1,000, 10,000 and
// 100,000 rows. Ours jumps straight to the first occurrence on or after each
// day; the reference is the same expansion with the step-by-step walk from
// each series' start, whose cost grows with the series' age. Both must give
// the same rows.
//
// Week query: DayWeekDAO's week answer (events, then the lists with their
// items) against the statements it ran, replayed on a bare sqlite3 handle to
// the same file. Events of every code spread over twenty years, one to-do
// list per ten events with two items each; no ANALYZE, as the app runs
// none. Besides the ratio, one untimed week as the screen has it (the answer
// and its expansion): rows_loaded (answer rows), rows_shown (week rows),
// expand_ms, and peak_mb, the most heap it held at once above what was held
// before it, every thread counted.

#include "AllocationPeak.h"
#include "BenchDatabase.h"
#include "PairedTiming.h"
#include "StatementTrace.h"
#include "clock/Clock.h"
#include "com/events/TovraEvent.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/DayWeekDAO.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/utils/WeekExpansion.h"
#include "support/WeekWalkOracle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace {

using BenchDatabase::Inserter;
using BenchDatabase::run;

const QDate kSunday(2025, 6, 15);
const char *const kWeekText = "2025-06-15";
const QTimeZone kZone("Europe/Berlin");

// The recurrence of the i-th row of codes 1..15 in turn: from start at a
// time of its own, an hour long, until the date given.
QVariantMap seriesRow(int i, const QDate &start, const QDate &until)
{
    const char *weekdays[] = { "0", "3", "1,3,5", "6" };
    const QDateTime s(start, QTime(i % 24, (i * 7) % 60), kZone);
    return {
        { "StartDate", s },
        { "EndDate", s.addSecs(3600) },
        { "UntilDate", QDateTime(until, QTime(0, 0), kZone) },
        { "FrequencyID", 1 + i % 15 },
        { "FrequencyValue", 1 + i % 12 },
        { "SelectedWeekDays", weekdays[i % 4] },
    };
}

// Rows of codes 1..15 in turn, starts spread over the last `years` years
// (the 28th to 31st among them), until dates past the week.
QVariantList expansionRows(int count, int years)
{
    QVariantList rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QDate start
            = kSunday.addYears(-years).addDays((i * 37) % (years * 365)).addDays(i % 4);
        QVariantMap row = seriesRow(i, start, QDate(2030, 1, 1));
        row.insert("EventReminderType", i % 2 ? "Event" : "Reminder");
        row.insert("EventReminderTitle", QStringLiteral("Item %1").arg(i));
        row.insert("UEventReminderID", QStringLiteral("E%1").arg(i));
        rows.append(row);
    }
    return rows;
}

void BM_Expansion(benchmark::State &state)
{
    const QVariantList rows = expansionRows(int(state.range(0)), int(state.range(1)));
    const QDateTime now(kSunday.addDays(2), QTime(12, 0), kZone);
    qsizetype ours = 0;
    qsizetype walked = 0;
    PairedTiming::compare(
        state,
        [&] {
            const auto week = WeekExpansion::expand(rows, kSunday, now, kZone);
            ours = week.rows.size();
            benchmark::DoNotOptimize(week);
        },
        [&] {
            const auto week
                = WeekExpansion::expand(rows, kSunday, now, kZone, &WeekWalkOracle::fallsOn);
            walked = week.rows.size();
            benchmark::DoNotOptimize(week);
        });
    state.counters["week_rows"] = double(ours);
    if (ours != walked)
        state.SkipWithError("the walk and the jump give different weeks");
}

// Rows of codes 1..15 in turn, begun `years` (and up to one more) before
// the week: every fourth on a 28th to 31st, every tenth on 29 February of a
// leap year, all running past the week.
QVariantList dayTestRows(int years)
{
    QVariantList rows;
    for (int i = 0; i < 15 * 40; ++i) {
        QDate start = kSunday.addYears(-years).addDays(-((i * 37) % 365));
        if (i % 4 == 0)
            start = QDate(start.year(), start.month(), 1).addDays(27 + i / 4 % 4);
        if (i % 10 == 1)
            start = QDate(start.year() - start.year() % 4, 2, 29);
        rows.append(seriesRow(i, start, QDate(2100, 1, 1)));
    }
    return rows;
}

void BM_DayTest(benchmark::State &state)
{
    const QVariantList rows = dayTestRows(int(state.range(0)));
    std::vector<WeekExpansion::Recurrence> ours;
    std::vector<WeekWalkOracle::Walk> walks;
    QElapsedTimer reading;
    reading.start();
    for (const QVariant &row : rows)
        ours.emplace_back(row.toMap(), kZone);
    const double readNs = double(reading.nsecsElapsed()) / double(rows.size());
    for (const QVariant &row : rows)
        walks.emplace_back(row.toMap(), kZone);
    QDate days[7];
    for (int i = 0; i < 7; ++i)
        days[i] = kSunday.addDays(i);
    int hits = 0;
    for (size_t r = 0; r < ours.size(); ++r) {
        for (const QDate &d : days) {
            if (ours[r].fallsOn(d) != walks[r].fallsOn(d)) {
                state.SkipWithError("the jump and the walk give different dates");
                return;
            }
            hits += ours[r].fallsOn(d) ? 1 : 0;
        }
    }
    // Every row against every day of the week.
    auto testWeek = [&days](const auto &tests) {
        int n = 0;
        for (const auto &t : tests)
            for (const QDate &d : days)
                n += t.fallsOn(d) ? 1 : 0;
        benchmark::DoNotOptimize(n);
    };
    const auto totals = PairedTiming::compare(
        state, [&] { testWeek(ours); }, [&] { testWeek(walks); });
    const double tests = double(rows.size()) * 7;
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["tests"] = tests;
    state.counters["hits"] = hits;
    state.counters["ours_ns_per_test"] = totals.oursSeconds / n / tests * 1e9;
    state.counters["walk_ns_per_test"] = totals.referenceSeconds / n / tests * 1e9;
    state.counters["read_ns_per_row"] = readNs;
    if (totals.oursSeconds > 0)
        state.counters["times_faster"] = totals.referenceSeconds / totals.oursSeconds;
}

QByteArray stamp(const QDate &d, int minuteOfDay)
{
    return QStringLiteral("%1 %2:%3:00.000")
        .arg(d.toString(Qt::ISODate))
        .arg(minuteOfDay / 60 % 24, 2, 10, QChar('0'))
        .arg(minuteOfDay % 60, 2, 10, QChar('0'))
        .toLatin1();
}

void fillFixture(sqlite3 *db, int events)
{
    run(db, "BEGIN");
    {
        Inserter event(db, R"(INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID,
            EventReminderType, EventReminderTitle, StartDate, EndDate, UntilDate, FrequencyID,
            FrequencyValue, SelectedWeekDays, isDeleted)
            VALUES (?1, 'N1', ?2, 'Event', ?1, ?3, ?4, ?5, ?6, 2, '1,3', 0))");
        Inserter list(db, R"(INSERT INTO Todo (UTodoID, UNoteID, TodoTitle, StartDate, isDeleted)
            VALUES (?1, 'N1', ?1, ?2, 0))");
        Inserter item(db, R"(INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, Status,
            isDeleted) VALUES (?1, ?2, ?1, ?3, 0))");
        const QDate first(2015, 1, 1);
        for (int i = 0; i < events; ++i) {
            const QByteArray id = "E" + QByteArray::number(i);
            const QDate start = first.addDays((i * 7919) % (20 * 365));
            const int code = 1 + i % 15;
            // One-time items end with their start; series run one to five years.
            const QDate until = code == 1 ? start : start.addYears(1 + i % 5);
            event.text(1, id);
            event.text(2, i % 20 == 0 ? QByteArray("L1") : QByteArray());
            event.text(3, stamp(start, i % 1440));
            event.text(4, stamp(start, i % 1440 + 60));
            event.text(5, stamp(until, i % 1440));
            event.integer(6, code);
            event.step();
            if (i % 10 == 0) {
                const QByteArray listId = "T" + QByteArray::number(i);
                list.text(1, listId);
                list.text(2, stamp(start, 0));
                list.step();
                for (int k = 0; k < 2; ++k) {
                    item.text(1, listId + "-" + QByteArray::number(k));
                    item.text(2, listId);
                    item.integer(3, k);
                    item.step();
                }
            }
        }
    }
    run(db, "COMMIT");
}

QString fixture(int events)
{
    return BenchDatabase::cachedFixture(events, [](int size) {
        return BenchDatabase::buildFromSchema(QStringLiteral("week%1.sqlite").arg(size),
            [size](sqlite3 *db) { fillFixture(db, size); });
    });
}

bool useFixture(int events)
{
    static int current = -1;
    if (current == events)
        return true;
    if (!BenchDatabase::placeMainDatabase(fixture(events)))
        return false;
    current = events;
    return true;
}

void BM_WeekQuery(benchmark::State &state)
{
    if (!useFixture(int(state.range(0)))) {
        state.SkipWithError("fixture");
        return;
    }
    QObject listener;
    int answers = 0;
    int rows = 0;
    bool keep = false;
    QVariantList kept; // the answer, as the screen keeps it
    TovraEvent::getInstance().addEventListener(
        TovraEvent::TOVRA_EVENT, &listener, [&](const TovraAbstractEvent &e) {
            const auto *d = e.dataAs<OptionDataClass>();
            if (!d || d->Mode != DayWeekDAO::GET_DAY_WEEK_EVENTS_REMINDERS)
                return;
            rows = int(d->resultArr.size());
            if (keep)
                kept = d->resultArr;
            ++answers;
        });
    int asked = 0;
    auto dao = [&] {
        ++asked;
        DayWeekDAO().getEventsReminderForDayWeek(QString::fromLatin1(kWeekText));
        while (answers != asked)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return rows;
    };
    dao(); // opens the connection and fills its statement cache
    StatementTrace::startRecording();
    const int expected = dao();
    const std::vector<StatementTrace::Traced> traced = StatementTrace::stopRecording();

    sqlite3 *db = nullptr;
    sqlite3_open_v2(DatabaseConnectionManager::mainDatabasePath().toUtf8().constData(), &db,
        SQLITE_OPEN_READONLY, nullptr);
    {
        // Events and lists carry StartDate; their items do not.
        StatementTrace::Replay bare(db, traced, "StartDate");
        if (expected <= 0 || !bare.isValid() || bare.run() != expected) {
            state.SkipWithError("the bare replay does not bring the DAO's rows");
        } else {
            int daoRows = expected;
            int bareRows = expected;
            PairedTiming::Options options;
            options.countUiCpu = true;
            PairedTiming::compare(
                state, [&] { daoRows = dao(); }, [&] { bareRows = bare.run(); }, options);
            state.counters["rows_loaded"] = expected;
            state.counters["statements"] = double(traced.size());
            if (daoRows != expected || bareRows != expected)
                state.SkipWithError("a side lost rows");

            // One week as the screen has it: the answer kept, then spread
            // over the days of the clock's zone, in which the answer's dates
            // are read.
            const QTimeZone zone = Clock::zone();
            const QDateTime now(kSunday.addDays(2), QTime(12, 0), zone);
            const std::int64_t before = AllocationPeak::start();
            keep = true;
            dao();
            QElapsedTimer expanding;
            expanding.start();
            const WeekExpansion::Week week = WeekExpansion::expand(kept, kSunday, now, zone);
            const double expandMs = double(expanding.nsecsElapsed()) / 1e6;
            const std::int64_t peak = AllocationPeak::peakSince(before);
            keep = false;
            kept.clear();
            state.counters["rows_shown"] = double(week.rows.size());
            state.counters["loaded_per_shown"]
                = week.rows.isEmpty() ? 0.0 : double(expected) / double(week.rows.size());
            state.counters["expand_ms"] = expandMs;
            state.counters["peak_mb"] = double(peak) / (1024.0 * 1024.0);
        }
    }
    sqlite3_close(db);
}

} // namespace

int main(int argc, char **argv)
{
    BenchDatabase::startSqliteAsTheAppDoes();
    BenchDatabase::useWorkDirAsHome();
    StatementTrace::install();
    QCoreApplication app(argc, argv);
    for (const int years : { 1, 5, 10, 20 }) {
        PairedTiming::paired(benchmark::RegisterBenchmark("DayTest", BM_DayTest))
            ->Arg(years)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const int rows : { 1000, 10000, 100000 }) {
        for (const int years : { 1, 5, 10, 20 }) {
            auto *b = PairedTiming::paired(benchmark::RegisterBenchmark("Expansion", BM_Expansion))
                          ->Args({ rows, years })
                          ->Unit(benchmark::kMillisecond);
            if (rows == 100000)
                b->Iterations(1);
        }
    }
    for (const int events : { 1000, 10000, 100000 }) {
        PairedTiming::paired(benchmark::RegisterBenchmark("WeekQuery", BM_WeekQuery))
            ->Arg(events)
            ->Unit(benchmark::kMillisecond);
    }
    const int rc = PairedTiming::runBenchmarks(argc, argv,
        "DayTest: ours = the recurrence's jump, reference = the step-by-step walk from the "
        "start, seven days of 600 rows (arg: years old). Expansion: ours = the jump, reference "
        "= the day-by-day walk (args: rows, years old). WeekQuery: ours = DayWeekDAO until its "
        "answer, reference = the statements it ran replayed on a bare sqlite3 handle");
    DatabaseConnectionManager::destroyInstance();
    return rc;
}
