/*
 * Collects one week's events, reminders and to-do lists into a single broadcast, and loads single
 * entries for the pop-ups. The week is read as a chain of queries: the events first, then the
 * lists, then one items query per list, each issued from the callback of the one before. What has
 * been gathered so far lives in a shared Chain, and each callback holds a copy of the DAO that
 * points to the same Chain. getWeekTodos and getTodoItem continue from what the earlier step left
 * there, so getEventsReminderForDayWeek is the way in.
 */
#include "com/model/DataModel/DayWeekDAO.h"

#include "com/events/TovraEvent.h"
#include "com/model/DataModel/DataAccess.h"

#include <QDate>

using namespace DataAccess;

namespace {

constexpr Dao kDao { DayWeekDAO::TOAST_PREFIX };

const QString kItemsSql
    = QStringLiteral("SELECT i.*, y.TodoCategoryType AS ItemType FROM ToDoItems i "
                     "LEFT JOIN TodoItemType y ON y.TodoItemTypeID = i.TodoItemTypeID "
                     "WHERE i.UTodoID = ? AND i.isDeleted = 0");

// Stored dates are "YYYY-MM-DD ..." texts, so a text comparison with the bare
// date keeps whole days and lets the indexes serve. Anything else binds NULL,
// which no date equals or exceeds.
QVariant weekStartParam(const QString &text)
{
    const QDate d = QDate::fromString(text, Qt::ISODate);
    // "2024-03-10" sorts before "2024-03-10 09:00:00", so >= keeps rows of the start day itself.
    // The length check matters because the ISO parser also accepts a date followed by a time, and
    // such a text would cut off the earlier hours of that day.
    return d.isValid() && text.size() == 10 ? QVariant(text) : QVariant();
}

void eventRows(QList<QVariantMap> &rows)
{
    Stamps::wallClock(
        { QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("UntilDate") })
        .apply(rows);
    toLocalStamps(rows);
}

// A list as a one-time item on its own date.
void todoRows(QList<QVariantMap> &rows)
{
    // Has to come before the loop, which copies the converted StartDate into EndDate and
    // UntilDate.
    Stamps::wallClock({ QStringLiteral("StartDate") }).apply(rows);
    toLocalStamps(rows);
    const QString allDay = QStringLiteral("00:00:00 PM");
    for (QVariantMap &row : rows) {
        const QVariant start = row.value(QStringLiteral("StartDate"));
        row.insert(QStringLiteral("EventReminderType"), QStringLiteral("TODO"));
        row.insert(QStringLiteral("EndDate"), start);
        row.insert(QStringLiteral("UntilDate"), start);
        row.insert(QStringLiteral("FrequencyID"), 1);
        row.insert(QStringLiteral("StartTime"), allDay);
        row.insert(QStringLiteral("EndTime"), allDay);
    }
}

// The class's toast, then the caller's own step.
ErrorHandler failedWeek(const std::shared_ptr<DayWeekDAO::Chain> &chain)
{
    // Holds the Chain of its own request, so a later request on the same object cannot swap in
    // another onFailed.
    return [chain](const SqliteError &error) {
        kDao.onError()(error);
        if (chain->onFailed)
            chain->onFailed();
    };
}

} // namespace

DayWeekDAO::DayWeekDAO()
    : m_chain(std::make_shared<Chain>())
{
}

void DayWeekDAO::getEventsReminderForDayWeek(const QString &strDate, std::function<void()> onFailed)
{
    // A fresh Chain rather than a cleared one: callbacks of a request still in flight keep the old
    // one and go on filling it undisturbed.
    m_chain = std::make_shared<Chain>();
    m_chain->strDate = strDate;
    m_chain->onFailed = std::move(onFailed);
    const QVariant weekStart = weekStartParam(strDate);
    // The end date counts too: a one-time item keeps its start as until
    // date, and one that runs into the week from the Saturday before would
    // be missed.
    kDao.read(
        QStringLiteral("SELECT * FROM EventReminder WHERE isDeleted = 0 "
                       "AND (UntilDate >= ? OR EndDate >= ?) "
                       "AND (UContextID IS NULL OR UContextID = '') "
                       "ORDER BY StartDate"),
        { weekStart, weekStart },
        [self = *this](QList<QVariantMap> &rows) mutable {
            // self is a copy of the DAO but shares the Chain, so what is stored here is seen by
            // the later steps even when the caller's object is gone.
            eventRows(rows);
            self.m_chain->weekResultArr = toVariantList(rows);
            self.getWeekTodos();
        },
        failedWeek(m_chain));
}

