#pragma once

#include <QObject>

// The app coming back to the foreground: on a phone the user returns from
// another app (the browser that approved a Dropbox link); on a desktop the
// window is activated again. Follows the application state from inactive,
// hidden or suspended to active; notifyReturned() tells the same by hand.
//
// UI thread only; the instance lives with the application object.
class AppForeground : public QObject
{
    Q_OBJECT
public:
    static AppForeground &instance();
    // The app is back in front, as if its window had been activated again.
    static void notifyReturned();

Q_SIGNALS:
    void returned();

private:
    explicit AppForeground(QObject *parent);
    void followState(Qt::ApplicationState state);

    Qt::ApplicationState m_state;
};
