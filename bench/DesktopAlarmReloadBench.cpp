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
//
// The rows are written the way the hand-off writes them: local date and time
// texts, the first moment in epoch ms, a third of them repeating daily or
// weekly; every alarm lies ahead, so nothing rings and each run does the
// same work. The file carries no ANALYZE statistics, as the app's does not.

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
#include <QTimeZone>
#include <benchmark/benchmark.h>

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

template <bool Requested>
void BM_Reload(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QDateTime now(QDate(2027, 3, 1), QTime(9, 0), QTimeZone(kZone));
    ScopedClock clock(now, kZone);
    fillAlerts(count, now.addSecs(600));
    DesktopAlarmService service;
    service.reload(); // the first one also reads the state file
    bool inForce = false;
    QObject::connect(
        &service, &DesktopAlarmService::scheduleInForce, [&inForce] { inForce = true; });
    double uiMax = 0;
    double toForce = 0;
    for (auto _ : state) {
        inForce = false;
        QElapsedTimer all;
        all.start();
        if constexpr (Requested)
            service.requestReload();
        else
            service.reload();
        uiMax = msSince(all);
        // Turns of the event loop, each timed; the waits between them are
        // the UI thread's free time.
        while (!inForce) {
            QThread::usleep(100);
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents();
            uiMax = std::max(uiMax, msSince(turn));
        }
        toForce = msSince(all);
        state.SetIterationTime(toForce * 1e-3);
    }
    if (service.nextOccurrence() != now.addSecs(600))
        state.SkipWithError("the next alarm is not the first row's");
    state.counters["alarms"] = count;
    state.counters["ui_max_ms"] = uiMax;
    state.counters["in_force_ms"] = toForce;
}

} // namespace

int main(int argc, char **argv)
{
    BenchDatabase::useWorkDirAsHome();
    QCoreApplication app(argc, argv);
    for (const int alarms : { 1000, 10000, 100000 })
        for (const auto &[name, run] : { std::pair<const char *, void (*)(benchmark::State &)> { "Reload", BM_Reload<false> },
                 std::pair<const char *, void (*)(benchmark::State &)> { "RequestReload", BM_Reload<true> } })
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
