#pragma once

#include <QList>
#include <QString>

// The device's network interfaces as the system lists them, read from the
// C library (no network stack to load): what the network flags, the device
// id and the change poll look at.
namespace NetworkInterfaces {

enum class Kind {
    Loopback,
    Ethernet, // wired or wireless: both show as Ethernet frames
    PointToPoint, // PPP
    Phonet, // a modem's link
    Other,
};

struct Interface
{
    QString name;
    Kind kind = Kind::Other;
    bool up = false;
    bool running = false;
    bool loopback = false;
    // "AA:BB:CC:DD:EE:FF" (upper case, as long as the link's address);
    // empty for a link without one.
    QString hardwareAddress;
};

// In the system's order (by interface index).
QList<Interface> all();

} // namespace NetworkInterfaces
