/*
 * Checks the web addresses that VoiceWebAddress builds from spoken words, both as exact text and
 * by reading the words back out of the finished address. Each service takes its host from a
 * setting and falls back to a built-in default. Those settings outlive a single test, so the
 * fixture clears them before and after each one. The table tests cover the default hosts, while
 * the later tests replace hosts and store values that must be refused.
 */
#include "com/components/controls/command/voice/VoiceWebAddress.h"

#include <QSettings>
#include <functional>
#include <gtest/gtest.h>

namespace {

using VoiceWebAddress::Service;

// DefaultsUntilSet matches this order by index with its list of expected hosts, so both have to
// change together.
const Service allServices[] = { Service::Map, Service::WebSearch, Service::AltWebSearch,
    Service::NewsSearch, Service::Encyclopedia };

// Every test starts and ends on the default hosts.
class VoiceWebAddressHosts : public ::testing::Test
{
protected:
    void SetUp() override { forgetHosts(); }
    void TearDown() override { forgetHosts(); }

    // Setting a null string removes the override of a service, after which host() gives the
    // default again.
    static void forgetHosts()
    {
        for (Service s : allServices)
            VoiceWebAddress::setHost(s, QString());
    }
};

// A query value read back as a server reads a form value: "+" is a blank.
QString formValue(const QUrl &url, const QString &key)
{
    // Splits the text while it is still encoded. Decoded first, a spoken "&" or "=" would look
    // like a separator.
    const QStringList pairs = url.query(QUrl::FullyEncoded).split(u'&');
    for (const QString &pair : pairs) {
        const qsizetype eq = pair.indexOf(u'=');
        if (pair.left(eq) == key)
            return QUrl::fromPercentEncoding(pair.mid(eq + 1).replace(u'+', u' ').toLatin1());
    }
    // A marker instead of an empty string, so that an absent key differs from a key with an empty
    // value.
    return QStringLiteral("<missing>");
}

// One row of the table. The address is built by a function, so the work happens inside the test,
// after the hosts were reset, and not while the static table is being initialised.
struct AddressCase
{
    const char *name;
    std::function<QUrl()> build;
    const char *expected;
};

// GoogleTest finds this by argument lookup and prints the name of the case; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const AddressCase &c, std::ostream *os)
{
    *os << c.name;
}

// Takes the host reset from the fixture and adds the parameter, so each row starts on the default
// hosts.
class VoiceWebAddressTable : public VoiceWebAddressHosts,
                             public ::testing::WithParamInterface<AddressCase>
{
};

TEST_P(VoiceWebAddressTable, BuildsTheExactAddress)
{
    const AddressCase &c = GetParam();
    const QUrl url = c.build();
    EXPECT_TRUE(url.isValid()) << url.errorString().toStdString();
    // Compared in fully encoded form, where an escaped "&" stays "%26". A more readable form could
    // decode characters and hide a difference.
    EXPECT_EQ(url.toString(QUrl::FullyEncoded), QString::fromLatin1(c.expected));
    // What the browser is handed parses back to the same address.
    EXPECT_EQ(QUrl(url.toString(QUrl::FullyEncoded), QUrl::StrictMode), url);
}

// Reads the spoken text as UTF-8, so that rows may hold characters outside ASCII. The type is a
// plain Latin-1 keyword.
QUrl search(const char *type, const char *text)
{
    return VoiceWebAddress::search(QString::fromLatin1(type), QString::fromUtf8(text));
}

// clang-format off
const AddressCase addressCases[] = {
    { "MapOfParis", [] { return VoiceWebAddress::map("paris"); },
        "http://maps.google.com/maps?hl=en&q=paris" },
    { "MapOfNewYork", [] { return VoiceWebAddress::map("new york"); },
        "http://maps.google.com/maps?hl=en&q=new+york" },
    { "WeatherLondon", [] { return VoiceWebAddress::weather("london"); },
        "http://www.google.com/search?hl=en&q=weather+london" },
    { "WeatherBerlinToday", [] { return VoiceWebAddress::weather("berlin today"); },
        "http://www.google.com/search?hl=en&q=weather+berlin+today" },
    { "RouteHomeToOffice", [] { return VoiceWebAddress::directions("home", "office"); },
        "https://maps.google.com/maps?hl=en&saddr=home&daddr=office" },
    { "Wiki", [] { return search("WIKI", "search for albert einstein"); },
        "http://en.wikipedia.org/wiki/search%20for%20albert%20einstein" },
    { "Bing", [] { return search("BING", "elections on"); },
        "http://www.bing.com/search?q=elections+on" },
    { "BingImages", [] { return search("BING_IMAGES", "find cats"); },
        "http://www.bing.com/images/search?q=find+cats" },
    { "News", [] { return search("NEWS", "news about elections"); },
        "http://news.google.com/?q=news+about+elections" },
    { "Google", [] { return search("GOOGLE", "who is the president of france"); },
        "http://www.google.com/search?q=who+is+the+president+of+france" },
    { "GoogleImages", [] { return search("GOOGLE_IMAGES", "show cats on bing"); },
        "http://www.google.com/search?tbm=isch&q=show+cats+on+bing" },
    { "GoogleEmpty", [] { return search("GOOGLE", ""); }, "http://www.google.com/search?q=" },
    { "AppNotFound", [] { return VoiceWebAddress::appNotFound("calculator"); },
        "http://www.google.com/search?q=calculator" },
    // Spoken words stay inside the one component they fill.
    { "GoogleAmpersandEqualsHash", [] { return search("GOOGLE", "a&b=c#d"); },
        "http://www.google.com/search?q=a%26b%3Dc%23d" },
    { "WikiDotsSlashQuestion", [] { return search("WIKI", "x/../y?z"); },
        "http://en.wikipedia.org/wiki/x%2F..%2Fy%3Fz" },
    { "WikiScheme", [] { return search("WIKI", "http://evil.example/#top"); },
        "http://en.wikipedia.org/wiki/http%3A%2F%2Fevil.example%2F%23top" },
    { "NewsPercent", [] { return search("NEWS", "100%"); }, "http://news.google.com/?q=100%25" },
    { "MapPlus", [] { return VoiceWebAddress::map("1+1 street"); },
        "http://maps.google.com/maps?hl=en&q=1%2B1+street" },
    { "BingImagesKeyInjection", [] { return search("BING_IMAGES", "cats&q=dogs"); },
        "http://www.bing.com/images/search?q=cats%26q%3Ddogs" },
    { "RouteKeyInjection", [] { return VoiceWebAddress::directions("a&daddr=evil", "b"); },
        "https://maps.google.com/maps?hl=en&saddr=a%26daddr%3Devil&daddr=b" },
    { "WeatherNonAscii", [] { return VoiceWebAddress::weather(QString::fromUtf8("münchen")); },
        "http://www.google.com/search?hl=en&q=weather+m%C3%BCnchen" },
    { "MapHostLike", [] { return VoiceWebAddress::map("//evil.example/x"); },
        "http://maps.google.com/maps?hl=en&q=%2F%2Fevil.example%2Fx" },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Addresses, VoiceWebAddressTable, ::testing::ValuesIn(addressCases),
    [](const auto &info) { return std::string(info.param.name); });

// Each text contains characters that have a meaning in an address. It must fill its one component,
// come back unchanged, and leave host, path and the other keys alone. "%2F%41" is there to show
// that text which already looks encoded is encoded once more: a single decoding has to return it
// as spoken.
TEST_F(VoiceWebAddressHosts, SpokenWordsComeBackUnchangedFromTheirComponent)
{
    const QStringList hostile
        = { QStringLiteral("a&b=c#d"), QStringLiteral("x/../y?z"), QStringLiteral("100%"),
              QStringLiteral("1+1 = 2"), QStringLiteral("%2F%41"), QString::fromUtf8("café über") };
    for (const QString &text : hostile) {
        SCOPED_TRACE(text.toStdString());
        const QUrl google = VoiceWebAddress::search(QStringLiteral("GOOGLE"), text);
        EXPECT_EQ(google.host(), u"www.google.com");
        EXPECT_EQ(google.path(), u"/search");
        // An unescaped "#" would end the query and move the rest of the words into the fragment.
        EXPECT_FALSE(google.hasFragment());
        EXPECT_EQ(formValue(google, QStringLiteral("q")), text);

        const QUrl route = VoiceWebAddress::directions(text, QStringLiteral("b"));
        EXPECT_EQ(formValue(route, QStringLiteral("saddr")), text);
        // The fixed keys are read back as well, which shows that the words in saddr did not spill
        // into them.
        EXPECT_EQ(formValue(route, QStringLiteral("daddr")), u"b");
        EXPECT_EQ(formValue(route, QStringLiteral("hl")), u"en");

        const QUrl wiki = VoiceWebAddress::search(QStringLiteral("WIKI"), text);
        // The encoded path is needed here, because in the decoded one a spoken slash looks the
        // same as a real separator.
        const QString wikiPath = wiki.path(QUrl::FullyEncoded);
        ASSERT_TRUE(wikiPath.startsWith(u"/wiki/"));
        // Six characters are the length of "/wiki/". For "x/../y?z" the remainder is
        // "x%2F..%2Fy%3Fz", a single segment, so the dots cannot climb out of the wiki directory.
        EXPECT_FALSE(wikiPath.mid(6).contains(u'/'));
        EXPECT_EQ(QUrl::fromPercentEncoding(wikiPath.mid(6).toLatin1()), text);
        EXPECT_FALSE(wiki.hasQuery());
        EXPECT_FALSE(wiki.hasFragment());
    }
}

// The keywords are case-sensitive: "google" in lower case is as unknown as "YAHOO". An unknown
// type gives an empty QUrl, not an address on a default service.
TEST_F(VoiceWebAddressHosts, OtherSearchTypesOpenNothing)
{
    for (const char *type : { "ITEM_SEARCH", "", "google", "YAHOO" })
        EXPECT_TRUE(search(type, "cats").isEmpty()) << type;
}

TEST_F(VoiceWebAddressHosts, DefaultsUntilSet)
{
    const char *defaults[] = { "maps.google.com", "www.google.com", "www.bing.com",
        "news.google.com", "en.wikipedia.org" };
    // Without a setting, host() and defaultHost() have to agree for each service.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(VoiceWebAddress::defaultHost(allServices[i]), QString::fromLatin1(defaults[i]));
        EXPECT_EQ(VoiceWebAddress::host(allServices[i]), QString::fromLatin1(defaults[i]));
    }
    // One key per service.
    QStringList keys;
    for (Service s : allServices)
        keys.append(VoiceWebAddress::settingsKey(s));
    // Two services with the same key would overwrite each other's host. Dropping duplicates would
    // then leave fewer than five.
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), 5);
}

