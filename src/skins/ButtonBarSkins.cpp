/*
 * Describes, measures and paints the buttons of a bar, and makes them. A static table gives each
 * state name its groups and the values those groups override; ButtonBarButton derives the state
 * name from its flags, has the skin resolve it to a look, and hands look, item and density class
 * to paint(). sizeFor() measures with the same paddings that paintParts() draws with, so the two
 * have to change together. Opacity comes in two nested layers, the bar's outside and the button
 * state's inside. Skins are held by reference and must outlive the buttons and bars that use them.
 */
#include "skins/ButtonBarSkins.h"

#include "com/model/AppModel.h"
#include "com/model/ReadableSize.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/model/icon/IconDrawing.h"
#include "skins/SkinLayer.h"
#include "skins/SkinnedControl.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

namespace {

const QString SELECTED = QStringLiteral("selectedStates");
const QString SELECTED_UP = QStringLiteral("selectedUpStates");
const QString OVER = QStringLiteral("overStates");
const QString DOWN = QStringLiteral("downStates");
const QString DISABLED = QStringLiteral("disabledStates");

constexpr int PADDING_X = 8;
constexpr int PADDING_Y = 6;
constexpr int PICTURE_GAP = 6;
// Label pixels for a state that sets no size of its own.
constexpr int RESTING_TEXT = 24;
constexpr int LOW_TEXT = 20;

const QColor OVER_TOP(0x4E, 0x68, 0x83);
const QColor OVER_BOTTOM(0x3E, 0x56, 0x6E);
const QColor DOWN_TOP(0x2A, 0x3B, 0x4C);
const QColor DOWN_BOTTOM(0x33, 0x47, 0x5B);

} // namespace

const SkinTable &ButtonBarButtonSkin::stateTable()
{
    // Three lists: the states with the groups they belong to, the parts, and the overrides, each
    // keyed by a group or by one state's name. "disabledAndSelected" is in both selectedUpStates
    // and disabledStates, so it gets the 0.22 highlight and the 0.5 opacity together. What a state
    // leaves out takes the default that the reading code passes along.
    static const SkinTable table {
        {
            { QStringLiteral("up"), {} },
            { QStringLiteral("over"), { OVER } },
            { QStringLiteral("down"), { DOWN } },
            { QStringLiteral("disabled"), { DISABLED } },
            { QStringLiteral("upAndSelected"), { SELECTED, SELECTED_UP } },
            { QStringLiteral("overAndSelected"), { SELECTED, OVER } },
            { QStringLiteral("downAndSelected"), { SELECTED, DOWN } },
            { QStringLiteral("disabledAndSelected"), { SELECTED, SELECTED_UP, DISABLED } },
        },
        {
            { QStringLiteral("border"), {} },
            { QStringLiteral("fill"), {} },
            { QStringLiteral("pressedTint"), {} },
            { QStringLiteral("highlight"), {} },
            { QStringLiteral("gr"), {} },
            { QStringLiteral("img"), {} },
            { QStringLiteral("labelDisplay"), {} },
        },
        {
            { { SELECTED_UP }, QStringLiteral("highlight.alpha"), 0.22 },
            { { OVER }, QStringLiteral("fill.color0"), OVER_TOP },
            { { QStringLiteral("over") }, QStringLiteral("fill.color1"), OVER_BOTTOM },
            { { OVER }, QStringLiteral("highlight.alpha"), 0.22 },
            { { DOWN }, QStringLiteral("pressedTint.alpha"), 0.5 },
            { { DOWN }, QStringLiteral("fill.color0"), DOWN_TOP },
            { { DOWN }, QStringLiteral("fill.color1"), DOWN_BOTTOM },
            { { DOWN }, QStringLiteral("highlight.alpha"), 0.12 },
            { { DISABLED }, QStringLiteral("alpha"), 0.5 },
            { { QStringLiteral("disabledAndSelected") }, QStringLiteral("labelDisplay.fontSize"),
                22 },
            { { QStringLiteral("disabledAndSelected") }, QStringLiteral("gr.fontSize"), 24 },
        },
    };
    return table;
}

