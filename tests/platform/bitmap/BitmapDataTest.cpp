/*
 * Checks that pixels written to a BitmapData come back as 0xAARRGGBB values by whichever way they
 * went in: fill colour, single pixel, whole list or QImage. The alpha flag given at creation
 * decides whether the top byte is kept or forced to FF. Lists of the wrong length and empty sizes
 * are refused, and a null bitmap stands for the failure where one has to be returned.
 */
#include "bitmap/BitmapData.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

TEST(BitmapData, OpaqueBitmapReadsBackFullAlpha)
{
    BitmapData opaque(2, 1, false, 0x00123456);
    EXPECT_EQ(opaque.pixel(0, 0), 0xFF123456u);
    opaque.setPixel(1, 0, 0x10ABCDEF);
    EXPECT_EQ(opaque.pixel(1, 0), 0xFFABCDEFu);
    ASSERT_TRUE(opaque.setPixels({ 0x01020304, 0x00000000 }));
    EXPECT_EQ(opaque.pixels(), (std::vector<std::uint32_t> { 0xFF020304, 0xFF000000 }));

    BitmapData transparent(1, 1, true, 0x00123456);
    EXPECT_EQ(transparent.pixel(0, 0), 0x00123456u);
}

TEST(BitmapData, SetPixelsNeedsEveryPixel)
{
    BitmapData bitmap(2, 2, true, 0);
    EXPECT_FALSE(bitmap.setPixels({ 1, 2, 3 }));
    // The refused list leaves no partial write behind: the first three pixels are still 0.
    EXPECT_EQ(bitmap.pixels(), (std::vector<std::uint32_t>(4, 0)));
    EXPECT_TRUE(bitmap.setPixels({ 1, 2, 3, 4 }));
    // Pixels run row by row, so (0, 1) in a bitmap two wide is index 1 * 2 + 0, the third value.
    EXPECT_EQ(bitmap.pixel(0, 1), 3u);
    EXPECT_EQ(bitmap.scanLine(1)[1], 4u);
}

TEST(BitmapData, FromPixelsTakesExactlyEveryPixel)
{
    const BitmapData opaque = BitmapData::fromPixels(2, 1, false, { 0x01020304, 0x00000000 });
    EXPECT_FALSE(opaque.hasAlpha());
    EXPECT_EQ(opaque.pixels(), (std::vector<std::uint32_t> { 0xFF020304, 0xFF000000 }));
    const BitmapData clear = BitmapData::fromPixels(1, 2, true, { 0x01020304, 0x00000005 });
    EXPECT_EQ(clear.width(), 1);
    EXPECT_EQ(clear.height(), 2);
    EXPECT_EQ(clear.pixel(0, 1), 0x00000005u);
    EXPECT_TRUE(BitmapData::fromPixels(2, 2, true, { 1, 2, 3 }).isNull());
    EXPECT_TRUE(BitmapData::fromPixels(0, 0, true, {}).isNull());
}

TEST(BitmapData, EmptySizesAreNull)
{
    EXPECT_TRUE(BitmapData().isNull());
    EXPECT_TRUE(BitmapData(0, 5).isNull());
    EXPECT_EQ(BitmapData(-3, 5).width(), 0);
    EXPECT_TRUE(BitmapData::fromImage(QImage()).isNull());
}

TEST(BitmapData, ImageRoundTripKeepsPixelsAndAlphaChannel)
{
    QImage image(3, 2, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the comparison below covers all six.
    image.fill(0);
    image.setPixel(2, 1, 0x80FF0000);
    const BitmapData bitmap = BitmapData::fromImage(image);
    EXPECT_TRUE(bitmap.hasAlpha());
    EXPECT_EQ(bitmap.pixel(2, 1), 0x80FF0000u);
    EXPECT_EQ(bitmap.toImage(), image);

    QImage rgb(1, 1, QImage::Format_RGB888);
    rgb.setPixel(0, 0, 0xFF112233);
    const BitmapData opaque = BitmapData::fromImage(rgb);
    EXPECT_FALSE(opaque.hasAlpha());
    EXPECT_EQ(opaque.pixel(0, 0), 0xFF112233u);
}

} // namespace
