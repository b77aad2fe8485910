#pragma once

#include "com/model/icon/IconCatalogue.h"

// The marks of cards, list rows and small controls: LDPI on "LOW" and
// "MEDIUM", HDPI on "HIGH" and "VERY_HIGH", XXHDPI otherwise.
class CardIconModel : public SingleIconCatalogue<CardIconModel>
{
public:
    static const IconCatalogueDefinition DEFINITION;

    // Only getInstance() succeeds; see SingleIconCatalogue.
    explicit CardIconModel(const Token *token);

    // The XXHDPI "User_Pic", held at every density class; drawn at its first
    // use or by the helper threads.
    const QImage &user_Pic_320_xx() const { return picture(QLatin1StringView("user_Pic_320_xx")); }
};
