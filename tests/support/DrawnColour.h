#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

// The darkest pixel a widget draws (its children with it), within `area` of
// the widget when one is given: the colour of the text it shows on a light
// ground, as a person sees it.
inline QColor darkestDrawnColour(QWidget *widget, const QRect &area = QRect())
{
    QImage drawn = widget->grab().toImage();
    if (area.isValid())
        drawn = drawn.copy(area);
    QColor darkest = Qt::white;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (const QColor c = drawn.pixelColor(x, y); c.lightness() < darkest.lightness())
                darkest = c;
    return darkest;
}
