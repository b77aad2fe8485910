#pragma once

#include "com/components/popups/PopupStackBinding.h"
#include "com/model/ResolutionManager.h"
#include "ui/DeviceProfile.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QTest>
#include <memory>

// The window the end-to-end runs drive: a phone's stage, its pop-ups bound
// to the pop-up stack, the density of that phone, and a placeholder of the
// named screen (home unless said) below whatever the run opens, held
// upright or turned. None when the window never showed.
inline std::unique_ptr<Stage> shownPhoneStage(
    const QString &profileName = QStringLiteral("phone-high"),
    const QString &screenBelow = QStringLiteral("Homescreen"),
    Qt::Orientation orientation = Qt::Vertical)
{
    const DeviceProfile profile = DeviceProfile::byName(profileName);
    auto stage = std::make_unique<Stage>(profile);
    stage->setOrientation(orientation);
    PopupStackBinding::bind(*stage);
    ResolutionManager resolution(profile);
    stage->screens()->pushScreen([screenBelow] { return new PlaceholderScreen(screenBelow); });
    stage->show();
    if (!QTest::qWaitForWindowExposed(stage.get()))
        return nullptr;
    return stage;
}
