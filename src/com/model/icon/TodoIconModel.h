#pragma once

#include "com/model/icon/IconCatalogue.h"

// The pictures of the 21 to-do categories, keyed by category name ("Others"
// for category 1): XXHDPI on "VERY_VERY_HIGH", HDPI on every other text.
class TodoIconModel : public SingleIconCatalogue<TodoIconModel>
{
public:
    static const IconCatalogueDefinition DEFINITION;

    // Only getInstance() succeeds; see SingleIconCatalogue.
    explicit TodoIconModel(const Token *token);
};
