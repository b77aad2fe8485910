/*
 * Tests OAuth 1.0 signing from the bottom up: percent encoding, the base string and its URI,
 * HMAC-SHA1 signatures, then whole Authorization headers. Fixed vectors pin the exact bytes, and a
 * round trip covers headers built with a fresh nonce and time. On the signing side, parameters
 * become a base string, then a signature, then a header. verify() takes that header with the
 * request and the secrets, so changing one of these inputs must make it fail.
 */
#include "network/OAuth1.h"

#include <gtest/gtest.h>

namespace {

using OAuth1::Params;

TEST(OAuth1, PercentEncodingKeepsOnlyUnreservedCharacters)
{
    // Each row is checked in both directions. "%3D" becomes "%253D" because the percent sign is
    // itself escaped, so decoding gives back the literal text and not "=". Characters outside
    // ASCII are escaped per UTF-8 byte: two for the first in its row, three for the second.
    const struct
    {
        QString text;
        QByteArray encoded;
    } cases[] = {
        { QStringLiteral("abcXYZ019-._~"), "abcXYZ019-._~" },
        { QStringLiteral("a b"), "a%20b" },
        { QStringLiteral("%3D"), "%253D" },
        { QStringLiteral("=&+*/'!"), "%3D%26%2B%2A%2F%27%21" },
        { QStringLiteral("\u00e9\u20ac"), "%C3%A9%E2%82%AC" },
        { QString(), "" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(OAuth1::percentEncode(c.text), c.encoded) << c.text.toStdString();
        EXPECT_EQ(OAuth1::percentDecode(c.encoded), c.text) << c.encoded.constData();
    }
    // Only form decoding, chosen by the second argument, reads "+" as a space; elsewhere a plus
    // must survive.
    EXPECT_EQ(OAuth1::percentDecode("2+q", true), QStringLiteral("2 q"));
    EXPECT_EQ(OAuth1::percentDecode("2+q"), QStringLiteral("2+q"));
}

// The worked example of the base string: repeated names, "+" in a form body,
// an empty value and a double-encoded query value.
TEST(OAuth1, BaseStringOfTheWorkedExample)
{
    // Values are decoded once, then encoded again, so b5 is "=%3D" in between. It is encoded as
    // %3D%253D, and escaping the joined parameter string turns that into %253D%25253D.
    const QUrl url(QStringLiteral("http://example.com/request?b5=%3D%253D&a3=a&c%40=&a2=r%20b"));
    const Params oauth {
        { QStringLiteral("oauth_consumer_key"), QStringLiteral("9djdj82h48djs9d2") },
        { QStringLiteral("oauth_token"), QStringLiteral("kkg2d1bg8f75shh5") },
        { QStringLiteral("oauth_signature_method"), QStringLiteral("HMAC-SHA1") },
        { QStringLiteral("oauth_timestamp"), QStringLiteral("137131201") },
        { QStringLiteral("oauth_nonce"), QStringLiteral("7d8f3e4a") },
    };
    // Sorting uses the encoded names: "c%40" comes before "c2" because "%" is below "2", whereas a
    // decoded "c@" would come after it. The two a3 entries are ordered by value, "2%20q" before
    // "a", although one comes from the body and the other from the query. "c2" without "=" counts
    // as an empty value.
    EXPECT_EQ(OAuth1::signatureBaseString("POST", url, OAuth1::parseForm("c2&a3=2+q"), oauth),
        QByteArray("POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q"
                   "%26a3%3Da%26b5%3D%253D%25253D%26c%2540%3D%26c2%3D%26oauth_consumer_"
                   "key%3D9djdj82h48djs9d2%26oauth_nonce%3D7d8f3e4a%26oauth_signature_m"
                   "ethod%3DHMAC-SHA1%26oauth_timestamp%3D137131201%26oauth_token%3Dkkk"
                   "9d7dh3k39sjv7"));
}

TEST(OAuth1, BaseStringUriIsNormalised)
{
    // Scheme and host become lower case while the path keeps its case and escapes. Ports 80 for
    // http and 443 for https are dropped, others stay. The query is left out, and an empty path
    // becomes "/".
    const struct
    {
        const char *url;
        QByteArray uri;
    } cases[] = {
        { "HTTP://EXAMPLE.COM:80/r%20v/X?id=123", "http://example.com/r%20v/X" },
        { "https://www.example.net:8080/?q=1", "https://www.example.net:8080/" },
        { "https://example.net:443", "https://example.net/" },
        { "http://127.0.0.1:5123/1/files/sandbox/a", "http://127.0.0.1:5123/1/files/sandbox/a" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(OAuth1::baseStringUri(QUrl(QString::fromLatin1(c.url))), c.uri) << c.url;
}

// The three requests of the photo-printing walk-through: temporary
// credentials, token credentials and a protected resource.
struct WalkThroughRequest
{
    const char *method;
    const char *url;
    const char *header;
    // Empty for the first request, which has no oauth_token yet.
    const char *tokenSecret;
    // Plain Base64, whereas the header carries it percent-encoded, with %2F for "/" and %3D for
    // "=".
    QByteArray signature;
};

const WalkThroughRequest walkThrough[] = {
    { "POST", "https://photos.example.net/initiate",
        "OAuth realm=\"Photos\", oauth_consumer_key=\"dpf43f3p2l4k3l03\", "
        "oauth_signature_method=\"HMAC-SHA1\", oauth_timestamp=\"137131200\", "
        "oauth_nonce=\"wIjqoS\", oauth_callback=\"http%3A%2F%2Fprinter.example.com%2Fready\", "
        "oauth_signature=\"74KNZJeDHnMBp0EMJ9ZHt%2FXKycU%3D\"",
        "", "74KNZJeDHnMBp0EMJ9ZHt/XKycU=" },
    { "POST", "https://photos.example.net/token",
        "OAuth realm=\"Photos\", oauth_consumer_key=\"dpf43f3p2l4k3l03\", "
        "oauth_token=\"hh8y41x9cueuliin\", oauth_signature_method=\"HMAC-SHA1\", "
        "oauth_timestamp=\"137131201\", oauth_nonce=\"walatlh\", "
        "oauth_verifier=\"hfdp7dh39dks9884\", oauth_signature=\"gKgrFCywp7rO0OXSjdot%2FIHF7IU%3D\"",
        "hdhd0244k9j7ao03", "gKgrFCywp7rO0OXSjdot/IHF7IU=" },
    { "GET", "http://photos.example.net/photos?file=vacation.jpg&size=original",
        "OAuth realm=\"Photos\", oauth_consumer_key=\"dpf43f3p2l4k3l03\", "
        "oauth_token=\"nnpp935s01sl7vtp\", oauth_signature_method=\"HMAC-SHA1\", "
        "oauth_timestamp=\"137131202\", oauth_nonce=\"chapoH\", "
        "oauth_signature=\"MdpQcU8iPSUjWoN%2FUDMsK2sui9I%3D\"",
        "pfkkdhi9sl3r4s00", "MdpQcU8iPSUjWoN/UDMsK2sui9I=" },
};
const QString walkThroughConsumerSecret = QStringLiteral("kd24iq12o263ja94");

TEST(OAuth1, SignsAndVerifiesTheWalkThroughRequests)
{
    for (const WalkThroughRequest &r : walkThrough) {
        const QUrl url(QString::fromLatin1(r.url));
        Params oauth = OAuth1::parseAuthorizationHeader(r.header);
        ASSERT_FALSE(oauth.isEmpty()) << r.url;
        // A signature cannot cover itself, so it must go before the base string is rebuilt from
        // the parsed header.
        oauth.removeIf([](const auto &p) { return p.first == QLatin1String("oauth_signature"); });
        const QByteArray base = OAuth1::signatureBaseString(r.method, url, {}, oauth);
        EXPECT_EQ(
            OAuth1::hmacSha1(base, walkThroughConsumerSecret, QString::fromLatin1(r.tokenSecret)),
            r.signature)
            << r.url;
        EXPECT_TRUE(OAuth1::verify(r.method, url, {}, r.header, walkThroughConsumerSecret,
            QString::fromLatin1(r.tokenSecret)))
            << r.url;
        // Wrong secrets, another method or another address fail.
        EXPECT_FALSE(OAuth1::verify(r.method, url, {}, r.header, QStringLiteral("kd94hf93k423kf45"),
            QString::fromLatin1(r.tokenSecret)));
        EXPECT_FALSE(OAuth1::verify(
            r.method, url, {}, r.header, walkThroughConsumerSecret, QStringLiteral("x")));
        EXPECT_FALSE(OAuth1::verify(QByteArray(r.method) == "GET" ? "POST" : "GET", url, {},
            r.header, walkThroughConsumerSecret, QString::fromLatin1(r.tokenSecret)));
        // The extra "x" lands in the path of the first two requests and in the last query value of
        // the third (size=originalx), so both parts are shown to be signed.
        EXPECT_FALSE(
            OAuth1::verify(r.method, QUrl(QString::fromLatin1(r.url) + QStringLiteral("x")), {},
                r.header, walkThroughConsumerSecret, QString::fromLatin1(r.tokenSecret)));
    }
}

TEST(OAuth1, OwnHeaderVerifiesAndTamperingIsCaught)
{
    // The signing key joins both percent-encoded secrets with "&". The space and "&" in this
    // secret exercise that step: the key is app%20secret%26&tok%20secret.
    const OAuth1::Credentials credentials { QStringLiteral("appkey"), QStringLiteral("app secret&"),
        QStringLiteral("tok"), QStringLiteral("tok secret") };
    const QUrl url(QStringLiteral("http://127.0.0.1:4000/1/fileops/delete?x=%C3%A9"));
    const Params form { { QStringLiteral("root"), QStringLiteral("sandbox") },
        { QStringLiteral("path"), QStringLiteral("/File/a b") } };
    // Nonce and time differ on each run, so no fixed signature can be expected here; the check is
    // that verify() accepts the result.
    const Params oauth = OAuth1::signedOAuthParams(
        "POST", url, form, credentials, OAuth1::makeNonce(), OAuth1::timestamp());
    const QByteArray header = OAuth1::authorizationHeader(oauth, QStringLiteral("Tovra"));
    EXPECT_TRUE(header.startsWith("OAuth realm=\"Tovra\", ")) << header.constData();
    // The call above passes in neither method, version nor signature; signedOAuthParams() has to
    // add them.
    for (const char *name : { "oauth_consumer_key", "oauth_nonce", "oauth_signature_method",
             "oauth_timestamp", "oauth_version", "oauth_token", "oauth_signature" })
        EXPECT_FALSE(
            OAuth1::value(OAuth1::parseAuthorizationHeader(header), QLatin1String(name)).isEmpty())
            << name;
    EXPECT_EQ(OAuth1::value(oauth, QStringLiteral("oauth_version")), QStringLiteral("1.0"));

    EXPECT_TRUE(OAuth1::verify(
        "POST", url, form, header, credentials.consumerSecret, credentials.tokenSecret));
    // The header stays untouched and only the path field of the body differs, which shows that
    // form parameters are signed too.
    Params otherForm = form;
    otherForm[1].second = QStringLiteral("/File/b");
    EXPECT_FALSE(OAuth1::verify(
        "POST", url, otherForm, header, credentials.consumerSecret, credentials.tokenSecret));
    // The replacement needs this exact text in the header. If the quoting changed, nothing would
    // be replaced, the header would still verify and the check below would fail.
    QByteArray otherToken = header;
    otherToken.replace("oauth_token=\"tok\"", "oauth_token=\"tak\"");
    EXPECT_FALSE(OAuth1::verify(
        "POST", url, form, otherToken, credentials.consumerSecret, credentials.tokenSecret));
    // Nonces differ from call to call.
    EXPECT_NE(OAuth1::makeNonce(), OAuth1::makeNonce());
}

TEST(OAuth1, MalformedHeadersParseToNothing)
{
    // In order: empty input, another scheme, an unquoted value, an unclosed quote and an empty
    // name. One bad parameter yields an empty list, not a partial one.
    for (const char *header : { "", "Basic abc", "OAuth a=b", "OAuth a=\"b", "OAuth =\"b\"" })
        EXPECT_TRUE(OAuth1::parseAuthorizationHeader(header).isEmpty()) << header;
    // A header without exactly one signature never verifies.
    const QUrl url(QStringLiteral("https://example.net/"));
    EXPECT_FALSE(OAuth1::verify("GET", url, {},
        "OAuth oauth_consumer_key=\"k\", oauth_signature_method=\"HMAC-SHA1\"", QStringLiteral("s"),
        {}));
    // "s%26" decodes to "s&", the right PLAINTEXT signature for consumer secret "s" and no token
    // secret, yet verify() must refuse it.
    EXPECT_FALSE(OAuth1::verify("GET", url, {},
        "OAuth oauth_consumer_key=\"k\", oauth_signature_method=\"PLAINTEXT\", "
        "oauth_signature=\"s%26\"",
        QStringLiteral("s"), {}));
}

} // namespace
