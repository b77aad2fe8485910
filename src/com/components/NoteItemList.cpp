/*
 * Shows a long list of rows through a few live widgets, with scroll positions worked out from
 * heights that are partly measured and partly estimated. New rows, a scroll, a resize or a row's
 * layout request first record what they need in the anchor, the end pin or the remeasure flag,
 * then run layoutRows, which builds the rows near the view, measures them and places them. Row
 * tops are running sums cached over m_heights; a changed height or spacing marks them dirty and
 * ensureTops adds them up again.
 */
#include "com/components/NoteItemList.h"

#include "com/model/Class/ItemRow.h"
#include "ui/ListItemRenderer.h"

#include <QApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QScroller>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace {

// Layout passes in a row while measures move the window; the last one
// places what it built.
constexpr int kMeasurePasses = 4;

} // namespace

NoteItemList::NoteItemList(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Phone lists show no bars; the bar still carries the position for the
    // wheel and the touch scroller.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(viewport(), QScroller::TouchGesture);
    verticalScrollBar()->setSingleStep(20);
}

NoteItemList::~NoteItemList() = default;

QString NoteItemList::defaultKindOf(const QVariant &row)
{
    if (row.typeId() == QMetaType::QVariantList)
        return QString(PICTURE_ROW_KIND);
    return row.toMap().value(QStringLiteral("AttachmentType")).toString();
}

void NoteItemList::setRowFactory(RowFactory factory, KindOf kindOf)
{
    // The old widgets go before the new functions come in: spares are filed under kinds the old
    // kindOf gave, and one found under the same name would be handed out without asking the new
    // factory.
    discardAll();
    m_factory = std::move(factory);
    m_kindOf = kindOf ? std::move(kindOf) : KindOf(&NoteItemList::defaultKindOf);
    layoutRows();
}

namespace {

// Tells whether two rows already found equal by value also stand for the same records. Lists are
// matched entry by entry; a value that is neither an item row nor a list has no record of its own,
// so it counts as the same.
bool sameRecords(const QVariant &a, const QVariant &b)
{
    if (ItemRow::holdsRow(a) || ItemRow::holdsRow(b))
        return ItemRow::of(a).sameRecord(ItemRow::of(b));
    if (a.typeId() == QMetaType::QVariantList && b.typeId() == QMetaType::QVariantList) {
        const QVariantList left = a.toList();
        const QVariantList right = b.toList();
        if (left.size() != right.size())
            return false;
        for (qsizetype i = 0; i < left.size(); ++i) {
            if (!sameRecords(left.at(i), right.at(i)))
                return false;
        }
        return true;
    }
    return true;
}

bool hasFocusWithin(const QWidget *widget)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

} // namespace

void NoteItemList::setRows(const QVariantList &rows)
{
    const int oldCount = int(m_rows.size());
    const int newCount = int(rows.size());
    // Rows equal at both ends are matched first. Going from A B C D to A B X C D gives prefix 2,
    // suffix 2 and shift 1, so old row 2 (C) is now row 3. The suffix stops where the prefix
    // ended, or equal neighbours would be counted twice.
    int prefix = 0;
    while (prefix < oldCount && prefix < newCount && m_rows.at(prefix) == rows.at(prefix))
        ++prefix;
    int suffix = 0;
    while (suffix < oldCount - prefix && suffix < newCount - prefix
        && m_rows.at(oldCount - 1 - suffix) == rows.at(newCount - 1 - suffix))
        ++suffix;
    const int shift = newCount - oldCount;
    // Where an old row is now: unchanged rows follow their data, a changed
    // row in between keeps its index while that index is still in between
    // (-1: the row has no place).
    auto moved = [&](int old) {
        if (old >= oldCount - suffix)
            return old + shift;
        return old < newCount - suffix ? old : -1;
    };
    auto unchanged = [&](int old) { return old < prefix || old >= oldCount - suffix; };

    // Only unchanged rows carry their height over. A changed row stays at -1 even when it keeps
    // its widget, which makes bind measure it again with the new data.
    std::vector<int> heights(size_t(newCount), -1);
    for (int i = 0; i < oldCount; ++i) {
        if (unchanged(i))
            heights[size_t(moved(i))] = m_heights[size_t(i)];
    }

    std::map<int, Built> kept;
    // No two widgets land on one index: rows before the suffix stay below newCount - suffix and
    // suffix rows start there, so emplace never drops one. Released widgets become spares that
    // layoutRows can use at the end of this same call.
    for (const auto &[old, built] : m_built) {
        const int now = moved(old);
        if (now < 0 || now >= newCount || m_kindOf(rows.at(now)) != built.kind) {
            release(built);
            continue;
        }
        // An equal row read again is a new record: the card takes it, so
        // what it writes reaches the lists that hold the new one, unless
        // it is being typed into.
        if (!unchanged(old)
            || (!sameRecords(m_rows.at(old), rows.at(now)) && !hasFocusWithin(built.widget)))
            built.widget->setData(rows.at(now));
        kept.emplace(now, built);
    }
    m_built = std::move(kept);

    if (oldCount > 0) {
        const int anchor = std::clamp(m_anchorRow, 0, oldCount - 1);
        // A deleted first visible row: the row now after the rows kept.
        m_anchorRow = moved(anchor) >= 0 ? moved(anchor) : newCount - suffix;
    }
    // Deleting B from A B C D with B at the top gives newCount - suffix = 3 - 2 = 1, which is C.
    // When the last rows went, the same sum is newCount, one past the end, and the clamp brings it
    // back.
    m_anchorRow = std::clamp(m_anchorRow, 0, qMax(0, newCount - 1));
    m_rows = rows;
    m_heights = std::move(heights);
    m_measuredSum = 0;
    m_measuredCount = 0;
    for (int h : m_heights) {
        if (h >= 0) {
            m_measuredSum += h;
            ++m_measuredCount;
        }
    }
    if (newCount == 0) {
        m_anchorOffset = 0;
        m_position = 0;
    }
    m_topsDirty = true;
    layoutRows();
}

