#include "com/model/DataModel/HomeScreenDAO.h"

#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/DataModel/NewNotesDAO.h"

#include <memory>

using namespace DataAccess;

namespace {

constexpr Dao kDao = Dao::reportingOnError();

// The connection a stop-word load runs on, while it runs: a load dropped
// with its connection (closed before it answered) ends with it.
std::weak_ptr<AsyncSqliteConnection> s_stopWordsLoad;

// What one chain carries from step to step.
struct Chain
{
    int grpMsgCount = 0;
    QList<QVariantMap> lists; // the to-do lists of the chain
    qsizetype listsDone = 0;
    QVariantList todoAnswer;
};
using ChainPtr = std::shared_ptr<Chain>;

void recentEventReminder(const ChainPtr &chain);
void recentTodo(const ChainPtr &chain);
void todoItems(const ChainPtr &chain);
void recentRecommendations(const ChainPtr &chain);
void counts(int grpMsgCount);

void failWith(const QString &text)
{
    TovraEvent::getInstance().broadcast(TovraEvent::ON_ERROR, ErrorDataClass { text });
}

// The event and reminder rows as every other reader gives them: the item's
// own dates as wall-clock fields, the record stamps as local instants.
void eventRows(QList<QVariantMap> &rows)
{
    Stamps::wallClock(
        { QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("UntilDate") })
        .apply(rows);
    toLocalStamps(rows);
}

void answerIfAny(const QString &mode, const QList<QVariantMap> &rows)
{
    if (!rows.isEmpty())
        answer(TovraEvent::TOVRA_EVENT, mode, toVariantList(rows));
}

void recentNotes(const ChainPtr &chain)
{
    static const QString sql = QStringLiteral("SELECT ") + NewNotesDAO::summaryColumns()
        + QStringLiteral(" FROM ") + NewNotesDAO::summaryFrom()
        + QStringLiteral(" WHERE n.isDeleted = 0 ORDER BY n.LastModifiedDateTime DESC LIMIT ?");
    kDao.read(
        sql, { HomeScreenDAO::kRecentNotes },
        [chain](QList<QVariantMap> &rows) {
            // The next section is read while this one's card is built.
            recentEventReminder(chain);
            toLocalStamps(rows);
            answerIfAny(HomeScreenDAO::GET_RECENT_NOTES, rows);
        },
        broadcastOnError());
}

void recentEventReminder(const ChainPtr &chain)
{
    // No filter on dates, kind or place: the section shows what was last
    // touched.
    kDao.read(
        QStringLiteral("SELECT * FROM EventReminder WHERE isDeleted = 0 "
                       "ORDER BY LastModifiedDateTime DESC LIMIT ?"),
        { HomeScreenDAO::kRecentEventsReminders },
        [chain](QList<QVariantMap> &rows) {
            recentTodo(chain);
            eventRows(rows);
            answerIfAny(HomeScreenDAO::GET_NEXT_WEEK_EVENTS_REMINDERS, rows);
        },
        broadcastOnError());
}

void recentTodo(const ChainPtr &chain)
{
    chain->lists.clear();
    chain->listsDone = 0;
    chain->todoAnswer.clear();
    kDao.read(
        QStringLiteral("SELECT * FROM Todo WHERE isDeleted = 0 "
                       "ORDER BY CreatedDateTime DESC LIMIT ?"),
        { HomeScreenDAO::kRecentTodos },
        [chain](QList<QVariantMap> &rows) {
            if (rows.isEmpty()) {
                recentRecommendations(chain);
                return;
            }
            Stamps::wallClock({ QStringLiteral("StartDate") }).apply(rows);
            toLocalStamps(rows);
            chain->lists = std::move(rows);
            todoItems(chain);
        },
        broadcastOnError());
}

// The items of the next list; the lists are read strictly one after the other.
void todoItems(const ChainPtr &chain)
{
    const QVariant listId = chain->lists.at(chain->listsDone).value(QStringLiteral("UTodoID"));
    kDao.read(
        QStringLiteral("SELECT i.*, y.TodoCategoryType AS ItemType FROM ToDoItems i "
                       "LEFT JOIN TodoItemType y ON y.TodoItemTypeID = i.TodoItemTypeID "
                       "WHERE i.UTodoID = ? AND i.isDeleted = 0"),
        { listId },
        [chain](QList<QVariantMap> &items) {
            toLocalStamps(items);
            QVariantMap list = chain->lists.at(chain->listsDone);
            list.insert(QStringLiteral("TodoItems"), toVariantList(items));
            chain->todoAnswer.append(list);
            ++chain->listsDone;
            if (chain->listsDone < chain->lists.size()) {
                todoItems(chain);
                return;
            }
            recentRecommendations(chain);
            answer(TovraEvent::TOVRA_EVENT, HomeScreenDAO::GET_RECENT_TODO, chain->todoAnswer);
        },
        broadcastOnError());
}

void recentRecommendations(const ChainPtr &chain)
{
    // A clue keeps no creation stamp: its last change stands for it.
    kDao.read(
        QStringLiteral("SELECT r.*, 'RECOMMENDATION' AS AttachmentType, "
                       "r.LastModifiedDateTime AS CreatedDateTime FROM NoteRecommendation r "
                       "WHERE r.isDeleted = 0 ORDER BY r.LastModifiedDateTime DESC LIMIT ?"),
        { HomeScreenDAO::kRecentClues },
        [chain](QList<QVariantMap> &rows) {
            Stamps::local({ QStringLiteral("CreatedDateTime") }).apply(rows);
            // Sent with or without rows: the home screen ends its loading
            // state on it.
            answer(TovraEvent::TOVRA_EVENT, HomeScreenDAO::GET_RECENT_RECOMMENDATIONS,
                toVariantList(rows));
            if (!AppModel::getInstance().gcmRegisteredEmailID.isEmpty())
                counts(chain->grpMsgCount);
        },
        broadcastOnError());
}

// One count on the blocking alert connection; nothing (and "ON_ERROR") when
// it fails, an empty list when it yields no record.
std::optional<QList<QVariantMap>> alertCount(const QString &sql, const QVariantList &params)
{
    auto *manager = DatabaseConnectionManager::getInstance();
    const auto db = manager ? manager->openSyncAlertDatabaseConnection() : nullptr;
    if (!db) {
        failWith(HomeScreenDAO::NO_ALERT_DATABASE);
        return std::nullopt;
    }
    SqliteResult result;
    if (!db->run(sql, params, &result)) {
        failWith(db->errorText());
        return std::nullopt;
    }
    return result.rows;
}

void counts(int grpMsgCount)
{
    // Every unread received row counts for the chat badge, shared notes too.
    const auto chat = alertCount(QStringLiteral("SELECT COUNT(*) AS ChatMsgCount FROM ShareHistory "
                                                "WHERE isViewed = 0 AND ShareType = ?"),
        { QStringLiteral("RECEIVED") });
    if (!chat)
        return;
    const QString chatKey = QStringLiteral("ChatMsgCount");
    QVariantMap chatRecord = chat->isEmpty() ? QVariantMap() : chat->first();
    chatRecord.insert(chatKey, grpMsgCount + chatRecord.value(chatKey).toInt());
    answer(TovraEvent::TOVRA_EVENT, HomeScreenDAO::CHAT_MSG_COUNT, { chatRecord });

    const auto notes = alertCount(
        QStringLiteral("SELECT COUNT(*) AS SharedNotesCount FROM ShareHistory "
                       "WHERE isViewed = 0 AND ShareType = ? AND NotificationType = ?"),
        { QStringLiteral("RECEIVED"), QStringLiteral("NOTE") });
    if (!notes)
        return;
    answer(TovraEvent::TOVRA_EVENT, HomeScreenDAO::SHARED_NOTE_COUNT, toVariantList(*notes));
}

void locationItems(const QString &where, const QVariantList &params)
{
    kDao.read(
        QStringLiteral("SELECT * FROM EventReminder WHERE isDeleted = 0 AND (%1) "
                       "ORDER BY LastModifiedDateTime DESC LIMIT %2")
            .arg(where)
            .arg(HomeScreenDAO::kLocationItems),
        params,
        [](QList<QVariantMap> &rows) {
            eventRows(rows);
            answerIfAny(HomeScreenDAO::GET_CURRENT_LOCATION_EVENTS_REMINDERS, rows);
        },
        broadcastOnError());
}

} // namespace

