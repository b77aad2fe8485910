/*
 * Lays to-do entries out as a scrolling grid of equal cells, with as many columns as the widest
 * row allows. A short list gets all its rows at once; one longer than PAGE_ITEMS gets a hidden
 * probe row that measures entries, and real rows only for the lines near the view. setItems()
 * resets the slots, arrange() settles columns, cell width and row height, and scrolling, resizing
 * or showing then fills empty slots through buildNearView(). A null slot is an entry without a row
 * yet, which lasts only while m_probe exists.
 */
#include "com/components/renderers/noteItems/TodoItemGrid.h"

#include "com/components/renderers/noteItems/TodoListOptionRenderer.h"
#include "ui/Stage.h"

#include <QFontMetrics>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <utility>

namespace {

constexpr int GAP = 6;

// The rows' holder: as large as its lines of cells, which it asks of the
// list that scrolls it.
class Cells : public QWidget
{
public:
    using QWidget::QWidget;

    void setCellsSize(const QSize &size)
    {
        if (size == m_size)
            return;
        m_size = size;
        updateGeometry();
    }
    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

private:
    QSize m_size { 0, 0 };
};

} // namespace

TodoItemGrid::TodoItemGrid(QWidget *parent)
    : QScrollArea(parent)
    , m_content(new Cells)
{
    setObjectName(QStringLiteral("lstItem"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the holder, which was created without a parent.
    setWidget(m_content);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildNearView(); });
}

void TodoItemGrid::setItems(std::optional<QVariantList> items)
{
    for (TodoListOptionRenderer *row : m_slots) {
        if (!row)
            continue;
        // Deletion waits for the event loop, so the old row is hidden now to keep it from showing
        // among the new ones.
        row->hide();
        row->deleteLater();
    }
    m_slots.clear();
    delete m_probe;
    m_probe = nullptr;
    m_widestText.clear();
    // No cell width is negative, so -1 makes the next tallestRow() measure afresh.
    m_tallestWidth = -1;
    // A missing list is handled like an empty one: no slots, no rows.
    m_items = std::move(items);
    m_slots.assign(size_t(m_items ? m_items->size() : 0), nullptr);
    // Rows made later keep the context of this moment.
    m_editing = TodoListOptionRenderer::editingContextNow(Stage::of(m_content));
    if (m_slots.size() <= size_t(PAGE_ITEMS)) {
        for (int i = 0; i < int(m_slots.size()); ++i)
            buildRow(i);
    } else {
        m_probe = new TodoListOptionRenderer(m_content, m_editing);
        m_probe->hide();
        // A row asks for more width the longer its text: the widest row is
        // the one of the longest text.
        const QFontMetrics metrics = m_probe->textLabel()->fontMetrics();
        int longest = -1;
        for (const QVariant &entry : std::as_const(*m_items)) {
            const QString text = TodoListOptionRenderer::shownText(entry);
            const int advance = metrics.horizontalAdvance(text);
            if (advance > longest) {
                longest = advance;
                m_widestText = text;
            }
        }
    }
    // A hidden list (its editor being built) is laid out when it gets its
    // size: measuring a long one at a width it never shows costs as much.
    m_arrangePending = m_probe && !isVisible();
    if (!m_arrangePending)
        arrange(true);
    updateGeometry();
}

QList<TodoListOptionRenderer *> TodoItemGrid::rows() const
{
    QList<TodoListOptionRenderer *> out;
    for (TodoListOptionRenderer *row : m_slots)
        if (row)
            out.append(row);
    return out;
}

TodoListOptionRenderer *TodoItemGrid::rowAt(int index) const
{
    return index >= 0 && size_t(index) < m_slots.size() ? m_slots[size_t(index)] : nullptr;
}

int TodoItemGrid::widestRow() const
{
    // In a long list many slots are null; the probe answers for the longest text instead. Without
    // a probe every slot is filled, so the loop below needs no null check.
    if (m_probe)
        return qMax(1, m_probe->widthHintFor(m_widestText));
    int widest = 1;
    for (const TodoListOptionRenderer *row : m_slots)
        widest = qMax(widest, row->widthHint());
    return widest;
}

// Gives every line one height, that of the tallest entry at this cell width. Entries without a row
// are measured by loading their texts into the probe.
int TodoItemGrid::tallestRow(int cellWidth)
{
    if (cellWidth == m_tallestWidth)
        return m_tallest;
    int tallest = 0;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (const TodoListOptionRenderer *row = m_slots[i]) {
            tallest = qMax(tallest, row->heightForWidth(cellWidth));
        } else {
            m_probe->takeTexts(m_items->at(qsizetype(i)));
            tallest = qMax(tallest, m_probe->heightForWidth(cellWidth));
        }
    }
    // Rows show the texts they measured with, so the height holds until
    // the entries are set again.
    m_tallest = tallest;
    m_tallestWidth = cellWidth;
    return tallest;
}

