// The month list of all notes (every month with its first page) and one
// first page, at 1,000, 10,000 and 100,000 notes, through NewNotesDAO
// against the same statements on a bare sqlite3 handle. The ratio is what
// the queue, the row maps, the stamp conversion and the answer on the bus
// add; the bare times themselves show what the indexes do. RoundTrip is the
// queue's own part: an answer of no work through the same connection;
// RoundTripOffThread sets that against a plain thread doing the same, the
// least any answer off the UI thread costs on the machine.
//
// The bare side runs what the DAO ran: its statements and values are traced
// from the DAO's own connection on an untimed call, then prepared once on a
// read-only handle and replayed, and "statements" counts them. The DAO reads
// the fixture as the app makes its files, with no statistics; the bare side
// reads an analysed copy, so SQLite plans it with all ANALYZE tells it: the
// ratio shows a plan the app's indexes fail to settle without statistics.
// Both sides must bring the same number of notes, or the pair is reported
// as an error.
//
// Notes are spread over 120 months, each with its notebook link, a quick
// text and a picture; every fourth has an event. Each size's file is built
// once per process.

#include "BenchDatabase.h"
#include "PairedTiming.h"
#include "StatementTrace.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/DataModel/NewNotesDAO.h"
#include "sqlite/AsyncSqliteConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace {

using BenchDatabase::Inserter;
using BenchDatabase::run;

constexpr int kMonths = 120; // 2015-01 .. 2024-12
const char *const kPageMonth = "2020-06";

void fillFixture(sqlite3 *db, int notes)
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
            AttachmentType, AttachmentTitle, FileName, CreatedDateTime, LastModifiedDateTime)
            VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6))");
        Inserter event(db, R"(INSERT INTO EventReminder (UEventReminderID, UNoteID,
            EventReminderType, CreatedDateTime, LastModifiedDateTime)
            VALUES (?1, ?2, 'Event', ?3, ?3))");
        for (int i = 0; i < notes; ++i) {
            const int month = i % kMonths;
            const int second = i / kMonths; // spreads the month's notes over its days
            const QByteArray id = "N" + QByteArray::number(i);
            const QByteArray stamp = QStringLiteral("%1-%2-%3 %4:%5:%6.000")
                                         .arg(2015 + month / 12)
                                         .arg(month % 12 + 1, 2, 10, QChar('0'))
                                         .arg(1 + second % 28, 2, 10, QChar('0'))
                                         .arg(second / 28 % 24, 2, 10, QChar('0'))
                                         .arg(second / 672 % 60, 2, 10, QChar('0'))
                                         .arg(second % 60, 2, 10, QChar('0'))
                                         .toLatin1();
            note.text(1, id);
            note.text(2, "Note " + id);
            note.text(3, stamp);
            note.step();
            link.text(1, "X" + id);
            link.text(2, id);
            link.text(3, stamp);
            link.step();
            for (const char *type : { "QuickNote", "PICTURE" }) {
                item.text(1, id + type);
                item.text(2, id);
                item.text(3, type);
                item.text(4, QByteArray("A quick text of some length for note ") + id);
                item.text(5, id + ".jpg");
                item.text(6, stamp);
                item.step();
            }
            if (i % 4 == 0) {
                event.text(1, "E" + id);
                event.text(2, id);
                event.text(3, stamp);
                event.step();
            }
        }
    }
    run(db, "COMMIT");
}

QString fixture(int notes)
{
    return BenchDatabase::cachedFixture(notes, [](int size) {
        return BenchDatabase::buildFromSchema(QStringLiteral("notes%1.sqlite").arg(size),
            [size](sqlite3 *db) { fillFixture(db, size); });
    });
}

// Points the app's main database at the fixture of this size.
bool useFixture(int notes)
{
    static int current = -1;
    if (current == notes)
        return true;
    if (!BenchDatabase::placeMainDatabase(fixture(notes)))
        return false;
    current = notes;
    return true;
}

