#include "com/model/DataModel/DayWeekDAO.h"

#include "com/events/TovraEvent.h"
#include "com/model/DataModel/DataAccess.h"

#include <QDate>
#include <QHash>

using namespace DataAccess;

namespace {

constexpr Dao kDao { DayWeekDAO::TOAST_PREFIX };

const QString kItemsSql
    = QStringLiteral("SELECT i.*, y.TodoCategoryType AS ItemType FROM ToDoItems i "
                     "LEFT JOIN TodoItemType y ON y.TodoItemTypeID = i.TodoItemTypeID "
                     "WHERE i.UTodoID = ? AND i.isDeleted = 0");

// The week's lists, dated from its Sunday up to the next one.
const QString kWeekListsWhere
    = QStringLiteral("isDeleted = 0 AND StartDate >= ?1 AND StartDate < ?2");

// The items of every list of the week in one statement, each list's in
// stored order as its own query would give them.
const QString kWeekItemsSql
    = QStringLiteral("SELECT i.*, y.TodoCategoryType AS ItemType FROM ToDoItems i "
                     "LEFT JOIN TodoItemType y ON y.TodoItemTypeID = i.TodoItemTypeID "
                     "WHERE i.isDeleted = 0 AND i.UTodoID IN (SELECT UTodoID FROM Todo WHERE %1) "
                     "ORDER BY i.UTodoID, i.rowid")
          .arg(kWeekListsWhere);

// Events and reminders that can fall on a day of the week: begun before its
// end and running into it, and for the codes that keep a day of the month
// or of the year, one whose stored day can meet one of the week's. Stored
// dates are "YYYY-MM-DD ..." wall-clock texts in the zone the days are taken
// in. Month steps from the 29th to the 31st carry into the 1st to 3rd of the
// next month, and 29 February into 1 March: those stay in whenever the week
// holds such a day.
const QString kWeekEventsSql = QStringLiteral(
    "SELECT * FROM EventReminder WHERE isDeleted = 0 "
    "AND (UntilDate >= ?1 OR EndDate >= ?1) AND StartDate < ?2 "
    "AND (UContextID IS NULL OR UContextID = '') "
    "AND FrequencyID BETWEEN 1 AND 15 "
    "AND (FrequencyID NOT IN (4, 5, 8, 9, 13, 14) "
    "OR (FrequencyID IN (5, 9, 14) AND instr(?3, ',' || substr(StartDate, 6, 5) || ',') > 0) "
    "OR (FrequencyID = 4 AND instr(?4, ',' || substr(StartDate, 9, 2) || ',') > 0) "
    "OR (FrequencyID IN (8, 13) AND instr(?5, ',' || substr(StartDate, 9, 2) || ',') > 0)) "
    "ORDER BY StartDate");

// What the week's statements bind: its Sunday and the Sunday after as
// "YYYY-MM-DD", and the week's days as ",MM-DD,...," (with 02-29 when it
// holds 1 March) and as ",DD,...," (with 29 to 31 when it holds the 1st to
// 3rd, for month steps). A text that is no such date binds NULL, which no
// date equals or exceeds.
struct WeekParams
{
    QVariant first, next;
    QString monthDays, days, carriedDays;

    explicit WeekParams(const QString &text)
    {
        const QDate sunday = QDate::fromString(text, Qt::ISODate);
        if (!sunday.isValid() || text.size() != 10)
            return;
        first = text;
        next = sunday.addDays(7).toString(Qt::ISODate);
        monthDays = days = QStringLiteral(",");
        bool holdsCarry = false;
        for (int i = 0; i < 7; ++i) {
            const QDate d = sunday.addDays(i);
            monthDays += d.toString(QStringLiteral("MM-dd,"));
            days += d.toString(QStringLiteral("dd,"));
            holdsCarry = holdsCarry || d.day() <= 3;
            if (d.month() == 3 && d.day() == 1)
                monthDays += QStringLiteral("02-29,");
        }
        carriedDays = holdsCarry ? days + QStringLiteral("29,30,31,") : days;
    }

    QVariantList events() const { return { first, next, monthDays, days, carriedDays }; }
    QVariantList lists() const { return { first, next }; }
};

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
    m_chain = std::make_shared<Chain>();
    m_chain->strDate = strDate;
    m_chain->onFailed = std::move(onFailed);
    // The end date counts too: a one-time item keeps its start as until
    // date, and one that runs into the week from the Saturday before would
    // be missed.
    kDao.read(
        kWeekEventsSql, WeekParams(strDate).events(),
        [self = *this](QList<QVariantMap> &rows) mutable {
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
        QStringLiteral("SELECT * FROM Todo WHERE %1 ORDER BY StartDate").arg(kWeekListsWhere),
        WeekParams(m_chain->strDate).lists(),
        [self = *this](QList<QVariantMap> &rows) mutable {
            if (rows.isEmpty()) {
                answer(TovraEvent::TOVRA_EVENT, GET_DAY_WEEK_EVENTS_REMINDERS,
                    self.m_chain->weekResultArr, self.m_chain->strDate);
                return;
            }
            todoRows(rows);
            self.m_chain->totalResCount = rows.size();
            self.m_chain->resArr = std::move(rows);
            self.getTodoItem();
        },
        failedWeek(m_chain));
}

void DayWeekDAO::getTodoItem()
{
    kDao.read(
        kWeekItemsSql, WeekParams(m_chain->strDate).lists(),
        [self = *this](QList<QVariantMap> &items) mutable {
            Chain &chain = *self.m_chain;
            toLocalStamps(items);
            const QString listKey = QStringLiteral("UTodoID");
            QHash<QString, QVariantList> byList;
            for (QVariantMap &item : items) {
                const QString list = item.value(listKey).toString();
                byList[list].append(std::move(item));
            }
            // The lists in their query order, each with its own items.
            const QString itemsKey = QStringLiteral("TodoItems");
            chain.weekResultArr.reserve(chain.weekResultArr.size() + chain.resArr.size());
            for (QVariantMap &list : chain.resArr) {
                list.insert(itemsKey, byList.value(list.value(listKey).toString()));
                chain.weekResultArr.append(std::move(list));
            }
            chain.resArr.clear();
            chain.resCount = chain.totalResCount;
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
