/*
 * Builds the SQL for the tag screen's reads, runs it through one Dao and broadcasts the collected
 * rows as a TovraEvent. A request by tag walks its statements one after another, each handler
 * starting the next, while a word search sends its queries off together and counts them back in.
 * Both keep their rows in a heap object owned by the pending handlers and freed with the last of
 * them. A failed statement calls no row handler, so the walk stops there, or the count is never
 * reached, and nothing is broadcast.
 */
#include "com/model/DataModel/ContextDAO.h"

#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/NewNotesDAO.h"
#include "com/model/DataModel/TagDAO.h"

#include <memory>

namespace {

using namespace DataAccess;

constexpr Dao kDao { ContextDAO::TOAST_PREFIX };

// Note summary rows of the notes matching where.
QString noteSummarySql(const QString &where, const QString &extraColumns = QString())
{
    // The four pieces go in with one arg() call, which does not rescan inserted text for place
    // markers. They are spliced in as SQL, so values must stay behind "?"; extraColumns has to
    // bring its own leading comma.
    return QStringLiteral(R"(SELECT %1%2 FROM %3 WHERE %4 ORDER BY n.CreatedDateTime DESC)")
        .arg(NewNotesDAO::summaryColumns(), extraColumns, NewNotesDAO::summaryFrom(), where);
}

// "(UPPER(col) LIKE ? ESCAPE '\' OR ...)" over the four word patterns.
QString wordMatchSql(const QString &column)
{
    QStringList parts;
    // The count must equal the number of patterns wordPatterns() returns, because patternParams()
    // binds one value for each "?" made here.
    for (int i = 0; i < 4; ++i)
        parts.append(QStringLiteral(R"(UPPER(%1) LIKE ? ESCAPE '\')").arg(column));
    // The parentheses keep the OR terms together: without them a following "AND isDeleted = 0"
    // would bind to the last term only and deleted rows would match.
    return QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// SQLite ignores case in column names, but the keys of a QVariantMap do not, so reading a list's
// id from a row depends on the exact spelling "UTodoID". ItemType is null when no type row
// matches.
const QString kTodoItemsSql = QStringLiteral(R"(
    SELECT *, (SELECT TodoCategoryType FROM TodoItemType
               WHERE TodoItemTypeID = tdi.TodoItemTypeID) AS ItemType
    FROM ToDoItems tdi WHERE UToDoID = ? AND isDeleted = 0 ORDER BY CreatedDateTime
)");

void markUnselected(QList<QVariantMap> &rows)
{
    for (QVariantMap &row : rows)
        row.insert(QStringLiteral("Status"), false);
}

// Both chains end here with the same Action and Mode, so a listener cannot tell a tag request from
// a search by them. An empty result is broadcast too, with an empty resultArr.
void answerItems(const QList<QVariantMap> &rows)
{
    OptionDataClass data;
    data.Action = ContextDAO::CONTEXT_VIEW;
    data.Mode = ContextDAO::SHOW_TAG_RELATED_ITEMS;
    data.resultArr = toVariantList(rows);
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

// Runs one read of a request and hands over its rows with the stored stamps
// as UTC values. The request's statements share one report: several of them
// can meet the same broken table.
void read(const Report &report, const QString &sql, const QVariantList &params,
    std::function<void(QList<QVariantMap> &)> onRows)
{
    kDao.read(
        sql, params,
        [onRows = std::move(onRows)](QList<QVariantMap> &rows) {
            toUtcStamps(rows);
            // The handler gets the rows by reference, already converted, and may change them. It
            // is called without a check, so onRows must not be empty.
            onRows(rows);
        },
        report);
}

// The items linked to one tag, one statement after another.
struct RelatedChain : std::enable_shared_from_this<RelatedChain>
{
    // Made once per chain: the copies passed to the statements share one failed flag, so only the
    // first failure is shown.
    Report report = kDao.report();
    QString tagId;
    QString filter;
    QList<QVariantMap> rows;
    QList<QVariantMap> todos; // lists still being completed with their items
    int todoPosition = 0;

    bool isAll() const { return filter == ContextDAO::FILTER_ALL; }

    void start()
    {
        // With "All" the walk is events and reminders, lists, notes, attachments. Any filter other
        // than these three goes straight to the lists and ends after them.
        if (isAll() || filter == ContextDAO::FILTER_EVENTS
            || filter == ContextDAO::FILTER_REMINDERS)
            getTagsEventReminder();
        else
            getTagsRelatedTodo();
    }

    void getTagsEventReminder()
    {
        QString sql = QStringLiteral(R"(
            SELECT *, er.EventReminderType AS AttachmentType FROM EventReminder er
            WHERE isDeleted = 0 AND UEventReminderID IN (
                SELECT UEventReminderID FROM EventReminderTags WHERE UTagID = ? AND isDeleted = 0)
        )");
        QVariantList params { tagId };
        // Values are bound by position, so the kind follows the tag id, and its condition must be
        // added before ORDER BY. The filter "Events" binds { tagId, "Event" }, the singular form
        // kept in the column.
        if (!isAll()) {
            sql += QStringLiteral(R"( AND er.EventReminderType = ?)");
            params.append(filter == ContextDAO::FILTER_EVENTS ? QStringLiteral("Event")
                                                              : QStringLiteral("Reminder"));
        }
        sql += QStringLiteral(R"( ORDER BY er.CreatedDateTime DESC)");
        read(report, sql, params, [self = shared_from_this()](QList<QVariantMap> &found) {
            self->rows += found;
            if (self->isAll())
                self->getTagsRelatedTodo();
            else
                self->setAllTags();
        });
    }

    void getTagsRelatedTodo()
    {
        read(report, QStringLiteral(R"(
                SELECT *, 'TODO' AS AttachmentType FROM Todo
                WHERE isDeleted = 0 AND UTodoID IN (
                    SELECT UTodoItemID FROM TodoItemTags WHERE UTagID = ? AND isDeleted = 0)
                ORDER BY CreatedDateTime DESC
            )"),
            { tagId }, [self = shared_from_this()](QList<QVariantMap> &found) {
                self->todos = found;
                self->todoPosition = 0;
                self->getTodoItem();
            });
    }

    void getTodoItem()
    {
        if (todoPosition < todos.size()) {
            const QString listId
                = todos.at(todoPosition).value(QStringLiteral("UTodoID")).toString();
            read(report, kTodoItemsSql, { listId },
                [self = shared_from_this()](QList<QVariantMap> &items) {
                    QVariantMap list = self->todos.at(self->todoPosition);
                    list.insert(QStringLiteral("TodoItems"), toVariantList(items));
                    self->rows.append(list);
                    // Has to come before the next call, which would otherwise read the same list
                    // again without end.
                    ++self->todoPosition;
                    self->getTodoItem();
                });
            return;
        }
        if (isAll())
            getTagsNote();
        else
            setAllTags();
    }

    void getTagsNote()
    {
        read(report, noteSummarySql(QStringLiteral(R"(
                n.isDeleted = 0 AND n.UNoteID IN (
                    SELECT UNoteID FROM NoteTags WHERE UTagID = ? AND isDeleted = 0)
            )")),
            { tagId }, [self = shared_from_this()](QList<QVariantMap> &found) {
                self->rows += found;
                self->getNoteAttachments();
            });
    }

    void getNoteAttachments()
    {
        read(report, QStringLiteral(R"(
                SELECT * FROM NoteAttachment
                WHERE isDeleted = 0 AND UNoteAttachmentID IN (
                    SELECT UNoteAttachmentID FROM NoteAttachmentTags
                    WHERE UTagID = ? AND isDeleted = 0)
                ORDER BY CreatedDateTime DESC
            )"),
            { tagId }, [self = shared_from_this()](QList<QVariantMap> &found) {
                self->rows += found;
                self->setAllTags();
            });
    }

    void setAllTags() { answerItems(rows); }
};

// The word search: its queries start together and the answer goes out when
// the last one has finished.
struct SearchChain : std::enable_shared_from_this<SearchChain>
{
    Report report = kDao.report();
    QStringList patterns;
    QList<QVariantMap> rows;
    QList<QVariantMap> todos; // found lists, appended last
    int todoPosition = 0;
    int started = 0;
    int finished = 0;

    // Repeats the whole pattern block once per column, in the order wordMatchSql() lays out its
    // "?" marks: two columns give p0 p1 p2 p3 p0 p1 p2 p3.
    QVariantList patternParams(int columns) const
    {
        QVariantList params;
        for (int i = 0; i < columns; ++i)
            for (const QString &p : patterns)
                params.append(p);
        return params;
    }

    void start(const QString &filter)
    {
        if (filter == ContextDAO::FILTER_ALL) {
            // The full count is set before the first query goes out. Counting up query by query
            // could let an early finisher meet the count and send a partial answer.
            started = 4;
            getSearchEventReminder(QStringLiteral("ALL"));
            getSearchTodo();
            getSearchNote();
            getSearchNoteAttachment(QStringLiteral("ALL"));
        } else if (filter == ContextDAO::FILTER_EVENTS) {
            started = 1;
            getSearchEventReminder(QStringLiteral("Event"));
        } else if (filter == ContextDAO::FILTER_REMINDERS) {
            started = 1;
            getSearchEventReminder(QStringLiteral("Reminder"));
        } else if (filter == ContextDAO::FILTER_TODO_LISTS) {
            started = 1;
            getSearchTodo();
        }
    }

    void appendFound(QList<QVariantMap> &found)
    {
        markUnselected(found);
        // Rows are added in the order the queries finish, not the order they were started.
        rows += found;
        finishOne();
    }

    void getSearchEventReminder(const QString &kind)
    {
        QString sql = QStringLiteral(R"(
            SELECT *, EventReminderType AS AttachmentType FROM EventReminder er
            WHERE %1 AND isDeleted = 0
        )")
                          .arg(wordMatchSql(QStringLiteral("EventReminderTitle")));
        QVariantList params = patternParams(1);
        // "ALL" is this method's own word for no restriction and differs from FILTER_ALL, which is
        // "All".
        if (kind != QLatin1String("ALL")) {
            sql += QStringLiteral(R"( AND EventReminderType = ?)");
            params.append(kind);
        }
        sql += QStringLiteral(R"( ORDER BY er.CreatedDateTime DESC)");
        read(report, sql, params,
            [self = shared_from_this()](QList<QVariantMap> &found) { self->appendFound(found); });
    }

    void getSearchTodo()
    {
        // The tag route counts only live links and live tags of lists that
        // have live items, as every other read of the store does.
        const QString sql = QStringLiteral(R"(
            SELECT *, 'TODO' AS AttachmentType FROM Todo td
            WHERE td.isDeleted = 0 AND (%1 OR (
                EXISTS (SELECT 1 FROM ToDoItems tdi
                        WHERE tdi.UToDoID = td.UTodoID AND tdi.isDeleted = 0)
                AND td.UTodoID IN (
                    SELECT tt.UTodoItemID FROM TodoItemTags tt JOIN Tag t ON t.UTagID = tt.UTagID
                    WHERE tt.isDeleted = 0 AND t.isDeleted = 0 AND %2)))
            ORDER BY td.CreatedDateTime DESC
        )")
                                .arg(wordMatchSql(QStringLiteral("td.TodoTitle")),
                                    wordMatchSql(QStringLiteral("t.TagName")));
        // Eight values: four for the title, then four for the tag name. The lists stay out of rows
        // until the answer is put together.
        read(report, sql, patternParams(2), [self = shared_from_this()](QList<QVariantMap> &found) {
            self->todos = found;
            self->todoPosition = 0;
            self->getTagTodoItem();
        });
    }

    void getTagTodoItem()
    {
        // The whole list search, item reads included, counts as one finished query, so finishOne()
        // is called only after the last list has its items.
        if (todoPosition >= todos.size()) {
            finishOne();
            return;
        }
        const QString listId = todos.at(todoPosition).value(QStringLiteral("UTodoID")).toString();
        read(report, kTodoItemsSql, { listId },
            [self = shared_from_this()](QList<QVariantMap> &items) {
                self->todos[self->todoPosition].insert(
                    QStringLiteral("TodoItems"), toVariantList(items));
                ++self->todoPosition;
                self->getTagTodoItem();
            });
    }

    void getSearchNote()
    {
        const QString sql = noteSummarySql(
            wordMatchSql(QStringLiteral("n.NoteTitle")) + QStringLiteral(R"( AND n.isDeleted = 0)"),
            QStringLiteral(R"(, 'Note' AS AttachmentType)"));
        read(report, sql, patternParams(1),
            [self = shared_from_this()](QList<QVariantMap> &found) { self->appendFound(found); });
    }

    void getSearchNoteAttachment(const QString &kind)
    {
        QString sql = QStringLiteral(R"(
            SELECT * FROM NoteAttachment WHERE (%1 OR %2 OR %3) AND isDeleted = 0
        )")
                          .arg(wordMatchSql(QStringLiteral("AttachmentTitle")),
                              wordMatchSql(QStringLiteral("OriginalFileName")),
                              wordMatchSql(QStringLiteral("FileName")));
        // Three columns take twelve values; a kind would be the thirteenth, matching its place at
        // the end of the WHERE clause.
        QVariantList params = patternParams(3);
        if (kind != QLatin1String("ALL")) {
            sql += QStringLiteral(R"( AND AttachmentType = ?)");
            params.append(kind);
        }
        sql += QStringLiteral(R"( ORDER BY CreatedDateTime DESC)");
        read(report, sql, params,
            [self = shared_from_this()](QList<QVariantMap> &found) { self->appendFound(found); });
    }

    void finishOne()
    {
        // For "All" the fourth call sends the answer. A failed query never gets here, so the count
        // then stays short.
        if (++finished == started)
            getTotalSearchResult();
    }

    void getTotalSearchResult()
    {
        // The switch is read when the answer is made, not when the search starts. The list query
        // runs and counts either way; with the switch off, a search for lists alone answers with
        // no rows.
        if (AppModel::getInstance().srchTodo)
            rows += todos;
        answerItems(rows);
    }
};

} // namespace

// "milk" gives "% MILK %", "% MILK", "MILK %" and "MILK", which find "Buy milk" but neither
// "Milkshake" nor "Buy milk, eggs", since only spaces part words. An empty word matches just empty
// texts and those with a leading, trailing or double space.
QStringList ContextDAO::wordPatterns(const QString &word)
{
    QString w;
    w.reserve(word.size());
    for (const QChar c : word) {
        // SQLite's UPPER() folds ASCII letters only; folding more here would
        // keep "café" from finding "Café".
        const QChar upper = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ? c.toUpper() : c;
        // The escape goes in front of the character, so "50%" becomes "50\%" and matches a literal
        // percent sign.
        if (upper == QLatin1Char('\\') || upper == QLatin1Char('%') || upper == QLatin1Char('_'))
            w.append(QLatin1Char('\\'));
        w.append(upper);
    }
    return { QStringLiteral("% ") + w + QStringLiteral(" %"), QStringLiteral("% ") + w,
        w + QStringLiteral(" %"), w };
}

void ContextDAO::getAllTags()
{
    // After the keywords a save is still linking, so its new tags are listed.
    TagDAO::afterLinking([] {
        // Tags sharing a name collapse into one row, and SQLite takes the other columns, UTagID
        // among them, from an arbitrary tag of that group. A null ContextualTrait fails the !=
        // test and is left out as well.
        read(kDao.report(), QStringLiteral(R"(
            SELECT DISTINCT TagName, UTagID, FourWID, ContextualTrait, isContextTag, isSynced,
                isDeleted, CreatedDateTime, LastModifiedDateTime
            FROM Tag WHERE isDeleted = 0 AND ContextualTrait != 0
            GROUP BY TagName ORDER BY TagName
        )"),
            {}, [](QList<QVariantMap> &rows) {
                markUnselected(rows);
                OptionDataClass data;
                data.Action = ALL_TAGS;
                data.Mode = GET_CONTEXTS_TAG;
                data.acTags = toVariantList(rows);
                TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
            });
    });
}

void ContextDAO::getTagsRelatedItem(const QString &tagId, const QString &filter)
{
    // The chain must be held by a shared_ptr before start(), because its methods call
    // shared_from_this(). This local pointer ends with the call; the handlers' copies carry the
    // chain on.
    auto chain = std::make_shared<RelatedChain>();
    chain->tagId = tagId;
    chain->filter = filter;
    chain->start();
}

void ContextDAO::getTagSearchResult(const QString &word, const QString &filter)
{
    auto chain = std::make_shared<SearchChain>();
    // Patterns have to be set before start(), which binds them at once; without them the
    // statements would have "?" marks and no values.
    chain->patterns = wordPatterns(word);
    chain->start(filter);
}
