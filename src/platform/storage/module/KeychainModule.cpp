/*
 * Lets the application use QtKeychain through a plain C entry point that hands out a Keychain.
 * Each read, write or remove builds a job on the stack, and run() turns its asynchronous finish
 * into a direct answer by spinning a local event loop.
 */
#include "storage/Keychain.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

constexpr int kTimeoutMs = 3000;

// Runs a job to its end and says how it ended.
Keychain::Answer run(QKeychain::Job &job)
{
    // The job lives on the caller's stack and read() takes its text after it ends, so it must not
    // delete itself.
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, [&done] { done = true; });
    job.start();
    // A job may finish inside start(); a quit sent before exec() would be lost and the loop would
    // wait for the timer.
    if (!done)
        loop.exec();
    if (!done)
        return { Keychain::Outcome::NoAnswer, {} };
    switch (job.error()) {
    case QKeychain::NoError:
        return { Keychain::Outcome::Done, {} };
    case QKeychain::EntryNotFound:
        return { Keychain::Outcome::NotFound, {} };
    default:
        return { Keychain::Outcome::Failed, job.errorString() };
    }
}

class Jobs : public Keychain
{
public:
    Answer read(const QString &service, const QString &key) override
    {
        QKeychain::ReadPasswordJob job(service);
        job.setKey(key);
        Answer answer = run(job);
        if (answer.outcome == Outcome::Done)
            answer.text = job.textData();
        return answer;
    }

    Answer write(const QString &service, const QString &key, const QString &value) override
    {
        QKeychain::WritePasswordJob job(service);
        job.setKey(key);
        job.setTextData(value);
        return run(job);
    }

    Answer remove(const QString &service, const QString &key) override
    {
        QKeychain::DeletePasswordJob job(service);
        job.setKey(key);
        return run(job);
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) Keychain *tovra_keychain(int version)
{
    // A caller built against another interface version gets null instead of an object it would
    // misread.
    if (version != Keychain::VERSION)
        return nullptr;
    static Jobs jobs;
    return &jobs;
}
