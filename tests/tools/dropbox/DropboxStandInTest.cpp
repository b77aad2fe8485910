#include "DropboxStandIn.h"

#include "OAuthSignature.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {

using OAuthSignature::Params;

const QByteArray AppKey = "standinkey00001";
const QByteArray AppSecret = "standinsecret01";

// What came back for one request, copied out of the reply so that it outlives it. The API answers
// in two forms: the token calls in form encoding, read with field(), the others in JSON, read with
// json().
struct Answer
{
    int status = 0; // 0: no HTTP answer
    // Tells a broken or timed-out transfer from a whole one. The status alone may not, since a
    // status line can arrive before the connection is cut.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    // The x-dropbox-metadata header of a download, as raw JSON; empty where the reply has none.
    QByteArray metadataHeader;
    // A body that is not a JSON object gives an empty object, so errorText() is then empty as well
    // and no parse error shows.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QString errorText() const { return json().value(QStringLiteral("error")).toString(); }
    Params form() const { return OAuthSignature::decodeForm(body); }
    // Decodes the body anew on each call and takes the first pair of that name. An absent name and
    // an empty value look alike to the caller.
    QByteArray field(const QByteArray &name) const
    {
        for (const auto &[key, value] : form()) {
            if (key == name)
                return value;
        }
        return {};
    }
};

// How a request is signed; every field may be spoiled by a test.
struct Signing
{
    QByteArray consumerKey = AppKey;
    QByteArray consumerSecret = AppSecret;
    // Token and secret stay empty for the request_token call, which is signed before there is any
    // token.
    QByteArray token;
    QByteArray tokenSecret;
    QByteArray nonce; // empty: a fresh one
    // Zero is the mark for "now", so a test cannot send a timestamp of 0 itself.
    qint64 timestamp = 0; // 0: now
    bool spoilSignature = false;
};

// A token with its secret, for request tokens and access tokens alike. The type does not tell them
// apart, which lets a test pass one where the other belongs.
struct Tokens
{
    QByteArray token;
    QByteArray secret;
};

class DropboxStandInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        startStandIn();
    }

    void startStandIn()
    {
        m_standIn = std::make_unique<DropboxStandIn>(
            folder(), QString::fromUtf8(AppKey), QString::fromUtf8(AppSecret));
        ASSERT_TRUE(m_standIn->start()) << m_standIn->errorText().toStdString();
    }

    // One level below the temporary directory. A file that escapes upwards by one step still lands
    // inside m_dir, where a test can find it.
    QString folder() const { return m_dir.filePath(QStringLiteral("dropbox")); }

    // One request, signed by hand as a client of the API would sign it.
    // The query and form parameters are given decoded.
    Answer send(const QByteArray &method, const QString &path, const Params &query = {},
        const Params &form = {}, const QByteArray &putBody = {}, Signing signing = {},
        int transferTimeoutMs = 0)
    {
        QUrl url(m_standIn->baseUrl());
        // Tolerant: a test may write a path part already encoded.
        url.setPath(path, QUrl::TolerantMode);
        // Encoded with the same function the signature uses, so the bytes sent and the bytes
        // signed agree. A blank goes out as %20, not as "+".
        QByteArray encodedQuery;
        for (const auto &[name, value] : query)
            encodedQuery += (encodedQuery.isEmpty() ? "" : "&") + OAuthSignature::encode(name) + '='
                + OAuthSignature::encode(value);
        if (!encodedQuery.isEmpty())
            url.setQuery(QString::fromUtf8(encodedQuery), QUrl::TolerantMode);
        // The path is read back from the URL in its encoded form. The signature then covers what
        // is really sent, also where the test wrote escapes such as %2E itself.
        const QByteArray baseUri = "http://127.0.0.1:" + QByteArray::number(m_standIn->port())
            + url.path(QUrl::FullyEncoded).toUtf8();
        // signing is a copy, so the nonce and timestamp filled in here do not reach the caller.
        // One Signing can be sent repeatedly and gets a new nonce each time, unless the test sets
        // one.
        if (signing.nonce.isEmpty())
            signing.nonce = "n" + QByteArray::number(++m_nonceCounter);
        if (signing.timestamp == 0)
            signing.timestamp = QDateTime::currentSecsSinceEpoch();
        // Query and form parameters are signed alike. A PUT body is not form data and stays out of
        // the signature.
        Params oauth = OAuthSignature::sign(method, baseUri, query + form, signing.consumerKey,
            signing.consumerSecret, signing.token, signing.tokenSecret, signing.nonce,
            signing.timestamp);
        // Takes the signature to be the last parameter that sign() returns. Only its first four
        // characters are replaced, so it keeps its length and is wrong in value alone.
        if (signing.spoilSignature)
            oauth.last().second = "AAAA" + oauth.last().second.mid(4);

        QNetworkRequest request(url);
        request.setRawHeader("Authorization", OAuthSignature::authorizationHeader(oauth));
        // Zero leaves the request without a transfer timeout; exchange() still stops waiting after
        // ten seconds.
        if (transferTimeoutMs > 0)
            request.setTransferTimeout(transferTimeoutMs);
        QByteArray body = putBody;
        // A form takes the place of putBody, so a call can carry one or the other but not both.
        if (!form.isEmpty()) {
            body.clear();
            for (const auto &[name, value] : form)
                body += (body.isEmpty() ? "" : "&") + OAuthSignature::encode(name) + '='
                    + OAuthSignature::encode(value);
            // The form parameters were signed, and OAuth counts body parameters only under this
            // content type.
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                QByteArrayLiteral("application/x-www-form-urlencoded"));
        } else if (method == "PUT") {
            request.setHeader(
                QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
        }
        return exchange(m_net.sendCustomRequest(request, method, body));
    }

    // A plain GET, as the system browser opens the authorisation page.
    Answer browse(const QString &pathAndQuery)
    {
        return exchange(m_net.get(QNetworkRequest(QUrl(m_standIn->baseUrl() + pathAndQuery))));
    }

    static Answer exchange(QNetworkReply *reply)
    {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Only a guard against a stand-in that never answers.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        // A reply that has already finished will not emit finished() again, and the loop would
        // then sit until the ten-second guard.
        if (!reply->isFinished())
            loop.exec();
        Answer answer;
        // Without an HTTP answer the attribute is an invalid QVariant, which toInt() turns into 0.
        // After the guard has fired the error may still be NoError.
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.error = reply->error();
        answer.body = reply->readAll();
        answer.metadataHeader = reply->rawHeader("x-dropbox-metadata");
        // Deferred, as Qt asks for replies; everything needed has been copied by now.
        reply->deleteLater();
        return answer;
    }

    // First step of the link: signed with the app's key and secret alone. The token it returns is
    // not yet approved.
    Tokens requestToken()
    {
        const Answer answer = send("POST", QStringLiteral("/1/oauth/request_token"));
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return { answer.field("oauth_token"), answer.field("oauth_token_secret") };
    }

    // Last step of the link. It returns the whole Answer instead of tokens, because tests also
    // call it where a refusal is expected.
    Answer accessTokenFor(const Tokens &request)
    {
        Signing signing;
        signing.token = request.token;
        signing.tokenSecret = request.secret;
        return send("POST", QStringLiteral("/1/oauth/access_token"), {}, {}, {}, signing);
    }

    // Request token, approval in the "browser", access token.
    Tokens link()
    {
        // The link costs three requests: this one, the page and the exchange. A test that counts
        // requests relies on that number.
        const Tokens request = requestToken();
        EXPECT_EQ(browse(QStringLiteral("/1/oauth/authorize?oauth_token=")
                      + QString::fromUtf8(request.token))
                      .status,
            200);
        const Answer answer = accessTokenFor(request);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return { answer.field("oauth_token"), answer.field("oauth_token_secret") };
    }

    // Leaves nonce and timestamp unset, so that send() fills them for each request.
    Signing as(const Tokens &access) const
    {
        Signing signing;
        signing.token = access.token;
        signing.tokenSecret = access.secret;
        return signing;
    }

    // The path travels as a form value and is given decoded; send() encodes it.
    Answer createFolder(const Tokens &access, const QString &path)
    {
        return send("POST", QStringLiteral("/1/fileops/create_folder"), {},
            { { "root", "sandbox" }, { "path", path.toUtf8() } }, {}, as(access));
    }
    // Removes the path as the latest state; its older revisions can still be downloaded by rev.
    Answer remove(const Tokens &access, const QString &path)
    {
        return send("POST", QStringLiteral("/1/fileops/delete"), {},
            { { "root", "sandbox" }, { "path", path.toUtf8() } }, {}, as(access));
    }
    // Here the path is part of the URL, after the root. An empty one asks for the app folder
    // itself.
    Answer metadata(const Tokens &access, const QString &path)
    {
        return send("GET", QStringLiteral("/1/metadata/sandbox") + path,
            { { "file_limit", "1000" }, { "list", "true" } }, {}, {}, as(access));
    }
    // Overwrites, so a second upload to a path adds a revision and does not fail.
    Answer upload(const Tokens &access, const QString &path, const QByteArray &bytes)
    {
        return send("PUT", QStringLiteral("/1/files_put/sandbox") + path,
            { { "overwrite", "true" } }, {}, bytes, as(access));
    }
    // Without a rev the query is empty and the latest revision comes back. With one, that very
    // revision does, even after the path was deleted.
    Answer download(const Tokens &access, const QString &path, const QByteArray &rev = {})
    {
        Params query;
        if (!rev.isEmpty())
            query.append({ "rev", rev });
        return send("GET", QStringLiteral("/1/files/sandbox") + path, query, {}, {}, as(access));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<DropboxStandIn> m_standIn;
    QNetworkAccessManager m_net;
    int m_nonceCounter = 0;
};

