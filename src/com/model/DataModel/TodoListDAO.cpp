#include "com/model/DataModel/TodoListDAO.h"

#include "clock/Clock.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/Class/TagClass.h"
#include "com/model/Class/ToDoListItem.h"
#include "com/model/DataModel/TagDAO.h"

#include <memory>
#include <utility>

using namespace DataAccess;

namespace {

constexpr Dao kDao { TodoListDAO::TOAST_PREFIX };

// Entry columns of a page row carry this prefix until they are folded into
// their list's TodoItems.
constexpr QLatin1StringView kEntryPrefix { "entry_" };

// The list's date is local wall-clock time, stored as its fields in the
// clock's zone whatever zone the editor's value was made in.
QVariant wallClock(const QDateTime &date)
{
    return date.isValid() ? QVariant(date.toTimeZone(Clock::zone())) : QVariant();
}

// The array's entries as the editors leave them: ToDoListItem values, shared
// entry rows (ItemRow), or entry rows of a listing (an existing list being
// edited). A shared row comes with its handle: the rows on show tick it.
struct EntryToStore
{
    ToDoListItem entry;
    ItemRow shared;
};

QList<EntryToStore> entriesToStore()
{
    QList<EntryToStore> entries;
    for (const QVariant &value : AppModel::getInstance().arrTodoListItems) {
        EntryToStore stored;
        ToDoListItem &entry = stored.entry;
        if (value.metaType() == QMetaType::fromType<ToDoListItem>()) {
            entry = value.value<ToDoListItem>();
        } else if (value.metaType() == QMetaType::fromType<QVariantMap>()
            || ItemRow::holdsRow(value)) {
            const QVariantMap row = value.toMap();
            entry.ItemTitle = row.value(QStringLiteral("ItemTitle")).toString();
            entry.Status = row.value(QStringLiteral("Status")).toBool();
            entry.TodoItemTypeID = row.value(QStringLiteral("TodoItemTypeID")).toInt();
            if (ItemRow::holdsRow(value))
                stored.shared = ItemRow::of(value);
        } else {
            continue;
        }
        if (entry.TodoItemTypeID < 1)
            entry.TodoItemTypeID = ToDoListItem::OTHER_ITEM_TYPE_ID;
        entries.append(stored);
    }
    return entries;
}

// Removes a list's entries, each by its own sync flag: one never synced goes,
// a synced one is marked deleted for the sync to carry. The list's flag says
// nothing about its entries (an edit leaves the list unsynced next to synced
// entries). Entries marked earlier keep their mark until the sync has it.
void deleteAllTodoItems(const QString &todoId, const Report &report, Then then)
{
    // The pair's update runs, and answers, even when its delete failed; the
    // chain stops at that failure all the same.
    kDao.deletePair(
        QStringLiteral("ToDoItems"),
        { { QStringLiteral("UTodoID"), todoId }, { QStringLiteral("isDeleted"), 0 } },
        [report, then = std::move(then)] {
            if (!report.failed())
                then();
        },
        report);
}

// Stores the entries of one save one after another, then replaces the list's
// tags, empties the hand-over array and answers. It stops at a failure,
// leaving the array as it was.
struct EntryChain : std::enable_shared_from_this<EntryChain>
{
    EntryChain(QString todoId, const QVariantList &tags, Then done = {})
        : report(kDao.report())
        , todoId(std::move(todoId))
        , entries(entriesToStore())
        , tags(TagClass::fromVariantList(tags))
        , done(std::move(done))
    {
    }

    Report report; // one toast for the whole save
    QString todoId;
    QList<EntryToStore> entries;
    QList<TagClass> tags;
    Then done;
    qsizetype next = 0;

