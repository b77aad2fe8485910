#include "com/components/renderers/noteItems/ToDoListRenderer.h"

#include "clock/Clock.h"
#include "com/components/controls/WrappedLabel.h"
#include "com/components/controls/edit/TodoList.h"
#include "com/components/popups/DialogLook.h"
#include "com/components/popups/edit/TodoPopup.h"
#include "com/components/renderers/noteItems/TodoListOptionRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/CardIconModel.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/StageFollower.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QtMath>
#include <memory>

namespace {

constexpr int SQUARE_RADIUS = 10;
constexpr int BORDER = 2;
constexpr int TITLE_WIDTH_PERCENT = 92;

// Pixel sizes for one density. The margin serves both as the header's outer margin and as the
// spacing between its parts, which updateTitleWidth counts on.
struct Metrics
{
    int square;
    int margin;
    int title;
    int date;
};

Metrics metricsFor(const QString &density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 96, 16, 34, 24 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 72, 12, 26, 19 };
    if (density == ResolutionManager::HIGH)
        return { 48, 8, 17, 13 };
    return { 36, 6, 13, ReadableSize::LOW_TEXT_PX };
}

// Gives an empty name while the widget has no stage or the stage has no screens; applyForm then
// settles on the bordered look.
QString activeScreenName(const QWidget *widget)
{
    const Stage *stage = Stage::of(widget);
    return stage && stage->screens() ? stage->screens()->activeScreenName() : QString();
}

QPixmap kindPicture(int side)
{
    const qreal ratio = 1.0;
    QPixmap out(side, side);
    out.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so it is cleared first; otherwise the corners outside
    // the rounded square would show leftovers.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(QRectF(0, 0, side, side), SQUARE_RADIUS, SQUARE_RADIUS);
    p.fillPath(square, QColor::fromRgb(ToDoListRenderer::KIND_COLOR));
    const QImage icon = CardIconModel::getInstance().getIcon(QStringLiteral("Card_TodoList"));
    if (!icon.isNull()) {
        // The icon fits into two thirds of the side with its proportions kept, and is centred: on
        // a 48 pixel square a 64 by 32 icon becomes 32 by 16, drawn at 8, 16. Without an icon the
        // plain coloured square remains.
        const QSize size = icon.size().scaled(side * 2 / 3, side * 2 / 3, Qt::KeepAspectRatio);
        const QRect target(QPoint((side - size.width()) / 2, (side - size.height()) / 2), size);
        p.drawImage(target, icon);
    }
    return out;
}

// The items a card on `widget`'s screen shows: every one on the note
// screen, the first few elsewhere. The kept heights follow the same rule.
QVariantList shownItems(const QVariantList &items, const QWidget *widget)
{
    return activeScreenName(widget) == DataAccess::NOTE_EDITOR_SCREEN
        ? items
        : items.mid(0, ToDoListRenderer::SHOWN_ITEMS);
}

// Card heights measured off screen, by what the height follows. A list whose
// texts change gets another key, so it is measured anew; a stale height is
// never read.
struct MeasuredHeights
{
    QHash<QString, int> heights;
    int laidOut = 0;
};

MeasuredHeights &measuredHeights()
{
    static MeasuredHeights held;
    return held;
}

// Beyond this many the heights kept are dropped and measured again.
constexpr qsizetype HEIGHTS_HELD = 16384;

constexpr QChar KEY_SEPARATOR { 0x1F };

// What every card measured at once shares: the width, the density class,
// the stage (the title's and the rows' widths follow it), the screen (the
// note screen shows every item; an editing context gives the rows a removal
// strip) and the font the card takes from its host.
QString measureContext(int width, const QWidget *host)
{
    const Stage *stage = Stage::of(host);
    const AppModel &model = AppModel::getInstance();
    const QFont font = host ? host->font() : QFont();
    return QStringList { QString::number(width), model.deviceRes,
        QString::number(stage ? stage->width() : model.stageWidth), activeScreenName(host),
        QString::number(TodoListOptionRenderer::editingContextNow(stage)),
        QString::number(model.isTodoPopupOpen), font.key() }
        .join(KEY_SEPARATOR);
}

} // namespace

