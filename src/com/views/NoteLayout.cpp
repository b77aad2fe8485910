/*
 * Computes the note screen's measures from the stage size and the device's density class, holding
 * no state of its own. The longer of() fills a Metrics from the single rules; the shorter one
 * takes the device values from AppModel and the current stage profile and passes them on.
 * contentTop() and busyIndicatorSize() are not part of Metrics and are called separately.
 */
#include "com/views/NoteLayout.h"

#include "com/components/HeaderHeight.h"
#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"
#include "ui/Stage.h"

namespace NoteLayout {

namespace {

bool isLow(const QString &deviceRes)
{
    return deviceRes == ResolutionManager::LOW;
}

} // namespace

bool isLandscape(const QSize &stageSize)
{
    // A square stage counts as portrait.
    return stageSize.width() > stageSize.height();
}

int listSideMargin(const QSize &stageSize, const QString &deviceRes)
{
    if (isLandscape(stageSize))
        return isLow(deviceRes) ? 40 : 100;
    return isLow(deviceRes) ? 4 : 10;
}

int contentTop(int headerBottom, int toolBarBottom, bool toolBarInReminder)
{
    // With a header ending at 60 and a tool bar ending at 110, the column starts at 118, or at 68
    // in the reminder state.
    return (toolBarInReminder ? headerBottom : toolBarBottom) + CONTENT_GAP;
}

int busyIndicatorSize(const QString &deviceRes)
{
    if (deviceRes == ResolutionManager::LOW)
        return 36;
    if (deviceRes == ResolutionManager::HIGH)
        return 48;
    if (deviceRes == ResolutionManager::VERY_HIGH)
        return 54;
    if (deviceRes == ResolutionManager::VERY_VERY_HIGH)
        return 62;
    // Also a class not yet worked out.
    return 44;
}

int rowGap(const QString &deviceRes)
{
    // The low class gets the wider gap here, 20 against 6, although its side margins are the
    // smaller ones.
    return isLow(deviceRes) ? 20 : ROW_GAP;
}

int scrollerSideInset(const QString &deviceRes)
{
    return isLow(deviceRes) ? 5 : 0;
}

Metrics of(const QSize &stageSize, const QString &deviceType, const QString &deviceRes, qreal dpi)
{
    Metrics m;
    m.landscape = isLandscape(stageSize);
    m.headerHeight = HeaderHeight::of(stageSize, deviceType, deviceRes, dpi);
    // Derived from the header height, so that must be set first.
    m.toolBarHeight = HeaderHeight::noteToolBar(m.headerHeight);
    m.listSideMargin = listSideMargin(stageSize, deviceRes);
    m.rowGap = rowGap(deviceRes);
    m.scrollerSideInset = scrollerSideInset(deviceRes);
    return m;
}

Metrics of(const QSize &stageSize)
{
    const AppModel &model = AppModel::getInstance();
    return of(stageSize, model.deviceType, model.deviceRes, Stage::currentProfile().dpi);
}

} // namespace NoteLayout