    void insertTodoItem()
    {
        if (next >= entries.size()) {
            finish();
            return;
        }
        ToDoListItem entry = entries.at(next).entry;
        const QString id = newRecordId();
        // A row on show may be ticked while the save runs: its tick so far
        // goes into the new row, and a later one finds the row by its new id
        // (the tick's write queues behind this insert).
        if (ItemRow shared = entries.at(next).shared; !shared.isNull()) {
            entry.Status = shared.value(QStringLiteral("Status")).toBool();
            shared.columns().remove(QStringLiteral("forDate"));
            shared.setValue(QStringLiteral("UTodoItemID"), id);
        }
        const QDateTime now = stampNow();
        kDao.write(R"(
                INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, TodoItemTypeID, Status,
                    isSynced, isDeleted, CreatedDateTime, LastModifiedDateTime)
                VALUES (?, ?, ?, ?, ?, 0, 0, ?, ?)
            )",
            { id, todoId, entry.ItemTitle, entry.TodoItemTypeID, entry.Status, now, now },
            [self = shared_from_this()] {
                ++self->next;
                self->insertTodoItem();
            },
            report);
    }

    void finish()
    {
        TagDAO().deleteTagReference(todoId, TodoListDAO::ITEM_TYPE, tags);
        AppModel::getInstance().arrTodoListItems.clear();
        answerChanged();
        if (done)
            done();
    }
};

// A page comes as one row per (list, entry), with a row of null entry
// columns for a list without entries; this folds each list's rows into one
// row whose TodoItems holds its entries in their order.
void foldEntries(QList<QVariantMap> &rows)
{
    const QString listRowKey = QStringLiteral("listRow");
    const QString entryIdKey = QStringLiteral("UTodoItemID");
    QList<QVariantMap> lists;
    QList<QVariantList> items;
    QVariant lastListRow;
    for (QVariantMap &row : rows) {
        QVariantMap entry;
        for (auto it = row.begin(); it != row.end();) {
            if (it.key().startsWith(kEntryPrefix)) {
                entry.insert(it.key().mid(kEntryPrefix.size()), it.value());
                it = row.erase(it);
            } else {
                ++it;
            }
        }
        const QVariant listRow = row.take(listRowKey);
        if (lists.isEmpty() || listRow != lastListRow) {
            lastListRow = listRow;
            row.insert(QStringLiteral("StartDate"),
                fromWallClockText(row.value(QStringLiteral("StartDate"))));
            lists.append(std::move(row));
            items.append(QVariantList());
        }
        if (!entry.value(entryIdKey).isNull())
            items.last().append(entry);
    }
    for (qsizetype i = 0; i < lists.size(); ++i)
        lists[i].insert(QStringLiteral("TodoItems"), items.at(i));
    rows = std::move(lists);
}

} // namespace

void TodoListDAO::createTodo(const OptionDataClass &request)
{
    AppModel &model = AppModel::getInstance();
    const QString id = newRecordId();
    model.voiceItemID = id;
    auto chain = std::make_shared<EntryChain>(id, request.acTags);
    const QDateTime now = stampNow();
    kDao.write(R"(
            INSERT INTO Todo (UTodoID, UNoteID, UContextID, TodoTitle, StartDate, isSynced,
                isDeleted, CreatedDateTime, LastModifiedDateTime)
            VALUES (?, ?, ?, ?, ?, 0, 0, ?, ?)
        )",
        { id, model.noteID, request.selContextID, request.EvtRemName, wallClock(request.EvtRemDate),
            now, now },
        [chain] { chain->insertTodoItem(); }, chain->report);
}

void TodoListDAO::updateTodo(const TodoRecord &record, int /*isSynced*/, Then done)
{
    auto chain = std::make_shared<EntryChain>(record.TodoID, record.acTags, std::move(done));
    // The list first: should it fail, its entries are still all there. The
    // old entries go before the first new one is inserted, so the removal
    // never meets the new rows.
    kDao.write(R"(
            UPDATE Todo SET UContextID = COALESCE(?, UContextID), TodoTitle = ?, StartDate = ?,
                isSynced = 0, LastModifiedDateTime = ?
            WHERE UTodoID = ?
        )",
        { record.selContextID ? QVariant(*record.selContextID) : QVariant(), record.TodoTitle,
            wallClock(record.StartDate), stampNow(), record.TodoID },
        [chain] {
            deleteAllTodoItems(chain->todoId, chain->report, [chain] { chain->insertTodoItem(); });
        },
        chain->report);
}

