// The share package of one note from a ~50 MB main database: the copy
// (SharePackageCopy, backup API on a worker) and the build (ShareDAO's
// pruning chain on the package's asynchronous connection, to its compaction)
// from the call to the hand-over to the upload, against the same work on a
// bare sqlite3 handle on the calling thread:
//   backup       sqlite3_backup of the main database, then the statements
//                the build ran (traced on an untimed run, replayed with
//                their values), VACUUM last
//   vacuum_into  VACUUM INTO in place of the backup, then the same
//
// Ours includes the build's fixed 200 ms start delay. One repetition of one
// iteration unless the command line asks for more. --notes=N builds the main
// database of N notes in place of 8,000 (a quick run's).

#include "BenchDatabase.h"
#include "PairedTiming.h"
#include "StatementTrace.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/model/DataModel/SharePackageWork.h"
#include "com/utils/share/SharePackageCopy.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

using BenchDatabase::Inserter;
using BenchDatabase::run;

// Seeds a database, lets the app copy it and prune the copy to one note while its SQL is recorded,
// then times that path against a bare copy plus a replay of the recorded SQL. main registers one
// benchmark per way of copying; runPair places the fixture, takes the trace and hands both sides
// to PairedTiming. Both sides write the same file, ShareDAO::sharePackagePath(), so they have to
// run one after the other, each starting from a fresh copy. The note count below must have its
// final value before the first benchmark asks for the fixture.
int g_notes = 8000; // about 50 MB; --notes=N
// Equals id("N", 0), the key fill() gives its first note, so it exists for any note count of at
// least one.
const QByteArray kSharedNote = "N00000";

// Pads to five digits: id("AL", 42) is AL00042. Larger numbers just grow longer and are not cut,
// so keys stay distinct past 99,999.
QByteArray id(const char *prefix, int i)
{
    return QByteArray(prefix) + QByteArray::number(i).rightJustified(5, '0');
}

// Exactly the asked number of bytes: the loop overshoots and left() cuts. The seed counts up
// within the text, so filler(40, 7) is "lorem ipsum 7 lorem ipsum 8 lorem ipsum " and neighbouring
// notes get different text.
QByteArray filler(int bytes, int seed)
{
    QByteArray text;
    text.reserve(bytes);
    while (text.size() < bytes)
        text += "lorem ipsum " + QByteArray::number(seed++) + ' ';
    return text.left(bytes);
}

// Notes with an attachment, a quick text, two clues, an event with an alert
// and a tag link, and a to-do list of three items each.
void fill(sqlite3 *db)
{
    // One transaction for all the rows, as each insert would otherwise commit by itself. A note
    // brings 12 rows over its tables, so 8,000 notes make 96,000.
    run(db, "BEGIN");
    run(db, "INSERT INTO Tag (UTagID, TagName) VALUES ('T1', 'one'), ('T2', 'two')");
    Inserter note(db,
        "INSERT INTO Notes (UNoteID, NoteTitle, CreatedDateTime, "
        "LastModifiedDateTime) VALUES (?1, ?2, '2026-05-01 08:00:00.000', "
        "'2026-05-01 08:00:00.000')");
    Inserter attachment(db,
        "INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, "
        "AttachmentType, AttachmentTitle, FileName) VALUES (?1, ?2, ?3, ?4, ?5)");
    Inserter clue(db,
        "INSERT INTO NoteRecommendation (URecommendationID, UNoteID, Title, "
        "Description, Url) VALUES (?1, ?2, ?3, ?4, 'https://example.org/a/long/url')");
    Inserter event(db,
        "INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID, "
        "EventReminderTitle, StartDate, EndDate) VALUES (?1, ?2, '', ?3, "
        "'2026-07-01 10:00:00.000', '2026-07-01 11:00:00.000')");
    Inserter alert(db,
        "INSERT INTO Alerts (UAlertID, UEventReminderID, OnDate, RemindAt) VALUES "
        "(?1, ?2, '2026-07-01 00:00:00.000', '2026-07-01 09:45:00.000')");
    Inserter eventTag(db,
        "INSERT INTO EventReminderTags (UEventReminderTagsID, UEventReminderID, "
        "UTagID) VALUES (?1, ?2, 'T1')");
    Inserter todo(db, "INSERT INTO Todo (UTodoID, UNoteID, TodoTitle) VALUES (?1, ?2, ?3)");
    Inserter item(
        db, "INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle) VALUES (?1, ?2, ?3)");
    for (int i = 0; i < g_notes; ++i) {
        // Every key of a note derives from i, so child rows name their parents without a lookup:
        // alert AL00042 points at event E00042, which points at note N00042.
        const QByteArray n = id("N", i);
        note.text(1, n);
        note.text(2, "Note " + QByteArray::number(i));
        note.step();
        attachment.text(1, id("AP", i));
        attachment.text(2, n);
        attachment.text(3, "PICTURE");
        attachment.text(4, filler(300, i));
        attachment.text(5, "th_" + id("pic", i) + ".jpg");
        attachment.step();
        attachment.text(1, id("AQ", i));
        attachment.text(2, n);
        attachment.text(3, "QuickNote");
        attachment.text(4, filler(600, i));
        attachment.text(5, "");
        attachment.step();
        for (int c = 0; c < 2; ++c) {
            clue.text(1, id(c ? "RB" : "RA", i));
            clue.text(2, n);
            clue.text(3, filler(80, i + c));
            clue.text(4, filler(1100, i + c));
            clue.step();
        }
        event.text(1, id("E", i));
        event.text(2, n);
        event.text(3, filler(60, i));
        event.step();
        alert.text(1, id("AL", i));
        alert.text(2, id("E", i));
        alert.step();
        eventTag.text(1, id("ET", i));
        eventTag.text(2, id("E", i));
        eventTag.step();
        todo.text(1, id("TD", i));
        todo.text(2, n);
        todo.text(3, filler(40, i));
        todo.step();
        for (int k = 0; k < 3; ++k) {
            // The item's digit follows the list's number: note 42 has TI000420, TI000421 and
            // TI000422.
            item.text(1, id("TI", i) + QByteArray::number(k));
            item.text(2, id("TD", i));
            item.text(3, filler(50, i + k));
            item.step();
        }
    }
    run(db, "COMMIT");
}

