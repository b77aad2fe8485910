// The pop-up that fetches one server file, over the home screen: just
// started (0%), fetching a chat thumbnail, and part-way through a file with
// its size in the status line.

#include "Shots.h"
#include "com/components/popups/GCM_Share/DownloadingServerFilesPopup.h"
#include "com/model/AppModel.h"
#include "native/ScriptedNativeBridge.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCoreApplication>

namespace {

// The requests go nowhere: the pop-up keeps waiting for their replies.
DownloadingServerFilesPopup *openDownload(
    Stage &s, const QString &type, qint32 size, ScriptedNativeBridge **bridgeOut = nullptr)
{
    auto *bridge = new ScriptedNativeBridge;
    bridge->setParent(&s);
    if (bridgeOut)
        *bridgeOut = bridge;
    AppModel::getInstance().renewGcmLib();
    auto *popup = new DownloadingServerFilesPopup;
    popup->ServerFileID = 31;
    popup->ServerFileSize = size;
    popup->Action = QString(DownloadingServerFilesPopup::SHOW_CHAT_MEDIA);
    popup->Mode = QStringLiteral("VIDEO");
    popup->FileName = QStringLiteral("holiday_clip.mp4");
    popup->Type = type;
    popup->open(s.screens()->activeScreen(), true);
    return popup;
}

void starting(Stage &s)
{
    openDownload(s, QString(), 3500000);
}

void thumbnail(Stage &s)
{
    openDownload(s, QString(DownloadingServerFilesPopup::DOWNLOAD_THUMB_ALSO), 3500000);
}

void midDownload(Stage &s)
{
    ScriptedNativeBridge *bridge = nullptr;
    if (!openDownload(s, QString(), 5767168, &bridge) || !bridge)
        return;
    bridge->notify(QStringLiteral("GCM"), QStringLiteral("FILE_TRANSFER"),
        QStringLiteral("TRANSFER_PROGRESS^45"));
    QCoreApplication::processEvents();
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "server_download_start", Qt::Vertical, starting },
        { "server_download_thumbnail", Qt::Vertical, thumbnail },
        { "server_download_progress", Qt::Vertical, midDownload },
    };
} };

} // namespace
