/*
 * Draws check boxes and radio buttons from resolved looks. Both skins build their tables on the
 * same eight toggle states and differ in parts and changes. Each paint runs its paintParts through
 * paintAsLayer with the look's opacity, and paintParts stacks the shown parts from back to front,
 * with the focus ring coming from a separate flag because focus is not a state. The check box
 * tints its box through the theme and reserves room for a label; the radio button uses fixed
 * colours and draws no label.
 */
#include "skins/ToggleSkins.h"

#include "skins/SkinLayer.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// The tables match these groups by text, so states, parts and changes must all use the same
// constants. They are constructed at program start, so no static initialiser in another source
// file may call a stateTable that uses them.
const QString SELECTED = QStringLiteral("selectedStates");
const QString OVER = QStringLiteral("overStates");
const QString DOWN = QStringLiteral("downStates");
const QString DISABLED = QStringLiteral("disabledStates");

QList<SkinState> toggleStates()
{
    // The names are those toggleStateName produces. "up" stays first because SkinTable::look falls
    // back to the first state. A selected state carries two groups, so it takes both the selected
    // parts and the changes of its interaction.
    return {
        { QStringLiteral("up"), {} },
        { QStringLiteral("over"), { OVER } },
        { QStringLiteral("down"), { DOWN } },
        { QStringLiteral("disabled"), { DISABLED } },
        { QStringLiteral("upAndSelected"), { SELECTED } },
        { QStringLiteral("overAndSelected"), { SELECTED, OVER } },
        { QStringLiteral("downAndSelected"), { SELECTED, DOWN } },
        { QStringLiteral("disabledAndSelected"), { SELECTED, DISABLED } },
    };
}

QColor withAlpha(QColor c, qreal alpha)
{
    // Multiplies instead of replacing, so a colour that is already translucent keeps its share:
    // 0.5 scaled by 0.6 gives 0.3.
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

// The tick, in the box's unit square.
QPainterPath checkMark(const QRectF &box)
{
    // Corners of the tick's outline as fractions of the box, with y running downwards. In a 32
    // pixel box the first lies 5.76 from the left and 16.64 from the top, so the tick scales with
    // the box.
    static const QPointF points[] { { 0.18, 0.52 }, { 0.30, 0.40 }, { 0.44, 0.55 }, { 0.76, 0.20 },
        { 0.88, 0.32 }, { 0.44, 0.78 } };
    const auto at = [&](const QPointF &p) {
        return QPointF(box.left() + p.x() * box.width(), box.top() + p.y() * box.height());
    };
    QPainterPath path(at(points[0]));
    for (const QPointF &p : points)
        path.lineTo(at(p));
    path.closeSubpath();
    return path;
}

} // namespace

const SkinTable &CheckBoxSkin::stateTable()
{
    static const SkinTable table {
        toggleStates(),
        {
            { QStringLiteral("box"), {} },
            { QStringLiteral("checkMark"), { SELECTED } },
            { QStringLiteral("label"), {} },
        },
        {
            { { DOWN }, QStringLiteral("box.stop0Alpha"), 0.6375 },
            { { DOWN }, QStringLiteral("box.stop1Alpha"), 0.85 },
            { { DISABLED }, QStringLiteral("alpha"), 0.5 },
        },
    };
    return table;
}

CheckBoxSkin::CheckBoxSkin(QString name, Layout layout)
    : Skin(std::move(name), stateTable())
    , m_layout(layout)
{
}

QRect CheckBoxSkin::boxRect(const QRect &control) const
{
    const int side = m_layout.box;
    // The 2 pixels on the left are for the focus ring: it runs 1 pixel outside the box with a pen
    // 2 wide, so it reaches 2 pixels out.
    return QRect(control.left() + 2, control.top() + (control.height() - side) / 2, side, side);
}

