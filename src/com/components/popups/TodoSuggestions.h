#pragma once

#include "com/model/Class/ItemRow.h"
#include "com/model/Class/ToDoListItem.h"
#include "ui/Popup.h"

#include <QList>
#include <QString>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class SoftKeyboardEvent;
class TodoCategoryRenderer;

// The pop-up in which items are added to the to-do list being edited: the
// grid of the 21 categories, the item's text, an add action and "Done". Each
// item goes at once to the end of AppModel.arrTodoListItems, as a shared row
// (ItemRow) with the fields of a ToDoListItem, and is announced on
// "TIME_EVENT" with "ITEM_ADDED" / "TODO". Nothing is written to the database.
class TodoSuggestions : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "TodoSuggestions" };
    static constexpr QLatin1StringView ITEM_ADDED { "ITEM_ADDED" };
    static constexpr QLatin1StringView TODO_MODE { "TODO" };
    static constexpr QLatin1StringView HEAD { "Item Details" };
    static constexpr QLatin1StringView DONE { "Done" };
    static constexpr QLatin1StringView ADD { "Add" };
    static constexpr QLatin1StringView DEFAULT_TEXT { "Item" };
    static constexpr QLatin1StringView NO_CATEGORY { "Please choose item category..." };
    static constexpr int MAX_ITEM_LENGTH = 90;
    // Least width of the content, whatever the stage.
    static constexpr int MIN_CONTENT_WIDTH = 440;

    // One record of the category table; OptionID is the stored TodoItemTypeID.
    struct Category
    {
        int OptionID;
        QString OptionName;
        QString iconKey; // the TodoIconModel key
    };
    // The 21 categories in display order.
    static const QList<Category> &acTodoSuggestions();

    // A new working-list entry: a shared row with the ToDoListItem fields
    // (forDate present and empty marks it as not stored).
    static ItemRow itemRow(const ToDoListItem &item);

    explicit TodoSuggestions(QWidget *parent = nullptr);
    ~TodoSuggestions() override;

    // Factory of the name "TodoSuggestions"; takes no data.
    static void registerWithUi();

    // The chosen category; empty and 0 while none is.
    QString strItemType;
    int intTypeID = 0;

    QLabel *labHead() const { return m_labHead; }
    QLabel *labNote() const { return m_labNote; }
    QLabel *labCategory() const { return m_labCategory; }
    QLineEdit *txtOtherItem() const { return m_txtOtherItem; }
    QPushButton *btnDone() const { return m_btnDone; }
    QPushButton *btnAdd() const { return m_btnAdd; }
    QList<TodoCategoryRenderer *> tiles() const { return m_tiles; }
    TodoCategoryRenderer *tile(const QString &name) const;

    // The add action: the add button and labNote run it.
    void labAdd_clickHandler();
    // A tap on "Done" or on the add button.
    void btnBar_clickHandler(QPushButton *button);

    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillGrid();
    void clearGrid();
    void clearCategory();
    void onTileTapped(TodoCategoryRenderer *tile);
    void addListItem();
    void onKeyboard(const SoftKeyboardEvent &event);
    void clearFocus();
    void applyDensity();
    void layoutGrid(int width);

    QLabel *m_labHead = nullptr;
    QLabel *m_labNote = nullptr;
    QLabel *m_labCategory = nullptr;
    QScrollArea *m_gridArea = nullptr;
    QWidget *m_grid = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    QLineEdit *m_txtOtherItem = nullptr;
    QWidget *m_btnBar = nullptr;
    QPushButton *m_btnDone = nullptr;
    QPushButton *m_btnAdd = nullptr;
    QList<TodoCategoryRenderer *> m_tiles;
    QString m_density;
    int m_columns = 0;
    bool m_listening = false;
};
