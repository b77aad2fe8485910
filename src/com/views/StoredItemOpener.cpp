#include "com/views/StoredItemOpener.h"

#include "com/components/popups/PicDisplayPopup.h"
#include "com/model/AppModel.h"
#include "com/utils/MediaFolder.h"
#include "com/utils/WebAddress.h"
#include "com/vemtik/nativeExtension/Android/CameraActivity.h"
#include "com/vemtik/nativeExtension/Android/OpenPDF.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "storage/StorageLocations.h"
#include "ui/SystemBrowser.h"
#include "ui/UiRegistry.h"

#include <QDir>
#include <QWidget>

StoredItemOpener::StoredItemOpener(QWidget *screen)
    : QObject(screen)
    , m_screen(screen)
{
}

void StoredItemOpener::show(const QString &kind, const QString &fileName, bool sample)
{
    if (kind != u"PICTURE" && kind != u"VIDEO" && kind != u"VOICE" && kind != u"FILE")
        return;
    const QString name = MediaFolder::mediaNameOf(fileName);
    if (!MediaFolder::isSafeName(name))
        return;
    if (kind == u"PICTURE") {
        QString path;
        if (sample) {
            path = MediaFolder::samplePath(name);
        } else {
            path = MediaFolder::find(name);
            // A missing file: the viewer opens on the internal folder and shows nothing.
            const QString internal = StorageLocations::internalMediaFolder();
            if (path.isEmpty() && !internal.isEmpty())
                path = QDir(internal).filePath(name);
        }
        if (Popup *viewer = UiRegistry::createPopup(QString(PicDisplayPopup::NAME),
                QVariantMap { { QStringLiteral("isSinglePicView"), true },
                    { QStringLiteral("picPath"), PicDisplayPopup::sourceForPath(path) } }))
            viewer->open(m_screen, true);
        return;
    }
    // The native requests are split at "^".
    if (name.contains(QLatin1Char('^')) || MediaFolder::find(name).isEmpty())
        return;
    if (kind == u"VIDEO")
        camera().playVideo(name);
    else if (kind == u"VOICE")
        camera().playAudio(name);
    else
        openPdf().open(OpenPDF::openRequest(name, OpenPDF::FILE));
}

void StoredItemOpener::openAddress(const QString &address)
{
    const AppModel &model = AppModel::getInstance();
    // Either kind of connection is enough; only when both flags are off does the toast appear.
    if (!model.bWIFIConnected && !model.bNetConnected) {
        ToastNotification::ShowToastMessage(NO_NETWORK);
        return;
    }
    const QUrl url = WebAddress::browserUrl(address);
    // An empty result means the address was refused, and nothing opens.
    if (!url.isEmpty())
        SystemBrowser::openUrl(url);
}

CameraActivity &StoredItemOpener::camera()
{
    // The guarded pointer turns null if the helper is destroyed, so the next call makes a new one.
    if (!m_camera)
        m_camera = new CameraActivity(this);
    return *m_camera;
}

OpenPDF &StoredItemOpener::openPdf()
{
    if (!m_openPdf)
        m_openPdf = new OpenPDF(this);
    return *m_openPdf;
}
