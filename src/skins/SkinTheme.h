#pragma once

#include <QColor>

// The two theme colours skins take: the chrome (base) colour that tints a
// skin's parts and the symbol colour of check marks and dots.
struct SkinTheme
{
    // The chrome the skins' resting colours are drawn for: with it, a tinted
    // part keeps its own colours.
    static constexpr QRgb NEUTRAL_CHROME = 0xFFCCCCCC;

    QColor chromeColor { 0xD3, 0xDB, 0xE3 };
    QColor symbolColor { 0x1C, 0x6F, 0xB8 };

    // A part's colour under this theme's chrome: each channel moves by the
    // chrome's distance from the neutral one, so shading within a part stays.
    QColor tint(const QColor &resting) const;
};
