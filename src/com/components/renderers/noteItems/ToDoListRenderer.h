#pragma once

#include "com/model/Class/ItemRow.h"
#include "ui/ListItemRenderer.h"

#include <QLatin1StringView>
#include <QList>
#include <QPointer>
#include <vector>

class StageFollower;
class QFrame;
class QLabel;
class QSpacerItem;
class QVBoxLayout;
class TodoListOptionRenderer;

// The card of one to-do list wherever lists are listed: a blue kind square,
// the title over "On - Fri Mar 5 2100 , 1 items", a separator line and the
// items, each a TodoListOptionRenderer on the item's shared record. The note
// screen shows every item, other screens the first three; the count is
// always the whole list's. A long list on the note screen builds its item
// rows a page at a time, as far as a view below the part in sight, and
// counts the rows still to come at the height of those built. A jump past
// the rows built (the scroll bar dragged to the end) builds only the rows
// near the view: every item is then measured without a row of its own, the
// items above the view keep their room at those heights, and their rows come
// as the list scrolls up to them, so nothing in sight moves.
//
// Its look follows the active screen: on "Homescreen" a light grey card with
// no border, elsewhere a near-white card with a grey border. A tap above the
// separator opens TodoPopup on the card's own row (not a copy); taps on an
// item belong to its row. The rows are made anew when the pop-up hands the
// row's items back.
class ToDoListRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView HOME_SCREEN { "Homescreen" };
    static constexpr unsigned KIND_COLOR = 0x3DC1FF;
    static constexpr unsigned SEPARATOR_COLOR = 0x7D7B7B;
    static constexpr unsigned HOME_BACKGROUND = 0xEDEDEE;
    static constexpr unsigned BACKGROUND = 0xFEFEFE;
    static constexpr int SHOWN_ITEMS = 3;
    static constexpr int ITEM_GAP = 5;
    // Item rows built at a time on the note screen.
    static constexpr int PAGE_ITEMS = 20;

    explicit ToDoListRenderer(QWidget *parent = nullptr);
    ~ToDoListRenderer() override;

    // An ItemRow variant (the holder's record) or a plain map; an invalid
    // variant, or a row without a title, leaves the card empty.
    void setData(const QVariant &data) override;
    ItemRow row() const { return m_row; }

    // What the date line says for a list without a readable date.
    static constexpr QLatin1StringView NO_DATE { "No date" };

    // "On - Fri Mar 5 2100 , 1 items"; "No date , 1 items" without a date.
    static QString dateLine(const QDateTime &startDate, int count);
    static int kindSquareSize(const QString &density);
    // Height of a card as wide as `width` that shows SHOWN_ITEMS one-line
    // items: the least a strip of cards of one height gives each card.
    static int stripCardHeight(int width);
    // Height of the tallest card of `rows` (to-do list rows) as wide as
    // `width`, every text wrapped as drawn off the note screen, measured
    // inside `host` (on the stage the cards are drawn on); 0 without rows.
    // The rows are only read.
    // A card's height is kept by its texts, the width and the stage: a card
    // asked for again (by its month row and by the month list) is not laid
    // out again, one whose texts changed is.
    static int tallestCardHeight(const QVariantList &rows, int width, QWidget *host);
    // How many cards were laid out to measure them so far.
    static int measuredCards();
    // The least width of a card whose item rows keep their least width on a
    // stage that wide.
    static int leastWidth(int stageWidth, const QString &density);

    bool isHomeForm() const { return m_home; }
    QLabel *kindSquare() const { return m_square; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *dateLabel() const { return m_date; }
    QFrame *separator() const { return m_separator; }
    // The item rows built so far, in the items' order, from the item
    // firstRowItem() on.
    QList<TodoListOptionRenderer *> itemRows() const { return m_rows; }
    int firstRowItem() const { return int(m_first); }
    // How many items the card shows once every row is built.
    int shownItemCount() const { return int(m_shown.size()); }

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showRow();
    // Rows for the shown items up to `upTo` (not included) after those built.
    void addRows(qsizetype upTo, bool showNow);
    // The head's room: that of the first `items` items at their measured
    // heights.
    void setHeadRoom(qsizetype items);
    void growToView();
    bool growAroundView(int from, int reach);
    const std::vector<int> &itemHeights(int rowWidth);
    int rowWidthFor(int cardWidth) const;
    qint64 heightsOf(qsizetype from, qsizetype to) const;
    void relayoutRows();
    void clearRows();
    void applyForm();
    // The header's width beside its title: the square, its line, margins.
    static int headerFixedWidth();
    // The most the title may take (from the stage's width); -1 without one.
    int titleRoom() const;
    void updateTitleWidth();
    void onItemsReplaced(const ItemRow &row);
    void openPopup();

    ItemRow m_row;
    QWidget *m_header = nullptr;
    QLabel *m_square = nullptr;
    QFrame *m_headerLine = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_date = nullptr;
    QFrame *m_separator = nullptr;
    QWidget *m_items = nullptr;
    QVBoxLayout *m_itemsLayout = nullptr;
    QList<TodoListOptionRenderer *> m_rows;
    // The item of m_rows.first().
    qsizetype m_first = 0;
    // The items the rows show, built or still to come.
    QVariantList m_shown;
    // Takes the room of the rows still to come.
    QSpacerItem *m_tail = nullptr;
    // Takes the room of the items above the first row built.
    QSpacerItem *m_head = nullptr;
    // Each item's row height at m_heightsWidth, measured by m_probe (never
    // shown) once a jump needs them.
    std::vector<int> m_heights;
    int m_heightsWidth = -1;
    TodoListOptionRenderer *m_probe = nullptr;
    // Rows of this card are made in the editing context it had when it was
    // given its row.
    bool m_editing = false;
    StageFollower *m_stageFollower = nullptr;
    bool m_home = false;
    bool m_pressed = false;
    bool m_growing = false;
    // A card that only measures rows: it keeps its item rows from one row to
    // the next and draws no picture.
    bool m_measuring = false;
};
