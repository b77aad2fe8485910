/*
 * Turns the keychain library's asynchronous jobs into blocking calls. Each method sets up a job on
 * its stack, runJob() waits for it in a local event loop, and the outcome is read from the job
 * afterwards. Without TOVRA_HAVE_KEYCHAIN the same methods are stubs that store nothing, and
 * isAvailable() returns false so that a caller can pick another backend.
 */
#include "storage/KeychainSecretStore.h"

#ifdef TOVRA_HAVE_KEYCHAIN

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

constexpr int kTimeoutMs = 3000;

// Runs a job to its end; false when it timed out.
bool runJob(QKeychain::Job &job)
{
    // The callers own their jobs as local variables, so a job must not delete itself when it
    // finishes.
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    // Both the job and the timer end the loop through quit(); this flag tells which of them it
    // was.
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, [&done] { done = true; });
    job.start();
    // A job may finish inside start(). Its quit() would then come before exec() and have no
    // effect, and the loop would run until the 3000 ms timer.
    if (!done)
        loop.exec();
    return done;
}

QString jobError(const QKeychain::Job &job, bool finished)
{
    if (!finished)
        return QStringLiteral("Protected storage: the keychain did not answer");
    return QStringLiteral("Protected storage: ") + job.errorString();
}

} // namespace

KeychainSecretStore::KeychainSecretStore(const QString &service)
    : m_service(service)
{
}

bool KeychainSecretStore::isAvailable()
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(QStringLiteral("probe"));
    if (!runJob(job))
        return false;
    // Only the error code counts here; a value found under the probe key is ignored.
    return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
}

bool KeychainSecretStore::write(const QString &name, const QString &value, QString *error)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(name);
    job.setTextData(value);
    const bool finished = runJob(job);
    if (finished && job.error() == QKeychain::NoError)
        return true;
    if (error)
        *error = jobError(job, finished);
    return false;
}

std::optional<QString> KeychainSecretStore::read(const QString &name, QString *error)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(name);
    const bool finished = runJob(job);
    if (finished && job.error() == QKeychain::NoError)
        return job.textData();
    // A missing entry leaves error untouched, which lets a caller tell it from a failure or a
    // timeout.
    if (error && !(finished && job.error() == QKeychain::EntryNotFound))
        *error = jobError(job, finished);
    return std::nullopt;
}

bool KeychainSecretStore::remove(const QString &name, QString *error)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(name);
    const bool finished = runJob(job);
    // An entry that was not there counts as removed, as it does in the file store.
    if (finished && (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound))
        return true;
    if (error)
        *error = jobError(job, finished);
    return false;
}

#else

KeychainSecretStore::KeychainSecretStore(const QString &service)
    : m_service(service)
{
}

bool KeychainSecretStore::isAvailable()
{
    return false;
}

bool KeychainSecretStore::write(const QString &, const QString &, QString *error)
{
    if (error)
        *error = QStringLiteral("Protected storage: no keychain in this build");
    return false;
}

std::optional<QString> KeychainSecretStore::read(const QString &, QString *)
{
    return std::nullopt;
}

bool KeychainSecretStore::remove(const QString &, QString *)
{
    return false;
}

#endif
