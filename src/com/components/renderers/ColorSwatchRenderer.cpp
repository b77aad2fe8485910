/*
 * Draws one colour as a ringed disc and reports a left-button tap with that colour. Data, chosen
 * state and metrics are set from outside; each setter asks for a repaint and paintEvent reads all
 * three. A tap doesn't change the chosen state, so the listener has to call setChosen.
 */
#include "com/components/renderers/ColorSwatchRenderer.h"

#include "com/model/ResolutionManager.h"

#include <QMouseEvent>
#include <QPainter>

const QColor ColorSwatchRenderer::CHOSEN_RING { 0x00, 0x00, 0x00 };
const QColor ColorSwatchRenderer::PLAIN_RING { 0xFE, 0xFE, 0xEF };

ColorSwatchRenderer::Metrics ColorSwatchRenderer::metricsFor(const QString &deviceRes)
{
    if (deviceRes == ResolutionManager::LOW)
        return { 80, 3 };
    if (deviceRes == ResolutionManager::MEDIUM)
        return { 90, 3 };
    if (deviceRes == ResolutionManager::VERY_HIGH)
        return { 110, 5 };
    if (deviceRes == ResolutionManager::VERY_VERY_HIGH)
        return { 140, 6 };
    // HIGH, which the constructor uses, and any unknown density end up here.
    return { 100, 4 };
}

ColorSwatchRenderer::ColorSwatchRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , m_metrics(metricsFor(ResolutionManager::HIGH))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(m_metrics.size, m_metrics.size);
}

void ColorSwatchRenderer::setData(const QVariant &data)
{
    // A missing or non-numeric entry reads as 0, which is black.
    m_color = data.toMap().value(COLOR_KEY).toInt();
    update();
}

void ColorSwatchRenderer::setChosen(bool chosen)
{
    if (chosen == m_chosen)
        return;
    m_chosen = chosen;
    update();
}

void ColorSwatchRenderer::setMetrics(Metrics metrics)
{
    m_metrics = metrics;
    setFixedSize(metrics.size, metrics.size);
    update();
}

QSize ColorSwatchRenderer::sizeHint() const
{
    return { m_metrics.size, m_metrics.size };
}

void ColorSwatchRenderer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const int side = qMin(width(), height());
    const QRectF outer((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    p.setBrush(ringColor());
    p.drawEllipse(outer);
    const qreal ring = m_metrics.ringWidth;
    p.setBrush(QColor::fromRgb(QRgb(m_color) & 0xFFFFFF));
    // The smaller disc covers all but the rim of the first: size 100 with ring 4 leaves a colour
    // disc 92 across.
    p.drawEllipse(outer.adjusted(ring, ring, -ring, -ring));
}

void ColorSwatchRenderer::mousePressEvent(QMouseEvent *event)
{
    // Pressing another button clears a pending tap.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ColorSwatchRenderer::mouseReleaseEvent(QMouseEvent *event)
{
    // A finger that slid off the swatch chooses nothing.
    const bool tap = m_pressed && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    // Emitted last, so no member is touched after a listener has run.
    if (tap)
        Q_EMIT tapped(m_color);
}
