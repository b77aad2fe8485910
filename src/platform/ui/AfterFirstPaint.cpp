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

void releaseAfterPaintOf(QWidget *window)
{
    if (!g_held)
        return;
    if (!window || !window->isVisible()) {
        release();
        return;
    }
    static bool watching = false;
    if (std::exchange(watching, true))
        return;
    NextPaint::after(window, [] {
        watching = false;
        // After what the paint's other watchers queued for it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { release(); }, Qt::QueuedConnection);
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
