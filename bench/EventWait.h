#pragma once

// Waiting on the event loop without the test library: the timed tools run
// the app's objects, whose answers come through the loop.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace EventWait {

// Runs the loop until `done` holds; false after `ms`. Wakes every half
// millisecond, finer than anything the tools measure.
inline bool until(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done())
            return true;
        if (clock.elapsed() > ms)
            return false;
        QThread::usleep(500);
    }
}

inline void forMs(int ms)
{
    until([] { return false; }, ms);
}

} // namespace EventWait
