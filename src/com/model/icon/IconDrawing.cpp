/*
 * Rasterises SVG resources: render() parses the file and hands the parsed drawing to renderAt(),
 * which paints it on a transparent image.
 */
#include "com/model/icon/IconDrawing.h"

#include <QPainter>
#include <QSvgRenderer>

namespace IconDrawing {

QImage render(QLatin1StringView file, int width, int height)
{
    QSvgRenderer drawing(QStringLiteral(":/icons/") + file);
    return renderAt(drawing, width, height);
}

QImage renderAt(QSvgRenderer &drawing, int width, int height)
{
    if (!drawing.isValid() || width <= 0)
        return {};
    const QSizeF natural = drawing.defaultSize();
    // A 48 × 24 drawing at width 100 gets height 50; without a natural width the picture is
    // square.
    if (height <= 0)
        height = natural.width() > 0 ? qRound(width * natural.height() / natural.width()) : width;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawing.render(&painter);
    return image;
}

} // namespace IconDrawing
