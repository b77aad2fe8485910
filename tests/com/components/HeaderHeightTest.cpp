/*
 * Feeds a table of stage sizes, device types, density names and dpi values to HeaderHeight::of and
 * compares the pixel height it returns with the expected one. A separate test does the same for
 * the tool bar height derived from a header height.
 */
#include "com/components/HeaderHeight.h"

#include <gtest/gtest.h>

namespace {

struct HeightCase
{
    const char *what;
    QSize stage;
    const char *deviceType;
    const char *deviceRes;
    qreal dpi;
    // Whole pixels. The portrait phone's 76 on a 1000 pixel stage is a share of 7.6 percent, so
    // the 800 pixel stage of the last row gives 60.8, which becomes 61.
    int expected;
};

// Stages of 1000 pixels' height make the share readable in the pixels.
const HeightCase CASES[] {
    { "landscape tablet, VERY_VERY_HIGH", { 1600, 1000 }, "TABLET", "VERY_VERY_HIGH", 320, 120 },
    { "landscape tablet, VERY_VERY_HIGH wins over 160 dpi", { 1600, 1000 }, "TABLET",
        "VERY_VERY_HIGH", 160, 120 },
    { "landscape tablet, 160 dpi", { 1600, 1000 }, "TABLET", "MEDIUM", 160, 100 },
    { "landscape tablet, 199 dpi is still the 160 class", { 1600, 1000 }, "TABLET", "MEDIUM", 199,
        100 },
    { "landscape tablet, otherwise", { 1600, 1000 }, "TABLET", "HIGH", 240, 135 },
    { "landscape phone, VERY_VERY_HIGH", { 1600, 1000 }, "PHONE", "VERY_VERY_HIGH", 480, 125 },
    { "landscape phone, 160 dpi", { 1600, 1000 }, "PHONE", "LOW", 160, 125 },
    { "landscape phone, otherwise", { 1600, 1000 }, "PHONE", "LOW", 240, 140 },
    { "portrait tablet, 160 dpi", { 600, 1000 }, "TABLET", "MEDIUM", 160, 62 },
    { "portrait tablet, otherwise", { 600, 1000 }, "TABLET", "VERY_VERY_HIGH", 320, 72 },
    { "portrait phone, 160 dpi", { 600, 1000 }, "PHONE", "MEDIUM", 160, 70 },
    { "portrait phone, otherwise", { 600, 1000 }, "PHONE", "VERY_VERY_HIGH", 480, 76 },
    { "a device type not yet set counts as a phone", { 600, 1000 }, "", "HIGH", 240, 76 },
    { "rounded to the nearest pixel", { 480, 800 }, "PHONE", "LOW", 240, 61 },
};

TEST(HeaderHeightTest, ShareOfTheStageHeightByOrientationTypeAndDensity)
{
    for (const HeightCase &c : CASES) {
        // EXPECT, not ASSERT, lets the remaining rows run after a mismatch.
        EXPECT_EQ(HeaderHeight::of(c.stage, QString::fromLatin1(c.deviceType),
                      QString::fromLatin1(c.deviceRes), c.dpi),
            c.expected)
            << c.what;
    }
}

TEST(HeaderHeightTest, TheNoteToolBarGetsNineTenths)
{
    EXPECT_EQ(HeaderHeight::noteToolBar(70), 63);
    // Nine tenths of 61 is 54.9, so 55 holds only when the result is rounded and not cut off.
    EXPECT_EQ(HeaderHeight::noteToolBar(61), 55);
}

} // namespace
