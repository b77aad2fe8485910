// The merge of the cloud copy into the main database: ours is SyncDatabase
// from Sync_EventReminder to "TableSynced" as the app runs it, yields to the
// event loop between its write batches included; the reference ATTACHes
// the master copy to a bare sqlite3 handle and runs one INSERT ... SELECT
// ... ON CONFLICT DO UPDATE per table (the update only where the master row
// wins), in one transaction. So the ratio is what the checks of the master,
// the per-table rules decided row by row on the worker, the batches with
// their commits and the yields between them cost over SQLite doing the
// upsert alone.
//
// Both files hold the sixteen synced tables with 0, 1,000, 10,000 or 50,000
// master rows per table: a third the device lacks (inserted), a third it
// holds older (updated), a third it holds as they are (no statement).
// Files live in /dev/shm when there is one: every write commits by itself,
// and a disk's flushes would swamp both sides alike. peak_rss_mb is the
// process's high-water mark after ours; rss_growth_mb how far ours raised it;
// ui_cpu_ms the UI thread's CPU within ours, ui_block_ms the longest it was
// busy at one go (the worst over the repetition).
//
// --set-based-from=N has SQLite write a table of N master rows or more
// (0: every table it can, a large number: none), in place of the shipped
// threshold; --rows=A,B,... runs those sizes too (for finding where the
// two forms cross).

#include "BenchDatabase.h"
#include "PairedTiming.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/utils/sync/SyncDatabase.h"
#include "com/utils/sync/SyncRun.h"
#include "com/utils/sync/SyncTableRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using BenchDatabase::run;

const QByteArray kOld = "2026-01-01 10:00:00.000";
const QByteArray kNew = "2026-02-01 10:00:00.000";

QByteArray keyOf(int i)
{
    return "K-" + QByteArray::number(i);
}

QByteArray valueOf(const QString &column, int i)
{
    if (column == QLatin1String("FileName"))
        return "f" + QByteArray::number(i) + ".jpg";
    if (column == QLatin1String("LocalThumbnail"))
        return "";
    if (column == QLatin1String("AttachmentType"))
        return "PICTURE";
    if (column == QLatin1String("Status"))
        return "Active";
    if (column == QLatin1String("RemindAt"))
        return "2030-01-01 08:00:00.000";
    if (column == QLatin1String("CreatedDateTime"))
        return kOld;
    return "v" + QByteArray::number(i);
}

// Every table's rows: master rows 0..n-1 (stamp kNew), local rows for the
// two thirds the device holds (kOld: the master wins; kNew: equal).
void fillTables(sqlite3 *db, int n, bool isMaster)
{
    run(db, "BEGIN");
    for (const SyncTableRule &rule : SyncTableRules::all()) {
        QStringList columns = SyncTableRules::requiredMasterColumns(rule);
        QStringList marks;
        for (qsizetype c = 0; c < columns.size(); ++c)
            marks << QStringLiteral("?");
        const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(rule.table, columns.join(", "), marks.join(", "))
                                   .toUtf8();
        BenchDatabase::Inserter insert(db, sql.constData());
        for (int i = 0; i < n; ++i) {
            if (!isMaster && i % 3 == 0)
                continue;
            const QByteArray stamp = isMaster || i % 3 == 2 ? kNew : kOld;
            for (qsizetype c = 0; c < columns.size(); ++c) {
                const QString &column = columns.at(c);
                if (column == rule.key)
                    insert.text(int(c + 1), keyOf(i));
                else if (column == QLatin1String("isSynced"))
                    insert.integer(int(c + 1), 1);
                else if (column == QLatin1String("isDeleted"))
                    insert.integer(int(c + 1), 0);
                else if (column == QLatin1String("LastModifiedDateTime"))
                    insert.text(int(c + 1), stamp);
                else
                    insert.text(int(c + 1), valueOf(column, i));
            }
            insert.step();
        }
    }
    run(db, "COMMIT");
}

QString fixture(int n, bool isMaster)
{
    return BenchDatabase::buildFromSchema(
        QStringLiteral("%1_%2.sqlite").arg(isMaster ? "master" : "local").arg(n),
        [n, isMaster](sqlite3 *db) { fillTables(db, n, isMaster); });
}

double maxRssMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // KiB on Linux
}

// Ours: the merge from its start to "TableSynced". uiBlockSeconds grows to
// the longest the UI thread was busy at one go: the start, or one pass of
// the event loop.
bool mergeOurs(double &uiBlockSeconds)
{
    const int syncRun = SyncRun::begin();
    bool ended = false;
    bool failed = false;
    QObject listener;
    AppModel &model = AppModel::getInstance();
    model.addEventListener(
        QString(SyncDatabase::TABLE_SYNCED), &listener, [&](const AppModelEvent &) {
            ended = true;
        });
    TovraEvent::getInstance().addEventListener(
        TovraEvent::ON_ERROR, &listener, [&](const TovraAbstractEvent &e) {
            failed = true;
            if (const auto *error = e.dataAs<ErrorDataClass>())
                std::fprintf(stderr, "%s\n", qPrintable(error->strErrorMsg));
        });
    auto *merger = new SyncDatabase;
    double cpu = PairedTiming::threadCpuSeconds();
    merger->Sync_EventReminder();
    uiBlockSeconds = std::max(uiBlockSeconds, PairedTiming::threadCpuSeconds() - cpu);
    while (!ended) {
        cpu = PairedTiming::threadCpuSeconds();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        uiBlockSeconds = std::max(uiBlockSeconds, PairedTiming::threadCpuSeconds() - cpu);
    }
    model.removeEventListeners(&listener);
    TovraEvent::getInstance().removeEventListeners(&listener);
    delete merger;
    SyncRun::end(syncRun);
    return ended && !failed;
}

