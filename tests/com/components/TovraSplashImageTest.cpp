/*
 * Checks that the splash picture is chosen by pixel size alone, and that the picture for each size
 * can be loaded.
 */
#include "com/components/TovraSplashImage.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using Size = TovraSplashImage::Size;

struct SplashCase
{
    const char *name;
    int x, y;
    Size size;
};

class SplashChoice : public testing::TestWithParam<SplashCase>
{
};

TEST_P(SplashChoice, ByPixelSizeAlone)
{
    const SplashCase &c = GetParam();
    EXPECT_EQ(TovraSplashImage::chooseSize(c.x, c.y), c.size);
}

// The limits are inclusive and the longer side decides: 860 x 860 is still Small, 480 x 861 is
// Medium, and 1301 on either side gives Large.
INSTANTIATE_TEST_SUITE_P(Edges, SplashChoice,
    testing::Values(SplashCase { "Exactly860", 860, 860, Size::Small },
        SplashCase { "Small", 480, 800, Size::Small },
        SplashCase { "OneSideAbove860", 480, 861, Size::Medium },
        SplashCase { "Exactly1300", 800, 1300, Size::Medium },
        SplashCase { "HeightAbove1300", 800, 1301, Size::Large },
        SplashCase { "WidthAbove1300", 1301, 800, Size::Large }),
    [](const auto &row) { return std::string(row.param.name); });

TEST(TovraSplashImageTest, EveryPictureIsPackaged)
{
    for (Size s : { Size::Small, Size::Medium, Size::Large }) {
        const QImage image(TovraSplashImage::imagePath(s));
        // QImage does not throw on a missing or unreadable file but stays null, so this is the
        // test for loading.
        EXPECT_FALSE(image.isNull()) << TovraSplashImage::imagePath(s).toStdString();
    }
    const QImage small(TovraSplashImage::imagePath(Size::Small));
    const QImage large(TovraSplashImage::imagePath(Size::Large));
    EXPECT_LT(small.width(), large.width());
}

} // namespace
