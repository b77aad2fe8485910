#include "DropboxStandIn.h"

#include "OAuthSignature.h"

#include <QAbstractHttpServer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <optional>
#include <variant>

namespace {

using Status = QHttpServerResponder::StatusCode;

// What the app sees of its app folder on the user's Dropbox.
const QString AppFolder = QStringLiteral("/Apps/TOVRA");
// Counted in UTF-8 bytes, not characters: a segment of 128 two-byte letters makes 256 bytes and is
// refused.
constexpr int MaxSegmentBytes = 255;

QString randomToken()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    // bounded(36) gives 0 to 35, matching the 26 letters and 10 digits. A change to the alphabet
    // must change this number too, or some characters are never drawn or the index runs past them.
    for (int i = 0; i < 16; ++i)
        out += QChar(alphabet[QRandomGenerator::system()->bounded(36)]);
    return out;
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Collects the differing bits of all pairs: equal bytes give 0 under XOR, so one mismatch
    // anywhere leaves diff nonzero. Only a difference in length returns early.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// A sandbox path as "/a/b" ("" for the root), or nothing when a segment is
// "." or "..", holds a control character or "\", or is over 255 bytes.
std::optional<QString> normalisePath(const QString &raw)
{
    QStringList segments;
    // Empty parts are skipped, so "//a//b/" and "/a/b" both come out as "/a/b" and name the same
    // entry. The result is also appended to folder names on disk, which is why ".." must not get
    // through.
    for (const QString &segment : raw.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u"." || segment == u".." || segment.contains(u'\\')
            || segment.toUtf8().size() > MaxSegmentBytes)
            return std::nullopt;
        for (const QChar c : segment) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return std::nullopt;
        }
        segments.append(segment);
    }
    // The root is the empty string rather than "/", so that a path can be appended directly to
    // AppFolder or to an account's tree folder.
    return segments.isEmpty() ? QString() : u'/' + segments.join(u'/');
}

QString parentOf(const QString &path)
{
    // "/a/b" gives "/a". In "/a" the slash is at 0, so the parent is "", the root; the root's own
    // parent is "" as well, and loops that climb must stop there.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QString() : path.left(slash);
}

