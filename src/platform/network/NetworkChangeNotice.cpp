#include "network/NetworkChangeNotice.h"

#include "network/NetworkAccess.h"
#include "network/NetworkInterfaces.h"

#include <QTimer>
#include <utility>

NetworkChangeNotice::NetworkChangeNotice(Source source, QObject *parent)
    : QObject(parent)
    , m_source(source)
{
}

void NetworkChangeNotice::start()
{
    if (m_source == Source::Manual || std::exchange(m_started, true))
        return;
    NetworkAccess *network = NetworkAccess::get();
    if (network && network->watchReachability(this, [this] { notifyChanged(); })) {
        m_backend = true;
        return;
    }
    // No backend (a container, a minimal desktop) or no network module:
    // compare the interfaces' states now and then.
    m_lastStates = interfaceStates();
    m_poll = new QTimer(this);
    m_poll->setInterval(PollIntervalMs);
    connect(m_poll, &QTimer::timeout, this, &NetworkChangeNotice::poll);
    m_poll->start();
}

void NetworkChangeNotice::notifyChanged()
{
    Q_EMIT networkChanged();
}

void NetworkChangeNotice::poll()
{
    QStringList states = interfaceStates();
    if (states == m_lastStates)
        return;
    m_lastStates = std::move(states);
    notifyChanged();
}

QStringList NetworkChangeNotice::interfaceStates()
{
    QStringList states;
    const QList<NetworkInterfaces::Interface> all = NetworkInterfaces::all();
    for (const NetworkInterfaces::Interface &i : all)
        states << i.name + u':' + QString::number(int(i.up) + 2 * int(i.running)) + u':'
                + i.hardwareAddress;
    return states;
}
