/*
 * Turns each notebook request into SQL queued on one shared Dao, and sends the outcome on later as
 * a broadcast or a freshly read notebook list. Creating, renaming and moving links end in the same
 * list read, so views refresh from the database and not from what the caller passed in. For the
 * notes of one notebook, listing builds the month and page statements and MonthPaging runs them.
 * No state is kept between calls. What matters is the order in which statements are queued, above
 * all when a notebook is deleted.
 */
#include "com/model/DataModel/NotebookDAO.h"

#include "com/events/TovraEvent.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/NewNotesDAO.h"

using namespace DataAccess;

namespace {

constexpr Dao kDao { NotebookDAO::TOAST_PREFIX };

// Notes a link row with a note id ties to notebook ?1.
const QString kLinkedNotes = QStringLiteral(R"(
    SELECT x.UNoteID FROM NotebookXReference x WHERE x.UBookID = ?1 AND x.UNoteID <> ''
)");

// The pickers' selection mark.
void markUnselected(QList<QVariantMap> &rows)
{
    // The reference is needed: a loop over copies would set the mark on rows that are then thrown
    // away.
    for (QVariantMap &row : rows)
        row.insert(QStringLiteral("Status"), false);
}

// A free function, so that it can be handed to a write as its success callback without keeping a
// NotebookDAO alive. The class has no data members, so the temporary may go as soon as the read is
// queued.
void reloadList()
{
    NotebookDAO().getAllNotebook();
}

} // namespace

void NotebookDAO::createNotebook(const QString &title)
{
    // The id is made here and not by the database, so the callback can name the new notebook
    // without reading it back.
    const QString id = newRecordId();
    const QDateTime now = stampNow();
    kDao.write(R"(
            INSERT INTO Notebook (UBookID, UserID, NotebookTitle, isSynced, isDeleted,
                CreatedDateTime, LastModifiedDateTime)
            VALUES (?, 1, ?, 0, 0, ?, ?)
        )",
        { id, title, now, now }, [id, title] {
            // Asked when the insert has succeeded, not when the call was made, so the answer suits
            // the editor's state at that moment. An active editor gets just the id and title it
            // needs to select the notebook, and the list is not read.
            if (!isNoteEditorActive()) {
                reloadList();
                return;
            }
            OptionDataClass data;
            data.Action = NOTEBOOK_CHANGED;
            data.selContextID = id;
            data.selContextName = title;
            TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
        });
}

void NotebookDAO::updateNotebook(const QString &title, const QString &notebookId)
{
    // Clearing isSynced along with the new stamp marks the row as changed since the last sync. The
    // list is read again only after the update succeeds.
    kDao.write(R"(
            UPDATE Notebook SET NotebookTitle = ?, LastModifiedDateTime = ?, isSynced = 0
            WHERE UBookID = ?
        )",
        { title, stampNow(), notebookId }, reloadList);
}

void NotebookDAO::deleteNotebook(const QString &notebookId, Then done)
{
    // All three are queued together: a failed delete still lets the notes
    // move and the list come back.
    kDao.deletePair(
        QStringLiteral("Notebook"), { { QStringLiteral("UBookID"), notebookId } }, std::move(done));
    // done hangs on the pair above alone, so it does not tell a caller that the links have moved.
    // The list answer does, because it follows this update.
    updateXReference(notebookId);
}

void NotebookDAO::updateXReference(const QString &notebookId)
{
    // The target is looked up by title inside the statement, so no id has to be read first. ORDER
    // BY isDeleted puts a live notebook (0) before one marked deleted (1), which still serves when
    // no live one has the title. With no match at all the subquery gives NULL, and the links end
    // up without a notebook.
    kDao.write(R"(
            UPDATE NotebookXReference SET
                UBookID = (SELECT UBookID FROM Notebook WHERE NotebookTitle = ?1
                           ORDER BY isDeleted LIMIT 1),
                isSynced = 0, LastModifiedDateTime = ?2
            WHERE UBookID = ?3
        )",
        { DEFAULT_NOTEBOOK_TITLE, stampNow(), notebookId }, reloadList);
}

void NotebookDAO::getAllNotebook(std::function<void()> failed)
{
    // Without a failed callback the handler stays empty. With one, the Dao's own handler is
    // captured and run first, so the error is still reported before the caller hears of it.
    ErrorHandler onError;
    if (failed) {
        onError = [own = kDao.onError(), failed](const SqliteError &error) {
            own(error);
            failed();
        };
    }
    // NotebookCount is the same total repeated on each row: with three live notebooks, all three
    // rows carry 3. The note count uses DISTINCT, so a note linked twice to one notebook counts
    // once, and both the link and the note must be live. rowid settles the order of notebooks
    // created at the same instant.
    kDao.answer(R"(
            SELECT nb.*,
                (SELECT COUNT(*) FROM Notebook WHERE isDeleted = 0) AS NotebookCount,
                (SELECT COUNT(DISTINCT x.UNoteID) FROM NotebookXReference x
                    JOIN Notes n ON n.UNoteID = x.UNoteID
                    WHERE x.UBookID = nb.UBookID AND x.isDeleted = 0 AND x.UNoteID <> ''
                        AND n.isDeleted = 0) AS NotebooksNoteCount
            FROM Notebook nb WHERE nb.isDeleted = 0
            ORDER BY nb.CreatedDateTime ASC, nb.rowid ASC
        )",
        {}, Answer(TovraEvent::DATE_SELECTED, GET_ALL_NOTEBOOK), std::move(onError));
}

