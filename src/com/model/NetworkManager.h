#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The network flags and the device id, from the device's network interfaces
// as the phone lists them. The list comes from a source that tests replace.
class NetworkManager
{
public:
    struct Interface
    {
        QString name; // "wifi", "mobile", ...
        bool active = false;
        QString hardwareAddress;
    };
    using InterfaceSource = std::function<QList<Interface>()>;

    struct Flags
    {
        bool wifi = false;
        bool net = false;
    };

    // The desktop's interfaces.
    NetworkManager();
    explicit NetworkManager(InterfaceSource source);

    // Sets AppModel.bWIFIConnected and bNetConnected from the interfaces.
    void updateDateNetworkConnection();
    // The hardware address of the first interface that has one; "" if none.
    // Read from the list the last update read (start-up asks for the flags
    // and then for the id, and the list costs a walk of the system's
    // interfaces), or from the interfaces now when no update ran.
    QString getMACAddress() const;

    // In the platform's order: an active "wifi" sets both flags and ends the
    // walk, an active "mobile" sets the online flag and the walk goes on.
    static Flags networkFlags(const QList<Interface> &interfaces);
    static QString firstHardwareAddress(const QList<Interface> &interfaces);

    // A desktop's interfaces named as a phone names them: wireless and wired
    // ones are "wifi", point-to-point and cellular ones "mobile"; loopback
    // is left out, as a phone does not list it.
    static QList<Interface> desktopInterfaces();

private:
    InterfaceSource m_source;
    std::optional<QList<Interface>> m_lastRead;
};
