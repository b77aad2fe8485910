#pragma once

#include "com/model/icon/IconCatalogue.h"

// The buttons of headers, tool bars and dialogs and the app's logo: LDPI on
// "LOW" and "MEDIUM", HDPI on "HIGH", XHDPI on "VERY_HIGH" (the HDPI pictures
// but for "ListenIn" and "TovraIcon"), XXHDPI otherwise.
class HeaderIconModel : public SingleIconCatalogue<HeaderIconModel>
{
public:
    static const IconCatalogueDefinition DEFINITION;

    // Only getInstance() succeeds; see SingleIconCatalogue.
    explicit HeaderIconModel(const Token *token);

    // Held at every density class; each is drawn at its first use or by the
    // helper threads.
    const QImage &news() const { return picture(QLatin1StringView("news")); } // news clues
    // Related-search and web clues.
    const QImage &rltdSearch() const { return picture(QLatin1StringView("rltdSearch")); }
    // "Share" of LDPI, HDPI and XXHDPI.
    const QImage &share_160() const { return picture(QLatin1StringView("share_160")); }
    const QImage &share_240_h() const { return picture(QLatin1StringView("share_240_h")); }
    const QImage &share_320_xx() const { return picture(QLatin1StringView("share_320_xx")); }
    // The large logo of the sign-in and Dropbox dialogs, 114, 128, 192 or
    // 256 pixels wide (any other width: 128). Held too, but drawn at its
    // first use or by the helper threads: no first screen shows it.
    const QImage &largeLogo(int width) const;
};
