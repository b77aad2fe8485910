#include "com/model/DataModel/ConfigDAO.h"

#include "clock/Clock.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "storage/ProtectedStorage.h"
#include "storage/StorageLocations.h"
#include "ui/AfterFirstPaint.h"
#include "ui/FirstPaintProbe.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <iterator>

namespace {

using namespace DataAccess;

// Failures toast "Config DAO Error..." unless the method says otherwise.
// Handlers are tied to no object: a ConfigDAO made for one call may be gone
// when its answers arrive, and they need nothing of it.
constexpr Dao kDao { ConfigDAO::ERROR_PREFIX };

const QString kSelectAll = QStringLiteral(R"(SELECT Key, Value FROM Config ORDER BY ConfigRowID)");
const QString kInsertStampedIfMissing
    = QStringLiteral(R"(INSERT INTO Config (UserID, Key, Value, LastModifiedDateTime)
                        SELECT 1, ?, ?, ? WHERE NOT EXISTS (SELECT 1 FROM Config WHERE Key = ?))");
const QString kInsertRow
    = QStringLiteral(R"(INSERT INTO Config (UserID, Key, Value) VALUES (1, ?, ?))");
const QString kUpdateValue
    = QStringLiteral(R"(UPDATE Config SET Value = ?, LastModifiedDateTime = ? WHERE Key = ?)");
const QString kUpdateStamp
    = QStringLiteral(R"(UPDATE Config SET LastModifiedDateTime = ? WHERE Key = ?)");
const QString kSelectProfile
    = QStringLiteral(R"(SELECT * FROM Config WHERE Key IN (?, ?, ?, ?, ?) ORDER BY ConfigRowID)");

// UpdateConfig keeps the stored value and only stamps the rows for this one.
const QString kStampOnly = QStringLiteral("Date");

constexpr const char *kProfileKeys[]
    = { "UserStatus", "UserPhoneNo", "UserDOB", "UserLocation", "UserPicName" };

// The keys GetConfig loads, in the order it tests them, and where each goes.
struct KeyRule
{
    const char *key;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // model passed in.
    void (*apply)(AppModel &m, const QString &value);
};

// Keys are compared exactly, including case. A key that is not listed here is skipped by the load
// without an error.
const KeyRule kKeyRules[] = {
    { "LaunchCount",
        [](AppModel &m, const QString &v) { m.LaunchCount = ConfigDAO::wholeNumber(v); } },
    { "DoRating", [](AppModel &m, const QString &v) { m.bDoRating = ConfigDAO::boolean(v); } },
    { "AppRated", [](AppModel &m, const QString &v) { m.bAppRated = ConfigDAO::boolean(v); } },
    { "RatingAt",
        [](AppModel &m, const QString &v) { m.ratingPopupAt = ConfigDAO::wholeNumber(v); } },
    { "DBRev", [](AppModel &m, const QString &v) { m.DBRev_Local = v; } },
    { "CoachHomeScreen",
        [](AppModel &m, const QString &v) { m.coachHome = ConfigDAO::boolean(v); } },
    { "CoachNoteViewScreen",
        [](AppModel &m, const QString &v) { m.coachNoteView = ConfigDAO::boolean(v); } },
    { "CoachNoteEditScreen",
        [](AppModel &m, const QString &v) { m.coachNoteEdit = ConfigDAO::boolean(v); } },
    { "CoachContextScreen",
        [](AppModel &m, const QString &v) { m.coachContext = ConfigDAO::boolean(v); } },
    { "CoachSearchScreen",
        [](AppModel &m, const QString &v) { m.coachSearch = ConfigDAO::boolean(v); } },
    { "CoachClueScreen",
        [](AppModel &m, const QString &v) { m.coachClue = ConfigDAO::boolean(v); } },
    { "CoachShareScreen",
        [](AppModel &m, const QString &v) { m.coachShare = ConfigDAO::boolean(v); } },
    { "CoachChatScreen",
        [](AppModel &m, const QString &v) { m.coachChat = ConfigDAO::boolean(v); } },
    { "GCMRegistrationID", [](AppModel &m, const QString &v) { m.gcmRegistrationID = v; } },
    { "GCMRegisteredUsername", [](AppModel &m, const QString &v) { m.gcmRegisteredUsername = v; } },
    { "GCMRegisteredEmailID", [](AppModel &m, const QString &v) { m.gcmRegisteredEmailID = v; } },
    { "RegisterEmailId", [](AppModel &m, const QString &v) { m.registerEmailId = v; } },
    { "RegisterName", [](AppModel &m, const QString &v) { m.registerName = v; } },
    // Read from protected storage after the rows; a row of this key (written
    // by an old version of the app) is not taken.
    { ConfigDAO::REGISTER_PASSWORD.data(), [](AppModel &, const QString &) {} },
    { "GCMRegisteredUserID", [](AppModel &m, const QString &v) { m.gcmRegisteredUserID = v; } },
    { "NotebookID",
        [](AppModel &m, const QString &v) {
            // One stored notebook sets both the default and the current one, so each load also
            // moves the current notebook back to the default.
            m.defaultNotebookID = v;
            m.notebookID = v;
        } },
    { "NotebookTitle",
        [](AppModel &m, const QString &v) {
            m.selectedNotebook = v;
            m.defaultNotebookTitle = v;
        } },
    { "isProfilePicsDownloaded",
        [](AppModel &m, const QString &v) {
            m.isProfilePicsDownloadedOnLogIn = ConfigDAO::boolean(v);
        } },
    { "UserWallpaperFileName", [](AppModel &m, const QString &v) { m.userWallpaperFileName = v; } },
    { "LastSyncedOn", [](AppModel &m, const QString &v) { m.LastSyncedOn = v; } },
    { "ShowListenInPrompt",
        [](AppModel &m, const QString &v) { m.bShowListenInPrompt = ConfigDAO::boolean(v); } },
};

// The rows that follow a sign-in, in order; each value is read from AppModel
// when its insert is issued.
struct RegistrationRow
{
    const char *key;
    QString (*value)(const AppModel &m);
};

// The five profile keys start out empty here, which gives the later updates by key a row to
// change.
const RegistrationRow kRegistrationRows[] = {
    { "GCMRegistrationID", [](const AppModel &m) { return m.gcmRegistrationID; } },
    { "GCMRegisteredUsername", [](const AppModel &m) { return m.gcmRegisteredUsername; } },
    { "GCMRegisteredEmailID", [](const AppModel &m) { return m.gcmRegisteredEmailID; } },
    { "GCMRegisteredUserID", [](const AppModel &m) { return m.gcmRegisteredUserID; } },
    { "UserStatus", [](const AppModel &) { return QString(); } },
    { "UserPhoneNo", [](const AppModel &) { return QString(); } },
    { "UserDOB", [](const AppModel &) { return QString(); } },
    { "UserLocation", [](const AppModel &) { return QString(); } },
    { "UserPicName", [](const AppModel &) { return QString(); } },
    { "isProfilePicsDownloaded", [](const AppModel &) { return QStringLiteral("false"); } },
    { "UserWallpaperFileName", [](const AppModel &) { return QString(); } },
};
// Taken from the table itself, so a new row extends the chain without further changes; with the
// present 11 rows the steps run from 0 to 10.
constexpr int kRegistrationRowCount = int(std::size(kRegistrationRows));

void broadcastError(const QString &text)
{
    TovraEvent::getInstance().broadcast(TovraEvent::ON_ERROR, ErrorDataClass { text });
}

void toastError(const QString &text)
{
    ToastNotification::ShowToastMessage(ConfigDAO::ERROR_PREFIX + text);
}

// A token record that cannot be stored or read does not count as a link.
void toastDropboxError(const QString &text)
{
    // The flag is cleared before the toast, so the model already shows the link as gone when the
    // message appears.
    AppModel::getInstance().isLinkedToDropbox = false;
    toastError(text);
}

ProtectedStorage &secrets()
{
    return ProtectedStorage::instance();
}

void readRegisterPassword()
{
    QString error;
    if (const auto password = secrets().read(ConfigDAO::REGISTER_PASSWORD, &error))
        AppModel::getInstance().registerPassword = *password;
    else if (!error.isEmpty())
        broadcastError(error); // the rest of the load still stands
}

// Rows are applied in the order given, so for a repeated key the last value stays in the model. A
// model field whose key has no row keeps the value it had.
void applyRows(const QList<QVariantMap> &rows)
{
    AppModel &model = AppModel::getInstance();
    for (const QVariantMap &row : rows) {
        const QString key = row.value(QStringLiteral("Key")).toString();
        for (const KeyRule &rule : kKeyRules) {
            if (key == QLatin1String(rule.key)) {
                rule.apply(model, row.value(QStringLiteral("Value")).toString());
                break;
            }
        }
    }
}

void insertRegistrationRow(int step, const Then &settled)
{
    // Steps 0 to 10 each insert one row and the step after them reloads the model. Only the
    // success handler moves on, so a failed insert ends the chain without the reload, and nothing
    // here takes back the rows already inserted.
    if (step == kRegistrationRowCount) {
        ConfigDAO().GetConfig(settled);
        return;
    }
    const RegistrationRow &row = kRegistrationRows[step];
    // The value is read from AppModel at this moment, not when the chain began, so a change made
    // between two steps goes into the rows still to come.
    kDao.write(
        kInsertRow, { QLatin1String(row.key), row.value(AppModel::getInstance()) },
        [step, settled] { insertRegistrationRow(step + 1, settled); },
        reportThen(broadcastOnError(), settled));
}

// The rows of the whole configuration into AppModel, and the launch counted.
void load(QList<QVariantMap> &rows, const std::function<void()> &whenLoaded)
{
    FirstPaintProbe::stage("config answer");
    applyRows(rows);
    AppModel &model = AppModel::getInstance();

    // Only the sign-up form reads the password, and the keychain's
    // first answer loads its backends and may wait on the session
    // bus: a start asks once the first screen is up.
    AfterFirstPaint::run(&model, readRegisterPassword);

    model.LaunchCount += 1;
    if (model.appLaunchAnimation < 2) {
        model.dispatchEvent(AppModelEvent::INSERT_LAUNCH_INFO);
        model.appLaunchAnimation += 1;
    }
    // Its commit syncs the file, which may take long on a busy disk,
    // and the first screen's reads would queue behind it: the count
    // is stored once they are on screen.
    AfterFirstPaint::run(&model, [count = QString::number(model.LaunchCount)] {
        ConfigDAO().updateProfileDetails(count, QStringLiteral("LaunchCount"));
    });
    if (whenLoaded)
        whenLoaded();
}

} // namespace

