#include "com/components/popups/GCM_Share/FirstLoginPull.h"

// Stand-in until the pull lands.
FirstLoginPull::FirstLoginPull(QObject *parent)
    : QObject(parent)
{
    m_limit.setSingleShot(true);
}

FirstLoginPull::~FirstLoginPull() = default;

void FirstLoginPull::start() { }
bool FirstLoginPull::isRunning() const
{
    return m_running;
}
void FirstLoginPull::cancel()
{
    m_running = false;
}
void FirstLoginPull::onGcmMessageHandler(const GCMEvent &) { }
