// The package build: the fresh copy of the main database pruned to one note,
// one statement at a time on the package's own connection.
#include "clock/Clock.h"
#include "clock/WallClock.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/NoteAttachmentDAO.h"
#include "com/model/DataModel/SharePackageWork.h"

#include <QTimer>
#include <array>
#include <utility>

namespace {

constexpr int kStartDelayMs = 200;

enum class Bind { Note, QuickTextTitle, Nothing };

struct Statement
{
    const char *step; // the name a cancel noticed after it is reported under
    const char *sql;
    Bind bind;
    bool cancelTest;
};

// The pruning, in order. A row whose note id, event, list or attachment id
// is NULL hangs off nothing, so it goes too: "<> ?" and "NOT IN" alone keep
// NULLs. The tag union leaves NULLs out, since one NULL there would make
// "NOT IN" keep every tag.
constexpr std::array kPrunes {
    Statement {
        "Notes", "DELETE FROM Notes WHERE UNoteID IS NULL OR UNoteID <> ?", Bind::Note, true },
    Statement { "NoteTags", "DELETE FROM NoteTags WHERE UNoteID IS NULL OR UNoteID <> ?",
        Bind::Note, true },
    Statement { "EventReminder",
        "DELETE FROM EventReminder WHERE UNoteID IS NULL OR UNoteID = '' OR UNoteID <> ?",
        Bind::Note, true },
    Statement { "Alerts",
        "DELETE FROM Alerts WHERE UEventReminderID IS NULL"
        " OR UEventReminderID NOT IN (SELECT UEventReminderID FROM EventReminder)",
        Bind::Nothing, true },
    Statement { "EventReminderTags",
        "DELETE FROM EventReminderTags WHERE UEventReminderID IS NULL"
        " OR UEventReminderID NOT IN (SELECT UEventReminderID FROM EventReminder)",
        Bind::Nothing, true },
    Statement {
        "Todo", "DELETE FROM Todo WHERE UNoteID IS NULL OR UNoteID <> ?", Bind::Note, true },
    Statement { "TodoItems",
        "DELETE FROM ToDoItems WHERE UTodoID IS NULL OR UTodoID NOT IN (SELECT UTodoID FROM Todo)",
        Bind::Nothing, true },
    // Tag links of to-do lists keep the list's id in UTodoItemID.
    Statement { "TodoItemTags",
        "DELETE FROM TodoItemTags WHERE UTodoItemID IS NULL"
        " OR UTodoItemID NOT IN (SELECT UTodoID FROM Todo)",
        Bind::Nothing, true },
    Statement { "NoteAttachment",
        "DELETE FROM NoteAttachment WHERE UNoteID IS NULL OR UNoteID <> ?", Bind::Note, true },
    // Default quick texts: an untouched one never synced is left out; one the
    // receiver may already hold travels marked deleted.
    Statement { "DefaultQuickNote",
        "DELETE FROM NoteAttachment WHERE AttachmentTitle = ? AND AttachmentType = 'QuickNote'"
        " AND isSynced = 0",
        Bind::QuickTextTitle, false },
    Statement { "DefaultQuickNote",
        "UPDATE NoteAttachment SET isDeleted = 1 WHERE AttachmentTitle = ?"
        " AND AttachmentType = 'QuickNote' AND isSynced > 0",
        Bind::QuickTextTitle, true },
    Statement { "NoteAttachmentTags",
        "DELETE FROM NoteAttachmentTags WHERE UNoteAttachmentID IS NULL"
        " OR UNoteAttachmentID NOT IN (SELECT UNoteAttachmentID FROM NoteAttachment)",
        Bind::Nothing, true },
    Statement { "NoteRecommendation",
        "DELETE FROM NoteRecommendation WHERE UNoteID IS NULL OR UNoteID <> ?", Bind::Note, true },
    Statement { "Tag",
        "DELETE FROM Tag WHERE UTagID NOT IN ("
        "SELECT UTagID FROM EventReminderTags WHERE UTagID IS NOT NULL"
        " UNION SELECT UTagID FROM NoteAttachmentTags WHERE UTagID IS NOT NULL"
        " UNION SELECT UTagID FROM NoteTags WHERE UTagID IS NOT NULL"
        " UNION SELECT UTagID FROM TodoItemTags WHERE UTagID IS NOT NULL)",
        Bind::Nothing, true },
    // Places of to-do lists do not count.
    Statement { "Location",
        "DELETE FROM Location WHERE ULocationID NOT IN (SELECT UContextID FROM EventReminder"
        " WHERE UContextID IS NOT NULL AND UContextID <> '')",
        Bind::Nothing, true },
};

// Where the pair of statements of the default quick texts begins.
constexpr int kQuickTextIndex = 9;

// One date conversion: its selection, its single-row update (dates first,
// then the id) and the columns moved.
struct Conversion
{
    const char *select;
    const char *update;
    std::array<const char *, 2> dates;
    const char *id;
};

constexpr std::array kConversions {
    // Events and reminders bound to a place carry no dates of their own.
    Conversion { "SELECT StartDate, EndDate, UEventReminderID FROM EventReminder"
                 " WHERE UContextID IS NULL OR UContextID = ''",
        "UPDATE EventReminder SET StartDate = ?, EndDate = ? WHERE UEventReminderID = ?"
        " AND (UContextID IS NULL OR UContextID = '')",
        { "StartDate", "EndDate" }, "UEventReminderID" },
    Conversion { "SELECT OnDate, RemindAt, UAlertID FROM Alerts",
        "UPDATE Alerts SET OnDate = ?, RemindAt = ? WHERE UAlertID = ?", { "OnDate", "RemindAt" },
        "UAlertID" },
};

// Dropped in this order; each must exist (every main database holds them).
constexpr std::array kDropped { "DropboxInfo", "Notebook", "NotebookXReference",
    "RecommendationType", "SearchConfig", "SearchResults", "Stopwords", "TodoTags", "UserInfo" };

SharePackageWork::CancelProbe &cancelProbe()
{
    static SharePackageWork::CancelProbe probe;
    return probe;
}

SharePackageWork::BuildEnd &buildEnd()
{
    static SharePackageWork::BuildEnd end;
    return end;
}

// A stored local wall-clock date as UTC wall-clock fields, bound as the
// database binds every date. An empty or unreadable value stays as stored.
QVariant toUtcWallClock(const QVariant &stored)
{
    const QDateTime fields = DataAccess::fromUtcText(stored);
    if (!fields.isValid())
        return stored;
    return WallClock::instant(fields.date(), fields.time(), Clock::zone()).toUTC();
}

} // namespace

