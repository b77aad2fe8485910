/*
 * Turns every network interface of the machine into one line of text, once from what Qt Network
 * reports and once from the app's own list, and compares the two lists. The two overloads of
 * describe share a format string, so a difference in name, kind, flags or hardware address shows
 * as two readable lines side by side. The interfaces are whatever the machine has, so the test
 * fixes no names or counts beyond expecting at least one.
 */
#include "network/NetworkInterfaces.h"

#include <QNetworkInterface>
#include <gtest/gtest.h>

namespace {

// What the app reads of an interface, as Qt Network describes it.
QString describe(const QNetworkInterface &ni)
{
    QString kind = QStringLiteral("other");
    switch (ni.type()) {
    case QNetworkInterface::Loopback:
        kind = QStringLiteral("loopback");
        break;
    // Both share one word because the app's enumeration has a single Ethernet value to compare
    // them with.
    case QNetworkInterface::Ethernet:
    case QNetworkInterface::Wifi:
        kind = QStringLiteral("ethernet");
        break;
    case QNetworkInterface::Ppp:
        kind = QStringLiteral("ppp");
        break;
    case QNetworkInterface::Phonet:
        kind = QStringLiteral("phonet");
        break;
    default:
        break;
    }
    const QNetworkInterface::InterfaceFlags f = ni.flags();
    return QStringLiteral("%1 %2 up=%3 running=%4 loopback=%5 [%6]")
        .arg(ni.name(), kind)
        .arg(f.testFlag(QNetworkInterface::IsUp))
        .arg(f.testFlag(QNetworkInterface::IsRunning))
        .arg(f.testFlag(QNetworkInterface::IsLoopBack))
        .arg(ni.hardwareAddress());
}

QString describe(const NetworkInterfaces::Interface &i)
{
    using NetworkInterfaces::Kind;
    const char *kind = "other";
    // Kind::Other keeps the initial word, the same one the Qt overload falls back to for types it
    // doesn't list.
    switch (i.kind) {
    case Kind::Loopback:
        kind = "loopback";
        break;
    case Kind::Ethernet:
        kind = "ethernet";
        break;
    case Kind::PointToPoint:
        kind = "ppp";
        break;
    case Kind::Phonet:
        kind = "phonet";
        break;
    case Kind::Other:
        break;
    }
    return QStringLiteral("%1 %2 up=%3 running=%4 loopback=%5 [%6]")
        .arg(i.name, QLatin1String(kind))
        .arg(i.up)
        .arg(i.running)
        .arg(i.loopback)
        .arg(i.hardwareAddress);
}

} // namespace

// The network flags and the device id (the first hardware address) come
// from this list: it must say what Qt Network said of the same machine.
TEST(NetworkInterfacesTest, TheListIsWhatQtNetworkListsInItsOrder)
{
    QStringList qt;
    for (const QNetworkInterface &ni : QNetworkInterface::allInterfaces())
        qt << describe(ni);
    QStringList ours;
    for (const NetworkInterfaces::Interface &i : NetworkInterfaces::all())
        ours << describe(i);
    ASSERT_FALSE(ours.isEmpty()) << "not even a loopback interface";
    EXPECT_EQ(ours, qt);
}
