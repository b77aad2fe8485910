// A note of 200 items of every kind: its items read for the editor
// (NotesDAO::getNoteItems until its answer) and its delete cascade
// (NotesDAO::deleteNote until the alarm refresh's "GetAlerts"), each
// against the same statements on a bare sqlite3 handle in the same run.
//
// The bare side runs what the DAO ran: its statements and values are traced
// on an untimed call, prepared once on a handle of the benchmark's own and
// replayed (the refresh's hand-off and the share-history statements on the
// alert database). The reading waits NOTE_ITEMS_PAUSE_MS between its first
// and second read on purpose; "ratio" includes that pause, "work_ratio"
// leaves it out.
//
// The delete is put back before every run of either side, untimed, from
// copies of the note's rows kept in the fixture.
//
// Items: 40 events and reminders (each with an alarm), 20 to-do lists of 3
// entries, 100 attachments (quick texts, pictures, videos, recordings,
// files, links), 40 clues; every other row synced.

#include "BenchDatabase.h"
#include "PairedTiming.h"
#include "StatementTrace.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/AlertSchema.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/DataModel/NotesDAO.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <functional>
#include <sqlite3.h>

namespace {

using BenchDatabase::Inserter;
using BenchDatabase::run;

// Two benchmarks share the fixture and the AppModel instance and take the same path: place the
// fixture, register a listener that counts answers, run the DAO once to warm up and once under
// StatementTrace, then replay the recording on the handles in Bare. The DAO answers through
// events, so each of its calls is followed by waitUntil, which runs the event loop until the count
// moves. Before anything is timed, both sides must reach a known result, a row count for the
// reading and no live items for the delete, or the benchmark ends with an error. The delete
// changes the file, so restore has to run between two deletes.
const char *const kNote = "N1";
// The tables the cascade changes, kept whole as keep_<table>.
const char *const kTables[]
    = { "Notes", "NotebookXReference", "NoteAttachment", "NoteRecommendation", "EventReminder",
          "Alerts", "Todo", "ToDoItems", "NoteTags", "EventReminderTags", "TodoItemTags" };

// Day and hour together differ for every i below 672 (28 days by 24 hours), so the 200 items,
// numbered 0 to 199 across the kinds, get 200 different stamps. For i = 61 the day is 1 + 5, the
// hour 2 and the minute 1: "2025-05-06 02:01:00.000". Stamps do not rise with i: 28 falls on day 1
// at 01:28, before 1 on day 2, so sorting by time mixes the kinds.
QByteArray stamp(int i)
{
    return QStringLiteral("2025-05-%1 %2:%3:00.000")
        .arg(1 + i % 28, 2, 10, QChar('0'))
        .arg(i / 28 % 24, 2, 10, QChar('0'))
        .arg(i % 60, 2, 10, QChar('0'))
        .toLatin1();
}

// Writes the single note first, then its items kind by kind, and copies the tables last, so that
// the copies hold every row. The counts here are the ones BM_NoteItems checks against.
void fillFixture(sqlite3 *db)
{
    run(db, R"(INSERT INTO Notebook (UBookID, NotebookTitle, CreatedDateTime,
        LastModifiedDateTime) VALUES ('1', 'TOVRA Notebook', '2015-01-01 00:00:00.000',
        '2015-01-01 00:00:00.000'))");
    // One transaction for all the inserts spares SQLite a commit per row.
    run(db, "BEGIN");
    {
        Inserter note(db, R"(INSERT INTO Notes (UNoteID, NoteTitle, CreatedDateTime,
            LastModifiedDateTime, isSynced) VALUES (?1, 'Note', ?2, ?2, 1))");
        note.text(1, kNote);
        note.text(2, stamp(0));
        note.step();
        run(db, R"(INSERT INTO NotebookXReference (UXReferenceID, UBookID, UNoteID,
            LastModifiedDateTime, isSynced) VALUES ('X1', '1', 'N1', '2025-05-01', 1))");
        run(db, R"(INSERT INTO NoteTags (UNoteTagsID, UNoteID, UTagID, LastModifiedDateTime,
            isSynced) VALUES ('NT1', 'N1', 'TG', '2025-05-01', 1))");
        Inserter event(db, R"(INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID,
            EventReminderType, EventReminderTitle, StartDate, FrequencyID, Alert,
            CreatedDateTime, LastModifiedDateTime, isSynced)
            VALUES (?1, 'N1', '', ?2, 'Dentist', '2025-06-20 08:00:00.000', 1, 1, ?3, ?3, ?4))");
        Inserter alarm(db, R"(INSERT INTO Alerts (UAlertID, UEventReminderID, EventReminderType,
            OnDate, RemindAt, FrequencyID, FrequencyValue, Status, isSynced, isDeleted)
            VALUES (?1, ?2, ?3, '2025-06-20 07:55:00.000', '2025-06-20 07:55:00.000', 1, 0,
            'Active', ?4, 0))");
        Inserter eventTag(db, R"(INSERT INTO EventReminderTags (UEventReminderTagsID,
            UEventReminderID, UTagID, LastModifiedDateTime, isSynced)
            VALUES (?1, ?2, 'TG', '2025-05-01', ?3))");
        // Each pass writes one event with its alarm and tag link, tied together by the id: i = 3
        // gives event "E3", alarm "AE3" and tag link "LE3".
        for (int i = 0; i < 40; ++i) {
            const QByteArray id = "E" + QByteArray::number(i);
            // The same parity sets type and isSynced, so the 20 rows of type Reminder are the
            // synced ones and the 20 of type Event are not.
            const QByteArray type = i % 2 ? "Reminder" : "Event";
            event.text(1, id);
            event.text(2, type);
            event.text(3, stamp(i));
            event.integer(4, i % 2);
            event.step();
            alarm.text(1, "A" + id);
            alarm.text(2, id);
            alarm.text(3, type);
            alarm.integer(4, i % 2);
            alarm.step();
            eventTag.text(1, "L" + id);
            eventTag.text(2, id);
            eventTag.integer(3, i % 2);
            eventTag.step();
        }
        Inserter todo(db, R"(INSERT INTO Todo (UTodoID, UNoteID, TodoTitle, StartDate,
            CreatedDateTime, LastModifiedDateTime, isSynced)
            VALUES (?1, 'N1', 'Shopping', '2025-06-20 00:00:00.000', ?2, ?2, ?3))");
        Inserter entry(db, R"(INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle,
            TodoItemTypeID, Status, CreatedDateTime, LastModifiedDateTime, isSynced)
            VALUES (?1, ?2, 'Milk', ?3, 0, ?4, ?4, ?5))");
        Inserter todoTag(db, R"(INSERT INTO TodoItemTags (UTodoItemTagsID, UTodoItemID, UTagID,
            LastModifiedDateTime, isSynced) VALUES (?1, ?2, 'TG', '2025-05-01', ?3))");
        for (int i = 0; i < 20; ++i) {
            const QByteArray id = "T" + QByteArray::number(i);
            todo.text(1, id);
            // Continues the stamp numbers after the 40 events: the lists take 40 to 59, the
            // attachments 60 to 159 and the clues 160 to 199. A changed count in one loop needs
            // the later offsets moved too, or stamps repeat.
            todo.text(2, stamp(40 + i));
            todo.integer(3, i % 2);
            todo.step();
            for (int e = 0; e < 3; ++e) {
                entry.text(1, id + "-" + QByteArray::number(e));
                entry.text(2, id);
                entry.integer(3, 1 + e);
                entry.text(4, stamp(40 + i));
                // Of the entries 0, 1 and 2 only the middle one is synced, whatever its list is.
                // All three carry their list's stamp.
                entry.integer(5, e % 2);
                entry.step();
            }
            todoTag.text(1, "L" + id);
            todoTag.text(2, id);
            todoTag.integer(3, i % 2);
            todoTag.step();
        }
        Inserter item(db, R"(INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID,
            AttachmentType, AttachmentTitle, OriginalFileName, FileName, ItemSize,
            CreatedDateTime, LastModifiedDateTime, isSynced)
            VALUES (?1, 'N1', ?2, 'A title of some length for the item', ?3, ?3, ?4, ?5, ?5, ?6))");
        const char *const types[] = { "QuickNote", "PICTURE", "VIDEO", "VOICE", "FILE", "Weblink" };
        for (int i = 0; i < 100; ++i) {
            const QByteArray id = "I" + QByteArray::number(i);
            item.text(1, id);
            // 100 items over 6 types give the first four types 17 rows and the last two 16. Since
            // 6 is even, i % 6 and i % 2 share their parity, so PICTURE, VOICE and Weblink rows
            // are always synced and the others never.
            item.text(2, types[i % 6]);
            item.text(3, id + ".jpg");
            item.integer(4, 1000 * i);
            item.text(5, stamp(60 + i));
            item.integer(6, i % 2);
            item.step();
        }
        Inserter clue(db, R"(INSERT INTO NoteRecommendation (URecommendationID, UNoteID,
            RecommendationType, Title, Description, Url, LastModifiedDateTime, isSynced)
            VALUES (?1, 'N1', 'Web', 'A clue', 'What the clue says about it', 'https://x.test',
            ?2, ?3))");
        for (int i = 0; i < 40; ++i) {
            clue.text(1, "R" + QByteArray::number(i));
            clue.text(2, stamp(160 + i));
            clue.integer(3, i % 2);
            clue.step();
        }
        // CREATE TABLE AS takes over columns and rows in order, but no indexes or constraints. The
        // same column order is what lets restore copy back with a plain SELECT *.
        for (const char *table : kTables)
            run(db,
                QByteArray("CREATE TABLE keep_")
                    .append(table)
                    .append(" AS SELECT * FROM ")
                    .append(table)
                    .constData());
    }
    run(db, "COMMIT");
}

