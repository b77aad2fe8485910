/*
 * Shows a long observed list through a pool of reused row widgets placed by hand in a scroll area.
 * Scrolling, resizing and list changes lead to layoutRows(), which frees rows outside the wanted
 * index span and binds pooled or new ones to the items inside it. updateRange() turns row lengths
 * into offsets and a scroll range, so it runs before layoutRows() when lengths or the item count
 * change. Reaching the end opens a numbered page request; a reply is accepted only while its
 * number is the open one, and its rows are appended to the list itself.
 */
#include "ui/ListRenderer.h"

#include "ui/ListItemRenderer.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QScroller>
#include <algorithm>
#include <climits>

ListPageReply::ListPageReply(ListRenderer *renderer, quint64 ticket, int offset)
    : m_renderer(renderer)
    , m_ticket(ticket)
    , m_offset(offset)
{
}

bool ListPageReply::deliver(const QVariantList &rows) const
{
    return m_renderer && m_renderer->takePage(m_ticket, rows);
}

void ListPageReply::fail() const
{
    if (m_renderer)
        m_renderer->endPage(m_ticket);
}

bool ListPageReply::isOpen() const
{
    // A default-built reply has ticket 0, which is also the renderer's "nothing open" value;
    // without the zero test the two would match.
    return m_renderer && m_ticket != 0 && m_renderer->m_openTicket == m_ticket;
}

ListRenderer::ListRenderer(QWidget *parent)
    : ListRenderer(Qt::Vertical, parent)
{
}

ListRenderer::ListRenderer(Qt::Orientation orientation, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_orientation(orientation)
{
    setFrameShape(QFrame::NoFrame);
    // Phone lists show no bars; the bars still carry the position, so wheel,
    // touch and code scroll through them.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(viewport(), QScroller::TouchGesture);
    // Connected after QAbstractScrollArea's own slot: the rows are laid out
    // for the new position before the end is checked.
    connect(scrollBar(), &QScrollBar::valueChanged, this, &ListRenderer::onScrolled);
    updateRange();
}

ListRenderer::~ListRenderer()
{
    // The list and the pager may outlive this object by a few steps of its
    // destruction; neither may call into it any more.
    if (m_list)
        m_list->unobserve(this);
    m_list = nullptr;
    // A reply used while the pager is being destroyed still finds this object through its pointer;
    // the zero ticket turns it away.
    m_openTicket = 0;
    m_pager.reset();
}

QScrollBar *ListRenderer::scrollBar() const
{
    return m_orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
}

void ListRenderer::setItemRenderer(RendererFactory factory)
{
    // Pooled rows came from the old factory and must not be handed out again, so they are deleted
    // before the new factory is used.
    discardRenderers();
    m_factory = std::move(factory);
    layoutRows();
}

void ListRenderer::setItemExtent(int pixels)
{
    // At least 1, since indexAt() divides by this value.
    m_itemExtent = qMax(1, pixels);
    updateRange();
    layoutRows();
}

// An entry of 0 or less, or a row past the end of `pixels`, falls back to the common item extent.
void ListRenderer::setItemExtents(QList<int> pixels)
{
    m_extents = std::move(pixels);
    updateRange();
    layoutRows();
}

void ListRenderer::setOverscan(int rows)
{
    m_overscan = qMax(0, rows);
    layoutRows();
}

void ListRenderer::setList(ObservableListBase *list)
{
    if (list == m_list)
        return;
    if (m_list)
        m_list->unobserve(this);
    m_list = list;
    if (m_list)
        m_list->observe(this, [this](const ListChange &change) { onListChanged(change); });
    restart();
}

void ListRenderer::restart()
{
    // Whatever was asked for belonged to the old contents.
    m_openTicket = 0;
    releaseAllRows();
    updateRange();
    // The jump back to the start is not the user's scrolling, so onScrolled() must ignore it. If
    // the bar already stands at 0 it signals nothing, which is why the rows are laid out
    // explicitly afterwards.
    m_adjusting = true;
    scrollBar()->setValue(0);
    m_adjusting = false;
    layoutRows();
}

void ListRenderer::setPager(std::unique_ptr<ListPager> pager)
{
    // An answer still due to the old pager's request is dropped from here on. The new pager is not
    // asked at once, only at the next scroll to the end or requestNextPage().
    m_openTicket = 0;
    m_pager = std::move(pager);
}

QList<ListItemRenderer *> ListRenderer::visibleRenderers() const
{
    QList<qsizetype> indexes;
    const QRect view = viewport()->rect();
    for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it) {
        // Bound rows include the overscan ones, which lie outside the viewport and are left out
        // here. The hash has no order, hence the sort by index below.
        if (it.value()->geometry().intersects(view))
            indexes.append(it.key());
    }
    std::sort(indexes.begin(), indexes.end());
    QList<ListItemRenderer *> rows;
    rows.reserve(indexes.size());
    for (qsizetype i : std::as_const(indexes))
        rows.append(m_bound.value(i));
    return rows;
}

