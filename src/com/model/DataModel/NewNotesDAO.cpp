#include "com/model/DataModel/NewNotesDAO.h"

using namespace DataAccess;

namespace {

constexpr Dao kDao { NewNotesDAO::TOAST_PREFIX };

// The months come from a walk down the (isDeleted, CreatedDateTime) index:
// the latest stamp, then the latest one before that stamp's month, and so on,
// one index seek per month instead of a pass over every note. Stamps are text
// that sorts in time order. Months group on the stored UTC stamp, so a note
// keeps its month whatever zone the device is in now.
const QString kMonthWalk = QStringLiteral(R"(
    WITH RECURSIVE m(d) AS (
        SELECT (SELECT MAX(CreatedDateTime) FROM Notes WHERE isDeleted = 0)
        UNION ALL
        SELECT (SELECT MAX(CreatedDateTime) FROM Notes
                WHERE isDeleted = 0 AND CreatedDateTime < strftime('%Y-%m-01', m.d))
        FROM m WHERE m.d IS NOT NULL),
    w AS (
        SELECT strftime('%Y-%m-01', d) AS wFirst, date(d, 'start of month', '+1 month') AS wNext
        FROM m WHERE strftime('%Y-%m-01', d) IS NOT NULL)
)");

} // namespace

QString NewNotesDAO::carried(int param, const QString &count)
{
    // COALESCE stops at its first non-null argument: a value carried skips
    // the count.
    return param > 0 ? QStringLiteral("COALESCE(?%1, %2)").arg(param).arg(count) : count;
}

QVariant NewNotesDAO::carriedValue(const QVariantMap &held, QLatin1StringView column)
{
    bool ok = false;
    const qlonglong value = held.value(column).toLongLong(&ok);
    return ok ? QVariant(value) : QVariant();
}

QString NewNotesDAO::liveNotesCount()
{
    // Every note less those not live: a whole table's count walks its
    // smallest index without reading a row, where the live notes would be
    // read one by one. NULL, below 0 and above 0 (texts too) are all the
    // values that are not 0.
    return QStringLiteral("((SELECT COUNT(*) FROM Notes)"
                          " - (SELECT COUNT(*) FROM Notes WHERE isDeleted IS NULL)"
                          " - (SELECT COUNT(*) FROM Notes WHERE isDeleted < 0)"
                          " - (SELECT COUNT(*) FROM Notes WHERE isDeleted > 0))");
}

QString NewNotesDAO::summaryColumns(int notesCount)
{
    // SUBSTR counts characters, not bytes.
    return QStringLiteral(R"(
        n.*,
        COALESCE(nb.NotebookTitle, '') AS NotebookName,
        COALESCE(nb.UBookID, '') AS NotebookID,
        %1 AS NotesCount,
        (SELECT COUNT(*) FROM NoteAttachment a WHERE a.UNoteID = n.UNoteID
            AND a.AttachmentType = 'PICTURE' AND a.isDeleted = 0) AS PicCount,
        COALESCE((SELECT a.FileName FROM NoteAttachment a WHERE a.UNoteID = n.UNoteID
            AND a.AttachmentType IN ('PICTURE', 'VIDEO') AND a.isDeleted = 0
            ORDER BY a.LastModifiedDateTime DESC LIMIT 1), '') AS PicName,
        (SELECT COUNT(*) FROM NoteAttachment a WHERE a.UNoteID = n.UNoteID
            AND a.AttachmentType = 'QuickNote' AND a.isDeleted = 0) AS QNoteCount,
        COALESCE((SELECT SUBSTR(a.AttachmentTitle, 1, 59) FROM NoteAttachment a
            WHERE a.UNoteID = n.UNoteID AND a.AttachmentType = 'QuickNote' AND a.isDeleted = 0
            ORDER BY a.LastModifiedDateTime DESC LIMIT 1), '') AS QNoteText,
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
        (SELECT COUNT(*) FROM Todo t WHERE t.UNoteID = n.UNoteID AND t.isDeleted = 0) AS TodoCount
    )")
        .arg(carried(notesCount, liveNotesCount()));
}

QString NewNotesDAO::summaryFrom()
{
    // One link row per note; a live one wins should a stale one linger.
    return QStringLiteral(R"(
        Notes n LEFT JOIN Notebook nb ON nb.UBookID = (
            SELECT x.UBookID FROM NotebookXReference x WHERE x.UNoteID = n.UNoteID
            ORDER BY x.isDeleted LIMIT 1)
    )");
}

