#include "com/components/renderers/PicturePlaceholder.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

void PicturePlaceholder::draw(QPainter &p, const QRect &box)
{
    p.save();
    p.fillRect(box, QColor(GROUND));
    const int side = qMin(box.width(), box.height()) / 2;
    if (side > 8) {
        const QRectF frame(
            box.center().x() - side * 0.6, box.center().y() - side * 0.45, side * 1.2, side * 0.9);
        const QColor mark(MARK);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(mark, qMax(2.0, side / 16.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame, side / 12.0, side / 12.0);
        p.setPen(Qt::NoPen);
        p.setBrush(mark);
        p.drawEllipse(
            QPointF(frame.left() + frame.width() * 0.72, frame.top() + frame.height() * 0.3),
            side / 11.0, side / 11.0);
        const QPolygonF hills { QPointF(frame.left() + frame.width() * 0.1,
                                    frame.bottom() - frame.height() * 0.12),
            QPointF(frame.left() + frame.width() * 0.4, frame.top() + frame.height() * 0.42),
            QPointF(frame.left() + frame.width() * 0.6, frame.top() + frame.height() * 0.66),
            QPointF(frame.left() + frame.width() * 0.72, frame.top() + frame.height() * 0.55),
            QPointF(frame.right() - frame.width() * 0.1, frame.bottom() - frame.height() * 0.12) };
        p.drawPolygon(hills);
    }
    p.restore();
}