ListItemRenderer *ListRenderer::rendererAt(qsizetype index) const
{
    return m_bound.value(index, nullptr);
}

void ListRenderer::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
    layoutRows();
}

void ListRenderer::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    updateRange();
    layoutRows();
}

void ListRenderer::scrollContentsBy(int, int)
{
    // Rows are placed by position, not moved by pixels.
    layoutRows();
}

QSize ListRenderer::viewportSizeHint() const
{
    const int rows = m_list ? int(qMin<qsizetype>(m_list->itemCount(), 4)) : 0;
    // The start of row `rows` is the summed length of the rows before it: six rows of 50 pixels
    // give startOf(4) = 200.
    const int along = rows > 0 ? int(startOf(rows)) : m_itemExtent;
    return m_orientation == Qt::Vertical ? QSize(along, along) : QSize(along, m_itemExtent);
}

void ListRenderer::onListChanged(const ListChange &change)
{
    using Kind = ListChange::Kind;
    switch (change.kind) {
    case Kind::Gone:
        // Cleared first, so that nothing called below reaches into the list that is going away.
        m_list = nullptr;
        m_openTicket = 0;
        releaseAllRows();
        updateRange();
        return;
    case Kind::Reset:
        restart();
        return;
    case Kind::Inserted:
    case Kind::Removed: {
        // Rows keep their widgets and items; only their indexes move.
        QHash<qsizetype, ListItemRenderer *> moved;
        // Keys are renumbered before updateRange(), because a clamped scroll value can lay out
        // rows at once and must find them under their new indexes. Removing 3 rows at index 2
        // leaves row 1 alone, frees rows 2 to 4 and turns row 6 into row 3; inserting 3 there
        // turns row 2 into row 5.
        for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it) {
            qsizetype i = it.key();
            if (change.kind == Kind::Inserted) {
                if (i >= change.index)
                    i += change.count;
            } else if (i >= change.index + change.count) {
                i -= change.count;
            } else if (i >= change.index) {
                it.value()->hide();
                m_free.append(it.value());
                continue;
            }
            moved.insert(i, it.value());
        }
        m_bound = std::move(moved);
        // Inserted rows get 0, meaning the common extent. Past the end of m_extents nothing is
        // needed, since rows there use the common extent anyway.
        if (change.kind == Kind::Inserted && change.index < m_extents.size())
            m_extents.insert(change.index, change.count, 0);
        else if (change.kind == Kind::Removed && change.index < m_extents.size())
            m_extents.remove(
                change.index, qMin<qsizetype>(change.count, m_extents.size() - change.index));
        updateRange();
        layoutRows();
        return;
    }
    case Kind::Replaced:
        // Only bound rows need the new data; others read the current item when they are bound.
        for (qsizetype i = change.index; i < change.index + change.count; ++i) {
            if (ListItemRenderer *row = m_bound.value(i, nullptr))
                row->setData(m_list->itemAt(i));
        }
        return;
    }
}

void ListRenderer::onScrolled(int value)
{
    if (m_adjusting)
        return;
    const QScrollBar *bar = scrollBar();
    // A list that fits its view has maximum 0 and never reports its end; requestNextPage() asks
    // without any scrolling.
    if (bar->maximum() <= 0 || value < bar->maximum())
        return;
    Q_EMIT endReached();
    requestPageIfDue();
}

bool ListRenderer::requestNextPage()
{
    requestPageIfDue();
    return m_openTicket != 0;
}

void ListRenderer::requestPageIfDue()
{
    if (!m_pager || !m_list || m_openTicket != 0)
        return;
    const int held = int(m_list->itemCount());
    if (!m_pager->hasMore(held))
        return;
    // Open before asking: a pager may answer before requestPage returns.
    const quint64 ticket = ++m_lastTicket;
    m_openTicket = ticket;
    // A refusal closes the request only if it is still this one: an answer given during the call
    // may have closed it and let a newer one open.
    if (!m_pager->requestPage(held, ListPageReply(this, ticket, held)) && m_openTicket == ticket)
        m_openTicket = 0;
}

bool ListRenderer::takePage(quint64 ticket, const QVariantList &rows)
{
    if (ticket == 0 || ticket != m_openTicket || !m_list)
        return false;
    // Closed before appending, so that code reacting to the new rows can already ask for the next
    // page, and a second answer to this ticket is refused.
    m_openTicket = 0;
    m_list->appendItems(rows);
    return true;
}

void ListRenderer::endPage(quint64 ticket)
{
    if (ticket != 0 && ticket == m_openTicket)
        m_openTicket = 0;
}

int ListRenderer::viewportLength() const
{
    return m_orientation == Qt::Vertical ? viewport()->height() : viewport()->width();
}

int ListRenderer::extentOf(qsizetype index) const
{
    const int own = index < m_extents.size() ? m_extents.at(index) : 0;
    return own > 0 ? own : m_itemExtent;
}

