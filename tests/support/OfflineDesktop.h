#pragma once

#include "native/DesktopNativeBridge.h"

#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

// A loopback address nothing listens on: the server is not running.
inline QUrl closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port));
}

// The desktop's own native layer installed for the object's life, its push
// channel pointed at a server that is not there and never trying again by
// itself: the app as it runs on a desktop without a data connection. The
// bridge that was installed before (a fixture's double) comes back after.
class OfflineDesktop
{
public:
    explicit OfflineDesktop(NativeBridge *restore = nullptr)
        : m_restore(restore)
    {
        bridge.serverChannel().setServerUrl(closedPort());
        bridge.serverChannel().setReconnectDelay(0);
        QObject::connect(
            &bridge, &DesktopNativeBridge::toastRequested, &bridge, [this](const QString &text) {
                if (!text.isEmpty())
                    toasts.append(text);
            });
        NativeBridge::install(&bridge);
    }
    ~OfflineDesktop() { NativeBridge::install(m_restore); }
    OfflineDesktop(const OfflineDesktop &) = delete;
    OfflineDesktop &operator=(const OfflineDesktop &) = delete;

    DesktopNativeBridge bridge;
    QStringList toasts; // shown in the window, in order

private:
    NativeBridge *m_restore;
};
