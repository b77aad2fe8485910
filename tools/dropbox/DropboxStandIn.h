#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

// A loopback stand-in for version 1 of the Dropbox API (OAuth 1.0 with
// HMAC-SHA1), serving the api, content and www addresses on one port:
// request_token, authorize (approves at once), access_token,
// fileops/create_folder, metadata, files_put, files and fileops/delete, all
// on the app-folder root "sandbox". Every signature, consumer key and token
// is checked, and a nonce is taken once per key and token. Files are kept
// under the folder, one tree per account, every upload a new revision that
// stays readable. Tokens and revisions are kept in the folder, so a restart
// keeps the links. What tovra_dropbox runs and what tests start in-process.
class DropboxStandIn
{
public:
    // Which of the two texts an existing folder's create_folder answers.
    enum class ExistsWording { Old, New };

    DropboxStandIn(const QString &folder, const QString &appKey, const QString &appSecret);
    ~DropboxStandIn();
    DropboxStandIn(const DropboxStandIn &) = delete;
    DropboxStandIn &operator=(const DropboxStandIn &) = delete;

    // Listens on 127.0.0.1 (port 0: a free one); false with errorText().
    bool start(quint16 port = 0);
    QString errorText() const;
    quint16 port() const;
    // http://127.0.0.1:<port>, the api, content and www base alike.
    QString baseUrl() const;
    QString folder() const;

    void setExistsWording(ExistsWording wording);
    // On: the metadata of a deleted file describes its last revision with
    // "is_deleted", as Dropbox's own does. Off (the default): not found.
    void setDescribeDeletedFiles(bool on);
    // The account an authorisation approves for (1 unless set).
    void setApprovingAccount(qint64 uid);
    // Seconds since the epoch, for the timestamp window (tests move it).
    void setClock(std::function<qint64()> clock);
    // Timestamps further than this from the clock are refused.
    static constexpr qint64 TimestampWindowSeconds = 300;
    // On: a timestamp is taken whatever the clock says, for an app whose
    // clock a test moves by hours (the nonces still count once each).
    void setAnyTimestamp(bool on);

    // Fault injection, by the request's number counted from 1 over every
    // request since the start (requestCount() + 1 is the next one).
    void dropAt(int n); // closes the connection partway through the answer
    void failAt(int n, int status = 503); // answers status with a JSON error
    void hangAt(int n); // never answers (the connection stays open)
    // Answers status for every request whose path contains the text.
    void failPath(const QString &pathPart, int status = 503);
    void clearFaults();

    struct LoggedRequest
    {
        QString method;
        QString path; // decoded, as "/1/metadata/sandbox/File/info001"
        QString query; // encoded, without "?"
    };
    // Every request in order of arrival, faulted ones included.
    QList<LoggedRequest> requests() const;
    int requestCount() const;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
