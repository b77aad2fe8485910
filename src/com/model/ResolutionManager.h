#pragma once

#include "ui/DeviceProfile.h"

#include <QString>

// The density class and the device type of the screen. The class is worked
// out once, when the manager is made, and written into AppModel.deviceRes;
// every screen picks its fonts, sizes and icons by it.
class ResolutionManager
{
public:
    static constexpr QLatin1StringView LOW { "LOW" };
    static constexpr QLatin1StringView MEDIUM { "MEDIUM" };
    static constexpr QLatin1StringView HIGH { "HIGH" };
    static constexpr QLatin1StringView VERY_HIGH { "VERY_HIGH" };
    static constexpr QLatin1StringView VERY_VERY_HIGH { "VERY_VERY_HIGH" };
    static constexpr QLatin1StringView PHONE { "PHONE" };
    static constexpr QLatin1StringView TABLET { "TABLET" };

    // The current stage's screen.
    ResolutionManager();
    explicit ResolutionManager(const DeviceProfile &screen);

    QString densityClass() const { return m_densityClass; }
    // "TABLET" from a diagonal of 6.25 inches up, else "PHONE".
    QString getDeviceType() const;

    // Dots per inch first, then the pixel size overrides: above 1300 pixels
    // either way is always the largest class, up to 960 by 960 the smallest.
    static QString densityClassFor(qreal dpi, int x, int y);
    static QString deviceTypeFor(qreal dpi, int x, int y);

private:
    DeviceProfile m_screen;
    QString m_densityClass;
};
