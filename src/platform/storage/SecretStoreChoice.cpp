/*
 * Holds the process's single ProtectedStorage and decides what stands behind it. The first
 * instance() call takes the keychain if it reports itself available, else files in the app's
 * configuration folder, and later calls return the same store.
 */
#include "storage/FileSecretStore.h"
#include "storage/KeychainSecretStore.h"
#include "storage/ProtectedStorage.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace {

std::unique_ptr<ProtectedStorage> &current()
{
    static std::unique_ptr<ProtectedStorage> store;
    return store;
}

QString privateConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

} // namespace

ProtectedStorage &ProtectedStorage::instance()
{
    auto &store = current();
    if (!store) {
        auto keychain = std::make_unique<KeychainSecretStore>(QStringLiteral("Tovra"));
        if (keychain->isAvailable())
            store = std::move(keychain);
        else
            store = std::make_unique<FileSecretStore>(privateConfigFolder());
    }
    return *store;
}

void ProtectedStorage::useFileStore(const QString &folder)
{
    current() = std::make_unique<FileSecretStore>(folder);
}

// The next instance() call chooses afresh; references handed out before this end with the old
// store.
void ProtectedStorage::reset()
{
    current().reset();
}
