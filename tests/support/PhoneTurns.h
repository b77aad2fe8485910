#pragma once

// Two phones taking turns in one test process (see AppOnInstall): what the
// running app had open goes first, the phone put away goes out of coverage
// (its link to the server is down, so the server keeps what it pushes
// meanwhile), then the other phone's app starts.

#include "com/model/AppModel.h"
#include "support/AppOnInstall.h"
#include "support/AppSignIn.h"
#include "support/AsyncDrain.h"
#include "ui/Popup.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace PhoneTurns {

inline void deferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Every pop-up closed, back to the first screen.
inline void leaveScreens(Stage &stage)
{
    AppModel &model = AppModel::getInstance();
    while (QWidget *top = model.topPopup()) {
        if (auto *popup = qobject_cast<Popup *>(top))
            popup->close();
        if (model.topPopup() == top)
            model.removePopup(top);
    }
    stage.screens()->popToFirstScreen();
    QTest::qWait(50);
    deferredDeletes();
}

// `phone`'s turn; `away` goes out of coverage.
inline void switchTo(Stage &stage, AppOnInstall &phone, AppOnInstall &away, int timeoutMs)
{
    leaveScreens(stage);
    ASSERT_TRUE(settleMainConnection(timeoutMs));
    away.install().channel().disconnectFromServer();
    ASSERT_NO_FATAL_FAILURE(AppSignIn::start(phone));
}

} // namespace PhoneTurns
