#include "com/model/DataModel/Search/NewSearchDAO.h"

#include "clock/Clock.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/Manager/AlertFileReader.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/DataModel/Search/SearchRows.h"
#include "sqlite/AsyncSqliteConnection.h"
#include "sqlite/SqliteConnection.h"
#include "text/JsonText.h"

#include <QHash>
#include <QTimeZone>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

using namespace DataAccess;

namespace {

constexpr Dao kDao { NewSearchDAO::TOAST_PREFIX };

constexpr QLatin1StringView kNoAlertDatabase { "the alert database is not open" };
constexpr QLatin1StringView kNoColourChosen { "no colour is chosen" };

// Ties a SearchConfig column to the AppModel member that mirrors it, so that loading and saving
// can go through the flags by column name.
struct ScopeFlag
{
    const char *column;
    bool AppModel::*flag;
};

constexpr ScopeFlag kScopeFlags[] = {
    { "SearchAll", &AppModel::srchAll },
    { "SearchAudio", &AppModel::srchAudio },
    { "SearchContext", &AppModel::srchContext },
    { "SearchEvent", &AppModel::srchEvent },
    { "SearchFile", &AppModel::srchFile },
    { "SearchNote", &AppModel::srchNote },
    { "SearchNotebook", &AppModel::srchNotebook },
    { "SearchPicture", &AppModel::srchPicture },
    { "SearchReminder", &AppModel::srchReminder },
    { "SearchTag", &AppModel::srchTag },
    { "SearchTodo", &AppModel::srchTodo },
    { "SearchVideo", &AppModel::srchVideo },
    { "SearchWeblink", &AppModel::srchWeblink },
    { "SearchRecommendation", &AppModel::srchRecommendation },
    { "SearchQuickText", &AppModel::srchQuickText },
};
static_assert(std::size(kScopeFlags) == 15);

// saveOptions uses the result without testing it for null, so each name in the option column lists
// must also stand in kScopeFlags.
bool AppModel::*flagOf(const QString &column)
{
    for (const ScopeFlag &scope : kScopeFlags)
        if (column == QLatin1String(scope.column))
            return scope.flag;
    return nullptr;
}

// Flag columns hold 1 and 0; a text "true"/"false" from an older file reads
// as its word.
bool flagValue(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return false;
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        const QString text = value.toString().trimmed();
        bool number = false;
        const qlonglong n = text.toLongLong(&number);
        // Text that is a number counts by its value, so "0" is false and "1" is true; other text
        // is true only when it spells "true" in some case.
        return number ? n != 0 : text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    return value.toLongLong() != 0;
}

// An option row's Status: a map's field, or the row itself when it is a flag.
bool optionStatus(const QVariant &row)
{
    if (row.typeId() == QMetaType::QVariantMap)
        return row.toMap().value(QStringLiteral("Status")).toBool();
    return row.toBool();
}

// "(a LIKE +? OR b LIKE +?)": one bound pattern per column. LIKE folds the
// letters A-Z itself and nothing else, as UPPER() would: upper-casing each
// column first found the same rows at twice the cost of the scan, a copy of
// every title of the table made to be compared once.
// "+": a pattern bound straight to LIKE makes SQLite prepare the statement
// anew at every run (in case the new text allows an index), so the kept
// statement would be parsed and planned again at each search.
QString matchSql(const QStringList &columns)
{
    QStringList terms;
    for (const QString &column : columns)
        terms.append(QStringLiteral("%1 LIKE +?").arg(column));
    return QLatin1Char('(') + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// The count must equal the number of columns given to matchSql, as each of them has its own
// placeholder. Further parameters are appended after these.
QVariantList patternParams(const QString &pattern, int columns)
{
    return QVariantList(columns, pattern);
}

void markUnselected(QList<QVariantMap> &rows)
{
    for (QVariantMap &row : rows)
        row.insert(QStringLiteral("Status"), false);
}

// The note row of the keyword search and of the colour search. The note's
// notebook comes from its first live link, and only a live notebook names
// it: a link or notebook marked deleted is gone for every other reader too.
// SUBSTR from 1 for 59: the first 59 characters of the quick text.
QString noteRowSql(const QString &where)
{
    // The counts are subqueries and not joins, so a note with three pictures and two events stays
    // one row. The LEFT JOIN keeps a note without a live notebook, with NotebookName and
    // NotebookID null. NotesCount is the number of all live notes and is therefore the same on
    // every row.
    static const QString sql = QStringLiteral(R"(
        SELECT n.*, 'Note' AS AttachmentType,
            nb.NotebookTitle AS NotebookName,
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
        WHERE %1
        ORDER BY n.rowid
    )");
    // The condition is put in as SQL text, so it may hold only column names and placeholders; the
    // values themselves are bound by the caller.
    return sql.arg(where);
}

void deliverFailure(const SqliteError &error)
{
    // The listener gets the text of the error but not its number.
    TovraEvent::getInstance().broadcast(TovraEvent::ON_ERROR, ErrorDataClass { error.message });
}

} // namespace

// One keyword search: started by getSearchResult (or by the single scopes),
// kept alive by the handlers of its statements in flight.
struct NewSearchDAO::Search : std::enable_shared_from_this<Search>
{
    QString searchText;
    QString searchInput = QStringLiteral("");
    // Each scope's rows, as delivered, made records and list entries on
    // the worker: the join only moves them.
    QVariantList searchResArr;
    QVariantList contactResArr;
    int srchCount = 0;
    int srchFlag = 0;
    // The to-do scope's lists (and their ids) between their statement and
    // their items', on the worker only: both statements' rows are finished
    // there, in turn.
    struct Lists
    {
        // The lists' statement, stepped: its records are still being made
        // by the helpers while the items' statement runs.
        std::unique_ptr<SearchRows::SteppedRead> stepped;
        QVariantList rows;
        QStringList ids;
        // Where each list holds its TodoItems.
        std::vector<QVariant *> items;
        // The lists' ids in their order as a JSON array, a null id as null,
        // bound to the items' statement.
        QString idsJson;
    };
    std::shared_ptr<Lists> workerLists = std::make_shared<Lists>();
    std::optional<QVariantList> resTodoArr;

