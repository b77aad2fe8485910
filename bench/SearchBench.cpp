// The keyword search through NewSearchDAO, from getSearchResult to its one
// answer, scope by scope and over every scope at once, for a rare and a
// common word, at 1,000, 10,000 and 100,000 rows of every kind; and the
// colour search and the colour counts at 100,000 notes.
//
// The keyword reference is bare sqlite3 answering the same question
// set-based, as a good engineer would write it: one statement per scope
// (the to-do lists' items in one more, for all the lists at once), the
// pattern bound, every column of every row read. It reads analysed copies of
// the files, so SQLite plans it with all that ANALYZE tells it, while the
// DAO reads the files as the app makes them, without statistics; it opens
// them without a mutex per call, as the app opens its own. Both sides
// must find the same rows, or the pair is reported as an error. With
// --bare-kept-plans the reference keeps its statements prepared between runs
// as ours does (see bareSql).
// "statements" counts what the DAO ran on both files; "ui_max_ms" is the
// longest the UI thread was busy at one go within ours (the call itself, or
// one turn of the event loop), over every timed run.
//
// The colour search and the colour counts replay the DAO's own statements
// on a bare handle to an analysed copy; --colour-rows=N runs them on the
// fixture of N rows in place of 100,000 (a quick run's).
//
// Rows of every kind: notes (each with one attachment, the six kinds in
// turn, and an event or a reminder), notebooks, to-do lists of two items,
// clues and phone-book rows. The rare word is in one row of 10,000 of each
// kind (one in all at 1,000), the common word in one of ten. Notes take
// eight colours in turn; the colour search asks for two of them.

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
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

using BenchDatabase::Inserter;
using BenchDatabase::run;

int g_colourRows = 100000; // --colour-rows=N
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

void fillMain(sqlite3 *db, int rows)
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
        for (int i = 0; i < rows; ++i) {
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
}

