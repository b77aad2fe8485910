#pragma once

#include "com/model/Class/ItemRow.h"
#include "ui/Popup.h"

#include <QLatin1StringView>

class AppModelEvent;
class KeyboardLift;
class QLabel;
class QPushButton;
class TodoList;

// The modal pop-up in which a stored to-do list is viewed and changed, around
// the edit control TodoList. The opener sets dataObj (the list row it holds,
// not a copy) and opens it; the control is built when it opens.
//
// While it is open AppModel.isTodoPopupOpen is true. It closes on AppModel's
// "closePopup", an outside tap while it is on top, the back key and the link
// to the list's note (hidden on the note screen). However it closes, the
// row's TodoItems goes back to the items it had when the pop-up opened, so
// entries added or removed and not stored vanish; after a stored Update the
// row takes the stored items instead (see TodoList::readBackItems).
class TodoPopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "TodoPopup" };
    static constexpr QLatin1StringView HEADING { "Edit To-do List" };
    static constexpr QLatin1StringView LINK_TEXT { "Open note" };
    static constexpr int MIN_WIDTH = 440;

    explicit TodoPopup(QWidget *parent = nullptr);
    ~TodoPopup() override;

    // "TodoPopup" by name; the data is the list row (an ItemRow variant, or a
    // map that becomes a row of its own).
    static void registerWithUi();

    // The list row; set by the opener before opening.
    ItemRow dataObj;

    TodoList *todoList() const { return m_todoList; }
    QLabel *heading() const { return m_heading; }
    QPushButton *noteLink() const { return m_link; }

    // Width for a stage of that size: 95% of it, at least 440, never wider
    // than the stage.
    static int widthFor(const QSize &stageSize);
    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;

private:
    void onClosePopup(const AppModelEvent &event);
    void openNote();
    void stopListening();

    QWidget *m_head = nullptr;
    QLabel *m_heading = nullptr;
    QPushButton *m_link = nullptr;
    TodoList *m_todoList = nullptr;
    KeyboardLift *m_lift = nullptr;
    bool m_listening = false;
};
