// The merge of a received share package into the main database: ours is
// MergeSharedDatabase inside the pop-up's transaction, from the start to the
// hand-over to the filing, then the commit; the reference ATTACHes the
// package read-only to a bare sqlite3 handle and runs one
// INSERT ... ON CONFLICT DO UPDATE per table in one transaction. Ours also
// checks the whole package (its links, and that no key is another local
// note's) before the first write, converts the event and alert dates and
// applies the per-table rules. Both sides write the same columns of the same
// rows: the reference's upsert names every column the merge's UPDATE and
// INSERT write (not only those the fixture fills), since each column named
// costs the index entries it is part of, so the ratio is what the checks
// and the rules cost over SQLite doing the same writes alone.
// ui_block_ms is the longest the UI thread was busy at one go within ours.
//
// The main database holds 10,000 rows over the merged tables (of other
// notes, plus the shared note's rows the package updates); the package holds
// 10, 1,000, 10,000 or 50,000 rows of the one note spread over the merged
// tables but Tag and Location (the package keeps only the tags and places its
// rows use), half of them already on the device. into_large/100 merges a
// 100-row package into a main database of 50,000 rows a table (500,000 in
// all): the merge's cost should follow the package, not the device.
//
// --row-by-row writes each decided row with its own statement, as where
// SQLite cannot attach the package read-only; --keep-merged=DIR copies each
// case's main database as the last merge left it to DIR/merged_<case>.sqlite,
// so the two ways' results can be compared with sqlite3 .dump.

#include "BenchDatabase.h"
#include "PairedTiming.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/DataModel/SharePackageFile.h"
#include "com/utils/share/MergeSharedDatabase.h"
#include "storage/StorageLocations.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

using BenchDatabase::run;

constexpr int kLocalRows = 10000;
constexpr int kLargeLocalRows = 500000; // 50,000 a merged table
const char *const kNote = "BENCH-NOTE";
const QString kPackageName
    = QStringLiteral("0F8C5A3E-1B2D-4C6E-9A7B-3D5E7F9A1B2CtovraShareDB.sqlite");
const QString kChainEnd = QStringLiteral("Merging To-do Items..");
QString keepMergedIn; // --keep-merged=DIR

// One merged table: its key and the columns both sides write.
struct Table
{
    const char *name;
    const char *key;
    const char *parentColumn; // what a row hangs off
    const char *parent; // the row it hangs off
    std::vector<const char *> columns; // the fixture fills, besides key, parent and the stamps
    // What the merge writes of a row: an update sets the first list, an
    // insert both (LocalThumbnail: written empty).
    std::vector<const char *> updated;
    std::vector<const char *> insertOnly;
};

const std::vector<Table> &tables()
{
    static const std::vector<Table> all {
        { "EventReminder", "UEventReminderID", "UNoteID", kNote,
            { "UContextID", "EventReminderTitle", "StartDate", "EndDate", "CreatedDateTime" },
            { "UNoteID", "UContextID", "EventReminderTitle", "EventReminderType", "StartDate",
                "EndDate", "UntilDate", "StartTime", "EndTime", "AlertBeforeType", "FrequencyID",
                "FrequencyValue", "WeekDay", "WeekNo", "MonthWeekDay", "SelectedWeekDays",
                "Alert" },
            { "CreatedDateTime" } },
        { "Alerts", "UAlertID", "UEventReminderID", "B-EV", { "OnDate", "RemindAt", "Status" },
            { "UEventReminderID", "EventReminderType", "OnDate", "RemindAt", "FrequencyID",
                "FrequencyValue", "Status" },
            {} },
        { "EventReminderTags", "UEventReminderTagsID", "UEventReminderID", "B-EV", { "UTagID" },
            { "UEventReminderID", "UTagID" }, {} },
        { "NoteAttachment", "UNoteAttachmentID", "UNoteID", kNote,
            { "AttachmentType", "AttachmentTitle", "FileName", "CreatedDateTime" },
            { "UNoteID", "AttachmentType", "AttachmentTitle", "OriginalFileName", "ItemSize",
                "ServerFileID" },
            { "FileName", "CreatedDateTime" } },
        { "NoteAttachmentTags", "UNoteAttachmentTagsID", "UNoteAttachmentID", "B-AT", { "UTagID" },
            { "UNoteAttachmentID", "UTagID" }, {} },
        { "NoteRecommendation", "URecommendationID", "UNoteID", kNote, { "Title" },
            { "UNoteID", "RecommendationType", "Title", "Description", "BingUrl", "DisplayUrl",
                "Url", "MediaUrl", "SourceUrl", "Source", "PostedOnDate", "Width", "Height",
                "ThumbMediaUrl", "ThumbWidth", "ThumbHeight" },
            { "LocalThumbnail" } },
        { "NoteTags", "UNoteTagsID", "UNoteID", kNote, { "UTagID" }, { "UNoteID", "UTagID" }, {} },
        { "Todo", "UTodoID", "UNoteID", kNote, { "TodoTitle", "UContextID", "CreatedDateTime" },
            { "UNoteID", "TodoTitle", "StartDate", "StartTime", "UContextID" },
            { "CreatedDateTime" } },
        { "TodoItemTags", "UTodoItemTagsID", "UTodoItemID", "B-TD", { "UTagID" },
            { "UTodoItemID", "UTagID" }, {} },
        { "ToDoItems", "UTodoItemID", "UTodoID", "B-TD", { "ItemTitle", "CreatedDateTime" },
            { "UTodoID", "ItemTitle", "TodoItemTypeID", "Status" }, { "CreatedDateTime" } },
    };
    return all;
}

