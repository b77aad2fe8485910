#include "ui/NextPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// Watches the whole application rather than the window alone: a window
// whose children cover it with opaque paint never paints itself.
class PaintWatcher : public QObject
{
public:
    PaintWatcher(QWidget *window, std::function<void()> then)
        : QObject(window)
        , m_window(window)
        , m_then(std::move(then))
    {
        QCoreApplication::instance()->installEventFilter(this);
        // A window already painted paints again only when asked.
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
        // Queued, so it runs once the whole paint pass is done.
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(m_then),
            Qt::QueuedConnection);
        deleteLater();
        return false;
    }

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_then;
};

} // namespace

void NextPaint::after(QWidget *window, std::function<void()> then)
{
    if (window)
        new PaintWatcher(window, std::move(then));
}
