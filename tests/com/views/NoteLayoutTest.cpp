/*
 * Pins the sizes the note screen's layout is built from: margins, gaps and bar heights by density
 * class and orientation. The first tests ask the single rules for their values, and the last asks
 * for the combined metrics, which must agree with them. Sizes go in as plain numbers, so no widget
 * is needed.
 */
#include "com/views/NoteLayout.h"

#include <gtest/gtest.h>

namespace {

const QSize kPortrait { 720, 1280 };
const QSize kLandscape { 1280, 720 };

struct DensityCase
{
    const char *deviceRes;
    int busy;
    int landscapeMargin;
    int portraitMargin;
    int rowGap;
    int scrollerInset;
};

// LOW has margins, gap and inset of its own; the other classes differ in the busy size alone.
const DensityCase DENSITIES[] {
    { "LOW", 36, 40, 4, 20, 5 },
    { "MEDIUM", 44, 100, 10, 6, 0 },
    { "HIGH", 48, 100, 10, 6, 0 },
    { "VERY_HIGH", 54, 100, 10, 6, 0 },
    { "VERY_VERY_HIGH", 62, 100, 10, 6, 0 },
};

TEST(NoteLayoutTest, MeasuresByDensityClassAndOrientation)
{
    for (const DensityCase &c : DENSITIES) {
        const QString res = QString::fromLatin1(c.deviceRes);
        EXPECT_EQ(NoteLayout::busyIndicatorSize(res), c.busy) << c.deviceRes;
        EXPECT_EQ(NoteLayout::listSideMargin(kLandscape, res), c.landscapeMargin) << c.deviceRes;
        EXPECT_EQ(NoteLayout::listSideMargin(kPortrait, res), c.portraitMargin) << c.deviceRes;
        EXPECT_EQ(NoteLayout::rowGap(res), c.rowGap) << c.deviceRes;
        EXPECT_EQ(NoteLayout::scrollerSideInset(res), c.scrollerInset) << c.deviceRes;
    }
}

TEST(NoteLayoutTest, ASquareStageIsPortrait)
{
    EXPECT_FALSE(NoteLayout::isLandscape({ 800, 800 }));
    EXPECT_EQ(NoteLayout::listSideMargin({ 800, 800 }, "LOW"), 4);
    // One pixel more width than height is enough to switch the margin from 4 to 40.
    EXPECT_TRUE(NoteLayout::isLandscape({ 801, 800 }));
    EXPECT_EQ(NoteLayout::listSideMargin({ 801, 800 }, "LOW"), 40);
}

TEST(NoteLayoutTest, ContentColumnStartsBelowTheToolBarOrBelowTheHeaderInReminder)
{
    // Both results lie 8 pixels below an edge: 171 + 8 = 179 and 90 + 8 = 98.
    EXPECT_EQ(NoteLayout::contentTop(90, 171, false), 179);
    EXPECT_EQ(NoteLayout::contentTop(90, 171, true), 98);
}

TEST(NoteLayoutTest, MetricsTakeTheSharedHeaderRule)
{
    // 1000 pixels high: the share reads in the pixels.
    const NoteLayout::Metrics land
        = NoteLayout::of({ 1600, 1000 }, "TABLET", "VERY_VERY_HIGH", 320);
    EXPECT_TRUE(land.landscape);
    // 120 is 12 percent of the 1000 pixel height, and the tool bar is nine tenths of the header:
    // 108.
    EXPECT_EQ(land.headerHeight, 120);
    EXPECT_EQ(land.toolBarHeight, 108);
    EXPECT_EQ(land.listSideMargin, 100);

    const NoteLayout::Metrics port = NoteLayout::of({ 600, 1000 }, "PHONE", "LOW", 160);
    EXPECT_FALSE(port.landscape);
    // Here the header takes 7 percent, 70 pixels, and nine tenths of that is 63.
    EXPECT_EQ(port.headerHeight, 70);
    EXPECT_EQ(port.toolBarHeight, 63);
    EXPECT_EQ(port.listSideMargin, 4);
    EXPECT_EQ(port.rowGap, 20);
    EXPECT_EQ(port.scrollerSideInset, 5);
}

} // namespace
