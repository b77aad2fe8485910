#pragma once

#include <QLatin1StringView>
#include <QObject>
#include <QString>
#include <QStringList>

// The first step of a sync run: makes sure the app's folder tree exists on
// Dropbox, one folder after another through the run's client
// (AppModel::dropAPI), and ends with "FOLDER_STRUCTURE_CREATED" on
// "DB_Sync_Status". A folder that already exists counts as made. A tree
// completed earlier in the same Sync pop-up is not walked again. Belongs to
// the run going when it was made; deletes itself once it has ended.
class FolderStructure : public QObject
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView FOLDER_STRUCTURE_CREATED { "FOLDER_STRUCTURE_CREATED" };
    static constexpr QLatin1StringView PREPARING { "Preparing for Sync ..." };
    static constexpr QLatin1StringView AUTH_FAILED {
        "Dropbox authentication failed ... \n\nPlease try again."
    };
    static constexpr QLatin1StringView PREPARING_ERROR { "Preparing ...\n" };
    static constexpr QLatin1StringView CLIENT_FAILURE { "Error #1009" };

    // The tree in the order of creation, "Apps" first.
    static const QStringList &folders();
    // The two texts in which Dropbox says that the folder exists.
    static bool saysFolderExists(const QString &faultText, const QString &folder);

    explicit FolderStructure(QObject *parent = nullptr);

    // Walks the tree from that folder on (the run starts with "Apps").
    void createFolder(const QString &folder);
    // The folder in progress.
    QString xFolder() const { return m_xFolder; }

private:
    void folderMade();
    void folderFailed(const QString &faultText);

    QString m_xFolder;
    int m_run = 0;
};
