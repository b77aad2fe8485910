#include "ui/FontFallbacks.h"

#include <QFont>
#include <QFontMetricsF>
#include <fontconfig/fontconfig.h>

bool FontFallbacks::readConfiguration()
{
    return FcInit() == FcTrue;
}

void FontFallbacks::prepare(const QStringList &families)
{
    for (const QString &family : families) {
        // A font of its own: a copy of the application's would share its
        // engine data with the UI thread.
        QFont font(family);
        font.setPixelSize(12);
        // Any measure loads the font, and a family Qt cannot open through
        // its fallbacks; the size is not part of what Qt keeps.
        QFontMetricsF(font).ascent();
    }
}