QByteArray value(const char *column, const QByteArray &key)
{
    const std::string c = column;
    if (c == "UTagID")
        return "B-TAG";
    if (c == "UContextID")
        return "";
    if (c == "Status")
        return "Active";
    if (c == "AttachmentType")
        return "QuickNote";
    if (c == "FileName")
        return key + ".txt";
    if (c.find("Date") != std::string::npos || c == "RemindAt")
        return "2026-07-01 08:00:00.000";
    return "text of " + key;
}

// Row i of a table: the key and the shared note's parent, or another note's.
void insertRow(
    sqlite3 *db, const Table &t, const QByteArray &key, const QByteArray &parent, int isSynced)
{
    std::string sql = std::string("INSERT INTO ") + t.name + " (" + t.key;
    std::string marks = "?";
    if (t.parentColumn) {
        sql += std::string(", ") + t.parentColumn;
        marks += ", ?";
    }
    for (const char *c : t.columns) {
        sql += std::string(", ") + c;
        marks += ", ?";
    }
    sql += ", LastModifiedDateTime, isSynced, isDeleted) VALUES (" + marks + ", ?, ?, 0)";
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return;
    }
    std::vector<QByteArray> values { key };
    if (t.parentColumn)
        values.push_back(parent);
    for (const char *c : t.columns)
        values.push_back(value(c, key));
    values.push_back("2026-02-20 10:00:00.000");
    int i = 1;
    for (const QByteArray &v : values) {
        sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        ++i;
    }
    sqlite3_bind_int(st, i, isSynced);
    if (sqlite3_step(st) != SQLITE_DONE)
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    sqlite3_finalize(st);
}

// The rows every package and the shared note on the device start from.
void baseRows(sqlite3 *db)
{
    run(db,
        "INSERT INTO Notes (UNoteID, NoteTitle, LastModifiedDateTime, isSynced, isDeleted) "
        "VALUES ('BENCH-NOTE', 'Bench', '2026-02-20 10:00:00.000', 1, 0)");
    run(db,
        "INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID) VALUES "
        "('B-EV', 'BENCH-NOTE', '')");
    run(db,
        "INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, AttachmentType, FileName) "
        "VALUES ('B-AT', 'BENCH-NOTE', 'QuickNote', 'b.txt')");
    run(db, "INSERT INTO Todo (UTodoID, UNoteID) VALUES ('B-TD', 'BENCH-NOTE')");
    run(db, "INSERT INTO Tag (UTagID, TagName) VALUES ('B-TAG', 'bench')");
}

QByteArray keyOf(int i)
{
    return "PKG-" + QByteArray::number(i);
}

QString mainFixture(int packageRows, int localRows)
{
    return BenchDatabase::buildFromSchema(
        QStringLiteral("main_%1_%2.sqlite").arg(packageRows).arg(localRows),
        [packageRows, localRows](sqlite3 *db) {
            run(db, "INSERT INTO Config (Key, Value) VALUES ('DBVersion', '5')");
            run(db, "BEGIN");
            baseRows(db);
            const auto &all = tables();
            // The half the package updates.
            int local = 0;
            for (int i = 0; i < packageRows; i += 2, ++local) {
                const Table &t = all[size_t(i) % all.size()];
                insertRow(db, t, keyOf(i), t.parent ? t.parent : "", 1);
            }
            // Other notes' rows up to the local size.
            for (int i = 0; local < localRows; ++i, ++local) {
                const Table &t = all[size_t(i) % all.size()];
                insertRow(db, t, "OTHER-" + QByteArray::number(i),
                    t.parentColumn ? "OTHER-PARENT" : "", 1);
            }
            run(db, "COMMIT");
        });
}