void HomeScreenDAO::getRecentNotes()
{
    auto chain = std::make_shared<Chain>();
    chain->grpMsgCount = grpMsgCount;
    recentNotes(chain);
}

void HomeScreenDAO::getRecentEventReminder()
{
    auto chain = std::make_shared<Chain>();
    chain->grpMsgCount = grpMsgCount;
    recentEventReminder(chain);
}

void HomeScreenDAO::getRecentTodo()
{
    auto chain = std::make_shared<Chain>();
    chain->grpMsgCount = grpMsgCount;
    recentTodo(chain);
}

void HomeScreenDAO::getRecentRecommendations()
{
    auto chain = std::make_shared<Chain>();
    chain->grpMsgCount = grpMsgCount;
    recentRecommendations(chain);
}

void HomeScreenDAO::getChatMsgCount()
{
    counts(grpMsgCount);
}

void HomeScreenDAO::getCurrentLocationItems(
    const QString &locationId, const QString &secondLocationId)
{
    // Null binds would compare as unknown; an empty id stands for no place.
    const QString first = locationId.isNull() ? QStringLiteral("") : locationId;
    const QString second = secondLocationId.isNull() ? QStringLiteral("") : secondLocationId;
    locationItems(
        QStringLiteral("(?1 <> '' AND UContextID = ?1) OR (?2 <> '' AND UContextID = ?2)"),
        { first, second });
}

void HomeScreenDAO::getCurrentLocationItemsByName(const QString &locationName)
{
    const QString name = locationName.isNull() ? QStringLiteral("") : locationName;
    // Plain equality: case counts (no COLLATE NOCASE on the column).
    locationItems(QStringLiteral("?1 <> '' AND SelectedWeekDays = ?1"), { name });
}

void HomeScreenDAO::loadStopWords()
{
    // One load at a time, and the list is replaced, not appended to: the
    // home screen asks again whenever the count is short, so appending would
    // grow the list with each ask.
    if (isLoadingStopWords())
        return;
    s_stopWordsLoad = mainConnection();
    kDao.read(
        QStringLiteral("SELECT Stopword FROM Stopwords"), {},
        [](QList<QVariantMap> &rows) {
            QList<QString> words;
            words.reserve(rows.size());
            for (const QVariantMap &row : rows)
                words.append(row.value(QStringLiteral("Stopword")).toString());
            s_stopWordsLoad.reset();
            AppModel::getInstance().acStopWords.assign(std::move(words));
        },
        [](const SqliteError &error) {
            s_stopWordsLoad.reset();
            failWith(error.message);
        });
}

bool HomeScreenDAO::isLoadingStopWords()
{
    return !s_stopWordsLoad.expired();
}
