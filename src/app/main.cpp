#include "com/components/popups/ErrorPopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/NetworkManager.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/DateUtils.h"
#include "com/views/Homescreen.h"
#include "ui/FirstPaintProbe.h"
#include "ui/Popup.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovra"));
    QApplication::setOrganizationName(QStringLiteral("Tovra"));

    AppModel &model = AppModel::getInstance();
    NetworkManager network;
    network.updateDateNetworkConnection();

    // Declared before the stage, so it runs after the stage and its screens
    // are destroyed: what they issue while leaving is still written, then the
    // connections close.
    struct ConnectionShutdown
    {
        ~ConnectionShutdown()
        {
            // Screens the teardown handed to deleteLater go first.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            DatabaseConnectionManager::getInstance()->shutdown();
        }
    } connectionShutdown;

    // A phone-sized window on a desktop.
    Stage stage(DeviceProfile::desktop());
    stage.setWindowTitle(QStringLiteral("Tovra"));
    PopupStackBinding::bind(stage);
    // Errors open the error dialog from the very start, over whatever shows.
    QObject errorListener;
    ErrorPopup::openOnErrors(&errorListener, &stage);

    const ResolutionManager resolution;
    model.deviceType = resolution.getDeviceType();
    // Display texts drop the weekday on the two smallest density classes.
    DateUtils::setDensityClassProvider([] { return AppModel::getInstance().deviceRes; });
    model.deviceMACAddress = network.getMACAddress();
    model.stageHeight = qMax(stage.stageWidth(), stage.stageHeight());
    model.stageWidth = qMin(stage.stageWidth(), stage.stageHeight());

    // Back closes the top pop-up before it touches the screen stack.
    QObject keys;
    stage.keyDownNotice().addEventListener(
        QStringLiteral("keyDown"), &keys,
        [&stage](const KeyDownEvent &e) {
            Popup *top = stage.popups()->topPopup();
            if (e.isBack() && top) {
                top->close();
                e.preventDefault();
            }
        },
        1);
    // Back on the only screen leaves the app, as the phone's back does.
    QObject::connect(&stage, &Stage::leaveRequested, &stage, &QWidget::close);
    stage.screens()->pushScreen<Homescreen>();
    FirstPaintProbe::watch(&stage);
    stage.show();
    return app.exec();
}
