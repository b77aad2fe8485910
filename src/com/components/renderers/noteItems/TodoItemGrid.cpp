/*
 * Lays out to-do entries as equal cells in a scrolling grid. setItems replaces the row widgets and
 * forces arrange, which derives column count, cell width and a common row height from the rows'
 * own size hints. A resize runs arrange again, but it moves the rows only if columns or cell width
 * changed. The size hints build on the height that arrange gave the rows, so it has to run before
 * the outer layout is told to ask again.
 */
#include "com/components/renderers/noteItems/TodoItemGrid.h"

#include "com/components/renderers/noteItems/TodoListOptionRenderer.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <QScrollBar>

namespace {

// Used both as layout spacing and in the sums of arrange and contentHeight, which must agree.
constexpr int GAP = 6;

} // namespace

TodoItemGrid::TodoItemGrid(QWidget *parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
    , m_layout(new QGridLayout(m_content))
{
    setObjectName(QStringLiteral("lstItem"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(GAP);
    m_layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The scroll area takes ownership of the content, whose layout must already be in place.
    setWidget(m_content);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// An empty list and nullopt both leave the grid without rows, but only nullopt makes hasData
// false.
void TodoItemGrid::setItems(std::optional<QVariantList> items)
{
    for (TodoListOptionRenderer *row : std::as_const(m_rows)) {
        m_layout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    m_items = std::move(items);
    for (const QVariant &entry : m_items.value_or(QVariantList())) {
        auto *row = new TodoListOptionRenderer(m_content);
        row->setData(entry);
        m_rows.append(row);
    }
    // Forced, because new rows need placing even when columns and cell width come out as before.
    arrange(true);
    updateGeometry();
}

void TodoItemGrid::arrange(bool force)
{
    const int available = qMax(1, viewport()->width());
    int widest = 1;
    for (const TodoListOptionRenderer *row : std::as_const(m_rows))
        widest = qMax(widest, row->sizeHint().width());
    // n columns need n widest rows and n - 1 gaps. With 400 pixels and a widest row of 150 this
    // gives 406 / 156 = 2 columns, and cells of (400 - 6) / 2 = 197. The lower bound of one avoids
    // a division by zero for an empty list.
    const int columns = qMax(1, qMin(int(m_rows.size()), (available + GAP) / (widest + GAP)));
    const int cell = m_rows.isEmpty() ? 0 : (available - (columns - 1) * GAP) / columns;
    if (!force && columns == m_columns && cell == m_cellWidth)
        return;
    m_columns = columns;
    m_cellWidth = cell;
    for (TodoListOptionRenderer *row : std::as_const(m_rows))
        m_layout->removeWidget(row);
    int rowHeight = 0;
    for (const TodoListOptionRenderer *row : std::as_const(m_rows))
        rowHeight = qMax(rowHeight, row->heightForWidth(cell));
    for (int i = 0; i < m_rows.size(); ++i) {
        TodoListOptionRenderer *row = m_rows.at(i);
        row->setFixedSize(cell, rowHeight);
        m_layout->addWidget(row, i / columns, i % columns);
        row->show();
    }
}

int TodoItemGrid::contentHeight() const
{
    if (m_rows.isEmpty())
        return 0;
    // Rounds up: five rows in two columns make three lines.
    const int lines = int((m_rows.size() + qMax(1, m_columns) - 1) / qMax(1, m_columns));
    return lines * m_rows.first()->height() + (lines - 1) * GAP;
}

QSize TodoItemGrid::sizeHint() const
{
    return { QScrollArea::sizeHint().width(), qMin(contentHeight(), maximumHeight()) };
}

QSize TodoItemGrid::minimumSizeHint() const
{
    return { 0, qMin(contentHeight(), maximumHeight()) };
}

void TodoItemGrid::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    const int before = contentHeight();
    arrange(false);
    // The outer layout is troubled only when the height really changed.
    if (contentHeight() != before)
        updateGeometry();
}
