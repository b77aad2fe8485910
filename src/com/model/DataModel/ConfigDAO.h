#pragma once

#include <QString>
#include <functional>
#include <optional>

// The configuration store: settings are rows (UserID 1, Key, Value) of the
// main database's Config table, loaded into AppModel's fields and written
// one key at a time. Every statement runs on the shared asynchronous main
// connection with its values bound; chains go on from the answer of the step
// before.
//
// Two kinds of value are secrets and never enter a database, whose file is
// copied to Dropbox and into share packages: the password of a pending sign-up
// and the Dropbox token record. They live in ProtectedStorage under the names
// "RegisterPassword" and "DropboxInfo" (the four tokens as one JSON object).
//
// A ConfigDAO holds no state: make one per use, even as a temporary
// (ConfigDAO().GetConfig()). Answers are handled whether or not the object is
// still alive, and each call carries its own key and value through its steps.
//
// Failures are shown, never logged, and never carry a secret: the load, the
// registration chains and the profile read broadcast "ON_ERROR" with the error
// text; the Dropbox record and profile updates show the toast "Config DAO
// Error..." with it; UpdateConfig stays silent.
class ConfigDAO
{
public:
    static constexpr QLatin1StringView ERROR_PREFIX { "Config DAO Error..." };
    static constexpr QLatin1StringView REGISTER_PASSWORD { "RegisterPassword" };
    static constexpr QLatin1StringView DROPBOX_INFO { "DropboxInfo" };
    static constexpr QLatin1StringView PROFILE_DATA { "PROFILE_DATA" };
    static constexpr QLatin1StringView LEGACY_TOKEN_FILE { "accToken.xml" };

    struct DropboxTokens
    {
        QString Request_Key;
        QString Request_Secret;
        QString Access_Key;
        QString Access_Secret;
    };

    // Loads every known key into AppModel (rows in ConfigRowID order, so the
    // newest row of a key wins), counts the launch, raises "InsertLaunchInfo"
    // on the first two loads of a run and saves the new count. whenLoaded runs
    // after that, or after a failed load has been reported.
    void GetConfig(std::function<void()> whenLoaded = {});
    // GetConfig read ahead of the step that decides whether it is wanted:
    // `wanted` is asked when the rows (or the read's failure) come, by which
    // time every statement issued before this one has answered. Unwanted,
    // they are dropped and whenLoaded does not run.
    void GetConfigIf(std::function<bool()> wanted, std::function<void()> whenLoaded = {});
    // Insert or update; the value "Date" on an existing key touches only the
    // stamp. Failures are not reported.
    void UpdateConfig(const QString &value, const QString &key);
    // Update only: every row of the key, none when it has no row.
    void updateProfileDetails(const QString &value, const QString &key);
    // One "Tovra_Event" with Action and Mode "PROFILE_DATA" and the five
    // profile texts, newest row of each key, in a fixed order.
    void getProfileDetails();
    // A pending sign-up begins: empty e-mail, name and password. whenSettled
    // runs once they are written, or once a step has failed and been
    // reported.
    void AddRegisterData(std::function<void()> whenSettled = {});
    // After a sign-in or a verified sign-up: the identity rows from AppModel,
    // then GetConfig. whenSettled runs once that has loaded, or once a step
    // has failed and been reported: the rows are in or never will be.
    void AddGCMRegistrationData(std::function<void()> whenSettled = {});
    // Replaces the stored token record; AppModel.isLinkedToDropbox follows.
    void insertDropboxKeyInfo(const QString &requestKey, const QString &requestSecret,
        const QString &accessKey, const QString &accessSecret);
    // Sets AppModel.isLinkedToDropbox when a record is stored; never clears it
    // but on a failure to read.
    void getDropboxLinkedStatus();

    // The stored token record, for the Dropbox client; nullopt when none is
    // stored or it cannot be read (then *error says why).
    static std::optional<DropboxTokens> storedDropboxTokens(QString *error = nullptr);

    // The reading rules of stored texts. Whole numbers: optional sign and
    // digits, blanks around allowed; anything else (and out of range) is 0.
    // Booleans: everything but exactly "false" is true.
    static int wholeNumber(const QString &text);
    static bool boolean(const QString &text);

    // The file in which old versions of the app kept the Dropbox tokens.
    static QString legacyTokenFilePath();
};
