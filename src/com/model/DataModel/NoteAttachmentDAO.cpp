/*
 * Stores, edits, deletes and lists the attachments of notes and the clues kept as recommendations.
 * Each change hands its SQL to the shared kDao along with a continuation, and that continuation
 * updates tag links where needed and then has the editor read its items again or announces the
 * change to other screens. Lists are described as a MonthPaging::Listing, one statement for the
 * months and a factory for the pages of one month, which the get methods pass on.
 * ClueAttachOutcome stands apart from the SQL: it gathers the results of several stores into a
 * single toast.
 */
#include "com/model/DataModel/NoteAttachmentDAO.h"

#include "com/model/AppModel.h"
#include "com/model/Class/TagClass.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/DataModel/TagDAO.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"

#include <utility>

using namespace DataAccess;

namespace {

constexpr Dao kDao { NoteAttachmentDAO::TOAST_PREFIX };

// Returns a reference to the one stored function, so the setter assigns through it and every later
// call sees the new reader. It is empty until one is set.
std::function<void()> &noteItemsReader()
{
    static std::function<void()> reader;
    return reader;
}

// A registered reader takes precedence. Without one, the items of the note in AppModel are read,
// and with no current note nothing happens.
void readNoteItemsAgain()
{
    if (noteItemsReader())
        noteItemsReader()();
    else if (!AppModel::getInstance().noteID.isEmpty())
        NotesDAO().getNoteItems();
}

// The editor shows the note's items, so it reads them again; any other
// screen reloads its list on the refresh.
void readAgainOrRefresh()
{
    if (isNoteEditorActive())
        readNoteItemsAgain();
    else
        answerChanged();
}

// Turns a null QString into an empty, non-null one, the same '' that insertQuickNote writes
// literally. Other texts pass unchanged.
QString orEmpty(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// Quick texts carry no file, and a link's FileName is its name; every other
// type names a stored file.
bool namesAFile(const QString &type)
{
    return type != NoteAttachmentDAO::QUICK_NOTE && type != NoteAttachmentDAO::WEBLINK;
}

// The clue fields copied one to one, in column order.
const QStringList &clueTextFields()
{
    // insertNoteRecommendation binds these by position, so the order here must match its column
    // list from RecommendationType to PostedOnDate.
    static const QStringList fields { QStringLiteral("RecommendationType"), QStringLiteral("Title"),
        QStringLiteral("Description"), QStringLiteral("BingUrl"), QStringLiteral("DisplayUrl"),
        QStringLiteral("Url"), QStringLiteral("MediaUrl"), QStringLiteral("SourceUrl"),
        QStringLiteral("Source"), QStringLiteral("PostedOnDate") };
    return fields;
}

// A clue's sizes as numbers; a missing or unreadable one is stored as NULL.
QVariant clueNumber(const QVariantMap &clue, const QString &field)
{
    // The flag tells a real 0 from a failed conversion: "120" gives 120, while "12px" or an absent
    // field gives a null value.
    bool ok = false;
    const int n = clue.value(field).toInt(&ok);
    return ok ? QVariant(n) : QVariant();
}

// Keeps an absent field apart from an empty one: the first becomes a null value, the second stays
// an empty text.
QVariant clueText(const QVariantMap &clue, const QString &field)
{
    const QVariant v = clue.value(field);
    return v.isNull() ? QVariant() : QVariant(v.toString());
}

// The tags follow an edit only when it found its row: an id of another type
// would have that item's tags replaced, a missing id links to nothing.
void replaceTagsOfEdited(const SqliteResult &result, const QString &attachmentId,
    const QString &type, const QList<TagClass> &tags)
{
    if (result.changes > 0)
        TagDAO().deleteTagReference(attachmentId, type, tags);
}

} // namespace

// Replaces any reader set before, for all users of this class. Passing an empty function brings
// back the NotesDAO fallback.
void NoteAttachmentDAO::setNoteItemsReader(std::function<void()> reader)
{
    noteItemsReader() = std::move(reader);
}

// Reduces a name to its last path component, or returns an empty text when that cannot name a
// file. Callers must check for the empty result, which also comes from a name ending in a
// separator, such as "photos/".
QString NoteAttachmentDAO::safeFileName(const QString &name)
{
    // Both separators count, whichever comes last. In "a/b\c.png" they stand at 1 and 3, so the
    // base starts at 4 and is "c.png". With neither present both searches give -1 and the whole
    // name is kept.
    const qsizetype slash
        = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const QString base = name.mid(slash + 1);
    if (base == QLatin1String(".") || base == QLatin1String(".."))
        return QString();
    // One control character, such as a line break, refuses the whole name; it is not stripped, so
    // the stored name never differs silently from the one given.
    for (const QChar c : base)
        if (c.category() == QChar::Other_Control)
            return QString();
    return base;
}

void NoteAttachmentDAO::insertNoteRecommendation(const QString &noteId, Then done)
{
    // Read now: the caller moves the field on to the next clue at once.
    const QVariantMap clue = AppModel::getInstance().oRecommendationData;
    // The values follow the column list exactly: two ids, the ten text fields, the five size and
    // thumbnail values, then the stamp. That makes 18 for the 18 placeholders; isSynced and
    // isDeleted are literal zeros.
    QVariantList params { newRecordId(), noteId };
    for (const QString &field : clueTextFields())
        params << clueText(clue, field);
    params << clueNumber(clue, QStringLiteral("Width"))
           << clueNumber(clue, QStringLiteral("Height"))
           << clueText(clue, QStringLiteral("ThumbMediaUrl"))
           << clueNumber(clue, QStringLiteral("ThumbWidth"))
           << clueNumber(clue, QStringLiteral("ThumbHeight")) << stampNow();
    kDao.write(R"(
            INSERT INTO NoteRecommendation (URecommendationID, UNoteID, RecommendationType, Title,
                Description, BingUrl, DisplayUrl, Url, MediaUrl, SourceUrl, Source, PostedOnDate,
                Width, Height, ThumbMediaUrl, ThumbWidth, ThumbHeight, LastModifiedDateTime,
                isSynced, isDeleted)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)
        )",
        params, std::move(done));
}

