// The desktop alarm service's reload after a hand-off (its read of the
// active ADBAlerts rows, their conversion and the first check), at 1,000,
// 10,000 and 100,000 rows, after every SetAlarm.
//
// Reload: the whole reload() on the UI thread, as SetAlarm once ran it.
// RequestReload: what SetAlarm runs now, from the call until the new
// schedule is in force. Counters: ui_max_ms, the longest the UI thread was
// busy at one go (the call itself or one turn of the event loop);
// in_force_ms, the call until the new schedule is in force; each as the
// median, min and max over repetitions.
// ZoneChange: the device's zone set to another one (Berlin and New York in
// turn), from the change until the schedule in force is the new zone's,
// with the same counters.
// Ring: the check that rings the next alarm and writes the state file,
// ui_max_ms.
//
// The rows are written the way the hand-off writes them: local date and time
// texts, the first moment in epoch ms, a third of them repeating daily or
// weekly; every alarm lies ahead, so nothing rings (but in Ring) and each
// run does the same work. The file carries no ANALYZE statistics, as the app's does not.

#include "BenchDatabase.h"
#include "PairedTiming.h"
#include "clock/Clock.h"
#include "com/model/DataModel/AlertSchema.h"
#include "native/DesktopAlarmService.h"
#include "sqlite/SqliteConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QSignalBlocker>
#include <QTimeZone>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

const QByteArray kZone = "Europe/Berlin";

void fillAlerts(int count, const QDateTime &from)
{
    QFile::remove(DesktopAlarmService::alertDatabasePath());
    QFile::remove(DesktopAlarmService::stateFilePath());
    SqliteConnection db;
    if (!db.open(DesktopAlarmService::alertDatabasePath())
        || !db.exec(AlertSchema::createStatements().first()) || !db.exec(QStringLiteral("BEGIN")))
        qFatal("cannot make the alert table");
    for (int i = 0; i < count; ++i) {
        const QDateTime first = from.addSecs(qint64(i) * 3607);
        const int position = i % 3 == 0 ? (i % 2 == 0 ? 1 : 2) : 0;
        if (!db.run(QStringLiteral(R"(
                INSERT INTO ADBAlerts (EventReminderType, tovraAlertID, EventReminderID,
                    EventReminderTitle, RemindAt, RemindDate, RemindTime, UntillDate, onTime,
                    FrequencyID, FrequencyValue, SelectedWeekDays, isBeforeDate, Status, isDeleted)
                VALUES ('Reminder', ?, ?, ?, ?, ?, ?, ?, 1, ?, 1, ?, 0, 'Active', 0)
            )"),
                { QString::number(i), QStringLiteral("er-%1").arg(i),
                    QStringLiteral("Alarm %1").arg(i), QString::number(first.toMSecsSinceEpoch()),
                    QStringLiteral("%1/%2/%3")
                        .arg(first.date().year())
                        .arg(first.date().month())
                        .arg(first.date().day()),
                    QStringLiteral("%1:%2:%3")
                        .arg(first.time().hour())
                        .arg(first.time().minute())
                        .arg(first.time().second()),
                    position == 0 ? QString() : QStringLiteral("2040/1/1"), position,
                    position == 2 ? QStringLiteral("1,3,5") : QString() }))
            qFatal("cannot fill the alert table");
    }
    if (!db.exec(QStringLiteral("COMMIT")))
        qFatal("cannot commit the alert table");
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) * 1e-6;
}

// A change made by start, then turns of the event loop until done holds,
// each timed (the waits between them are the UI thread's free time); at
// least one turn with atLeastOneTurn, for a change announced through the
// loop.
struct Stretch
{
    double uiMax = 0; // the call or the longest turn, ms
    double toForce = 0; // the call until done, ms
};

Stretch timeUntil(
    const std::function<void()> &start, const std::function<bool()> &done, bool atLeastOneTurn)
{
    QElapsedTimer all;
    all.start();
    start();
    Stretch s { msSince(all), 0 };
    bool turned = false;
    while ((atLeastOneTurn && !turned) || !done()) {
        QThread::usleep(100);
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents();
        s.uiMax = std::max(s.uiMax, msSince(turn));
        turned = true;
    }
    s.toForce = msSince(all);
    return s;
}

