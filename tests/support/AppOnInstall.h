#pragma once

// The app itself running on one install of a ServerInstallHarness, as on a
// phone of its own: HOME is the install's folder (so the media folder is the
// install's), the application storage directory is the install's storage
// folder (with its alert database and thumbnails), the main database is a
// fresh copy of the packaged one there, the protected storage and the device
// id are the install's own, and the install's desktop native layer is the
// app's. Installs take turns in one test process: start() stops the one
// running and starts this one as the app starts, AppModel's account state
// loaded from this install's configuration.
//
// The environment is changed for good: a fixture keeps a TempAppDir (made
// before the harness) to put it back afterwards.
//
// Header-only: TOVRA_SEED_DB is a compile definition of the test runner.

#include "com/model/AppModel.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "native/NativeBridge.h"
#include "sqlite/SqliteConnection.h"
#include "storage/ProtectedStorage.h"
#include "storage/StorageLocations.h"
#include "support/AsyncDrain.h"
#include "support/ServerInstallHarness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#ifndef TOVRA_SEED_DB
#error "AppOnInstall needs the TOVRA_SEED_DB compile definition"
#endif

class AppOnInstall
{
public:
    static constexpr int kWaitMs = 10000;

    AppOnInstall(AppInstall &install, const QString &deviceId)
        : m_install(install)
        , m_deviceId(deviceId)
    {
        QObject::connect(&install.bridge(), &DesktopNativeBridge::toastRequested, &m_receiver,
            [this](const QString &text) {
                if (!text.isEmpty())
                    m_toasts.append(text);
            });
    }
    ~AppOnInstall() { stop(); }
    AppOnInstall(const AppOnInstall &) = delete;
    AppOnInstall &operator=(const AppOnInstall &) = delete;

    AppInstall &install() { return m_install; }
    bool isRunning() const { return running() == this; }

    // False, with the reason in errorText(), when the app could not start.
    bool start()
    {
        if (AppOnInstall *other = running())
            other->stop();
        DatabaseConnectionManager::destroyInstance();
        if (!placeFolders() || !placeMainDatabase())
            return false;
        ProtectedStorage::useFileStore(
            QDir(m_install.folder()).filePath(QStringLiteral("private")));
        NativeBridge::install(&m_install.bridge());
        running() = this;

        AppModel &model = AppModel::getInstance();
        resetAccountState(model);
        model.deviceMACAddress = m_deviceId;
        ConfigDAO().GetConfig();
        if (!settleMainConnection(kWaitMs))
            return fail(QStringLiteral("the configuration did not load"));
        if (!m_install.connect(kWaitMs))
            return fail(QStringLiteral("the install did not reach the server"));
        model.renewGcmLib();
        return true;
    }

    void stop()
    {
        if (!isRunning())
            return;
        (void)settleMainConnection(kWaitMs);
        DatabaseConnectionManager::destroyInstance();
        AppModel &model = AppModel::getInstance();
        resetAccountState(model);
        NativeBridge::install(nullptr);
        running() = nullptr;
    }

    QString errorText() const { return m_error; }

    // Toasts the app showed on this install, in order.
    QStringList toasts() const { return m_toasts; }
    void clearToasts() { m_toasts.clear(); }

    // The newest configuration value of a key ("" when none), read on a
    // connection of the test's own.
    QString config(const QString &key) const
    {
        SqliteConnection db;
        SqliteResult r;
        if (!db.open(DatabaseConnectionManager::mainDatabasePath(), SqliteConnection::ReadOnly)
            || !db.run(QStringLiteral("SELECT Value FROM Config WHERE Key = ? ORDER BY "
                                      "ConfigRowID DESC LIMIT 1"),
                { key }, &r)
            || r.rows.isEmpty())
            return {};
        return r.rows.first().value(QStringLiteral("Value")).toString();
    }

    static void resetAccountState(AppModel &model)
    {
        model.clearPopups();
        for (QString *field : { &model.gcmRegistrationID, &model.gcmRegisteredUsername,
                 &model.gcmRegisteredEmailID, &model.gcmRegisteredUserID, &model.registerEmailId,
                 &model.registerName, &model.registerPassword })
            field->clear();
        model.isLinkedToDropbox = false;
        model.isProfilePicsDownloadedOnLogIn = false;
        model.SyncStatus = QString();
    }

private:
    static AppOnInstall *&running()
    {
        static AppOnInstall *current = nullptr;
        return current;
    }

    bool fail(const QString &why)
    {
        m_error = why;
        return false;
    }

    // HOME and the XDG folders inside the install's folder; the app data
    // location a link to the install's storage folder.
    bool placeFolders()
    {
        const QDir root(m_install.folder());
        qputenv("HOME", QFile::encodeName(root.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("xdg/data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("xdg/config"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root.filePath(QStringLiteral("xdg/cache"))));
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (appData.isEmpty())
            return fail(QStringLiteral("no app data location"));
        if (!QFileInfo(appData).isSymLink()) {
            QDir().mkpath(QFileInfo(appData).absolutePath());
            if (!QFile::link(m_install.storageFolder(), appData))
                return fail(QStringLiteral("cannot link ") + appData);
        }
        const QString storage
            = QFileInfo(StorageLocations::applicationStorageDirectory()).canonicalFilePath();
        if (storage != QFileInfo(m_install.storageFolder()).canonicalFilePath())
            return fail(QStringLiteral("the app storage is not the install's: ") + storage);
        return true;
    }

    bool placeMainDatabase()
    {
        const QString path = DatabaseConnectionManager::mainDatabasePath();
        if (QFileInfo::exists(path))
            return true;
        if (!QFile::copy(QStringLiteral(TOVRA_SEED_DB), path))
            return fail(QStringLiteral("cannot place the main database"));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return true;
    }

    AppInstall &m_install;
    QString m_deviceId;
    QObject m_receiver;
    QStringList m_toasts;
    QString m_error;
};