void NoteAttachmentDAO::insertQuickNote(const QString &noteId, const QString &type)
{
    // One stamp serves both columns, so a new row's creation and last change are equal.
    const QDateTime now = stampNow();
    kDao.write(R"(
            INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, AttachmentType,
                AttachmentTitle, OriginalFileName, FileName, ItemSize, LastModifiedDateTime,
                CreatedDateTime, isSynced, isDeleted)
            VALUES (?, ?, ?, ?, '', '', 0, ?, ?, 0, 0)
        )",
        { newRecordId(), noteId, type, QString(NEW_QUICK_TEXT), now, now }, readNoteItemsAgain);
}

// Checks the file name, inserts the row, then links the tags if it is a weblink, and finally has
// the note's items read again. The record's tags are ignored for other types.
void NoteAttachmentDAO::insertNoteAttachment(
    const QString &noteId, const QString &type, const AttachmentRecord &record)
{
    QString fileName = orEmpty(record.FileName);
    if (namesAFile(type)) {
        fileName = safeFileName(record.FileName);
        if (fileName.isEmpty()) {
            // A refused name is reported through the same handler as a database error, and nothing
            // is inserted or read again.
            kDao.onError()(SqliteError { 0, QString(REFUSED_FILE_NAME) });
            return;
        }
    }
    // Made before the insert because the continuation needs the same id to link the tags.
    const QString id = newRecordId();
    const bool isLink = type == WEBLINK;
    const QList<TagClass> tags = TagClass::fromVariantList(record.acTags);
    const QDateTime now = stampNow();
    // Numbered placeholders let one value fill two columns: ?4 is both title and original name, ?7
    // both stamps. Seven values and two zeros thus cover eleven columns.
    kDao.write(R"(
            INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, AttachmentType,
                AttachmentTitle, OriginalFileName, FileName, ItemSize, LastModifiedDateTime,
                CreatedDateTime, isSynced, isDeleted)
            VALUES (?1, ?2, ?3, ?4, ?4, ?5, ?6, ?7, ?7, 0, 0)
        )",
        { id, noteId, type, orEmpty(record.OriginalFileName), fileName, record.ItemSize, now },
        [id, type, isLink, tags] {
            if (isLink)
                TagDAO().deleteTagReference(id, type, tags);
            readNoteItemsAgain();
        });
}

