#pragma once

#include <QString>

// Picks one of the three packaged splash pictures by the screen's pixel size
// alone.
class TovraSplashImage
{
public:
    enum class Size { Small, Medium, Large };

    // At most 860 by 860 pixels: small; above 1300 either way: large;
    // otherwise medium.
    static Size chooseSize(int x, int y);
    // The packaged picture for the screen, as a resource path.
    static QString getSplashImage(int x, int y);
    static QString imagePath(Size size);
};
