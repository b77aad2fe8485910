/*
 * Creates the folders one request at a time: createFolder sends one to Dropbox, and the answer
 * comes back to folderMade or folderFailed. folderMade finds the folder just handled in the fixed
 * list and asks for the one after it, until the list ends and the announcement goes out. The run
 * number taken in the constructor ties the walk to its run, and the end of the walk, a failure or
 * a run that is over leads to deleteLater.
 */
#include "com/utils/sync/FolderStructure.h"

#include "com/model/AppModel.h"
#include "com/utils/sync/SyncRun.h"
#include "network/DropboxClient.h"

#include <QPointer>

// Parents stand before their children. Each folder may stand here once, since folderMade finds its
// place by name.
const QStringList &FolderStructure::folders()
{
    static const QStringList tree {
        QStringLiteral("Apps"),
        QStringLiteral("Apps/TOVRA"),
        QStringLiteral("Apps/TOVRA/Picture"),
        QStringLiteral("Apps/TOVRA/Picture/Thumb"),
        QStringLiteral("Apps/TOVRA/Audio"),
        QStringLiteral("Apps/TOVRA/Video"),
        QStringLiteral("Apps/TOVRA/Video/Thumb"),
        QStringLiteral("Apps/TOVRA/File"),
    };
    return tree;
}

// For "Apps/TOVRA/Audio" the older text must quote 'Audio', the newer one both 'Audio' and
// '/Apps/TOVRA/Audio'.
bool FolderStructure::saysFolderExists(const QString &faultText, const QString &folder)
{
    // The older text names only the last part of the path, the newer one
    // the whole of it.
    const QString last = folder.section(u'/', -1);
    const QString older = QStringLiteral("at path 'The folder '%1' already exists.'").arg(last);
    const QString newer
        = QStringLiteral("Cannot create folder '%1' because a file or folder already exists at "
                         "path '/%2'")
              .arg(last, folder);
    return faultText.contains(older) || faultText.contains(newer);
}

FolderStructure::FolderStructure(QObject *parent)
    : QObject(parent)
    , m_run(SyncRun::current())
{
}

void FolderStructure::createFolder(const QString &folder)
{
    AppModel &model = AppModel::getInstance();
    if (model.folderCreated) {
        SyncRun::announce(m_run, QString(FOLDER_STRUCTURE_CREATED));
        deleteLater();
        return;
    }
    // A pop-up closed while the run went on leaves no client: the run stops.
    DropboxClient *client = SyncRun::client(m_run);
    if (!client) {
        deleteLater();
        return;
    }
    model.SyncStatus = QString(PREPARING);
    // Kept because the answers do not say which folder they belong to.
    m_xFolder = folder;
    // The answer may come after this object is gone; the guarded pointer is then null and the
    // answer is dropped.
    QPointer<FolderStructure> self(this);
    client->createFolder(
        folder,
        [self] {
            if (self)
                self->folderMade();
        },
        [self](const QString &faultText) {
            if (self)
                self->folderFailed(faultText);
        });
}

void FolderStructure::folderMade()
{
    if (!SyncRun::active(m_run)) {
        deleteLater();
        return;
    }
    const QStringList &tree = folders();
    const qsizetype at = tree.indexOf(m_xFolder);
    // "Apps" is at 0 and leads to index 1; the last of the eight is at 7, and 8 < 8 ends the walk.
    if (at >= 0 && at + 1 < tree.size()) {
        createFolder(tree.at(at + 1));
        return;
    }
    AppModel::getInstance().folderCreated = true;
    SyncRun::announce(m_run, QString(FOLDER_STRUCTURE_CREATED));
    deleteLater();
}

void FolderStructure::folderFailed(const QString &faultText)
{
    if (!faultText.contains(CLIENT_FAILURE) && saysFolderExists(faultText, m_xFolder)) {
        folderMade();
        return;
    }
    // The pop-up marks the status on "SYNC_ERROR"; the text quotes it after.
    const QString shown = faultText.contains(CLIENT_FAILURE) ? QString(AUTH_FAILED)
                                                             : QString(PREPARING_ERROR) + faultText;
    SyncRun::fail(m_run, [shown](const QString &status) { return shown + u'\n' + status; });
    deleteLater();
}