// The answer of one DAO call, waited for on the event loop.
class DaoSide
{
public:
    // ask issues the call; answered tells when it has answered, notes how
    // many notes it brought.
    DaoSide(std::function<void()> ask, std::function<bool()> answered, std::function<int()> notes)
        : m_ask(std::move(ask))
        , m_answered(std::move(answered))
        , m_notes(std::move(notes))
    {
    }
    int run()
    {
        m_ask();
        while (!m_answered())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return m_notes();
    }

private:
    std::function<void()> m_ask;
    std::function<bool()> m_answered;
    std::function<int()> m_notes;
};

// Warms the DAO up, traces its statements on a second call and pairs it with
// their replay on a bare handle to the same file.
void runPair(benchmark::State &state, DaoSide &dao)
{
    if (!useFixture(int(state.range(0)))) {
        state.SkipWithError("fixture");
        return;
    }
    dao.run(); // opens the connection and fills its statement cache
    StatementTrace::startRecording();
    const int notes = dao.run();
    const std::vector<StatementTrace::Traced> traced = StatementTrace::stopRecording();

    sqlite3 *db = nullptr;
    sqlite3_open_v2(BenchDatabase::analysedCopy(fixture(int(state.range(0)))).toUtf8().constData(),
        &db, SQLITE_OPEN_READONLY, nullptr);
    {
        StatementTrace::Replay bare(db, traced, "UNoteID");
        if (notes <= 0 || !bare.isValid() || bare.run() != notes) {
            state.SkipWithError("the bare replay does not bring the DAO's notes");
        } else {
            int daoNotes = notes;
            int bareNotes = notes;
            PairedTiming::Options options;
            options.countUiCpu = true;
            PairedTiming::compare(
                state, [&] { daoNotes = dao.run(); }, [&] { bareNotes = bare.run(); }, options);
            state.counters["notes"] = notes;
            state.counters["statements"] = double(traced.size());
            if (daoNotes != notes || bareNotes != notes)
                state.SkipWithError("a side lost notes");
        }
    }
    sqlite3_close(db);
}

void BM_MonthList(benchmark::State &state)
{
    QObject listener;
    int answers = 0;
    int notes = 0;
    TovraEvent::getInstance().addEventListener(
        TovraEvent::TOVRA_EVENT, &listener, [&](const TovraAbstractEvent &e) {
            const auto *d = e.dataAs<OptionDataClass>();
            if (!d || d->Mode != NewNotesDAO::GET_ALL_NOTES)
                return;
            notes = 0;
            for (const QVariant &month : d->resultArr)
                notes += int(month.toMap().value(QStringLiteral("Data")).toList().size());
            ++answers;
        });
    int asked = 0;
    DaoSide dao(
        [&] {
            ++asked;
            NewNotesDAO().getMonths();
        },
        [&] { return answers == asked; }, [&] { return notes; });
    runPair(state, dao);
}

void BM_FirstPage(benchmark::State &state)
{
    AppModel &model = AppModel::getInstance();
    DaoSide dao(
        [&] {
            model.loadingData = true;
            NewNotesDAO().getAllNotes(QString::fromLatin1(kPageMonth), 0);
        },
        [&] { return !model.loadingData; }, [&] { return int(model.Moredata.size()); });
    runPair(state, dao);
}

