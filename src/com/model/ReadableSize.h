#pragma once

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
};
