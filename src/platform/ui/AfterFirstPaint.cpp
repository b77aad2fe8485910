#include "ui/AfterFirstPaint.h"

#include <QCoreApplication>
#include <QPointer>
#include <QEvent>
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

// Watches the whole application: a window whose children cover it with
// opaque paint never paints itself.
class PaintThenRelease : public QObject
{
public:
    explicit PaintThenRelease(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
        window->update();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType() || !m_window)
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (widget != m_window && !m_window->isAncestorOf(widget))
            return false;
        QCoreApplication::instance()->removeEventFilter(this);
        // From the event loop, once the whole paint pass is done and after
        // what the paint's other watchers queued for it.
        QObject *app = QCoreApplication::instance();
        QMetaObject::invokeMethod(
            app,
            [app] {
                QMetaObject::invokeMethod(
                    app, [] { AfterFirstPaint::release(); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        deleteLater();
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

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
    static QPointer<QObject> watching;
    if (!watching)
        watching = new PaintThenRelease(window);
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
