#include "com/model/NetworkManager.h"

#include "com/model/AppModel.h"

#include <gtest/gtest.h>

namespace {

using Interface = NetworkManager::Interface;
using List = QList<Interface>;

struct FlagsCase
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char *name;
    List interfaces;
    bool wifi, net;
};

class NetworkFlags : public testing::TestWithParam<FlagsCase>
{
};

TEST_P(NetworkFlags, WalkTheInterfacesInOrder)
{
    const FlagsCase &c = GetParam();
    const NetworkManager::Flags flags = NetworkManager::networkFlags(c.interfaces);
    EXPECT_EQ(flags.wifi, c.wifi);
    EXPECT_EQ(flags.net, c.net);
}

// An inactive entry sets nothing and does not end the walk: inactive wifi followed by active
// mobile gives wifi false, net true. Active wifi sets both flags, even after mobile.
INSTANTIATE_TEST_SUITE_P(Walk, NetworkFlags,
    testing::Values(FlagsCase { "None", {}, false, false },
        FlagsCase { "InactiveWifiActiveMobile", { { "wifi", false, "aa" }, { "mobile", true, "" } },
            false, true },
        FlagsCase { "ActiveWifi", { { "wifi", true, "" } }, true, true },
        FlagsCase { "NameInAnyCase", { { "WiFi", true, "" } }, true, true },
        FlagsCase {
            "MobileThenWifi", { { "mobile", true, "" }, { "wifi", true, "" } }, true, true },
        FlagsCase { "InactiveMobile", { { "mobile", false, "" } }, false, false },
        FlagsCase { "OtherNamesDoNotCount", { { "eth0", true, "" }, { "wlan0", true, "" } }, false,
            false }),
    [](const auto &row) { return std::string(row.param.name); });

TEST(NetworkManagerTest, UpdateClearsAndSetsTheFlagsInAppModel)
{
    AppModel &model = AppModel::getInstance();
    // AppModel is a singleton that outlives this test, so its flags are put back at the end. The
    // checks are EXPECT, which carries on after a failure and so still reaches the restore.
    const bool wifi = model.bWIFIConnected, net = model.bNetConnected;

    List interfaces { { "wifi", true, "" } };
    // Captured by reference: reassigning the list below changes what this same manager reads at
    // its next update.
    NetworkManager manager([&] { return interfaces; });
    manager.updateDateNetworkConnection();
    EXPECT_TRUE(model.bWIFIConnected);
    EXPECT_TRUE(model.bNetConnected);

    // The network changed: Wi-Fi went, mobile data came.
    interfaces = { { "wifi", false, "" }, { "mobile", true, "" } };
    manager.updateDateNetworkConnection();
    EXPECT_FALSE(model.bWIFIConnected);
    EXPECT_TRUE(model.bNetConnected);

    interfaces = {};
    manager.updateDateNetworkConnection();
    EXPECT_FALSE(model.bNetConnected);

    model.bWIFIConnected = wifi;
    model.bNetConnected = net;
}

TEST(NetworkManagerTest, DeviceIdIsTheFirstNonEmptyHardwareAddress)
{
    // The first entry is skipped for its empty address, and the second wins although it is
    // inactive.
    const List interfaces { { "mobile", true, "" }, { "wifi", false, "02:00:5E:10:00:01" },
        { "p2p", true, "02:00:5E:10:00:02" } };
    EXPECT_EQ(NetworkManager([&] { return interfaces; }).getMACAddress(), "02:00:5E:10:00:01");
    EXPECT_EQ(NetworkManager([] { return List { { "mobile", true, "" } }; }).getMACAddress(), "");
    EXPECT_EQ(NetworkManager([] { return List {}; }).getMACAddress(), "");
}

TEST(NetworkManagerTest, DeviceIdComesFromTheListTheLastUpdateRead)
{
    AppModel &model = AppModel::getInstance();
    const bool wifi = model.bWIFIConnected, net = model.bNetConnected;
    List interfaces { { "wifi", true, "02:00:5E:10:00:01" } };
    int reads = 0;
    NetworkManager manager([&] {
        ++reads;
        return interfaces;
    });
    EXPECT_EQ(manager.getMACAddress(), "02:00:5E:10:00:01");
    EXPECT_EQ(reads, 1) << "no update yet: the interfaces are read";

    manager.updateDateNetworkConnection();
    interfaces = { { "wifi", true, "02:00:5E:10:00:02" } };
    EXPECT_EQ(manager.getMACAddress(), "02:00:5E:10:00:01");
    EXPECT_EQ(reads, 2);
    // A network change's update reads the new list, and the id follows it.
    manager.updateDateNetworkConnection();
    EXPECT_EQ(manager.getMACAddress(), "02:00:5E:10:00:02");
    model.bWIFIConnected = wifi;
    model.bNetConnected = net;
}

TEST(NetworkManagerTest, TheDesktopListsNoLoopback)
{
    for (const Interface &i : NetworkManager::desktopInterfaces())
        EXPECT_NE(i.name, "lo");
}

} // namespace
