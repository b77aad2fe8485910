/*
 * Turns Qt's application state changes into returned(), through one follower per application
 * object.
 */
#include "ui/AppForeground.h"

#include <QGuiApplication>
#include <QPointer>

namespace {

QPointer<AppForeground> &current()
{
    // The follower is a child of the application object and dies with it; the pointer then reads
    // null and instance() makes a new one.
    static QPointer<AppForeground> foreground;
    return foreground;
}

} // namespace

AppForeground::AppForeground(QObject *parent)
    : QObject(parent)
    , m_state(QGuiApplication::applicationState())
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(
            qGuiApp, &QGuiApplication::applicationStateChanged, this, &AppForeground::followState);
}

AppForeground &AppForeground::instance()
{
    QPointer<AppForeground> &foreground = current();
    // A new application object (a test's) gets a follower of its own.
    if (!foreground)
        foreground = new AppForeground(QCoreApplication::instance());
    return *foreground;
}

void AppForeground::notifyReturned()
{
    Q_EMIT instance().returned();
}

void AppForeground::followState(Qt::ApplicationState state)
{
    // Compared before m_state is overwritten: inactive to active signals, active to active does
    // not.
    const bool back = state == Qt::ApplicationActive && m_state != Qt::ApplicationActive;
    m_state = state;
    if (back)
        Q_EMIT returned();
}
