#include "com/model/DataModel/Manager/AlarmWorker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class Worker
{
public:
    ~Worker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        delete m_receiver;
    }

    void enqueue(QObject *owner, std::function<void()> work, std::function<void()> answer)
    {
        // Made on the posting thread, which so hears every answer; it
        // outlives the worker, so an answer never targets a dead object.
        if (!m_receiver)
            m_receiver = new QObject;
        ++m_pending;
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back({ QPointer<QObject>(owner), owner != nullptr, std::move(work),
                std::move(answer) });
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
        }
        m_wake.notify_all();
    }

    int pending() const { return m_pending; }
    QObject *receiver() const { return m_receiver; }

    void waitForIdle()
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
    }

private:
    struct Job
    {
        QPointer<QObject> owner;
        bool owned = false;
        std::function<void()> work;
        std::function<void()> answer;
    };

    void run()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return; // stopping, and nothing left to run
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
                m_busy = true;
            }
            job.work();
            deliver(std::move(job));
            {
                std::lock_guard lock(m_mutex);
                m_busy = false;
            }
            m_idle.notify_all();
        }
    }

    void deliver(Job &&job)
    {
        // Queued to one receiver from one thread: delivered in order.
        const bool posted = QMetaObject::invokeMethod(
            m_receiver,
            [this, answer = std::move(job.answer), owner = std::move(job.owner),
                owned = job.owned] {
                --m_pending;
                if (!owned || owner)
                    answer();
            },
            Qt::QueuedConnection);
        if (!posted)
            --m_pending;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    bool m_stopping = false;
    std::atomic<int> m_pending { 0 };
    QObject *m_receiver = nullptr;
    std::thread m_thread;
};

Worker &worker()
{
    static Worker w;
    return w;
}

} // namespace

void AlarmWorker::enqueue(
    QObject *owner, std::function<void()> work, std::function<void()> answer)
{
    worker().enqueue(owner, std::move(work), std::move(answer));
}

int AlarmWorker::pending()
{
    return worker().pending();
}

void AlarmWorker::waitForIdle()
{
    worker().waitForIdle();
}

void AlarmWorker::deliverNow()
{
    Worker &w = worker();
    w.waitForIdle();
    if (w.receiver())
        QCoreApplication::sendPostedEvents(w.receiver(), QEvent::MetaCall);
}

void AlarmWorker::inParallel(
    qsizetype count, const std::function<void(qsizetype from, qsizetype to)> &part)
{
    // Pieces of at least this many rows: below it a thread costs more than
    // it saves.
    constexpr qsizetype kPiece = 1024;
    const qsizetype pieces = std::min<qsizetype>(
        { qsizetype(std::max(1u, std::thread::hardware_concurrency())), 8,
            (count + kPiece - 1) / kPiece });
    if (pieces <= 1) {
        part(0, count);
        return;
    }
    const qsizetype size = (count + pieces - 1) / pieces;
    std::vector<std::thread> helpers;
    for (qsizetype p = 1; p < pieces; ++p)
        helpers.emplace_back(part, p * size, std::min(count, (p + 1) * size));
    part(0, size);
    for (std::thread &t : helpers)
        t.join();
}

QTimeZone AlarmWorker::ownCopy(const QTimeZone &zone)
{
    // Made from its name, a zone holds its rules apart from every other.
    const QTimeZone own(zone.id());
    return own.isValid() && own == zone ? own : zone;
}
