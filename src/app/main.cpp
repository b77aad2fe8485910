#include "com/TOVRA.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "native/DesktopNativeBridge.h"
#include "skins/SkinStyle.h"
#include "ui/FirstPaintProbe.h"
#include "ui/Stage.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end of the pipe that turns SIGTERM and SIGINT into an event of
// the UI thread; a signal handler may do nothing but write to it.
int s_signalPipe[2] = { -1, -1 };

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(s_signalPipe[0], &byte, 1);
}

// Both signals end the event loop, so main() returns and the connections
// are shut down as after a closed window.
bool quitOnSignals(QObject *owner)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, s_signalPipe) != 0)
        return false;
    auto *notifier = new QSocketNotifier(s_signalPipe[1], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [notifier] {
        notifier->setEnabled(false);
        char byte;
        [[maybe_unused]] const auto read = ::read(s_signalPipe[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0
        && ::sigaction(SIGINT, &action, nullptr) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovra"));
    QApplication::setOrganizationName(QStringLiteral("Tovra"));
    quitOnSignals(&app);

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
    // The app's own skins dress every standard control.
    QApplication::setStyle(new SkinStyle);
    Stage stage(DeviceProfile::desktop());
    stage.setWindowTitle(QStringLiteral("Tovra"));
    PopupStackBinding::bind(stage);

    TOVRA tovra(stage);
    tovra.start();
    // On a desktop the alarms missed while the app was closed ring now.
    if (auto *desktop = qobject_cast<DesktopNativeBridge *>(&NativeBridge::instance()))
        desktop->startServices();
    // Back on the only screen leaves the app, as the phone's back does.
    QObject::connect(&stage, &Stage::leaveRequested, &stage, &QWidget::close);
    FirstPaintProbe::watch(&stage);
    stage.show();
    return app.exec();
}