ToDoListRenderer::ToDoListRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , m_header(new QWidget(this))
    , m_square(new QLabel(m_header))
    , m_headerLine(new QFrame(m_header))
    , m_title(new WrappedLabel(m_header))
    , m_date(new WrappedLabel(m_header))
    , m_separator(new QFrame(this))
    , m_items(new QWidget(this))
    , m_itemsLayout(new QVBoxLayout(m_items))
    , m_tail(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed))
    , m_head(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed))
{
    // The width follows the stage (turning the device) while shown.
    m_stageFollower = new StageFollower(this, [this] { updateTitleWidth(); });
    setObjectName(QStringLiteral("ToDoListRenderer"));
    const Metrics m = metricsFor(AppModel::getInstance().deviceRes);
    m_square->setObjectName(QStringLiteral("kindSquare"));
    m_square->setFixedSize(m.square, m.square);
    m_headerLine->setFixedWidth(1);
    m_headerLine->setFixedHeight(m.square * 2 / 3);
    m_headerLine->setAutoFillBackground(true);
    m_headerLine->setPalette(QPalette(QColor::fromRgb(0xC8C8C8)));
    for (QLabel *l : { m_title, m_date }) {
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_square->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setObjectName(QStringLiteral("title"));
    m_date->setObjectName(QStringLiteral("dateLine"));
    DialogLook::setPixelFont(m_title, m.title);
    DialogLook::setPixelFont(m_date, m.date);
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, QColor::fromRgb(0x464646));
    m_title->setPalette(titlePalette);
    QPalette datePalette = m_date->palette();
    datePalette.setColor(QPalette::WindowText, QColor::fromRgb(0x898989));
    m_date->setPalette(datePalette);

    m_separator->setObjectName(QStringLiteral("separator"));
    m_separator->setFixedHeight(1);
    m_separator->setAutoFillBackground(true);
    m_separator->setPalette(QPalette(QColor::fromRgb(SEPARATOR_COLOR)));

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_date);
    auto *head = new QHBoxLayout(m_header);
    head->setContentsMargins(m.margin, m.margin, m.margin, m.margin);
    head->setSpacing(m.margin);
    head->addWidget(m_square, 0, Qt::AlignTop);
    head->addWidget(m_headerLine, 0, Qt::AlignVCenter);
    head->addLayout(texts, 1);

    m_itemsLayout->setContentsMargins(m.margin, m.margin, m.margin, m.margin);
    m_itemsLayout->setSpacing(ITEM_GAP);
    // A spacer takes no gap, so the first row built keeps its place.
    m_itemsLayout->addSpacerItem(m_head);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(BORDER, BORDER, BORDER, BORDER);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_separator);
    column->addWidget(m_items);
    column->addSpacerItem(m_tail);

    connect(&TodoItemsNotice::instance(), &TodoItemsNotice::itemsReplaced, this,
        &ToDoListRenderer::onItemsReplaced);
    m_header->setVisible(false);
    m_separator->setVisible(false);
}

ToDoListRenderer::~ToDoListRenderer()
{
    // An open pop-up closes when its card goes, from ~QWidget, with this part
    // already gone; the items it hands back are for the other cards.
    disconnect(&TodoItemsNotice::instance(), nullptr, this, nullptr);
}

QString ToDoListRenderer::dateLine(const QDateTime &startDate, int count)
{
    const QString items = QStringLiteral(" , ") + QString::number(count) + QStringLiteral(" items");
    // A list whose date cannot be read says it has none, not "On -  , ".
    if (!startDate.isValid())
        return NO_DATE + items;
    const QDate day = startDate.toTimeZone(Clock::zone()).date();
    return QStringLiteral("On - ") + QLocale::c().toString(day, QStringLiteral("ddd MMM d yyyy"))
        + items;
}

int ToDoListRenderer::kindSquareSize(const QString &density)
{
    return metricsFor(density).square;
}

