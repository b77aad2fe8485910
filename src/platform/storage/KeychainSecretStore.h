#pragma once

#include "storage/ProtectedStorage.h"

// The platform keychain through the keychain module (Keychain), loaded at
// the first call; without it there is no keychain. Each call waits for its
// job in a local event loop, bounded by a timeout.
class KeychainSecretStore : public ProtectedStorage
{
public:
    explicit KeychainSecretStore(const QString &service);

    // True when a keychain service answers at all (an entry that does not
    // exist is an answer).
    bool isAvailable();

    bool write(const QString &name, const QString &value, QString *error = nullptr) override;
    std::optional<QString> read(const QString &name, QString *error = nullptr) override;
    bool remove(const QString &name, QString *error = nullptr) override;
    QString backendName() const override { return QStringLiteral("keychain"); }

private:
    QString m_service;
};