SharePackageWork::CancelProbe SharePackageWork::setCancelProbe(CancelProbe probe)
{
    return std::exchange(cancelProbe(), std::move(probe));
}

SharePackageWork::BuildEnd SharePackageWork::setBuildEnd(BuildEnd end)
{
    return std::exchange(buildEnd(), std::move(end));
}

bool SharePackageWork::buildCancelled(const QString &step)
{
    if (cancelProbe())
        cancelProbe()(step);
    return cancelTest(step);
}

void SharePackageWork::runStep(
    const QString &sql, const QVariantList &params, std::function<void(SqliteResult &)> next)
{
    // Answers of an ended build (cancelled, failed, or replaced by a new one)
    // go nowhere: the statements already queued behind a failure still answer.
    const quint64 run = m_buildRun;
    package().execute(
        sql, params, this,
        [this, run, next = std::move(next)](SqliteResult result) {
            if (run == m_buildRun && !m_ended)
                next(result);
        },
        [this, run](const SqliteError &error) {
            if (run == m_buildRun)
                failedStatement(error);
        });
}

void SharePackageWork::build(const QString &noteID)
{
    m_noteID = noteID;
    m_toConvert.clear();
    m_convertIndex = 0;
    ++m_buildRun;
    reopenPackage();
    const quint64 run = m_buildRun;
    // The dialog's fresh copy must be there: never create an empty package.
    // secure_delete zeroes what pruning frees, so no byte of another note
    // survives even where compaction leaves a page; page size and automatic
    // compaction take hold at the compaction. The package is scratch, made
    // anew from a fresh copy at each share and uploaded through a copy of
    // its own: its ~150 commits need not wait for the disk.
    package().open(
        ShareDAO::sharePackagePath(), SqliteConnection::ReadWrite,
        [](SqliteConnection &db) {
            return db.exec(QStringLiteral("PRAGMA secure_delete = ON"))
                && db.exec(QStringLiteral("PRAGMA synchronous = OFF"))
                && db.exec(QStringLiteral("PRAGMA page_size = 2048"))
                && db.exec(QStringLiteral("PRAGMA auto_vacuum = NONE"))
                // Reads the header: a file that is no database fails the open.
                && db.run(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        },
        this,
        [this, run](SqliteResult) {
            if (run != m_buildRun || m_ended || buildCancelled(QStringLiteral("OpenShareDB")))
                return;
            AppModel::getInstance().sharedDbName = QString();
            QTimer::singleShot(kStartDelayMs, this, [this, run] {
                if (run == m_buildRun && !m_ended)
                    prune(0);
            });
        },
        [this, run](const SqliteError &error) {
            if (run == m_buildRun)
                failedStatement(error);
        });
}

void SharePackageWork::prune(int index)
{
    if (index >= int(kPrunes.size())) {
        convertDates(0);
        return;
    }
    const Statement &s = kPrunes[size_t(index)];
    QVariantList params;
    if (s.bind == Bind::Note)
        params << m_noteID;
    else if (s.bind == Bind::QuickTextTitle)
        params << QString(NoteAttachmentDAO::NEW_QUICK_TEXT);
    runStep(QString::fromLatin1(s.sql), params, [this, index, s](SqliteResult &) {
        if (s.cancelTest && buildCancelled(QString::fromLatin1(s.step)))
            return;
        // The first statement of the quick texts answers into nothing: the
        // second is already queued behind it.
        if (index != kQuickTextIndex)
            prune(index + 1);
    });
    // The quick texts queue both statements back to back.
    if (index == kQuickTextIndex)
        prune(index + 1);
}

void SharePackageWork::deleteDefaultQuickNote()
{
    prune(kQuickTextIndex);
}

void SharePackageWork::convertDates(int index)
{
    if (index >= int(kConversions.size())) {
        finishConversions();
        return;
    }
    runStep(QString::fromLatin1(kConversions[size_t(index)].select), {},
        [this, index](SqliteResult &result) {
            m_toConvert = std::move(result.rows);
            m_convertIndex = 0;
            convertNext(index);
        });
}

// One row at a time, each update waiting for the one before; no cancel test
// in between.
void SharePackageWork::convertNext(int index)
{
    if (m_convertIndex >= m_toConvert.size()) {
        m_toConvert.clear();
        convertDates(index + 1);
        return;
    }
    const Conversion &c = kConversions[size_t(index)];
    const QVariantMap &row = m_toConvert.at(m_convertIndex++);
    runStep(QString::fromLatin1(c.update),
        { toUtcWallClock(row.value(QLatin1String(c.dates[0]))),
            toUtcWallClock(row.value(QLatin1String(c.dates[1]))), row.value(QLatin1String(c.id)) },
        [this, index](SqliteResult &) { convertNext(index); });
}

void SharePackageWork::finishConversions()
{
    if (buildCancelled(QStringLiteral("ConvertDates")))
        return;
    runStep(QStringLiteral("DELETE FROM Config WHERE Key IS NULL OR Key <> 'DBVersion'"), {},
        [this](SqliteResult &) {
            if (!buildCancelled(QStringLiteral("Config")))
                dropTable(0);
        });
}

void SharePackageWork::dropTable(int index)
{
    const QString table = QString::fromLatin1(kDropped[size_t(index)]);
    runStep(QStringLiteral("DROP TABLE %1").arg(table), {}, [this, index, table](SqliteResult &) {
        if (index + 1 < int(kDropped.size())) {
            if (!buildCancelled(table))
                dropTable(index + 1);
            return;
        }
        compact();
    });
}

void SharePackageWork::compact()
{
    const quint64 run = m_buildRun;
    package().execute(
        QStringLiteral("VACUUM"), {}, this,
        [this, run](SqliteResult) {
            if (run != m_buildRun || m_ended)
                return;
            if (buildEnd())
                buildEnd()(m_dao);
            else
                m_dao.getItemsForUpload();
        },
        [this, run](const SqliteError &) {
            // An uncompacted package still holds the freed pages (zeroed, but
            // the size of the sender's whole database): not sent.
            if (run == m_buildRun)
                failed(COMPACT_ERROR_TOAST);
        });
    // The last drop's test comes once the compaction is under way.
    buildCancelled(QString::fromLatin1(kDropped.back()));
}
