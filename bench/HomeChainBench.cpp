// The home screen's chain for a signed-in user, from its start to
// "SHARED_NOTE_COUNT", at 1,000, 10,000 and 100,000 notes with 100,000
// ShareHistory rows, through HomeScreenDAO against the same statements on
// bare sqlite3 handles. The two counts run on the blocking alert connection,
// on the UI thread: "Counts" times them alone (getChatMsgCount), since what
// they cost is what the screen stalls for.
//
// As in the other database benchmarks, the bare side replays what the DAO
// ran: its statements are traced on an untimed call, split by the file they
// ran on, prepared once on a handle to an analysed copy of each file and
// replayed (the app's files carry no statistics; the copies show the plans
// SQLite picks when it has them). The DAO side
// must bring every answer of the chain and the seeded shared-note count, or
// the pair is reported as an error.
//
// Each note has a quick text; every fourth an event, every fiftieth a to-do
// list of six items and a clue. Of the ShareHistory rows a tenth are
// unread received ones, a third of those notes.

#include "BenchDatabase.h"
#include "PairedTiming.h"
#include "StatementTrace.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/HomeScreenDAO.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"

#include <QCoreApplication>
#include <QObject>
#include <QSet>
#include <benchmark/benchmark.h>
#include <functional>
#include <sqlite3.h>

namespace {

using BenchDatabase::Inserter;
using BenchDatabase::run;

constexpr int kShareRows = 100000;

QByteArray stampOf(int i)
{
    // One note a minute, back from the end of 2024.
    const qint64 minutes = 5'000'000 - i;
    return QStringLiteral("%1-%2-%3 %4:%5:00.000")
        .arg(2015 + minutes / 525600 % 10)
        .arg(minutes / 43200 % 12 + 1, 2, 10, QChar('0'))
        .arg(minutes / 1440 % 28 + 1, 2, 10, QChar('0'))
        .arg(minutes / 60 % 24, 2, 10, QChar('0'))
        .arg(minutes % 60, 2, 10, QChar('0'))
        .toLatin1();
}

void fillMain(sqlite3 *db, int notes)
{
    run(db, R"(INSERT INTO Notebook (UBookID, NotebookTitle, CreatedDateTime,
        LastModifiedDateTime) VALUES ('1', 'TOVRA Notebook', '2015-01-01 00:00:00.000',
        '2015-01-01 00:00:00.000'))");
    run(db, "BEGIN");
    {
        Inserter note(db, R"(INSERT INTO Notes (UNoteID, NoteTitle, CreatedDateTime,
            LastModifiedDateTime) VALUES (?1, ?2, ?3, ?3))");
        Inserter link(db, R"(INSERT INTO NotebookXReference (UXReferenceID, UBookID, UNoteID,
            LastModifiedDateTime) VALUES (?1, '1', ?2, ?3))");
        Inserter item(db, R"(INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID,
            AttachmentType, AttachmentTitle, CreatedDateTime, LastModifiedDateTime)
            VALUES (?1, ?2, 'QuickNote', ?3, ?4, ?4))");
        Inserter event(db, R"(INSERT INTO EventReminder (UEventReminderID, UNoteID,
            EventReminderType, EventReminderTitle, StartDate, CreatedDateTime,
            LastModifiedDateTime) VALUES (?1, ?2, 'Event', 'A meeting', ?3, ?3, ?3))");
        Inserter todo(db, R"(INSERT INTO Todo (UTodoID, UNoteID, TodoTitle, CreatedDateTime,
            LastModifiedDateTime) VALUES (?1, ?2, 'Errands', ?3, ?3))");
        Inserter todoItem(db, R"(INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle,
            CreatedDateTime, LastModifiedDateTime) VALUES (?1, ?2, 'Buy milk', ?3, ?3))");
        Inserter clue(db, R"(INSERT INTO NoteRecommendation (URecommendationID, UNoteID,
            RecommendationType, Title, Url, LastModifiedDateTime)
            VALUES (?1, ?2, 'Web', 'A page', 'https://example.org/', ?3))");
        for (int i = 0; i < notes; ++i) {
            const QByteArray id = "N" + QByteArray::number(i);
            const QByteArray stamp = stampOf(i);
            note.text(1, id);
            note.text(2, "Note " + id);
            note.text(3, stamp);
            note.step();
            link.text(1, "X" + id);
            link.text(2, id);
            link.text(3, stamp);
            link.step();
            item.text(1, id + "Q");
            item.text(2, id);
            item.text(3, "A quick text of some length for note " + id);
            item.text(4, stamp);
            item.step();
            if (i % 4 == 0) {
                event.text(1, "E" + id);
                event.text(2, id);
                event.text(3, stamp);
                event.step();
            }
            if (i % 50 == 0) {
                todo.text(1, "T" + id);
                todo.text(2, id);
                todo.text(3, stamp);
                todo.step();
                for (int k = 0; k < 6; ++k) {
                    todoItem.text(1, "T" + id + "_" + QByteArray::number(k));
                    todoItem.text(2, "T" + id);
                    todoItem.text(3, stamp);
                    todoItem.step();
                }
                clue.text(1, "R" + id);
                clue.text(2, id);
                clue.text(3, stamp);
                clue.step();
            }
        }
    }
    run(db, "COMMIT");
}