qint64 ListRenderer::startOf(qsizetype index) const
{
    if (m_offsets.isEmpty())
        return index * m_itemExtent;
    if (index < m_offsets.size())
        return m_offsets.at(index);
    // The last offset is the end of the last measured row; rows beyond it count with the common
    // extent.
    return m_offsets.last() + (index - m_offsets.size() + 1) * m_itemExtent;
}

qsizetype ListRenderer::indexAt(qint64 position) const
{
    if (m_offsets.isEmpty())
        return position / m_itemExtent;
    // The final offset, the total length, is left out of the search, so a position past the end
    // yields the last row. With offsets 0, 50, 80, 120, position 60 finds 80 as the first larger
    // one and gives row 1; position 200 gives row 2.
    const auto after = std::upper_bound(m_offsets.cbegin(), m_offsets.cend() - 1, position);
    return qMax<qsizetype>(0, (after - m_offsets.cbegin()) - 1);
}

// Leaves m_offsets empty when no row has a length of its own, which lets startOf() and indexAt()
// multiply and divide instead. Otherwise it holds one entry more than there are rows.
void ListRenderer::updateOffsets()
{
    m_offsets.clear();
    if (m_extents.isEmpty() || !m_list)
        return;
    const qsizetype count = m_list->itemCount();
    m_offsets.reserve(count + 1);
    qint64 at = 0;
    for (qsizetype i = 0; i < count; ++i) {
        m_offsets.append(at);
        at += extentOf(i);
    }
    m_offsets.append(at);
}

void ListRenderer::updateRange()
{
    updateOffsets();
    const qint64 items = m_list ? m_list->itemCount() : 0;
    const qint64 content = startOf(items);
    const int length = viewportLength();
    const int maximum = int(std::clamp<qint64>(content - length, 0, INT_MAX));
    QScrollBar *bar = scrollBar();
    // Shrinking the range can move the bar's value to the new maximum; the flag keeps that from
    // passing for a scroll to the end.
    m_adjusting = true;
    bar->setRange(0, maximum);
    bar->setPageStep(qMax(1, length));
    // A wheel notch (three steps) moves one row.
    bar->setSingleStep(qMax(1, m_itemExtent / 3));
    m_adjusting = false;
}

void ListRenderer::layoutRows()
{
    if (!m_list || !m_factory) {
        releaseAllRows();
        return;
    }
    // A hidden list has no size to fill yet; it lays out when shown.
    if (!isVisible())
        return;
    const qsizetype count = m_list->itemCount();
    const int position = scrollBar()->value();
    const int length = viewportLength();
    qsizetype first = 0;
    // An empty span: with no items or no room, the loops below free all bound rows and bind none.
    qsizetype last = -1;
    if (count > 0 && length > 0) {
        first = qMax<qsizetype>(0, indexAt(position) - m_overscan);
        // The last pixel in view is position + length - 1. At position 100 with length 200, rows
        // of 50 and overscan 1, pixels 100 to 299 touch rows 2 to 5, so rows 1 to 6 are bound;
        // without the -1, row 6 would count as in view.
        last = qMin<qsizetype>(count - 1, indexAt(qint64(position) + length - 1) + m_overscan);
    }
    for (auto it = m_bound.begin(); it != m_bound.end();) {
        if (it.key() < first || it.key() > last) {
            it.value()->hide();
            m_free.append(it.value());
            it = m_bound.erase(it);
        } else {
            ++it;
        }
    }
    const int across = m_orientation == Qt::Vertical ? viewport()->width() : viewport()->height();
    for (qsizetype i = first; i <= last; ++i) {
        ListItemRenderer *row = m_bound.value(i, nullptr);
        if (!row) {
            row = takeFreeRenderer();
            if (!row)
                return;
            m_bound.insert(i, row);
            // Data is set only on binding; a row that stays bound is merely moved, and later item
            // changes reach it through onListChanged().
            row->setData(m_list->itemAt(i));
        }
        const int at = int(startOf(i) - position);
        const int extent = extentOf(i);
        row->setGeometry(m_orientation == Qt::Vertical ? QRect(0, at, across, extent)
                                                       : QRect(at, 0, extent, across));
        row->show();
    }
}

void ListRenderer::releaseAllRows()
{
    for (ListItemRenderer *row : std::as_const(m_bound)) {
        row->hide();
        m_free.append(row);
    }
    m_bound.clear();
}

void ListRenderer::discardRenderers()
{
    // Moves the bound rows into the free pool first, so one deletion covers them all.
    releaseAllRows();
    qDeleteAll(m_free);
    m_free.clear();
    m_rendererCount = 0;
}

ListItemRenderer *ListRenderer::takeFreeRenderer()
{
    // A pooled row still carries its earlier item and is hidden; the caller must give it data,
    // place it and show it.
    if (!m_free.isEmpty())
        return m_free.takeLast();
    ListItemRenderer *row = m_factory(viewport());
    Q_ASSERT(row);
    if (!row)
        return nullptr;
    if (row->parentWidget() != viewport())
        row->setParent(viewport());
    // Counts the rows created since the factory was set, whether bound or free.
    ++m_rendererCount;
    return row;
}