int ToDoListRenderer::stripCardHeight(int width)
{
    QVariantList items;
    for (int i = 0; i < SHOWN_ITEMS; ++i)
        items << QVariantMap { { QStringLiteral("ItemTitle"), QStringLiteral("Item") },
            { QStringLiteral("ItemType"), QStringLiteral("Other") },
            { QStringLiteral("Status"), false } };
    const QVariantMap row { { QStringLiteral("TodoTitle"), QStringLiteral("List") },
        { QStringLiteral("StartDate"), Clock::now() }, { QStringLiteral("TodoItems"), items } };
    return tallestCardHeight({ row }, width, nullptr);
}

int ToDoListRenderer::leastWidth(int stageWidth, const QString &density)
{
    const Metrics m = metricsFor(density);
    return TodoListOptionRenderer::leastWidth(stageWidth) + 2 * (m.margin + BORDER);
}

int ToDoListRenderer::tallestCardHeight(const QVariantList &rows, int width, QWidget *host)
{
    MeasuredHeights &held = measuredHeights();
    const QString context = measureContext(width, host);
    // Measured on a card of its own, so fonts, margins and rows are those
    // drawn; one card measures every row, as a card with its rows made anew
    // for each would cost far more than the measure.
    // Inside the host, so its rows take their least width from the stage
    // drawn on; never shown. Only made for a card not measured before.
    std::unique_ptr<ToDoListRenderer> probe;
    int tallest = 0;
    for (const QVariant &row : rows) {
        // A copy: the measure must not share the row's items into it.
        const QVariantMap columns = row.toMap();
        if (columns.value(QStringLiteral("TodoTitle")).isNull())
            continue;
        // The texts the card shows, as it shows them.
        const QVariantList items = columns.value(QStringLiteral("TodoItems")).toList();
        QStringList key { context, columns.value(QStringLiteral("TodoTitle")).toString().trimmed(),
            dateLine(columns.value(QStringLiteral("StartDate")).toDateTime(), int(items.size())) };
        for (const QVariant &item : shownItems(items, host)) {
            const QVariantMap entry = item.toMap();
            key << (item.isValid() && !item.isNull() ? QStringLiteral("+") : QStringLiteral("-"))
                << TodoListOptionRenderer::displayText(
                       entry.value(QStringLiteral("ItemTitle")).toString())
                << entry.value(QStringLiteral("ItemType")).toString();
        }
        const QString joined = key.join(KEY_SEPARATOR);
        auto found = held.heights.constFind(joined);
        if (found == held.heights.cend()) {
            if (!probe) {
                probe = std::make_unique<ToDoListRenderer>(host);
                probe->m_measuring = true;
            }
            probe->setData(columns);
            ++held.laidOut;
            if (held.heights.size() >= HEIGHTS_HELD)
                held.heights.clear();
            found = held.heights.insert(joined, probe->heightForWidth(width));
        }
        tallest = qMax(tallest, found.value());
    }
    return tallest;
}

int ToDoListRenderer::measuredCards()
{
    return measuredHeights().laidOut;
}

void ToDoListRenderer::setData(const QVariant &data)
{
    m_row = data.isValid() ? ItemRow::of(data) : ItemRow();
    showRow();
}

void ToDoListRenderer::clearRows()
{
    // Later: a redraw may come while one of them is still handling a tap.
    for (TodoListOptionRenderer *r : std::as_const(m_rows)) {
        r->hide();
        m_itemsLayout->removeWidget(r);
        r->deleteLater();
    }
    m_rows.clear();
    m_first = 0;
    setHeadRoom(0);
}