ButtonBarButtonSkin::ButtonBarButtonSkin(QString name)
    : Skin(std::move(name), stateTable())
{
}

QImage ButtonBarButtonSkin::pictureFor(const ButtonBarItem *, const QString &) const
{
    return {};
}

QString ButtonBarButtonSkin::labelFor(const ButtonBarItem *item) const
{
    return item ? item->label : QString();
}

// A state's own size wins over the density class: "disabledAndSelected" uses 22 everywhere, less
// than the usual 24 but more than the 20 of "LOW".
int ButtonBarButtonSkin::labelPixelSize(const SkinLook &look, const QString &deviceRes) const
{
    const int resting = deviceRes == QLatin1String("LOW") ? LOW_TEXT : RESTING_TEXT;
    return qRound(look.number(QStringLiteral("labelDisplay.fontSize"), resting));
}

QSize ButtonBarButtonSkin::sizeFor(
    const ButtonBarItem *item, const QString &deviceRes, const QFont &font) const
{
    // Room for the label at its largest, whatever the state.
    int pixels = 0;
    // On "LOW" this ends at 22, because of "disabledAndSelected", elsewhere at 24. Measuring just
    // the current state would change the button's size hint whenever its state changed.
    for (const QString &state : table().stateNames())
        pixels = qMax(pixels, labelPixelSize(look(state), deviceRes));
    QFont label = font;
    label.setPixelSize(pixels);
    const QFontMetrics metrics(label);
    const QString text = labelFor(item);
    const QImage picture = pictureFor(item, deviceRes);
    int width = text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
    // The text line's height counts even for an empty label, so a button with a small picture
    // alone is as high as one with text.
    int height = metrics.height();
    if (!picture.isNull()) {
        width += picture.width() + (text.isEmpty() ? 0 : PICTURE_GAP);
        height = qMax(height, picture.height());
    }
    // On "LOW" a bar's button is at least as high as the smallest target a
    // finger hits; its face fills the button, so the face grows with it.
    const int least = deviceRes == QLatin1String("LOW") ? ReadableSize::LOW_TARGET_PX : MIN_SIDE;
    // A 60 pixel label beside a 32 pixel picture needs 60 + 32 + 6 = 98 pixels, 114 with the
    // padding on both sides.
    return QSize(qMax(MIN_SIDE, width + 2 * PADDING_X), qMax(least, height + 2 * PADDING_Y));
}

void ButtonBarButtonSkin::paint(QPainter &painter, const SkinLook &look, const QRect &rect,
    const ButtonBarItem *item, const QString &deviceRes, const QFont &font) const
{
    paintAsLayer(painter, rect, look.opacity,
        [&](QPainter &p) { paintParts(p, look, rect, item, deviceRes, font); });
}