bool fillAlert(const QString &path, int rows)
{
    if (!BenchDatabase::createAlertDatabase(path))
        return false;
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    bool ok = run(db, "BEGIN");
    {
        Inserter row(db, R"(INSERT INTO PhoneBook (ID, Name, Email, EmailType, AddedOn, isuser)
            VALUES (?1, ?2, ?3, 'home', '2024-06-01 10:00:00', 0))");
        Inserter buddy(db, R"(INSERT INTO TOVRAContacts (EmailID, Name, Status)
            VALUES (?1, 'Buddy', 1))");
        for (int i = 0; i < rows; ++i) {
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

struct Fixture
{
    QString main;
    QString alert;
};

const Fixture &fixture(int rows)
{
    static std::map<int, Fixture> built;
    auto it = built.find(rows);
    if (it == built.end()) {
        Fixture f;
        f.main = BenchDatabase::buildFromSchema(QStringLiteral("search%1.sqlite").arg(rows),
            [rows](sqlite3 *db) { fillMain(db, rows); });
        f.alert
            = BenchDatabase::workDir().filePath(QStringLiteral("searchAlert%1.sqlite").arg(rows));
        if (!fillAlert(f.alert, rows))
            f.alert.clear();
        it = built.emplace(rows, f).first;
    }
    return it->second;
}

// Places the fixture of this size as the app's two databases.
bool useFixture(int rows)
{
    static int current = -1;
    if (current == rows)
        return true;
    const Fixture &f = fixture(rows);
    if (f.alert.isEmpty() || !BenchDatabase::placeMainDatabase(f.main))
        return false;
    QFile::remove(DatabaseConnectionManager::alertDatabasePath());
    if (!QFile::copy(f.alert, DatabaseConnectionManager::alertDatabasePath()))
        return false;
    current = rows;
    return true;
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
// uiMaxSeconds grows to the longest stretch the UI thread spent busy at one
// go: the call, or one turn of the loop.
int once(Heard &heard, const std::function<void()> &start, double &uiMaxSeconds)
{
    heard = Heard {};
    double cpu = PairedTiming::threadCpuSeconds();
    start();
    uiMaxSeconds = std::max(uiMaxSeconds, PairedTiming::threadCpuSeconds() - cpu);
    while (!heard.done) {
        cpu = PairedTiming::threadCpuSeconds();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        uiMaxSeconds = std::max(uiMaxSeconds, PairedTiming::threadCpuSeconds() - cpu);
    }
    return heard.errors ? -1 : heard.rows;
}

// Every scope on, signed in: the scopes a benchmark names are switched on by
// setScopes.
const QList<bool AppModel::*> &everyFlag()
{
    static const QList<bool AppModel::*> flags { &AppModel::srchAll, &AppModel::srchNotebook,
        &AppModel::srchNote, &AppModel::srchContext, &AppModel::srchQuickText, &AppModel::srchEvent,
        &AppModel::srchReminder, &AppModel::srchTodo, &AppModel::srchRecommendation,
        &AppModel::srchFile, &AppModel::srchPicture, &AppModel::srchAudio, &AppModel::srchVideo,
        &AppModel::srchWeblink };
    return flags;
}

void setScopes(const QList<bool AppModel::*> &on)
{
    AppModel &model = AppModel::getInstance();
    model.gcmRegisteredEmailID = QStringLiteral("me@example.org");
    for (bool AppModel::*f : everyFlag())
        model.*f = on.contains(f);
}

// --bare-kept-plans: the reference binds its pattern through a unary plus,
// as ours does. Bound straight to LIKE, a pattern makes SQLite prepare the
// statement anew at every run, so by default the reference pays that too.
bool g_bareKeepsPlans = false;

std::string bareSql(const char *sql)
{
    std::string text = sql;
    if (g_bareKeepsPlans)
        for (size_t at = 0; (at = text.find("LIKE ?1", at)) != std::string::npos; at += 8)
            text.replace(at, 7, "LIKE +?1");
    return text;
}

// The reference's statements, each with the pattern as ?1. LIKE folds the
// letters A-Z itself: no column is upper-cased to be compared.
enum class File { Main, Alert };
struct BareStatement
{
    File file;
    const char *sql;
};

const BareStatement kAttachments { File::Main, R"(
    SELECT * FROM NoteAttachment
    WHERE (AttachmentTitle LIKE ?1 OR OriginalFileName LIKE ?1
        OR FileName LIKE ?1) AND isDeleted = 0
    ORDER BY rowid)" };
const BareStatement kPictures { File::Main, R"(
    SELECT * FROM NoteAttachment
    WHERE (AttachmentTitle LIKE ?1 OR OriginalFileName LIKE ?1
        OR FileName LIKE ?1) AND isDeleted = 0 AND AttachmentType = 'PICTURE'
    ORDER BY rowid)" };
const BareStatement kEventsReminders { File::Main, R"(
    SELECT *, EventReminderType AS AttachmentType FROM EventReminder
    WHERE EventReminderTitle LIKE ?1 AND isDeleted = 0 ORDER BY rowid)" };
const BareStatement kReminders { File::Main, R"(
    SELECT *, EventReminderType AS AttachmentType FROM EventReminder
    WHERE EventReminderTitle LIKE ?1 AND isDeleted = 0 AND EventReminderType = 'Reminder'
    ORDER BY rowid)" };
const BareStatement kContacts { File::Alert, R"(
    SELECT p.*, p.AddedOn AS CreatedDateTime,
        CASE WHEN EXISTS (SELECT 1 FROM TOVRAContacts c WHERE c.EmailID = p.Email
            AND c.Status = 1) THEN 'YES' ELSE 'NO' END AS isFriend,
        'Contacts' AS AttachmentType
    FROM PhoneBook p WHERE p.Name LIKE ?1 OR p.Email LIKE ?1
    ORDER BY p.RowID)" };
const BareStatement kNotes { File::Main, R"(
    SELECT n.*, 'Note' AS AttachmentType, nb.NotebookTitle AS NotebookName,
        nb.UBookID AS NotebookID,
        (SELECT COUNT(*) FROM Notes WHERE isDeleted = 0) AS NotesCount,
        (SELECT COUNT(*) FROM NoteAttachment a WHERE a.UNoteID = n.UNoteID
            AND a.AttachmentType = 'PICTURE' AND a.isDeleted = 0) AS PicCount,
        (SELECT a.FileName FROM NoteAttachment a WHERE a.UNoteID = n.UNoteID
            AND a.AttachmentType IN ('PICTURE', 'VIDEO') AND a.isDeleted = 0
            ORDER BY a.LastModifiedDateTime DESC LIMIT 1) AS PicName,
        (SELECT COUNT(*) FROM NoteAttachment a WHERE a.UNoteID = n.UNoteID
            AND a.AttachmentType = 'QuickNote' AND a.isDeleted = 0) AS QNoteCount,
        (SELECT SUBSTR(a.AttachmentTitle, 1, 59) FROM NoteAttachment a
            WHERE a.UNoteID = n.UNoteID AND a.AttachmentType = 'QuickNote'
            AND a.isDeleted = 0 ORDER BY a.LastModifiedDateTime DESC LIMIT 1) AS QNoteText,
        (SELECT COUNT(*) FROM NoteAttachment a WHERE a.UNoteID = n.UNoteID
            AND a.AttachmentType = 'VOICE' AND a.isDeleted = 0) AS AudioCount,
        (SELECT COUNT(*) FROM NoteAttachment a WHERE a.UNoteID = n.UNoteID
            AND a.AttachmentType = 'VIDEO' AND a.isDeleted = 0) AS VideoCount,
        (SELECT COUNT(*) FROM NoteAttachment a WHERE a.UNoteID = n.UNoteID
            AND a.AttachmentType = 'FILE' AND a.isDeleted = 0) AS FileCount,
        (SELECT COUNT(*) FROM EventReminder e WHERE e.UNoteID = n.UNoteID
            AND e.EventReminderType = 'Event' AND e.isDeleted = 0) AS EventCount,
        (SELECT COUNT(*) FROM EventReminder e WHERE e.UNoteID = n.UNoteID
            AND e.EventReminderType = 'Reminder' AND e.isDeleted = 0) AS ReminderCount,
        (SELECT COUNT(*) FROM Todo t WHERE t.UNoteID = n.UNoteID AND t.isDeleted = 0)
            AS TodoCount
    FROM Notes n LEFT JOIN Notebook nb ON nb.isDeleted = 0 AND nb.UBookID = (
        SELECT x.UBookID FROM NotebookXReference x
        WHERE x.UNoteID = n.UNoteID AND x.isDeleted = 0 ORDER BY x.rowid LIMIT 1)
    WHERE n.NoteTitle LIKE ?1 AND n.isDeleted = 0
    ORDER BY n.rowid)" };
const BareStatement kNotebooks { File::Main, R"(
    SELECT nb.*, 'Notebook' AS AttachmentType,
        (SELECT COUNT(*) FROM Notebook WHERE isDeleted = 0) AS NotebookCount,
        (SELECT COUNT(DISTINCT x.UNoteID) FROM NotebookXReference x
            JOIN Notes n ON n.UNoteID = x.UNoteID
            WHERE x.UBookID = nb.UBookID AND x.isDeleted = 0 AND x.UNoteID <> ''
                AND n.isDeleted = 0) AS NotebooksNoteCount
    FROM Notebook nb WHERE nb.NotebookTitle LIKE ?1 AND nb.isDeleted = 0
    ORDER BY nb.rowid)" };
const BareStatement kLists { File::Main, R"(
    SELECT *, 'TODO' AS AttachmentType FROM Todo
    WHERE TodoTitle LIKE ?1 AND isDeleted = 0 ORDER BY rowid)" };
const BareStatement kListItems { File::Main, R"(
    SELECT i.*, y.TodoCategoryType AS ItemType
    FROM Todo t JOIN ToDoItems i ON i.UTodoID = t.UTodoID
        LEFT JOIN TodoItemType y ON y.TodoItemTypeID = i.TodoItemTypeID
    WHERE t.TodoTitle LIKE ?1 AND t.isDeleted = 0 AND i.isDeleted = 0
    ORDER BY t.rowid, i.rowid)" };
const BareStatement kClues { File::Main, R"(
    SELECT *, 'RECOMMENDATION' AS AttachmentType, LastModifiedDateTime AS CreatedDateTime
    FROM NoteRecommendation
    WHERE (Title LIKE ?1 OR Description LIKE ?1) AND isDeleted = 0
    ORDER BY LastModifiedDateTime DESC, rowid)" };

struct Scope
{
    const char *name;
    QList<bool AppModel::*> flags;
    std::vector<BareStatement> bare;
};

const std::vector<Scope> &scopes()
{
    static const std::vector<Scope> all {
        { "All", everyFlag(),
            { kContacts, kAttachments, kEventsReminders, kNotes, kNotebooks, kClues, kLists,
                kListItems } },
        { "Attachments",
            { &AppModel::srchAudio, &AppModel::srchFile, &AppModel::srchPicture,
                &AppModel::srchVideo, &AppModel::srchWeblink, &AppModel::srchQuickText },
            { kAttachments } },
        { "Pictures", { &AppModel::srchPicture }, { kPictures } },
        { "EventsReminders", { &AppModel::srchEvent, &AppModel::srchReminder },
            { kEventsReminders } },
        { "Reminders", { &AppModel::srchReminder }, { kReminders } },
        { "Contacts", { &AppModel::srchContext }, { kContacts } },
        { "Notes", { &AppModel::srchNote }, { kNotes } },
        { "Notebooks", { &AppModel::srchNotebook }, { kNotebooks } },
        { "Todos", { &AppModel::srchTodo }, { kLists, kListItems } },
        { "Clues", { &AppModel::srchRecommendation }, { kClues } },
    };
    return all;
}

// The reference: the scope's statements prepared once on the analysed
// copies, the pattern bound, every column of every row read. Rows of the
// statements with an AttachmentType column are counted (the items belong to
// their lists).
class BareSearch
{
public:
    BareSearch(
        const Fixture &f, const std::vector<BareStatement> &statements, const QByteArray &pattern)
        : m_pattern(pattern)
    {
        m_ok = open(BenchDatabase::analysedCopy(f.main), &m_main)
            && open(BenchDatabase::analysedCopy(f.alert), &m_alert);
        for (const BareStatement &s : statements) {
            sqlite3_stmt *st = nullptr;
            if (!m_ok
                || sqlite3_prepare_v2(s.file == File::Main ? m_main : m_alert,
                       bareSql(s.sql).c_str(), -1, &st, nullptr)
                    != SQLITE_OK) {
                m_ok = false;
                sqlite3_finalize(st);
                continue;
            }
            bool counted = false;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                counted = counted || std::strcmp(sqlite3_column_name(st, c), "AttachmentType") == 0;
            m_statements.push_back({ st, counted });
        }
    }
    ~BareSearch()
    {
        for (const auto &s : m_statements)
            sqlite3_finalize(s.statement);
        sqlite3_close(m_main);
        sqlite3_close(m_alert);
    }
    BareSearch(const BareSearch &) = delete;
    BareSearch &operator=(const BareSearch &) = delete;

    bool isValid() const { return m_ok; }

    // The rows found, or -1 when a statement failed.
    int run()
    {
        int rows = 0;
        for (const auto &[st, counted] : m_statements) {
            sqlite3_bind_text(st, 1, m_pattern.constData(), int(m_pattern.size()), SQLITE_STATIC);
            const int columns = sqlite3_column_count(st);
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                for (int c = 0; c < columns; ++c)
                    StatementTrace::readCell(st, c);
                rows += counted ? 1 : 0;
            }
            sqlite3_reset(st);
            if (rc != SQLITE_DONE)
                return -1;
        }
        return rows;
    }

private:
    // Without a mutex per call, as the app opens its own connections: one
    // thread per connection.
    static bool open(const QString &path, sqlite3 **db)
    {
        return !path.isEmpty()
            && sqlite3_open_v2(path.toUtf8().constData(), db,
                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
            == SQLITE_OK;
    }

    struct Prepared
    {
        sqlite3_stmt *statement;
        bool counted;
    };
    QByteArray m_pattern;
    sqlite3 *m_main = nullptr;
    sqlite3 *m_alert = nullptr;
    std::vector<Prepared> m_statements;
    bool m_ok = false;
};

using Reference = std::function<int()>;
using Traced = std::vector<StatementTrace::Traced>;

// ours once untimed (connections, statement caches), once traced, then the
// pairs; the reference (made from what ours ran, where it replays) must
// bring what ours brought.
void runPair(benchmark::State &state, const std::function<void()> &start,
    const std::function<Reference(const Traced &)> &makeReference)
{
    QObject listener;
    Heard heard;
    listen(&listener, heard);
    double uiMax = 0;
    once(heard, start, uiMax);
    StatementTrace::startRecording();
    const int rows = once(heard, start, uiMax);
    const Traced traced = StatementTrace::stopRecording();
    const Reference reference = makeReference(traced);
    if (!reference) {
        state.SkipWithError("the reference's statements do not prepare");
        return;
    }
    if (rows < 0 || reference() != rows) {
        state.SkipWithError("the two sides do not find the same rows");
        return;
    }
    uiMax = 0;
    bool oursOk = true;
    bool bareOk = true;
    PairedTiming::Options options;
    options.countUiCpu = true;
    PairedTiming::compare(
        state, [&] { oursOk = once(heard, start, uiMax) == rows && oursOk; },
        [&] { bareOk = reference() == rows && bareOk; }, options);
    state.counters["statements"] = double(traced.size());
    state.counters["rows"] = double(rows);
    state.counters["ui_max_ms"] = uiMax * 1e3;
    if (!oursOk || !bareOk)
        state.SkipWithError("a side lost an answer");
}

void BM_Keyword(benchmark::State &state, const Scope &scope, bool common)
{
    const int size = int(state.range(0));
    if (!useFixture(size)) {
        state.SkipWithError("fixture");
        return;
    }
    setScopes(scope.flags);
    const QString word = common ? QStringLiteral("errand") : QStringLiteral("quokka");
    BareSearch bare(fixture(size), scope.bare, "%" + word.toUtf8() + "%");
    runPair(
        state, [word] { NewSearchDAO().getSearchResult(word); },
        [&](const Traced &) -> Reference {
            if (!bare.isValid())
                return {};
            return [&] { return bare.run(); };
        });
}

// The DAO's statements on a handle of their own to an analysed copy.
class ReplayOnCopy
{
public:
    ReplayOnCopy(const QString &file, const Traced &traced, const char *rowColumn)
    {
        sqlite3_open_v2(
            file.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        m_replay = std::make_unique<StatementTrace::Replay>(m_db, traced, rowColumn);
    }
    ~ReplayOnCopy()
    {
        m_replay.reset(); // its statements go before the handle
        sqlite3_close(m_db);
    }
    ReplayOnCopy(const ReplayOnCopy &) = delete;
    ReplayOnCopy &operator=(const ReplayOnCopy &) = delete;
    StatementTrace::Replay &replay() { return *m_replay; }

private:
    sqlite3 *m_db = nullptr;
    std::unique_ptr<StatementTrace::Replay> m_replay;
};

void replayPair(benchmark::State &state, const std::function<void()> &start, const char *rowColumn)
{
    if (!useFixture(g_colourRows)) {
        state.SkipWithError("fixture");
        return;
    }
    setScopes(everyFlag());
    const QString copy = BenchDatabase::analysedCopy(fixture(g_colourRows).main);
    runPair(state, start, [&](const Traced &traced) -> Reference {
        auto bare = std::make_shared<ReplayOnCopy>(copy, traced, rowColumn);
        if (!bare->replay().isValid())
            return {};
        return [bare] { return bare->replay().run(); };
    });
}

void BM_Colour(benchmark::State &state)
{
    const QVariantList colours {
        QVariantMap { { "color", 0x100000 }, { "status", true } },
        QVariantMap { { "color", 0x100001 }, { "status", false } },
        QVariantMap { { "color", 0x100003 }, { "status", true } },
    };
    replayPair(
        state, [colours] { NewSearchDAO().getNotesByColor(colours); }, "UNoteID");
}

void BM_ColourCounts(benchmark::State &state)
{
    replayPair(
        state, [] { NewSearchDAO().getNotesColorInfo(); }, "count");
}

} // namespace

int main(int argc, char **argv)
{
    BenchDatabase::startSqliteAsTheAppDoes();
    BenchDatabase::useWorkDirAsHome();
    StatementTrace::install();
    // Our own flags; the rest go to the library.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--bare-kept-plans") == 0)
            g_bareKeepsPlans = true;
        else if (std::strncmp(argv[i], "--colour-rows=", 14) == 0)
            g_colourRows = std::max(1, std::atoi(argv[i] + 14));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    QCoreApplication app(argc, argv);
    // Size by size: each size's files are put in place once.
    for (const int size : { 1000, 10000, 100000 }) {
        for (const Scope &scope : scopes()) {
            for (const bool common : { false, true }) {
                const std::string name
                    = std::string("Keyword") + scope.name + (common ? "/common" : "/rare");
                auto *b = benchmark::RegisterBenchmark(name.c_str(),
                    [&scope, common](benchmark::State &s) { BM_Keyword(s, scope, common); });
                PairedTiming::paired(b)->Arg(size)->Unit(benchmark::kMillisecond);
            }
        }
    }
    PairedTiming::paired(benchmark::RegisterBenchmark("Colour", BM_Colour))
        ->Unit(benchmark::kMillisecond);
    PairedTiming::paired(benchmark::RegisterBenchmark("ColourCounts", BM_ColourCounts))
        ->Unit(benchmark::kMillisecond);
    const int rc = PairedTiming::runBenchmarks(argc, argv,
        "ours = NewSearchDAO from the call to its answer, signed in, on the event loop "
        "(statements: what it ran; ui_max_ms: the UI thread's longest busy stretch); "
        "reference = bare sqlite3 on analysed copies: for the keyword search one set-based "
        "statement per scope (to-do items in one more), for the colour search and counts the "
        "DAO's statements replayed");
    DatabaseConnectionManager::destroyInstance();
    return rc;
}