QString packageFixture(int packageRows)
{
    return BenchDatabase::buildFromSchema(
        QStringLiteral("package_%1.sqlite").arg(packageRows), [packageRows](sqlite3 *db) {
            run(db, "INSERT INTO Config (Key, Value) VALUES ('DBVersion', '5')");
            run(db, "BEGIN");
            baseRows(db);
            const auto &all = tables();
            for (int i = 0; i < packageRows; ++i) {
                const Table &t = all[size_t(i) % all.size()];
                insertRow(db, t, keyOf(i), t.parent ? t.parent : "", 2);
            }
            for (const char *drop :
                { "DropboxInfo", "Notebook", "NotebookXReference", "RecommendationType",
                    "SearchConfig", "SearchResults", "Stopwords", "TodoTags", "UserInfo" })
                run(db, (std::string("DROP TABLE ") + drop).c_str());
            run(db, "COMMIT");
        });
}

QString packagePath()
{
    return QDir(StorageLocations::externalStorageRoot())
        .filePath(SharePackageFile::DOWNLOAD_FOLDER + kPackageName);
}

bool placeShareRow()
{
    if (!BenchDatabase::createAlertDatabase())
        return false;
    sqlite3 *db = nullptr;
    sqlite3_open(DatabaseConnectionManager::alertDatabasePath().toUtf8().constData(), &db);
    const std::string sql = "INSERT INTO ShareHistory (ShareHistoryID, ShareID, NoteID, DbName) "
                            "VALUES ('B1', 1, 'BENCH-NOTE', '"
        + kPackageName.toStdString() + "')";
    const bool ok = run(db, sql.c_str());
    sqlite3_close(db);
    return ok;
}

// Runs the event loop until the next answer of the main connection: every
// statement queued before it has answered, and their handlers have run.
bool drainMain()
{
    QEventLoop loop;
    bool answered = false;
    DataAccess::mainConnection()->execute(
        QStringLiteral("SELECT 1"), QVariantList(), nullptr, [&](SqliteResult) {
            answered = true;
            loop.quit();
        });
    if (!answered)
        loop.exec();
    return answered;
}

// Ours: the pop-up's transaction, the merge up to the filing, the commit.
// uiBlockSeconds grows to the longest the UI thread was busy at one go: the
// start, or one pass of the event loop.
bool mergeOurs(double &uiBlockSeconds)
{
    bool reached = false;
    bool failed = false;
    MergeSharedDatabase::setStepObserver([&](const QString &text) {
        if (text == kChainEnd)
            reached = true;
    });
    QObject listener;
    AppModel &model = AppModel::getInstance();
    model.addEventListener(MergeSharedDatabase::MERGE_FAILED, &listener,
        [&](const AppModelEvent &) { failed = true; });
    // A refusal or a failure names its reason: say it.
    TovraEvent::getInstance().addEventListener(
        TovraEvent::ON_ERROR, &listener, [](const TovraAbstractEvent &e) {
            if (const auto *error = e.dataAs<ErrorDataClass>())
                std::fprintf(stderr, "%s\n", qPrintable(error->strErrorMsg));
        });
    NotesDAO().beginConnection();
    QPointer<MergeSharedDatabase> merger
        = new MergeSharedDatabase(kPackageName, QStringLiteral("b@example.org"), true);
    double cpu = PairedTiming::threadCpuSeconds();
    merger->Sync_EventReminder();
    uiBlockSeconds = std::max(uiBlockSeconds, PairedTiming::threadCpuSeconds() - cpu);
    while (!reached && !failed) {
        cpu = PairedTiming::threadCpuSeconds();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        uiBlockSeconds = std::max(uiBlockSeconds, PairedTiming::threadCpuSeconds() - cpu);
    }
    MergeSharedDatabase::setStepObserver({});
    // The to-do items' local read, then the writes its answer issued.
    const bool drained = drainMain() && drainMain();
    NotesDAO().commitConnection();
    const bool committed = drainMain();
    model.removeEventListeners(&listener);
    delete merger.data();
    return reached && !failed && drained && committed;
}

