/*
 * Draws the frame of a text field and its prompt from a resolved look. The caller gets a state
 * name from stateName, resolves it through the state table, and passes the look to paint, which
 * runs paintParts through paintAsLayer with the look's opacity. The parts are painted from back to
 * front: shadow, border, background, prompt. Only the layout differs between instances, since they
 * share one static table.
 */
#include "skins/TextSkins.h"

#include "skins/SkinLayer.h"

#include <QPainter>

const SkinTable &TextSkin::stateTable()
{
    const QString disabled = QStringLiteral("disabledStates");
    static const SkinTable table {
        {
            { QStringLiteral("normal"), {} },
            { QStringLiteral("disabled"), { disabled } },
            { QStringLiteral("normalWithPrompt"), {} },
            { QStringLiteral("disabledWithPrompt"), { disabled } },
        },
        {
            { QStringLiteral("shadow"), {} },
            { QStringLiteral("border"), {} },
            { QStringLiteral("background"), {} },
            { QStringLiteral("textDisplay"), {} },
            { QStringLiteral("promptDisplay"),
                { QStringLiteral("normalWithPrompt"), QStringLiteral("disabledWithPrompt") } },
        },
        {
            { { disabled }, QStringLiteral("alpha"), 0.5 },
        },
    };
    return table;
}

QString TextSkin::stateName(bool enabled, bool showsPrompt)
{
    // Must produce the table's names: disabled with a prompt gives "disabledWithPrompt". Any other
    // spelling would resolve to "normal", the first state.
    QString name = enabled ? QStringLiteral("normal") : QStringLiteral("disabled");
    if (showsPrompt)
        name += QLatin1String("WithPrompt");
    return name;
}

TextSkin::TextSkin(QString name, Layout layout)
    : Skin(std::move(name), stateTable())
    , m_layout(std::move(layout))
{
}

void TextSkin::paint(QPainter &painter, const SkinLook &look, const QRect &control,
    const QRect &textArea, const QString &prompt, const QFont &font, Qt::Alignment alignment) const
{
    // The opacity is handed over here and nowhere else; paintParts ignores it, so drawing without
    // this step would lose the dimming of disabled states.
    paintAsLayer(painter, control, look.opacity,
        [&](QPainter &p) { paintParts(p, look, control, textArea, prompt, font, alignment); });
}

void TextSkin::paintParts(QPainter &painter, const SkinLook &look, const QRect &control,
    const QRect &textArea, const QString &prompt, const QFont &font, Qt::Alignment alignment) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole = QRectF(control);
    // The frame gives up the shadow's height so that the shadow stays inside the control: at
    // height 40 and offset 2 the frame is 38 high, and the shadow, moved down by 2, ends at 40.
    const QRectF frame = whole.adjusted(0, 0, 0, -m_layout.shadowOffset);
    const qreal r = m_layout.radius;
    painter.setPen(Qt::NoPen);
    if (look.shows(QStringLiteral("shadow")) && m_layout.shadowOffset > 0) {
        painter.setBrush(QColor(0, 0, 0, 0x26));
        painter.drawRoundedRect(frame.translated(0, m_layout.shadowOffset), r, r);
    }
    const qreal half = m_layout.borderWidth / 2;
    if (look.shows(QStringLiteral("border"))) {
        painter.setPen(QPen(m_layout.border, m_layout.borderWidth));
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on the path, so insetting by half its width keeps the whole stroke
        // within the frame.
        painter.drawRoundedRect(frame.adjusted(half, half, -half, -half), r, r);
    }
    if (look.shows(QStringLiteral("background"))) {
        const qreal in = m_layout.borderWidth;
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_layout.background);
        // The fill starts at the border's inner edge, and its radius shrinks to stay parallel with
        // it: 4 with border 1 gives 3. With radius 0 and border 1.5 the result would be negative,
        // hence the lower bound of 0.
        painter.drawRoundedRect(
            frame.adjusted(in, in, -in, -in), qMax<qreal>(0, r - in), qMax<qreal>(0, r - in));
    }
    if (look.shows(QStringLiteral("promptDisplay")) && !prompt.isEmpty()) {
        // The font must be set before the text is shortened, because fontMetrics measures with the
        // painter's current font.
        painter.setFont(font);
        painter.setPen(m_layout.prompt);
        painter.drawText(textArea, int(alignment),
            painter.fontMetrics().elidedText(prompt, Qt::ElideRight, textArea.width()));
    }
    painter.restore();
}
