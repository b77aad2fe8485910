// The desktop alarm service's reload after a hand-off (its read of the
// active ADBAlerts rows, their conversion and the first check), at 1,000,
// 10,000 and 100,000 rows. It runs on the UI thread after every SetAlarm, so
// its whole time is a stretch the window cannot paint.
//
// The rows are written the way the hand-off writes them: local date and time
// texts, the first moment in epoch ms, a third of them repeating daily or
// weekly; every alarm lies ahead, so nothing rings and each run does the
// same work. The file carries no ANALYZE statistics, as the app's does not.

#include "BenchDatabase.h"
#include "clock/Clock.h"
#include "com/model/DataModel/AlertSchema.h"
#include "native/DesktopAlarmService.h"
#include "sqlite/SqliteConnection.h"

#include <QCoreApplication>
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

void BM_Reload(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QDateTime now(QDate(2027, 3, 1), QTime(9, 0), QTimeZone(kZone));
    ScopedClock clock(now, kZone);
    fillAlerts(count, now.addSecs(600));
    DesktopAlarmService service;
    service.reload(); // the first one also reads the state file
    for (auto _ : state) {
        service.reload();
        benchmark::DoNotOptimize(service.nextOccurrence());
    }
    if (service.nextOccurrence() != now.addSecs(600))
        state.SkipWithError("the next alarm is not the first row's");
    state.counters["alarms"] = count;
}

} // namespace

int main(int argc, char **argv)
{
    BenchDatabase::useWorkDirAsHome();
    QCoreApplication app(argc, argv);
    for (const int alarms : { 1000, 10000, 100000 })
        benchmark::RegisterBenchmark("Reload", BM_Reload)
            ->Arg(alarms)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
