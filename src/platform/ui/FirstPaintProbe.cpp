#include "ui/FirstPaintProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <cstdio>

namespace {

// Watches the whole application rather than the window alone: a window
// whose children cover it with opaque paint never paints itself.
class PaintWatcher : public QObject
{
public:
    explicit PaintWatcher(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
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
        // Queued, so the line comes once the whole paint pass is done.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                std::fputs("first-paint\n", stdout);
                std::fflush(stdout);
                QCoreApplication::quit();
            },
            Qt::QueuedConnection);
        deleteLater();
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

void FirstPaintProbe::watch(QWidget *window)
{
    if (!window || qEnvironmentVariableIsEmpty("TOVRA_FIRST_PAINT_MARKER"))
        return;
    new PaintWatcher(window);
}
