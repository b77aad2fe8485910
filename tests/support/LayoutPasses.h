#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

// The layout passes a widget and its children still ask for once it has
// settled: three turns of the event loop to settle, then the requests over
// five more. A widget whose layout pass changes its own size constraints
// asks again in every turn, or every other one, for as long as it is shown.
inline int layoutPassesOnceSettled(QWidget *widget)
{
    class Watch : public QObject
    {
    public:
        explicit Watch(QWidget *watched)
            : m_watched(watched)
        {
            QCoreApplication::instance()->installEventFilter(this);
        }
        int count = 0;

    protected:
        bool eventFilter(QObject *object, QEvent *event) override
        {
            if (event->type() == QEvent::LayoutRequest && object->isWidgetType()) {
                auto *w = static_cast<QWidget *>(object);
                count += w == m_watched || m_watched->isAncestorOf(w) ? 1 : 0;
            }
            return false;
        }

    private:
        QWidget *m_watched;
    };

    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    Watch watch(widget);
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    return watch.count;
}
