// The keyword search over every scope, signed in, through NewSearchDAO from
// getSearchResult to its one answer, for a rare and a common word; and the
// colour search and the colour counts. Each against the same statements on
// bare sqlite3 handles in the same run: the DAO's statements are traced on an
// untimed call, split by the file they ran on (the contacts read the alert
// file), prepared once and replayed; the to-do item statement is replayed
// once per list found, as the DAO runs it.
//
// 100,000 rows of every kind: notes (each with one attachment, the six
// kinds in turn, and an event or a reminder), notebooks, to-do lists of two
// items, clues and phone-book rows. The rare word is in one row of 10,000 of
// each kind, the common word in one of ten. Notes take eight colours in
// turn; the colour search asks for two of them.

#include "BenchDatabase.h"
#include "PairedTiming.h"
#include "StatementTrace.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/DataModel/Search/NewSearchDAO.h"

#include <QCoreApplication>
#include <QObject>
#include <benchmark/benchmark.h>
#include <functional>
#include <sqlite3.h>

namespace {

using BenchDatabase::Inserter;
using BenchDatabase::run;

constexpr int kRows = 100000;
constexpr int kColours = 8;
constexpr const char *kKinds[] = { "QuickNote", "PICTURE", "VIDEO", "VOICE", "FILE", "Weblink" };

// The title of row i of a kind: the rare word in one of 10,000, the common
// one in one of ten.
QByteArray titleOf(const char *what, int i)
{
    QByteArray t = QByteArray(what) + " " + QByteArray::number(i);
    if (i % 10000 == 7)
        t += " quokka";
    if (i % 10 == 3)
        t += " errand";
    return t;
}

QByteArray stampOf(int i)
{
    const qint64 minutes = 5'000'000 - i;
    return QStringLiteral("%1-%2-%3 %4:%5:00.000")
        .arg(2015 + minutes / 525600 % 10)
        .arg(minutes / 43200 % 12 + 1, 2, 10, QChar('0'))
        .arg(minutes / 1440 % 28 + 1, 2, 10, QChar('0'))
        .arg(minutes / 60 % 24, 2, 10, QChar('0'))
        .arg(minutes % 60, 2, 10, QChar('0'))
        .toLatin1();
}

void fillMain(sqlite3 *db)
{
    run(db, "BEGIN");
    {
        Inserter notebook(db, R"(INSERT INTO Notebook (UBookID, NotebookTitle, CreatedDateTime,
            LastModifiedDateTime) VALUES (?1, ?2, ?3, ?3))");
        Inserter note(db, R"(INSERT INTO Notes (UNoteID, NoteTitle, ColorCode, CreatedDateTime,
            LastModifiedDateTime) VALUES (?1, ?2, ?3, ?4, ?4))");
        Inserter link(db, R"(INSERT INTO NotebookXReference (UXReferenceID, UBookID, UNoteID,
            LastModifiedDateTime) VALUES (?1, ?2, ?3, ?4))");
        Inserter item(db, R"(INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID,
            AttachmentType, AttachmentTitle, OriginalFileName, FileName, CreatedDateTime,
            LastModifiedDateTime) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?6))");
        Inserter event(db, R"(INSERT INTO EventReminder (UEventReminderID, UNoteID,
            EventReminderType, EventReminderTitle, StartDate, CreatedDateTime,
            LastModifiedDateTime) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?5))");
        Inserter todo(db, R"(INSERT INTO Todo (UTodoID, UNoteID, TodoTitle, CreatedDateTime,
            LastModifiedDateTime) VALUES (?1, ?2, ?3, ?4, ?4))");
        Inserter todoItem(db, R"(INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle,
            TodoItemTypeID, CreatedDateTime, LastModifiedDateTime) VALUES (?1, ?2, ?3, ?4, ?5, ?5))");
        Inserter clue(db, R"(INSERT INTO NoteRecommendation (URecommendationID, UNoteID,
            RecommendationType, Title, Description, Url, LastModifiedDateTime)
            VALUES (?1, ?2, 'Web', ?3, 'A page about things', 'https://example.org/', ?4))");
        for (int i = 0; i < kRows; ++i) {
            const QByteArray n = QByteArray::number(i);
            const QByteArray id = "N" + n;
            const QByteArray stamp = stampOf(i);
            notebook.text(1, "B" + n);
            notebook.text(2, titleOf("Book", i));
            notebook.text(3, stamp);
            notebook.step();
            note.text(1, id);
            note.text(2, titleOf("Note", i));
            note.integer(3, 0x100000 + i % kColours);
            note.text(4, stamp);
            note.step();
            link.text(1, "X" + n);
            link.text(2, "B" + QByteArray::number(i % 1000));
            link.text(3, id);
            link.text(4, stamp);
            link.step();
            item.text(1, "A" + n);
            item.text(2, id);
            item.text(3, kKinds[i % 6]);
            item.text(4, titleOf("Item", i));
            item.text(5, "file" + n + ".bin");
            item.text(6, stamp);
            item.step();
            event.text(1, "E" + n);
            event.text(2, id);
            event.text(3, i % 2 ? "Reminder" : "Event");
            event.text(4, titleOf("Meeting", i));
            event.text(5, stamp);
            event.step();
            todo.text(1, "T" + n);
            todo.text(2, id);
            todo.text(3, titleOf("List", i));
            todo.text(4, stamp);
            todo.step();
            for (int k = 0; k < 2; ++k) {
                todoItem.text(1, "T" + n + "_" + QByteArray::number(k));
                todoItem.text(2, "T" + n);
                todoItem.text(3, "Buy milk");
                todoItem.integer(4, 1 + k);
                todoItem.text(5, stamp);
                todoItem.step();
            }
            clue.text(1, "R" + n);
            clue.text(2, id);
            clue.text(3, titleOf("Clue", i));
            clue.text(4, stamp);
            clue.step();
        }
    }
    run(db, "COMMIT");
    run(db, "ANALYZE");
}

