#include "ui/FirstPaintProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <cstdio>

namespace {

bool markerSet(const char *name)
{
    return !qEnvironmentVariableIsEmpty(name);
}

// Watches the whole application rather than the window alone: a window
// whose children cover it with opaque paint never paints itself.
class PaintWatcher : public QObject
{
public:
    PaintWatcher(QWidget *window, const char *line, bool quits)
        : QObject(window)
        , m_window(window)
        , m_line(line)
        , m_quits(quits)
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
        // Queued, so the line comes once the whole paint pass is done.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [line = m_line, quits = m_quits] {
                std::fputs(line, stdout);
                std::fflush(stdout);
                if (quits)
                    QCoreApplication::quit();
            },
            Qt::QueuedConnection);
        deleteLater();
        return false;
    }

private:
    QPointer<QWidget> m_window;
    const char *m_line;
    bool m_quits;
};

} // namespace

void FirstPaintProbe::watch(QWidget *window)
{
    if (!window || !markerSet("TOVRA_FIRST_PAINT_MARKER"))
        return;
    new PaintWatcher(window, "first-paint\n", !markerSet("TOVRA_LISTS_FILLED_MARKER"));
}

void FirstPaintProbe::listsFilled(QWidget *screen)
{
    static bool told = false;
    if (!screen || told || !markerSet("TOVRA_FIRST_PAINT_MARKER")
        || !markerSet("TOVRA_LISTS_FILLED_MARKER"))
        return;
    told = true;
    new PaintWatcher(screen->window(), "lists-filled\n", true);
}