QString nameOf(const QString &path)
{
    // "/a/b" gives "b". Without a slash lastIndexOf returns -1, so the whole text is kept.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString sizeText(qint64 bytes)
{
    // 1023 gives "1023 bytes", 1536 gives "1.5 KB" and 1048576 gives "1.0 MB"; there is no larger
    // unit.
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(double(bytes) / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

QString modifiedText(qint64 secs)
{
    // The C locale keeps the day and month names English on any machine. The time is UTC, so the
    // fixed offset is right: 0 gives "Thu, 01 Jan 1970 00:00:00 +0000".
    return QLocale::c().toString(QDateTime::fromSecsSinceEpoch(secs, Qt::UTC),
               QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"))
        + QStringLiteral(" +0000");
}

// Goes from issued to approved, when authorize() fills in the account, to exchanged, when
// accessToken() trades it in. It stays in the table after that, so a second use gets its own
// message instead of being unknown.
struct RequestToken
{
    QString secret;
    qint64 approvedBy = 0; // the account, 0 while not approved
    bool exchanged = false;
};

// Ties a signed call to an account: verify() finds the entry by its token, signs with the secret
// and passes the uid on to the handler.
struct AccessToken
{
    QString secret;
    qint64 uid = 0;
};

// One path of an account: a folder or a file with its revisions, oldest
// first; a deleted path keeps its revisions as history.
struct Entry
{
    bool isDir = false;
    bool deleted = false;
    // Keys into Impl's m_revisions. The last one describes the path as it is now; folders get one
    // each time they are made.
    QStringList revs;
};

// One recorded change of a path, found by its rev. A folder's revision has 0 bytes and no stored
// content, while a file's content lies at revisionPath().
struct Revision
{
    qint64 uid = 0;
    QString path;
    qint64 bytes = 0;
    qint64 modified = 0;
};

// What a handler returns for handleRequest() to send. Replies are built with braces, so the order
// of the fields matters. Content-Type and Content-Length are written separately, and headers holds
// only what comes on top of them.
struct Reply
{
    Status status = Status::Ok;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<std::pair<QByteArray, QByteArray>> headers;
};

Reply jsonReply(Status status, const QJsonObject &object)
{
    return { status, QJsonDocument(object).toJson(QJsonDocument::Compact), "application/json", {} };
}

// The body has the form {"error":"..."}, the same for refusals by a handler and for planned
// failures.
Reply fault(Status status, const QString &text)
{
    return jsonReply(status, QJsonObject { { QStringLiteral("error"), text } });
}

QString notFoundText(const QString &path)
{
    return QStringLiteral("Path '%1%2' not found").arg(AppFolder, path);
}

} // namespace

class DropboxStandIn::Impl : public QAbstractHttpServer
{
public:
    // The folder is made absolute so that a later change of the working directory cannot move the
    // store. The clock is real time until setClock() replaces it.
    Impl(const QString &folder, const QString &appKey, const QString &appSecret)
        : m_folder(QDir(folder).absolutePath())
        , m_appKey(appKey.toUtf8())
        , m_appSecret(appSecret.toUtf8())
        , m_clock([] { return QDateTime::currentSecsSinceEpoch(); })
    {
    }

    // The state is loaded before listening, so the first request already sees the saved tokens and
    // files. On failure m_error tells the reason and the result is false.
    bool start(quint16 port)
    {
        if (m_appKey.isEmpty() || m_appSecret.isEmpty()) {
            m_error = QStringLiteral("no app key or secret");
            return false;
        }
        if (!QDir().mkpath(m_folder)) {
            m_error = QStringLiteral("cannot make the folder ") + m_folder;
            return false;
        }
        if (!load())
            return false;
        // With port 0 the system picks a free port. listen() returns the port really in use, or 0
        // on failure, so m_port is what port() and baseUrl() must report.
        m_port = listen(QHostAddress::LocalHost, port);
        if (m_port == 0)
            m_error = QStringLiteral("cannot listen on port %1").arg(port);
        return m_port != 0;
    }

    QString m_folder;
    QByteArray m_appKey;
    QByteArray m_appSecret;
    std::function<qint64()> m_clock;
    QString m_error;
    quint16 m_port = 0;
    ExistsWording m_wording = ExistsWording::New;
    bool m_describeDeleted = false;
    bool m_anyTimestamp = false;
    qint64 m_approvingUid = 1;

    QHash<int, int> m_dropAt; // request number -> 1
    QHash<int, int> m_failAt; // request number -> status
    QHash<int, int> m_hangAt;
    // A list rather than a hash because the parts may overlap: one path can match several, and the
    // last match decides.
    QList<std::pair<QString, int>> m_failPaths;
    // Its size is also the request counter, so removing entries would shift the numbers the
    // planned faults refer to.
    QList<LoggedRequest> m_log;
    // Connections left without an answer. A QPointer turns null once its socket is deleted, so the
    // destructor can tell which ones still exist.
    QList<QPointer<QTcpSocket>> m_hung;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        const QUrl url = request.url();
        const QString path = url.path(QUrl::FullyDecoded);
        m_log.append({ methodName(request), path, url.query(QUrl::FullyEncoded) });
        // The request has just been logged, so the first one is number 1. Requests that are
        // dropped, hung or refused count too.
        const int n = int(m_log.size());
        if (m_dropAt.contains(n)) {
            // Cut partway through the answer: a client retries a connection
            // closed before any byte, so nothing at all would only repeat
            // the request.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                          "Content-Length: 4096\r\n\r\n{\"rev\":");
            // Sends out the partial answer now. It promises 4096 bytes and delivers 7, so the
            // client sees a transfer that broke off.
            socket->flush();
            QPointer<QTcpSocket> guard(socket);
            // The disconnect waits for the next turn of the event loop, after this handler has
            // returned. The guard covers a socket deleted in the meantime.
            QTimer::singleShot(0, socket, [guard] {
                if (guard)
                    guard->disconnectFromHost();
            });
            return true;
        }
        if (m_hangAt.contains(n)) {
            m_hung.append(socket);
            return true;
        }
        // 0 means no failure is planned. A matching path part overrides the status set for this
        // number, and a later part overrides an earlier one.
        int failure = m_failAt.value(n, 0);
        for (const auto &[part, status] : std::as_const(m_failPaths)) {
            if (path.contains(part))
                failure = status;
        }
        // A planned failure skips route() altogether: the signature is not checked, no nonce is
        // used up and nothing is stored, so the client may repeat the call as if it had never
        // arrived.
        const Reply reply = failure != 0
            ? fault(Status(failure), QStringLiteral("Internal Server Error"))
            : route(request, path);
        // The answer is written piece by piece to fit in a reply's extra headers. The status line
        // must come first and the body last, and Content-Length must match the body.
        QHttpServerResponder responder = makeResponder(request, socket);
        responder.writeStatusLine(reply.status);
        responder.writeHeader("Content-Type", reply.contentType);
        responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        for (const auto &[name, value] : reply.headers)
            responder.writeHeader(name, value);
        responder.writeBody(reply.body);
        return true;
    }

    // The base class calls this when handleRequest() returns false. That method returns true on
    // all its paths, so this only completes the interface.
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        makeResponder(request, socket).write(Status::NotFound);
    }

private:
    // The names go into the log and also into the signature's base string, so they must be the
    // upper-case HTTP methods that the client signs.
    static QString methodName(const QHttpServerRequest &request)
    {
        switch (request.method()) {
        case QHttpServerRequest::Method::Get:
            return QStringLiteral("GET");
        case QHttpServerRequest::Method::Put:
            return QStringLiteral("PUT");
        case QHttpServerRequest::Method::Post:
            return QStringLiteral("POST");
        case QHttpServerRequest::Method::Delete:
            return QStringLiteral("DELETE");
        case QHttpServerRequest::Method::Head:
            return QStringLiteral("HEAD");
        default:
            return QStringLiteral("OTHER");
        }
    }

    // Header names are compared without regard to case, as HTTP requires. The first match wins,
    // and a missing header looks the same as an empty one.
    static QByteArray header(const QHttpServerRequest &request, QLatin1StringView name)
    {
        for (const auto &[key, value] : request.headers()) {
            if (QLatin1StringView(key).compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }

    // Only the start is compared, so a trailing "; charset=utf-8" does no harm. The answer decides
    // whether the body's fields are part of the signature.
    static bool isForm(const QHttpServerRequest &request)
    {
        return header(request, QLatin1StringView("Content-Type"))
            .trimmed()
            .toLower()
            .startsWith("application/x-www-form-urlencoded");
    }

    // Takes the query still percent-encoded and leaves the decoding to decodeForm(). Decoding
    // earlier would turn an encoded "&" inside a value into a separator.
    static OAuthSignature::Params queryParams(const QHttpServerRequest &request)
    {
        return OAuthSignature::decodeForm(request.url().query(QUrl::FullyEncoded).toUtf8());
    }

    // The first match wins. An absent parameter gives an empty string just like an empty one, so
    // callers treat both as "not given".
    static QString param(const OAuthSignature::Params &params, const QByteArray &name)
    {
        for (const auto &[key, value] : params) {
            if (key == name)
                return QString::fromUtf8(value);
        }
        return {};
    }

    // Both path and method must fit; a known path with the wrong method ends at the 404 like an
    // unknown one. The two token calls verify the request themselves, the file calls go through
    // withAccount(), and authorize() is opened unsigned in a browser.
    Reply route(const QHttpServerRequest &request, const QString &path)
    {
        const auto method = request.method();
        using M = QHttpServerRequest::Method;
        if (path == u"/1/oauth/authorize" && method == M::Get)
            return authorize(request);
        if (path == u"/1/oauth/request_token" && method == M::Post)
            return requestToken(request);
        if (path == u"/1/oauth/access_token" && method == M::Post)
            return accessToken(request);
        // Matches a prefix and stores what follows it: "/1/metadata/sandbox/a" leaves "sandbox/a".
        // The closing slash in the prefixes keeps "/1/files/" from matching "/1/files_put/".
        const auto rooted = [&](QLatin1StringView prefix, QString *sandboxPath) {
            if (!path.startsWith(prefix))
                return false;
            *sandboxPath = path.mid(prefix.size());
            return true;
        };
        QString rest;
        if (path == u"/1/fileops/create_folder" && method == M::Post)
            return withAccount(request, [&](qint64 uid, const OAuthSignature::Params &form) {
                return createFolder(uid, form);
            });
        if (path == u"/1/fileops/delete" && method == M::Post)
            return withAccount(request,
                [&](qint64 uid, const OAuthSignature::Params &form) { return remove(uid, form); });
        if (rooted(QLatin1StringView("/1/metadata/"), &rest) && method == M::Get)
            return withAccount(request, [&](qint64 uid, const OAuthSignature::Params &) {
                return metadata(uid, rest, queryParams(request));
            });
        if (rooted(QLatin1StringView("/1/files_put/"), &rest)
            && (method == M::Put || method == M::Post))
            return withAccount(request, [&](qint64 uid, const OAuthSignature::Params &) {
                return put(uid, rest, queryParams(request), request.body());
            });
        if (rooted(QLatin1StringView("/1/files/"), &rest) && method == M::Get)
            return withAccount(request, [&](qint64 uid, const OAuthSignature::Params &) {
                return download(uid, rest, queryParams(request));
            });
        return fault(Status::NotFound, QStringLiteral("Unknown call"));
    }

    // --- OAuth -------------------------------------------------------------

    enum class TokenKind { None, Request, Access };

    // What a verified request hands on: its token, the account behind it and the body's form
    // fields. The uid stays 0 for a call that takes no token, and the form stays empty unless the
    // body was sent as a form.
    struct Caller
    {
        QString token;
        qint64 uid = 0;
        OAuthSignature::Params form;
    };

    // The signed request's caller, or the 401 fault to answer.
    std::variant<Caller, Reply> verify(const QHttpServerRequest &request, TokenKind kind)
    {
        const auto unauthorised = [](const QString &text) {
            return std::variant<Caller, Reply>(fault(Status::Unauthorized, text));
        };
        const std::optional<OAuthSignature::Params> oauth = OAuthSignature::parseAuthorization(
            header(request, QLatin1StringView("Authorization")));
        if (!oauth)
            return unauthorised(QStringLiteral("No OAuth Authorization header"));
        const QString consumer = param(*oauth, "oauth_consumer_key");
        const QString method = param(*oauth, "oauth_signature_method");
        const QString version = param(*oauth, "oauth_version");
        const QString nonce = param(*oauth, "oauth_nonce");
        const QString token = param(*oauth, "oauth_token");
        const QByteArray signature = param(*oauth, "oauth_signature").toUtf8();
        bool timeOk = false;
        const qint64 timestamp = param(*oauth, "oauth_timestamp").toLongLong(&timeOk);
        if (method != u"HMAC-SHA1")
            return unauthorised(QStringLiteral("Unsupported signature method"));
        if (!version.isEmpty() && version != u"1.0")
            return unauthorised(QStringLiteral("Unsupported OAuth version"));
        if (!sameBytes(consumer.toUtf8(), m_appKey))
            return unauthorised(QStringLiteral("Invalid consumer key"));
        if (!timeOk || nonce.isEmpty() || signature.isEmpty())
            return unauthorised(QStringLiteral("Incomplete OAuth parameters"));
        if (!m_anyTimestamp && qAbs(m_clock() - timestamp) > TimestampWindowSeconds)
            return unauthorised(QStringLiteral("Timestamp out of range"));

        Caller caller;
        caller.token = token;
        QByteArray tokenSecret;
        if (kind == TokenKind::Request) {
            const auto it = m_requestTokens.constFind(token);
            if (token.isEmpty() || it == m_requestTokens.cend())
                return unauthorised(QStringLiteral("Invalid request token"));
            if (it->exchanged)
                return unauthorised(QStringLiteral("Request token has already been used"));
            if (it->approvedBy == 0)
                return unauthorised(QStringLiteral("Request token has not been authorized"));
            tokenSecret = it->secret.toUtf8();
            caller.uid = it->approvedBy;
        } else if (kind == TokenKind::Access) {
            const auto it = m_accessTokens.constFind(token);
            if (token.isEmpty() || it == m_accessTokens.cend())
                return unauthorised(QStringLiteral("Invalid or expired access token"));
            tokenSecret = it->secret.toUtf8();
            caller.uid = it->uid;
        } else if (!token.isEmpty()) {
            return unauthorised(QStringLiteral("No token belongs on this call"));
        }

        OAuthSignature::Params params = *oauth;
        params += queryParams(request);
        if (isForm(request)) {
            caller.form = OAuthSignature::decodeForm(request.body());
            params += caller.form;
        }
        const QByteArray uri
            = OAuthSignature::baseUri("http", header(request, QLatin1StringView("Host")),
                request.url().path(QUrl::FullyEncoded).toUtf8());
        const QByteArray base
            = OAuthSignature::baseString(methodName(request).toUtf8(), uri, params);
        if (!sameBytes(OAuthSignature::hmacSha1(base, m_appSecret, tokenSecret), signature))
            return unauthorised(QStringLiteral("Invalid signature"));

        // A nonce counts once per key and token while its timestamp could
        // still be accepted.
        const qint64 now = m_clock();
        for (auto it = m_nonces.begin(); it != m_nonces.end();) {
            if (!m_anyTimestamp && qAbs(now - it.value()) > TimestampWindowSeconds)
                it = m_nonces.erase(it);
            else
                ++it;
        }
        const QString nonceKey = consumer + u'&' + token + u'&' + nonce;
        if (m_nonces.contains(nonceKey))
            return unauthorised(QStringLiteral("Nonce already used"));
        m_nonces.insert(nonceKey, timestamp);
        return caller;
    }

    template <typename Handler>
    Reply withAccount(const QHttpServerRequest &request, Handler handler)
    {
        // The handler runs only for a valid access token; otherwise verify()'s 401 goes back
        // unchanged. The form is passed to all handlers, and those that read the query instead
        // ignore it.
        auto checked = verify(request, TokenKind::Access);
        if (auto *reply = std::get_if<Reply>(&checked))
            return *reply;
        const Caller &caller = std::get<Caller>(checked);
        return handler(caller.uid, caller.form);
    }

    static Reply formReply(const QList<std::pair<QString, QString>> &pairs)
    {
        // Names and values are encoded before joining, so an "=" or "&" in a value cannot be taken
        // for a separator.
        QByteArray body;
        for (const auto &[name, value] : pairs) {
            if (!body.isEmpty())
                body += '&';
            body += OAuthSignature::encode(name.toUtf8()) + '='
                + OAuthSignature::encode(value.toUtf8());
        }
        return { Status::Ok, body, "application/x-www-form-urlencoded", {} };
    }

    // The first of three steps: this issues a token without an account, authorize() attaches one,
    // and accessToken() trades it for a lasting token. The request is signed with the app's key
    // and secret alone.
    Reply requestToken(const QHttpServerRequest &request)
    {
        auto checked = verify(request, TokenKind::None);
        if (auto *reply = std::get_if<Reply>(&checked))
            return *reply;
        const QString token = randomToken();
        RequestToken entry;
        entry.secret = randomToken();
        m_requestTokens.insert(token, entry);
        // Saved so that a login begun before a restart can still be finished after it.
        save();
        return formReply({ { QStringLiteral("oauth_token_secret"), entry.secret },
            { QStringLiteral("oauth_token"), token } });
    }

    Reply authorize(const QHttpServerRequest &request)
    {
        const QString token = param(queryParams(request), "oauth_token");
        // This call is opened in a browser, so it answers with a small HTML page, for errors as
        // well, instead of JSON.
        const auto page = [](Status status, const QString &text) {
            return Reply { status,
                QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Dropbox "
                               "stand-in</title></head><body><p>%1</p></body></html>")
                    .arg(text)
                    .toUtf8(),
                "text/html; charset=utf-8", {} };
        };
        auto it = m_requestTokens.find(token);
        if (token.isEmpty() || it == m_requestTokens.end())
            return page(Status::BadRequest, QStringLiteral("This request token is unknown."));
        if (it->exchanged)
            return page(Status::BadRequest, QStringLiteral("This request token was used already."));
        // Opening the page is the approval itself, with no sign-in or button. Opening it again
        // before the exchange sets the account anew from the current m_approvingUid.
        it->approvedBy = m_approvingUid;
        save();
        return page(Status::Ok,
            QStringLiteral("The app may now use its folder. You can go back to the app."));
    }

    Reply accessToken(const QHttpServerRequest &request)
    {
        auto checked = verify(request, TokenKind::Request);
        if (auto *reply = std::get_if<Reply>(&checked))
            return *reply;
        const Caller &caller = std::get<Caller>(checked);
        // From here verify() refuses the request token, so each approval yields one access token.
        // The entry is sure to exist, since verify() has just found it.
        m_requestTokens[caller.token].exchanged = true;
        const QString token = randomToken();
        // The new token has its own secret and takes over the account that approved the request
        // token.
        AccessToken entry { randomToken(), caller.uid };
        m_accessTokens.insert(token, entry);
        save();
        return formReply({ { QStringLiteral("oauth_token_secret"), entry.secret },
            { QStringLiteral("oauth_token"), token },
            { QStringLiteral("uid"), QString::number(caller.uid) } });
    }

    // --- the app folder ----------------------------------------------------

    // "sandbox/<p>" of a metadata, files or files_put address.
    static std::optional<QString> sandboxPath(const QString &rest)
    {
        // "sandbox/a/b" gives "/a/b", while "sandbox" and "sandbox/" both give "", the root.
        // Nothing comes back for another root or for a path that normalisePath() refuses.
        const qsizetype slash = rest.indexOf(u'/');
        const QString root = slash < 0 ? rest : rest.left(slash);
        if (root != u"sandbox")
            return std::nullopt;
        return normalisePath(slash < 0 ? QString() : rest.mid(slash));
    }

    // Status 403 for a wrong root, as against the 400 that badPath() gives for a path that cannot
    // be read.
    static Reply badRoot()
    {
        return fault(Status::Forbidden,
            QStringLiteral("This app may use only its app folder (root \"sandbox\")."));
    }
    static Reply badPath() { return fault(Status::BadRequest, QStringLiteral("Invalid path.")); }

    // The form's root and path, or the fault to answer.
    static std::variant<QString, Reply> formPath(const OAuthSignature::Params &form)
    {
        // A body not sent as a form leaves the fields empty, so such a request ends here as a
        // wrong root.
        if (param(form, "root") != u"sandbox")
            return badRoot();
        const std::optional<QString> path = normalisePath(param(form, "path"));
        if (!path)
            return badPath();
        return *path;
    }

    // Adds an empty account on first use, so an unknown uid simply has an empty folder. The
    // reference must not be kept across a call that may add another account, as the hash can move
    // its contents.
    QHash<QString, Entry> &account(qint64 uid) { return m_accounts[uid]; }

    // Says whether a file or folder stands at the path now. The root has no entry of its own and
    // always exists; a deleted path has an entry but does not count.
    bool isLive(qint64 uid, const QString &path)
    {
        if (path.isEmpty())
            return true;
        const auto &entries = account(uid);
        const auto it = entries.constFind(path);
        return it != entries.cend() && !it->deleted;
    }

    bool isLiveDir(qint64 uid, const QString &path)
    {
        if (path.isEmpty())
            return true;
        const auto &entries = account(uid);
        const auto it = entries.constFind(path);
        return it != entries.cend() && !it->deleted && it->isDir;
    }

    // Where the current copy lies, such as "<folder>/apps/1/a/b" for account 1. The path is empty
    // or starts with "/", so no separator is added.
    QString treePath(qint64 uid, const QString &path) const
    {
        return m_folder + QStringLiteral("/apps/") + QString::number(uid) + path;
    }
    // Named by revision instead of path, so contents survive an overwrite or a delete.
    QString revisionPath(qint64 uid, const QString &rev) const
    {
        return m_folder + QStringLiteral("/revisions/") + QString::number(uid) + u'/' + rev;
    }

    // One counter serves all accounts, which keeps revs unique across them. It is written as nine
    // hexadecimal digits: 1 gives "000000001" and 26 gives "00000001a". It is saved with the
    // state, so a restart does not hand out a number again.
    QString nextRev()
    {
        ++m_revCounter;
        return QStringLiteral("%1").arg(m_revCounter, 9, 16, QChar(u'0'));
    }

    // Every missing folder above the path; false when a file stands there.
    bool makeParents(qint64 uid, const QString &path)
    {
        // Climbs to the root and prepends, so the top folder comes first: "/a/b/c" gives "/a",
        // "/a/b". The path itself is not included.
        QStringList chain;
        for (QString p = parentOf(path); !p.isEmpty(); p = parentOf(p))
            chain.prepend(p);
        for (const QString &p : std::as_const(chain)) {
            if (isLiveDir(uid, p))
                continue;
            // Live but not a folder means a file is in the way. A path that was deleted passes on
            // and is made again.
            if (isLive(uid, p))
                return false;
            if (!addFolder(uid, p))
                return false;
        }
        return true;
    }

    // Makes the folder on disk first and records it only if that worked. The caller has to check
    // that nothing live stands there and that the parents exist, and to call save() afterwards.
    bool addFolder(qint64 uid, const QString &path)
    {
        if (!QDir().mkpath(treePath(uid, path)))
            return false;
        Entry &entry = account(uid)[path];
        entry.isDir = true;
        entry.deleted = false;
        const QString rev = nextRev();
        // Appended, not replaced, so a folder made again after a delete keeps its earlier history.
        entry.revs.append(rev);
        m_revisions.insert(rev, { uid, path, 0, m_clock() });
        return true;
    }

    // Builds the JSON that the file calls answer with. The contents list goes one level deep,
    // because children are described with withContents false.
    QJsonObject describe(qint64 uid, const QString &path, bool withContents)
    {
        QJsonObject out;
        // The root has no entry, so one is made up: a live folder with no revisions. It gets rev
        // "0", which the counter does not give out because it is raised before use.
        const Entry entry = path.isEmpty() ? Entry { true, false, {} } : account(uid).value(path);
        const QString rev = entry.revs.isEmpty() ? QStringLiteral("0") : entry.revs.constLast();
        const Revision revision = m_revisions.value(rev);
        const qint64 bytes = entry.isDir ? 0 : revision.bytes;
        out.insert(QStringLiteral("path"), path.isEmpty() ? QStringLiteral("/") : path);
        out.insert(QStringLiteral("is_dir"), entry.isDir);
        out.insert(QStringLiteral("bytes"), bytes);
        out.insert(QStringLiteral("size"), sizeText(bytes));
        out.insert(QStringLiteral("rev"), rev);
        // The same number as rev in decimal: "00000001a" gives 26.
        out.insert(QStringLiteral("revision"), qint64(rev.toLongLong(nullptr, 16)));
        // A missing revision has the time 0, as for the root, and the current time is shown
        // instead.
        out.insert(QStringLiteral("modified"),
            modifiedText(revision.modified ? revision.modified : m_clock()));
        out.insert(QStringLiteral("root"), QStringLiteral("app_folder"));
        out.insert(QStringLiteral("thumb_exists"), false);
        out.insert(QStringLiteral("icon"),
            entry.isDir ? QStringLiteral("folder") : QStringLiteral("page_white"));
        if (entry.deleted)
            out.insert(QStringLiteral("is_deleted"), true);
        if (!entry.isDir)
            out.insert(QStringLiteral("mime_type"), QStringLiteral("application/octet-stream"));
        if (entry.isDir && withContents) {
            QJsonArray contents;
            for (const QString &child : children(uid, path))
                contents.append(describe(uid, child, false));
            out.insert(QStringLiteral("contents"), contents);
        }
        return out;
    }

    // Direct children only: "/a/b" belongs to "/a" but "/a/b/c" does not. All entries of the
    // account are searched, and the sort is needed because a hash has no order of its own.
    QStringList children(qint64 uid, const QString &path)
    {
        QStringList out;
        const auto &entries = account(uid);
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            if (!it->deleted && parentOf(it.key()) == path)
                out.append(it.key());
        }
        out.sort();
        return out;
    }

    Reply createFolder(qint64 uid, const OAuthSignature::Params &form)
    {
        const auto checked = formPath(form);
        if (const auto *reply = std::get_if<Reply>(&checked))
            return *reply;
        const QString path = std::get<QString>(checked);
        // The root is always live, so a request to create it is answered as already existing, with
        // "TOVRA" as the name.
        if (isLive(uid, path)) {
            const QString full = AppFolder + path;
            const QString name = nameOf(full);
            // The status is the same for both wordings and only the text differs, so a client that
            // reads the text can be tried against either.
            return fault(Status::Forbidden,
                m_wording == ExistsWording::Old
                    ? QStringLiteral("at path 'The folder '%1' already exists.'").arg(name)
                    : QStringLiteral("Cannot create folder '%1' because a file or folder already "
                                     "exists at path '%2'")
                          .arg(name, full));
        }
        // The parents come first, so "/a/b/c" also creates "/a" and "/a/b" when they are missing.
        if (!makeParents(uid, path) || !addFolder(uid, path))
            return fault(Status::Forbidden,
                QStringLiteral("Cannot create folder '%1': a file stands in the way")
                    .arg(AppFolder + path));
        save();
        return jsonReply(Status::Ok, describe(uid, path, false));
    }

    Reply metadata(qint64 uid, const QString &rest, const OAuthSignature::Params &query)
    {
        const std::optional<QString> path = sandboxPath(rest);
        if (!path)
            return rest.startsWith(QStringLiteral("sandbox")) ? badPath() : badRoot();
        if (!isLive(uid, *path)) {
            // With setDescribeDeletedFiles() on, a deleted file is described with is_deleted set
            // instead of a 404. Deleted folders and paths that never existed still get the 404.
            const auto deleted = account(uid).constFind(*path);
            if (m_describeDeleted && deleted != account(uid).cend() && !deleted->isDir)
                return jsonReply(Status::Ok, describe(uid, *path, false));
            return fault(Status::NotFound, notFoundText(*path));
        }
        // Contents are listed unless the query says "false"; any other value, or none, means yes.
        const bool list = param(query, "list") != u"false";
        bool limitOk = false;
        int limit = param(query, "file_limit").toInt(&limitOk);
        if (!limitOk)
            limit = 10000;
        // Only direct children count and the limit itself is allowed: with file_limit=2, two
        // children are listed and three give a 406.
        if (list && isLiveDir(uid, *path) && children(uid, *path).size() > limit)
            return fault(Status(406), QStringLiteral("Too many file entries"));
        return jsonReply(Status::Ok, describe(uid, *path, list));
    }

    // Stores the body as a new revision of the path. An existing file is replaced unless overwrite
    // is "false", and its older revisions can still be downloaded.
    Reply put(qint64 uid, const QString &rest, const OAuthSignature::Params &query,
        const QByteArray &body)
    {
        const std::optional<QString> checked = sandboxPath(rest);
        if (!checked)
            return rest.startsWith(QStringLiteral("sandbox")) ? badPath() : badRoot();
        QString path = *checked;
        if (path.isEmpty())
            return badPath();
        if (isLiveDir(uid, path))
            return fault(Status::Forbidden,
                QStringLiteral("Cannot upload a file to '%1': a folder stands there")
                    .arg(AppFolder + path));
        if (param(query, "overwrite") == u"false" && isLive(uid, path)) {
            // Kept beside the existing file under a numbered name.
            const QString name = nameOf(path);
            // The number goes before the last extension: "a.txt" becomes "a (1).txt". A dot in
            // first place does not start an extension, so ".profile" becomes ".profile (1)".
            const qsizetype dot = name.lastIndexOf(u'.');
            const QString base = dot > 0 ? name.left(dot) : name;
            const QString ext = dot > 0 ? name.mid(dot) : QString();
            for (int i = 1;; ++i) {
                const QString candidate
                    = parentOf(path) + u'/' + QStringLiteral("%1 (%2)%3").arg(base).arg(i).arg(ext);
                // Takes the first free number, where a deleted path counts as free. The entries
                // are finite, so the loop ends.
                if (!isLive(uid, candidate)) {
                    path = candidate;
                    break;
                }
            }
        }
        if (!makeParents(uid, path))
            return fault(Status::Forbidden,
                QStringLiteral("Cannot upload '%1': a file stands in the way")
                    .arg(AppFolder + path));
        const QString rev = nextRev();
        // Both copies are written before the entry changes, so a failed write leaves the path's
        // entry and its revision list as they were. The rev is used up all the same.
        if (!writeFile(revisionPath(uid, rev), body) || !writeFile(treePath(uid, path), body))
            return fault(Status::InternalServerError, QStringLiteral("Cannot store the file"));
        Entry &entry = account(uid)[path];
        entry.isDir = false;
        // Uploading to a deleted path brings it back, with the new rev added to the old ones.
        entry.deleted = false;
        entry.revs.append(rev);
        m_revisions.insert(rev, { uid, path, body.size(), m_clock() });
        save();
        return jsonReply(Status::Ok, describe(uid, path, false));
    }

    // Sends the latest content, or that of the revision named in the query. The content is read
    // from the revision store, not from the tree, so an edit made in the tree does not change what
    // is sent.
    Reply download(qint64 uid, const QString &rest, const OAuthSignature::Params &query)
    {
        const std::optional<QString> path = sandboxPath(rest);
        if (!path)
            return rest.startsWith(QStringLiteral("sandbox")) ? badPath() : badRoot();
        const QString wanted = param(query, "rev");
        const Entry entry = account(uid).value(*path);
        QString rev;
        // Without a rev the path has to be live. With one, a deleted file can still be fetched,
        // because its entry keeps the revisions.
        if (wanted.isEmpty()) {
            if (!isLive(uid, *path))
                return fault(Status::NotFound, notFoundText(*path));
            if (entry.isDir)
                return fault(Status::NotFound,
                    QStringLiteral("Path '%1%2' is a folder").arg(AppFolder, *path));
            rev = entry.revs.constLast();
        } else {
            // The rev must be in this path's own list, so a revision of another file cannot be
            // fetched through this path.
            if (entry.isDir || !entry.revs.contains(wanted))
                return fault(Status::NotFound,
                    QStringLiteral("Unable to find revision %1 of '%2%3'")
                        .arg(wanted, AppFolder, *path));
            rev = wanted;
        }
        QFile file(revisionPath(uid, rev));
        if (!file.open(QIODevice::ReadOnly))
            return fault(Status::InternalServerError, QStringLiteral("Cannot read the file"));
        Reply reply { Status::Ok, file.readAll(), "application/octet-stream", {} };
        // describe() tells of the newest revision, so the fields that depend on the revision are
        // replaced below by those of the one sent.
        QJsonObject meta = describe(uid, *path, false);
        const Revision revision = m_revisions.value(rev);
        meta.insert(QStringLiteral("rev"), rev);
        meta.insert(QStringLiteral("revision"), qint64(rev.toLongLong(nullptr, 16)));
        meta.insert(QStringLiteral("bytes"), revision.bytes);
        meta.insert(QStringLiteral("size"), sizeText(revision.bytes));
        meta.insert(QStringLiteral("modified"), modifiedText(revision.modified));
        // Compact JSON has no line breaks, as a header value requires.
        reply.headers.append(
            { "x-dropbox-metadata", QJsonDocument(meta).toJson(QJsonDocument::Compact) });
        return reply;
    }

    // Marks entries as deleted and removes the tree copy, but leaves the stored revisions, so
    // download() with a rev still works afterwards.
    Reply remove(qint64 uid, const OAuthSignature::Params &form)
    {
        const auto checked = formPath(form);
        if (const auto *reply = std::get_if<Reply>(&checked))
            return *reply;
        const QString path = std::get<QString>(checked);
        if (path.isEmpty())
            return fault(
                Status::Forbidden, QStringLiteral("The app folder itself cannot be deleted"));
        if (!isLive(uid, path))
            return fault(Status::NotFound, notFoundText(path));
        auto &entries = account(uid);
        // With the slash added, deleting "/a" also takes "/a/b" but spares "/ab".
        const QString below = path + u'/';
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it.key() == path || it.key().startsWith(below))
                it->deleted = true;
        }
        // Described after the marking, so the answer carries is_deleted.
        QJsonObject meta = describe(uid, path, false);
        const QString target = treePath(uid, path);
        if (QFileInfo(target).isDir())
            QDir(target).removeRecursively();
        else
            QFile::remove(target);
        save();
        return jsonReply(Status::Ok, meta);
    }

    // Creates the missing folders and then writes all of the bytes or reports false.
    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return false;
        // QSaveFile writes to a temporary file and replaces the target on commit(). If the write
        // falls short, commit() is not reached and the old file stays as it was.
        QSaveFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
            && file.commit();
    }

    // --- kept state --------------------------------------------------------

    QString statePath() const { return m_folder + QStringLiteral("/state.json"); }

    bool load()
    {
        QFile file(statePath());
        // No state file means a first start with empty tables, not an error.
        if (!file.exists())
            return true;
        if (!file.open(QIODevice::ReadOnly)) {
            m_error = QStringLiteral("cannot read ") + statePath();
            return false;
        }
        // A value missing from the JSON comes out as 0, false or empty, so the keys here must
        // match those in save() exactly.
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        m_revCounter = root.value(QStringLiteral("revCounter")).toInteger();
        const QJsonObject requests = root.value(QStringLiteral("requestTokens")).toObject();
        for (auto it = requests.begin(); it != requests.end(); ++it) {
            const QJsonObject o = it.value().toObject();
            m_requestTokens.insert(it.key(),
                { o.value(QStringLiteral("secret")).toString(),
                    o.value(QStringLiteral("approvedBy")).toInteger(),
                    o.value(QStringLiteral("exchanged")).toBool() });
        }
        const QJsonObject access = root.value(QStringLiteral("accessTokens")).toObject();
        for (auto it = access.begin(); it != access.end(); ++it) {
            const QJsonObject o = it.value().toObject();
            m_accessTokens.insert(it.key(),
                { o.value(QStringLiteral("secret")).toString(),
                    o.value(QStringLiteral("uid")).toInteger() });
        }
        const QJsonObject accounts = root.value(QStringLiteral("accounts")).toObject();
        for (auto a = accounts.begin(); a != accounts.end(); ++a) {
            // Account numbers are text in the file, because JSON keys are strings; save() turns
            // them into text the same way.
            auto &entries = m_accounts[a.key().toLongLong()];
            const QJsonObject paths = a.value().toObject();
            for (auto p = paths.begin(); p != paths.end(); ++p) {
                const QJsonObject o = p.value().toObject();
                Entry entry;
                entry.isDir = o.value(QStringLiteral("dir")).toBool();
                entry.deleted = o.value(QStringLiteral("deleted")).toBool();
                for (const QJsonValue &rev : o.value(QStringLiteral("revs")).toArray())
                    entry.revs.append(rev.toString());
                // Only what a save of this stand-in could have written.
                if (!normalisePath(p.key()) || entry.revs.isEmpty())
                    continue;
                // download() takes the last rev of a live file without checking, so an entry with
                // an empty list must not get in here.
                entries.insert(p.key(), entry);
            }
        }
        const QJsonObject revisions = root.value(QStringLiteral("revisions")).toObject();
        for (auto it = revisions.begin(); it != revisions.end(); ++it) {
            const QJsonObject o = it.value().toObject();
            m_revisions.insert(it.key(),
                { o.value(QStringLiteral("uid")).toInteger(),
                    o.value(QStringLiteral("path")).toString(),
                    o.value(QStringLiteral("bytes")).toInteger(),
                    o.value(QStringLiteral("modified")).toInteger() });
        }
        return true;
    }

    // Writes the complete state anew. Handlers call it after their change and before they answer,
    // so a restart finds what the client was told. The request log and the planned faults are not
    // part of it.
    void save()
    {
        QJsonObject requests;
        for (auto it = m_requestTokens.cbegin(); it != m_requestTokens.cend(); ++it)
            requests.insert(it.key(),
                QJsonObject { { QStringLiteral("secret"), it->secret },
                    { QStringLiteral("approvedBy"), it->approvedBy },
                    { QStringLiteral("exchanged"), it->exchanged } });
        QJsonObject access;
        for (auto it = m_accessTokens.cbegin(); it != m_accessTokens.cend(); ++it)
            access.insert(it.key(),
                QJsonObject {
                    { QStringLiteral("secret"), it->secret }, { QStringLiteral("uid"), it->uid } });
        QJsonObject accounts;
        for (auto a = m_accounts.cbegin(); a != m_accounts.cend(); ++a) {
            QJsonObject paths;
            for (auto p = a->cbegin(); p != a->cend(); ++p)
                paths.insert(p.key(),
                    QJsonObject { { QStringLiteral("dir"), p->isDir },
                        { QStringLiteral("deleted"), p->deleted },
                        { QStringLiteral("revs"), QJsonArray::fromStringList(p->revs) } });
            accounts.insert(QString::number(a.key()), paths);
        }
        QJsonObject revisions;
        for (auto it = m_revisions.cbegin(); it != m_revisions.cend(); ++it)
            revisions.insert(it.key(),
                QJsonObject { { QStringLiteral("uid"), it->uid },
                    { QStringLiteral("path"), it->path }, { QStringLiteral("bytes"), it->bytes },
                    { QStringLiteral("modified"), it->modified } });
        const QJsonObject root { { QStringLiteral("revCounter"), m_revCounter },
            { QStringLiteral("requestTokens"), requests },
            { QStringLiteral("accessTokens"), access }, { QStringLiteral("accounts"), accounts },
            { QStringLiteral("revisions"), revisions } };
        writeFile(statePath(), QJsonDocument(root).toJson());
    }

    // These tables belong together: an entry's revs are keys of m_revisions, and an access token's
    // uid selects the account in m_accounts.
    QHash<QString, RequestToken> m_requestTokens;
    QHash<QString, AccessToken> m_accessTokens;
    QHash<QString, qint64> m_nonces; // consumer&token&nonce -> timestamp
    QHash<qint64, QHash<QString, Entry>> m_accounts;
    QHash<QString, Revision> m_revisions;
    // The last number given out; nextRev() raises it before use, so the first rev is 1.
    qint64 m_revCounter = 0;
};