void TodoListDAO::deleteTodo(const QString &todoId, int isSynced, Then done)
{
    const Report report = kDao.report();
    // The tag links and entries go once the list is gone: a list whose
    // delete failed keeps all of them.
    kDao.callerFlagDelete(
        QStringLiteral("Todo"), QStringLiteral("UTodoID"), todoId, isSynced,
        [todoId, report, done = std::move(done)] {
            TagDAO().deleteTagReference(todoId, ITEM_TYPE);
            deleteAllTodoItems(todoId, report, [done] {
                answerChanged();
                if (done)
                    done();
            });
        },
        report);
}

void TodoListDAO::updateToDoItemStatus(const QString &todoItemId, bool ticked)
{
    kDao.write(R"(
            UPDATE ToDoItems SET Status = ?, isSynced = 0, LastModifiedDateTime = ?
            WHERE UTodoItemID = ?
        )",
        { ticked, stampNow(), todoItemId });
}

void TodoListDAO::attachVoiceNote(const QString &todoId, const QString &noteId, Then done)
{
    // A move is no edit of the list: its modification stamp stays.
    kDao.write(R"(
            UPDATE Todo SET UNoteID = ?, isSynced = 0 WHERE UTodoID = ?
        )",
        { noteId, todoId }, [done = std::move(done)] {
            answerChanged();
            if (done)
                done();
        });
}

MonthPaging::Listing TodoListDAO::listing()
{
    MonthPaging::Listing l;
    l.mode = GET_ALL_TODO;
    l.dao = kDao;
    l.stamps = Stamps::local({ QStringLiteral("CreatedDateTime"),
        QStringLiteral("LastModifiedDateTime"), kEntryPrefix + QStringLiteral("CreatedDateTime"),
        kEntryPrefix + QStringLiteral("LastModifiedDateTime") });
    l.finishRows = foldEntries;
    l.months.sql = QStringLiteral(R"(
        SELECT DISTINCT strftime('%m', CreatedDateTime) AS Month,
            strftime('%Y', CreatedDateTime) AS Year
        FROM Todo WHERE isDeleted = 0 AND strftime('%m', CreatedDateTime) IS NOT NULL
        ORDER BY Year DESC, Month DESC
    )");
    const int size = pageSize(PageKind::Todos);
    // The page limits lists, not entries; each list's entries come in the same
    // statement, in the order they were stored.
    l.page = [size](const MonthWindow &w, int offset) {
        static const QString sql = QStringLiteral(R"(
            WITH page AS (
                SELECT t.*, t.rowid AS listRow FROM Todo t
                WHERE t.isDeleted = 0 AND t.CreatedDateTime >= ?1 AND t.CreatedDateTime < ?2
                ORDER BY t.CreatedDateTime DESC, t.rowid DESC LIMIT ?3 OFFSET ?4)
            SELECT p.*,
                (SELECT COUNT(*) FROM Todo c WHERE c.isDeleted = 0
                    AND c.CreatedDateTime >= ?1 AND c.CreatedDateTime < ?2) AS Count,
                ?5 AS ItemType,
                (SELECT COUNT(*) FROM Todo c WHERE c.isDeleted = 0) AS TodoCount,
                i.UTodoItemID AS entry_UTodoItemID, i.UTodoID AS entry_UTodoID,
                i.ItemTitle AS entry_ItemTitle, i.TodoItemTypeID AS entry_TodoItemTypeID,
                i.Status AS entry_Status, i.CreatedDateTime AS entry_CreatedDateTime,
                i.LastModifiedDateTime AS entry_LastModifiedDateTime,
                i.isSynced AS entry_isSynced, i.isDeleted AS entry_isDeleted,
                y.TodoCategoryType AS entry_ItemType
            FROM page p
                LEFT JOIN ToDoItems i ON i.UTodoID = p.UTodoID AND i.isDeleted = 0
                LEFT JOIN TodoItemType y ON y.TodoItemTypeID = i.TodoItemTypeID
            ORDER BY p.CreatedDateTime DESC, p.listRow DESC, i.rowid
        )");
        return Statement { sql, { w.firstText(), w.nextText(), size, offset, QString(ITEM_TYPE) } };
    };
    return l;
}

void TodoListDAO::getMonths()
{
    MonthPaging::requestMonths(listing());
}

void TodoListDAO::getAllTodos(const QString &month, int offset)
{
    MonthPaging::requestPage(listing(), month, offset);
}
