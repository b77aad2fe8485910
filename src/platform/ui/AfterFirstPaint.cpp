#include "ui/AfterFirstPaint.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <utility>
#include <vector>

namespace {

struct Waiting
{
    QPointer<QObject> context;
    std::function<void()> task;
};

bool g_held = false;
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
    QTimer::singleShot(kMaxHoldMs, QCoreApplication::instance(), [] { release(); });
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