bool fillAlert()
{
    if (!BenchDatabase::createAlertDatabase())
        return false;
    sqlite3 *db = nullptr;
    sqlite3_open(DatabaseConnectionManager::alertDatabasePath().toUtf8().constData(), &db);
    bool ok = run(db, "BEGIN");
    {
        Inserter row(db, R"(INSERT INTO PhoneBook (ID, Name, Email, EmailType, AddedOn, isuser)
            VALUES (?1, ?2, ?3, 'home', '2024-06-01 10:00:00', 0))");
        Inserter buddy(db, R"(INSERT INTO TOVRAContacts (EmailID, Name, Status)
            VALUES (?1, 'Buddy', 1))");
        for (int i = 0; i < kRows; ++i) {
            const QByteArray email = "person" + QByteArray::number(i) + "@example.org";
            row.text(1, QByteArray::number(i));
            row.text(2, titleOf("Person", i));
            row.text(3, email);
            row.step();
            if (i % 100 == 0) {
                buddy.text(1, email);
                buddy.step();
            }
        }
    }
    ok = ok && run(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

bool useFixture()
{
    static bool ready = false;
    if (ready)
        return true;
    const QString fixture = BenchDatabase::buildFromSchema(
        QStringLiteral("search.sqlite"), [](sqlite3 *db) { fillMain(db); });
    ready = BenchDatabase::placeMainDatabase(fixture) && fillAlert();
    return ready;
}

struct Heard
{
    int rows = -1;
    bool done = false;
    int errors = 0;
};

void listen(QObject *owner, Heard &heard)
{
    auto &bus = TovraEvent::getInstance();
    auto onAnswer = [&heard](const TovraAbstractEvent &e) {
        const auto *d = e.dataAs<OptionDataClass>();
        if (!d
            || (d->Action != NewSearchDAO::SHOW_SEARCH_RESULTS
                && d->Action != NewSearchDAO::SET_COLOR_COUNT))
            return;
        heard.rows = int(d->resultArr.size());
        heard.done = true;
    };
    bus.addEventListener(TovraEvent::TOVRA_EVENT, owner, onAnswer);
    bus.addEventListener(TovraEvent::TIME_EVENT, owner, onAnswer);
    bus.addEventListener(TovraEvent::ON_ERROR, owner, [&heard](const TovraAbstractEvent &) {
        ++heard.errors;
        heard.done = true;
    });
}

// One operation, waited for on the event loop; its number of rows, or -1.
int once(Heard &heard, const std::function<void()> &start)
{
    heard = Heard {};
    start();
    while (!heard.done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return heard.errors ? -1 : heard.rows;
}

// Rows the bare side must count: the answer's rows, less the to-do items
// (the item statements' rows are read but belong to their lists).
void runPair(benchmark::State &state, const std::function<void()> &start, const char *rowColumn,
    int expectedRows)
{
    if (!useFixture()) {
        state.SkipWithError("fixture");
        return;
    }
    AppModel &model = AppModel::getInstance();
    model.gcmRegisteredEmailID = QStringLiteral("me@example.org");
    for (bool AppModel::*f : { &AppModel::srchAll, &AppModel::srchNotebook, &AppModel::srchNote,
             &AppModel::srchContext, &AppModel::srchQuickText, &AppModel::srchEvent,
             &AppModel::srchReminder, &AppModel::srchTodo, &AppModel::srchRecommendation,
             &AppModel::srchFile, &AppModel::srchPicture, &AppModel::srchAudio,
             &AppModel::srchVideo, &AppModel::srchWeblink })
        model.*f = true;
    QObject listener;
    Heard heard;
    listen(&listener, heard);

    once(heard, start); // opens the connections and fills the statement caches
    StatementTrace::startRecording();
    const int rows = once(heard, start);
    const std::vector<StatementTrace::Traced> traced = StatementTrace::stopRecording();
    if (rows != expectedRows) {
        state.SkipWithError("the DAO did not bring the rows seeded");
        return;
    }
    const std::string mainPath = DatabaseConnectionManager::mainDatabasePath().toStdString();
    const std::string alertPath = DatabaseConnectionManager::alertDatabasePath().toStdString();
    const auto onMain = StatementTrace::onFile(traced, mainPath);
    const auto onAlert = StatementTrace::onFile(traced, alertPath);

    sqlite3 *main = nullptr;
    sqlite3 *alert = nullptr;
    sqlite3_open_v2(mainPath.c_str(), &main, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open_v2(alertPath.c_str(), &alert, SQLITE_OPEN_READONLY, nullptr);
    {
        StatementTrace::Replay bareMain(main, onMain, rowColumn);
        StatementTrace::Replay bareAlert(alert, onAlert, rowColumn);
        const bool withAlert = !onAlert.empty();
        auto bare = [&] {
            const int m = bareMain.run();
            const int a = withAlert ? bareAlert.run() : 0;
            return m >= 0 && a >= 0 && m + a == expectedRows;
        };
        if (!bareMain.isValid() || (withAlert && !bareAlert.isValid()) || !bare()) {
            state.SkipWithError("the bare replay does not run the DAO's statements");
        } else {
            bool oursOk = true;
            bool bareOk = true;
            PairedTiming::Options options;
            options.countUiCpu = true;
            PairedTiming::compare(
                state, [&] { oursOk = once(heard, start) == expectedRows && oursOk; },
                [&] { bareOk = bare() && bareOk; }, options);
            state.counters["statements"] = double(traced.size());
            state.counters["rows"] = double(expectedRows);
            if (!oursOk || !bareOk)
                state.SkipWithError("a side lost an answer");
        }
    }
    sqlite3_close(main);
    sqlite3_close(alert);
}

// Rows of each kind holding a word: the rare one in 10 rows of every kind,
// the common one in 10,000. Seven kinds of rows (notes, attachments, events
// and reminders, notebooks, to-do lists, clues, contacts), each 100,000.
constexpr int kRareRows = 7 * (kRows / 10000);
constexpr int kCommonRows = 7 * (kRows / 10);

void BM_Keyword(benchmark::State &state)
{
    const bool rare = state.range(0) == 0;
    const QString word = rare ? QStringLiteral("quokka") : QStringLiteral("errand");
    // Every row of a search carries AttachmentType; the to-do items do not.
    runPair(
        state, [word] { NewSearchDAO().getSearchResult(word); }, "AttachmentType",
        rare ? kRareRows : kCommonRows);
}

void BM_Colour(benchmark::State &state)
{
    const QVariantList colours {
        QVariantMap { { "color", 0x100000 }, { "status", true } },
        QVariantMap { { "color", 0x100001 }, { "status", false } },
        QVariantMap { { "color", 0x100003 }, { "status", true } },
    };
    runPair(
        state, [colours] { NewSearchDAO().getNotesByColor(colours); }, "UNoteID",
        2 * kRows / kColours);
}

void BM_ColourCounts(benchmark::State &state)
{
    runPair(
        state, [] { NewSearchDAO().getNotesColorInfo(); }, "count", kColours);
}

} // namespace

int main(int argc, char **argv)
{
    BenchDatabase::useWorkDirAsHome();
    StatementTrace::install();
    QCoreApplication app(argc, argv);
    PairedTiming::paired(benchmark::RegisterBenchmark("KeywordRare", BM_Keyword))
        ->Arg(0)
        ->Unit(benchmark::kMillisecond);
    PairedTiming::paired(benchmark::RegisterBenchmark("KeywordCommon", BM_Keyword))
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
    PairedTiming::paired(benchmark::RegisterBenchmark("Colour", BM_Colour))
        ->Unit(benchmark::kMillisecond);
    PairedTiming::paired(benchmark::RegisterBenchmark("ColourCounts", BM_ColourCounts))
        ->Unit(benchmark::kMillisecond);
    const int rc = PairedTiming::runBenchmarks(argc, argv,
        "ours = NewSearchDAO from the call to its answer (keyword search over every scope, "
        "signed in; colour search of two colours; colour counts), on the event loop; "
        "reference = the statements it ran, replayed on bare sqlite3 handles, prepared once");
    DatabaseConnectionManager::destroyInstance();
    return rc;
}
