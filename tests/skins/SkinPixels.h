#pragma once

#include <QImage>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

// What a control looks like over a white page: the pixels a user sees.
inline QImage renderOnWhite(QWidget &control)
{
    QImage image(control.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    control.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The largest distance, over every pixel and channel, between `dimmed` and
// `full` drawn at half opacity over white; -1 when the sizes differ.
inline int halfOpacityDeviation(const QImage &full, const QImage &dimmed)
{
    if (full.size() != dimmed.size())
        return -1;
    int worst = 0;
    for (int y = 0; y < full.height(); ++y) {
        for (int x = 0; x < full.width(); ++x) {
            const QRgb f = full.pixel(x, y);
            const QRgb d = dimmed.pixel(x, y);
            const int fs[] { qRed(f), qGreen(f), qBlue(f) };
            const int ds[] { qRed(d), qGreen(d), qBlue(d) };
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(ds[c] - (fs[c] + 256) / 2));
        }
    }
    return worst;
}

inline int countPixels(const QImage &image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) | 0xFF000000) == (colour | 0xFF000000);
    }
    return count;
}

inline int countNonWhite(const QImage &image)
{
    return image.width() * image.height() - countPixels(image, 0xFFFFFFFF);
}
