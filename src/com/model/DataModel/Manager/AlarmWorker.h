#pragma once

#include <QObject>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <type_traits>

// The thread of the alarm refresh's row work and of the hand-off's writes to
// the alert database: ten thousand alarms take far longer to convert and
// write than a frame may wait.
//
// Jobs run one after another in the order posted, each to its end; each
// answer then runs on the thread that posted it (the UI thread), from its
// event loop, in the same order. So every hand-off and withdrawal meet the
// hand-off table in the order the UI issued them.
//
// A job's own work must touch nothing of the UI thread: it gets what it
// needs by value (an implicitly shared list is fine) and returns its result
// by value. An answer whose owner (when one is given) is gone by then is
// dropped.
//
// Jobs posted before the end of the run still run to the end (the worker is
// joined at exit); their answers are not delivered once the event loop has
// stopped.
class AlarmWorker
{
public:
    // work() returns the result that answer(Result &) is then given.
    template <typename Work, typename Answer>
    static void post(QObject *owner, Work work, Answer answer)
    {
        using Result = std::invoke_result_t<Work &>;
        auto result = std::make_shared<Result>();
        enqueue(
            owner, [work = std::move(work), result]() mutable { *result = work(); },
            [answer = std::move(answer), result]() mutable { answer(*result); });
    }

    // Within a job: part(from, to) over [0, count) in a few pieces at once,
    // one on the calling thread; returns when all are done. Each piece must
    // touch only its own elements, and read dates in a zone of its own
    // (ownCopy()).
    static void inParallel(
        qsizetype count, const std::function<void(qsizetype from, qsizetype to)> &part);
    // A zone of the calling thread's own with the same rules as zone.
    static QTimeZone ownCopy(const QTimeZone &zone);

    // Answers posted and not handed out yet: tests and the end of the run
    // wait for them.
    static int pending();
    // Blocks until the worker has run every job posted so far; answers still
    // wait for the event loop.
    static void waitForIdle();
    // Runs every job posted so far and hands out their answers now, on the
    // calling (posting) thread, without serving any other event: for the end
    // of the run, when a refresh under way should still reach the device.
    static void deliverNow();

private:
    static void enqueue(QObject *owner, std::function<void()> work, std::function<void()> answer);
};