// "SELECT 1" both ways: asked of the app's main connection from the UI
// thread and waited for on the event loop, and prepared on a bare handle.
class SelectOne
{
public:
    // False, with the state's error set, when a side cannot be had.
    bool open(benchmark::State &state)
    {
        if (!useFixture(1000)) {
            state.SkipWithError("fixture");
            return false;
        }
        DatabaseConnectionManager *connections = DatabaseConnectionManager::getInstance();
        connections->openAsyncMainDatabaseConnection();
        m_connection = connections->sqlAsyncConn;
        if (!m_connection) {
            state.SkipWithError("connection");
            return false;
        }
        ask(); // opens the connection
        sqlite3_open_v2(fixture(1000).toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        if (sqlite3_prepare_v2(m_db, "SELECT 1", -1, &m_bare, nullptr) != SQLITE_OK) {
            state.SkipWithError("bare statement");
            return false;
        }
        return true;
    }
    ~SelectOne()
    {
        sqlite3_finalize(m_bare);
        sqlite3_close(m_db);
    }

    void ask()
    {
        bool answered = false;
        m_connection->execute(
            QStringLiteral("SELECT 1"), nullptr, [&](const SqliteResult &) { answered = true; },
            [&](const SqliteError &) { answered = true; });
        while (!answered)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    void stepBare()
    {
        while (sqlite3_step(m_bare) == SQLITE_ROW) { }
        sqlite3_reset(m_bare);
    }

private:
    std::shared_ptr<AsyncSqliteConnection> m_connection;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_bare = nullptr;
};

// What any answer of the app's main connection costs apart from its work:
// "SELECT 1" issued from the UI thread, run on the worker and answered on the
// event loop (two thread hand-offs), against the same statement stepped on a
// bare handle. The difference is the floor under every DAO call's time here;
// set it beside FirstPage's.
void BM_RoundTrip(benchmark::State &state)
{
    SelectOne one;
    if (!one.open(state))
        return;
    PairedTiming::Options options;
    options.countUiCpu = true;
    PairedTiming::compare(
        state, [&] { one.ask(); }, [&] { one.stepBare(); }, options);
}

// The same round trip against the least any worker thread can do: "SELECT 1"
// stepped on a bare handle by a plain thread, woken by a condition variable
// and answering through another. Its reference time is what two thread
// hand-offs cost on this machine, so a DAO call's ratio to bare sqlite3 on
// the calling thread cannot fall below (statement + this) / statement.
void BM_RoundTripOffThread(benchmark::State &state)
{
    SelectOne one;
    if (!one.open(state))
        return;
    std::mutex mutex;
    std::condition_variable asked;
    std::condition_variable done;
    int requests = 0;
    int answers = 0;
    bool quit = false;
    std::thread worker([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            asked.wait(lock, [&] { return quit || requests != answers; });
            if (quit)
                return;
            one.stepBare();
            ++answers;
            done.notify_one();
        }
    });
    PairedTiming::Options options;
    options.countUiCpu = true;
    PairedTiming::compare(
        state, [&] { one.ask(); },
        [&] {
            std::unique_lock lock(mutex);
            ++requests;
            asked.notify_one();
            done.wait(lock, [&] { return answers == requests; });
        },
        options);
    {
        std::lock_guard lock(mutex);
        quit = true;
    }
    asked.notify_one();
    worker.join();
}

} // namespace

// The connection delivers through the event loop, so an application object
// must exist first; the app's storage goes to a folder of the run's own.
int main(int argc, char **argv)
{
    BenchDatabase::startSqliteAsTheAppDoes();
    BenchDatabase::useWorkDirAsHome();
    StatementTrace::install();
    QCoreApplication app(argc, argv);
    for (const int notes : { 1000, 10000, 100000 }) {
        PairedTiming::paired(benchmark::RegisterBenchmark("MonthList", BM_MonthList))
            ->Arg(notes)
            ->Unit(benchmark::kMillisecond);
    }
    for (const int notes : { 1000, 10000, 100000 }) {
        PairedTiming::paired(benchmark::RegisterBenchmark("FirstPage", BM_FirstPage))
            ->Arg(notes)
            ->Unit(benchmark::kMicrosecond);
    }
    PairedTiming::paired(benchmark::RegisterBenchmark("RoundTrip", BM_RoundTrip))
        ->Unit(benchmark::kMicrosecond);
    PairedTiming::paired(benchmark::RegisterBenchmark("RoundTripOffThread", BM_RoundTripOffThread))
        ->Unit(benchmark::kMicrosecond);
    const int rc = PairedTiming::runBenchmarks(argc, argv,
        "ours = NewNotesDAO until its answer (ui_cpu_ms: the UI thread's CPU); reference = "
        "the statements it ran, replayed on a bare sqlite3 handle to an analysed copy, prepared "
        "once");
    DatabaseConnectionManager::destroyInstance();
    return rc;
}
