#pragma once

#include "model/ObservableList.h"
#include "ui/ListPager.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <functional>
#include <memory>

class ListItemRenderer;

// A scrolling list of equal-sized rows (vertical) or tiles (horizontal),
// each drawn by an item renderer from one item of an observable list; rows of
// unequal size are given their extents one by one (setItemExtents).
//
// Only the rows in view and `overscan` rows beyond each edge have widgets;
// scrolling hands a row that leaves the view the item that enters it, so a
// list of thousands of rows keeps a screenful of widgets. The list follows
// every change of its ObservableList: a Reset scrolls back to the start and
// binds the rows anew, inserted and removed items move the rows after them,
// replaced items redraw their rows.
//
// Paging: with a pager set, a user scroll that reaches the end (of content
// longer than the view) asks the pager for the page from offset = rows held,
// when the pager says more rows exist and no request is open; the answer is
// appended to the list. One request is open at a time; a page answered after
// the list was reset or replaced is dropped.
//
// The list is not owned and must outlive the binding, or tell Gone (every
// ObservableList does when destroyed). UI thread only.
class ListRenderer : public QAbstractScrollArea
{
    Q_OBJECT
public:
    using RendererFactory = std::function<ListItemRenderer *(QWidget *parent)>;

    explicit ListRenderer(QWidget *parent = nullptr);
    explicit ListRenderer(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~ListRenderer() override;

    Qt::Orientation orientation() const { return m_orientation; }

    // Makes every row widget from now on; rows made by an earlier factory go.
    void setItemRenderer(RendererFactory factory);
    // Height of a row (vertical) or width of a tile (horizontal), in pixels.
    void setItemExtent(int pixels);
    int itemExtent() const { return m_itemExtent; }
    // Extent of row i for rows that differ: pixels[i], or itemExtent when i is
    // past the end or pixels[i] is not positive. Set them before the list
    // they fit is reset in; a Reset keeps them, inserted and removed items
    // take theirs along (an inserted row starts at itemExtent).
    void setItemExtents(QList<int> pixels);
    const QList<int> &itemExtents() const { return m_extents; }
    // Rows kept beyond each edge of the view, so a short scroll shows rows
    // that are drawn already.
    void setOverscan(int rows);
    int overscan() const { return m_overscan; }

    void setList(ObservableListBase *list);
    ObservableListBase *list() const { return m_list; }

    // Owned from now on; nullptr stops paging. An open request is dropped.
    void setPager(std::unique_ptr<ListPager> pager);
    ListPager *pager() const { return m_pager.get(); }
    bool isPageRequestOpen() const { return m_openTicket != 0; }
    // Asks the pager for the next page now, as a scroll to the end would: for
    // a list whose rows all fit, which the user cannot scroll. True when a
    // request is open afterwards.
    bool requestNextPage();

    // The scroll bar along the list (vertical or horizontal).
    QScrollBar *scrollBar() const;
    // Row widgets of the items in view, in item order.
    QList<ListItemRenderer *> visibleRenderers() const;
    // The widget that shows item `index`, or nullptr when it has none now.
    ListItemRenderer *rendererAt(qsizetype index) const;
    // Row widgets made so far by the current factory.
    int rendererCount() const { return m_rendererCount; }
    // Where row `index` starts along the list, in pixels from its start.
    qint64 startOf(qsizetype index) const;

Q_SIGNALS:
    // The user scrolled to the end of content longer than the view.
    void endReached();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    QSize viewportSizeHint() const override;

private:
    friend class ListPageReply;

    void onListChanged(const ListChange &change);
    void onScrolled(int value);
    void requestPageIfDue();
    bool takePage(quint64 ticket, const QVariantList &rows);
    void endPage(quint64 ticket);

    int viewportLength() const;
    int extentOf(qsizetype index) const;
    // The row at `position` along the list (past the end: the last row).
    qsizetype indexAt(qint64 position) const;
    void updateOffsets();
    void updateRange();
    // Binds widgets to the items in view (and overscan), freeing the others.
    void layoutRows();
    // Back to the first row of new contents; an open page request goes stale.
    void restart();
    void releaseAllRows();
    void discardRenderers();
    ListItemRenderer *takeFreeRenderer();

    Qt::Orientation m_orientation = Qt::Vertical;
    RendererFactory m_factory;
    int m_itemExtent = 48;
    QList<int> m_extents;
    // Start of every row and the end of the last, with m_extents only.
    QList<qint64> m_offsets;
    int m_overscan = 1;
    int m_rendererCount = 0;

    ObservableListBase *m_list = nullptr;
    QHash<qsizetype, ListItemRenderer *> m_bound; // item index -> its widget
    QList<ListItemRenderer *> m_free; // hidden, waiting for an item

    std::unique_ptr<ListPager> m_pager;
    quint64 m_openTicket = 0;
    quint64 m_lastTicket = 0;
    // Range and position changes of our own are not user scrolls.
    bool m_adjusting = false;
};
