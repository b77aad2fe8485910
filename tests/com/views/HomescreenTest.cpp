#include "com/views/Homescreen.h"

#include <gtest/gtest.h>

namespace {

struct FractionCase
{
    const char *name;
    bool landscape;
    bool tablet;
    const char *density;
    double dpi;
    double fraction;
};

void PrintTo(const FractionCase &c, std::ostream *os)
{
    *os << c.name;
}

class HeaderFraction : public ::testing::TestWithParam<FractionCase>
{
};

TEST_P(HeaderFraction, FollowsOrientationDeviceAndDensity)
{
    const FractionCase &c = GetParam();
    EXPECT_DOUBLE_EQ(
        Homescreen::headerFraction(c.landscape, c.tablet, c.density, c.dpi), c.fraction);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeaderFraction,
    ::testing::Values(
        FractionCase { "TabletLandscapeLargest", true, true, "VERY_VERY_HIGH", 320, 0.12 },
        FractionCase { "TabletLandscapeMediumDpi", true, true, "MEDIUM", 160, 0.1 },
        FractionCase { "TabletLandscapeOther", true, true, "HIGH", 240, 0.135 },
        FractionCase { "PhoneLandscapeLargest", true, false, "VERY_VERY_HIGH", 480, 0.125 },
        FractionCase { "PhoneLandscapeMediumDpi", true, false, "LOW", 160, 0.125 },
        FractionCase { "PhoneLandscapeOther", true, false, "LOW", 240, 0.14 },
        FractionCase { "TabletPortraitMediumDpi", false, true, "MEDIUM", 160, 0.062 },
        FractionCase { "TabletPortraitOther", false, true, "VERY_VERY_HIGH", 320, 0.072 },
        FractionCase { "PhonePortraitMediumDpi", false, false, "LOW", 160, 0.07 },
        FractionCase { "PhonePortraitOther", false, false, "VERY_VERY_HIGH", 480, 0.076 }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
