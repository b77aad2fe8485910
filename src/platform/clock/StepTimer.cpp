#include "clock/StepTimer.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <limits>

namespace {

// Manual time of one thread: how many scopes are open, the time they share
// and the timers waiting for it, in the order they were started.
struct ManualTime
{
    int depth = 0;
    qint64 now = 0;
    QList<QPointer<StepTimer>> waiting;
};

ManualTime &manualTime()
{
    thread_local ManualTime time;
    return time;
}

} // namespace

StepTimer::StepTimer(int intervalMs, QObject *parent)
    : QObject(parent)
    , m_interval(std::max(0, intervalMs))
{
}

StepTimer::~StepTimer()
{
    manualTime().waiting.removeAll(QPointer<StepTimer>(this));
}

void StepTimer::start()
{
    stop();
    ManualTime &time = manualTime();
    if (time.depth > 0) {
        m_manualActive = true;
        m_manualStart = time.now;
        time.waiting.append(this);
        return;
    }
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &StepTimer::timeout);
    }
    m_timer->start(m_interval);
}

void StepTimer::stop()
{
    if (m_manualActive) {
        m_manualActive = false;
        manualTime().waiting.removeAll(QPointer<StepTimer>(this));
    }
    if (m_timer)
        m_timer->stop();
}

bool StepTimer::isActive() const
{
    return m_manualActive || (m_timer && m_timer->isActive());
}

int StepTimer::elapsed() const
{
    if (m_manualActive)
        return int(manualTime().now - m_manualStart);
    if (m_timer && m_timer->isActive())
        return m_interval - std::max(0, m_timer->remainingTime());
    return -1;
}

StepTimer::ManualScope::ManualScope()
{
    ManualTime &time = manualTime();
    if (time.depth++ == 0)
        time.now = 0;
}

StepTimer::ManualScope::~ManualScope()
{
    ManualTime &time = manualTime();
    if (--time.depth > 0)
        return;
    // Nothing can move their time any more: they would never fire.
    const QList<QPointer<StepTimer>> left = time.waiting;
    for (const QPointer<StepTimer> &timer : left) {
        if (timer)
            timer->stop();
    }
    time.waiting.clear();
}

void StepTimer::advance(int ms)
{
    ManualTime &time = manualTime();
    if (time.depth == 0 || ms < 0)
        return;
    const qint64 target = time.now + ms;
    for (;;) {
        // The earliest due timer; among equals the one started first. A
        // handler may start, stop or delete timers, so look again each time.
        StepTimer *next = nullptr;
        qint64 due = std::numeric_limits<qint64>::max();
        time.waiting.removeAll(QPointer<StepTimer>());
        for (const QPointer<StepTimer> &timer : std::as_const(time.waiting)) {
            const qint64 at = timer->m_manualStart + timer->m_interval;
            if (at <= target && at < due) {
                due = at;
                next = timer;
            }
        }
        if (!next)
            break;
        time.now = due;
        next->m_manualActive = false;
        time.waiting.removeAll(QPointer<StepTimer>(next));
        Q_EMIT next->timeout();
    }
    time.now = target;
}

bool StepTimer::isManual()
{
    return manualTime().depth > 0;
}
