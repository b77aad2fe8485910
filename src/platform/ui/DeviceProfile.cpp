#include "ui/DeviceProfile.h"

DeviceProfile DeviceProfile::desktop()
{
    // The smallest phone the layouts are drawn for; the desktop screen's own
    // density would make a phone-sized window a tablet by its inches.
    return profiles().first();
}

QList<DeviceProfile> DeviceProfile::profiles()
{
    return {
        // At most 960 by 960 pixels: "LOW" whatever the density.
        { QStringLiteral("phone-low"), QSize(480, 800), 240 },
        // Wider than 960, at most 1300: the density decides.
        { QStringLiteral("phone-high"), QSize(600, 1024), 240 },
        { QStringLiteral("phone-very-high"), QSize(720, 1280), 320 },
        // Above 1300 pixels: "VERY_VERY_HIGH".
        { QStringLiteral("phone-very-very-high"), QSize(1080, 1920), 480 },
        // A 10-inch diagonal at 160 dpi: "MEDIUM", a tablet.
        { QStringLiteral("tablet-medium"), QSize(800, 1280), 160 },
    };
}

DeviceProfile DeviceProfile::byName(const QString &name)
{
    if (name == QLatin1String("desktop"))
        return desktop();
    for (const DeviceProfile &p : profiles()) {
        if (p.name == name)
            return p;
    }
    return {};
}
