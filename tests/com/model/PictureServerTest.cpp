#include "com/model/PictureServer.h"

#include "network/ServerWire.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace {

// The pictures come from the server the app talks to, unless a base of
// their own was set: a server moved by its setting takes its pictures along.
TEST(PictureServer, FollowsTheServersAddressUnlessABaseOfItsOwnIsSet)
{
    struct Case
    {
        const char *server; // nullptr: the setting unset
        const char *own; // nullptr: unset
        const char *base;
    };
    const Case cases[] {
        { nullptr, nullptr, "http://127.0.0.1:8765" },
        { "ws://127.0.0.1:40123", nullptr, "http://127.0.0.1:40123" },
        { "wss://chat.example.org:9443", nullptr, "https://chat.example.org:9443" },
        { "WS://example.org", nullptr, "http://example.org" },
        // No socket address: the default base.
        { "http://example.org:80", nullptr, "http://127.0.0.1:8765" },
        { "not an address", nullptr, "http://127.0.0.1:8765" },
        { "ws://127.0.0.1:40123", "http://pictures.example.org:8080",
            "http://pictures.example.org:8080" },
    };
    QSettings settings;
    const QVariant server = settings.value(QString(ServerWire::UrlSetting));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.server ? c.server : "(unset)");
        if (c.server)
            settings.setValue(QString(ServerWire::UrlSetting), QString::fromLatin1(c.server));
        else
            settings.remove(QString(ServerWire::UrlSetting));
        if (c.own)
            PictureServer::setBase(QString::fromLatin1(c.own));
        else
            settings.remove(QString(PictureServer::SETTINGS_KEY));
        EXPECT_EQ(PictureServer::base(), QString::fromLatin1(c.base));
    }
    settings.remove(QString(PictureServer::SETTINGS_KEY));
    if (server.isValid())
        settings.setValue(QString(ServerWire::UrlSetting), server);
    else
        settings.remove(QString(ServerWire::UrlSetting));
}

} // namespace