void ButtonBarButtonSkin::paintParts(QPainter &painter, const SkinLook &look, const QRect &rect,
    const ButtonBarItem *item, const QString &deviceRes, const QFont &font) const
{
    painter.save();
    // The border is a full rectangle that the fill then covers; this inset of one pixel leaves its
    // edge in sight.
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    if (look.shows(QStringLiteral("border")))
        painter.fillRect(rect, QColor(0x22, 0x30, 0x3E));
    if (look.shows(QStringLiteral("fill"))) {
        QLinearGradient fill(inner.topLeft(), inner.bottomLeft());
        fill.setColorAt(0, look.color(QStringLiteral("fill.color0"), QColor(0x45, 0x5D, 0x76)));
        fill.setColorAt(1, look.color(QStringLiteral("fill.color1"), QColor(0x33, 0x47, 0x5B)));
        painter.fillRect(inner, fill);
    }
    // Multiplying keeps whatever opacity the painter already has, and the save and restore stop
    // one part's opacity from reaching the next. A state that sets no alpha for the part gets 0,
    // so a resting button shows neither tint nor highlight.
    const auto solid = [&](const QString &part, const QColor &color) {
        const qreal alpha = look.number(part + QStringLiteral(".alpha"), 0);
        if (look.shows(part) && alpha > 0) {
            painter.save();
            painter.setOpacity(painter.opacity() * alpha);
            painter.fillRect(inner, color);
            painter.restore();
        }
    };
    solid(QStringLiteral("pressedTint"), QColor(0x0B, 0x14, 0x1D));
    solid(QStringLiteral("highlight"), QColor(0xFF, 0xFF, 0xFF));

    // "gr" is the row holding picture and label: hiding it hides both, whatever "img" and
    // "labelDisplay" say.
    if (look.shows(QStringLiteral("gr"))) {
        QFont label = font;
        label.setPixelSize(labelPixelSize(look, deviceRes));
        const QFontMetrics metrics(label);
        const QString text = labelFor(item);
        const QImage picture
            = look.shows(QStringLiteral("img")) ? pictureFor(item, deviceRes) : QImage();
        const int textWidth = text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
        const int gap = !picture.isNull() && textWidth > 0 ? PICTURE_GAP : 0;
        const int rowWidth = (picture.isNull() ? 0 : picture.width()) + gap + textWidth;
        // Centres the row, but starts it at least 8 pixels in. With 100 pixels inside, a row of 70
        // starts at 15; a row of 98 starts at 8 and loses its end to the ellipsis, not its
        // beginning.
        int x = inner.left() + qMax(PADDING_X, (inner.width() - rowWidth) / 2);
        if (!picture.isNull()) {
            painter.drawImage(
                QPoint(x, inner.top() + (inner.height() - picture.height()) / 2), picture);
            x += picture.width() + gap;
        }
        if (textWidth > 0 && look.shows(QStringLiteral("labelDisplay"))) {
            painter.setFont(label);
            painter.setPen(QColor(0xFF, 0xFF, 0xFF));
            // Half the padding on the right is what lets a label fit at the size sizeFor() gives.
            // A 60 pixel label alone makes a button 76 wide: x is 9, inner.right() is 74, and 74 -
            // 9 - 4 leaves 61. With the full 8 it would be 57, and the label would be elided at
            // its natural size.
            const QRect area(x, inner.top(), inner.right() - x - PADDING_X / 2, inner.height());
            painter.drawText(area, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
                metrics.elidedText(text, Qt::ElideRight, area.width()));
        }
    }
    painter.restore();
}

CustomButtonBarMiddleButtonSkin::CustomButtonBarMiddleButtonSkin()
    : ButtonBarButtonSkin(QStringLiteral("CustomButtonBarMiddleButtonSkin"))
{
}

CustomIconButtonBarMiddleButtonSkin::CustomIconButtonBarMiddleButtonSkin()
    : ButtonBarButtonSkin(QStringLiteral("CustomIconButtonBarMiddleButtonSkin"))
{
}

const QImage &CustomIconButtonBarMiddleButtonSkin::user32() const
{
    // Drawn on first use and then kept for the whole run, so painting doesn't render the SVG again
    // and the returned reference stays valid. The two sizes below work the same way.
    static const QImage picture = IconDrawing::render(QLatin1StringView("skins/user.svg"), 32);
    return picture;
}

const QImage &CustomIconButtonBarMiddleButtonSkin::user48() const
{
    static const QImage picture = IconDrawing::render(QLatin1StringView("skins/user.svg"), 48);
    return picture;
}

const QImage &CustomIconButtonBarMiddleButtonSkin::user64() const
{
    static const QImage picture = IconDrawing::render(QLatin1StringView("skins/user.svg"), 64);
    return picture;
}

QImage CustomIconButtonBarMiddleButtonSkin::pictureFor(
    const ButtonBarItem *item, const QString &deviceRes) const
{
    if (!item)
        return {};
    const int group = barPictureGroup(deviceRes);
    // Labels are compared exactly, trailing space included: "Share" without the space would get
    // the item's own icon. On "HIGH" the group is 1, which picks the middle picture of each set.
    if (item->label == QLatin1String("Share ")) {
        const HeaderIconModel &header = HeaderIconModel::getInstance();
        return group == 0 ? header.share_160()
            : group == 1  ? header.share_240_h()
                          : header.share_320_xx();
    }
    if (item->label == QLatin1String("My Profile ") || item->label == QLatin1String("Search"))
        return group == 0 ? user32() : group == 1 ? user48() : user64();
    return item->icon;
}