void ToDoListRenderer::showRow()
{
    if (!m_measuring)
        clearRows();
    m_shown.clear();
    m_heights.clear();
    m_heightsWidth = -1;
    delete m_probe;
    m_probe = nullptr;
    m_editing = TodoListOptionRenderer::editingContextNow(Stage::of(m_items));
    const bool empty = m_row.isNull() || m_row.value(QStringLiteral("TodoTitle")).isNull();
    m_header->setVisible(!empty);
    m_separator->setVisible(!empty);
    m_items->setVisible(!empty);
    applyForm();
    if (empty) {
        m_title->clear();
        m_date->clear();
        updateGeometry();
        return;
    }
    const QVariantList items = TodoList::shareItems(m_row);
    const Metrics m = metricsFor(AppModel::getInstance().deviceRes);
    m_square->setFixedSize(m.square, m.square);
    if (!m_measuring)
        m_square->setPixmap(kindPicture(m.square));
    m_title->setText(m_row.value(QStringLiteral("TodoTitle")).toString().trimmed());
    m_date->setText(
        dateLine(m_row.value(QStringLiteral("StartDate")).toDateTime(), int(items.size())));
    m_shown = shownItems(items, this);
    // A note's list may hold a thousand items: rows past the first page wait
    // until the list scrolls near them, and the room they will take goes to
    // the tail, not to the header.
    const bool paged = !m_measuring && m_shown.size() > PAGE_ITEMS;
    m_tail->changeSize(
        0, 0, QSizePolicy::Minimum, paged ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    // A measuring card takes no taps, so its rows can go at once.
    while (m_rows.size() > m_shown.size())
        delete m_rows.takeLast();
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows.at(i)->setData(m_shown.at(i));
    addRows(paged ? PAGE_ITEMS : m_shown.size(), false);
    m_items->setVisible(!m_rows.isEmpty());
    updateTitleWidth();
    relayoutRows();
    growToView();
}

void ToDoListRenderer::addRows(qsizetype upTo, bool showNow)
{
    upTo = qMin(upTo, m_shown.size());
    for (qsizetype i = m_first + m_rows.size(); i < upTo; ++i) {
        auto *r = new TodoListOptionRenderer(m_items, m_editing);
        m_itemsLayout->addWidget(r);
        m_rows.append(r);
        r->setData(m_shown.at(i));
        // Rows made in a shown card stay hidden, and out of its layout,
        // until shown.
        if (showNow)
            r->show();
    }
}

void ToDoListRenderer::setHeadRoom(qsizetype items)
{
    const int room = int(qMin<qint64>(heightsOf(0, items), QWIDGETSIZE_MAX));
    m_head->changeSize(0, room, QSizePolicy::Minimum, QSizePolicy::Fixed);
}

void ToDoListRenderer::relayoutRows()
{
    // The header and the rows keep the heights their layouts measured for
    // the texts before, until a shown card handles its layout requests: a
    // card given its row while hidden, or measuring, would be laid out with
    // those, its rows squeezed and their category lines cut.
    for (QLayout *layout : findChildren<QLayout *>())
        layout->invalidate();
    m_header->updateGeometry();
    m_items->updateGeometry();
    updateGeometry();
    update();
}

void ToDoListRenderer::growToView()
{
    const QWidget *view = parentWidget();
    const bool allBuilt = m_first == 0 && m_rows.size() >= m_shown.size();
    if (m_growing || allBuilt || !view || !isVisible())
        return;
    // Rows as far as a view below the part of the card in sight: scrolling
    // never reaches one that is not built yet.
    const int reach = 2 * view->height() - y();
    if (reach <= 0 || width() <= 0)
        return;
    // And as far as a view above it.
    const int from = -y() - view->height();
    QScopedValueRollback<bool> growing(m_growing, true);
    const qsizetype before = m_rows.size();
    bool grew = false;
    // A row shown in a shown card lays out every row before it again: the
    // layouts wait until the pages are made.
    layout()->setEnabled(false);
    m_itemsLayout->setEnabled(false);
    if (m_first == 0 && from <= ListItemRenderer::heightForWidth(width())) {
        while (
            m_rows.size() < m_shown.size() && ListItemRenderer::heightForWidth(width()) < reach) {
            addRows(m_rows.size() + PAGE_ITEMS, true);
            relayoutRows();
        }
        grew = m_rows.size() != before;
    } else {
        grew = growAroundView(from, reach);
    }
    m_itemsLayout->setEnabled(true);
    layout()->setEnabled(true);
    if (!grew)
        return;
    // At once, so the rows built are not squeezed into the height measured
    // before them; the list that holds the card measures it again after.
    resize(width(), heightForWidth(width()));
    layout()->activate();
    m_itemsLayout->activate();
}

bool ToDoListRenderer::growAroundView(int from, int reach)
{
    const std::vector<int> &heights = itemHeights(rowWidthFor(width()));
    bool grew = false;
    // The room above the first row follows the width.
    const int head = m_head->sizeHint().height();
    setHeadRoom(m_first);
    if (m_head->sizeHint().height() != head)
        grew = true;
    // The items from the first reaching below `from` to the first starting
    // below `reach`.
    const qsizetype count = m_shown.size();
    qint64 top = m_items->y() + m_itemsLayout->contentsMargins().top();
    qsizetype first = 0;
    while (first < count && top + heights[size_t(first)] <= from)
        top += heights[size_t(first++)] + ITEM_GAP;
    qsizetype end = first;
    while (end < count && top < reach)
        top += heights[size_t(end++)] + ITEM_GAP;
    const qsizetype builtEnd = m_first + m_rows.size();
    if (end <= first) {
        if (grew)
            relayoutRows();
        return grew;
    }
    if (end < m_first || first > builtEnd) {
        // Far from the rows built: those go, and the items above the view
        // keep their room in the head.
        clearRows();
        m_first = first;
        setHeadRoom(first);
        addRows(qMax(end, first + PAGE_ITEMS), true);
        relayoutRows();
        return true;
    }
    if (first < m_first) {
        // A page at least, above the first row, out of the head's room.
        const qsizetype upFrom = qMax<qsizetype>(0, qMin(first, m_first - PAGE_ITEMS));
        for (qsizetype i = m_first - 1; i >= upFrom; --i) {
            auto *r = new TodoListOptionRenderer(m_items, m_editing);
            // After the head.
            m_itemsLayout->insertWidget(1, r);
            m_rows.prepend(r);
            r->setData(m_shown.at(i));
            r->show();
        }
        m_first = upFrom;
        setHeadRoom(m_first);
        grew = true;
    }
    if (end > builtEnd) {
        addRows(qMax(end, builtEnd + PAGE_ITEMS), true);
        grew = true;
    }
    if (grew)
        relayoutRows();
    return grew;
}

const std::vector<int> &ToDoListRenderer::itemHeights(int rowWidth)
{
    if (rowWidth == m_heightsWidth && m_heights.size() == size_t(m_shown.size()))
        return m_heights;
    // One row, never shown, takes each item's texts in turn: the heights the
    // rows will have, without a row per item.
    if (!m_probe) {
        m_probe = new TodoListOptionRenderer(m_items, m_editing);
        m_probe->hide();
    }
    m_heights.resize(size_t(m_shown.size()));
    for (qsizetype i = 0; i < m_shown.size(); ++i) {
        m_probe->takeTexts(m_shown.at(i));
        m_heights[size_t(i)] = m_probe->heightForWidth(rowWidth);
    }
    m_heightsWidth = rowWidth;
    return m_heights;
}

int ToDoListRenderer::rowWidthFor(int cardWidth) const
{
    const Metrics m = metricsFor(AppModel::getInstance().deviceRes);
    return qMax(1, cardWidth - 2 * (BORDER + m.margin));
}

qint64 ToDoListRenderer::heightsOf(qsizetype from, qsizetype to) const
{
    qint64 sum = 0;
    for (qsizetype i = from; i < to && size_t(i) < m_heights.size(); ++i)
        sum += m_heights[size_t(i)] + ITEM_GAP;
    return sum;
}

int ToDoListRenderer::heightForWidth(int width) const
{
    const int built = ListItemRenderer::heightForWidth(width);
    const qsizetype builtEnd = m_first + m_rows.size();
    const qsizetype waiting = m_shown.size() - builtEnd;
    if (built < 0 || waiting <= 0 || m_rows.isEmpty())
        return built;
    const int rowWidth = rowWidthFor(width);
    // Once measured, the items to come count at their own heights.
    if (rowWidth == m_heightsWidth && m_heights.size() == size_t(m_shown.size()))
        return int(qMin<qint64>(built + heightsOf(builtEnd, m_shown.size()), QWIDGETSIZE_MAX));
    // The rows still to come count as the average of those built.
    qint64 sum = 0;
    for (const TodoListOptionRenderer *r : m_rows)
        sum += r->heightForWidth(rowWidth) + ITEM_GAP;
    return int(qMin<qint64>(built + waiting * sum / m_rows.size(), QWIDGETSIZE_MAX));
}

void ToDoListRenderer::applyForm()
{
    m_home = activeScreenName(this) == HOME_SCREEN;
    update();
}

int ToDoListRenderer::headerFixedWidth()
{
    const Metrics m = metricsFor(AppModel::getInstance().deviceRes);
    return m.square + 1 + m.margin * 4 + BORDER * 2;
}

int ToDoListRenderer::titleRoom() const
{
    const Stage *stage = Stage::of(this);
    const int stageWidth = stage ? stage->width() : AppModel::getInstance().stageWidth;
    if (stageWidth <= 0)
        return -1;
    return qMax(40, stageWidth * TITLE_WIDTH_PERCENT / 100 - headerFixedWidth());
}

void ToDoListRenderer::updateTitleWidth()
{
    const int width = titleRoom();
    if (width < 0)
        return;
    m_title->setMaximumWidth(width);
    m_date->setMaximumWidth(width);
}

QSize ToDoListRenderer::sizeHint() const
{
    QSize hint = ListItemRenderer::sizeHint();
    // A wrapping label hints a width that breaks one short line in two;
    // the card asks for its title and date line each on one line, as far
    // as the title's room reaches.
    const qreal advance = qMax(QFontMetricsF(m_title->font()).horizontalAdvance(m_title->text()),
        QFontMetricsF(m_date->font()).horizontalAdvance(m_date->text()));
    const int line = qCeil(advance);
    const int room = titleRoom();
    const int width = headerFixedWidth() + (room < 0 ? line : qMin(line, room));
    if (width > hint.width())
        hint = QSize(width, heightForWidth(width));
    return hint;
}

void ToDoListRenderer::onItemsReplaced(const ItemRow &row)
{
    // The notice is shared by the cards, so a card redraws only for its own record.
    if (row.sameRecord(m_row))
        showRow();
}

void ToDoListRenderer::showEvent(QShowEvent *event)
{
    ListItemRenderer::showEvent(event);
    applyForm();
    updateTitleWidth();
    growToView();
}

void ToDoListRenderer::moveEvent(QMoveEvent *event)
{
    ListItemRenderer::moveEvent(event);
    // A list scrolls its rows by moving them.
    growToView();
}

void ToDoListRenderer::resizeEvent(QResizeEvent *event)
{
    ListItemRenderer::resizeEvent(event);
    growToView();
}

void ToDoListRenderer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_home) {
        p.fillRect(rect(), QColor::fromRgb(HOME_BACKGROUND));
        return;
    }
    p.fillRect(rect(), QColor::fromRgb(BACKGROUND));
    QColor border = QColor::fromRgb(0xAFAAAA);
    border.setAlphaF(0.5);
    QPen pen(border, BORDER);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    // The pen is centred on its path, so the rectangle is inset by half the border; otherwise the
    // outer half of the line would be clipped.
    p.drawRect(QRectF(rect()).adjusted(BORDER / 2.0, BORDER / 2.0, -BORDER / 2.0, -BORDER / 2.0));
}

void ToDoListRenderer::mousePressEvent(QMouseEvent *event)
{
    // The press is only noted and accepted, which makes Qt send the matching release here too.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ToDoListRenderer::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tap = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    // A hidden header means an empty card, and the separator's position would then say nothing
    // about where the tap fell.
    if (!tap || m_row.isNull() || !m_header->isVisible())
        return;
    // The separator is a direct child, so its top is in the same coordinates as the event.
    if (event->position().y() < m_separator->geometry().top())
        openPopup();
}

void ToDoListRenderer::openPopup()
{
    auto *popup = new TodoPopup;
    // The row is handed over before the pop-up opens.
    popup->dataObj = m_row;
    popup->open(this, true);
}
