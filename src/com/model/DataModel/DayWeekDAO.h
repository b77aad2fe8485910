#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>

// The week schedule's reads. Answers are OptionDataClass broadcasts on
// "Tovra_Event" with an empty Action:
//   "GET_DAY_WEEK_EVENTS_REMINDERS"  resultArr: the live events and reminders
//       bound to no place whose until or end date is on or after the week
//       start, oldest StartDate first; then the live to-do lists dated on or
//       after it, oldest first, each as a one-time "TODO" row (EndDate and
//       UntilDate its StartDate, FrequencyID 1, StartTime and EndTime
//       "00:00:00 PM") with its live items in TodoItems. Empty, never absent,
//       when nothing matches; selContextID names the week asked for (the
//       text given). Hand it to WeekExpansion::expand.
//   "OPEN_EVENT_REMINDER_POPUP"  the live event or reminder; no answer when
//       there is none.
//   "OPEN_TODO_POPUP"  one element: the live list with TodoItems; no answer
//       when it is missing or has no live item.
// StartDate, EndDate and UntilDate are date-times in Clock::zone(), record
// stamps local instants. A failing statement toasts "DayWeek DAO Error..."
// with the database's text and ends its chain unanswered; the week query
// then also calls its onFailed.
//
// Each request keeps its own state: the object may be dropped right after
// the call, and two requests in flight do not mix their lists.
class DayWeekDAO
{
public:
    static constexpr QLatin1StringView GET_DAY_WEEK_EVENTS_REMINDERS {
        "GET_DAY_WEEK_EVENTS_REMINDERS"
    };
    static constexpr QLatin1StringView OPEN_EVENT_REMINDER_POPUP { "OPEN_EVENT_REMINDER_POPUP" };
    static constexpr QLatin1StringView OPEN_TODO_POPUP { "OPEN_TODO_POPUP" };
    static constexpr QLatin1StringView TOAST_PREFIX { "DayWeek DAO Error..." };

    DayWeekDAO();

    // The week from its Sunday, "YYYY-MM-DD"; a text that is no such date
    // matches nothing and answers an empty list.
    void getEventsReminderForDayWeek(
        const QString &strDate = QString(), std::function<void()> onFailed = {});
    // The chain's later steps: the week's lists, then their items one list
    // after the other.
    void getWeekTodos();
    void getTodoItem();

    void openEvtRem(const QString &eventReminderId);
    void openTodo(const QString &todoId);

    struct Chain
    {
        QString strDate;
        QVariantList weekResultArr;
        QList<QVariantMap> resArr;
        qsizetype resCount = 0;
        qsizetype totalResCount = 0;
        std::function<void()> onFailed;
    };

private:
    std::shared_ptr<Chain> m_chain;
};