void finish(benchmark::State &state, const DesktopAlarmService &service, const QDateTime &next,
    const Stretch &last)
{
    if (service.nextOccurrence() != next)
        state.SkipWithError("the next alarm is not the first row's");
    state.counters["alarms"] = double(state.range(0));
    state.counters["ui_max_ms"] = last.uiMax;
    state.counters["in_force_ms"] = last.toForce;
}

// The clock fixed at 1 March 2027 9:00 in Berlin, `count` alarms from ten
// minutes on, and a service that has read them (the first read also reads
// the state file).
struct Alarms
{
    explicit Alarms(int count)
    {
        fillAlerts(count, next);
        service.reload();
    }
    const QDateTime now { QDate(2027, 3, 1), QTime(9, 0), QTimeZone(kZone) };
    const QDateTime next = now.addSecs(600);
    ScopedClock clock { now, kZone };
    DesktopAlarmService service;
};

template <bool Requested>
void BM_Reload(benchmark::State &state)
{
    Alarms alarms(int(state.range(0)));
    DesktopAlarmService &service = alarms.service;
    bool inForce = false;
    QObject::connect(
        &service, &DesktopAlarmService::scheduleInForce, [&inForce] { inForce = true; });
    Stretch last;
    for (auto _ : state) {
        inForce = false;
        last = timeUntil(
            [&] {
                if constexpr (Requested)
                    service.requestReload();
                else
                    service.reload();
            },
            [&] { return inForce; }, false);
        state.SetIterationTime(last.toForce * 1e-3);
    }
    finish(state, service, alarms.next, last);
}

void BM_ZoneChange(benchmark::State &state)
{
    Alarms alarms(int(state.range(0)));
    DesktopAlarmService &service = alarms.service;
    const QByteArray zones[] = { "America/New_York", kZone };
    int turn = 0;
    Stretch last;
    for (auto _ : state) {
        // Announced: the service looks in the next turn of the loop.
        last = timeUntil([&] { Clock::setZone(zones[turn++ % 2]); },
            [&] { return service.scheduleZone() == Clock::zone(); }, true);
        state.SetIterationTime(last.toForce * 1e-3);
    }
    finish(state, service, alarms.next, last);
}

// The clock set past the next alarm (silently, as time passes), and the
// check that rings it and writes the state file.
void BM_Ring(benchmark::State &state)
{
    Alarms alarms(int(state.range(0)));
    DesktopAlarmService &service = alarms.service;
    int rang = 0;
    QObject::connect(&service, &DesktopAlarmService::alarmRang, [&rang] { ++rang; });
    Stretch last;
    for (auto _ : state) {
        const QDateTime due = service.nextOccurrence();
        last = timeUntil(
            [&] {
                {
                    const QSignalBlocker silent(&ClockNotice::instance());
                    Clock::setFixedNow(due);
                }
                service.checkNow();
            },
            [] { return true; }, false);
        state.SetIterationTime(last.toForce * 1e-3);
    }
    if (rang != int(state.iterations()))
        state.SkipWithError("not one ring a check");
    state.counters["alarms"] = double(state.range(0));
    state.counters["ui_max_ms"] = last.uiMax;
}

} // namespace

int main(int argc, char **argv)
{
    BenchDatabase::useWorkDirAsHome();
    QCoreApplication app(argc, argv);
    for (const int alarms : { 1000, 10000, 100000 })
        for (const auto &[name, run] : { std::pair<const char *, void (*)(benchmark::State &)> { "Reload", BM_Reload<false> },
                 std::pair<const char *, void (*)(benchmark::State &)> { "RequestReload", BM_Reload<true> },
                 std::pair<const char *, void (*)(benchmark::State &)> { "ZoneChange", BM_ZoneChange },
                 std::pair<const char *, void (*)(benchmark::State &)> { "Ring", BM_Ring } })
            benchmark::RegisterBenchmark(name, run)
                ->Arg(alarms)
                ->Iterations(1)
                ->Repetitions(7)
                ->UseManualTime()
                ->ComputeStatistics("min", PairedTiming::minimum)
                ->ComputeStatistics("max", PairedTiming::maximum)
                ->Unit(benchmark::kMillisecond)
                ->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