// Both benchmarks call this first; the work is done once per process. After a failure the flag
// stays false, so the next caller tries again.
bool placeFixture()
{
    static bool placed = false;
    if (placed)
        return true;
    const QString fixture = BenchDatabase::cachedFixture(200, [](int) {
        return BenchDatabase::buildFromSchema(
            QStringLiteral("noteitems.sqlite"), [](sqlite3 *db) { fillFixture(db); });
    });
    if (!BenchDatabase::placeMainDatabase(fixture))
        return false;
    const bool ok = BenchDatabase::createAlertDatabase();
    placed = ok;
    return ok;
}

// Puts the note back as the fixture had it.
void restore(sqlite3 *db)
{
    // A single transaction keeps other connections from seeing the tables half filled.
    run(db, "BEGIN");
    // Only tables named in kTables are put back, and only in the main database. If the cascade
    // comes to change another table there, it must be added to the list, or each run starts from
    // what the last one left.
    for (const char *table : kTables) {
        // Emptying the whole table removes changed and newly added rows alike, and leaves no old
        // keys for the insert to collide with.
        run(db, QByteArray("DELETE FROM ").append(table).constData());
        run(db,
            QByteArray("INSERT INTO ")
                .append(table)
                .append(" SELECT * FROM keep_")
                .append(table)
                .constData());
    }
    run(db, "COMMIT");
}