// The reference: one upsert per table from the attached package.
bool mergeReference(const QString &mainPath)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(
        mainPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr);
    const std::string attach = "ATTACH 'file:" + packagePath().toStdString() + "?mode=ro' AS pkg";
    bool ok = run(db, attach.c_str());
    ok = ok && run(db, "BEGIN");
    for (const Table &t : tables()) {
        std::string cols = t.key;
        std::string values = t.key;
        std::string sets;
        for (const char *c : t.updated) {
            cols += std::string(", ") + c;
            values += std::string(", ") + c;
            sets += std::string(c) + " = excluded." + c + ", ";
        }
        for (const char *c : t.insertOnly) {
            cols += std::string(", ") + c;
            values += std::string(c) == "LocalThumbnail" ? ", ''" : std::string(", ") + c;
        }
        cols += ", LastModifiedDateTime, isSynced, isDeleted";
        values += ", LastModifiedDateTime, 0, isDeleted";
        sets += "LastModifiedDateTime = excluded.LastModifiedDateTime, isSynced = 1, "
                "isDeleted = excluded.isDeleted";
        const std::string sql = std::string("INSERT INTO main.") + t.name + " (" + cols
            + ") SELECT " + values + " FROM pkg." + t.name + " WHERE true ON CONFLICT(" + t.key
            + ") DO UPDATE SET " + sets;
        ok = ok && run(db, sql.c_str());
    }
    ok = ok && run(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

void runPair(benchmark::State &state, int packageRows, int localRows)
{
    // Keys: the package's rows for the main fixtures of kLocalRows, above
    // every package size for the large ones, negative for the packages.
    const int mainKey = packageRows + (localRows == kLocalRows ? 0 : 1000000);
    const QString main = BenchDatabase::cachedFixture(
        mainKey, [packageRows, localRows](int) { return mainFixture(packageRows, localRows); });
    const QString package
        = BenchDatabase::cachedFixture(-packageRows, [](int key) { return packageFixture(-key); });
    if (main.isEmpty() || package.isEmpty() || !placeShareRow()) {
        state.SkipWithError("fixture");
        return;
    }
    QDir().mkpath(QFileInfo(packagePath()).absolutePath());
    QFile::remove(packagePath());
    QFile::copy(package, packagePath());
    const QString referenceMain = BenchDatabase::workDir().filePath(QStringLiteral("ref.sqlite"));
    bool oursOk = true;
    bool refOk = true;
    double uiBlock = 0;
    PairedTiming::Options options;
    options.beforeOurs = [&] { BenchDatabase::placeMainDatabase(main); };
    options.beforeReference = [&] {
        QFile::remove(referenceMain);
        QFile::copy(main, referenceMain);
    };
    PairedTiming::compare(
        state, [&] { oursOk = mergeOurs(uiBlock) && oursOk; },
        [&] { refOk = mergeReference(referenceMain) && refOk; }, options);
    if (!keepMergedIn.isEmpty()) {
        DatabaseConnectionManager::destroyInstance();
        const QString kept
            = QDir(keepMergedIn)
                  .filePath(QStringLiteral("merged_%1_%2.sqlite").arg(packageRows).arg(localRows));
        QFile::remove(kept);
        QFile::copy(DatabaseConnectionManager::mainDatabasePath(), kept);
    }
    state.counters["package_rows"] = packageRows;
    state.counters["local_rows"] = localRows;
    state.counters["ui_block_ms"] = uiBlock * 1e3;
    if (!oursOk || !refOk)
        state.SkipWithError(oursOk ? "the reference failed" : "the merge did not reach its end");
}

} // namespace

int main(int argc, char **argv)
{
    BenchDatabase::useWorkDirAsHome();
    BenchDatabase::startSqliteAsTheAppDoes();
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--row-by-row")
            MergeSharedDatabase::setSetBasedFrom(std::numeric_limits<int>::max());
        else if (arg.rfind("--keep-merged=", 0) == 0)
            keepMergedIn = QString::fromStdString(arg.substr(std::strlen("--keep-merged=")));
        else
            args.push_back(argv[i]);
    }
    argc = int(args.size());
    args.push_back(nullptr);
    argv = args.data();
    QCoreApplication app(argc, argv);
    const auto add = [](const std::string &name, int rows, int localRows) {
        auto *b = PairedTiming::paired(benchmark::RegisterBenchmark(name.c_str(),
            [rows, localRows](benchmark::State &state) { runPair(state, rows, localRows); }));
        b->Unit(benchmark::kMillisecond)->Iterations(1);
    };
    for (int rows : { 10, 1000, 10000, 50000 })
        add("merge/" + std::to_string(rows), rows, kLocalRows);
    add("into_large/100", 100, kLargeLocalRows);
    const int rc = PairedTiming::runBenchmarks(argc, argv,
        "ours = MergeSharedDatabase from the start to the filing and the commit; ref = ATTACH "
        "read-only + INSERT ... ON CONFLICT DO UPDATE per table of the columns the merge writes, "
        "one "
        "transaction, bare sqlite3");
    DatabaseConnectionManager::destroyInstance();
    return rc;
}
