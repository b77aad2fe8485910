/*
 * Ties an editor to the shared event hub only for as long as it is on screen. An event filter on
 * the editor adds the listener on Show and drops it on Hide, and m_listening keeps the two paired.
 * A time event then either refills the grid from AppModel's working list or writes a day into the
 * date row.
 */
#include "com/components/controls/TodoListAnswers.h"

#include "clock/Clock.h"
#include "com/components/controls/DateTimeControl.h"
#include "com/components/popups/TodoSuggestions.h"
#include "com/components/renderers/noteItems/TodoItemGrid.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"

#include <QEvent>
#include <QWidget>

TodoListAnswers::TodoListAnswers(QWidget *editor, TodoItemGrid *grid, DateTimeControl *date)
    : QObject(editor)
    , m_editor(editor)
    , m_grid(grid)
    , m_date(date)
{
    editor->installEventFilter(this);
}

TodoListAnswers::~TodoListAnswers()
{
    // Covers an editor destroyed without a Hide first: the hub must not keep a listener that is
    // gone.
    if (m_listening)
        TovraEvent::getInstance().removeEventListeners(this);
}

bool TodoListAnswers::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::Show && !m_listening) {
            TovraEvent::getInstance().addEventListener(
                TovraEvent::TIME_EVENT, this, &TodoListAnswers::onTimeEvent);
            m_listening = true;
        } else if (event->type() == QEvent::Hide && m_listening) {
            TovraEvent::getInstance().removeEventListeners(this);
            m_listening = false;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TodoListAnswers::onTimeEvent(const TovraAbstractEvent &event)
{
    const auto *data = event.dataAs<OptionDataClass>();
    if (!data || !m_editor->isVisible())
        return;
    if (data->Action == TodoSuggestions::ITEM_ADDED) {
        m_grid->setItems(AppModel::getInstance().arrTodoListItems);
    } else if (data->Action == QLatin1String("DATE_CHANGED")) {
        // The day is taken in the clock's zone, since one instant can fall on different dates. The
        // month goes in counted from zero: 5 March is passed as 5, 2.
        const QDate day = data->SelectedDate.toTimeZone(Clock::zone()).date();
        m_date->setValue(DateTimeControl::DATE, day.day(), day.month() - 1, day.year());
    }
}