void ConfigDAO::GetConfig(std::function<void()> whenLoaded)
{
    GetConfigIf([] { return true; }, std::move(whenLoaded));
}

void ConfigDAO::GetConfigIf(std::function<bool()> wanted, std::function<void()> whenLoaded)
{
    kDao.read(
        kSelectAll, {},
        [wanted, whenLoaded](QList<QVariantMap> &rows) {
            if (wanted())
                load(rows, whenLoaded);
        },
        [wanted, onError = reportThen(broadcastOnError(), whenLoaded)](const SqliteError &error) {
            if (wanted())
                onError(error);
        });
}

void ConfigDAO::UpdateConfig(const QString &value, const QString &key)
{
    // A secret stays out of the database whichever way it is saved.
    if (key == REGISTER_PASSWORD) {
        secrets().write(key, value);
        return;
    }
    // Both statements queue at once, in this order: a key's rows are
    // changed, or its first row added, before any later statement runs, so
    // two saves of a new key in one turn add one row, and a save is stored
    // once the connection has answered what was issued before it.
    const QDateTime now = Clock::nowUtc();
    if (value == kStampOnly)
        kDao.write(kUpdateStamp, { now, key }, {}, unreported());
    else
        kDao.write(kUpdateValue, { value, now, key }, {}, unreported());
    kDao.write(kInsertStampedIfMissing, { key, value, now, key }, {}, unreported());
}

