#pragma once

#include <QLatin1StringView>
#include <QObject>
#include <QString>

class DropboxClient;
class TovraAbstractEvent;

// Links a Dropbox account (OAuth 1.0: request token, the user's approval in
// the system browser, access token) and drives one sync run as a step
// machine on "DB_Sync_Status": folder tree, check of the cloud copy, upload
// of files, download and merge when the cloud copy changed, download of new
// files, marking as synced, upload of the fresh copy, "Sync_Completed".
// Made with each Sync pop-up and ended with it; ending it ends its run.
//
// The channel has one step-machine handler at a time: the validator whose
// run begins takes it, and it goes at completion or with its validator.
// Words heard while this validator's run is not going start nothing.
//
// The tokens are stored in protected storage only; they are never sent to
// the app's server, so every device links in the browser.
class ValidateDropBoxAccount : public QObject
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView VALIDATING_REQUEST { "Validating request ..." };
    static constexpr QLatin1StringView VALIDATING_ACCESS { "Validating access ..." };
    static constexpr QLatin1StringView VALIDATION_DONE { "Validation done successfully ..." };
    static constexpr QLatin1StringView CONNECTING { "Connecting to Dropbox ..." };
    static constexpr QLatin1StringView SYNC_DONE { "Sync Completed" };
    static constexpr QLatin1StringView SYNC_COMPLETED { "SYNC_COMPLETED" };
    static constexpr QLatin1StringView VALIDATE_ERROR { "Validate Dropbox ...\n" };
    static constexpr QLatin1StringView CLOUD_COPY { "Apps/TOVRA/File/info001" };
    static constexpr QLatin1StringView COPY_NOT_FOUND {
        "path '/apps/tovra/file/info001' not found"
    };
    static constexpr int FileDownloadDelayMs = 200;

    explicit ValidateDropBoxAccount(QObject *parent = nullptr);
    ~ValidateDropBoxAccount() override;

    // A run on a linked account; nothing while a run is going.
    void StartSyncProcess();
    // Linking: asks for a request token and opens the authorisation page; with
    // one pending, goes on with the access token instead.
    void getRequestToken();
    // Back from the browser: goes on with the access token when a request
    // token is pending; otherwise nothing.
    void CheckAccessToken();

    // A run started here is going (a file fault does not end it).
    bool runActive() const;

    // Dropbox says there is no cloud copy yet (searched lower-cased).
    static bool saysCopyMissing(const QString &faultText);
    // What a failed request of the linking or of the check of the cloud copy
    // shows, ending with the status.
    static QString faultMessage(const QString &faultText, const QString &status);

    bool processingAPI = false;
    QString reqTokenKey;
    QString reqTokenSecret;
    QString accTokenKey;
    QString accTokenSecret;

protected:
    // The two file steps of a run (tests put scripted ones in their place):
    // the upload of attachment files, and the download of new files, started
    // FileDownloadDelayMs after it is made.
    virtual void startFileUpload(DropboxClient *client, bool uploadAll);
    virtual void startFileDownload(DropboxClient *client);

private:
    void onSyncStatus(const TovraAbstractEvent &event);
    void takeStatusHandler();
    void dropStatusHandler();
    void requestAccessToken();
    void linkFailed(const QString &faultText);
    void checkCloudCopy();
    void cloudCopyFound(const QString &rev);
    void cloudCopyFailed(const QString &faultText);
    void compareRevisions();
    void complete();

    int m_run = 0;
};
