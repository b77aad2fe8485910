// The merge of the cloud copy into the main database: ours is SyncDatabase
// from Sync_EventReminder to "TableSynced" with its pauses off; the
// reference runs the same statements on bare sqlite3 handles (the same
// reads, the same decision, each update and insert prepared once and stepped
// on its own, without a transaction, as ours writes). So the ratio is what
// the asynchronous connection, the rows as QVariantMaps, the checks of the
// master and one timer tick per insert cost over SQLite alone.
//
// Both files hold the sixteen synced tables with 0, 1,000, 10,000 or 50,000
// master rows per table: a third the device lacks (inserted), a third it
// holds older (updated), a third it holds as they are (no statement).
// Files live in /dev/shm when there is one: every write commits by itself,
// and a disk's flushes would swamp both sides alike. peak_rss_mb is the
// process's high-water mark after ours; rss_growth_mb how far ours raised it.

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
#include <string>
#include <sys/resource.h>
#include <unordered_map>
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

// Ours: the merge from its start to "TableSynced".
bool mergeOurs()
{
    const int syncRun = SyncRun::begin();
    bool ended = false;
    bool failed = false;
    QEventLoop loop;
    QObject listener;
    AppModel &model = AppModel::getInstance();
    model.addEventListener(
        QString(SyncDatabase::TABLE_SYNCED), &listener, [&](const AppModelEvent &) {
            ended = true;
            loop.quit();
        });
    TovraEvent::getInstance().addEventListener(
        TovraEvent::ON_ERROR, &listener, [&](const TovraAbstractEvent &e) {
            failed = true;
            if (const auto *error = e.dataAs<ErrorDataClass>())
                std::fprintf(stderr, "%s\n", qPrintable(error->strErrorMsg));
        });
    auto *merger = new SyncDatabase;
    merger->Sync_EventReminder();
    if (!ended)
        loop.exec();
    model.removeEventListeners(&listener);
    TovraEvent::getInstance().removeEventListeners(&listener);
    delete merger;
    SyncRun::end(syncRun);
    return ended && !failed;
}

struct Stmt
{
    sqlite3_stmt *st = nullptr;
    Stmt(sqlite3 *db, const QString &sql)
    {
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
    }
    ~Stmt() { sqlite3_finalize(st); }
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;
    std::string text(int column) const
    {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
        return p ? std::string(p, size_t(sqlite3_column_bytes(st, column))) : std::string();
    }
};

struct LocalRow
{
    int isSynced;
    int isDeleted;
    std::string modified;
};