    // Scopes are being started by getSearchResult, which counted them first.
    bool starting = false;
    // Never set back, so one Search object sends at most one result.
    bool delivered = false;
    std::optional<SqliteError> failure;
    bool failureDelivered = false;

    // A scope of this search begins: counted, unless getSearchResult did.
    void begin()
    {
        // A single scope called on its own takes the count from 0 to 1, and its one answer then
        // completes the search.
        if (!starting)
            ++srchCount;
    }

    ErrorHandler onError()
    {
        // The handler holds a shared pointer, so the Search outlives a NewSearchDAO dropped while
        // the statement runs. shared_from_this needs the object to be owned by a shared_ptr, as
        // the constructor arranges.
        return [self = shared_from_this()](const SqliteError &error) { self->fail(error); };
    }

    void fail(const SqliteError &error)
    {
        toastError(TOAST_PREFIX, error);
        // Each failing scope shows its own toast, but only the first error is kept and broadcast.
        // Once it is set, join delivers nothing, even if the other scopes still answer.
        if (!failure)
            failure = error;
        endWithFailure();
    }

    // After the toast, once the scopes are all started: the screen that
    // waits for this search would otherwise wait for good.
    void endWithFailure()
    {
        // While scopes are being started the failure only waits here; getSearchResult calls again
        // after the last start. The other flags keep a second failing scope from broadcasting
        // again.
        if (!failure || starting || failureDelivered || delivered)
            return;
        failureDelivered = true;
        deliverFailure(*failure);
    }

    // The contact scope's rows: first in the result, whenever they come.
    void contacts(QVariantList rows)
    {
        contactResArr = std::move(rows);
        ++srchFlag;
        join();
    }

    // A scope's rows, finished on the worker, join the result. They are
    // moved out of the hand-over's list: the join frees its answer on a
    // helper, and a copy still held here would make the last references
    // (and every row's free) this thread's.
    void answered(QVariantList &rows)
    {
        moveOnto(searchResArr, rows);
        ++srchFlag;
        join();
    }

    static void moveOnto(QVariantList &to, QVariantList &rows)
    {
        if (to.isEmpty())
            to = std::exchange(rows, {});
        else
            to.append(std::exchange(rows, {}));
    }

    // A scope's rows as this thread takes them, made list entries on the
    // worker.
    using Listed = std::function<void(QVariantList &rows)>;
    Listed joins()
    {
        return [self = shared_from_this()](QVariantList &rows) { self->answered(rows); };
    }

