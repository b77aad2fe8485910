/*
 * Calls the handler when a press on the target is followed by a release within its bounds, and
 * consumes both events, so the target's own mouse handlers do not get them.
 */
#include "ui/TapFilter.h"

#include <QMouseEvent>
#include <QWidget>

TapFilter::TapFilter(QWidget *target, Handler onTap)
    : QObject(target)
    , m_target(target)
    , m_onTap(std::move(onTap))
{
    target->installEventFilter(this);
}

TapFilter *TapFilter::install(QWidget *target, Handler onTap)
{
    return new TapFilter(target, std::move(onTap));
}

bool TapFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_target)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressed = true;
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const bool tap = m_pressed
            && m_target->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint());
        // Cleared on each release, inside or out, so one press yields at most one tap.
        m_pressed = false;
        if (tap && m_onTap)
            m_onTap();
        return true;
    }
    return false;
}
