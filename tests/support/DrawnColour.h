#pragma once

#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QStyle>
#include <QStyleOptionButton>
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

// The pixels of a check box's own box (not its label) dark enough to be a
// tick mark: none in an empty box, a mark's worth in a ticked one.
inline int tickInkOf(QCheckBox *box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator
        = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    const QImage drawn = box->grab(indicator).toImage();
    int dark = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            dark += qGray(drawn.pixel(x, y)) < 80 ? 1 : 0;
    return dark;
}

// The box of what a widget draws on its ground: the pixels that differ from
// its top left corner.
inline QRect drawnInkBox(QWidget *widget)
{
    const QImage drawn = widget->grab().toImage();
    const QRgb ground = drawn.pixel(0, 0);
    QRect ink;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, y) != ground)
                ink |= QRect(x, y, 1, 1);
    return ink;
}