    // On the worker, after the rows are made: the rows, their key column's
    // texts and their place key's places (see SearchRows::Form).
    using After = std::function<void(
        QVariantList &rows, QStringList &keys, std::vector<QVariant *> &places)>;

    // Rows are made and finished (stamps, Status) on the connection's worker
    // and its helpers, so a common word's tens of thousands of rows cost this
    // thread only the hand-over; after, if any, works on them there last.
    void read(const QString &sql, const QVariantList &params, Listed onRows,
        SearchRows::Form form = SearchRows::searchForm(), After after = {})
    {
        readWith(
            sql, [params] { return params; }, std::move(onRows), std::move(form), std::move(after));
    }

    // As read, with the values made on the worker when the statement runs.
    void readWith(const QString &sql, std::function<QVariantList()> params, Listed onRows,
        SearchRows::Form form = SearchRows::searchForm(), After after = {})
    {
        // Filled on the worker before the hand-over, read on this thread
        // after it.
        auto listed = std::make_shared<QVariantList>();
        kDao.readByTask(
            [sql, params = std::move(params), form = std::move(form), zone = Clock::zone(),
                after = std::move(after),
                listed](SqliteConnection &db, SqliteResult &, SqliteError &error) {
                QVariantList rows;
                QStringList keys;
                std::vector<QVariant *> places;
                if (!SearchRows::read(db, sql, params(), form, zone, &rows, &error, &keys, &places))
                    return false;
                if (after)
                    after(rows, keys, places);
                *listed = std::move(rows);
                return true;
            },
            1,
            [onRows = std::move(onRows), listed](QList<QVariantMap> &) {
                QVariantList rows = std::exchange(*listed, {});
                onRows(rows);
            },
            onError());
    }

    void join()
    {
        if (starting || delivered || failure || srchFlag < srchCount)
            return;
        delivered = true;
        QVariantList rows = std::exchange(contactResArr, {});
        moveOnto(rows, searchResArr);
        if (resTodoArr)
            moveOnto(rows, *resTodoArr);
        deliver(rows);
        // The screens keep what they show; the rest is freed on a helper.
        SearchRows::releaseAll(std::move(rows), std::exchange(contactResArr, {}),
            std::exchange(searchResArr, {}), std::exchange(resTodoArr, std::nullopt));
    }

    void deliver(const QVariantList &rows) const
    {
        AppModel &model = AppModel::getInstance();
        if (model.hasEventListener(AppModelEvent::VOICE_TAG_SEARCH)) {
            model.voiceTagSearchArr = rows;
            model.dispatchEvent(AppModelEvent::VOICE_TAG_SEARCH);
            return;
        }
        OptionDataClass data;
        data.Action = SHOW_SEARCH_RESULTS;
        data.Mode = searchText;
        data.resultArr = rows;
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
    }

    // The items of every list the to-do scope finds, in one statement behind
    // the lists' own, looked up by the ids those lists had (no statement can
    // come between the two on the connection), so the titles are not matched
    // a second time. The ids are walked in the lists' order (CROSS JOIN keeps
    // them the outer loop), each one's items through the items' list index
    // in table order: one run per list with nothing sorted, and the items'
    // pages read about in the order they were written, where walking the
    // ids sorted (as IN does) jumps about the table.
    void todoItems()
    {
        static const QString sql = QStringLiteral(R"(
            SELECT tdi.*, (SELECT TodoCategoryType FROM TodoItemType
                           WHERE TodoItemTypeID = tdi.TodoItemTypeID) AS ItemType
            FROM json_each(?) AS ids CROSS JOIN ToDoItems tdi
            WHERE tdi.UTodoID = ids.value AND tdi.isDeleted = 0
        )");
        // Filled on the worker before the hand-over, read on this thread
        // after it.
        auto listed = std::make_shared<QVariantList>();
        kDao.readByTask(
            [lists = workerLists, zone = Clock::zone(), listed](
                SqliteConnection &db, SqliteResult &, SqliteError &error) {
                // Items stay as stored.
                QVariantList items;
                QStringList itemLists;
                const bool ok = SearchRows::read(db, sql, { lists->idsJson },
                    SearchRows::Form { {}, {}, false, kListId, {}, {} }, zone, &items, &error,
                    &itemLists);
                // The lists' records, made meanwhile, are taken here whatever
                // the items' statement did: on this thread, where they were
                // read. None when the lists' statement failed (that failure
                // is the scope's).
                if (lists->stepped) {
                    SqliteError listsError;
                    lists->stepped->finish(&lists->rows, &listsError, &lists->ids, &lists->items);
                    lists->stepped.reset();
                }
                lists->idsJson.clear();
                if (!ok)
                    return false;
                fillLists(*lists, items, itemLists);
                *listed = std::exchange(lists->rows, {});
                lists->ids.clear();
                lists->items.clear();
                return true;
            },
            1,
            [self = shared_from_this(), listed](QList<QVariantMap> &) {
                QVariantList lists = std::exchange(*listed, {});
                self->listsDone(lists);
            },
            onError());
    }