// The address goes into OriginalFileName and the link's name into FileName. An id of another type
// matches no row, so its tags stay untouched, yet the screen is still read again or refreshed.
void NoteAttachmentDAO::updateWeblink(const QString &attachmentId, const QString &linkName,
    const QString &address, const QVariantList &tags)
{
    // The title stays: it holds the first address or the user's comment.
    kDao.run(R"(
            UPDATE NoteAttachment SET isSynced = 0, OriginalFileName = ?, FileName = ?,
                LastModifiedDateTime = ?
            WHERE UNoteAttachmentID = ? AND AttachmentType = ?
        )",
        { orEmpty(address), orEmpty(linkName), stampNow(), attachmentId, QString(WEBLINK) },
        [attachmentId, tags = TagClass::fromVariantList(tags)](const SqliteResult &result) {
            replaceTagsOfEdited(result, attachmentId, WEBLINK, tags);
            readAgainOrRefresh();
        });
}

void NoteAttachmentDAO::updateNoteAttachment(const QString &attachmentId, const QString &type,
    const QString &title, const QVariantList &tags, Then failed)
{
    ErrorHandler onError = kDao.onError();
    if (failed) {
        // The default handler is moved into the new one before onError is assigned, so the wrapper
        // calls the original and not itself. The error is reported first, then the caller's failed
        // runs.
        onError = [own = std::move(onError), failed = std::move(failed)](const SqliteError &error) {
            own(error);
            failed();
        };
    }
    kDao.run(R"(
            UPDATE NoteAttachment SET isSynced = 0, AttachmentTitle = ?, LastModifiedDateTime = ?
            WHERE UNoteAttachmentID = ? AND AttachmentType = ?
        )",
        { orEmpty(title), stampNow(), attachmentId, type },
        [attachmentId, type, tags = TagClass::fromVariantList(tags)](const SqliteResult &result) {
            replaceTagsOfEdited(result, attachmentId, type, tags);
            // A quick text is saved from the editor's own field, which shows
            // it already.
            if (type != QUICK_NOTE)
                readAgainOrRefresh();
        },
        std::move(onError));
}

// The continuation removes the tag links, announces the change and calls done last, so the caller
// resumes after both. An empty done is allowed.
void NoteAttachmentDAO::deleteNoteAttachment(const QString &attachmentId, int isSynced, Then done)
{
    // The links go once the row is gone: an attachment whose delete failed
    // keeps its tags. Attachments of every kind share one link table.
    kDao.callerFlagDelete(QStringLiteral("NoteAttachment"), QStringLiteral("UNoteAttachmentID"),
        attachmentId, isSynced, [attachmentId, done = std::move(done)] {
            // QUICK_NOTE is passed whatever kind is being deleted, as this method is not told the
            // kind.
            TagDAO().deleteTagReference(attachmentId, QUICK_NOTE);
            answerChanged();
            if (done)
                done();
        });
}

void NoteAttachmentDAO::deleteRecommendation(
    const QString &recommendationId, int isSynced, Then done)
{
    kDao.callerFlagDelete(QStringLiteral("NoteRecommendation"), QStringLiteral("URecommendationID"),
        recommendationId, isSynced, [done = std::move(done)] {
            answerChanged();
            if (done)
                done();
        });
}

// Attachments are grouped by creation month but sorted by last change within it, so editing an old
// one moves it to the top of its own month, not into the current month.
MonthPaging::Listing NoteAttachmentDAO::listing(const QString &type)
{
    MonthPaging::Listing l;
    l.mode = GET_ALL_PREFIX + type;
    l.dao = kDao;
    // strftime gives NULL for a stamp it cannot read, and such rows yield no month. Month and year
    // are zero-padded texts, so sorting them as text gives the newest first: 2024 11 before 2024
    // 02.
    l.months.sql = QStringLiteral(R"(
        SELECT DISTINCT strftime('%m', CreatedDateTime) AS Month,
            strftime('%Y', CreatedDateTime) AS Year
        FROM NoteAttachment
        WHERE AttachmentType = ? AND isDeleted = 0 AND strftime('%m', CreatedDateTime) IS NOT NULL
        ORDER BY Year DESC, Month DESC
    )");
    l.months.params = { type };
    const int size = pageSize(PageKind::Attachments);
    // rowid breaks ties of equal stamps, so that pages neither repeat nor
    // skip a row.
    l.page = [type, size](const MonthWindow &w, int offset) {
        // The window is half-open, including its start but not its end, so a stamp on a boundary
        // falls in one month only. Count covers the whole month and PicAudioVideoCount every live
        // row of the type, both regardless of LIMIT.
        static const QString sql = QStringLiteral(R"(
            SELECT a.*,
                (SELECT COUNT(*) FROM NoteAttachment c WHERE c.AttachmentType = ?1
                    AND c.isDeleted = 0 AND c.CreatedDateTime >= ?2 AND c.CreatedDateTime < ?3)
                    AS Count,
                (SELECT COUNT(*) FROM NoteAttachment c WHERE c.AttachmentType = ?1
                    AND c.isDeleted = 0) AS PicAudioVideoCount
            FROM NoteAttachment a
            WHERE a.AttachmentType = ?1 AND a.isDeleted = 0
                AND a.CreatedDateTime >= ?2 AND a.CreatedDateTime < ?3
            ORDER BY a.LastModifiedDateTime DESC, a.rowid DESC LIMIT ?4 OFFSET ?5
        )");
        return Statement { sql, { type, w.firstText(), w.nextText(), size, offset } };
    };
    return l;
}

