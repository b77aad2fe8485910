#pragma once

#include "network/NetworkAccess.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>

class HttpSession;

// Client of version 1 of the Dropbox API, limited to the app folder: every
// request goes to the root "sandbox" and is signed by OAuth 1.0 (HMAC-SHA1).
//
// Paths are written as the app writes them, without a leading "/":
// "Apps/TOVRA/File/info001" is sent as "/File/info001" below the app folder.
// "Apps" and "Apps/TOVRA" are the app folder itself: creating them is answered
// here, as Dropbox words an existing folder, with nothing sent. Any other path
// (outside "Apps/TOVRA/", empty parts, ".", "..", "\", control characters) is
// refused unsent with the fault PathRefused.
//
// Every operation takes a result callback and a fault callback; exactly one of
// them runs, once, always on a later turn of the event loop (never inside the
// call). Deleting the client aborts its requests and no callback runs after
// that. A callback may delete the client.
//
// The fault text is the answer's body as received when Dropbox answered with
// an HTTP error (a JSON object {"error": ...}). Our own texts contain
// "Error #1009": a transport failure, a timeout, an HTTP error without a body,
// a success answer that cannot be read (bad JSON, no rev or token fields), a
// missing app key, a missing request token, or a base address that is plain
// http to anything but this computer.
class DropboxClient : public QObject
{
    Q_OBJECT
public:
    using Fault = std::function<void(const QString &faultText)>;
    using TokenResult = std::function<void(const QString &key, const QString &secret)>;
    using RevResult = std::function<void(const QString &rev)>;
    using EntryResult = std::function<void(const QString &rev, bool deleted)>;
    using BytesResult = std::function<void(const QByteArray &bytes)>;
    using Done = std::function<void()>;

    struct AppKey
    {
        QString key;
        QString secret;
    };

    // Our own fault for a path outside the app folder; it names no path.
    static const QString PathRefused;
    static constexpr int DefaultTimeoutMs = 30000;

    // The app's consumer key and secret: QSettings "dropbox/appKey" and
    // "dropbox/appSecret", else the environment TOVRA_DROPBOX_APP_KEY and
    // TOVRA_DROPBOX_APP_SECRET, else what the build was configured with
    // (CMake cache options of the same names, empty by default).
    static AppKey appKeyFromSettings();

    // Base addresses come from QSettings "dropbox/apiBase", "dropbox/contentBase"
    // and "dropbox/wwwBase" (defaults: the Dropbox hosts over https); the
    // timeout, of silence on a request (an upload that moves never times
    // out), from "dropbox/timeoutMs".
    DropboxClient(
        const QString &consumerKey, const QString &consumerSecret, QObject *parent = nullptr);
    ~DropboxClient() override;

    void setRequestToken(const QString &key, const QString &secret);
    void setAccessToken(const QString &key, const QString &secret);
    QString requestTokenKey() const { return m_requestKey; }
    QString requestTokenSecret() const { return m_requestSecret; }
    QString accessTokenKey() const { return m_accessKey; }
    QString accessTokenSecret() const { return m_accessSecret; }

    void setBaseAddresses(const QUrl &api, const QUrl &content, const QUrl &www);
    // Not positive: the default.
    void setTimeoutMs(int ms);

    // Asks for a request token; the client keeps it for accessToken().
    void requestToken(TokenResult result, Fault fault);
    // The authorisation page for the kept request token, without a callback;
    // empty when the www address is plain http to anything but this computer.
    QUrl authorizationUrl() const;
    // Trades the request token for an access token, which then signs every
    // later request.
    void accessToken(TokenResult result, Fault fault);

    void createFolder(const QString &path, Done result, Fault fault);
    // The file's revision (file limit 1000, listing asked for, no hash).
    void metadata(const QString &path, RevResult result, Fault fault);
    // The same request, telling also whether the path is a deleted one:
    // Dropbox describes a deleted file (with its last revision) and flags it
    // "is_deleted".
    void metadataEntry(const QString &path, EntryResult result, Fault fault);
    // Stores bytes as folder/fileName, overwriting, without a parent revision;
    // gives the stored revision.
    void putFile(const QString &folder, const QString &fileName, const QByteArray &bytes,
        RevResult result, Fault fault);
    // The file at that revision (empty: the latest).
    void getFile(const QString &path, const QString &rev, BytesResult result, Fault fault);
    void deleteFile(const QString &path, Done result, Fault fault);

    // Requests sent and not answered yet.
    int pendingRequests() const { return int(m_pending.size()); }

    // What a request expects of a success answer's body: a token form, any
    // JSON object, an object with a "rev" (also telling "is_deleted"), or
    // the file's bytes.
    enum class Expect { Token, Json, Rev, Entry, Bytes };
    // A finished answer as the caller gets it: a fault text, or (fault empty)
    // the two fields its result takes (a token's key and secret; a revision
    // and "deleted" for a deleted entry).
    struct Answer
    {
        QString fault;
        QString field0;
        QString field1;
    };
    static Answer readAnswer(Expect expect, int status, int error, const QByteArray &body);

private:
    struct Pending
    {
        Expect expect;
        std::function<void(const QByteArray &body, const QString &field0, const QString &field1)>
            result;
        Fault fault;
    };

    // "/<p>" below the app folder, or empty when the path is refused.
    static QString sandboxPath(const QString &appPath);
    static bool isAppFolder(const QString &appPath);

    void send(const QByteArray &method, QUrl url, const QByteArray &formBody,
        const QByteArray &fileBody, bool withToken, Pending pending);
    void answerLater(Fault fault, const QString &text);
    void onFinished(quint64 id);
    QString precheck(const QUrl &base) const;

    struct Sent
    {
        std::unique_ptr<NetworkAccess::Reply> reply;
        Pending pending;
    };

    HttpSession *m_net;
    std::map<quint64, Sent> m_pending; // by the order they were sent
    quint64 m_lastId = 0;
    QString m_consumerKey;
    QString m_consumerSecret;
    QString m_requestKey;
    QString m_requestSecret;
    QString m_accessKey;
    QString m_accessSecret;
    QUrl m_api;
    QUrl m_content;
    QUrl m_www;
    int m_timeoutMs = DefaultTimeoutMs;
};