    static constexpr QLatin1StringView kListId { "UTodoID" };

    // Written by hand: a JSON array of thousands of ids costs a tenth of
    // what QJsonArray takes. From the ids read() handed back: looking each
    // up in its record, made on a helper, costs a cache miss per node.
    static QString idsJson(const QStringList &ids)
    {
        QByteArray json;
        json.reserve(ids.size() * 40 + 2);
        json += '[';
        for (const QString &id : ids) {
            if (json.size() > 1)
                json += ',';
            if (id.isNull())
                json += "null";
            else
                appendJsonString(json, id);
        }
        json += ']';
        return QString::fromUtf8(json);
    }

    // On the worker: each list id's items come as one run, so one walk
    // gives each list its run, written where the list holds it (every list
    // of that id, should two share one); a list without any keeps its empty
    // one. The items stay as stored.
    static void fillLists(Lists &lists, QVariantList &items, const QStringList &itemLists)
    {
        // The rows' makers share one string down a run of equal texts.
        auto sameText = [](const QString &a, const QString &b) {
            return a.size() == b.size() && (a.constData() == b.constData() || a == b);
        };
        // A list's index by its id, and the next list of the same id.
        QHash<QStringView, qsizetype> first;
        first.reserve(lists.ids.size());
        std::vector<qsizetype> sameId(size_t(lists.ids.size()), -1);
        for (qsizetype i = lists.ids.size() - 1; i >= 0; --i) {
            qsizetype &at = first[lists.ids.at(i)];
            if (at != 0)
                sameId[size_t(i)] = at - 1;
            at = i + 1;
        }
        qsizetype next = 0;
        while (next < items.size()) {
            const QString &id = itemLists.at(next);
            const qsizetype from = next++;
            while (next < items.size() && sameText(itemLists.at(next), id))
                ++next;
            const qsizetype list = first.value(id) - 1;
            if (list < 0)
                continue;
            QVariantList own;
            own.reserve(next - from);
            for (qsizetype k = from; k < next; ++k)
                own.append(std::move(items[k]));
            for (qsizetype i = sameId[size_t(list)]; i >= 0; i = sameId[size_t(i)])
                *lists.items[size_t(i)] = own;
            *lists.items[size_t(list)] = std::move(own);
        }
    }