QString fixture()
{
    // The lambda ignores the count it is handed, because fill() reads g_notes itself; the two
    // agree as long as g_notes is what is passed here.
    return BenchDatabase::cachedFixture(g_notes, [](int) {
        QFile rows(QStringLiteral(TOVRA_SOURCE_DIR "/assets/Data/seed/rows.sql"));
        const QByteArray seedRows = rows.open(QIODevice::ReadOnly) ? rows.readAll() : QByteArray();
        return BenchDatabase::buildFromSchema(QStringLiteral("main.sqlite"), [&](sqlite3 *db) {
            run(db, seedRows.constData());
            fill(db);
        });
    });
}

// Copy and build through the app, waiting on the event loop; false when the
// share ended any other way.
bool buildThroughApp(ShareDAO &dao)
{
    QEventLoop loop;
    // Set only by the build-end callback. A failed copy, a failed or cancelled share and the
    // timeout all just quit the loop and so leave it false.
    bool ok = false;
    QObject owner;
    SharePackageWork::setBuildEnd([&](ShareDAO &) {
        ok = true;
        loop.quit();
    });
    SharePackageCopy::copyMainDatabase(&owner, [&](bool copied, const QString &error) {
        if (!copied) {
            std::fprintf(stderr, "copy: %s\n", qPrintable(error));
            loop.quit();
            return;
        }
        // The build starts only once the copy has succeeded, and it goes on after this call
        // returns, so the caller's dao has to live until loop.exec() is left.
        dao.extractShareDB(QString::fromLatin1(kSharedNote));
    });
    QObject failure;
    for (const QLatin1StringView end : { ShareDAO::SHARE_FAILED, ShareDAO::SHARE_CANCELLED })
        AppModel::getInstance().addEventListener(
            end, &failure, [&loop](const AppModelEvent &) { loop.quit(); });
    // Gives up after two minutes if no ending arrives. The loop is the timer's context object, so
    // a timer left over from a finished call dies with its loop and cannot end a later one.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    return ok;
}

// The statements the build ran on the package, as SQLite saw them.
std::vector<std::string> tracedBuild()
{
    ShareDAO dao;
    StatementTrace::startRecording();
    const bool ok = buildThroughApp(dao);
    // The recording spans the copy as well as the build, so it is narrowed to the package's path,
    // the one file replay() works on.
    const auto traced = StatementTrace::onFile(
        StatementTrace::stopRecording(), ShareDAO::sharePackagePath().toStdString());
    std::vector<std::string> out;
    for (const auto &t : traced)
        out.push_back(t.expanded);
    if (!ok || out.empty())
        std::fprintf(stderr, "the build did not finish (%zu statements seen)\n", out.size());
    return out;
}