// RFC 5849's own examples: a signer or verifier that normalises, encodes or
// keys differently fails here before it fails against a server.
TEST(OAuthSignatureTest, MatchesTheRfcExamples)
{
    // Section 3.4.1.1: query, header and form parameters, "+" as a blank,
    // a repeated name, empty values, realm left out.
    const Params params = OAuthSignature::decodeForm("b5=%3D%253D&a3=a&c%40=&a2=r%20b")
        + *OAuthSignature::parseAuthorization(
            "OAuth realm=\"Example\", oauth_consumer_key=\"9djdj82h48djs9d2\", "
            "oauth_token=\"kkg2d1bg8f75shh5\", oauth_signature_method=\"HMAC-SHA1\", "
            "oauth_timestamp=\"137131201\", oauth_nonce=\"7d8f3e4a\", "
            "oauth_signature=\"bYT5CMsGcbgUdFHObYMEfcx6bsw%3D\"")
        + OAuthSignature::decodeForm("c2&a3=2+q");
    // The signature parameter was passed in too and has to drop out, like the realm. Values are
    // encoded twice: b5 decodes to "=%3D", is encoded to "%3D%253D" and stands in the base string
    // as "%3D%25253D". The two a3 entries are sorted by value, so "2 q" comes before "a".
    EXPECT_EQ(OAuthSignature::baseString(
                  "POST", OAuthSignature::baseUri("http", "example.com", "/request"), params),
        QByteArray("POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q"
                   "%26a3%3Da%26b5%3D%253D%25253D%26c%2540%3D%26c2%3D%26oauth_consumer_"
                   "key%3D9djdj82h48djs9d2%26oauth_nonce%3D7d8f3e4a%26oauth_signature_m"
                   "ethod%3DHMAC-SHA1%26oauth_timestamp%3D137131201%26oauth_token%3Dkkk"
                   "9d7dh3k39sjv7"));

    // Section 3.4.1.2.
    EXPECT_EQ(OAuthSignature::baseUri("http", "EXAMPLE.COM:80", "/r%20v/X"),
        QByteArray("http://example.com/r%20v/X"));
    // 8080 is not the default port of https and stays. In the case before, port 80 of http is
    // dropped and the host put in lower case, while the path keeps its case and its escapes.
    EXPECT_EQ(OAuthSignature::baseUri("https", "www.example.net:8080", "/"),
        QByteArray("https://www.example.net:8080/"));

    // Section 1.2: the signed requests of the example, with their secrets.
    struct Case
    {
        const char *method;
        const char *uri;
        const char *query;
        const char *header;
        // Empty in the first case, which asks for a token and has none to sign with.
        const char *tokenSecret;
        const char *signature;
    };
    const Case cases[] = {
        { "POST", "https://photos.example.net/initiate", "",
            "OAuth realm=\"Photos\", oauth_consumer_key=\"dpf43f3p2l4k3l03\", "
            "oauth_signature_method=\"HMAC-SHA1\", oauth_timestamp=\"137131200\", "
            "oauth_nonce=\"wIjqoS\", oauth_callback=\"http%3A%2F%2Fprinter.example.com%2Fready\"",
            "", "74KNZJeDHnMBp0EMJ9ZHt/XKycU=" },
        { "POST", "https://photos.example.net/token", "",
            "OAuth realm=\"Photos\", oauth_consumer_key=\"dpf43f3p2l4k3l03\", "
            "oauth_token=\"hh8y41x9cueuliin\", oauth_signature_method=\"HMAC-SHA1\", "
            "oauth_timestamp=\"137131201\", oauth_nonce=\"walatlh\", "
            "oauth_verifier=\"hfdp7dh39dks9884\"",
            "hdhd0244k9j7ao03", "gKgrFCywp7rO0OXSjdot/IHF7IU=" },
        { "GET", "http://photos.example.net/photos", "file=vacation.jpg&size=original",
            "OAuth realm=\"Photos\", oauth_consumer_key=\"dpf43f3p2l4k3l03\", "
            "oauth_token=\"nnpp935s01sl7vtp\", oauth_signature_method=\"HMAC-SHA1\", "
            "oauth_timestamp=\"137131202\", oauth_nonce=\"chapoH\"",
            "pfkkdhi9sl3r4s00", "MdpQcU8iPSUjWoN/UDMsK2sui9I=" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.uri);
        // parseAuthorization() gives nullopt for a header it does not take, so this is asserted
        // before the value is used.
        const std::optional<Params> header = OAuthSignature::parseAuthorization(c.header);
        ASSERT_TRUE(header);
        const QByteArray base = OAuthSignature::baseString(
            c.method, c.uri, *header + OAuthSignature::decodeForm(c.query));
        // The same consumer secret signs all three requests; only the token secret changes from
        // case to case.
        EXPECT_EQ(OAuthSignature::hmacSha1(base, "kd24iq12o263ja94", c.tokenSecret),
            QByteArray(c.signature));
    }
}

