#include "com/model/NetworkManager.h"

#include "com/model/AppModel.h"
#include "network/NetworkInterfaces.h"

NetworkManager::NetworkManager()
    : NetworkManager(&NetworkManager::desktopInterfaces)
{
}

NetworkManager::NetworkManager(InterfaceSource source)
    : m_source(std::move(source))
{
    // Both users of m_source call it without a check, and calling an empty std::function throws
    // std::bad_function_call.
    Q_ASSERT(m_source);
}

void NetworkManager::updateDateNetworkConnection()
{
    AppModel &model = AppModel::getInstance();
    model.bWIFIConnected = false;
    model.bNetConnected = false;
    m_lastRead = m_source();
    const Flags flags = networkFlags(*m_lastRead);
    model.bWIFIConnected = flags.wifi;
    model.bNetConnected = flags.net;
}

QString NetworkManager::getMACAddress() const
{
    return firstHardwareAddress(m_lastRead ? *m_lastRead : m_source());
}

NetworkManager::Flags NetworkManager::networkFlags(const QList<Interface> &interfaces)
{
    Flags flags;
    for (const Interface &i : interfaces) {
        if (!i.active)
            continue;
        const QString name = i.name.toLower();
        if (name == QLatin1String("wifi")) {
            flags.wifi = true;
            flags.net = true;
            // Both flags are already true, so no later interface could change the result.
            break;
        }
        if (name == QLatin1String("mobile"))
            flags.net = true;
    }
    return flags;
}

QString NetworkManager::firstHardwareAddress(const QList<Interface> &interfaces)
{
    for (const Interface &i : interfaces) {
        // The active flag is not consulted, so an interface that is down can supply the address;
        // list order decides.
        if (!i.hardwareAddress.isEmpty())
            return i.hardwareAddress;
    }
    return QString();
}

QList<NetworkManager::Interface> NetworkManager::desktopInterfaces()
{
    using NetworkInterfaces::Kind;
    QList<Interface> list;
    const QList<NetworkInterfaces::Interface> all = NetworkInterfaces::all();
    for (const NetworkInterfaces::Interface &ni : all) {
        if (ni.loopback || ni.kind == Kind::Loopback)
            continue;
        Interface i;
        switch (ni.kind) {
        case Kind::Ethernet:
            i.name = QStringLiteral("wifi");
            break;
        case Kind::PointToPoint:
        case Kind::Phonet:
            i.name = QStringLiteral("mobile");
            break;
        default:
            i.name = ni.name;
            break;
        }
        i.active = ni.up && ni.running;
        i.hardwareAddress = ni.hardwareAddress;
        list.append(i);
    }
    return list;
}