void ConfigDAO::updateProfileDetails(const QString &value, const QString &key)
{
    // The password has no row to update: it goes to protected storage and the method ends before
    // the database write.
    if (key == REGISTER_PASSWORD) {
        QString error;
        if (!secrets().write(key, value, &error))
            toastError(error);
        return;
    }
    // A failed profile write says nothing about Dropbox: the link flag stays.
    kDao.write(kUpdateValue, { value, Clock::nowUtc(), key });
}

void ConfigDAO::getProfileDetails()
{
    // The keys are bound in table order, one for each place in kSelectProfile.
    QVariantList keys;
    for (const char *key : kProfileKeys)
        keys << QLatin1String(key);
    kDao.read(
        kSelectProfile, keys,
        [](QList<QVariantMap> &rows) {
            if (rows.isEmpty())
                return;
            // Rows come oldest first: the newest row of a key is the one an
            // update or a later sign-in wrote.
            QHash<QString, QString> newest;
            // Inserting under a key that is already there replaces its value, so with rows "" and
            // then "Busy" for UserStatus, "Busy" remains.
            for (const QVariantMap &row : rows)
                newest.insert(row.value(QStringLiteral("Key")).toString(),
                    row.value(QStringLiteral("Value")).toString());
            OptionDataClass answer;
            answer.Action = PROFILE_DATA;
            answer.Mode = PROFILE_DATA;
            // The answer has one single-entry map per profile key, in the order of kProfileKeys,
            // so a reader can rely on position. A key without a row gives an empty text and keeps
            // its place.
            for (const char *key : kProfileKeys) {
                const QString name = QLatin1String(key);
                answer.resultArr << QVariantMap { { name, newest.value(name) } };
            }
            TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, answer);
        },
        broadcastOnError());
}

