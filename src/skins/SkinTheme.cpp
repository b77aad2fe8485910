/*
 * Shifts a resting colour with the theme's chrome; under the default chrome, grey (217, 217, 217)
 * becomes (224, 232, 240).
 */
#include "skins/SkinTheme.h"

#include <algorithm>

QColor SkinTheme::tint(const QColor &resting) const
{
    const QColor neutral = QColor::fromRgb(NEUTRAL_CHROME);
    // Clamped because QColor is invalid outside 0 to 255: white shifted by 7 would reach 262.
    const auto shift
        = [](int channel, int from, int to) { return std::clamp(channel + to - from, 0, 255); };
    return QColor(shift(resting.red(), neutral.red(), chromeColor.red()),
        shift(resting.green(), neutral.green(), chromeColor.green()),
        shift(resting.blue(), neutral.blue(), chromeColor.blue()), resting.alpha());
}
