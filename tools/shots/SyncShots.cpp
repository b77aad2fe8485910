// The Dropbox pop-up over the home screen: on a device not linked yet, on a
// linked one, during a run (busy strip and a step's text) and after a failed
// step.

#include "Shots.h"
#include "com/components/popups/Sync.h"
#include "com/components/popups/SyncPopupName.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/utils/sync/SyncRun.h"
#include "storage/ProtectedStorage.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// What a shot changes for the pop-up, put back when the stage goes: an
// empty token store of its own (the tour reads no one's keychain) and the
// link flag.
class SyncShotState : public QObject
{
public:
    SyncShotState(Stage *stage, bool linked)
        : QObject(stage)
    {
        AppModel &model = AppModel::getInstance();
        m_linked = model.isLinkedToDropbox;
        ProtectedStorage::useFileStore(m_store.path());
        model.isLinkedToDropbox = linked;
        // A user syncs online; opening the pop-up reaches no server.
        model.bWIFIConnected = true;
    }

    ~SyncShotState() override
    {
        SyncRun::end(SyncRun::current());
        AppModel &model = AppModel::getInstance();
        model.isLinkedToDropbox = m_linked;
        model.SyncStatus = QString();
        ProtectedStorage::reset();
    }

private:
    QTemporaryDir m_store;
    bool m_linked = false;
};

Sync *openSync(Stage &s, bool linked)
{
    new SyncShotState(&s, linked);
    auto *popup = new Sync;
    popup->open(s.screens()->activeScreen(), true);
    return popup;
}

// Start pressed while a run is held: the validator sends nothing, and the
// pop-up shows the run going.
Sync *running(Stage &s)
{
    Sync *popup = openSync(s, true);
    SyncRun::begin();
    // Online only for the press: the home screen stays as the tour has it.
    AppModel &model = AppModel::getInstance();
    const bool wifi = model.bWIFIConnected;
    model.bWIFIConnected = true;
    popup->btnStart()->click();
    model.bWIFIConnected = wifi;
    model.SyncStatus = QStringLiteral("Uploading pictures ...");
    return popup;
}

void failed(Stage &s)
{
    running(s);
    SyncRun::end(SyncRun::current());
    AppModel::getInstance().dispatchEvent(QString(AppModelEvent::SYNC_ERROR));
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "sync-unlinked", Qt::Vertical, [](Stage &s) { openSync(s, false); } },
        { "sync-unlinked-landscape", Qt::Horizontal, [](Stage &s) { openSync(s, false); } },
        { "sync-linked", Qt::Vertical, [](Stage &s) { openSync(s, true); } },
        { "sync-running", Qt::Vertical, [](Stage &s) { running(s); } },
        { "sync-running-landscape", Qt::Horizontal, [](Stage &s) { running(s); } },
        { "sync-error", Qt::Vertical, failed },
    };
} };

} // namespace