QString mainFixture(int notes)
{
    return BenchDatabase::cachedFixture(notes, [](int size) {
        return BenchDatabase::buildFromSchema(
            QStringLiteral("home%1.sqlite").arg(size), [size](sqlite3 *db) { fillMain(db, size); });
    });
}

// Unread received rows: every tenth; of those every third is a note.
constexpr int kUnreadReceived = kShareRows / 10;
constexpr int kUnreadNotes = (kUnreadReceived + 2) / 3;

bool fillAlert()
{
    if (!BenchDatabase::createAlertDatabase())
        return false;
    sqlite3 *db = nullptr;
    sqlite3_open(DatabaseConnectionManager::alertDatabasePath().toUtf8().constData(), &db);
    bool ok = run(db, "BEGIN");
    {
        Inserter row(db, R"(INSERT INTO ShareHistory (ShareHistoryID, ShareID, ByEmailID,
            ByName, ToEmailID, ShareType, NotificationType, isViewed, NoteID, NoteTitle,
            SharedOn, isDeleted) VALUES (?1, ?2, 'sam@example.org', 'Sam', 'me@example.org',
            ?3, ?4, ?5, ?6, 'A shared note', '2024-12-01 10:00:00.000', 0))");
        for (int i = 0; i < kShareRows; ++i) {
            const bool unreadReceived = i % 10 == 0;
            const bool note = unreadReceived ? (i / 10) % 3 == 0 : i % 2 == 0;
            row.text(1, "S" + QByteArray::number(i));
            row.integer(2, i);
            row.text(3, unreadReceived || i % 3 == 0 ? "RECEIVED" : "SENT");
            row.text(4, note ? "NOTE" : "MESSAGE");
            row.integer(5, unreadReceived ? 0 : 1);
            row.text(6, "N" + QByteArray::number(i));
            row.step();
        }
    }
    ok = ok && run(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

// Points the app's main database at the fixture of this size; the alert
// database is built once.
bool useFixture(int notes)
{
    static int current = -1;
    static bool alertReady = false;
    if (current == notes)
        return true;
    if (!BenchDatabase::placeMainDatabase(mainFixture(notes)))
        return false;
    if (!alertReady && !(alertReady = fillAlert()))
        return false;
    current = notes;
    return true;
}

// The answers of the chain, heard on the bus.
struct Answers
{
    QSet<QString> modes;
    int sharedNotes = -1;
    int errors = 0;

    void clear()
    {
        modes.clear();
        sharedNotes = -1;
    }
};

void listen(QObject *owner, Answers &answers)
{
    TovraEvent::getInstance().addEventListener(
        TovraEvent::TOVRA_EVENT, owner, [&answers](const TovraAbstractEvent &e) {
            const auto *d = e.dataAs<OptionDataClass>();
            if (!d || !d->Action.isEmpty())
                return;
            answers.modes.insert(d->Mode);
            if (d->Mode == HomeScreenDAO::SHARED_NOTE_COUNT && !d->resultArr.isEmpty())
                answers.sharedNotes = d->resultArr.first()
                                          .toMap()
                                          .value(QStringLiteral("SharedNotesCount"))
                                          .toInt();
        });
    TovraEvent::getInstance().addEventListener(
        TovraEvent::ON_ERROR, owner, [&answers](const TovraAbstractEvent &) { ++answers.errors; });
}

// Every answer the chain gives on this fixture.
const QSet<QString> &chainModes()
{
    static const QSet<QString> modes {
        HomeScreenDAO::GET_RECENT_NOTES,
        HomeScreenDAO::GET_NEXT_WEEK_EVENTS_REMINDERS,
        HomeScreenDAO::GET_RECENT_TODO,
        HomeScreenDAO::GET_RECENT_RECOMMENDATIONS,
        HomeScreenDAO::CHAT_MSG_COUNT,
        HomeScreenDAO::SHARED_NOTE_COUNT,
    };
    return modes;
}

// One whole chain, waited for on the event loop; whether it brought every
// answer and the right count.
bool chainOnce(Answers &answers)
{
    answers.clear();
    HomeScreenDAO dao;
    dao.getRecentNotes();
    while (answers.sharedNotes < 0 && answers.errors == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return answers.errors == 0 && answers.modes == chainModes()
        && answers.sharedNotes == kUnreadNotes;
}

// The two counts alone: they answer before the call returns.
bool countsOnce(Answers &answers)
{
    answers.clear();
    HomeScreenDAO().getChatMsgCount();
    return answers.errors == 0 && answers.sharedNotes == kUnreadNotes;
}

void runPair(benchmark::State &state, const std::function<bool(Answers &)> &once)
{
    if (!useFixture(int(state.range(0)))) {
        state.SkipWithError("fixture");
        return;
    }
    AppModel::getInstance().gcmRegisteredEmailID = QStringLiteral("me@example.org");
    QObject listener;
    Answers answers;
    listen(&listener, answers);

    once(answers); // opens the connections and fills the statement caches
    StatementTrace::startRecording();
    const bool complete = once(answers);
    const std::vector<StatementTrace::Traced> traced = StatementTrace::stopRecording();
    if (!complete) {
        state.SkipWithError("the chain did not bring every answer");
        return;
    }
    const std::string mainPath = DatabaseConnectionManager::mainDatabasePath().toStdString();
    const std::string alertPath = DatabaseConnectionManager::alertDatabasePath().toStdString();
    const auto onMain = StatementTrace::onFile(traced, mainPath);
    const auto onAlert = StatementTrace::onFile(traced, alertPath);

    sqlite3 *main = nullptr;
    sqlite3 *alert = nullptr;
    const QString bareMainPath = BenchDatabase::analysedCopy(mainFixture(int(state.range(0))));
    const QString bareAlertPath
        = BenchDatabase::analysedCopy(DatabaseConnectionManager::alertDatabasePath());
    sqlite3_open_v2(bareMainPath.toUtf8().constData(), &main, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open_v2(bareAlertPath.toUtf8().constData(), &alert, SQLITE_OPEN_READONLY, nullptr);
    {
        // Only the main file's statements for the counts alone is none.
        StatementTrace::Replay bareMain(main, onMain, "UNoteID");
        StatementTrace::Replay bareAlert(alert, onAlert, "SharedNotesCount");
        const bool mainValid = onMain.empty() || bareMain.isValid();
        auto bare = [&] {
            const bool mainOk = onMain.empty() || bareMain.run() >= 0;
            return mainOk && bareAlert.run() == 1;
        };
        if (onAlert.size() != 2 || !mainValid || !bareAlert.isValid() || !bare()) {
            state.SkipWithError("the bare replay does not run the DAO's statements");
        } else {
            bool oursOk = true;
            bool bareOk = true;
            PairedTiming::Options options;
            options.countUiCpu = true;
            PairedTiming::compare(
                state, [&] { oursOk = once(answers) && oursOk; },
                [&] { bareOk = bare() && bareOk; }, options);
            state.counters["statements"] = double(traced.size());
            if (!oursOk || !bareOk)
                state.SkipWithError("a side lost an answer");
        }
    }
    sqlite3_close(main);
    sqlite3_close(alert);
}

void BM_Chain(benchmark::State &state)
{
    runPair(state, chainOnce);
}

void BM_Counts(benchmark::State &state)
{
    runPair(state, countsOnce);
}

} // namespace

// The connections deliver through the event loop, so an application object
// must exist first; the app's storage goes to a folder of the run's own.
int main(int argc, char **argv)
{
    BenchDatabase::startSqliteAsTheAppDoes();
    BenchDatabase::useWorkDirAsHome();
    StatementTrace::install();
    QCoreApplication app(argc, argv);
    for (const int notes : { 1000, 10000, 100000 }) {
        PairedTiming::paired(benchmark::RegisterBenchmark("Chain", BM_Chain))
            ->Arg(notes)
            ->Unit(benchmark::kMillisecond);
    }
    // The counts read only the alert file; one size is enough.
    PairedTiming::paired(benchmark::RegisterBenchmark("Counts", BM_Counts))
        ->Arg(1000)
        ->Unit(benchmark::kMillisecond);
    const int rc = PairedTiming::runBenchmarks(argc, argv,
        "ours = HomeScreenDAO from getRecentNotes to \"SHARED_NOTE_COUNT\" (Chain) and "
        "getChatMsgCount alone (Counts, on the UI thread; ui_cpu_ms: the UI thread's CPU); "
        "reference = the statements it ran, replayed on bare sqlite3 handles, prepared once");
    DatabaseConnectionManager::destroyInstance();
    return rc;
}
