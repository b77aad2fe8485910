/*
 * Separates the tap area a button claims in a layout from the smaller face it paints.
 */
#include "com/components/controls/TargetButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

void TargetButton::setLeastSide(int side)
{
    if (side == m_leastSide)
        return;
    m_leastSide = side;
    updateGeometry();
    update();
}

QRect TargetButton::face() const
{
    if (m_leastSide <= 0)
        return rect();
    // The base class's hint is asked, since this class's own already includes the least side. With
    // a hint of 80x30 in an 80x48 widget, the face is 80x30, starting 9 pixels down.
    QRect drawn(QPoint(), QPushButton::sizeHint().boundedTo(size()));
    drawn.moveCenter(rect().center());
    return drawn;
}

QSize TargetButton::sizeHint() const
{
    return QPushButton::sizeHint().expandedTo(QSize(m_leastSide, m_leastSide));
}

QSize TargetButton::minimumSizeHint() const
{
    return QPushButton::minimumSizeHint().expandedTo(QSize(m_leastSide, m_leastSide));
}

void TargetButton::paintEvent(QPaintEvent *event)
{
    if (m_leastSide <= 0) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = face();
    painter.drawControl(QStyle::CE_PushButton, option);
}
