#include "app/DesktopApp.h"

#include "com/TOVRA.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/DataModel/Manager/DatabaseManager.h"
#include "native/CurrentBridge.h"
#include "native/DesktopNativeBridge.h"
#include "native/NativeBridge.h"
#include "skins/SkinStyle.h"
#include "thread/ThreadPlacement.h"
#include "ui/AfterFirstPaint.h"
#include "ui/FirstPaintProbe.h"
#include "ui/Stage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStyle>
#include <future>
#include <sys/stat.h>

DesktopApp::ConnectionShutdown::~ConnectionShutdown()
{
    // Screens the teardown handed to deleteLater go first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DatabaseConnectionManager::getInstance()->shutdown();
}

void DesktopApp::keepFilesPrivate()
{
    ::umask(S_IRWXG | S_IRWXO);
}

DesktopApp::DesktopApp(const DeviceProfile &profile)
{
    keepFilesPrivate();
    // The database's stamp is read while the style, the window and the
    // screens are made: nothing of them touches the file.
    std::packaged_task<DatabaseManager::StampedCheck()> check(&DatabaseManager::checkStamped);
    std::future<DatabaseManager::StampedCheck> stampedCheck = check.get_future();
    m_stampedCheck = ThreadPlacement::startOffCallersCpu(std::move(check));
    // The app's own skins dress every standard control.
    if (!qobject_cast<SkinStyle *>(QApplication::style()))
        QApplication::setStyle(new SkinStyle);
    m_stage = std::make_unique<Stage>(profile);
    m_stage->setWindowTitle(QStringLiteral("Tovra"));
    PopupStackBinding::bind(*m_stage);
    m_tovra = std::make_unique<TOVRA>(*m_stage);
    m_tovra->takeStampedCheck(std::move(stampedCheck));
    // Back on the only screen leaves the app, as the phone's back does.
    QObject::connect(m_stage.get(), &Stage::leaveRequested, m_stage.get(), &QWidget::close);
}

DesktopApp::~DesktopApp()
{
    // What the last answers go on to write (a sign-in's identity rows) is
    // written before the app goes.
    DatabaseConnectionManager::getInstance()->settle();
    m_tovra.reset();
    m_stage.reset();
}

void DesktopApp::start()
{
    m_tovra->start();
    FirstPaintProbe::stage("started");
    if (auto *desktop = qobject_cast<DesktopNativeBridge *>(&CurrentBridge::instance())) {
        // Places the desktop registers go into the main database, now open,
        // with record ids of this device.
        if (m_tovra->databaseReady())
            desktop->places().setMainDatabase(
                [] {
                    return DatabaseConnectionManager::getInstance()
                        ->openAsyncMainDatabaseConnection();
                },
                AppModel::getInstance().deviceMACAddress);
        // On a desktop the alarms missed while the app was closed ring now,
        // once the window is up.
        AfterFirstPaint::run(desktop, [desktop] { desktop->startServices(); });
    }
    FirstPaintProbe::watch(m_stage.get());
    m_stage->show();
    FirstPaintProbe::stage("shown");
}
