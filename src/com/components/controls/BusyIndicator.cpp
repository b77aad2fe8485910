/*
 * Draws a wheel of fading spokes and turns it with a timer. The timer runs from the show event to
 * the hide event; each tick advances the step and asks for a repaint, and painting derives every
 * spoke's opacity from that step alone.
 */
#include "com/components/controls/BusyIndicator.h"

#include <QPainter>
#include <QTimerEvent>

namespace {

const QColor SPOKE_COLOR { 0x1C, 0x6F, 0xB8 };

} // namespace

BusyIndicator::BusyIndicator(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BusyIndicator::setSide(int pixels)
{
    setFixedSize(pixels, pixels);
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    QPen pen(SPOKE_COLOR);
    // A side of 32 gives a pen about 2.9 wide; below 22 the floor of 2 applies.
    pen.setWidthF(qMax(2.0, side / 11));
    pen.setCapStyle(Qt::RoundCap);
    // The spoke of the current step is darkest; the ones behind it fade.
    for (int i = 0; i < SPOKES; ++i) {
        // Adding SPOKES keeps the remainder from going negative: at step 0, spoke 11 has age 1.
        const int age = (m_step - i + SPOKES) % SPOKES;
        QColor c = SPOKE_COLOR;
        // Opacity falls from 1.0 at age 0 to 0.2 at age 11.
        c.setAlphaF(1.0 - 0.8 * age / (SPOKES - 1));
        pen.setColor(c);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * i / SPOKES);
        painter.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.42));
        painter.restore();
    }
}

void BusyIndicator::showEvent(QShowEvent *)
{
    m_timer.start(STEP_MS, this);
}

void BusyIndicator::hideEvent(QHideEvent *)
{
    m_timer.stop();
}

void BusyIndicator::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId())
        return QWidget::timerEvent(event);
    m_step = (m_step + 1) % SPOKES;
    update();
}