QSize CheckBoxSkin::sizeFor(const QSize &labelSize) const
{
    // Without a label the spacing is dropped too, leaving the box and 2 pixels on each side for
    // the ring. With box 32, spacing 10 and a label 50 wide, the width is 4 + 32 + 60 = 96.
    const int labelWidth = labelSize.width() > 0 ? m_layout.spacing + labelSize.width() : 0;
    return QSize(4 + m_layout.box + labelWidth, qMax(m_layout.box + 4, labelSize.height()));
}

void CheckBoxSkin::paint(QPainter &painter, const SkinLook &look, const QRect &control,
    const ToggleFace &face, const SkinTheme &theme) const
{
    paintAsLayer(painter, control, look.opacity,
        [&](QPainter &p) { paintParts(p, look, control, face, theme); });
}

void CheckBoxSkin::paintParts(QPainter &painter, const SkinLook &look, const QRect &control,
    const ToggleFace &face, const SkinTheme &theme) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = boxRect(control);
    const qreal half = m_layout.stroke / 2;
    // Half the stroke is taken off each side so that the outline, centred on its path, does not
    // spill out of the box.
    const QRectF inner = box.adjusted(half, half, -half, -half);

    if (look.shows(QStringLiteral("box"))) {
        QLinearGradient fill(inner.topLeft(), inner.bottomLeft());
        fill.setColorAt(0,
            withAlpha(theme.tint(QColor(0xFF, 0xFF, 0xFF)),
                look.number(QStringLiteral("box.stop0Alpha"), 1)));
        // The look supplies an alpha factor only in the down states; elsewhere the resting value 1
        // leaves the tinted colour as it is.
        fill.setColorAt(1,
            withAlpha(theme.tint(QColor(0xD9, 0xD9, 0xD9)),
                look.number(QStringLiteral("box.stop1Alpha"), 1)));
        painter.setPen(QPen(theme.tint(QColor(0x80, 0x80, 0x80)), m_layout.stroke));
        painter.setBrush(fill);
        painter.drawRoundedRect(inner, m_layout.radius, m_layout.radius);
    }
    if (look.shows(QStringLiteral("checkMark"))) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.symbolColor);
        painter.drawPath(checkMark(box));
    }
    if (face.focused) {
        // Around the box only: the label stays out of the ring.
        painter.setPen(QPen(withAlpha(theme.symbolColor, 0.6), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(
            box.adjusted(-1, -1, 1, 1), m_layout.radius + 1, m_layout.radius + 1);
    }
    if (look.shows(QStringLiteral("label")) && !face.label.isEmpty()) {
        // QRectF::right is the true edge, left plus width, while QRect::right is one less. For the
        // 96 wide control with box 32 and spacing 10 the text starts at 45 and is 95 - 34 - 10 =
        // 51 wide, so a 50 pixel label fits uncut.
        const QRect text(int(box.right()) + 1 + m_layout.spacing, control.top(),
            control.right() - int(box.right()) - m_layout.spacing, control.height());
        painter.setFont(face.font);
        painter.setPen(face.labelColor);
        // Measured after setFont, as the metrics follow the painter's font. A label too long for
        // the space left ends in an ellipsis.
        painter.drawText(text, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
            painter.fontMetrics().elidedText(face.label, Qt::ElideRight, text.width()));
    }
    painter.restore();
}

const SkinTable &RadioButtonSkin::stateTable()
{
    static const SkinTable table {
        toggleStates(),
        {
            { QStringLiteral("circle"), {} },
            { QStringLiteral("dot"), { SELECTED } },
        },
        {
            { { OVER }, QStringLiteral("face.color0"), QColor(0xFF, 0xFF, 0xFF) },
            { { OVER }, QStringLiteral("face.color1"), QColor(0xE2, 0xEE, 0xF9) },
            { { OVER }, QStringLiteral("rim.color0"), QColor(0x7F, 0xA4, 0xC8) },
            { { DOWN }, QStringLiteral("face.color0"), QColor(0xC4, 0xCE, 0xD8) },
            { { DOWN }, QStringLiteral("face.color1"), QColor(0xE8, 0xEC, 0xF0) },
            { { DOWN }, QStringLiteral("gloss.color0"), QColor(0xFF, 0xFF, 0xFF, 0x30) },
            { { DISABLED }, QStringLiteral("alpha"), 0.5 },
        },
    };
    return table;
}

RadioButtonSkin::RadioButtonSkin(QString name, int diameter)
    : Skin(std::move(name), stateTable())
    , m_diameter(diameter)
{
}

QRect RadioButtonSkin::circleRect(const QRect &control) const
{
    // Centred on both axes with integer division, so an odd remainder goes right and below:
    // diameter 32 in a width of 35 leaves 1 pixel left and 2 right. In a control smaller than the
    // diameter the circle overhangs.
    return QRect(control.left() + (control.width() - m_diameter) / 2,
        control.top() + (control.height() - m_diameter) / 2, m_diameter, m_diameter);
}

void RadioButtonSkin::paint(
    QPainter &painter, const SkinLook &look, const QRect &control, bool focused) const
{
    paintAsLayer(painter, control, look.opacity,
        [&](QPainter &p) { paintParts(p, look, control, focused); });
}

void RadioButtonSkin::paintParts(
    QPainter &painter, const SkinLook &look, const QRect &control, bool focused) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The half pixel inset makes a 32 pixel circle 31 wide, and the fractions below are taken from
    // that 31.
    const QRectF circle = QRectF(circleRect(control)).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal d = circle.width();
    const auto inset = [&](qreal fraction) {
        return circle.adjusted(d * fraction, d * fraction, -d * fraction, -d * fraction);
    };
    // The points differ only in y, so the blend runs straight down. The colours passed in are the
    // resting ones, used where the look holds no change for the part.
    const auto gradient = [&](const QRectF &r, const QString &part, QColor c0, QColor c1) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, look.color(part + QStringLiteral(".color0"), c0));
        g.setColorAt(1, look.color(part + QStringLiteral(".color1"), c1));
        return g;
    };

    if (look.shows(QStringLiteral("circle"))) {
        const QRectF rim = circle;
        painter.setBrush(gradient(
            rim, QStringLiteral("rim"), QColor(0x9A, 0xA6, 0xB2), QColor(0x6B, 0x78, 0x86)));
        painter.drawEllipse(rim);
        const QRectF face = inset(0.07);
        painter.setBrush(gradient(
            face, QStringLiteral("face"), QColor(0xFF, 0xFF, 0xFF), QColor(0xD9, 0xDF, 0xE5)));
        painter.drawEllipse(face);
        // The highlight is set in by 0.12 of the diameter on both sides and covers the upper 45
        // percent of the face, fading to clear at its lower edge.
        const QRectF gloss = QRectF(face.left() + d * 0.12, face.top() + d * 0.04,
            face.width() - d * 0.24, face.height() * 0.45);
        painter.setBrush(gradient(gloss, QStringLiteral("gloss"), QColor(0xFF, 0xFF, 0xFF, 0xB0),
            QColor(0xFF, 0xFF, 0xFF, 0x00)));
        painter.drawEllipse(gloss);
        // Painted after the gloss so that it covers the gloss where they overlap. At a width of 31
        // the well is 14.26 across and the dot 11.78, which leaves a thin pale ring around the
        // dot.
        const QRectF well = inset(0.27);
        painter.setBrush(QColor(0xEE, 0xF1, 0xF4));
        painter.drawEllipse(well);
    }
    if (look.shows(QStringLiteral("dot"))) {
        QPainterPath dot;
        dot.addEllipse(inset(0.31));
        painter.fillPath(dot, QColor(0x1C, 0x6F, 0xB8));
    }
    if (focused) {
        painter.setPen(QPen(QColor(0x1C, 0x6F, 0xB8, 0x99), 2));
        painter.setBrush(Qt::NoBrush);
        // Moved in by 1, half the pen's width, so the ring's outer edge lies on the circle and
        // needs no extra room, unlike the check box's ring.
        painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
    painter.restore();
}
