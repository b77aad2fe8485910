#include "network/NetworkInterfaces.h"

#include <QByteArray>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>

namespace NetworkInterfaces {

namespace {

// The kernel's numbers for a modem's Phonet links, which glibc's header
// lacks (the kernel's own clashes with <net/if.h>).
constexpr unsigned short PhonetLink = 820;
constexpr unsigned short PhonetPipeLink = 821;

Kind kindOf(unsigned short hardwareType)
{
    switch (hardwareType) {
    case ARPHRD_LOOPBACK:
        return Kind::Loopback;
    case ARPHRD_ETHER:
        return Kind::Ethernet;
    case ARPHRD_PPP:
        return Kind::PointToPoint;
    case PhonetLink:
    case PhonetPipeLink:
        return Kind::Phonet;
    default:
        return Kind::Other;
    }
}

QString hardwareText(const unsigned char *bytes, int length)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(bytes), length).toHex(':').toUpper());
}

} // namespace

QList<Interface> all()
{
    QList<Interface> found;
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return found;
    // Each link comes once as a packet address, before its IP addresses.
    for (const ifaddrs *a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET)
            continue;
        const auto *link = reinterpret_cast<const sockaddr_ll *>(a->ifa_addr);
        Interface i;
        i.name = QString::fromLocal8Bit(a->ifa_name);
        i.kind = kindOf(link->sll_hatype);
        i.up = a->ifa_flags & IFF_UP;
        i.running = a->ifa_flags & IFF_RUNNING;
        i.loopback = a->ifa_flags & IFF_LOOPBACK;
        i.hardwareAddress
            = hardwareText(link->sll_addr, qMin<int>(link->sll_halen, int(sizeof link->sll_addr)));
        found.append(i);
    }
    ::freeifaddrs(list);
    return found;
}

} // namespace NetworkInterfaces
