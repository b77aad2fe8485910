#pragma once

#include "com/model/Class/EventObjectClass.h"

#include <QColor>

// Fills of the wedges of a ring chart.
class ChartUtils
{
public:
    struct Fill
    {
        quint32 color; // 24-bit RGB
        double alpha; // 0 to 1

        QColor toColor() const
        {
            QColor c(QRgb(0xFF000000u | color));
            c.setAlphaF(float(alpha));
            return c;
        }
        friend bool operator==(const Fill &, const Fill &) = default;
    };

    // The day colour for a time from 06:00 to 17:59, the night colour for
    // any other time, both opaque; an entry without a title, or whose time
    // cannot be read, gets the empty colour at 0.6. The index is not used.
    static Fill pieChartSeries_fillFunc(const EventObjectClass &entry, int index, quint32 dayColor,
        quint32 nightColor, quint32 emptyColor);

    // The hour of the day (0 to 23) of "9:30 PM", "21:30" or "7"; -1 when
    // the text is no time.
    static int hourOfDay(const QString &time);
};