void NoteItemList::redrawAll()
{
    discardAll();
    layoutRows();
}

void NoteItemList::updateRowHeights()
{
    m_remeasure = true;
    layoutRows();
}

void NoteItemList::scrollToEnd()
{
    m_pinEnd = true;
    layoutRows();
}

void NoteItemList::setVerticalPosition(int position)
{
    m_pinEnd = false;
    const qint64 maximum = maximumPosition();
    anchorAt(std::clamp<qint64>(position, 0, maximum));
    layoutRows();
}

int NoteItemList::maximumPosition() const
{
    return int(std::clamp<qint64>(contentHeight() - viewport()->height(), 0, INT_MAX));
}

int NoteItemList::contentHeight() const
{
    if (m_rows.isEmpty())
        return 0;
    // The end entry of m_tops includes the spacing after the last row, which is not content: an
    // end of 210 with spacing 10 gives 200. Without rows the subtraction would go below 0, hence
    // the early return.
    ensureTops();
    return int(qMin<qint64>(m_tops.back() - m_spacing, INT_MAX));
}

void NoteItemList::setSideMargins(int left, int right)
{
    m_left = qMax(0, left);
    m_right = qMax(0, right);
    layoutRows();
}

void NoteItemList::setRowSpacing(int pixels)
{
    m_spacing = qMax(0, pixels);
    m_topsDirty = true;
    layoutRows();
}

QList<ListItemRenderer *> NoteItemList::builtRows() const
{
    QList<ListItemRenderer *> widgets;
    widgets.reserve(qsizetype(m_built.size()));
    for (const auto &[index, built] : m_built)
        widgets.append(built.widget);
    return widgets;
}

ListItemRenderer *NoteItemList::rowWidget(int index)
{
    if (index < 0 || index >= rowCount() || !m_factory)
        return nullptr;
    // Measuring here may shift the tops of later rows; m_position stays, and the scheduled pass
    // works it out again from the anchor. A caller that holds on to the pointer may later find it
    // showing another row.
    bind(index);
    ListItemRenderer *widget = m_built.at(index).widget;
    placeRow(index, widget);
    // A walk over many rows builds them all; the next pass keeps the window.
    scheduleLayout();
    return widget;
}

QRect NoteItemList::rowGeometry(int index) const
{
    if (index < 0 || index >= rowCount())
        return {};
    ensureTops();
    const qint64 top = m_tops[size_t(index)] - m_position;
    return QRect(m_left, int(std::clamp<qint64>(top, INT_MIN / 2, INT_MAX / 2)), rowWidth(),
        int(heightOf(index)));
}

bool NoteItemList::isRowMeasured(int index) const
{
    return index >= 0 && index < rowCount() && m_heights[size_t(index)] >= 0;
}

int NoteItemList::firstVisibleRow() const
{
    if (m_rows.isEmpty())
        return -1;
    ensureTops();
    return rowAt(m_position);
}

void NoteItemList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutRows();
}

void NoteItemList::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    layoutRows();
}

void NoteItemList::scrollContentsBy(int, int)
{
    // Rows are placed by position; our own bar updates are no scroll.
    if (m_adjusting)
        return;
    m_pinEnd = false;
    anchorAt(verticalScrollBar()->value());
    layoutRows();
}

