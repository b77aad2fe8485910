/*
 * Shows one to-do entry as a tappable row and writes what the user does to it back to the shared
 * record. Data comes in through setData, which fills the labels and keeps the record; taps come in
 * through mouseReleaseEvent and handleClick, which either flips Status or takes the entry out of
 * the working list. The size hints, relayout and handleClick share the same text edge and removal
 * strip widths, so those helpers must change together. Density, screen name and editing context
 * are read at construction and kept for the row's life.
 */
#include "com/components/renderers/noteItems/TodoListOptionRenderer.h"

#include "com/components/controls/WrappedLabel.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/TodoListDAO.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/DDIconModel.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int PAD = 6;
constexpr int GAP = 6;
// The room around the drawn box that the row keeps free.
constexpr int BOX_MARGIN = 4;
constexpr qreal DELETE_OPACITY = 0.5;

// The texts and the drawn box at each density class, and the side of the
// box's tap area; the "LOW" row keeps that area as large as a finger's target
// while the box drawn in it stays small.
struct Sizes
{
    // Both text sizes are font pixel sizes. The area must be at least as large as the box, because
    // half their difference becomes the inset that centres the box: 34 in 38 leaves 2 on each
    // side.
    int text;
    int type;
    int box;
    int boxArea;
};

// Any density that matches none of the three tests, an unknown one included, gets the last set of
// sizes.
Sizes sizesFor(const QString &density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 30, 24, 34, 38 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 22, 18, 26, 30 };
    if (density == ResolutionManager::HIGH)
        return { 16, 13, 20, 24 };
    return { 13, ReadableSize::LOW_TEXT_PX, 17, ReadableSize::LOW_TARGET_PX };
}

QString activeScreenName(const Stage *stage)
{
    return stage && stage->screens() ? stage->screens()->activeScreenName() : QString();
}

QPixmap halfTransparent(const QImage &image)
{
    // The device pixel ratio is copied before painting so that the image, drawn at its logical
    // size, fills the pixmap exactly. The fill is needed because a new pixmap's contents are
    // undefined and would show through the half-opaque drawing.
    QPixmap out(image.size());
    out.setDevicePixelRatio(image.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setOpacity(DELETE_OPACITY);
    p.drawImage(QPoint(0, 0), image);
    return out;
}

} // namespace

TodoListOptionRenderer::TodoListOptionRenderer(QWidget *parent)
    : TodoListOptionRenderer(parent, editingContextNow(Stage::of(parent)))
{
}

