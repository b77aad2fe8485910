#include "com/components/renderers/sharedNotes/RowLook.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>

QFont RowLook::font(int px, bool bold)
{
    QFont f(QStringLiteral("calibri"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

void RowLook::colourText(QWidget *label, QColor colour)
{
    QPalette look = label->palette();
    look.setColor(QPalette::WindowText, colour);
    label->setPalette(look);
}

void RowLook::paintDivider(
    QPainter &painter, const QWidget *row, const QWidget *divider, QColor colour)
{
    const QRect line = divider->geometry();
    painter.fillRect(
        QRectF(line.x(), row->height() * 0.1, line.width(), row->height() * 0.8), colour);
}

void RowTap::press(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

bool RowTap::release(const QWidget *row, QMouseEvent *event)
{
    const bool tap = m_pressed && row->rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    return tap;
}
