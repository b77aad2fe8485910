#pragma once

#include <QString>

// What the keychain module gives the app: jobs on the platform keychain
// through QtKeychain. The module carries QtKeychain, so it is loaded only
// when the app first asks for a secret (Keychain::get()), never at start-up.
//
// The app and the module are built from this header together; VERSION
// changes with any change to it.
class Keychain
{
public:
    static constexpr int VERSION = 1;
    static constexpr const char *NAME = "keychain";
    // The module's one exported symbol: Keychain *(int version), null for a
    // version it was not built for.
    static constexpr const char *ENTRY = "tovra_keychain";
    using Entry = Keychain *(*)(int);
    // Where the build put the module (the app's side only).
    static QString builtPath();
    // The module, loaded on the first call (LoadedModule); null with the
    // reason in `error` when it does not load.
    static Keychain *get(QString *error = nullptr);

    // How a job ended. Each waits for its answer in a local event loop,
    // bounded by a timeout (NoAnswer).
    enum class Outcome { Done, NotFound, Failed, NoAnswer };
    struct Answer
    {
        Outcome outcome = Outcome::NoAnswer;
        // The value read (Done), or the keychain's own words (Failed).
        QString text;
    };

    virtual Answer read(const QString &service, const QString &key) = 0;
    virtual Answer write(const QString &service, const QString &key, const QString &value) = 0;
    virtual Answer remove(const QString &service, const QString &key) = 0;

protected:
    ~Keychain() = default;
};