// The condition is tested before each wait, so an answer that is already in returns at once. There
// is no time limit: the condition must come true through an event handled on this thread, or the
// loop does not end.
void waitUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The paths are read on construction, so placeFixture must have run before. A Replay on these
// handles has to be gone before the destructor runs, because sqlite3_close refuses to close a
// handle with unfinalized statements.
struct Bare
{
    sqlite3 *main = nullptr;
    sqlite3 *alert = nullptr;
    Bare()
    {
        sqlite3_open(DatabaseConnectionManager::mainDatabasePath().toUtf8().constData(), &main);
        sqlite3_open(DatabaseConnectionManager::alertDatabasePath().toUtf8().constData(), &alert);
        // The DAO has its own connection to the same file, and this handle writes to it in restore
        // and in the delete replay. It waits up to 5 seconds for a lock instead of failing at
        // once.
        sqlite3_busy_timeout(main, 5000);
    }
    ~Bare()
    {
        sqlite3_close(main);
        sqlite3_close(alert);
    }
};

void BM_NoteItems(benchmark::State &state)
{
    if (!placeFixture()) {
        state.SkipWithError("fixture");
        return;
    }
    // getNoteItems takes no id, so the note is named here before the first call.
    AppModel::getInstance().noteID = QString::fromLatin1(kNote);
    QObject listener;
    int answers = 0;
    int rows = 0;
    // The handler writes to this function's locals by reference. Other traffic on the same event
    // type is filtered out by its Action, so only item answers count.
    TovraEvent::getInstance().addEventListener(
        TovraEvent::TOVRA_EVENT, &listener, [&](const TovraAbstractEvent &e) {
            const auto *d = e.dataAs<OptionDataClass>();
            if (!d || d->Action != NotesDAO::SHOW_ALL_ITEMS)
                return;
            rows = int(d->resultArrAll.size());
            ++answers;
        });
    auto dao = [&] {
        // The target is fixed before the call, so even an answer given during the call is counted.
        // The wait tests for equality, so each call must bring exactly one answer: two handled in
        // one pass of the loop would step over the target.
        const int asked = answers + 1;
        NotesDAO().getNoteItems();
        waitUntil([&] { return answers == asked; });
        return rows;
    };
    dao(); // opens the connection and fills its statement cache
    // Recording starts after the warm-up call, which keeps whatever opening the connection runs
    // out of the replay.
    StatementTrace::startRecording();
    const int items = dao();
    const auto traced = StatementTrace::stopRecording();
    Bare bare;
    {
        // Rows counted by the column every item row has.
        StatementTrace::Replay replay(bare.main, traced, "isDeleted");
        // An invalid replay yields -1, which fails the row check below. The expected 200 is 40 +
        // 20 + 100 + 40 items, and the 60 are 20 lists of 3 entries.
        const int bareRows = replay.isValid() ? replay.run() : -1;
        // The bare count holds the to-do entries too (60).
        if (items != 200 || bareRows != 200 + 60) {
            state.SkipWithError("the bare replay does not bring the DAO's items");
        } else {
            PairedTiming::Options options;
            options.countUiCpu = true;
            const auto totals = PairedTiming::compare(
                state, [&] { dao(); }, [&] { replay.run(); }, options);
            // The pause occurs once per iteration, so it is taken off n times. If 10 iterations
            // took 0.7 s with a pause of 50 ms and the reference took 0.1 s, the result would be
            // (0.7 - 0.5) / 0.1 = 2.
            const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
            if (totals.referenceSeconds > 0)
                state.counters["work_ratio"]
                    = (totals.oursSeconds - n * NotesDAO::NOTE_ITEMS_PAUSE_MS / 1000.0)
                    / totals.referenceSeconds;
            state.counters["items"] = items;
            state.counters["statements"] = double(traced.size());
        }
    }
}