void DayWeekDAO::getWeekTodos()
{
    m_chain->resCount = 0;
    kDao.read(
        QStringLiteral("SELECT * FROM Todo WHERE isDeleted = 0 AND StartDate >= ? "
                       "ORDER BY StartDate"),
        { weekStartParam(m_chain->strDate) },
        [self = *this](QList<QVariantMap> &rows) mutable {
            // Without lists the events alone are the answer, even when there are none. Going on
            // would make getTodoItem index an empty resArr.
            if (rows.isEmpty()) {
                answer(TovraEvent::TOVRA_EVENT, GET_DAY_WEEK_EVENTS_REMINDERS,
                    self.m_chain->weekResultArr, self.m_chain->strDate);
                return;
            }
            todoRows(rows);
            // The size is taken before the move, after which rows can no longer be relied on to
            // hold its elements.
            self.m_chain->totalResCount = rows.size();
            self.m_chain->resArr = std::move(rows);
            self.getTodoItem();
        },
        failedWeek(m_chain));
}

void DayWeekDAO::getTodoItem()
{
    // Needs resCount to be a valid index into resArr. With three lists this method runs for 0, 1
    // and 2; the third callback raises resCount to 3, which equals totalResCount, and the answer
    // goes out.
    const QVariant listId = m_chain->resArr.at(m_chain->resCount).value(QStringLiteral("UTodoID"));
    kDao.read(
        kItemsSql, { listId },
        [self = *this](QList<QVariantMap> &items) mutable {
            Chain &chain = *self.m_chain;
            toLocalStamps(items);
            QVariantMap list = chain.resArr.at(chain.resCount);
            list.insert(QStringLiteral("TodoItems"), toVariantList(items));
            chain.weekResultArr.append(list);
            ++chain.resCount;
            if (chain.resCount < chain.totalResCount)
                self.getTodoItem();
            else
                answer(TovraEvent::TOVRA_EVENT, GET_DAY_WEEK_EVENTS_REMINDERS, chain.weekResultArr,
                    chain.strDate);
        },
        failedWeek(m_chain));
}

void DayWeekDAO::openEvtRem(const QString &eventReminderId)
{
    kDao.read(
        QStringLiteral("SELECT * FROM EventReminder WHERE isDeleted = 0 AND UEventReminderID = ?"),
        { eventReminderId }, [](QList<QVariantMap> &rows) {
            if (rows.isEmpty())
                return;
            eventRows(rows);
            answer(TovraEvent::TOVRA_EVENT, OPEN_EVENT_REMINDER_POPUP, toVariantList(rows));
        });
}

void DayWeekDAO::openTodo(const QString &todoId)
{
    kDao.read(QStringLiteral("SELECT * FROM Todo WHERE isDeleted = 0 AND UTodoID = ?"), { todoId },
        [](QList<QVariantMap> &rows) {
            if (rows.isEmpty())
                return;
            Stamps::wallClock({ QStringLiteral("StartDate") }).apply(rows);
            toLocalStamps(rows);
            // Copied out because the items arrive in a later callback, when this row list is no
            // longer available.
            QVariantMap list = rows.first();
            kDao.read(kItemsSql, { list.value(QStringLiteral("UTodoID")) },
                [list](QList<QVariantMap> &items) mutable {
                    // A list with nothing left to show opens no pop-up.
                    if (items.isEmpty())
                        return;
                    toLocalStamps(items);
                    list.insert(QStringLiteral("TodoItems"), toVariantList(items));
                    answer(TovraEvent::TOVRA_EVENT, OPEN_TODO_POPUP, { list });
                });
        });
}
