#pragma once

#include "com/model/ResolutionManager.h"

#include <QString>

// The smallest sizes a user can read and hit on the smallest screens
// ("LOW"), for the texts and touch targets whose sizes nothing else sets.
// The size tables of the screens take their "LOW" rows up to these.
struct ReadableSize
{
    // A text's pixel size.
    static constexpr int LOW_TEXT_PX = 12;
    // A button's or a tapped row's width and height, at the baseline density
    // the "LOW" tables are drawn for (a pixel per density-independent pixel).
    static constexpr int LOW_TARGET_PX = 48;

    // A plain text's pixel size on each density class: LOW_TEXT_PX grown
    // with the class's screens, as the month rows' texts grow, so a label
    // no table sizes does not shrink to a speck on a large phone.
    static int textPxFor(const QString &density)
    {
        if (density == ResolutionManager::VERY_VERY_HIGH)
            return 28;
        if (density == ResolutionManager::VERY_HIGH)
            return 22;
        if (density == ResolutionManager::HIGH)
            return 16;
        if (density == ResolutionManager::MEDIUM)
            return 14;
        return LOW_TEXT_PX;
    }
};