void BM_DeleteCascade(benchmark::State &state)
{
    if (!placeFixture()) {
        state.SkipWithError("fixture");
        return;
    }
    // Clears the id that BM_NoteItems, registered first, leaves in the shared AppModel.
    AppModel::getInstance().noteID = QString();
    QObject listener;
    int refreshes = 0;
    AppModel::getInstance().addEventListener(
        AppModelEvent::GET_ALERTS, &listener, [&](const AppModelEvent &) { ++refreshes; });
    Bare bare;
    auto dao = [&] {
        const int asked = refreshes + 1;
        NotesDAO().deleteNote(QString::fromLatin1(kNote), 1);
        waitUntil([&] { return refreshes == asked; });
    };
    // Counts live rows in three of the changed tables. A row flagged as deleted and a row removed
    // count the same, so 0 means the items are gone either way.
    const auto left = [&] {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(bare.main,
            "SELECT (SELECT COUNT(*) FROM NoteAttachment WHERE isDeleted = 0) + (SELECT "
            "COUNT(*) FROM EventReminder WHERE isDeleted = 0) + (SELECT COUNT(*) FROM Todo "
            "WHERE isDeleted = 0)",
            -1, &st, nullptr);
        sqlite3_step(st);
        const int n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return n;
    };
    dao();
    restore(bare.main);
    StatementTrace::startRecording();
    dao();
    auto traced = StatementTrace::stopRecording();
    // Has to be read before the restore below, which brings the rows back.
    const bool daoEmptied = left() == 0;
    std::vector<StatementTrace::Traced> onMain, onAlert;
    // Each statement goes to the database it ran on, told by the table names in its text. Order is
    // kept within each list but not between the two.
    for (auto &t : traced)
        (t.sql.find("ADBAlerts") != std::string::npos
                    || t.sql.find("ShareHistory") != std::string::npos
                ? onAlert
                : onMain)
            .push_back(std::move(t));
    // The traced delete emptied the note; without this the replay would be checked on rows that
    // are already deleted.
    restore(bare.main);
    {
        StatementTrace::Replay replay(bare.main, onMain, "UEventReminderID");
        StatementTrace::Replay replayAlert(bare.alert, onAlert, "UEventReminderID");
        // The && chain also sets the order: nothing runs unless both replays are valid, and left()
        // looks only after both have run.
        const bool valid = replay.isValid() && replayAlert.isValid() && replay.run() >= 0
            && replayAlert.run() >= 0 && left() == 0;
        if (!daoEmptied || !valid) {
            state.SkipWithError("the bare replay does not delete what the DAO deletes");
        } else {
            PairedTiming::Options options;
            options.countUiCpu = true;
            // Each side consumes the note, so both hooks restore it; otherwise every run after the
            // first would delete nothing.
            options.beforeOurs = [&] { restore(bare.main); };
            options.beforeReference = [&] { restore(bare.main); };
            PairedTiming::compare(
                state, dao,
                [&] {
                    replay.run();
                    replayAlert.run();
                },
                options);
            // The elements were moved out above, but the vector keeps its length, so this still
            // counts the statements of both databases.
            state.counters["statements"] = double(traced.size());
        }
    }
}

} // namespace

// Registering only lists the benchmarks; they run inside runBenchmarks, after the home folder and
// the trace are set up and with the application object that waitUntil needs in place.
int main(int argc, char **argv)
{
    BenchDatabase::startSqliteAsTheAppDoes();
    BenchDatabase::useWorkDirAsHome();
    StatementTrace::install();
    QCoreApplication app(argc, argv);
    PairedTiming::paired(benchmark::RegisterBenchmark("NoteItems", BM_NoteItems))
        ->Unit(benchmark::kMillisecond);
    PairedTiming::paired(benchmark::RegisterBenchmark("DeleteCascade", BM_DeleteCascade))
        ->Unit(benchmark::kMillisecond);
    const int rc = PairedTiming::runBenchmarks(argc, argv,
        "ours = NotesDAO until its answer (ui_cpu_ms: the UI thread's CPU); reference = the "
        "statements it ran, replayed on a bare sqlite3 handle, prepared once");
    // Done while the application object still exists, since app is destroyed only when main
    // returns.
    DatabaseConnectionManager::destroyInstance();
    return rc;
}
