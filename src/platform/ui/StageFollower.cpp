/*
 * Watches two objects through one event filter: the widget's Show and Hide attach and detach the
 * stage, and the stage's Resize runs the callback. The stage is looked up at each Show, so a
 * widget moved while hidden follows its new one.
 */
#include "ui/StageFollower.h"

#include "ui/Stage.h"

#include <QEvent>
#include <QWidget>

StageFollower::StageFollower(QWidget *widget, std::function<void()> onStageResized)
    : QObject(widget)
    , m_widget(widget)
    , m_onStageResized(std::move(onStageResized))
{
    widget->installEventFilter(this);
    // An already visible widget may send no Show soon, so following starts here.
    if (widget->isVisible())
        follow();
}

void StageFollower::follow()
{
    QWidget *stage = Stage::containing(m_widget);
    if (!stage)
        stage = Stage::current();
    if (stage == m_stage)
        return;
    stop();
    m_stage = stage;
    if (m_stage)
        m_stage->installEventFilter(this);
}

void StageFollower::stop()
{
    if (m_stage)
        m_stage->removeEventFilter(this);
    m_stage.clear();
}

bool StageFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget) {
        if (event->type() == QEvent::Show)
            follow();
        else if (event->type() == QEvent::Hide)
            stop();
    } else if (watched == m_stage && event->type() == QEvent::Resize && m_onStageResized) {
        m_onStageResized();
    }
    return QObject::eventFilter(watched, event);
}
