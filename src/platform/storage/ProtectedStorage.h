#pragma once

#include <QString>
#include <memory>
#include <optional>

// Named secrets (the pending sign-up password, the Dropbox token record) kept
// outside every database, so no copy of a database file carries them.
//
// The platform keychain is used when a keychain service answers; otherwise a
// file of our own in the app's private configuration folder, readable by the
// owner only. Values never appear in an error text.
//
// The choice of store (instance(), useFileStore(), reset()) is made in
// SecretStoreChoice.cpp, beside the stores it picks from: each store needs
// this interface only.
class ProtectedStorage
{
public:
    virtual ~ProtectedStorage() = default;

    static ProtectedStorage &instance();
    // Tests (and a run without a keychain) keep secrets in a file in `folder`.
    static void useFileStore(const QString &folder);
    static void reset();

    // Returns false and sets *error (never containing the value) on failure.
    virtual bool write(const QString &name, const QString &value, QString *error = nullptr) = 0;
    // std::nullopt when the entry does not exist or cannot be read.
    virtual std::optional<QString> read(const QString &name, QString *error = nullptr) = 0;
    virtual bool remove(const QString &name, QString *error = nullptr) = 0;

    virtual QString backendName() const = 0;
};