const SkinTable &ButtonBarSkin::stateTable()
{
    static const SkinTable table {
        {
            { QStringLiteral("normal"), {} },
            { QStringLiteral("disabled"), {} },
        },
        {
            { QStringLiteral("dataGroup"), {} },
        },
        {
            { { QStringLiteral("disabled") }, QStringLiteral("alpha"), 0.5 },
        },
    };
    return table;
}

ButtonBarSkin::ButtonBarSkin(QString name, const ButtonBarButtonSkin &buttonSkin)
    : Skin(std::move(name), stateTable())
    , m_buttonSkin(buttonSkin)
{
}

ButtonBarButton *ButtonBarSkin::middleButton(QWidget *parent) const
{
    // The button keeps a reference to the skin, not a copy. With a null parent the caller owns the
    // button.
    return new ButtonBarButton(m_buttonSkin, parent);
}

CustomButtonBarSkin::CustomButtonBarSkin(const CustomButtonBarMiddleButtonSkin &buttonSkin)
    : ButtonBarSkin(QStringLiteral("CustomButtonBarSkin"), buttonSkin)
{
}

CustomIconButtonBarSkin::CustomIconButtonBarSkin(
    const CustomIconButtonBarMiddleButtonSkin &buttonSkin)
    : ButtonBarSkin(QStringLiteral("CustomIconButtonBarSkin"), buttonSkin)
{
}

int barPictureGroup(const QString &deviceRes)
{
    // The names are matched exactly, so an empty or unknown class ends in group 2, with the
    // largest user figure.
    if (deviceRes == QLatin1String("LOW") || deviceRes == QLatin1String("MEDIUM"))
        return 0;
    if (deviceRes == QLatin1String("HIGH") || deviceRes == QLatin1String("VERY_HIGH"))
        return 1;
    return 2;
}

ButtonBarButton::ButtonBarButton(const ButtonBarButtonSkin &skin, QWidget *parent)
    : QAbstractButton(parent)
    , m_skin(skin)
{
    // Without this a click would not leave the button checked, and the selected states could not
    // be reached.
    setCheckable(true);
    // Has the button repainted as the pointer enters or leaves; the over states depend on it.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ButtonBarButton::setItem(std::optional<ButtonBarItem> item)
{
    m_item = std::move(item);
    setText(m_skin.labelFor(this->item()));
    // A new item may bring another icon under the same label, which setText() cannot notice, so
    // the new size and the repaint are asked for here.
    updateGeometry();
    update();
}

// isEnabledTo() ignores a disabled bar and reports just what was disabled below it. With
// isEnabled() a button in a disabled bar would be dimmed by both skins, to 0.5 x 0.5 = 0.25.
QString ButtonBarButton::skinState() const
{
    // A whole bar that is disabled dims once, through its own state.
    const bool enabled = parentWidget() ? isEnabledTo(parentWidget()) : isEnabled();
    return toggleStateName(enabled, isDown(), underMouse(), isChecked());
}

QSize ButtonBarButton::sizeHint() const
{
    return m_skin.sizeFor(item(), AppModel::getInstance().deviceRes, font());
}

QSize ButtonBarButton::minimumSizeHint() const
{
    // Far below the size hint on purpose of layout: a crowded bar may squeeze its buttons, and the
    // label is then elided.
    return QSize(ButtonBarButtonSkin::MIN_SIDE, ButtonBarButtonSkin::MIN_SIDE);
}

void ButtonBarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Child widgets paint themselves after their parent, so the bar cannot dim them; each button
    // fetches the bar's opacity. A parent of another kind, or none, gives null and full opacity.
    const auto *bar = dynamic_cast<const SkinnedControl *>(parentWidget());
    const SkinLook look = m_skin.look(skinState());
    paintAsLayer(painter, rect(), bar ? bar->skinOpacity() : 1.0, [&](QPainter &p) {
        // Draw on p, not on painter: below full opacity the layer may be a different paint target.
        m_skin.paint(p, look, rect(), item(), AppModel::getInstance().deviceRes, font());
    });
}
