#pragma once

#include "com/model/Class/ItemRow.h"

#include <QDateTime>
#include <QLatin1StringView>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QWidget>

class DateTimeControl;
class ItemTitleRenderer;
class Popup;
class QLabel;
class QPushButton;
class TodoItemGrid;
class TovraAbstractEvent;

// Tells the holders of a to-do list row that its TodoItems were replaced by
// the stored items.
class TodoItemsNotice : public QObject
{
    Q_OBJECT
public:
    static TodoItemsNotice &instance();

Q_SIGNALS:
    void itemsReplaced(const ItemRow &row);
};

// The edit control of a stored to-do list, hosted by TodoPopup: the title
// line, the date row (" On " and the date), the item list and the buttons
// "Add Items", "Update", "Delete" and "Cancel". It writes through
// TodoListDAO itself and raises AppModel's "closePopup" when its work is done.
//
// The list row is the opener's shared record. Its items are shared records
// too (ItemRow variants, put into the row's TodoItems when it is filled), so
// a tick in the pop-up is seen on the card. The working list
// AppModel.arrTodoListItems holds those records from the filling on; what is
// added or removed there reaches the row only through a stored Update.
//
// While shown it follows "TIME_EVENT": "ITEM_ADDED" redraws the list from the
// working list, "DATE_CHANGED" takes the picked day.
class TodoList : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(int itemCount READ itemCount)
public:
    static constexpr QLatin1StringView NAME { "TodoList" };
    static constexpr QLatin1StringView ADD_ITEMS { "Add Items" };
    static constexpr QLatin1StringView UPDATE { "Update" };
    static constexpr QLatin1StringView DELETE_TEXT { "Delete" };
    static constexpr QLatin1StringView CANCEL { "Cancel" };
    static constexpr QLatin1StringView ON_TEXT { " On " };
    static constexpr QLatin1StringView SAMPLE_READ_ONLY {
        "\nOops..Tovra's sample notes are Read Only\n"
    };
    static constexpr QLatin1StringView NO_TITLE {
        "\nAah. I am clueless. Please enter a title for To-do\n"
    };
    static constexpr QLatin1StringView NO_ITEMS { "\nTovra needs items for To-do list\n" };
    static constexpr QLatin1StringView DELETE_MESSAGE {
        "Are you sure you want to delete the todo list ? "
    };
    static constexpr QLatin1StringView DELETE_HEAD { "Delete Todo list : " };
    static constexpr int HEAD_TITLE_CHARS = 50;
    // Kept clear under the item list besides the other rows.
    static constexpr int LIST_SLACK = 40;

    // A null row leaves the control empty.
    explicit TodoList(const ItemRow &row = ItemRow(), QWidget *parent = nullptr);
    ~TodoList() override;

    // The row's items as they were when the control was filled: the same
    // records, a separate list.
    QVariantList arrTodoItems;
    // The one-element title model (label "Todo List").
    QList<ItemRow> acTitle;

    ItemRow row() const { return m_row; }
    QString title() const;
    int itemCount() const;
    QDateTime date() const;
    // Whether the last close came from an Update handed to the store.
    bool updateStored() const { return m_updateStored; }

    ItemTitleRenderer *titleLine() const { return m_titleLine; }
    QWidget *dateRow() const { return m_dateRow; }
    DateTimeControl *dateControl() const { return m_dateControl; }
    TodoItemGrid *lstItem() const { return m_lstItem; }
    QPushButton *btnAddItems() const { return m_btnAddItems; }
    QPushButton *btnUpdate() const { return m_btnUpdate; }
    QPushButton *btnDelete() const { return m_btnDelete; }
    QPushButton *btnCancel() const { return m_btnCancel; }

    // The row's TodoItems as shared records, written back into the row, so
    // every holder of the row ticks the same item records.
    static QVariantList shareItems(ItemRow row);
    // The dialog head of a delete: "Delete Todo list : " and the title's
    // first 50 characters, "..." after a longer one.
    static QString deleteHead(const QString &title);
    // Share of the stage height that the whole control may take, in percent.
    static int heightShareFor(const QSize &stageSize, const QString &density);
    // Reads the list's live items (by UTodoID) into the row's TodoItems; the
    // row's holders hear it from TodoItemsNotice.
    static void readBackItems(ItemRow row);

    // A host whose head already keeps clear room above the title line gives
    // the control's top margin up; the room goes to the item list.
    void dropTopMargin();

    void addItem_ClickHandler();
    void setDateListner();
    void buttonBarClickHandler(QPushButton *button);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fill();
    bool tapAllowed() const;
    Popup *hostPopup() const;
    void update_();
    void delete_();
    void commonClose();
    QVariantList tags(const QString &title, const QDateTime &date) const;
    void updateListHeight();
    void clearFocus();

    ItemRow m_row;
    // The part of LIST_SLACK the control's own margins and gaps still take.
    int m_slack = LIST_SLACK;
    ItemTitleRenderer *m_titleLine = nullptr;
    QWidget *m_dateRow = nullptr;
    QLabel *m_labOn = nullptr;
    DateTimeControl *m_dateControl = nullptr;
    TodoItemGrid *m_lstItem = nullptr;
    QWidget *m_buttonRow = nullptr;
    QPushButton *m_btnAddItems = nullptr;
    QPushButton *m_btnUpdate = nullptr;
    QPushButton *m_btnDelete = nullptr;
    QPushButton *m_btnCancel = nullptr;
    bool m_updateStored = false;
};