// The context is a parameter so that a list can give rows it builds later the same one as its
// first rows, even if a pop-up has opened or closed in between.
TodoListOptionRenderer::TodoListOptionRenderer(QWidget *parent, bool editing)
    : ListItemRenderer(parent)
    , m_check(new QCheckBox(this))
    , m_text(new WrappedLabel(this))
    , m_type(new QLabel(this))
    , m_delete(new QLabel(this))
    , m_density(AppModel::getInstance().deviceRes)
    , m_screenName(activeScreenName(Stage::of(parent)))
    , m_editing(editing)
{
    // The row takes every tap itself and flips the box, so a tap on the box
    // and one beside it do the same.
    m_check->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_check->setFocusPolicy(Qt::NoFocus);
    m_text->setObjectName(QStringLiteral("itemText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_type->setObjectName(QStringLiteral("itemType"));
    m_type->setTextFormat(Qt::PlainText);
    m_type->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_delete->setObjectName(QStringLiteral("deleteIcon"));
    m_delete->setAlignment(Qt::AlignCenter);
    m_delete->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The context does not change after this, so the mark's visibility is settled here once. The
    // width reserved at the right edge follows the same flag in textWidthFor and widthHintFor.
    m_delete->setVisible(m_editing);

    const Sizes sizes = sizesFor(m_density);
    QFont textFont = m_text->font();
    textFont.setPixelSize(sizes.text);
    m_text->setFont(textFont);
    QFont typeFont = m_type->font();
    typeFont.setPixelSize(sizes.type);
    m_type->setFont(typeFont);
    QPalette textPalette = m_text->palette();
    textPalette.setColor(QPalette::WindowText, QColor(0x46, 0x46, 0x46));
    m_text->setPalette(textPalette);
    QPalette typePalette = m_type->palette();
    typePalette.setColor(QPalette::WindowText, QColor(0x89, 0x89, 0x89));
    m_type->setPalette(typePalette);
    // The box is drawn in the middle of its tap area.
    m_boxRoom = sizes.box + BOX_MARGIN;
    m_boxArea = sizes.boxArea;
    const int inset = (sizes.boxArea - sizes.box) / 2;
    m_check->setStyleSheet(QStringLiteral("QCheckBox { padding-left: %1px; }"
                                          "QCheckBox::indicator { width: %2px; height: %2px; }")
                               .arg(inset)
                               .arg(sizes.box));
    m_check->setFixedSize(sizes.boxArea, sizes.boxArea);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

TodoListOptionRenderer::~TodoListOptionRenderer() = default;

bool TodoListOptionRenderer::editingContextNow(const Stage *stage)
{
    if (!stage)
        stage = Stage::current();
    const bool popupOpen = AppModel::getInstance().isTodoPopupOpen;
    if (activeScreenName(stage) != DataAccess::NOTE_EDITOR_SCREEN)
        return popupOpen;
    const Screen *screen = stage->screens()->activeScreen();
    const QString componentType = screen ? screen->property("componentType").toString() : QString();
    return popupOpen || componentType == QLatin1String("Todo List");
}

int TodoListOptionRenderer::removalZoneWidth(const QString &density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return 80;
    if (density == ResolutionManager::VERY_HIGH)
        return 70;
    if (density == ResolutionManager::HIGH)
        return 60;
    return 50;
}

// The title is trimmed before the test: "  Milk " shows as "Milk", and a title of blanks alone
// shows the default text. The record itself keeps the untrimmed title.
QString TodoListOptionRenderer::displayText(const QString &itemTitle)
{
    const QString trimmed = itemTitle.trimmed();
    return trimmed.isEmpty() ? QString(DEFAULT_TEXT) : trimmed;
}

void TodoListOptionRenderer::setData(const QVariant &data)
{
    // A refused entry returns before anything is touched, so the row goes on showing and editing
    // the item it had. takesEntry repeats these two tests for the measuring path and has to stay
    // in step with them.
    if (!data.isValid() || data.isNull())
        return;
    if (!ItemRow::holdsRow(data) && !data.canConvert<QVariantMap>())
        return;
    m_item = ItemRow::of(data);
    m_check->setChecked(m_item.value(QStringLiteral("Status")).toBool());
    m_text->setText(displayText(m_item.value(QStringLiteral("ItemTitle")).toString()));
    m_type->setText(m_item.value(QStringLiteral("ItemType")).toString());
    m_delete->setPixmap(halfTransparent(DDIconModel::getInstance().getIcon("Delete_TodoItem")));
    // The new texts may change the size hints, so the layout is told. If it leaves the row at the
    // same size no resize event follows, which is why the children are also placed directly below.
    updateGeometry();
    if (hasOwnSize())
        relayout();
}

namespace {

// An entry setData takes.
bool takesEntry(const QVariant &data)
{
    return data.isValid() && !data.isNull()
        && (ItemRow::holdsRow(data) || data.canConvert<QVariantMap>());
}

} // namespace

// An empty result means the entry is refused, whereas an accepted entry with a blank title gives
// the default text. Callers can therefore tell the two apart.
QString TodoListOptionRenderer::shownText(const QVariant &data)
{
    if (!takesEntry(data))
        return {};
    return displayText(ItemRow::of(data).value(QStringLiteral("ItemTitle")).toString());
}

// Leaves m_item, the tick and the geometry alone. A row fed only through here has a null item, so
// handleClick and onDelete do nothing on it.
void TodoListOptionRenderer::takeTexts(const QVariant &data)
{
    // An entry setData ignores leaves a row with no texts.
    m_text->setText(shownText(data));
    m_type->setText(takesEntry(data)
            ? ItemRow::of(data).value(QStringLiteral("ItemType")).toString()
            : QString());
}

// The forDate column alone marks a new item; the id is not looked at. A row without an item counts
// as not stored.
bool TodoListOptionRenderer::isStored() const
{
    return !m_item.isNull() && !m_item.columns().contains(QStringLiteral("forDate"));
}

void TodoListOptionRenderer::handleClick(const QPoint &pos)
{
    if (m_item.isNull())
        return;
    // The strip starts at its left pixel: in a row 400 wide with a zone of 60, x = 340 removes the
    // item and x = 339 ticks it. Outside an editing context the whole width ticks.
    if (m_editing && pos.x() >= width() - removalZoneWidth(m_density)) {
        onDelete();
        return;
    }
    tick();
}

void TodoListOptionRenderer::tick()
{
    const bool ticked = !m_check->isChecked();
    m_check->setChecked(ticked);
    // The shared record is changed before the database call, so other holders of the record
    // already see the new Status when the write happens.
    m_item.setValue(QStringLiteral("Status"), ticked);
    // A stored item's tick is written now, wherever the row stands; a new
    // item's travels with the list when it is saved.
    if (isStored())
        TodoListDAO().updateToDoItemStatus(
            m_item.value(QStringLiteral("UTodoItemID")).toString(), ticked);
}

void TodoListOptionRenderer::onDelete()
{
    if (m_item.isNull())
        return;
    // This is a reference to the application's own list, so the removal below changes what every
    // reader of that list sees.
    QVariantList &items = AppModel::getInstance().arrTodoListItems;
    const bool stored = isStored();
    const QString id = m_item.value(QStringLiteral("UTodoItemID")).toString();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QVariant &entry = items.at(i);
        // Two new items may carry the same ItemID: a new one is found by
        // its record, a stored one by its id.
        const bool match = stored
            ? entry.toMap().value(QStringLiteral("UTodoItemID")).toString() == id
            : ItemRow::holdsRow(entry) && ItemRow::of(entry).sameRecord(m_item);
        if (match) {
            // Removal shifts the later entries and ends the life of the reference held in entry,
            // so the loop has to stop here. If several entries match, just the first goes.
            items.removeAt(i);
            break;
        }
    }
    // Sent after the removal so that listeners read the shortened list. It goes out even when no
    // entry matched.
    OptionDataClass changed;
    changed.Action = QStringLiteral("ITEM_ADDED");
    changed.Mode = QStringLiteral("TODO");
    TovraEvent::getInstance().broadcast(TovraEvent::TIME_EVENT, changed);
}

void TodoListOptionRenderer::mousePressEvent(QMouseEvent *event)
{
    // Pressing another button while the left one is held clears the flag, which cancels the tap.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void TodoListOptionRenderer::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const bool tap = m_pressed && rect().contains(pos);
    m_pressed = false;
    // Handled here: the card around the row does not see the tap.
    event->accept();
    // The tap runs last, after the flag is reset and the event accepted, so this handler touches
    // nothing of the row once a removal has been announced.
    if (tap)
        handleClick(pos);
}

int TodoListOptionRenderer::stageWidth() const
{
    const Stage *s = Stage::of(this);
    return s ? s->width() : AppModel::getInstance().stageWidth;
}

int TodoListOptionRenderer::checkLeft() const
{
    // A tap area larger than the box's room grows round the box's centre,
    // up to the row's left edge; a squeezed one stays round the same centre.
    const int fullLeft = qMax(0, PAD + m_boxRoom / 2 - m_boxArea / 2);
    // Uses the box's present width, so relayout has to set the size before it asks for this
    // position. An area of 40 squeezed to 30 moves 5 to the right and keeps its centre.
    return fullLeft + (m_boxArea - m_check->width()) / 2;
}

int TodoListOptionRenderer::textLeft() const
{
    const int fullLeft = qMax(0, PAD + m_boxRoom / 2 - m_boxArea / 2);
    // The text clears both the tap area and the drawn box's room plus a gap. For a box of 20 the
    // room is 24 and the area 24, so the edge is max(6 + 24, 6 + 24 + 6) = 36.
    return qMax(fullLeft + m_boxArea, PAD + m_boxRoom + GAP);
}

int TodoListOptionRenderer::textWidthFor(int rowWidth) const
{
    const int right = m_editing ? removalZoneWidth(m_density) : PAD;
    // With a text edge of 36, a row 300 wide leaves 258 for text, or 204 when a removal strip of
    // 60 is kept free. The floor of 1 keeps a very narrow row from asking for a zero or negative
    // width.
    return qMax(1, rowWidth - textLeft() - right);
}

QSize TodoListOptionRenderer::sizeHint() const
{
    const int width = widthHint();
    return { width, heightForWidth(width) };
}

int TodoListOptionRenderer::widthHint() const
{
    return widthHintFor(m_text->text());
}

int TodoListOptionRenderer::widthHintFor(const QString &text) const
{
    const int stage = stageWidth();
    const bool home = m_screenName == QLatin1String("Homescreen");
    const int natural = m_text->fontMetrics().horizontalAdvance(text) + 2;
    // On the home screen the text share is fixed and the text's length does not count. Elsewhere a
    // stage of 1000 caps the text at 600, so longer texts wrap, and the 300 minimum row width
    // still applies to short ones.
    const int textWidth = home ? stage * 75 / 100 : qMin(natural, qMax(1, stage * 60 / 100));
    const int right = m_editing ? removalZoneWidth(m_density) : PAD;
    int width = qMax(leastWidth(stage), textLeft() + textWidth + right);
    if (m_density == ResolutionManager::LOW && parentWidget()) {
        const int less = AppModel::getInstance().isTodoPopupOpen ? 10 : 15;
        // Applied after the minimum width, so in a narrow parent the row may end up below it: a
        // parent of 300 gives at most 285 with the pop-up closed.
        width = qMin(width, qMax(1, parentWidget()->width() - less));
    }
    return width;
}

QSize TodoListOptionRenderer::minimumSizeHint() const
{
    const int least = leastWidth(stageWidth());
    return { least, heightForWidth(least) };
}

int TodoListOptionRenderer::heightForWidth(int width) const
{
    const int textWidth = textWidthFor(width);
    const int textHeight = m_text->heightForWidth(textWidth);
    const int content
        = qMax(1, textHeight) + (m_type->text().isEmpty() ? 0 : m_type->sizeHint().height());
    // Padding goes round the taller of the box's room and the texts, then the tap area sets a
    // floor. Texts 20 high beside a room of 24 give 24 + 12 = 36.
    return qMax(qMax(m_boxRoom, content) + 2 * PAD, m_boxArea);
}

void TodoListOptionRenderer::resizeEvent(QResizeEvent *event)
{
    ListItemRenderer::resizeEvent(event);
    relayout();
}

void TodoListOptionRenderer::relayout()
{
    const int textWidth = textWidthFor(width());
    const int textHeight = qMax(1, m_text->heightForWidth(textWidth));
    const int typeHeight = m_type->text().isEmpty() ? 0 : m_type->sizeHint().height();
    // Texts totalling 36 start at 12 in a row 60 high. In a row 40 high the centred position would
    // be 2, so the padding of 6 wins.
    const int contentTop = qMax(PAD, (height() - textHeight - typeHeight) / 2);
    // Centred; a row squeezed below its own height keeps the box inside.
    // A row squeezed below the tap area's height keeps the area inside.
    const int side = qBound(m_boxRoom, height(), m_boxArea);
    m_check->setFixedSize(side, side);
    m_check->move(checkLeft(), qMax(0, (height() - side) / 2));
    const int left = textLeft();
    m_text->setGeometry(left, contentTop, textWidth, textHeight);
    m_type->setGeometry(left, contentTop + textHeight, textWidth, typeHeight);
    const int zone = removalZoneWidth(m_density);
    // The mark's label covers the same strip that handleClick tests, so the centred icon sits in
    // the middle of the area that removes the item.
    m_delete->setGeometry(width() - zone, 0, zone, height());
}

void TodoListOptionRenderer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QColor::fromRgb(FRAME_COLOR));
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size, so
    // without the adjustment they would fall outside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