// Because clues are grouped by their last change, a clue whose stamp is renewed moves to the month
// of that change.
MonthPaging::Listing NoteAttachmentDAO::recommendationListing()
{
    MonthPaging::Listing l;
    l.mode = GET_ALL_RECOMMENDATION;
    l.dao = kDao;
    // A clue has no creation stamp: its last change stands for it, and only
    // the computed CreatedDateTime is converted.
    l.stamps = Stamps::local({ QStringLiteral("CreatedDateTime") });
    l.months.sql = QStringLiteral(R"(
        SELECT DISTINCT strftime('%m', LastModifiedDateTime) AS Month,
            strftime('%Y', LastModifiedDateTime) AS Year
        FROM NoteRecommendation
        WHERE isDeleted = 0 AND strftime('%m', LastModifiedDateTime) IS NOT NULL
        ORDER BY Year DESC, Month DESC
    )");
    const int size = pageSize(PageKind::Clues);
    l.page = [size](const MonthWindow &w, int offset) {
        // The rows get a constant AttachmentType and a CreatedDateTime alias, so they carry these
        // two columns under the same names as attachment rows.
        static const QString sql = QStringLiteral(R"(
            SELECT r.*, ?1 AS AttachmentType, r.LastModifiedDateTime AS CreatedDateTime,
                (SELECT COUNT(*) FROM NoteRecommendation c WHERE c.isDeleted = 0
                    AND c.LastModifiedDateTime >= ?2 AND c.LastModifiedDateTime < ?3) AS Count,
                (SELECT COUNT(*) FROM NoteRecommendation c WHERE c.isDeleted = 0)
                    AS RecommendationCount
            FROM NoteRecommendation r
            WHERE r.isDeleted = 0
                AND r.LastModifiedDateTime >= ?2 AND r.LastModifiedDateTime < ?3
            ORDER BY r.LastModifiedDateTime DESC, r.rowid DESC LIMIT ?4 OFFSET ?5
        )");
        return Statement { sql,
            { QString(RECOMMENDATION), w.firstText(), w.nextText(), size, offset } };
    };
    return l;
}

void NoteAttachmentDAO::getMonths(const QString &type)
{
    MonthPaging::requestMonths(listing(type));
}

// The offset counts rows, not pages: it goes straight into OFFSET, with the page size as LIMIT.
void NoteAttachmentDAO::getAllAttachmentByType(
    const QString &type, const QString &month, int offset)
{
    MonthPaging::requestPage(listing(type), month, offset);
}

void NoteAttachmentDAO::getRecommendationMonths()
{
    MonthPaging::requestMonths(recommendationListing());
}

void NoteAttachmentDAO::getAllRecommendation(const QString &month, int offset)
{
    MonthPaging::requestPage(recommendationListing(), month, offset);
}

ClueAttachOutcome::ClueAttachOutcome(const QString &toast)
    : m_state(std::make_shared<State>())
{
    m_state->toast = toast;
}

// The callback holds the shared state and not this object, so it still works after the outcome
// object is gone. It may be handed to several stores.
DataAccess::Then ClueAttachOutcome::onStored() const
{
    return [state = m_state] {
        state->stored = true;
        state->toastWhenDue();
    };
}

// Call it once no more stores will be started; until then no toast appears, however many have
// finished.
void ClueAttachOutcome::end() const
{
    m_state->ended = true;
    m_state->toastWhenDue();
}

// Runs after each store and after end(), in whatever order they come. Two stores and then end()
// toast at end(); end() and then two stores toast at the first store only; with nothing stored
// there is no toast.
void ClueAttachOutcome::State::toastWhenDue()
{
    if (ended && stored && !toasted) {
        toasted = true;
        ToastNotification::ShowToastMessage(toast);
    }
}