DropboxStandIn::DropboxStandIn(
    const QString &folder, const QString &appKey, const QString &appSecret)
    : m_impl(std::make_unique<Impl>(folder, appKey, appSecret))
{
}

// Ends the connections that were left hanging, so their clients get an error and do not wait for
// their own timeout. This runs while m_impl still exists, and sockets already gone are null.
DropboxStandIn::~DropboxStandIn()
{
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_impl->m_hung)) {
        if (socket)
            socket->abort();
    }
}

bool DropboxStandIn::start(quint16 port)
{
    return m_impl->start(port);
}
QString DropboxStandIn::errorText() const
{
    return m_impl->m_error;
}
quint16 DropboxStandIn::port() const
{
    return m_impl->m_port;
}
QString DropboxStandIn::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_impl->m_port);
}
QString DropboxStandIn::folder() const
{
    return m_impl->m_folder;
}
void DropboxStandIn::setExistsWording(ExistsWording wording)
{
    m_impl->m_wording = wording;
}
void DropboxStandIn::setDescribeDeletedFiles(bool on)
{
    m_impl->m_describeDeleted = on;
}
void DropboxStandIn::setApprovingAccount(qint64 uid)
{
    m_impl->m_approvingUid = uid;
}
void DropboxStandIn::setClock(std::function<qint64()> clock)
{
    m_impl->m_clock = std::move(clock);
}
void DropboxStandIn::setAnyTimestamp(bool on)
{
    m_impl->m_anyTimestamp = on;
}
void DropboxStandIn::dropAt(int n)
{
    m_impl->m_dropAt.insert(n, 1);
}
void DropboxStandIn::failAt(int n, int status)
{
    m_impl->m_failAt.insert(n, status);
}
void DropboxStandIn::hangAt(int n)
{
    m_impl->m_hangAt.insert(n, 1);
}
void DropboxStandIn::failPath(const QString &pathPart, int status)
{
    m_impl->m_failPaths.append({ pathPart, status });
}
void DropboxStandIn::clearFaults()
{
    m_impl->m_dropAt.clear();
    m_impl->m_failAt.clear();
    m_impl->m_hangAt.clear();
    m_impl->m_failPaths.clear();
}
QList<DropboxStandIn::LoggedRequest> DropboxStandIn::requests() const
{
    return m_impl->m_log;
}
int DropboxStandIn::requestCount() const
{
    return int(m_impl->m_log.size());
}
