/*
 * Steps down a pixel at a time, measuring the wrapped text at each size.
 */
#include "com/components/controls/TextFit.h"

#include <QFontMetrics>
#include <QRect>

namespace TextFit {

int wrappedPixelSize(const QString &text, QFont font, const QSize &room, int least)
{
    int size = font.pixelSize();
    for (; size > least; --size) {
        font.setPixelSize(size);
        const QRect need = QFontMetrics(font).boundingRect(
            QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap, text);
        if (need.height() <= room.height())
            break;
    }
    // A font already at or below `least` keeps its own size, unmeasured.
    return size;
}

} // namespace TextFit