TEST_F(VoiceWebAddressHosts, EachServiceUsesItsOwnHostSetting)
{
    // A host to store for one service, a call that uses that service, and the address expected
    // from the two together.
    struct Override
    {
        Service service;
        const char *host;
        std::function<QUrl()> build;
        const char *expected;
    };
    // Only the host part may change. A map keeps http and a route keeps https, although both use
    // the Map host. Ports, bracketed IPv6 addresses and a name that begins with digits, such as
    // "24.news.example.org", are accepted.
    const Override overrides[] = {
        { Service::Map, "127.0.0.1:8080", [] { return VoiceWebAddress::map("paris"); },
            "http://127.0.0.1:8080/maps?hl=en&q=paris" },
        { Service::Map, "maps.example.org", [] { return VoiceWebAddress::directions("a", "b"); },
            "https://maps.example.org/maps?hl=en&saddr=a&daddr=b" },
        { Service::WebSearch, "search.example.org:81",
            [] { return VoiceWebAddress::weather("rome"); },
            "http://search.example.org:81/search?hl=en&q=weather+rome" },
        { Service::WebSearch, "[::1]:8080", [] { return search("GOOGLE_IMAGES", "cats"); },
            "http://[::1]:8080/search?tbm=isch&q=cats" },
        { Service::AltWebSearch, "alt.example.org", [] { return search("BING", "cats"); },
            "http://alt.example.org/search?q=cats" },
        { Service::NewsSearch, "24.news.example.org", [] { return search("NEWS", "cats"); },
            "http://24.news.example.org/?q=cats" },
        { Service::Encyclopedia, "wiki.example.org", [] { return search("WIKI", "cats"); },
            "http://wiki.example.org/wiki/cats" },
    };
    for (const Override &o : overrides) {
        SCOPED_TRACE(o.host);
        VoiceWebAddress::setHost(o.service, QString::fromLatin1(o.host));
        EXPECT_EQ(VoiceWebAddress::host(o.service), QString::fromLatin1(o.host));
        EXPECT_EQ(o.build().toString(QUrl::FullyEncoded), QString::fromLatin1(o.expected));
        // The other services keep their defaults.
        for (Service other : allServices) {
            // An override must not leak into another service.
            if (other != o.service) {
                EXPECT_EQ(VoiceWebAddress::host(other), VoiceWebAddress::defaultHost(other));
            }
        }
        // Cleared within the loop, because the next round expects the default for each service
        // except its own.
        VoiceWebAddress::setHost(o.service, QString());
        EXPECT_EQ(VoiceWebAddress::host(o.service), VoiceWebAddress::defaultHost(o.service));
    }
}

