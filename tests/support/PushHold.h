#pragma once

// For the end-to-end runs that have one app at a time in the process: an
// install's pushes wait in its channel, unwritten, until released; then the
// channel's next try writes them and hands them on, as pushes that come
// while the user looks at the screen that is to hear them.

#include "native/AlertRowWriter.h"
#include "support/ServerInstallHarness.h"

#include <QJsonArray>
#include <QString>
#include <memory>

class PushHold
{
public:
    explicit PushHold(AppInstall &install)
        : m_channel(install.channel())
    {
        const QString path = install.alertDatabasePath();
        m_channel.setRowCommit([held = m_held, path](const QJsonArray &ops, qint64 pushId) {
            if (pushId != 0 && *held) {
                AlertRowWriter::Result waiting;
                waiting.error = QStringLiteral("held by the test");
                return waiting;
            }
            return AlertRowWriter(path).apply(ops, pushId);
        });
    }
    ~PushHold() { m_channel.setRowCommit({}); }
    PushHold(const PushHold &) = delete;
    PushHold &operator=(const PushHold &) = delete;

    void release() { *m_held = false; }

private:
    DesktopServerChannel &m_channel;
    std::shared_ptr<bool> m_held = std::make_shared<bool>(true);
};