    // The lists with their items, made whole on the worker.
    void listsDone(QVariantList &lists)
    {
        resTodoArr = std::exchange(lists, {});
        ++srchFlag;
        join();
    }
};

// The order is part of the contract with the caller: updateSearchOptionSettings pairs the option
// rows with these columns by position.
const QStringList &NewSearchDAO::optionColumns()
{
    static const QStringList columns { QStringLiteral("SearchAll"),
        QStringLiteral("SearchNotebook"), QStringLiteral("SearchNote"),
        QStringLiteral("SearchQuickText"), QStringLiteral("SearchEvent"),
        QStringLiteral("SearchReminder"), QStringLiteral("SearchTodo"),
        QStringLiteral("SearchRecommendation"), QStringLiteral("SearchFile"),
        QStringLiteral("SearchPicture"), QStringLiteral("SearchAudio"),
        QStringLiteral("SearchVideo"), QStringLiteral("SearchWeblink") };
    return columns;
}

const QStringList &NewSearchDAO::optionColumnsLoggedIn()
{
    static const QStringList columns = [] {
        QStringList c = optionColumns();
        // Index 3 puts SearchContext between SearchNote and SearchQuickText, so every option from
        // QuickText on sits one place later than in the list without it.
        c.insert(3, QStringLiteral("SearchContext"));
        return c;
    }();
    return columns;
}

NewSearchDAO::NewSearchDAO()
    : m_search(std::make_shared<Search>())
{
}

void NewSearchDAO::getSearchConfig()
{
    kDao.read(QStringLiteral("SELECT * FROM SearchConfig"), {}, [](QList<QVariantMap> &rows) {
        // Without a row the flags in the model keep their values. Otherwise only the first row is
        // used, and a column it lacks reads as false.
        if (rows.isEmpty())
            return;
        const QVariantMap &row = rows.first();
        AppModel &model = AppModel::getInstance();
        for (const ScopeFlag &scope : kScopeFlags)
            model.*scope.flag = flagValue(row.value(QLatin1String(scope.column)));
    });
}

namespace {

void saveOptions(const QStringList &columns, const QVariantList &options)
{
    AppModel &model = AppModel::getInstance();
    QStringList sets;
    QVariantList params;
    // The shorter list decides. Columns without an option row keep their stored value and flag,
    // and surplus options are ignored.
    const qsizetype n = qMin(columns.size(), options.size());
    for (qsizetype i = 0; i < n; ++i) {
        const bool on = optionStatus(options.at(i));
        // The flag in the model changes at once, ahead of the update, which is only issued below.
        model.*flagOf(columns.at(i)) = on;
        sets.append(columns.at(i) + QStringLiteral(" = ?"));
        params.append(on ? 1 : 0);
    }
    if (!sets.isEmpty()) {
        // The user id comes last because WHERE follows the SET list. Two options, on and off, give
        // "SearchAll = ?, SearchNotebook = ?" with the parameters 1, 0, 1.
        params.append(1);
        kDao.write(
            QStringLiteral("UPDATE SearchConfig SET %1 WHERE UserID = ?").arg(sets.join(u", ")),
            params);
    }
    // A search started on this message reads the new flags, whatever the
    // update then does.
    OptionDataClass data;
    data.Action = REFRESH_DATA;
    data.Mode = ITEM_DELETED_UPDATED;
    data.Type = NewSearchDAO::SEARCH_OPTION_SAVED;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

} // namespace

void NewSearchDAO::updateSearchOptionSettings(const QVariantList &options)
{
    saveOptions(optionColumns(), options);
}

void NewSearchDAO::updateSearchOptionSettingsLoggedIn(const QVariantList &options)
{
    saveOptions(optionColumnsLoggedIn(), options);
}

void NewSearchDAO::getSearchResult(const QString &searchText)
{
    Search &s = *m_search;
    s.searchResArr.clear();
    s.srchCount = 0;
    s.srchFlag = 0;
    s.searchText = searchText;
    // Bound as "", never NULL: the empty text finds the empty titles.
    s.searchInput = searchText.isEmpty() ? QStringLiteral("")
                                         : QStringLiteral("%") + searchText + QStringLiteral("%");

    const AppModel &m = AppModel::getInstance();
    const bool all = m.srchAll;
    // With all six attachment flags on, one statement without a type filter replaces six. It also
    // finds attachments of types outside these six. srchAll alone does not lead here; it starts
    // the six kinds one by one.
    const bool everyKind = m.srchAudio && m.srchFile && m.srchPicture && m.srchWeblink
        && m.srchVideo && m.srchQuickText;
    const std::pair<const char *, bool> kinds[] = {
        { "VOICE", all || m.srchAudio },
        { "FILE", all || m.srchFile },
        { "PICTURE", all || m.srchPicture },
        { "VIDEO", all || m.srchVideo },
        { "Weblink", all || m.srchWeblink },
        { "QuickNote", all || m.srchQuickText },
    };
    const bool bothDated = m.srchEvent && m.srchReminder;
    const bool event = all || m.srchEvent;
    const bool reminder = all || m.srchReminder;
    // Contacts need a registered mail address as well as the switch, even when everything is
    // searched.
    const bool contacts = (all || m.srchContext) && !m.gcmRegisteredEmailID.isEmpty();
    const bool note = all || m.srchNote;
    const bool notebook = all || m.srchNotebook;
    const bool todo = all || m.srchTodo;
    const bool clue = all || m.srchRecommendation;

    // Counted before any starts: the contacts scope answers while the others
    // are still being started, and must not complete the join on its own.
    int count = 0;
    if (everyKind)
        ++count;
    else
        for (const auto &[kind, on] : kinds)
            count += on ? 1 : 0;
    // With only srchAll on, the six attachment kinds, event and reminder make 8; note, notebook,
    // to-do and clue make 12, and contacts, if available, 13. The calls further down test the same
    // values, and the two must stay in step or the join would come too early or not at all.
    count += bothDated ? 1 : int(event) + int(reminder);
    count += int(contacts) + int(note) + int(notebook) + int(todo) + int(clue);
    // With no scope switched on nothing is started and no answer is sent.
    if (count == 0)
        return;
    s.srchCount = count;

    // Keeps begin from counting the scopes a second time, and holds back join and the failure
    // answer until every scope has been started.
    s.starting = true;
    if (everyKind) {
        getSearchNoteAttachment(ALL_KINDS);
    } else {
        for (const auto &[kind, on] : kinds)
            if (on)
                getSearchNoteAttachment(QLatin1String(kind));
    }
    if (bothDated) {
        getSearchEventReminder(ALL_KINDS);
    } else {
        if (event)
            getSearchEventReminder(QStringLiteral("Event"));
        if (reminder)
            getSearchEventReminder(QStringLiteral("Reminder"));
    }
    if (contacts)
        getSearchContacts();
    if (note)
        getSearchNote();
    if (notebook)
        getSearchNotebook();
    if (todo)
        getSearchTodo();
    if (clue)
        getSearchRecommendation();
    // Whatever finished or failed during the starts was held back, so both outcomes are tried now.
    // If a scope has failed, join does nothing.
    s.starting = false;
    s.endWithFailure();
    s.join();
}

void NewSearchDAO::getSearchNoteAttachment(const QString &kind)
{
    m_search->begin();
    QString sql = QStringLiteral("SELECT * FROM NoteAttachment WHERE %1 AND isDeleted = 0")
                      .arg(matchSql({ QStringLiteral("AttachmentTitle"),
                          QStringLiteral("OriginalFileName"), QStringLiteral("FileName") }));
    QVariantList params = patternParams(m_search->searchInput, 3);
    if (kind != ALL_KINDS) {
        sql += QStringLiteral(" AND AttachmentType = ?");
        params.append(kind);
    }
    sql += QStringLiteral(" ORDER BY rowid");
    m_search->read(sql, params, m_search->joins());
}

void NewSearchDAO::getSearchEventReminder(const QString &kind)
{
    m_search->begin();
    QString sql = QStringLiteral("SELECT *, EventReminderType AS AttachmentType FROM EventReminder "
                                 "WHERE %1 AND isDeleted = 0")
                      .arg(matchSql({ QStringLiteral("EventReminderTitle") }));
    QVariantList params = patternParams(m_search->searchInput, 1);
    // "+": a kind is about half the rows, so the walk is the table's own, in
    // its order; the kind's index would cost a look-up per row and a sort.
    if (kind != ALL_KINDS) {
        sql += QStringLiteral(" AND +EventReminderType = ?");
        params.append(kind);
    }
    sql += QStringLiteral(" ORDER BY rowid");
    m_search->read(sql, params, m_search->joins());
}

namespace {

// The contact rows as the search shows them: a row whose stamp does not
// read as a date is left out.
QList<QVariantMap> contactRows(QList<QVariantMap> &found, const QTimeZone &zone)
{
    const QString created = QStringLiteral("CreatedDateTime");
    const QString status = QStringLiteral("Status");
    QList<QVariantMap> rows;
    rows.reserve(found.size());
    for (QVariantMap &row : found) {
        const QDateTime added = localFromUtcText(row.value(created), zone);
        if (!added.isValid())
            continue;
        row.insert(created, added);
        row.insert(status, false);
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace

void NewSearchDAO::getSearchContacts()
{
    m_search->begin();
    static const QString sql
        = QStringLiteral(R"(
        SELECT p.*, p.AddedOn AS CreatedDateTime,
            CASE WHEN EXISTS (SELECT 1 FROM TOVRAContacts c
                              WHERE c.EmailID = p.Email AND c.Status = 1)
                THEN 'YES' ELSE 'NO' END AS isFriend,
            'Contacts' AS AttachmentType
        FROM PhoneBook p WHERE %1 ORDER BY p.RowID
    )")
              .arg(matchSql({ QStringLiteral("p.Name"), QStringLiteral("p.Email") }));
    auto *manager = DatabaseConnectionManager::getInstance();
    // The blocking connection makes the file when it is new, and its failure
    // is the scope's.
    const auto db = manager ? manager->openSyncAlertDatabaseConnection() : nullptr;
    if (!db) {
        m_search->fail(SqliteError { 0, kNoAlertDatabase });
        return;
    }
    const QVariantList params = patternParams(m_search->searchInput, 2);
    const QTimeZone zone = Clock::zone();
    const auto worker = db->isOpen() ? manager->openAsyncMainDatabaseConnection() : nullptr;
    if (!worker || !worker->isOpen()) {
        SqliteResult result;
        if (!db->run(sql, params, &result)) {
            m_search->fail(db->error());
            return;
        }
        m_search->contacts(toVariantList(contactRows(result.rows, zone)));
        return;
    }
    // A whole phone book is read and its rows made on the main connection's
    // worker, through a read-only connection of its own to the alert file
    // (kept there between reads, see AlertFileReader):
    // the UI thread only takes the rows. The contact rows still head the
    // result, whenever they arrive.
    auto failure = std::make_shared<std::optional<SqliteError>>();
    auto listed = std::make_shared<QVariantList>();
    worker->executeThen(
        QStringLiteral("SELECT 1"), {},
        [beside = db, path = db->path(), params, zone, failure, listed](SqliteResult &) {
            SqliteError error;
            const QString created = QStringLiteral("CreatedDateTime");
            // A row whose stamp does not read as a date is left out.
            const SearchRows::Form form { { created }, {}, true, {}, {}, created };
            SqliteConnection *alert = AlertFileReader::beside(beside, path, &error);
            if (!alert) {
                *failure = error;
                return;
            }
            if (!SearchRows::read(*alert, sql, params, form, zone, listed.get(), &error))
                *failure = error;
        },
        nullptr,
        [self = m_search, failure, listed](SqliteResult) {
            if (*failure)
                self->fail(**failure);
            else
                self->contacts(std::exchange(*listed, {}));
        },
        m_search->onError());
}

void NewSearchDAO::getSearchNote()
{
    m_search->begin();
    // "+": the walk is the table's own, as for the to-do lists.
    m_search->read(noteRowSql(matchSql({ QStringLiteral("n.NoteTitle") })
                       + QStringLiteral(" AND +n.isDeleted = 0")),
        patternParams(m_search->searchInput, 1), m_search->joins());
}

void NewSearchDAO::getSearchNotebook()
{
    m_search->begin();
    // Live links to live notes, as the notebook list counts them.
    static const QString sql = QStringLiteral(R"(
        SELECT nb.*, 'Notebook' AS AttachmentType,
            (SELECT COUNT(*) FROM Notebook WHERE isDeleted = 0) AS NotebookCount,
            (SELECT COUNT(DISTINCT x.UNoteID) FROM NotebookXReference x
                JOIN Notes n ON n.UNoteID = x.UNoteID
                WHERE x.UBookID = nb.UBookID AND x.isDeleted = 0 AND x.UNoteID <> ''
                    AND n.isDeleted = 0) AS NotebooksNoteCount
        FROM Notebook nb WHERE %1 AND nb.isDeleted = 0 ORDER BY nb.rowid
    )")
                                   .arg(matchSql({ QStringLiteral("nb.NotebookTitle") }));
    m_search->read(sql, patternParams(m_search->searchInput, 1), m_search->joins());
}

void NewSearchDAO::getSearchTodo()
{
    m_search->begin();
    // "+isDeleted": nearly every list is live, so the walk is the table's
    // own, in its order, not the (isDeleted, ...) indexes' with a sort after.
    static const QString sql = QStringLiteral(R"(
        SELECT *, 'TODO' AS AttachmentType FROM Todo
        WHERE %1 AND +isDeleted = 0 ORDER BY rowid
    )")
                                   .arg(matchSql({ QStringLiteral("TodoTitle") }));
    // The lists wait on the worker for their items; this thread takes them
    // whole from the items' statement. Their ids are known once the lists
    // are stepped, so the items' statement runs while the helpers still
    // make the lists' records.
    SearchRows::Form form = SearchRows::searchForm();
    form.keyColumn = Search::kListId;
    form.placeKey = QStringLiteral("TodoItems");
    kDao.readByTask(
        [params = patternParams(m_search->searchInput, 1), form = std::move(form),
            zone = Clock::zone(), lists = m_search->workerLists](
            SqliteConnection &db, SqliteResult &, SqliteError &error) {
            auto stepped = std::make_unique<SearchRows::SteppedRead>(db, sql, params, form, zone);
            if (!stepped->stepped(&error))
                return false;
            lists->idsJson = Search::idsJson(stepped->steppedKeys());
            lists->stepped = std::move(stepped);
            return true;
        },
        1, [](QList<QVariantMap> &) {}, m_search->onError());
    getTodoItem();
}

void NewSearchDAO::getTodoItem()
{
    m_search->todoItems();
}

void NewSearchDAO::getSearchRecommendation()
{
    m_search->begin();
    // "+isDeleted": the table's own walk and a sort of the rows found, not
    // the (isDeleted, LastModifiedDateTime) index's walk over every clue.
    static const QString sql
        = QStringLiteral(R"(
        SELECT *, 'RECOMMENDATION' AS AttachmentType, LastModifiedDateTime AS CreatedDateTime
        FROM NoteRecommendation WHERE %1 AND +isDeleted = 0
        ORDER BY LastModifiedDateTime DESC, rowid
    )")
              .arg(matchSql({ QStringLiteral("Title"), QStringLiteral("Description") }));
    // A clue keeps no creation stamp: its last change, read locally, stands
    // for it; the change itself stays the stored UTC time.
    m_search->read(sql, patternParams(m_search->searchInput, 2), m_search->joins(),
        SearchRows::Form { { QStringLiteral("CreatedDateTime") },
            { QStringLiteral("LastModifiedDateTime") }, true, {}, {}, {} });
}

void NewSearchDAO::getTotalSearchResult()
{
    // Delivers only if every scope begun has answered; otherwise it does nothing, and the last
    // scope to answer delivers.
    m_search->join();
}

void NewSearchDAO::getNotesByColor(const QVariantList &colors)
{
    QStringList terms;
    QVariantList params;
    for (const QVariant &entry : colors) {
        const QVariantMap e = entry.toMap();
        if (!e.value(QStringLiteral("status")).toBool())
            continue;
        terms.append(QStringLiteral("?"));
        params.append(e.value(QStringLiteral("color")).toLongLong());
    }
    const ErrorHandler onError = [](const SqliteError &error) {
        toastError(TOAST_PREFIX, error);
        deliverFailure(error);
    };
    if (terms.isEmpty()) {
        onError(SqliteError { 0, kNoColourChosen });
        return;
    }
    const QString where = QStringLiteral("n.isDeleted = 0 AND n.ColorCode IN (%1)")
                              .arg(terms.join(QStringLiteral(", ")));
    // Finished and made list entries on the worker, as the keyword search's
    // rows are; this thread only broadcasts them.
    auto listed = std::make_shared<QVariantList>();
    kDao.readOnWorker(
        noteRowSql(where), params,
        [zone = Clock::zone(), listed](QList<QVariantMap> &rows) {
            toLocalStampsIn(rows, zone);
            markUnselected(rows);
            *listed = toVariantList(std::exchange(rows, {}));
        },
        [listed](QList<QVariantMap> &) {
            QVariantList list = std::exchange(*listed, {});
            {
                OptionDataClass data;
                data.Action = SHOW_SEARCH_RESULTS;
                data.Mode = COLOR_SEARCH;
                data.resultArr = list;
                TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
            }
            releaseOnWorker(std::move(list));
        },
        onError);
}

void NewSearchDAO::getNotesColorInfo()
{
    // Each row has the keys color, count and status, the most used colour first. getNotesByColor
    // reads color and status back, so a caller can set status on the chosen rows and pass the list
    // on.
    kDao.read(QStringLiteral(R"(
            SELECT ColorCode AS color, COUNT(*) AS count FROM Notes
            WHERE isDeleted = 0 GROUP BY ColorCode ORDER BY count DESC
        )"),
        {}, [](QList<QVariantMap> &rows) {
            for (QVariantMap &row : rows)
                row.insert(QStringLiteral("status"), false);
            OptionDataClass data;
            data.Action = SET_COLOR_COUNT;
            data.Mode = SEARCH_COLOR;
            data.resultArr = toVariantList(rows);
            // This answer goes out as TIME_EVENT, not as TOVRA_EVENT like the search results, so a
            // listener to the latter alone doesn't get it.
            TovraEvent::getInstance().broadcast(TovraEvent::TIME_EVENT, data);
        });
}
