/*
 * Turns signs of a changed network into the one signal networkChanged. Once started, it either
 * passes on the reachability and medium signals of Qt's network information backend or, without
 * one, compares snapshots of the interfaces on a timer. Both ways end in notifyChanged(), which
 * can also be called directly.
 */
#include "network/NetworkChangeNotice.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QTimer>
#include <utility>

NetworkChangeNotice::NetworkChangeNotice(Source source, QObject *parent)
    : QObject(parent)
    , m_source(source)
{
}

void NetworkChangeNotice::start()
{
    // The source is tested first, so a manual notice never sets m_started. exchange() returns the
    // old flag, so a second call stops here instead of connecting the signals twice.
    if (m_source == Source::Manual || std::exchange(m_started, true))
        return;
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        QNetworkInformation *info = QNetworkInformation::instance();
        m_backend = true;
        connect(info, &QNetworkInformation::reachabilityChanged, this,
            &NetworkChangeNotice::notifyChanged);
        connect(info, &QNetworkInformation::transportMediumChanged, this,
            &NetworkChangeNotice::notifyChanged);
        return;
    }
    // No backend (a container, a minimal desktop): compare the interfaces'
    // states now and then.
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
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : all) {
        // Joins name and flags, so an interface that appears, vanishes or changes its flags makes
        // the list differ.
        states << i.name() + u':' + QString::number(int(i.flags()));
    }
    return states;
}
