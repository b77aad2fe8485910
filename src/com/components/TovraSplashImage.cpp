/*
 * Maps a screen's pixel size to a size class and that class to a packaged picture.
 */
#include "com/components/TovraSplashImage.h"

TovraSplashImage::Size TovraSplashImage::chooseSize(int x, int y)
{
    if (x <= 860 && y <= 860)
        return Size::Small;
    if (x > 1300 || y > 1300)
        return Size::Large;
    // Reached when neither side passes 1300 but at least one passes 860, such as 800 by 1200.
    return Size::Medium;
}

QString TovraSplashImage::getSplashImage(int x, int y)
{
    return imagePath(chooseSize(x, y));
}

QString TovraSplashImage::imagePath(Size size)
{
    switch (size) {
    case Size::Small:
        return QStringLiteral(":/splash/lowRes_homeBanner.png");
    case Size::Medium:
        return QStringLiteral(":/splash/homeBanner_low.png");
    case Size::Large:
        break;
    }
    return QStringLiteral(":/splash/homeBanner_high.png");
}