void TodoItemGrid::arrange(bool force)
{
    const int available = qMax(1, viewport()->width());
    const int count = int(m_slots.size());
    // The last column has no gap after it, hence the GAP added to the available width. With 400
    // available and a widest row of 190, 406 / 196 gives 2 columns, and each cell gets (400 - 6) /
    // 2 = 197.
    const int columns = qMax(1, qMin(count, (available + GAP) / (widestRow() + GAP)));
    const int cell = count == 0 ? 0 : (available - (columns - 1) * GAP) / columns;
    // The same columns and cell width give the same layout only for unchanged entries, so new
    // entries must come with force.
    if (!force && columns == m_columns && cell == m_cellWidth)
        return;
    m_columns = columns;
    m_cellWidth = cell;
    m_rowHeight = tallestRow(cell);
    const int width = count == 0 ? 0 : qMin(count, columns) * (cell + GAP) - GAP;
    static_cast<Cells *>(m_content)->setCellsSize({ width, contentHeight() });
    for (int i = 0; i < count; ++i)
        if (m_slots[size_t(i)])
            placeRow(i);
    buildNearView();
}

TodoListOptionRenderer *TodoItemGrid::buildRow(int index)
{
    auto *row = new TodoListOptionRenderer(m_content, m_editing);
    row->setData(m_items->at(index));
    m_slots[size_t(index)] = row;
    return row;
}

void TodoItemGrid::placeRow(int index)
{
    TodoListOptionRenderer *row = m_slots[size_t(index)];
    const int columns = qMax(1, m_columns);
    row->setFixedSize(m_cellWidth, m_rowHeight);
    row->move(index % columns * (m_cellWidth + GAP), index / columns * (m_rowHeight + GAP));
    row->show();
}

void TodoItemGrid::buildNearView()
{
    // Without a probe every row already exists.
    if (!m_probe || m_columns <= 0)
        return;
    // The lines in sight now; half a view's height either side on the next
    // turn, so a scroll shows rows already made.
    const int top = verticalScrollBar()->value();
    const int view = qMax(1, viewport()->height());
    buildLines(top, top + view);
    if (m_aheadScheduled)
        return;
    // Scroll steps arriving before the timer fires share one pass, which reads the position and
    // checks the probe again because both may have changed by then.
    m_aheadScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_aheadScheduled = false;
        if (!m_probe || m_columns <= 0)
            return;
        const int at = verticalScrollBar()->value();
        const int height = qMax(1, viewport()->height());
        buildLines(at - height / 2, at + height + height / 2);
    });
}

void TodoItemGrid::buildLines(int from, int to)
{
    const int pitch = m_rowHeight + GAP;
    const int firstLine = qMax(0, from / pitch);
    const int lastLine = qMax(0, to) / pitch;
    const int count = int(m_slots.size());
    const int end = int(qMin<qint64>(count, (qint64(lastLine) + 1) * m_columns));
    for (int i = firstLine * m_columns; i < end; ++i) {
        if (m_slots[size_t(i)])
            continue;
        buildRow(i);
        placeRow(i);
    }
}

int TodoItemGrid::contentHeight() const
{
    if (m_slots.empty())
        return 0;
    // Rounds up so a part-filled last line counts: 5 items in 2 columns make 3 lines.
    const int lines = int((m_slots.size() + qMax(1, m_columns) - 1) / qMax(1, m_columns));
    return lines * m_rowHeight + (lines - 1) * GAP;
}

QSize TodoItemGrid::sizeHint() const
{
    return { QScrollArea::sizeHint().width(), qMin(contentHeight(), maximumHeight()) };
}

QSize TodoItemGrid::minimumSizeHint() const
{
    // The content's height is also the minimum, so a layout doesn't squeeze the grid below it;
    // only past maximumHeight() does the list need to scroll.
    return { 0, qMin(contentHeight(), maximumHeight()) };
}

void TodoItemGrid::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    const int before = contentHeight();
    // Taking the flag forces the postponed layout once; later resizes redo it only when columns or
    // cell width change.
    arrange(std::exchange(m_arrangePending, false));
    if (contentHeight() != before)
        updateGeometry();
    // A taller view can uncover lines even when arrange() returned early.
    buildNearView();
}

void TodoItemGrid::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    if (std::exchange(m_arrangePending, false))
        arrange(true);
    buildNearView();
}
