/*
 * Chooses the colour and opacity of a chart wedge from an entry's title and the hour in its time
 * text. The hour is parsed first, with -1 standing for unreadable text, and that value leads to
 * the same faint fill as a missing title.
 */
#include "com/utils/ChartUtils.h"

#include <QRegularExpression>

namespace {
constexpr double EMPTY_ALPHA = 0.6;
}

int ChartUtils::hourOfDay(const QString &time)
{
    const QString text = time.trimmed();
    const QString hourPart = text.section(QLatin1Char(':'), 0, 0).trimmed();
    static const QRegularExpression digits(QStringLiteral("^\\d{1,2}$"));
    // A bare hour may carry its half after a blank ("7 PM").
    QString hourText = hourPart;
    if (!text.contains(QLatin1Char(':')))
        hourText = hourPart.section(QLatin1Char(' '), 0, 0);
    if (!digits.match(hourText).hasMatch())
        return -1;
    const int hour = hourText.toInt();
    const QString upper = text.toUpper();
    const bool pm = upper.contains(QLatin1String("PM"));
    const bool am = upper.contains(QLatin1String("AM"));
    if (pm || am) {
        // With a marker only 1 to 12 are hours, so "13 PM" gives -1. "9:30 PM" becomes 9 + 12 =
        // 21, and "12:15 AM" becomes 12 % 12 = 0.
        if (hour < 1 || hour > 12)
            return -1;
        // 12 AM is the hour after midnight, 12 PM the hour after noon.
        return (hour % 12) + (pm ? 12 : 0);
    }
    return hour <= 23 ? hour : -1;
}

ChartUtils::Fill ChartUtils::pieChartSeries_fillFunc(const EventObjectClass &entry, int index,
    quint32 dayColor, quint32 nightColor, quint32 emptyColor)
{
    Q_UNUSED(index);
    if (entry.eTitle.isEmpty())
        return { emptyColor, EMPTY_ALPHA };
    const int hour = hourOfDay(entry.eTime);
    if (hour < 0)
        return { emptyColor, EMPTY_ALPHA };
    return { hour >= 6 && hour <= 17 ? dayColor : nightColor, 1.0 };
}