// Runs no SQL; it only describes the queries. kLinkedNotes has ?1 written into it, so the notebook
// id must stay the first parameter of each statement built here.
MonthPaging::Listing NotebookDAO::listing(const QString &notebookId)
{
    MonthPaging::Listing l;
    l.mode = GET_ALL_NOTES_OF_NOTEBOOK;
    l.dao = kDao;
    l.selContextID = notebookId;
    // The months and the counts take live links only; a page shows every
    // live note that a link ties to the notebook.
    l.months.sql = QStringLiteral(R"(
            SELECT DISTINCT strftime('%m', n.CreatedDateTime) AS Month,
                strftime('%Y', n.CreatedDateTime) AS Year
            FROM Notes n WHERE n.isDeleted = 0 AND n.UNoteID IN (
        )")
        + kLinkedNotes + QStringLiteral(R"(
                AND x.isDeleted = 0)
            ORDER BY Year DESC, Month DESC
        )");
    l.months.params = { notebookId };
    const int size = pageSize(PageKind::NotebookNotes);
    // A page's rows down to the month's start, as the notes' own pages; one
    // read on from a held row carries that row's counts.
    const auto head = [](int notesCount, int count, int noteCount) {
        // The three arguments are parameter positions for counts already known. pageAfter passes
        // 6, 7 and 8, where it binds the held row's values; page passes 0 for all three and has
        // them counted. The text stops at the month's lower bound, so whoever uses it must add the
        // upper bound, order and limit.
        return QStringLiteral(R"(SELECT )") + NewNotesDAO::summaryColumns(notesCount)
            + QStringLiteral(",")
            + NewNotesDAO::carried(count,
                QStringLiteral(
                    R"((SELECT COUNT(*) FROM Notes c WHERE c.isDeleted = 0 AND c.UNoteID IN (
                )") + kLinkedNotes
                    + QStringLiteral(R"(
                ) AND c.CreatedDateTime >= ?2 AND c.CreatedDateTime < ?3))"))
            + QStringLiteral(" AS Count, ")
            + NewNotesDAO::carried(noteCount, QStringLiteral(R"((SELECT COUNT(DISTINCT x.UNoteID)
                FROM NotebookXReference x JOIN Notes c ON c.UNoteID = x.UNoteID
                WHERE x.UBookID = ?1 AND x.isDeleted = 0 AND x.UNoteID <> ''
                    AND c.isDeleted = 0))"))
            + QStringLiteral(" AS NoteCount FROM ") + NewNotesDAO::summaryFrom()
            + QStringLiteral(R"(
            WHERE n.isDeleted = 0 AND n.UNoteID IN (
        )") + kLinkedNotes
            + QStringLiteral(R"(
                ) AND n.CreatedDateTime >= ?2
        )");
    };
    l.page = [notebookId, size, head](const MonthWindow &w, int offset) {
        // Built on the first call and then shared by all notebooks, which works because everything
        // that varies is bound and not written into the text. With a size of 6, offset 12 gives
        // rows 13 to 18. Ordering by rowid as well keeps notes with equal times from changing
        // places between pages.
        static const QString sql = head(0, 0, 0) + QStringLiteral(R"(
                AND n.CreatedDateTime < ?3
            ORDER BY n.CreatedDateTime DESC, n.rowid DESC LIMIT ?4 OFFSET ?5
        )");
        return Statement { sql, { notebookId, w.firstText(), w.nextText(), size, offset } };
    };
    l.pageAfter = [notebookId, size, head](const MonthWindow &w, const QVariantMap &last) {
        static const QString sql = head(6, 7, 8) + NewNotesDAO::afterHeldNote(2, 3, 4, 5);
        const QString id = last.value(QStringLiteral("UNoteID")).toString();
        // An empty map, the default for lastHeld, yields an empty id, and then there is no row to
        // read on from and no statement. Otherwise the bound order must match the numbers above:
        // month start 2, month end 3, size 4, held id 5, counts 6 to 8.
        return id.isEmpty() ? std::nullopt
                            : std::optional<Statement>(Statement { sql,
                                { notebookId, w.firstText(), w.nextText(), size, id,
                                    NewNotesDAO::carriedValue(last, NewNotesDAO::NOTES_COUNT),
                                    NewNotesDAO::carriedValue(last, NewNotesDAO::COUNT),
                                    NewNotesDAO::carriedValue(last, NOTE_COUNT) } });
    };
    return l;
}

void NotebookDAO::getMonths(const QString &notebookId, std::function<void()> failed)
{
    // A local copy, so the failure callback belongs to this request alone and does not reach page
    // requests.
    MonthPaging::Listing l = listing(notebookId);
    l.failed = std::move(failed);
    MonthPaging::requestMonths(l);
}

void NotebookDAO::getNoteOfNotebook(
    const QString &notebookId, const QString &month, int offset, const QVariantMap &lastHeld)
{
    MonthPaging::requestPage(listing(notebookId), month, offset, lastHeld);
}

void NotebookDAO::getAllNotes()
{
    // PicName is the file of the most recently modified live picture or video, or an empty string
    // when the note has none, so pickers need not handle NULL. The two samples are left out by
    // their fixed ids.
    kDao.answer(R"(
            SELECT n.*,
                COALESCE((SELECT a.FileName FROM NoteAttachment a
                    WHERE a.UNoteID = n.UNoteID AND a.AttachmentType IN ('PICTURE', 'VIDEO')
                        AND a.isDeleted = 0
                    ORDER BY a.LastModifiedDateTime DESC LIMIT 1), '') AS PicName
            FROM Notes n
            WHERE n.isDeleted = 0 AND n.UNoteID NOT IN ('NoteSample1', 'NoteSample2')
            ORDER BY n.CreatedDateTime DESC
        )",
        {}, Answer(TovraEvent::DATE_SELECTED, GET_ALL_NOTES).finishing(markUnselected));
}
