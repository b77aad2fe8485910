#pragma once

#include "com/model/icon/IconCatalogue.h"

// Note tiles in the twelve note colours, the item-kind badges of notes, the
// quick-text bullet, the tag-chip marks, the home banner, the sample-note
// mark and the PDF logo. One set per density class: very-LDPI on "LOW",
// LDPI on "MEDIUM", HDPI, XHDPI, and XXHDPI for "VERY_VERY_HIGH" and any
// other text. "LOW" and "MEDIUM" keep both of their sets.
class IconModel : public SingleIconCatalogue<IconModel>
{
public:
    static const IconCatalogueDefinition DEFINITION;

    // Only getInstance() succeeds; see SingleIconCatalogue.
    explicit IconModel(const Token *token);
};
