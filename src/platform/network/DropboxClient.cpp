/*
 * Builds, signs and sends the Dropbox requests and turns their answers into a result or a fault
 * callback. An operation checks its path, builds the address and gives send() a Pending, which is
 * either refused or signed, sent and filed in m_pending under a fresh id. onFinished() takes it
 * out again, readAnswer() sorts the answer, and the callback runs on the next turn. The token
 * steps have an order: requestToken(), the user's consent at authorizationUrl(), then
 * accessToken(), whose token signs the file operations.
 */
#include "network/DropboxClient.h"

#include "network/HttpSession.h"
#include "network/OAuth1.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <arpa/inet.h>

#ifndef TOVRA_BUILT_DROPBOX_APP_KEY
#define TOVRA_BUILT_DROPBOX_APP_KEY ""
#endif
#ifndef TOVRA_BUILT_DROPBOX_APP_SECRET
#define TOVRA_BUILT_DROPBOX_APP_SECRET ""
#endif

const QString DropboxClient::PathRefused
    = QStringLiteral("Refused: the path lies outside the app folder; nothing was sent.");

namespace {

// The prefix sandboxPath() cuts off; it is compared with case, so "apps/tovra/x" is refused.
const QString AppRoot = QStringLiteral("Apps/TOVRA");

QString ownFault(const QString &why)
{
    return QStringLiteral("Error #1009: ") + why;
}

// The first source that is not empty wins, so an empty setting falls through to the environment
// instead of clearing the value.
QString firstSetting(const char *settingsKey, const char *envName, const char *built)
{
    const QString fromSettings = QSettings().value(QLatin1String(settingsKey)).toString();
    if (!fromSettings.isEmpty())
        return fromSettings;
    const QString fromEnv = qEnvironmentVariable(envName);
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QString::fromUtf8(built);
}

// Unlike firstSetting(), the fallback serves only when the key is absent. A stored empty text
// gives an invalid address, which isAllowedBase() then refuses.
QUrl baseSetting(const char *key, const char *fallback)
{
    return QUrl(QSettings().value(QLatin1String(key), QLatin1String(fallback)).toString());
}

// A URL's host, which QUrl has already written in the standard form
// ("127.1" is "127.0.0.1", "[0::1]" is "::1").
bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    if (host == QLatin1String("127.0.0.1"))
        return true;
    // An IPv6 address may name its interface ("::1%lo").
    const QByteArray address = host.section(QLatin1Char('%'), 0, 0).toLatin1();
    // "::1%lo" has been cut to "::1", which parses and is the loopback address. A host name does
    // not parse, so inet_pton returns 0 and the answer is false.
    in6_addr v6 {};
    return ::inet_pton(AF_INET6, address.constData(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

bool isSafeSegment(const QString &segment)
{
    // Empty parts come from doubled or trailing slashes: "a//b" splits into "a", "" and "b".
    if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
        return false;
    for (const QChar c : segment)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    // The limit counts UTF-8 bytes, not characters: 127 letters "é" make 254 bytes and pass, 128
    // make 256 and do not.
    return segment.toUtf8().size() <= 255;
}

// With a null field this only checks that the body is a JSON object and returns an empty text.
// With a field, ok also needs that field to be a text that is not empty: a number or "" counts as
// a failure. ok itself must not be null.
QString jsonString(const QByteArray &body, const char *field, bool *ok)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    *ok = error.error == QJsonParseError::NoError && doc.isObject();
    if (!*ok || !field)
        return {};
    const QJsonValue v = doc.object().value(QLatin1String(field));
    *ok = v.isString() && !v.toString().isEmpty();
    return v.toString();
}

// A reply's handler gets the body and two fields; these hand a caller's
// result only what it asked for.
auto doneOf(DropboxClient::Done result)
{
    return [result = std::move(result)](const QByteArray &, const QString &, const QString &) {
        // Callers may leave a callback empty; calling an empty std::function would throw.
        if (result)
            result();
    };
}

auto revOf(DropboxClient::RevResult result)
{
    return [result = std::move(result)](const QByteArray &, const QString &rev, const QString &) {
        if (result)
            result(rev);
    };
}

} // namespace

DropboxClient::AppKey DropboxClient::appKeyFromSettings()
{
    // Key and secret are looked up separately, so each may come from a different source.
    return { firstSetting("dropbox/appKey", "TOVRA_DROPBOX_APP_KEY", TOVRA_BUILT_DROPBOX_APP_KEY),
        firstSetting(
            "dropbox/appSecret", "TOVRA_DROPBOX_APP_SECRET", TOVRA_BUILT_DROPBOX_APP_SECRET) };
}

DropboxClient::DropboxClient(
    const QString &consumerKey, const QString &consumerSecret, QObject *parent)
    : QObject(parent)
    , m_net(new HttpSession(this))
    , m_consumerKey(consumerKey)
    , m_consumerSecret(consumerSecret)
    , m_api(baseSetting("dropbox/apiBase", "https://api.dropbox.com"))
    , m_content(baseSetting("dropbox/contentBase", "https://api-content.dropbox.com"))
    , m_www(baseSetting("dropbox/wwwBase", "https://www.dropbox.com"))
    , m_timeoutMs(QSettings().value(QStringLiteral("dropbox/timeoutMs"), DefaultTimeoutMs).toInt())
{
    // Zero would mean no timeout at all.
    if (m_timeoutMs <= 0)
        m_timeoutMs = DefaultTimeoutMs;
}

// Answers already queued by a timer are dropped as well, because those timers have this object as
// their context.
DropboxClient::~DropboxClient()
{
    // A reply destroyed reports nothing more, so no answer reaches a caller
    // that let go of the client.
    m_pending.clear();
}

// Also called by the reply to requestToken(), so a token set by hand is replaced when that answer
// arrives.
void DropboxClient::setRequestToken(const QString &key, const QString &secret)
{
    m_requestKey = key;
    m_requestSecret = secret;
}

void DropboxClient::setAccessToken(const QString &key, const QString &secret)
{
    m_accessKey = key;
    m_accessSecret = secret;
}

void DropboxClient::setTimeoutMs(int ms)
{
    m_timeoutMs = ms > 0 ? ms : DefaultTimeoutMs;
}

// The addresses are taken as they are; send() and authorizationUrl() check them at use. Requests
// already sent keep the address they were built with.
void DropboxClient::setBaseAddresses(const QUrl &api, const QUrl &content, const QUrl &www)
{
    m_api = api;
    m_content = content;
    m_www = www;
}

// An exact match: "Apps/TOVRA/" with its slash is not the app folder here, and sandboxPath()
// refuses it for its empty last part.
bool DropboxClient::isAppFolder(const QString &appPath)
{
    return appPath == QLatin1String("Apps") || appPath == AppRoot;
}

QString DropboxClient::sandboxPath(const QString &appPath)
{
    // The slash belongs to the test: without it "Apps/TOVRA2/x" would pass as a path of this app.
    if (!appPath.startsWith(AppRoot + QLatin1Char('/')))
        return {};
    const QStringList segments = appPath.mid(AppRoot.size() + 1).split(QLatin1Char('/'));
    for (const QString &segment : segments)
        if (!isSafeSegment(segment))
            return {};
    return QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

// Encodes part by part, because percentEncode() would turn the separating slashes into "%2F" too.
// mid(1) drops the leading slash, which would otherwise give an empty first part. "/File/a b"
// becomes "/File/a%20b".
static QByteArray encodedPath(const QString &sandbox)
{
    QByteArray out;
    for (const QString &segment : sandbox.mid(1).split(QLatin1Char('/')))
        out += '/' + OAuth1::percentEncode(segment);
    return out;
}

// The tail must start with "/" and be percent-encoded already.
static QUrl endpoint(const QUrl &base, const QByteArray &encodedTail)
{
    QString root = base.toString(QUrl::FullyEncoded);
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    // Strict parsing turns a malformed address into an invalid QUrl, which precheck() refuses,
    // instead of repairing it quietly.
    return QUrl::fromEncoded(root.toLatin1() + encodedTail, QUrl::StrictMode);
}

// Keeps the promise that no callback runs inside the call that was refused. With this object as
// the timer's context, the fault is dropped if the client is deleted first.
void DropboxClient::answerLater(Fault fault, const QString &text)
{
    QTimer::singleShot(0, this, [fault = std::move(fault), text] {
        if (fault)
            fault(text);
    });
}

// Over plain http the Authorization header would travel readable, so http is accepted for a
// loopback host only.
static bool isAllowedBase(const QUrl &base)
{
    if (!base.isValid() || base.host().isEmpty())
        return false;
    const QString scheme = base.scheme().toLower();
    return scheme == QLatin1String("https")
        || (scheme == QLatin1String("http") && isLoopbackHost(base.host()));
}

// Returns the fault text, or an empty text when the request may go. The app key is checked first,
// so its fault is the one told when both are wrong.
QString DropboxClient::precheck(const QUrl &base) const
{
    if (m_consumerKey.isEmpty() || m_consumerSecret.isEmpty())
        return ownFault(QStringLiteral("no Dropbox app key is set."));
    if (!isAllowedBase(base))
        return ownFault(QStringLiteral("the Dropbox address is not https (plain http only to this "
                                       "computer); nothing was sent."));
    return {};
}

// The method picks the body: PUT sends fileBody, GET sends none, and others send formBody. The url
// must be complete with its query, since it is signed as it stands.
void DropboxClient::send(const QByteArray &method, QUrl url, const QByteArray &formBody,
    const QByteArray &fileBody, bool withToken, Pending pending)
{
    if (const QString refused = precheck(url); !refused.isEmpty()) {
        answerLater(std::move(pending.fault), refused);
        return;
    }
    OAuth1::Credentials credentials { m_consumerKey, m_consumerSecret, {}, {} };
    if (withToken) {
        // Trading for an access token is signed with the request token, as OAuth 1.0 demands;
        // other requests that carry a token use the access token.
        const bool exchange = pending.expect == Expect::Token;
        credentials.token = exchange ? m_requestKey : m_accessKey;
        credentials.tokenSecret = exchange ? m_requestSecret : m_accessSecret;
    }
    // OAuth 1.0 signs the form fields along with the method and address, so they are parsed back
    // out of the body. The bytes of a file are not covered; putFile() passes an empty form.
    const OAuth1::Params oauth = OAuth1::signedOAuthParams(method, url, OAuth1::parseForm(formBody),
        credentials, OAuth1::makeNonce(), OAuth1::timestamp());

    NetworkAccess::Request request;
    request.method = method;
    request.url = url;
    // The signature fits this one address, so a redirect is not followed; readAnswer() reports its
    // 3xx status as a fault.
    request.redirects = NetworkAccess::Redirects::Manual;
    request.timeoutMs = m_timeoutMs;
    request.headers.emplaceBack("Authorization", OAuth1::authorizationHeader(oauth));
    if (method == "PUT") {
        request.headers.emplaceBack("Content-Type", "application/octet-stream");
        request.body = fileBody;
    } else if (method != "GET") {
        request.headers.emplaceBack("Content-Type", "application/x-www-form-urlencoded");
        request.body = formBody;
    }
    // The listener carries an id because the reply does not exist yet when the listener is made.
    // Ids start at 1 and are not reused.
    const quint64 id = ++m_lastId;
    NetworkAccess::Listener listener;
    listener.finished = [this, id] { onFinished(id); };
    std::unique_ptr<NetworkAccess::Reply> reply
        = m_net->send(std::move(request), std::move(listener));
    // Filed only after the session's send() has returned. A finished report from inside that call
    // would find no entry in onFinished() and be lost, so the session has to report from the event
    // loop.
    m_pending.emplace(id, Sent { std::move(reply), std::move(pending) });
}

void DropboxClient::onFinished(quint64 id)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    // Destroyed on the way out, inside its own report, which a reply allows.
    const std::unique_ptr<NetworkAccess::Reply> reply = std::move(it->second.reply);
    // Taken out of the map before the callback runs, so pendingRequests() no longer counts this
    // request and the callback may send new ones.
    Pending pending = std::move(it->second.pending);
    m_pending.erase(it);

    const QByteArray body = reply->readAll();
    const Answer answer = readAnswer(pending.expect, reply->status(), reply->error(), body);
    // Delivered on the next turn: the reply is still inside its own signal
    // here, and a callback may delete the client (and with it the reply).
    QTimer::singleShot(0, this, [pending = std::move(pending), answer, body] {
        // Either the fault or the result runs, not both; an empty fault text is what marks
        // success.
        if (!answer.fault.isEmpty()) {
            if (pending.fault)
                pending.fault(answer.fault);
        } else if (pending.result) {
            pending.result(body, answer.field0, answer.field1);
        }
    });
}

// Sorts by status, then transport error, then content. An empty fault in the returned Answer means
// the fields can be used.
DropboxClient::Answer DropboxClient::readAnswer(
    Expect expect, int code, int error, const QByteArray &body)
{
    Answer answer;
    QString &faultText = answer.fault;
    QString &field0 = answer.field0;
    QString &field1 = answer.field1;
    // The status is judged before the error, so Dropbox's own body gets through even if the
    // transport reports an error as well. A 404 with a body gives that body as the fault; without
    // one, the text names HTTP 404. A status of 0 means no answer came and falls to the next
    // branch.
    if (code >= 300 || (code > 0 && code < 200)) {
        faultText = body.isEmpty()
            ? ownFault(QStringLiteral("Dropbox answered HTTP %1 without a body.").arg(code))
            : QString::fromUtf8(body);
    } else if (error != NetworkAccess::NoError || code == 0) {
        // This client does not call abort() on its replies, so a cancelled one is taken as ended
        // by the timeout.
        const bool timedOut = error == NetworkAccess::OperationCanceledError
            || error == NetworkAccess::TimeoutError;
        faultText = ownFault(timedOut
                ? QStringLiteral("Dropbox did not answer in time.")
                : QStringLiteral("the connection to Dropbox failed (%1).").arg(int(error)));
    } else {
        bool ok = true;
        switch (expect) {
        case Expect::Token: {
            const OAuth1::Params form = OAuth1::parseForm(body);
            field0 = OAuth1::value(form, QStringLiteral("oauth_token"));
            field1 = OAuth1::value(form, QStringLiteral("oauth_token_secret"));
            // Half a token cannot sign anything, so both fields are required.
            if (field0.isEmpty() || field1.isEmpty())
                faultText = ownFault(QStringLiteral("the token answer could not be read."));
            break;
        }
        case Expect::Json:
            // The content is not used; this only tells a JSON object from some other page sent
            // with a success status.
            jsonString(body, nullptr, &ok);
            if (!ok)
                faultText = ownFault(QStringLiteral("the answer could not be read."));
            break;
        case Expect::Rev:
        case Expect::Entry:
            // The revision is required in both cases. For an Entry, {"rev":"1a","is_deleted":true}
            // gives field0 "1a" and field1 "deleted"; a missing "is_deleted" reads as false and
            // leaves field1 empty.
            field0 = jsonString(body, "rev", &ok);
            if (!ok)
                faultText = ownFault(QStringLiteral("the answer carries no revision."));
            else if (expect == Expect::Entry
                && QJsonDocument::fromJson(body)
                       .object()
                       .value(QLatin1String("is_deleted"))
                       .toBool())
                field1 = QStringLiteral("deleted");
            break;
        // Nothing to check: an empty body is a valid empty file, and the bytes reach the result
        // through the body argument.
        case Expect::Bytes:
            break;
        }
    }
    return answer;
}

void DropboxClient::requestToken(TokenResult result, Fault fault)
{
    QPointer<DropboxClient> self(this);
    send("POST", endpoint(m_api, "/1/oauth/request_token"), {}, {}, false,
        { Expect::Token,
            [self, result = std::move(result)](
                const QByteArray &, const QString &key, const QString &secret) {
                // Stored before the caller hears of it, so its callback can use authorizationUrl()
                // or accessToken() at once.
                if (self)
                    self->setRequestToken(key, secret);
                if (result)
                    result(key, secret);
            },
            std::move(fault) });
}

QUrl DropboxClient::authorizationUrl() const
{
    if (!isAllowedBase(m_www))
        return {};
    // Needs a request token from requestToken() or setRequestToken(); without one the address
    // carries an empty oauth_token. The token is encoded because it may hold characters with a
    // meaning in a query.
    return endpoint(m_www, "/1/oauth/authorize?oauth_token=" + OAuth1::percentEncode(m_requestKey));
}

void DropboxClient::accessToken(TokenResult result, Fault fault)
{
    // When the app key is missing too, this check steps aside so that send() reports that more
    // basic fault.
    if (m_requestKey.isEmpty() && !m_consumerKey.isEmpty()) {
        answerLater(std::move(fault), ownFault(QStringLiteral("no request token to trade.")));
        return;
    }
    QPointer<DropboxClient> self(this);
    send("POST", endpoint(m_api, "/1/oauth/access_token"), {}, {}, true,
        { Expect::Token,
            [self, result = std::move(result)](
                const QByteArray &, const QString &key, const QString &secret) {
                // Replaces any earlier access token. The request token stays, so requestTokenKey()
                // still returns it afterwards.
                if (self)
                    self->setAccessToken(key, secret);
                if (result)
                    result(key, secret);
            },
            std::move(fault) });
}

void DropboxClient::createFolder(const QString &path, Done result, Fault fault)
{
    // Must come before sandboxPath(), which would refuse these two paths as lying outside. For
    // "Apps/TOVRA" the text names folder 'TOVRA' at path '/Apps/TOVRA'.
    if (isAppFolder(path)) {
        // The app folder always exists; say so as Dropbox does.
        const QString name = path.section(QLatin1Char('/'), -1);
        const QString text = QStringLiteral("Cannot create folder '%1' because a file or folder "
                                            "already exists at path '/%2'")
                                 .arg(name, path);
        answerLater(std::move(fault),
            QString::fromUtf8(QJsonDocument(QJsonObject { { QStringLiteral("error"), text } })
                                  .toJson(QJsonDocument::Compact)));
        return;
    }
    const QString sandbox = sandboxPath(path);
    if (sandbox.isEmpty()) {
        answerLater(std::move(fault), PathRefused);
        return;
    }
    // In a form the path is a single value, so its slashes are encoded as well: "/File" is sent as
    // "path=%2FFile". encodedPath() is for paths inside the address.
    send("POST", endpoint(m_api, "/1/fileops/create_folder"),
        "root=sandbox&path=" + OAuth1::percentEncode(sandbox), {}, true,
        { Expect::Json, doneOf(std::move(result)), std::move(fault) });
}

// Drops the deleted flag, so a deleted file gives its last revision just like an existing one. Use
// metadataEntry() where that matters.
void DropboxClient::metadata(const QString &path, RevResult result, Fault fault)
{
    metadataEntry(
        path,
        [result = std::move(result)](const QString &rev, bool) {
            if (result)
                result(rev);
        },
        std::move(fault));
}

void DropboxClient::metadataEntry(const QString &path, EntryResult result, Fault fault)
{
    const QString sandbox = sandboxPath(path);
    if (sandbox.isEmpty()) {
        answerLater(std::move(fault), PathRefused);
        return;
    }
    send("GET",
        endpoint(
            m_api, "/1/metadata/sandbox" + encodedPath(sandbox) + "?file_limit=1000&list=true"),
        {}, {}, true,
        { Expect::Entry,
            [result = std::move(result)](
                const QByteArray &, const QString &rev, const QString &deleted) {
                // readAnswer() hands the flag over as text: "deleted" or empty.
                if (result)
                    result(rev, !deleted.isEmpty());
            },
            std::move(fault) });
}

void DropboxClient::putFile(const QString &folder, const QString &fileName, const QByteArray &bytes,
    RevResult result, Fault fault)
{
    // The name is checked by itself first. Once joined, a name such as "a/b" would split into two
    // acceptable parts and land in a subfolder.
    const QString sandbox
        = isSafeSegment(fileName) ? sandboxPath(folder + QLatin1Char('/') + fileName) : QString();
    if (sandbox.isEmpty()) {
        answerLater(std::move(fault), PathRefused);
        return;
    }
    send("PUT",
        endpoint(m_content, "/1/files_put/sandbox" + encodedPath(sandbox) + "?overwrite=true"), {},
        bytes, true, { Expect::Rev, revOf(std::move(result)), std::move(fault) });
}

void DropboxClient::getFile(
    const QString &path, const QString &rev, BytesResult result, Fault fault)
{
    const QString sandbox = sandboxPath(path);
    if (sandbox.isEmpty()) {
        answerLater(std::move(fault), PathRefused);
        return;
    }
    QByteArray tail = "/1/files/sandbox" + encodedPath(sandbox);
    // Without a revision the query is left out altogether, which asks for the latest version.
    if (!rev.isEmpty())
        tail += "?rev=" + OAuth1::percentEncode(rev);
    send("GET", endpoint(m_content, tail), {}, {}, true,
        { Expect::Bytes,
            [result = std::move(result)](const QByteArray &body, const QString &, const QString &) {
                if (result)
                    result(body);
            },
            std::move(fault) });
}

// The app folder itself cannot be deleted: "Apps/TOVRA" has nothing after the prefix, so
// sandboxPath() refuses it.
void DropboxClient::deleteFile(const QString &path, Done result, Fault fault)
{
    const QString sandbox = sandboxPath(path);
    if (sandbox.isEmpty()) {
        answerLater(std::move(fault), PathRefused);
        return;
    }
    send("POST", endpoint(m_api, "/1/fileops/delete"),
        "root=sandbox&path=" + OAuth1::percentEncode(sandbox), {}, true,
        { Expect::Json, doneOf(std::move(result)), std::move(fault) });
}
