/*
 * Paints directly at full opacity, skips the work when nothing would be visible, and otherwise
 * collects the drawing in a transparent image that is blended once.
 */
#include "skins/SkinLayer.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

void paintAsLayer(QPainter &painter, const QRect &bounds, qreal opacity,
    const std::function<void(QPainter &)> &paint)
{
    if (opacity >= 1) {
        paint(painter);
        return;
    }
    if (opacity <= 0 || bounds.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Sized in device pixels, so text stays sharp: 100 by 40 at ratio 2 gives 200 by 80.
    QImage layer((QSizeF(bounds.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter onLayer(&layer);
        onLayer.setRenderHints(painter.renderHints());
        onLayer.setFont(painter.font());
        // The callback draws in the caller's coordinates, so the bounds' corner has to land on the
        // image's origin.
        onLayer.translate(-bounds.topLeft());
        paint(onLayer);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(bounds.topLeft(), layer);
    painter.restore();
}