// Opens without SQLITE_OPEN_CREATE, so a bare copy must have written the package first. Order and
// repeats are kept as traced, since a statement may depend on what earlier ones left.
void replay(const std::vector<std::string> &statements)
{
    sqlite3 *package = nullptr;
    sqlite3_open_v2(ShareDAO::sharePackagePath().toUtf8().constData(), &package,
        SQLITE_OPEN_READWRITE, nullptr);
    for (const std::string &sql : statements)
        run(package, sql.c_str());
    sqlite3_close(package);
}

void bareBackup()
{
    // The last run left a pruned package here; removing it makes the backup fill a new file each
    // time.
    QFile::remove(ShareDAO::sharePackagePath());
    sqlite3 *source = nullptr;
    sqlite3 *target = nullptr;
    sqlite3_open_v2(DatabaseConnectionManager::mainDatabasePath().toUtf8().constData(), &source,
        SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open_v2(ShareDAO::sharePackagePath().toUtf8().constData(), &target,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_backup *copy = sqlite3_backup_init(target, "main", source, "main");
    // -1 copies all remaining pages in a single step, so no loop is needed.
    sqlite3_backup_step(copy, -1);
    // Has to come before the closes: sqlite3_close refuses a connection with an unfinished backup.
    sqlite3_backup_finish(copy);
    sqlite3_close(target);
    sqlite3_close(source);
}

void bareVacuumInto()
{
    // Needed for more than equal conditions: VACUUM INTO fails when its target already exists with
    // content.
    QFile::remove(ShareDAO::sharePackagePath());
    sqlite3 *source = nullptr;
    sqlite3_open_v2(DatabaseConnectionManager::mainDatabasePath().toUtf8().constData(), &source,
        SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    // The target of VACUUM INTO is an expression, so the path can be bound and needs no quoting.
    sqlite3_prepare_v2(source, "VACUUM INTO ?1", -1, &st, nullptr);
    const QByteArray path = ShareDAO::sharePackagePath().toUtf8();
    sqlite3_bind_text(st, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE)
        std::fprintf(stderr, "VACUUM INTO: %s\n", sqlite3_errmsg(source));
    sqlite3_finalize(st);
    sqlite3_close(source);
}

void runPair(benchmark::State &state, void (*copyBare)())
{
    if (!BenchDatabase::placeMainDatabase(fixture())) {
        state.SkipWithError("no fixture");
        return;
    }
    state.counters["main_mb"]
        = double(QFileInfo(DatabaseConnectionManager::mainDatabasePath()).size()) / (1 << 20);
    // Traced once, before any timing, so every reference run replays the same list.
    const std::vector<std::string> statements = tracedBuild();
    if (statements.empty()) {
        state.SkipWithError("the build did not finish");
        return;
    }
    ShareDAO dao;
    PairedTiming::compare(
        state,
        [&] {
            if (!buildThroughApp(dao))
                state.SkipWithError("the build did not finish");
        },
        [&] {
            copyBare();
            replay(statements);
        });
    // Read after the comparison, so it is the size of the package left by whichever side ran last.
    state.counters["package_kb"] = double(QFileInfo(ShareDAO::sharePackagePath()).size()) / 1024;
}

} // namespace

int main(int argc, char **argv)
{
    BenchDatabase::takeNotesOption(argc, argv, g_notes);
    BenchDatabase::startSqliteAsTheAppDoes();
    BenchDatabase::useWorkDirAsHome();
    StatementTrace::install();
    QCoreApplication app(argc, argv);
    for (const auto &[name, copyBare] : { std::pair { "package_build/backup", &bareBackup },
             std::pair { "package_build/vacuum_into", &bareVacuumInto } }) {
        // Benchmarks run later, inside runBenchmarks, when the loop's variables are gone; the
        // init-capture therefore copies the function pointer.
        auto *b = PairedTiming::paired(benchmark::RegisterBenchmark(
            name, [copyBare = copyBare](benchmark::State &state) { runPair(state, copyBare); }));
        b->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    std::vector<char *> args(argv, argv + argc);
    char once[] = "--benchmark_repetitions=1";
    // Goes right after the program name because the last occurrence of a flag wins: with
    // --benchmark_repetitions=5 on the command line, the 1 is read first and 5 holds.
    args.insert(args.begin() + 1, once);
    const int rc = PairedTiming::runBenchmarks(int(args.size()), args.data(),
        "ours = SharePackageCopy + ShareDAO::extractShareDB to the hand-over (incl. its 200 ms "
        "start delay); reference = the same copy by backup API or VACUUM INTO, then the traced "
        "statements replayed with sqlite3_exec on a bare handle");
    DatabaseConnectionManager::destroyInstance();
    return rc;
}