void ConfigDAO::AddRegisterData(std::function<void()> whenSettled)
{
    // The name row is inserted only after the address row is in, and the empty password is stored
    // only after both, so a failed insert leaves the stored password untouched.
    kDao.write(
        kInsertRow, { QStringLiteral("RegisterEmailId"), QString() },
        [whenSettled] {
            kDao.write(
                kInsertRow, { QStringLiteral("RegisterName"), QString() },
                [whenSettled] {
                    QString error;
                    // A failure here is broadcast but does not hold back the callback, because
                    // both rows are already in.
                    if (!secrets().write(REGISTER_PASSWORD, QString(), &error))
                        broadcastError(error);
                    if (whenSettled)
                        whenSettled();
                },
                reportThen(broadcastOnError(), whenSettled));
        },
        reportThen(broadcastOnError(), whenSettled));
}

void ConfigDAO::AddGCMRegistrationData(std::function<void()> whenSettled)
{
    insertRegistrationRow(0, whenSettled);
}

void ConfigDAO::insertDropboxKeyInfo(const QString &requestKey, const QString &requestSecret,
    const QString &accessKey, const QString &accessSecret)
{
    // These four names are read back by storedDropboxTokens(), so they have to stay the same in
    // both methods.
    const QJsonObject record {
        { QStringLiteral("Request_Key"), requestKey },
        { QStringLiteral("Request_Secret"), requestSecret },
        { QStringLiteral("Access_Key"), accessKey },
        { QStringLiteral("Access_Secret"), accessSecret },
    };
    QString error;
    // The four tokens are stored as one text, so they are replaced together. On failure the method
    // leaves before the old token file is touched, and that copy remains.
    if (!secrets().write(DROPBOX_INFO,
            QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)), &error)) {
        toastDropboxError(error);
        return;
    }
    AppModel::getInstance().isLinkedToDropbox = true;
    // The tokens are safe now; an old copy of them must not outlive this.
    const QString legacy = legacyTokenFilePath();
    if (QFile::exists(legacy))
        QFile::remove(legacy);
}

void ConfigDAO::getDropboxLinkedStatus()
{
    QString error;
    // Having a record is enough to count as linked; its content is not parsed here. With no record
    // and no error the flag stays as it was.
    if (secrets().read(DROPBOX_INFO, &error))
        AppModel::getInstance().isLinkedToDropbox = true;
    else if (!error.isEmpty())
        toastDropboxError(error);
}

std::optional<ConfigDAO::DropboxTokens> ConfigDAO::storedDropboxTokens(QString *error)
{
    // An empty result with no error text means that nothing is stored, which lets a caller tell
    // that case from a failed read.
    const auto text = secrets().read(DROPBOX_INFO, error);
    if (!text)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    if (!doc.isObject()) {
        if (error)
            *error = QStringLiteral("the stored Dropbox record is damaged");
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    // A field missing from the record comes back as an empty string and not as an error, so a
    // caller has to check the tokens it needs.
    return DropboxTokens {
        o.value(QStringLiteral("Request_Key")).toString(),
        o.value(QStringLiteral("Request_Secret")).toString(),
        o.value(QStringLiteral("Access_Key")).toString(),
        o.value(QStringLiteral("Access_Secret")).toString(),
    };
}

int ConfigDAO::wholeNumber(const QString &text)
{
    bool ok = false;
    // Blanks around the number are allowed, so " 12 " gives 12. Empty text, "abc" and a number too
    // large for int, such as "3000000000", give 0.
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

bool ConfigDAO::boolean(const QString &text)
{
    // Only the exact text "false" is false. An empty value, "False" and "0" all count as true.
    return text != QLatin1String("false");
}

QString ConfigDAO::legacyTokenFilePath()
{
    return QDir(StorageLocations::applicationStorageDirectory()).filePath(LEGACY_TOKEN_FILE);
}
