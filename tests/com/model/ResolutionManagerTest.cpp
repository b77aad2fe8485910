/*
 * Checks the two classifications made from a screen's density and pixel size: a density class and
 * a phone or tablet type. Tables of edge values drive the two static functions directly. The last
 * test builds a whole ResolutionManager and looks for the results in AppModel and in
 * getDeviceType.
 */
#include "com/model/ResolutionManager.h"

#include "com/model/AppModel.h"

#include <gtest/gtest.h>

namespace {

struct DensityCase
{
    const char *name;
    qreal dpi;
    int x, y;
    const char *densityClass;
};

class DensityClass : public testing::TestWithParam<DensityCase>
{
};

TEST_P(DensityClass, DotsPerInchThenPixelSize)
{
    const DensityCase &c = GetParam();
    EXPECT_EQ(ResolutionManager::densityClassFor(c.dpi, c.x, c.y), c.densityClass);
}

// At 800 by 1280 the steps fall at 200, 280 and just above 360 dpi, with 200 and 280 belonging to
// the upper class and 360 to the lower. Size goes first: 480 dpi at 960 by 960 is still LOW, yet
// one pixel more in width lifts 199 dpi to MEDIUM.
INSTANTIATE_TEST_SUITE_P(Edges, DensityClass,
    testing::Values(
        // Between 960 and 1300 pixels the density decides.
        DensityCase { "Dpi199", 199, 800, 1280, "MEDIUM" },
        DensityCase { "Dpi200", 200, 800, 1280, "HIGH" },
        DensityCase { "Dpi279", 279, 800, 1280, "HIGH" },
        DensityCase { "Dpi280", 280, 800, 1280, "VERY_HIGH" },
        DensityCase { "Dpi360", 360, 800, 1280, "VERY_HIGH" },
        DensityCase { "Dpi361", 361, 800, 1280, "VERY_VERY_HIGH" },
        DensityCase { "OnlyWidthAbove960", 199, 961, 600, "MEDIUM" },
        // Up to 960 by 960: the smallest class at any density.
        DensityCase { "Exactly960By960", 480, 960, 960, "LOW" },
        DensityCase { "SmallAtLowDpi", 120, 480, 800, "LOW" },
        // Above 1300 either way: the largest class at any density.
        DensityCase { "Exactly1300", 160, 800, 1300, "MEDIUM" },
        DensityCase { "HeightAbove1300", 120, 800, 1301, "VERY_VERY_HIGH" },
        DensityCase { "WidthAbove1300", 240, 1301, 800, "VERY_VERY_HIGH" }),
    [](const auto &row) { return std::string(row.param.name); });

struct TypeCase
{
    const char *name;
    qreal dpi;
    int x, y;
    const char *type;
};

class DeviceType : public testing::TestWithParam<TypeCase>
{
};

TEST_P(DeviceType, ByDiagonalInInches)
{
    const TypeCase &c = GetParam();
    EXPECT_EQ(ResolutionManager::deviceTypeFor(c.dpi, c.x, c.y), c.type);
}

// The diagonal in pixels is divided by the dpi. For 600 by 800 it is 1000 pixels, so 160 dpi gives
// 6.25 inches, which already counts as a tablet, and 161 dpi gives about 6.21, a phone.
INSTANTIATE_TEST_SUITE_P(Edges, DeviceType,
    testing::Values(
        // 3.75 by 5 inches: a diagonal of exactly 6.25.
        TypeCase { "Exactly625", 160, 600, 800, "TABLET" },
        TypeCase { "JustBelow", 161, 600, 800, "PHONE" },
        TypeCase { "Phone", 320, 720, 1280, "PHONE" },
        TypeCase { "TenInch", 160, 800, 1280, "TABLET" }),
    [](const auto &row) { return std::string(row.param.name); });

TEST(ResolutionManagerTest, WritesTheClassOfItsScreenIntoAppModel)
{
    AppModel &model = AppModel::getInstance();
    // Must be read before the manager is built, because the constructor overwrites this shared
    // value.
    const QString saved = model.deviceRes;
    // 1280 lies between the size limits and 160 is under 200 dpi, hence MEDIUM; the diagonal of
    // about 9.4 inches makes it a TABLET.
    const ResolutionManager manager(DeviceProfile { "tablet", QSize(800, 1280), 160 });
    EXPECT_EQ(model.deviceRes, "MEDIUM");
    EXPECT_EQ(manager.getDeviceType(), "TABLET");
    model.deviceRes = saved;
}

} // namespace
