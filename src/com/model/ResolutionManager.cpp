/*
 * Sorts a screen into a density class and a phone or tablet type. Constructing a manager publishes
 * its class in the AppModel singleton, so the one made last decides what readers there find.
 */
#include "com/model/ResolutionManager.h"

#include "com/model/AppModel.h"
#include "ui/Stage.h"

#include <cmath>

ResolutionManager::ResolutionManager()
    : ResolutionManager(Stage::currentProfile())
{
}

ResolutionManager::ResolutionManager(const DeviceProfile &screen)
    : m_screen(screen)
    , m_densityClass(densityClassFor(screen.dpi, screen.size.width(), screen.size.height()))
{
    AppModel::getInstance().deviceRes = m_densityClass;
}

QString ResolutionManager::getDeviceType() const
{
    return deviceTypeFor(m_screen.dpi, m_screen.size.width(), m_screen.size.height());
}

QString ResolutionManager::densityClassFor(qreal dpi, int x, int y)
{
    QLatin1StringView byDpi;
    if (dpi < 200)
        byDpi = MEDIUM;
    else if (dpi < 280)
        byDpi = HIGH;
    else if (dpi <= 360)
        byDpi = VERY_HIGH;
    else
        byDpi = VERY_VERY_HIGH;

    // At 240 dpi, 800 by 480 ends as LOW and 1280 by 720 as HIGH.
    if (x > 1300 || y > 1300)
        return VERY_VERY_HIGH;
    if (x <= 960 && y <= 960)
        return LOW;
    return byDpi;
}

QString ResolutionManager::deviceTypeFor(qreal dpi, int x, int y)
{
    // Without a positive dpi the division below has no meaning.
    if (dpi <= 0)
        return PHONE;
    const double diagonal = std::hypot(x / dpi, y / dpi);
    return diagonal >= 6.25 ? TABLET : PHONE;
}