TEST(OAuthSignatureTest, EncodesAsSectionThreeSix)
{
    EXPECT_EQ(OAuthSignature::encode("AZaz09-._~"), QByteArray("AZaz09-._~"));
    // A blank must become %20, not the "+" of form encoding, and "*" is escaped too. General URL
    // encoders often differ on these two.
    EXPECT_EQ(OAuthSignature::encode("a b+c/=&%*"), QByteArray("a%20b%2Bc%2F%3D%26%25%2A"));
    // One character outside ASCII is escaped byte by byte from its UTF-8 form, with upper-case hex
    // digits.
    EXPECT_EQ(OAuthSignature::encode("\xc3\xa9"), QByteArray("%C3%A9"));
    EXPECT_FALSE(OAuthSignature::parseAuthorization("Basic abc"));
}

// Walks the link step by step, without link(), to look at each state of the request token: new,
// approved and used up.
TEST_F(DropboxStandInTest, LinksAnAccountOnceTheRequestTokenIsApproved)
{
    const Tokens request = requestToken();
    ASSERT_FALSE(request.token.isEmpty());
    ASSERT_FALSE(request.secret.isEmpty());

    // Not approved yet.
    Answer early = accessTokenFor(request);
    // The refusal leaves the token usable: the same one is approved and exchanged below.
    EXPECT_EQ(early.status, 401);
    EXPECT_FALSE(early.errorText().isEmpty());

    const Answer page = browse(
        QStringLiteral("/1/oauth/authorize?oauth_token=") + QString::fromUtf8(request.token));
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("<html"));

    const Answer access = accessTokenFor(request);
    ASSERT_EQ(access.status, 200) << access.body.toStdString();
    EXPECT_FALSE(access.field("oauth_token").isEmpty());
    EXPECT_FALSE(access.field("oauth_token_secret").isEmpty());
    // The app folder's user id, which comes along with the access token.
    EXPECT_EQ(access.field("uid"), QByteArray("1"));
    const Tokens tokens { access.field("oauth_token"), access.field("oauth_token_secret") };
    EXPECT_EQ(metadata(tokens, QString()).status, 200);

    // A request token is exchanged once and signs nothing else.
    EXPECT_EQ(accessTokenFor(request).status, 401);
    // Signed correctly with the request token's own secret, so it is the kind of token that is
    // refused here.
    EXPECT_EQ(metadata(request, QString()).status, 401);
    // An access token is no request token.
    EXPECT_EQ(accessTokenFor(tokens).status, 401);
    // An unknown token's page says so.
    EXPECT_EQ(browse(QStringLiteral("/1/oauth/authorize?oauth_token=nosuchtoken")).status, 400);
}

