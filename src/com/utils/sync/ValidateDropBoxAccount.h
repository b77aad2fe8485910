#pragma once

#include <QObject>
#include <QString>

// Links a Dropbox account (OAuth 1.0: request token, the user's approval in
// the system browser, access token) and drives one sync run as a step
// machine on "DB_Sync_Status": folder tree, check of the cloud copy, upload
// of files, download and merge when the cloud copy changed, download of new
// files, marking as synced, upload of the fresh copy, "Sync_Completed".
// Made with each Sync pop-up and ended with it; ending it ends its run.
class ValidateDropBoxAccount : public QObject
{
    Q_OBJECT
public:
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

    bool processingAPI = false;
    QString reqTokenKey;
    QString reqTokenSecret;
    QString accTokenKey;
    QString accTokenSecret;

private:
    int m_run = 0;
};