bool NoteItemList::viewportEvent(QEvent *event)
{
    // A row without a layout above it tells its parent, the viewport, when
    // its size hint changed.
    // The request is posted, so no row is in the middle of its own code.
    if (event->type() == QEvent::LayoutRequest) {
        m_remeasure = true;
        layoutRows();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

int NoteItemList::rowWidth() const
{
    return qMax(0, viewport()->width() - m_left - m_right);
}

qint64 NoteItemList::heightOf(int index) const
{
    const int h = m_heights[size_t(index)];
    return h >= 0 ? h : estimate();
}

qint64 NoteItemList::estimate() const
{
    return m_measuredCount > 0 ? m_measuredSum / m_measuredCount : DEFAULT_ROW_HEIGHT;
}

void NoteItemList::setHeight(int index, int height)
{
    int &slot = m_heights[size_t(index)];
    if (slot >= 0) {
        m_measuredSum -= slot;
        --m_measuredCount;
    }
    slot = height;
    m_measuredSum += height;
    ++m_measuredCount;
    m_topsDirty = true;
}

void NoteItemList::forgetHeights()
{
    std::fill(m_heights.begin(), m_heights.end(), -1);
    m_measuredSum = 0;
    m_measuredCount = 0;
    m_topsDirty = true;
}

void NoteItemList::ensureTops() const
{
    if (!m_topsDirty)
        return;
    const size_t count = size_t(m_rows.size());
    m_tops.resize(count + 1);
    // Heights 40, -1 and 80 with spacing 10: the estimate is 60, the tops are 0, 50 and 120, and
    // the end entry is 210.
    const qint64 guess = estimate();
    qint64 top = 0;
    for (size_t i = 0; i < count; ++i) {
        m_tops[i] = top;
        const int h = m_heights[i];
        top += (h >= 0 ? h : guess) + m_spacing;
    }
    m_tops[count] = top;
    m_topsDirty = false;
}

int NoteItemList::rowAt(qint64 y) const
{
    // The last row whose top is at or above y.
    const auto end = m_tops.begin() + qsizetype(m_rows.size());
    // With tops 0, 50 and 120, y = 49 is row 0 and y = 50 is row 1; a y above the list gives -1,
    // clamped to 0. Callers must bring m_tops up to date first, as it is not done here.
    const auto it = std::upper_bound(m_tops.begin(), end, y);
    return std::clamp(int(it - m_tops.begin()) - 1, 0, qMax(0, rowCount() - 1));
}

qint64 NoteItemList::clampedPosition() const
{
    ensureTops();
    const qint64 maximum = maximumPosition();
    if (m_pinEnd)
        return maximum;
    if (m_rows.isEmpty())
        return 0;
    // The anchor is turned back into pixels with the current tops: if the anchor row's top goes
    // from 180 to 230 as rows above it are measured, an offset of 15 moves the position from 195
    // to 245 and the row stays put on screen.
    return std::clamp<qint64>(m_tops[size_t(m_anchorRow)] + m_anchorOffset, 0, maximum);
}

void NoteItemList::anchorAt(qint64 position)
{
    m_position = position;
    if (m_rows.isEmpty()) {
        m_anchorRow = 0;
        m_anchorOffset = 0;
        return;
    }
    ensureTops();
    m_anchorRow = rowAt(position);
    m_anchorOffset = position - m_tops[size_t(m_anchorRow)];
}

void NoteItemList::layoutRows()
{
    // A row's own code may call back into the list while it is built or placed; a nested pass
    // would change m_built under the loops below.
    if (m_inLayout)
        return;
    m_inLayout = true;
    m_layoutScheduled = false;

    const int width = rowWidth();
    if (width != m_measuredWidth && width > 0) {
        // Heights measured at another width say nothing now.
        m_measuredWidth = width;
        forgetHeights();
    }
    if (m_remeasure && width > 0) {
        // Measured in place: the other heights keep the estimate steady.
        m_remeasure = false;
        for (const auto &[index, built] : m_built)
            setHeight(index, measure(built.widget));
    }

    const int length = viewport()->height();
    if (m_rows.isEmpty() || !m_factory || !isVisible() || width <= 0 || length <= 0) {
        // With no rows or no factory nothing can be shown, so the widgets go and a pending end pin
        // is dropped. A merely hidden or unsized list keeps both its widgets and the pin.
        if (m_rows.isEmpty() || !m_factory) {
            for (const auto &[index, built] : m_built)
                release(built);
            m_built.clear();
            trimSpares();
            m_pinEnd = false;
            m_position = 0;
        } else {
            // Not laid out yet: the position waits, as asked, for a size.
            m_position = clampedPosition();
        }
        updateBar(maximumPosition());
        m_inLayout = false;
        return;
    }

    // The window runs from one view above to one below: position 1000 in a view of 600 asks for
    // rows from y 400 to 2200. Measuring them can move the tops and let other rows in, so the
    // window is worked out again until no height changes.
    for (int pass = 0; pass < kMeasurePasses; ++pass) {
        const qint64 position = clampedPosition();
        const int first = rowAt(position - length);
        const int last = rowAt(position + 2 * qint64(length));
        // Rows leaving first, so the rows coming in can take their widgets.
        for (auto it = m_built.begin(); it != m_built.end();) {
            if (it->first < first || it->first > last) {
                release(it->second);
                it = m_built.erase(it);
            } else {
                ++it;
            }
        }
        bool changed = false;
        // bind stands first because || would skip the remaining rows once changed is true.
        for (int i = first; i <= last; ++i)
            changed = bind(i) || changed;
        if (!changed)
            break;
    }
    trimSpares();

    // The final heights may have moved the anchor's top or shortened the list, so the position is
    // clamped once more and the anchor rewritten to the row now on top. The pin is used up.
    m_position = clampedPosition();
    m_pinEnd = false;
    anchorAt(m_position);
    updateBar(maximumPosition());
    for (const auto &[index, built] : m_built)
        placeRow(index, built.widget);
    m_inLayout = false;
}

void NoteItemList::scheduleLayout()
{
    if (m_layoutScheduled)
        return;
    m_layoutScheduled = true;
    QTimer::singleShot(0, this, [this] {
        if (m_layoutScheduled)
            layoutRows();
    });
}

bool NoteItemList::bind(int index)
{
    // The old height is read first, estimate included: a new row that measures exactly what it was
    // estimated at moves nothing and asks for no further pass.
    const qint64 before = heightOf(index);
    auto it = m_built.find(index);
    if (it == m_built.end()) {
        const QVariant &row = m_rows.at(index);
        Built built { nullptr, m_kindOf(row) };
        built.widget = takeWidget(built.kind, row);
        built.widget->setData(row);
        it = m_built.emplace(index, built).first;
    } else if (m_heights[size_t(index)] >= 0) {
        return false;
    }
    setHeight(index, measure(it->second.widget));
    return heightOf(index) != before;
}

int NoteItemList::measure(ListItemRenderer *widget) const
{
    widget->ensurePolished();
    const int width = rowWidth();
    int h = widget->hasHeightForWidth() ? widget->heightForWidth(width) : -1;
    if (h < 0)
        h = widget->sizeHint().height();
    // std::clamp needs its low bound at or below its high one, so the upper bound is raised to the
    // minimum when a row's limits cross.
    return std::clamp(
        h, widget->minimumHeight(), qMax(widget->minimumHeight(), widget->maximumHeight()));
}

ListItemRenderer *NoteItemList::takeWidget(const QString &kind, const QVariant &row)
{
    auto spare = m_spare.find(kind);
    if (spare != m_spare.end() && !spare->isEmpty())
        return spare->takeLast();
    ListItemRenderer *widget = m_factory(row, viewport());
    Q_ASSERT(widget);
    if (widget->parentWidget() != viewport())
        widget->setParent(viewport());
    return widget;
}

void NoteItemList::release(const Built &built)
{
    built.widget->hide();
    m_spare[built.kind].append(built.widget);
}

void NoteItemList::discard(ListItemRenderer *widget)
{
    // A row may be the one whose signal led here: it goes when control is
    // back in the event loop.
    widget->hide();
    widget->deleteLater();
}

void NoteItemList::trimSpares()
{
    for (auto it = m_spare.begin(); it != m_spare.end(); ++it) {
        // Spares are taken from the back, so the front ones have waited longest and go first.
        while (it->size() > SPARE_PER_KIND)
            discard(it->takeFirst());
    }
}

void NoteItemList::discardAll()
{
    for (const auto &[index, built] : m_built)
        discard(built.widget);
    m_built.clear();
    for (const QList<ListItemRenderer *> &spares : std::as_const(m_spare)) {
        for (ListItemRenderer *widget : spares)
            discard(widget);
    }
    m_spare.clear();
    forgetHeights();
}

void NoteItemList::placeRow(int index, ListItemRenderer *widget)
{
    widget->setGeometry(rowGeometry(index));
    widget->show();
}

void NoteItemList::updateBar(qint64 maximum)
{
    QScrollBar *bar = verticalScrollBar();
    // Shrinking the range can itself move the bar's value, which comes back through
    // scrollContentsBy; without the flag that would overwrite m_position before setValue reads it.
    m_adjusting = true;
    bar->setRange(0, int(qMin<qint64>(maximum, INT_MAX)));
    bar->setPageStep(qMax(1, viewport()->height()));
    bar->setValue(int(m_position));
    m_adjusting = false;
}
