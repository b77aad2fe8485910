#pragma once

#include "com/model/icon/IconCatalogue.h"

// The pictures of the navigation and option drop-down menus and small marks:
// LDPI on "LOW" and "MEDIUM", then HDPI, XHDPI, and XXHDPI for
// "VERY_VERY_HIGH" and any other text. "HIGH" and "VERY_HIGH" keep both of
// their sets.
class DDIconModel : public SingleIconCatalogue<DDIconModel>
{
public:
    static const IconCatalogueDefinition DEFINITION;

    // Only getInstance() succeeds; see SingleIconCatalogue.
    explicit DDIconModel(const Token *token);

    // The play marks, held at every density class. Picture and video cards
    // pick one themselves; "Play" serves only the first two. Each is drawn
    // at its first use or by the helper threads.
    const QImage &play160() const { return picture(QLatin1StringView("play160")); }
    const QImage &play240() const { return picture(QLatin1StringView("play240")); }
    const QImage &play320() const { return picture(QLatin1StringView("play320")); }
};