// The reference: the same statements on bare handles, rows as C++ strings.
bool mergeReference(const QString &localPath, const QString &masterPath)
{
    sqlite3 *local = nullptr;
    sqlite3 *master = nullptr;
    sqlite3_open_v2(localPath.toUtf8().constData(), &local, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_open_v2(masterPath.toUtf8().constData(), &master, SQLITE_OPEN_READONLY, nullptr);
    bool ok = true;
    for (const SyncTableRule &rule : SyncTableRules::all()) {
        std::unordered_map<std::string, LocalRow> held;
        {
            Stmt read(local, SyncTableRules::localRead(rule));
            while (sqlite3_step(read.st) == SQLITE_ROW)
                held.emplace(read.text(0),
                    LocalRow { sqlite3_column_int(read.st, 1), sqlite3_column_int(read.st, 2),
                        read.text(3) });
        }
        Stmt update(local, SyncTableRules::updateSql(rule));
        Stmt insert(local, SyncTableRules::insertSql(rule));
        Stmt read(master, SyncTableRules::masterRead(rule));
        const QStringList columns = SyncTableRules::requiredMasterColumns(rule);
        const int n = int(columns.size());
        const int key = 0;
        const int isSynced = int(columns.indexOf("isSynced"));
        const int isDeleted = int(columns.indexOf("isDeleted"));
        const int modified = int(columns.indexOf("LastModifiedDateTime"));
        const int written = int(rule.columns.size());
        while (ok && sqlite3_step(read.st) == SQLITE_ROW) {
            const auto found = held.find(read.text(key));
            sqlite3_stmt *st = nullptr;
            if (found != held.end()) {
                const LocalRow &l = found->second;
                const bool wins = sqlite3_column_int(read.st, isSynced) > l.isSynced
                    || read.text(modified) > l.modified;
                if (!wins)
                    continue;
                st = update.st;
                for (int c = 0; c < written; ++c)
                    sqlite3_bind_value(st, c + 1, sqlite3_column_value(read.st, c + 1));
                sqlite3_bind_value(st, written + 1, sqlite3_column_value(read.st, isDeleted));
                sqlite3_bind_value(st, written + 2, sqlite3_column_value(read.st, modified));
                sqlite3_bind_int(st, written + 3, 1);
                sqlite3_bind_value(st, written + 4, sqlite3_column_value(read.st, key));
            } else {
                if (sqlite3_column_int(read.st, isDeleted) != 0)
                    continue;
                st = insert.st;
                // Same order as the master read but isSynced, which is the rule's.
                for (int c = 0; c < n; ++c)
                    if (c == isSynced)
                        sqlite3_bind_int(st, c + 1, rule.syncedOnInsert);
                    else
                        sqlite3_bind_value(st, c + 1, sqlite3_column_value(read.st, c));
            }
            ok = sqlite3_step(st) == SQLITE_DONE;
            if (!ok)
                std::fprintf(stderr, "%s\n", sqlite3_errmsg(local));
            sqlite3_reset(st);
        }
    }
    // What the merge runs once its tables are done.
    for (const SyncStatement &s : SyncTableRules::childrenOfDeletedNotes()) {
        if (!ok)
            break;
        Stmt st(local, s.sql);
        for (int i = 0; i < int(s.params.size()); ++i) {
            const QVariant &v = s.params.at(i);
            if (v.typeId() == QMetaType::QString)
                sqlite3_bind_text(
                    st.st, i + 1, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_int(st.st, i + 1, v.toInt());
        }
        ok = sqlite3_step(st.st) == SQLITE_DONE;
        if (!ok)
            std::fprintf(stderr, "%s\n", sqlite3_errmsg(local));
    }
    sqlite3_close(master);
    sqlite3_close(local);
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
    PairedTiming::Options options;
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
            oursOk = mergeOurs() && oursOk;
            peak = maxRssMb();
            growth = std::max(growth, peak - before);
        },
        [&] { refOk = mergeReference(refLocal, master) && refOk; }, options);
    state.counters["rows_per_table"] = rows;
    state.counters["peak_rss_mb"] = peak;
    state.counters["rss_growth_mb"] = growth;
    if (!oursOk || !refOk)
        state.SkipWithError(oursOk ? "the reference failed" : "the merge did not reach its end");
}

} // namespace

int main(int argc, char **argv)
{
    if (QDir(QStringLiteral("/dev/shm")).exists())
        qputenv("TMPDIR", "/dev/shm");
    BenchDatabase::useWorkDirAsHome();
    QCoreApplication app(argc, argv);
    SyncDatabase::setPauses(false);
    QDir().mkpath(QFileInfo(SyncDatabase::masterPath()).absolutePath());
    for (int rows : { 0, 1000, 10000, 50000 }) {
        auto *b = PairedTiming::paired(
            benchmark::RegisterBenchmark(("sync_merge/" + std::to_string(rows)).c_str(),
                [rows](benchmark::State &state) { runPair(state, rows); }));
        b->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    std::vector<char *> args(argv, argv + argc);
    char once[] = "--benchmark_repetitions=1";
    args.insert(args.begin() + 1, once);
    const int rc = PairedTiming::runBenchmarks(int(args.size()), args.data(),
        "ours = SyncDatabase from Sync_EventReminder to TableSynced, pauses off; ref = the same "
        "reads, decision, updates and inserts on bare sqlite3 handles, each write on its own");
    DatabaseConnectionManager::destroyInstance();
    return rc;
}
