#pragma once

#include "com/model/icon/IconCatalogue.h"

// The pictures of shelf rows (notebooks, places) and of the create-note and
// attach-to-note rows of the choosers: LDPI on "LOW" and "MEDIUM", then HDPI,
// XHDPI, and XXHDPI for "VERY_VERY_HIGH" and any other text.
class ShelveIconModel : public SingleIconCatalogue<ShelveIconModel>
{
public:
    static const IconCatalogueDefinition DEFINITION;

    // Only getInstance() succeeds; see SingleIconCatalogue.
    explicit ShelveIconModel(const Token *token);
};