TEST_F(DropboxStandInTest, RefusesEveryBadlySignedRequest)
{
    const Tokens access = link();
    // Taken once, before the cases run. The future timestamp lies 60 seconds past the window, so
    // the cases before it have that long before it would drift into the allowed range.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    struct Case
    {
        const char *what;
        std::function<void(Signing &)> spoil;
    };
    // Each case starts from a valid Signing and spoils one thing, so a 401 can be put down to that
    // one thing. For "no token" the secret goes as well, as in a request that was never linked.
    const Case cases[] = {
        { "signature", [](Signing &s) { s.spoilSignature = true; } },
        { "consumer key", [](Signing &s) { s.consumerKey = "otherkey0000001"; } },
        { "consumer secret", [](Signing &s) { s.consumerSecret = "othersecret0001"; } },
        { "token", [](Signing &s) { s.token = "nosuchtoken"; } },
        { "token secret", [](Signing &s) { s.tokenSecret = "wrong"; } },
        { "no token", [](Signing &s) { s.token.clear(), s.tokenSecret.clear(); } },
        { "stale timestamp",
            [now](
                Signing &s) { s.timestamp = now - DropboxStandIn::TimestampWindowSeconds - 60; } },
        { "future timestamp",
            [now](
                Signing &s) { s.timestamp = now + DropboxStandIn::TimestampWindowSeconds + 60; } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Signing signing = as(access);
        c.spoil(signing);
        const Answer answer
            = send("GET", QStringLiteral("/1/metadata/sandbox"), {}, {}, {}, signing);
        EXPECT_EQ(answer.status, 401);
        EXPECT_FALSE(answer.errorText().isEmpty()) << answer.body.toStdString();
    }

    // A form parameter changed after signing is caught too.
    Signing signing = as(access);
    signing.nonce = "fixed-nonce";
    // Signed properly and accepted, which uses up the nonce. Had it been refused, the replay below
    // would prove nothing.
    EXPECT_EQ(send("POST", QStringLiteral("/1/fileops/create_folder"), {},
                  { { "root", "sandbox" }, { "path", "/Audio" } }, {}, signing)
                  .status,
        200);
    // The same nonce again, even on another call, is a replay.
    const Answer replay = send("GET", QStringLiteral("/1/metadata/sandbox"), {}, {}, {}, signing);
    // Method, path and parameters differ from the first call, and the signature is valid for the
    // new ones. Only the nonce is shared, so the error text must name it.
    EXPECT_EQ(replay.status, 401);
    EXPECT_TRUE(replay.errorText().contains(QStringLiteral("Nonce")));
}

// An app whose clock a test moves by hours signs with its own time; with
// any timestamp taken, its requests go through, and a replayed nonce is
// still refused however far its timestamp is from the stand-in's clock.
TEST_F(DropboxStandInTest, TakesAnyTimestampWhenToldAndStillCountsNonces)
{
    const Tokens access = link();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Nine hours, well outside the window, as the refusal below confirms before the switch is set.
    const qint64 hours = 9 * 3600;
    Signing later = as(access);
    later.timestamp = now + hours;
    EXPECT_EQ(send("GET", QStringLiteral("/1/metadata/sandbox"), {}, {}, {}, later).status, 401);

    m_standIn->setAnyTimestamp(true);
    // One time ahead and one far behind, about 400 days, so that neither direction is still
    // limited.
    for (const qint64 timestamp : { now + hours, now - 400 * 24 * 3600 }) {
        SCOPED_TRACE(timestamp - now);
        Signing signing = as(access);
        signing.timestamp = timestamp;
        // Built from the timestamp, so each round has its own nonce and its first request is not
        // taken for a replay of the round before.
        signing.nonce = "moved-" + QByteArray::number(timestamp);
        const Answer answer
            = send("GET", QStringLiteral("/1/metadata/sandbox"), {}, {}, {}, signing);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        const Answer replay
            = send("GET", QStringLiteral("/1/metadata/sandbox"), {}, {}, {}, signing);
        // The same Signing again: timestamp and nonce are both set, so send() changes neither.
        EXPECT_EQ(replay.status, 401);
        EXPECT_TRUE(replay.errorText().contains(QStringLiteral("Nonce")))
            << replay.body.toStdString();
    }
}

TEST_F(DropboxStandInTest, CreatesFoldersAndWordsAnExistingOneEitherWay)
{
    const Tokens access = link();
    for (const QString &path : QStringList { QStringLiteral("/Picture"),
             QStringLiteral("/Picture/Thumb"), QStringLiteral("/Video/Thumb") }) {
        const Answer made = createFolder(access, QUrl::fromPercentEncoding(path.toUtf8()));
        ASSERT_EQ(made.status, 200) << made.body.toStdString();
        EXPECT_TRUE(made.json().value(QStringLiteral("is_dir")).toBool());
        // The answer gives the path relative to the app folder, as it was sent; the /Apps/TOVRA
        // prefix appears in error texts only, such as those below.
        EXPECT_EQ(made.json().value(QStringLiteral("path")).toString(), path);
    }
    struct Case
    {
        DropboxStandIn::ExistsWording wording;
        QString path;
        QString text;
    };
    // The new wording names the folder and its full path, the old one the folder's last name
    // alone. Both come with status 403, so a client has to tell them by text.
    const Case cases[] = {
        { DropboxStandIn::ExistsWording::New, QStringLiteral("/Picture"),
            QStringLiteral("Cannot create folder 'Picture' because a file or folder already exists "
                           "at path '/Apps/TOVRA/Picture'") },
        { DropboxStandIn::ExistsWording::New, QStringLiteral("/Video/Thumb"),
            QStringLiteral(
                "Cannot create folder 'Thumb' because a file or folder already exists at "
                "path '/Apps/TOVRA/Video/Thumb'") },
        { DropboxStandIn::ExistsWording::Old, QStringLiteral("/Picture/Thumb"),
            QStringLiteral("at path 'The folder 'Thumb' already exists.'") },
        // Made on the way to its Thumb folder.
        { DropboxStandIn::ExistsWording::Old, QStringLiteral("/Video"),
            QStringLiteral("at path 'The folder 'Video' already exists.'") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        m_standIn->setExistsWording(c.wording);
        const Answer again = createFolder(access, c.path);
        EXPECT_EQ(again.status, 403);
        EXPECT_EQ(again.errorText(), c.text);
    }

    const QJsonObject listing = metadata(access, QStringLiteral("/Picture")).json();
    EXPECT_TRUE(listing.value(QStringLiteral("is_dir")).toBool());
    const QJsonArray contents = listing.value(QStringLiteral("contents")).toArray();
    // Only the direct child is listed, and the refused attempts above added nothing.
    ASSERT_EQ(contents.size(), 1);
    EXPECT_EQ(contents.at(0).toObject().value(QStringLiteral("path")).toString(),
        QStringLiteral("/Picture/Thumb"));
}

TEST_F(DropboxStandInTest, KeepsEveryUploadAsARevision)
{
    // Follows one path through upload, overwrite, delete and a new upload, and asks at each stage
    // for the latest state and for the first revision.
    const Tokens access = link();
    const QString path = QStringLiteral("/File/info001");
    const Answer first = upload(access, path, "first copy");
    const Answer second = upload(access, path, "second, longer copy");
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    ASSERT_EQ(second.status, 200) << second.body.toStdString();
    const QString firstRev = first.json().value(QStringLiteral("rev")).toString();
    const QString secondRev = second.json().value(QStringLiteral("rev")).toString();
    EXPECT_FALSE(firstRev.isEmpty());
    EXPECT_NE(firstRev, secondRev);
    // "second, longer copy" is 19 bytes long; the first copy has 10, so a size left from it would
    // show.
    EXPECT_EQ(second.json().value(QStringLiteral("bytes")).toInt(), 19);
    EXPECT_FALSE(second.json().value(QStringLiteral("is_dir")).toBool());

    const Answer meta = metadata(access, path);
    // Metadata without a rev speaks of the latest upload.
    EXPECT_EQ(meta.json().value(QStringLiteral("rev")).toString(), secondRev);
    EXPECT_EQ(meta.json().value(QStringLiteral("path")).toString(), path);
    EXPECT_FALSE(meta.json().value(QStringLiteral("modified")).toString().isEmpty());

    const Answer latest = download(access, path);
    EXPECT_EQ(latest.status, 200);
    EXPECT_EQ(latest.body, QByteArray("second, longer copy"));
    // The download tells its revision in the header, since the body holds nothing but the file.
    EXPECT_EQ(QJsonDocument::fromJson(latest.metadataHeader).object().value(QStringLiteral("rev")),
        secondRev);
    const Answer old = download(access, path, firstRev.toUtf8());
    EXPECT_EQ(old.status, 200);
    EXPECT_EQ(old.body, QByteArray("first copy"));
    // The header must describe the revision that was asked for, not the latest one.
    EXPECT_EQ(QJsonDocument::fromJson(old.metadataHeader).object().value(QStringLiteral("rev")),
        firstRev);

    // An unknown rev is a 404 although the path itself exists.
    const Answer unknownRev = download(access, path, "ffffffff");
    EXPECT_EQ(unknownRev.status, 404);
    EXPECT_FALSE(unknownRev.errorText().isEmpty());
    // A revision belongs to its own path.
    upload(access, QStringLiteral("/File/other"), "other");
    // The rev is real but was given out for /File/info001, so asking for it under another path
    // finds nothing.
    EXPECT_EQ(download(access, QStringLiteral("/File/other"), firstRev.toUtf8()).status, 404);

    // Deleted: gone as the latest, kept as history.
    const Answer removed = remove(access, path);
    EXPECT_EQ(removed.status, 200) << removed.body.toStdString();
    EXPECT_EQ(metadata(access, path).status, 404);
    EXPECT_EQ(download(access, path).status, 404);
    EXPECT_EQ(download(access, path, firstRev.toUtf8()).body, QByteArray("first copy"));
    // An upload after the delete starts the path again.
    EXPECT_EQ(upload(access, path, "third").status, 200);
    EXPECT_EQ(download(access, path).body, QByteArray("third"));
}

TEST_F(DropboxStandInTest, AnswersAMissingPathWithTheNotFoundText)
{
    const Tokens access = link();
    // The text carries the /Apps/TOVRA prefix although the request names the path without it.
    const QString expected = QStringLiteral("Path '/Apps/TOVRA/File/info001' not found");
    const QString path = QStringLiteral("/File/info001");
    struct Case
    {
        const char *call;
        std::function<Answer()> send;
    };
    // The lambdas hold access and path by reference and run within this test, while both still
    // exist. Nothing was uploaded before, so all three calls meet an empty app folder.
    const Case cases[] = {
        { "metadata", [&] { return metadata(access, path); } },
        { "files", [&] { return download(access, path); } },
        { "delete", [&] { return remove(access, path); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        const Answer answer = c.send();
        EXPECT_EQ(answer.status, 404);
        EXPECT_EQ(answer.errorText(), expected);
    }
}

TEST_F(DropboxStandInTest, KeepsEveryPathInsideTheAppFolder)
{
    const Tokens access = link();
    // One more than the 255 bytes a name may have.
    const QString longName(256, u'a');
    // Ways out of the folder by plain "..", by "..", after a real folder name, by percent escapes
    // and by backslashes; then a control character and a name that is too long.
    const QString cases[] = {
        QStringLiteral("/../escaped"),
        QStringLiteral("/File/../../escaped"),
        QStringLiteral("/File/%2E%2E/%2E%2E/escaped"),
        QStringLiteral("/File/a\\..\\..\\escaped"),
        QStringLiteral("/File/bad\x01name"),
        QStringLiteral("/File/") + longName,
    };
    for (const QString &path : cases) {
        SCOPED_TRACE(path.toStdString());
        const Answer put = upload(access, path, "hostile");
        // Any 4xx will do: the request must be refused as the client's mistake, and neither
        // succeed nor end as a server error.
        EXPECT_GE(put.status, 400);
        EXPECT_LT(put.status, 500);
        // A form value is given decoded, so the escapes are resolved first and "%2E%2E" arrives as
        // "..". Left as it is, it would be encoded once more and name something harmless.
        const Answer made = createFolder(access, QUrl::fromPercentEncoding(path.toUtf8()));
        EXPECT_GE(made.status, 400);
        EXPECT_LT(made.status, 500);
    }
    // Within 255 bytes a long name is a name.
    EXPECT_EQ(upload(access, QStringLiteral("/File/") + QString(255, u'b'), "fine").status, 200);

    // Nothing landed outside the stand-in's folder, nor under a bad name in it.
    QDirIterator all(m_dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString file = all.next();
        // The slash matters: without it a sibling whose name merely begins with "dropbox" would
        // pass.
        EXPECT_TRUE(file.startsWith(folder() + u'/')) << file.toStdString();
        EXPECT_FALSE(file.contains(QStringLiteral("escaped"))) << file.toStdString();
    }

    // Only the app folder's root.
    const Answer wholeDropbox
        = send("GET", QStringLiteral("/1/metadata/dropbox/Apps"), {}, {}, {}, as(access));
    // The root is checked where it stands in the URL and, below, where it comes as a form value.
    EXPECT_EQ(wholeDropbox.status, 403);
    const Answer formRoot = send("POST", QStringLiteral("/1/fileops/create_folder"), {},
        { { "root", "dropbox" }, { "path", "/Apps/TOVRA" } }, {}, as(access));
    EXPECT_EQ(formRoot.status, 403);
}

TEST_F(DropboxStandInTest, InjectsFaultsAtTheNthRequestAndLogsEveryRequest)
{
    const Tokens access = link();
    const int before = m_standIn->requestCount();
    // The three requests of link(); the fault numbers below build on this.
    EXPECT_EQ(before, 3);

    // Faults are set by request number, counted from 1 since the start. With three requests made,
    // they hit the 4th, 5th and 6th.
    m_standIn->failAt(before + 1, 503);
    m_standIn->dropAt(before + 2);
    m_standIn->hangAt(before + 3);
    const Answer failed = metadata(access, QString());
    EXPECT_EQ(failed.status, 503);
    EXPECT_FALSE(failed.errorText().isEmpty());

    // Cut after the status line: the transfer fails.
    const Answer dropped = metadata(access, QString());
    // The status is not checked, because the status line may have arrived before the cut; the
    // transfer error is what tells.
    EXPECT_EQ(dropped.error, QNetworkReply::RemoteHostClosedError);

    // The 300 ms transfer timeout aborts the hung request and sets an error. Without it exchange()
    // would give up only after ten seconds, and with no error to find.
    const Answer hung
        = send("GET", QStringLiteral("/1/metadata/sandbox"), {}, {}, {}, as(access), 300);
    EXPECT_EQ(hung.status, 0);
    EXPECT_NE(hung.error, QNetworkReply::NoError);

    // Each fault hits its own request only.
    EXPECT_EQ(metadata(access, QString()).status, 200);
    // Failed, dropped and hung requests are counted like the served one: 3 + 4 = 7.
    EXPECT_EQ(m_standIn->requestCount(), before + 4);

    // By path, until cleared.
    m_standIn->failPath(QStringLiteral("/Audio"), 500);
    EXPECT_EQ(upload(access, QStringLiteral("/Audio/a.3gp"), "x").status, 500);
    EXPECT_EQ(upload(access, QStringLiteral("/Video/a.mp4"), "x").status, 200);
    m_standIn->clearFaults();
    EXPECT_EQ(upload(access, QStringLiteral("/Audio/a.3gp"), "x").status, 200);

    const QList<DropboxStandIn::LoggedRequest> log = m_standIn->requests();
    // Stops the test before at(0) and at(1) could reach past the end of a short log.
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log.at(0).method, QStringLiteral("POST"));
    EXPECT_EQ(log.at(0).path, QStringLiteral("/1/oauth/request_token"));
    EXPECT_EQ(log.at(1).method, QStringLiteral("GET"));
    // Path and query are logged apart, so the path compares without the token, which differs from
    // run to run.
    EXPECT_EQ(log.at(1).path, QStringLiteral("/1/oauth/authorize"));
    EXPECT_TRUE(log.at(1).query.startsWith(QStringLiteral("oauth_token=")));
    EXPECT_EQ(log.constLast().method, QStringLiteral("PUT"));
    // The last entry is the upload after clearFaults(); nothing was sent since. It shows the path
    // as it stood in the URL, with the API prefix and the root.
    EXPECT_EQ(log.constLast().path, QStringLiteral("/1/files_put/sandbox/Audio/a.3gp"));
    EXPECT_EQ(log.constLast().query, QStringLiteral("overwrite=true"));
}

TEST_F(DropboxStandInTest, KeepsLinksAndFilesAcrossARestart)
{
    const Tokens access = link();
    // The blank in the name also tests that URL, signature and stored name agree on it, before and
    // after the restart.
    const Answer stored = upload(access, QStringLiteral("/Picture/th_a b.jpg"), "picture");
    ASSERT_EQ(stored.status, 200);
    const QByteArray rev = stored.json().value(QStringLiteral("rev")).toString().toUtf8();

    m_standIn.reset();
    startStandIn();

    // Signed with the tokens from before the restart, so a 200 shows that the link was kept as
    // well as the file.
    const Answer meta = metadata(access, QStringLiteral("/Picture/th_a b.jpg"));
    EXPECT_EQ(meta.status, 200) << meta.body.toStdString();
    EXPECT_EQ(
        download(access, QStringLiteral("/Picture/th_a b.jpg"), rev).body, QByteArray("picture"));
    // New revisions never repeat an old one.
    const Answer next = upload(access, QStringLiteral("/Picture/th_a b.jpg"), "again");
    // A revision counter that began again at its first value could give the old rev to new
    // content.
    EXPECT_NE(next.json().value(QStringLiteral("rev")).toString().toUtf8(), rev);
}

// What ./dev run relies on: the program prints its address, points the
// app's settings at it and takes its switches.
TEST(DropboxStandInProgramTest, PrintsItsAddressAndPointsTheAppAtIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both variables point into the temporary directory, so the program writes its settings there
    // and leaves those of the user who runs the tests alone.
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    QProcess program;
    program.setProcessEnvironment(env);
    // Port 0 lets the system pick a free port, so the address has to be read from what the program
    // prints.
    program.start(QStringLiteral(TOVRA_DROPBOX_PROGRAM),
        { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--folder"),
            dir.filePath(QStringLiteral("data")), QStringLiteral("--app-settings"),
            QStringLiteral("--fail-at"), QStringLiteral("1") });
    ASSERT_TRUE(program.waitForStarted());
    QByteArray line;
    // Output may come in pieces, so it is gathered until the line is whole. The loop also ends
    // when ten seconds pass without output or the program exits; the check below then fails.
    while (!line.endsWith('\n') && program.waitForReadyRead(10000))
        line += program.readAllStandardOutput();
    ASSERT_TRUE(line.startsWith("listening on http://127.0.0.1:")) << line.toStdString();
    // "listening on " is 13 characters long; what follows, less the line break, is the base
    // address.
    const QString base = QString::fromUtf8(line.mid(13).trimmed());

    // Opened by its path, because the changed environment holds for the child process only and
    // QSettings here would look in this process's own place.
    QSettings settings(
        QDir(dir.filePath(QStringLiteral("config"))).filePath(QStringLiteral("Tovra/Tovra.conf")),
        QSettings::IniFormat);
    for (const char *key : { "dropbox/apiBase", "dropbox/contentBase", "dropbox/wwwBase" })
        EXPECT_EQ(settings.value(QLatin1String(key)).toString(), base) << key;
    EXPECT_FALSE(settings.value(QStringLiteral("dropbox/appKey")).toString().isEmpty());
    EXPECT_FALSE(settings.value(QStringLiteral("dropbox/appSecret")).toString().isEmpty());

    // --fail-at 1: the first request fails, the next is served.
    QNetworkAccessManager net;
    // Sends one plain GET and returns its status, or 0 if no answer came. The token "x" does not
    // exist, so a request that is really served ends in 400.
    const auto status = [&net, &base] {
        QNetworkReply *reply = net.get(
            QNetworkRequest(QUrl(base + QStringLiteral("/1/oauth/authorize?oauth_token=x"))));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return code;
    };
    EXPECT_EQ(status(), 503);
    EXPECT_EQ(status(), 400);

    // On Unix this sends SIGTERM, so the program has to catch it and leave in good order to reach
    // exit code 0. The exit code has a meaning only once the process has finished, hence the wait
    // before it.
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
