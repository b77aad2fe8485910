#include "ui/AfterFirstPaint.h"

#include "ui/NextPaint.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <utility>
#include <vector>

namespace {

struct Waiting
{
    QPointer<QObject> context;
    std::function<void()> task;
};

bool g_held = false;
// Counts the holds, so that a time limit ends only its own hold, never one
// made after that hold was released.
unsigned g_hold = 0;
std::vector<Waiting> &waiting()
{
    static std::vector<Waiting> w;
    return w;
}

} // namespace

namespace AfterFirstPaint {

void hold()
{
    if (g_held)
        return;
    g_held = true;
    QTimer::singleShot(kMaxHoldMs, QCoreApplication::instance(), [hold = ++g_hold] {
        if (hold == g_hold)
            release();
    });
}

void release()
{
    if (!g_held)
        return;
    g_held = false;
    // A task may queue another: it runs at once now.
    std::vector<Waiting> tasks = std::exchange(waiting(), {});
    for (Waiting &w : tasks) {
        if (w.context)
            w.task();
    }
}

void releaseAfterPaintOf(QWidget *window)
{
    if (!g_held)
        return;
    if (!window || !window->isVisible()) {
        release();
        return;
    }
    // One watch per hold; a window gone before its paint leaves the hold to
    // its time limit, and the next hold watches afresh.
    static unsigned watched = 0;
    if (std::exchange(watched, g_hold) == g_hold)
        return;
    NextPaint::after(window, [hold = g_hold] {
        // After what the paint's other watchers queued for it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [hold] {
                if (hold == g_hold)
                    release();
            },
            Qt::QueuedConnection);
    });
}

bool isHeld()
{
    return g_held;
}

void run(QObject *context, std::function<void()> task)
{
    if (!g_held) {
        task();
        return;
    }
    waiting().push_back({ QPointer<QObject>(context), std::move(task) });
}

} // namespace AfterFirstPaint