TEST_F(VoiceWebAddressHosts, AHostSettingThatIsNoPlainHostFallsBackToTheDefault)
{
    // The values carry more than a host and port, have a port outside 1 to 65535, or are malformed
    // names or IPv6 addresses. Those near the end are numeric forms that are not a plain four-part
    // IPv4 address, including hexadecimal and a leading zero, and a name whose last label is a
    // number.
    const char *bad[] = { "http://evil.example", "evil.example/path", "evil.example?q=x",
        "evil.example#x", "user@evil.example", "evil .example", " evil.example",
        "evil.example:", "evil.example:0", "evil.example:99999", "evil.example:80:81",
        "-evil.example", "evil..example", "[zz::1]", "[1::2::3]", "[::1", "::1", "999", "1.2.3",
        "1.2.3.999", "0x7f.0.0.1", "010.0.0.1", "example.123" };
    for (const char *value : bad) {
        SCOPED_TRACE(value);
        // Also a value written by something other than setHost.
        QSettings().setValue(
            VoiceWebAddress::settingsKey(Service::WebSearch), QString::fromLatin1(value));
        // The value was written straight to the settings, past setHost, so it has to be checked
        // when it is read. A refused value gives the default host, never a partly used one.
        EXPECT_EQ(VoiceWebAddress::host(Service::WebSearch), u"www.google.com");
        // Two different builders are tried, to show that each takes its host through the same
        // check.
        EXPECT_EQ(VoiceWebAddress::weather("london").toString(QUrl::FullyEncoded),
            u"http://www.google.com/search?hl=en&q=weather+london");
        EXPECT_EQ(VoiceWebAddress::appNotFound("calculator").toString(QUrl::FullyEncoded),
            u"http://www.google.com/search?q=calculator");
    }
}

} // namespace
