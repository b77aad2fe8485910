/*
 * Tests how a chart wedge gets its colour and opacity from an entry's time and title. Each test
 * builds an entry, passes it to pieChartSeries_fillFunc with three distinct colours, and compares
 * the returned Fill; the last one turns a Fill into a QColor.
 */
#include "com/utils/ChartUtils.h"

#include <gtest/gtest.h>

namespace {

constexpr quint32 DAY = 0x112233;
constexpr quint32 NIGHT = 0x445566;
constexpr quint32 EMPTY = 0xFFFFFF;

// The default title is not empty, so an entry made from a time alone counts as filled in.
EventObjectClass entry(const QString &time, const QString &title = QStringLiteral("selected"))
{
    EventObjectClass e;
    e.eTime = time;
    e.eTitle = title;
    return e;
}

struct FillCase
{
    const char *time;
    const char *title;
    quint32 color;
    double alpha;
};

TEST(ChartUtilsTest, WedgeFillFollowsTheTimeOfDay)
{
    // Times are judged on the 24-hour clock: 12:30 PM is 12:30 and so day, 12:30 AM is 0:30 and so
    // night. With AM or PM the hour must be 1 to 12, which is why 13:00 PM and 0:30 AM are
    // unreadable although 0:15 alone is not.
    const FillCase cases[] = {
        // 06:00 to 17:59 is day, in either form.
        { "5:59 PM", "x", DAY, 1.0 },
        { "17:59", "x", DAY, 1.0 },
        { "12:30 PM", "x", DAY, 1.0 },
        { "6:00 AM", "x", DAY, 1.0 },
        { "6", "x", DAY, 1.0 },
        { "12", "x", DAY, 1.0 },
        { "6:00 PM", "x", NIGHT, 1.0 },
        { "18:00", "x", NIGHT, 1.0 },
        { "12:30 AM", "x", NIGHT, 1.0 },
        { "5:00", "x", NIGHT, 1.0 },
        { "5", "x", NIGHT, 1.0 },
        { "0:15", "x", NIGHT, 1.0 },
        { " 9:30pm ", "x", NIGHT, 1.0 },
        // No title, or a time that cannot be read: the empty colour, faded.
        { "9:30 AM", "", EMPTY, 0.6 },
        { "", "x", EMPTY, 0.6 },
        { "noon", "x", EMPTY, 0.6 },
        { "24:00", "x", EMPTY, 0.6 },
        { "13:00 PM", "x", EMPTY, 0.6 },
        { "0:30 AM", "x", EMPTY, 0.6 },
    };
    for (const FillCase &c : cases) {
        const ChartUtils::Fill fill = ChartUtils::pieChartSeries_fillFunc(
            entry(QString::fromLatin1(c.time), QString::fromLatin1(c.title)), 0, DAY, NIGHT, EMPTY);
        EXPECT_EQ(fill.color, c.color) << c.time << " / " << c.title;
        EXPECT_DOUBLE_EQ(fill.alpha, c.alpha) << c.time << " / " << c.title;
    }
}

TEST(ChartUtilsTest, TheWedgeIndexDoesNotChangeTheFill)
{
    for (int index : { 0, 5, 11, 99 }) {
        EXPECT_EQ(ChartUtils::pieChartSeries_fillFunc(entry("9"), index, DAY, NIGHT, EMPTY),
            (ChartUtils::Fill { DAY, 1.0 }));
        EXPECT_EQ(ChartUtils::pieChartSeries_fillFunc(entry("9", ""), index, DAY, NIGHT, EMPTY),
            (ChartUtils::Fill { EMPTY, 0.6 }));
    }
}

TEST(ChartUtilsTest, FillBecomesAColourWithItsOpacity)
{
    const QColor faded = ChartUtils::Fill { 0xFF9102, 0.6 }.toColor();
    EXPECT_EQ(faded.rgb() & 0xFFFFFFu, 0xFF9102u);
    // QColor stores alpha as an integer, so 0.6 is compared with a tolerance.
    EXPECT_NEAR(faded.alphaF(), 0.6, 0.01);
    EXPECT_EQ(ChartUtils::Fill({ 0xFFFFFF, 1.0 }).toColor().alpha(), 255);
}

} // namespace