// The reference: the master attached read-only, one upsert per table.
bool mergeReference(const QString &localPath, const QString &masterPath)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(
        localPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr);
    const std::string attach = "ATTACH 'file:" + masterPath.toStdString() + "?mode=ro' AS m";
    bool ok = run(db, attach.c_str()) && run(db, "BEGIN");
    for (const SyncTableRule &rule : SyncTableRules::all()) {
        const QStringList columns = SyncTableRules::requiredMasterColumns(rule);
        QStringList selected;
        QStringList sets;
        for (const QString &c : columns) {
            selected << (c == QLatin1String("isSynced")
                    ? QString::number(rule.syncedOnInsert) + QStringLiteral(" AS isSynced")
                    : c);
            if (c != rule.key)
                sets << (c == QLatin1String("isSynced") ? QStringLiteral("isSynced = 1")
                                                        : c + QStringLiteral(" = excluded.") + c);
        }
        const QString sql = QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM m.%1 WHERE "
                                           "true ON CONFLICT(%4) DO UPDATE SET %5 WHERE "
                                           "main.%1.isSynced = 0 OR "
                                           "excluded.LastModifiedDateTime > "
                                           "main.%1.LastModifiedDateTime")
                                .arg(rule.table, columns.join(", "), selected.join(", "),
                                    rule.key, sets.join(", "));
        ok = ok && run(db, sql.toUtf8().constData());
    }
    ok = ok && run(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

void runPair(benchmark::State &state, int rows)
{
    const QString local
        = BenchDatabase::cachedFixture(rows, [](int n) { return fixture(n, false); });
    // Negative keys (and -1 for 0): the same cache holds both fixtures.
    const QString master
        = BenchDatabase::cachedFixture(-rows - 1, [](int key) { return fixture(-key - 1, true); });
    if (local.isEmpty() || master.isEmpty()) {
        state.SkipWithError("fixture");
        return;
    }
    const QString refLocal = BenchDatabase::workDir().filePath(QStringLiteral("ref_local.sqlite"));
    bool oursOk = true;
    bool refOk = true;
    double growth = 0;
    double peak = 0;
    double uiBlock = 0;
    PairedTiming::Options options;
    options.countUiCpu = true;
    // The harness clears this thread's vector registers before each side
    // (WideRegisters.h): the reference runs SQLite here, and ours starts its
    // workers from here.
    options.beforeOurs = [&] {
        BenchDatabase::placeMainDatabase(local);
        QFile::remove(SyncDatabase::masterPath());
        QFile::copy(master, SyncDatabase::masterPath());
    };
    options.beforeReference = [&] {
        QFile::remove(refLocal);
        QFile::copy(local, refLocal);
    };
    PairedTiming::compare(
        state,
        [&] {
            const double before = maxRssMb();
            oursOk = mergeOurs(uiBlock) && oursOk;
            peak = maxRssMb();
            growth = std::max(growth, peak - before);
        },
        [&] { refOk = mergeReference(refLocal, master) && refOk; }, options);
    // For comparing what two builds store: the last merge's result, kept.
    if (const QString keep = qEnvironmentVariable("TOVRA_SYNC_MERGE_RESULT"); !keep.isEmpty()) {
        QFile::remove(keep);
        QFile::copy(DatabaseConnectionManager::mainDatabasePath(), keep);
    }
    state.counters["rows_per_table"] = rows;
    state.counters["peak_rss_mb"] = peak;
    state.counters["rss_growth_mb"] = growth;
    state.counters["ui_block_ms"] = uiBlock * 1e3;
    if (!oursOk || !refOk)
        state.SkipWithError(oursOk ? "the reference failed" : "the merge did not reach its end");
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<int> sizes { 0, 1000, 10000, 50000 };
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--set-based-from=", 0) == 0) {
            SyncDatabase::setSetBasedFrom(std::stoi(arg.substr(std::strlen("--set-based-from="))));
        } else if (arg.rfind("--rows=", 0) == 0) {
            for (const QString &n : QString::fromStdString(arg.substr(std::strlen("--rows=")))
                     .split(QLatin1Char(','), Qt::SkipEmptyParts))
                sizes.push_back(n.toInt());
        } else {
            args.push_back(argv[i]);
        }
    }
    argc = int(args.size());
    args.push_back(nullptr);
    argv = args.data();
    if (QDir(QStringLiteral("/dev/shm")).exists())
        qputenv("TMPDIR", "/dev/shm");
    BenchDatabase::useWorkDirAsHome();
    BenchDatabase::startSqliteAsTheAppDoes();
    QCoreApplication app(argc, argv);
    QDir().mkpath(QFileInfo(SyncDatabase::masterPath()).absolutePath());
    for (int rows : sizes) {
        auto *b = PairedTiming::paired(
            benchmark::RegisterBenchmark(("sync_merge/" + std::to_string(rows)).c_str(),
                [rows](benchmark::State &state) { runPair(state, rows); }));
        b->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    const int rc = PairedTiming::runBenchmarks(argc, argv,
        "ours = SyncDatabase from Sync_EventReminder to TableSynced, as shipped; ref = ATTACH "
        "read-only + INSERT ... ON CONFLICT DO UPDATE per table, one transaction, bare sqlite3");
    DatabaseConnectionManager::destroyInstance();
    return rc;
}
