// The pop-up that receives a shared note, over the home screen: waiting for
// the package (its busy row), then fetching the note's thumbnails (its
// progress row).

#include "ShotDatabase.h"
#include "Shots.h"
#include "com/components/popups/GCM_Share/DownloadingSharedNotePopup.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/AlertSchema.h"
#include "native/ScriptedNativeBridge.h"
#include "sqlite/SqliteConnection.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>

namespace {

const QString SHARE_ID = QStringLiteral("4711");
const QString NOTE_ID = QStringLiteral("shot-shared-note");

// A received share whose package is not on the device yet.
void seedShare(SqliteConnection &)
{
    SqliteConnection alertDb;
    if (!alertDb.open(DatabaseConnectionManager::alertDatabasePath()))
        return;
    for (const QString &create : AlertSchema::createStatements())
        alertDb.run(create);
    alertDb.run(QStringLiteral("INSERT INTO ShareHistory (ShareHistoryID, ShareID, ByEmailID, "
                               "ShareType, NotificationType, isViewed, isNoteViewed, NoteID, "
                               "DbName, isSynced, isDeleted, isNoteDeleted) VALUES ('shot', ?, "
                               "'ann.lee@example.org', 'RECEIVED', 'NOTE', 0, 0, ?, "
                               "'0D1C2B3A-4F5E-4D6C-8B7A-9F8E7D6C5B4AtovraShareDB.sqlite', 1, 0, "
                               "0)"),
        { SHARE_ID.toLongLong(), NOTE_ID });
}

DownloadingSharedNotePopup *openDownload(Stage &s)
{
    const auto *holder = new ShotDatabaseHolder(&s, seedShare);
    if (!holder->database.isReady())
        return nullptr;
    // The package request goes nowhere: the pop-up keeps waiting for it.
    auto *bridge = new ScriptedNativeBridge;
    bridge->setParent(&s);
    AppModel::getInstance().renewGcmLib();
    auto *popup = new DownloadingSharedNotePopup;
    popup->sharedID = SHARE_ID;
    popup->sharedNoteID = NOTE_ID;
    popup->open(s.screens()->activeScreen(), true);
    return popup;
}

// The step text is shown on the pop-up's next refresh.
void waitForStatus(const QLabel *label)
{
    QElapsedTimer waited;
    waited.start();
    while (label->text() != AppModel::getInstance().SyncStatus && waited.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void busy(Stage &s)
{
    if (DownloadingSharedNotePopup *popup = openDownload(s))
        waitForStatus(popup->labStatus());
}

void progress(Stage &s)
{
    DownloadingSharedNotePopup *popup = openDownload(s);
    if (!popup)
        return;
    AppModel &model = AppModel::getInstance();
    model.SyncStatus = QStringLiteral("Preparing for Download..");
    model.dispatchEvent(QString(AppModelEvent::SHOW_PROGRESS_STATUS));
    model.SyncStatus = QStringLiteral("Downloading file 1 of 3");
    model.progressStatus = 40;
    model.dispatchEvent(QString(AppModelEvent::DOWNLOAD_PROGRESS_STATUS));
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "share_download_busy", Qt::Vertical, busy },
        { "share_download_progress", Qt::Vertical, progress },
    };
} };

} // namespace
