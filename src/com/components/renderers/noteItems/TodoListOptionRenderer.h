#pragma once

#include "com/model/Class/ItemRow.h"
#include "ui/ListItemRenderer.h"

#include <QLatin1StringView>

class QCheckBox;
class QLabel;
class Stage;

// One to-do item wherever items are listed: a check box for its Status, its
// text ("Item" when blank) over its category name and, in an editing
// context, a delete mark at the right edge.
//
// The item is a shared row (ItemRow): a new item (it has a forDate column)
// made by the item entry pop-up, or a stored item row (no forDate, with
// UTodoItemID). A tap ticks the item in that record, so the working list
// and every holder see it; a stored item's tick is written at once with
// TodoListDAO.updateToDoItemStatus. In an editing context a tap in the
// removal strip at the right takes the item out of AppModel.arrTodoListItems
// instead and announces "ITEM_ADDED" / "TODO" on "TIME_EVENT". Taps go no
// further than the row.
//
// Whether the row is in an editing context is fixed when it is made.
class TodoListOptionRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView DEFAULT_TEXT { "Item" };
    static constexpr unsigned FRAME_COLOR = 0xD3D3D3;

    explicit TodoListOptionRenderer(QWidget *parent = nullptr);
    // A row of a list whose editing context was fixed earlier.
    TodoListOptionRenderer(QWidget *parent, bool editing);
    ~TodoListOptionRenderer() override;

    // Whether rows made now on this stage (the current one when null) may
    // remove items: on the note screen while the to-do edit pop-up or the
    // new to-do editor is open, elsewhere while the edit pop-up is open.
    static bool editingContextNow(const Stage *stage = nullptr);
    // The least width of a row on a stage that wide.
    static int leastWidth(int stageWidth) { return stageWidth * 30 / 100; }
    // Width of the removal strip by density class.
    static int removalZoneWidth(const QString &density);
    // The text a row shows for an item title.
    static QString displayText(const QString &itemTitle);
    // The text a row given that entry shows (none for an entry setData
    // ignores).
    static QString shownText(const QVariant &data);

    // An ItemRow variant (written through) or a plain map (a row of its
    // own); an invalid variant is ignored.
    void setData(const QVariant &data) override;
    ItemRow item() const { return m_item; }
    bool isStored() const;
    // Takes only the texts of an entry, so that a row never shown measures
    // entries for a list that has no row for them yet.
    void takeTexts(const QVariant &data);

    bool isEditing() const { return m_editing; }
    QCheckBox *checkBox() const { return m_check; }
    QLabel *textLabel() const { return m_text; }
    QLabel *typeLabel() const { return m_type; }
    QLabel *deleteIcon() const { return m_delete; }

    // A tap at this point of the row.
    void handleClick(const QPoint &pos);
    // Takes the row's entry out of the working list.
    void onDelete();

    QSize sizeHint() const override;
    // The width of sizeHint(), without measuring the height.
    int widthHint() const;
    // The width a row of this one's context asks for to show that text
    // (displayText()); the longer the text, the wider.
    int widthHintFor(const QString &text) const;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void tick();
    void relayout();
    int checkLeft() const;
    int textLeft() const;
    int textWidthFor(int rowWidth) const;
    int stageWidth() const;

    ItemRow m_item;
    QCheckBox *m_check = nullptr;
    QLabel *m_text = nullptr;
    QLabel *m_type = nullptr;
    QLabel *m_delete = nullptr;
    QString m_density;
    QString m_screenName;
    int m_boxRoom = 0;
    int m_boxArea = 0;
    bool m_editing;
    bool m_pressed = false;
};
