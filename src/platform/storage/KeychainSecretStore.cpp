/*
 * Keeps named secrets by passing each operation to the keychain module, under the service name
 * given at construction. TOVRA_HAVE_KEYCHAIN decides whether the module lookup goes through
 * LoadedModule or yields null with a reason. Each operation looks the module up first, then turns
 * the job's Outcome into a return value and, on failure, an error text.
 */
#include "storage/KeychainSecretStore.h"

#include "storage/Keychain.h"

#ifdef TOVRA_HAVE_KEYCHAIN

#include "loader/ModuleLoader.h"

QString Keychain::builtPath()
{
    return QStringLiteral(TOVRA_KEYCHAIN_MODULE_PATH);
}

Keychain *Keychain::get(QString *error)
{
    return LoadedModule<Keychain>::get(error);
}

#else

QString Keychain::builtPath()
{
    return {};
}

// The null return sends the store's methods down their not-loaded branches, so they need no
// conditional code of their own.
Keychain *Keychain::get(QString *error)
{
    if (error)
        *error = QStringLiteral("no keychain in this build");
    return nullptr;
}

#endif

namespace {

// The answer's error text; never the value.
QString errorOf(const Keychain::Answer &answer)
{
    // NoAnswer gets fixed words because text is filled in for Done and Failed, not for a timeout.
    if (answer.outcome == Keychain::Outcome::NoAnswer)
        return QStringLiteral("Protected storage: the keychain did not answer");
    return QStringLiteral("Protected storage: ") + answer.text;
}

QString unloaded(const QString &why)
{
    return QStringLiteral("Protected storage: ") + why;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(const QString &service)
    : m_service(service)
{
}

bool KeychainSecretStore::isAvailable()
{
    Keychain *keychain = Keychain::get();
    if (!keychain)
        return false;
    // This waits like a real read, so it can block until the timeout; Failed and NoAnswer both
    // give false.
    const Keychain::Outcome outcome = keychain->read(m_service, QStringLiteral("probe")).outcome;
    return outcome == Keychain::Outcome::Done || outcome == Keychain::Outcome::NotFound;
}

bool KeychainSecretStore::write(const QString &name, const QString &value, QString *error)
{
    QString why;
    Keychain *keychain = Keychain::get(&why);
    if (!keychain) {
        if (error)
            *error = unloaded(why);
        return false;
    }
    const Keychain::Answer answer = keychain->write(m_service, name, value);
    if (answer.outcome == Keychain::Outcome::Done)
        return true;
    if (error)
        *error = errorOf(answer);
    return false;
}

std::optional<QString> KeychainSecretStore::read(const QString &name, QString *error)
{
    QString why;
    Keychain *keychain = Keychain::get(&why);
    if (!keychain) {
        if (error)
            *error = unloaded(why);
        return std::nullopt;
    }
    const Keychain::Answer answer = keychain->read(m_service, name);
    if (answer.outcome == Keychain::Outcome::Done)
        return answer.text;
    // A missing entry leaves *error untouched, so a caller can tell it from a failure only if the
    // string was empty beforehand.
    if (error && answer.outcome != Keychain::Outcome::NotFound)
        *error = errorOf(answer);
    return std::nullopt;
}

bool KeychainSecretStore::remove(const QString &name, QString *error)
{
    QString why;
    Keychain *keychain = Keychain::get(&why);
    if (!keychain) {
        if (error)
            *error = unloaded(why);
        return false;
    }
    const Keychain::Answer answer = keychain->remove(m_service, name);
    // Removal is repeatable: a second remove of the same name meets NotFound and still returns
    // true.
    if (answer.outcome == Keychain::Outcome::Done || answer.outcome == Keychain::Outcome::NotFound)
        return true;
    if (error)
        *error = errorOf(answer);
    return false;
}
