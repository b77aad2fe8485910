#pragma once

#include "com/model/Class/ItemRow.h"

#include <QDateTime>
#include <QLatin1StringView>
#include <QList>
#include <QWidget>

class DateTimeControl;
class ItemTitleRenderer;
class QLabel;
class QPushButton;
class TodoItemGrid;
class TovraAbstractEvent;

// The inline editor of a new to-do list on the note screen: the title line,
// the date row ("On" and the date), the item list and the buttons "Add
// Items", "Save" and "Cancel". It writes nothing itself: the items live in
// AppModel.arrTodoListItems (shared rows the item rows tick and remove), and
// Save hands the list to the note screen on "Tovra_Event" as "NEW_TODO" /
// "SAVE_TODO" with the title, the date and the keyword tags; Cancel empties
// the working list and sends "NEW_TODO" / "CANCEL_TODO".
//
// While shown it follows "TIME_EVENT": "ITEM_ADDED" redraws the list from
// the working list, "DATE_CHANGED" takes the picked day.
class AddTodoList : public QWidget
{
    Q_OBJECT
    // What the note screen's Cancel reads: the title as the title line holds
    // it, and the rows listed.
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(int itemCount READ itemCount)
public:
    static constexpr QLatin1StringView NAME { "AddTodoList" };
    // The control's own name, its kind.
    static constexpr QLatin1StringView CONTROL_NAME { "Todo List" };
    static constexpr QLatin1StringView ADD_ITEMS { "Add Items" };
    static constexpr QLatin1StringView SAVE { "Save" };
    static constexpr QLatin1StringView CANCEL { "Cancel" };
    static constexpr QLatin1StringView NO_TITLE { "Please enter a title for Todo List..." };
    static constexpr QLatin1StringView NO_ITEMS { "Please add item to the Todo List..." };
    static constexpr QLatin1StringView NEW_TODO { "NEW_TODO" };
    static constexpr QLatin1StringView SAVE_TODO { "SAVE_TODO" };
    static constexpr QLatin1StringView CANCEL_TODO { "CANCEL_TODO" };
    static constexpr int INITIAL_LIST_HEIGHT = 240;

    explicit AddTodoList(QWidget *parent = nullptr);
    ~AddTodoList() override;

    // Widget factory of the name "AddTodoList"; takes no data.
    static void registerWithUi();

    // The one-element title model (label "Todo List").
    QList<ItemRow> acTitle;

    QString title() const;
    int itemCount() const;

    ItemTitleRenderer *titleLine() const { return m_titleLine; }
    QWidget *dateRow() const { return m_dateRow; }
    DateTimeControl *dateControl() const { return m_dateControl; }
    TodoItemGrid *lstItem() const { return m_lstItem; }
    QPushButton *btnAddItems() const { return m_btnAddItems; }
    QPushButton *btnSave() const { return m_btnSave; }
    QPushButton *btnCancel() const { return m_btnCancel; }

    // The item list's highest extent for a stage of that size and density.
    static int listMaxHeightFor(const QSize &stageSize, const QString &density);

    void setDateListner();
    void addItem_ClickHandler();
    void buttonBarClickHandler(QPushButton *button);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void save();
    void cancel();
    QVariantList tags(const QString &title, const QDateTime &date) const;
    void updateListHeight();
    void clearFocus();

    ItemTitleRenderer *m_titleLine = nullptr;
    QWidget *m_dateRow = nullptr;
    QLabel *m_labOn = nullptr;
    DateTimeControl *m_dateControl = nullptr;
    TodoItemGrid *m_lstItem = nullptr;
    QPushButton *m_btnAddItems = nullptr;
    QPushButton *m_btnSave = nullptr;
    QPushButton *m_btnCancel = nullptr;
};
