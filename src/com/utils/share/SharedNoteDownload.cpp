/*
 * Recognises the request to retrieve a shared note and opens the download pop-up for it, unless a
 * merge is already going. The pop-up is made by name through UiRegistry and receives both IDs as
 * properties in a map.
 */
#include "com/utils/share/SharedNoteDownload.h"

#include "com/model/AppModel.h"
#include "com/model/DataModel/NoteShareHistory.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/Popup.h"
#include "ui/UiRegistry.h"

#include <QVariantMap>

bool SharedNoteDownload::isRequest(const QString &action, const QString &mode)
{
    return action == ShareDAO::OPEN_DOWNLOAD_POPUP && mode == ShareDAO::START_SHARE_DOWNLOAD;
}

bool SharedNoteDownload::open(QWidget *owner, const QString &sharedID, const QString &sharedNoteID)
{
    // Tested before the pop-up is created, so a refusal leaves nothing behind but the toast.
    if (AppModel::getInstance().isMergingShareDB) {
        ToastNotification::ShowToastMessage(MERGE_RUNNING);
        return false;
    }
    Popup *download = UiRegistry::createPopup(NoteShareHistory::DOWNLOADING_SHARED_NOTE_POPUP,
        QVariantMap { { QStringLiteral("sharedID"), sharedID },
            { QStringLiteral("sharedNoteID"), sharedNoteID } });
    download->open(owner, true);
    return true;
}