QString NewNotesDAO::afterHeldNote(int first, int next, int limit, int held)
{
    return QStringLiteral(R"(
                AND (n.CreatedDateTime, n.rowid) < (SELECT h.CreatedDateTime, h.rowid
                    FROM Notes h WHERE h.UNoteID = ?%4
                        AND h.CreatedDateTime >= ?%1 AND h.CreatedDateTime < ?%2)
            ORDER BY n.CreatedDateTime DESC, n.rowid DESC LIMIT ?%3
        )")
        .arg(first)
        .arg(next)
        .arg(limit)
        .arg(held);
}

MonthPaging::Listing NewNotesDAO::listing()
{
    MonthPaging::Listing l;
    l.mode = GET_ALL_NOTES;
    l.dao = kDao;
    static const QString kMonths = kMonthWalk + QStringLiteral(R"(
            SELECT strftime('%m', wFirst) AS Month, strftime('%Y', wFirst) AS Year FROM w
        )");
    l.months.sql = kMonths;
    const int size = pageSize(PageKind::Notes);
    // The whole month list in one statement: NotesCount is counted once, not
    // once per month, and there is no round trip to the worker per month.
    static const QString kWhole = kMonthWalk + QStringLiteral(R"(
            SELECT strftime('%m', w.wFirst) AS Month, strftime('%Y', w.wFirst) AS Year,
        )")
        + summaryColumns() + QStringLiteral(R"(,
            (SELECT COUNT(*) FROM Notes c WHERE c.isDeleted = 0
                AND c.CreatedDateTime >= w.wFirst AND c.CreatedDateTime < w.wNext) AS Count
            FROM w CROSS JOIN
        )")
        + summaryFrom() + QStringLiteral(R"(
            WHERE n.UNoteID IN (
                SELECT p.UNoteID FROM Notes p WHERE p.isDeleted = 0
                    AND p.CreatedDateTime >= w.wFirst AND p.CreatedDateTime < w.wNext
                ORDER BY p.CreatedDateTime DESC, p.rowid DESC LIMIT ?1)
            ORDER BY w.wFirst DESC, n.CreatedDateTime DESC, n.rowid DESC
        )");
    l.whole = Statement { kWhole, { size } };
    // A page's rows down to the month's start; the counted page bounds the
    // month's end itself. Ties on the stamp go by rowid, the index's own last
    // column, so counted and keyed pages continue the page before alike. A
    // page read on from a held row carries that row's counts rather than
    // counting the month and every note again: callers read them from a
    // month's first row only, which is always counted.
    const auto head = [](int notesCount, int count) {
        return QStringLiteral(R"(SELECT )") + summaryColumns(notesCount) + QStringLiteral(",")
            + carried(count, QStringLiteral(R"((SELECT COUNT(*) FROM Notes c WHERE c.isDeleted = 0
                AND c.CreatedDateTime >= ?1 AND c.CreatedDateTime < ?2))"))
            + QStringLiteral(" AS Count FROM ") + summaryFrom() + QStringLiteral(R"(
            WHERE n.isDeleted = 0 AND n.CreatedDateTime >= ?1
        )");
    };
    l.page = [size, head](const MonthWindow &w, int offset) {
        static const QString sql = head(0, 0) + QStringLiteral(R"(
                AND n.CreatedDateTime < ?2
            ORDER BY n.CreatedDateTime DESC, n.rowid DESC LIMIT ?3 OFFSET ?4
        )");
        return Statement { sql, { w.firstText(), w.nextText(), size, offset } };
    };
    l.pageAfter = [size, head](const MonthWindow &w, const QVariantMap &last) {
        static const QString sql = head(5, 6) + afterHeldNote(1, 2, 3, 4);
        const QString id = last.value(QStringLiteral("UNoteID")).toString();
        return id.isEmpty() ? std::nullopt
                            : std::optional<Statement>(Statement { sql,
                                { w.firstText(), w.nextText(), size, id,
                                    carriedValue(last, NOTES_COUNT), carriedValue(last, COUNT) } });
    };
    return l;
}

void NewNotesDAO::getMonths()
{
    MonthPaging::requestMonths(listing());
}

void NewNotesDAO::getAllNotes(const QString &month, int offset, const QVariantMap &lastHeld)
{
    MonthPaging::requestPage(listing(), month, offset, lastHeld);
}
