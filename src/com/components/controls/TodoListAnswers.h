#pragma once

#include <QObject>

class DateTimeControl;
class TodoItemGrid;
class TovraAbstractEvent;

// What both to-do list editors (the new list and a stored list's edit)
// take from the pickers while they are shown: an item added to the working
// list redraws their grid, a picked day goes into their date row.
class TodoListAnswers : public QObject
{
public:
    // Owned by `editor`; listens only while the editor is shown.
    TodoListAnswers(QWidget *editor, TodoItemGrid *grid, DateTimeControl *date);
    ~TodoListAnswers() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onTimeEvent(const TovraAbstractEvent &event);

    QWidget *m_editor = nullptr;
    TodoItemGrid *m_grid = nullptr;
    DateTimeControl *m_date = nullptr;
    bool m_listening = false;
};
