/*
 * Drives saving of the user's own profile from the press to the stored result. A save uploads a
 * newly picked picture first, then sends one message with the profile values, and writes the
 * configuration, the cached picture and the model only once that message is accepted. The tests
 * play the other side: they read the requests recorded by the bridge and feed replies back through
 * it. Time limits, refusals, cancelling and unsuitable picture names must leave the stored profile
 * as it was or leave out just the picture. AppModel, the settings and the media folder are shared
 * state, so fresh() rebuilds what a case relies on.
 */
#include "com/views/profile/ProfileSave.h"

#include "com/components/popups/GCM_Share/AccountProtocol.h"
#include "com/model/AppModel.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "support/AppDatabaseFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>

namespace {

const QString kEmail = QStringLiteral("ann@example.org");
const QString kRegId = QStringLiteral("reg-9");

// The notice tells where a save stopped: kOffline when it is refused at the start, the next two
// for a lost connection during the upload or the message, and kError for other refusals and the
// time limit. The line breaks are part of the compared text.
const QString kOffline = QStringLiteral("\nNo internet connection..Please try again...\n");
const QString kUploadNoConnection = QStringLiteral("\nNo internet connection..\n");
const QString kMessageNoConnection
    = QStringLiteral("\nNo internet connection..\nProfile Update failed..\n");
const QString kError = QStringLiteral("\nAn error occurred... Please try again...\n");
const QString kSaved = QStringLiteral("Profile changes saved successfully...");

// The order matters: profileRows() lists its rows in this order and is compared with kStoredRows
// as a whole list.
const QStringList kProfileKeys { "GCMRegisteredUsername", "UserStatus", "UserDOB", "UserPhoneNo",
    "UserLocation", "UserPicName" };
// What the configuration held before the save.
const QStringList kStoredRows { "GCMRegisteredUsername=Ann", "UserStatus=Busy",
    "UserDOB=02/03/1990", "UserPhoneNo=", "UserLocation=Oslo", "UserPicName=old.jpg" };

// The own profile as the screen shows it: phone never set, so its label
// still shows the placeholder.
ProfileSaveValues shown()
{
    // Only the status differs from the stored rows, "Travelling" against "Busy". The other values
    // match, which lets a test tell a rewritten value from a changed one.
    ProfileSaveValues v;
    v.name = QStringLiteral("Ann");
    v.status = QStringLiteral("Travelling");
    v.dateOfBirth = QStringLiteral("02/03/1990");
    v.phone = QStringLiteral("Add contact no.");
    v.location = QStringLiteral("Oslo");
    v.pictureName = QStringLiteral("old.jpg");
    return v;
}

ProfileSaveValues pickedAndRenamed()
{
    ProfileSaveValues v = shown();
    v.name = QStringLiteral("Ann Lee");
    v.nameChanged = true;
    // The name without the "temp_" prefix that the waiting file carries in the media folder. The
    // prefix goes when the file is moved into the cache.
    v.pictureName = QStringLiteral("ann_1.jpg");
    v.pictureChanged = true;
    return v;
}

const QString kUpload
    = QStringLiteral("FileTransfer: ann_1.jpg^ann_1.jpg^ann@example.org^UPLOAD_PROFILE_PIC");
// Nine fields separated by carets: name, address, status, date of birth, phone, location, picture,
// registration id and type word. The phone is empty because the label shows only its placeholder,
// hence the two carets before "Oslo".
const QString kStatusOnlyMessage
    = QStringLiteral("SendMessage: Ann^ann@example.org^Travelling^02/03/1990^^Oslo^old.jpg^reg-9^"
                     "PROFILE_INFO_CHANGED_PIC_FALSE_NAME_FALSE");
const QString kPictureMessage
    = QStringLiteral("SendMessage: Ann Lee^ann@example.org^Travelling^02/03/1990^^Oslo^ann_1.jpg^"
                     "reg-9^PROFILE_INFO_CHANGED_PIC_TRUE_NAME_TRUE");

class ProfileSaveTest : public AppDatabaseFixture
{
protected:
    // The shared singleton, not a copy; what a test sets here is what the save sees.
    AppModel &model = AppModel::getInstance();
    std::unique_ptr<ProfileSave> save;
    std::unique_ptr<QSignalSpy> succeeded;
    std::unique_ptr<QSignalSpy> failed;

    void SetUp() override
    {
        AppDatabaseFixture::SetUp();
        placeSeedDatabase();
        // Runs after the seed database is in place, because it rewrites the Config table in it.
        fresh();
    }

    // The signed-in user's stored profile, a picked picture waiting in the
    // media folder, a new wrapper and a new save.
    void fresh()
    {
        // Ends the previous save while the wrapper and the rows it worked with still exist.
        save.reset();
        mainSql("DELETE FROM Config");
        for (const QString &row : kStoredRows) {
            // Splitting at the equals sign gives key and value, so a stored value must not contain
            // one. "UserPhoneNo=" gives an empty second part and is stored as an empty value.
            const QStringList kv = row.split(u'=');
            mainSql("INSERT INTO Config (UserID, Key, Value) VALUES (1, ?, ?)", { kv[0], kv[1] });
        }
        // Which keys are written, in order.
        mainSql("CREATE TABLE IF NOT EXISTS WriteLog (Key TEXT)");
        mainSql("DELETE FROM WriteLog");
        // SQLite runs this trigger for an update of Value even if the new value equals the old
        // one, so the log shows rewriting as well as changing. The inserts above do not fire it,
        // and neither would a save that inserted rows.
        mainSql("CREATE TRIGGER IF NOT EXISTS LogWrite AFTER UPDATE OF Value ON Config "
                "BEGIN INSERT INTO WriteLog (Key) VALUES (NEW.Key); END");
        const QString thumbnails = MediaFolder::thumbnailFolder();
        // QDir takes an empty path as the current directory, which the next line would then delete
        // with its contents. A failure here leaves only fresh(), not the calling test.
        ASSERT_FALSE(thumbnails.isEmpty());
        QDir(thumbnails).removeRecursively();
        writeFile(MediaFolder::pathForNew("temp_ann_1.jpg"), "picked");
        model.gcmRegisteredEmailID = kEmail;
        model.gcmRegisteredUsername = QStringLiteral("Ann");
        model.gcmRegistrationID = kRegId;
        // Wi-Fi alone is the normal connection here; one test switches to mobile data.
        model.bWIFIConnected = true;
        model.bNetConnected = false;
        // A new wrapper starts without the listeners of an earlier case, so listening() begins as
        // false.
        model.renewGcmLib();
        // Comes after the wrapper is renewed, so requests() and toasts() start empty for the case.
        bridge.clearCalls();
        save = std::make_unique<ProfileSave>();
        // The spies are tied to one save object and have to be made again with it; the old ones
        // would keep their old counts.
        succeeded = std::make_unique<QSignalSpy>(save.get(), &ProfileSave::succeeded);
        failed = std::make_unique<QSignalSpy>(save.get(), &ProfileSave::failed);
    }

    void TearDown() override
    {
        save.reset();
        // QSettings outlives the test, so a one-second limit left behind would also apply to later
        // ones.
        QSettings().remove(QString(AccountProtocol::ReplyTimeLimitSetting));
        for (QString *field :
            { &model.gcmRegisteredEmailID, &model.gcmRegisteredUsername, &model.gcmRegistrationID })
            field->clear();
        model.bWIFIConnected = model.bNetConnected = false;
        AppDatabaseFixture::TearDown();
    }

    // Creates missing parent folders. The data is surely on disk only when the function returns,
    // as the file is closed at the end of its scope.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing file reads as empty, as does an empty path from MediaFolder::find, so comparing
    // with "picked" also proves that the file is there.
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString cached(const QString &name)
    {
        return QDir(MediaFolder::thumbnailFolder()).filePath(name);
    }

    void reply(const QString &text) { bridge.notify("GCM", "REGISTER", text); }

    // "Function: text" of every request sent so far.
    QStringList requests() const
    {
        QStringList out;
        // Skips initGCM, which is set-up of the wrapper and not a request of a save.
        for (const auto &call : bridge.callsTo("GCM"))
            if (call.function != QLatin1String("initGCM"))
                out << call.function + QStringLiteral(": ") + call.text();
        return out;
    }

    static QStringList profileRows()
    {
        QStringList out;
        for (const QString &key : kProfileKeys)
            out << key + u'=' + valuesOf(key).join(u',');
        return out;
    }
    static QStringList writtenKeys()
    {
        QStringList out;
        // Row ids grow with each insert, so this is the order in which the values were written.
        for (const QVariantMap &row : mainSql("SELECT Key FROM WriteLog ORDER BY rowid").rows)
            out << row.value("Key").toString();
        return out;
    }

    // Reports any listener for the event, so it says something about the save only while nobody
    // else has registered.
    bool listening() const { return model.gcmLib->hasEventListener(GCMEvent::REGISTER); }

    static void setTimeLimitSeconds(int seconds)
    {
        QSettings().setValue(QString(AccountProtocol::ReplyTimeLimitSetting), seconds);
    }

    // Nothing stored, nothing moved, the screen told to stay in "Edit".
    void expectNothingStored()
    {
        // Lets outstanding work finish first; otherwise a write still on its way would be missed
        // and the checks would pass too early.
        settle();
        EXPECT_EQ(profileRows(), kStoredRows);
        EXPECT_TRUE(writtenKeys().isEmpty());
        EXPECT_EQ(model.gcmRegisteredUsername, "Ann");
        EXPECT_FALSE(QFile::exists(cached("ann_1.jpg")));
        // The picked file has to stay where it was, or another press would find nothing to upload.
        EXPECT_EQ(readFile(MediaFolder::find("temp_ann_1.jpg")), "picked");
        // Exactly one signal. Tests call this again after a late reply, and a second failure would
        // show up here.
        EXPECT_EQ(failed->size(), 1);
        EXPECT_TRUE(succeeded->isEmpty());
        EXPECT_FALSE(save->isRunning());
        EXPECT_FALSE(listening());
    }
};

// --- The texts sent ----------------------------------------------------------------

TEST(ProfileSaveText, TypeWordCarriesBothFlags)
{
    // The first argument fills the PIC part and the second the NAME part; swapping them would go
    // unnoticed if only the equal pairs were tested.
    EXPECT_EQ(ProfileSave::typeWord(true, true), "PROFILE_INFO_CHANGED_PIC_TRUE_NAME_TRUE");
    EXPECT_EQ(ProfileSave::typeWord(true, false), "PROFILE_INFO_CHANGED_PIC_TRUE_NAME_FALSE");
    EXPECT_EQ(ProfileSave::typeWord(false, true), "PROFILE_INFO_CHANGED_PIC_FALSE_NAME_TRUE");
    EXPECT_EQ(ProfileSave::typeWord(false, false), "PROFILE_INFO_CHANGED_PIC_FALSE_NAME_FALSE");
}

TEST(ProfileSaveText, MessageSendsPlaceholdersEmptyAndTypedCaretsAsLookAlikes)
{
    ProfileSaveValues v;
    // A typed caret would split one value in two and shift the fields behind it, so it travels as
    // U+02C6, which looks much the same.
    v.name = QStringLiteral("Ann^Lee");
    v.status = QStringLiteral("up^down");
    v.dateOfBirth = QStringLiteral("Add Date of Birth");
    v.phone = QStringLiteral("Add contact no.");
    v.location = QStringLiteral("Add location");
    v.nameChanged = true;
    // Three placeholders and the unset picture name leave four empty fields, which makes five
    // carets in a row between the status and "reg-9".
    EXPECT_EQ(ProfileSave::messageText(v, kEmail, kRegId, false),
        QStringLiteral("Ann\u02C6Lee^ann@example.org^up\u02C6down^^^^^reg-9^"
                       "PROFILE_INFO_CHANGED_PIC_FALSE_NAME_TRUE"));

    // A value that only holds a placeholder's words is a value.
    v.dateOfBirth = QStringLiteral("Add Date of Birth 2");
    // The caret is replaced here too, while the plus sign, the spaces and the dash go out as
    // typed.
    v.phone = QStringLiteral("+47 - 5^55");
    v.location = QStringLiteral("Add location here");
    v.pictureName = QStringLiteral("a.jpg");
    EXPECT_EQ(ProfileSave::messageText(v, kEmail, kRegId, true),
        QStringLiteral("Ann\u02C6Lee^ann@example.org^up\u02C6down^Add Date of Birth 2^"
                       "+47 - 5\u02C655^Add location here^a.jpg^reg-9^"
                       "PROFILE_INFO_CHANGED_PIC_TRUE_NAME_TRUE"));

    EXPECT_EQ(
        ProfileSave::uploadText("a.jpg", kEmail), "a.jpg^a.jpg^ann@example.org^UPLOAD_PROFILE_PIC");
}

TEST(ProfileSaveText, OnlyOneSafeBaseNameWithoutCaretIsSendable)
{
    struct Case
    {
        QString name;
        bool sendable;
    };
    // Separators of both kinds are refused whatever the platform, as are the two dot names, carets
    // and control characters. A space or an upper-case extension is fine.
    const Case cases[] {
        { "ann_1.jpg", true },
        { "photo 2.JPG", true },
        { "", false },
        { ".", false },
        { "..", false },
        { "../ann.jpg", false },
        { "pics/ann.jpg", false },
        { "pics\\ann.jpg", false },
        { "a^b.jpg", false },
        { QStringLiteral("a\nb.jpg"), false },
        { QString("a") + QChar(0) + "b.jpg", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // A refused name comes back as an empty string; it is not repaired into a usable one.
        EXPECT_EQ(ProfileSave::sendablePictureName(c.name), c.sendable ? c.name : QString());
        ProfileSaveValues v;
        v.pictureName = c.name;
        // The picture is field 6, counted from 0. The number of fields stays nine whatever the
        // name holds; a caret let through would make it ten.
        const QStringList fields = ProfileSave::messageText(v, kEmail, kRegId, false).split(u'^');
        ASSERT_EQ(fields.size(), 9);
        EXPECT_EQ(fields[6], c.sendable ? c.name : QString());
    }
}

// --- Whole saves ---------------------------------------------------------------------

TEST_F(ProfileSaveTest, StatusOnlyEditSendsTheMessageAndRewritesEveryShownValue)
{
    // No picture was picked, so the message is the first and only request.
    ASSERT_TRUE(save->start(shown()));
    EXPECT_TRUE(save->isRunning());
    EXPECT_TRUE(listening());
    EXPECT_EQ(requests(), QStringList { kStatusOnlyMessage });
    settle();
    EXPECT_TRUE(writtenKeys().isEmpty()) << "nothing is stored before the server took it";
    // The refused second start must not disturb the first; the request list at the end still holds
    // one message.
    EXPECT_FALSE(save->start(shown())) << "one save at a time";

    // The success text is not fixed: this one and "OK" in other tests both end the save well.
    reply("PROFILE_UPDATED");
    settle();
    EXPECT_EQ(succeeded->size(), 1);
    EXPECT_TRUE(failed->isEmpty());
    EXPECT_FALSE(save->isRunning());
    EXPECT_FALSE(listening());
    EXPECT_EQ(toasts(), QStringList { kSaved });
    // The never-set phone number is not written; the rest in the table's order.
    EXPECT_EQ(writtenKeys(),
        (QStringList {
            "GCMRegisteredUsername", "UserStatus", "UserDOB", "UserLocation", "UserPicName" }));
    // Compared with the rows before the save, only UserStatus is different, although five keys
    // were written.
    EXPECT_EQ(profileRows(),
        (QStringList { "GCMRegisteredUsername=Ann", "UserStatus=Travelling", "UserDOB=02/03/1990",
            "UserPhoneNo=", "UserLocation=Oslo", "UserPicName=old.jpg" }));
    EXPECT_EQ(readFile(MediaFolder::find("temp_ann_1.jpg")), "picked") << "no picture was picked";
    EXPECT_EQ(requests(), QStringList { kStatusOnlyMessage });
}

TEST_F(ProfileSaveTest, PickedPictureIsUploadedFirstThenMovedIntoTheCacheOnSuccess)
{
    // A file of the same name is already cached. QFile does not rename onto an existing file, so
    // the move has to deal with the old one.
    writeFile(cached("ann_1.jpg"), "older");
    ASSERT_TRUE(save->start(pickedAndRenamed()));
    EXPECT_EQ(requests(), QStringList { kUpload });

    // Progress reports are no answer, whatever they hold.
    reply("TRANSFER_PROGRESS^40");
    // Even a full 100 does not end the upload; the message waits for a reply that is not a
    // progress report.
    reply("TRANSFER_PROGRESS^100");
    EXPECT_TRUE(listening());
    EXPECT_EQ(requests(), QStringList { kUpload });

    reply("UPLOADED_PROFILE_PIC");
    EXPECT_EQ(requests(), (QStringList { kUpload, kPictureMessage }));
    EXPECT_TRUE(listening());
    settle();
    EXPECT_TRUE(writtenKeys().isEmpty());
    // An accepted upload alone changes nothing locally, as the message can still be refused.
    EXPECT_EQ(readFile(cached("ann_1.jpg")), "older");

    // A late progress report during the message step must not be taken for the message's answer.
    reply("TRANSFER_PROGRESS^100");
    EXPECT_TRUE(succeeded->isEmpty());
    reply("OK");
    settle();
    EXPECT_EQ(succeeded->size(), 1);
    EXPECT_EQ(toasts(), QStringList { kSaved });
    EXPECT_EQ(model.gcmRegisteredUsername, "Ann Lee");
    EXPECT_EQ(readFile(cached("ann_1.jpg")), "picked");
    // The file was moved and not copied, so nothing is left waiting in the media folder.
    EXPECT_TRUE(MediaFolder::find("temp_ann_1.jpg").isEmpty());
    EXPECT_EQ(profileRows(),
        (QStringList { "GCMRegisteredUsername=Ann Lee", "UserStatus=Travelling",
            "UserDOB=02/03/1990", "UserPhoneNo=", "UserLocation=Oslo", "UserPicName=ann_1.jpg" }));
    EXPECT_EQ(writtenKeys(),
        (QStringList {
            "GCMRegisteredUsername", "UserStatus", "UserDOB", "UserLocation", "UserPicName" }));
}

TEST_F(ProfileSaveTest, EmptyValuesAreNeverWritten)
{
    ProfileSaveValues v = shown();
    // Clearing the status does not clear it in the configuration: the stored "Busy" stays, while
    // the message carries an empty field.
    v.status.clear();
    v.dateOfBirth = QStringLiteral("Add Date of Birth");
    v.location = QStringLiteral("Add location");
    v.pictureName.clear();
    ASSERT_TRUE(save->start(v));
    EXPECT_EQ(requests(),
        QStringList { "SendMessage: Ann^ann@example.org^^^^^^reg-9^"
                      "PROFILE_INFO_CHANGED_PIC_FALSE_NAME_FALSE" });
    reply("OK");
    settle();
    EXPECT_EQ(succeeded->size(), 1);
    EXPECT_EQ(writtenKeys(), QStringList { "GCMRegisteredUsername" });
    // The name was written with the value it already had, so the rows look untouched although one
    // update ran.
    EXPECT_EQ(profileRows(), kStoredRows);
}

TEST_F(ProfileSaveTest, OfflineAtThePressSendsNothing)
{
    model.bWIFIConnected = model.bNetConnected = false;
    // Refusal at the start is reported by the return value and a toast. The failed signal is only
    // for a save that got going.
    EXPECT_FALSE(save->start(pickedAndRenamed()));
    EXPECT_EQ(toasts(), QStringList { kOffline });
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_FALSE(save->isRunning());
    EXPECT_FALSE(listening());
    EXPECT_TRUE(failed->isEmpty()) << "the screen never locked";

    // Mobile data alone is a connection.
    model.bNetConnected = true;
    // The same object can be started again after a refusal; nothing from the first attempt blocks
    // it.
    EXPECT_TRUE(save->start(pickedAndRenamed()));
    EXPECT_EQ(requests(), QStringList { kUpload });
}

// --- Failures ------------------------------------------------------------------------

TEST_F(ProfileSaveTest, RefusedUploadSendsNoMessageAndTheNextPressUploadsAgain)
{
    struct Case
    {
        const char *reply;
        QString notice;
    };
    const Case cases[] {
        { "NO_INTERNET_CONNECTION", kUploadNoConnection },
        { "UPLOAD_ERROR", kError },
        { "ERROR", kError },
        { "SERVICE_NOT_AVAILABLE", kError },
        { "NO_GOOGLE_PLAY_SERVICES", kError },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        fresh();
        ASSERT_TRUE(save->start(pickedAndRenamed()));
        // A progress report before the refusal shows that it does not change how the refusal is
        // handled.
        reply("TRANSFER_PROGRESS^50");
        reply(c.reply);
        EXPECT_EQ(toasts(), QStringList { c.notice });
        EXPECT_EQ(requests(), QStringList { kUpload });
        expectNothingStored();

        // An answer after the end is not this save's.
        reply("OK");
        // If the ended save still listened, this "OK" would count as an accepted upload and send
        // the message.
        EXPECT_EQ(requests(), QStringList { kUpload });
        expectNothingStored();

        ASSERT_TRUE(save->start(pickedAndRenamed()));
        // The requests are not cleared between the presses, so the list holds one upload from each
        // and still no message.
        EXPECT_EQ(requests(), (QStringList { kUpload, kUpload }));
    }
}

TEST_F(ProfileSaveTest, RefusedMessageKeepsThePicturePendingAndStoresNothing)
{
    struct Case
    {
        const char *reply;
        QString notice;
    };
    const Case cases[] {
        { "NO_INTERNET_CONNECTION", kMessageNoConnection },
        { "PROFILE_ERROR", kError },
        { "SERVICE_NOT_AVAILABLE", kError },
        { "NO_GOOGLE_PLAY_SERVICES", kError },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        fresh();
        ASSERT_TRUE(save->start(pickedAndRenamed()));
        // Accepts the upload, so the refusal that follows belongs to the message.
        reply("UPLOADED");
        reply(c.reply);
        EXPECT_EQ(toasts(), QStringList { c.notice });
        expectNothingStored();

        ASSERT_TRUE(save->start(pickedAndRenamed()));
        // An upload that was accepted earlier is not remembered: the second press begins with the
        // picture again.
        EXPECT_EQ(requests(), (QStringList { kUpload, kPictureMessage, kUpload }));

        // And without a picture.
        fresh();
        // Without a picked picture the first reply already answers the message, and the same
        // notice is expected.
        ASSERT_TRUE(save->start(shown()));
        reply(c.reply);
        EXPECT_EQ(toasts(), QStringList { c.notice });
        expectNothingStored();
    }
}

TEST_F(ProfileSaveTest, UnansweredRequestFailsAtTheTimeLimitAndALateReplyIsDropped)
{
    // One second keeps the test short; set before the saves start.
    setTimeLimitSeconds(1);
    for (const bool atUpload : { true, false }) {
        SCOPED_TRACE(atUpload ? "upload" : "message");
        fresh();
        ASSERT_TRUE(save->start(pickedAndRenamed()));
        // Answering the upload moves the save on to its message, which then stays unanswered.
        if (!atUpload)
            reply("UPLOADED");
        ASSERT_TRUE(waitFor([&] { return !failed->isEmpty(); }));
        EXPECT_EQ(toasts(), QStringList { kError });
        expectNothingStored();

        // Had the save still listened, the first text would have sent the message in the upload
        // case, and the second would have completed the save.
        reply("UPLOADED");
        reply("OK");
        const QStringList sent
            = atUpload ? QStringList { kUpload } : QStringList { kUpload, kPictureMessage };
        EXPECT_EQ(requests(), sent);
        expectNothingStored();
        EXPECT_EQ(toasts(), QStringList { kError });
    }
}

TEST_F(ProfileSaveTest, ProgressReportsKeepALongUploadAlive)
{
    setTimeLimitSeconds(1);
    ASSERT_TRUE(save->start(pickedAndRenamed()));
    // Four reports 600 ms apart take about 2.4 seconds, well over the one-second limit, while no
    // single gap reaches it. The upload survives only if each report starts the limit anew.
    for (int percent = 10; percent <= 40; percent += 10) {
        QTest::qWait(600);
        reply(QStringLiteral("TRANSFER_PROGRESS^%1").arg(percent));
    }
    EXPECT_TRUE(failed->isEmpty());
    reply("UPLOADED");
    reply("OK");
    settle();
    EXPECT_EQ(succeeded->size(), 1);
}

TEST_F(ProfileSaveTest, AnotherHandlerWaitingKeepsItsReplyAndTheSaveEndsAtTheLimit)
{
    setTimeLimitSeconds(1);
    QObject other;
    QStringList heard;
    // Registered before the save starts, so this handler was waiting first and the reply counts as
    // its own.
    model.gcmLib->addEventListener(
        GCMEvent::REGISTER, &other, [&](const GCMEvent &e) { heard << e.data; });
    ASSERT_TRUE(save->start(shown()));
    reply("OK");
    EXPECT_EQ(heard, QStringList { "OK" });
    // The save must not take the other handler's "OK" for its answer. It hears nothing of its own
    // and ends at the time limit.
    EXPECT_TRUE(succeeded->isEmpty());
    ASSERT_TRUE(waitFor([&] { return !failed->isEmpty(); }));
    settle();
    EXPECT_EQ(toasts(), QStringList { kError });
    EXPECT_TRUE(writtenKeys().isEmpty());
}

TEST_F(ProfileSaveTest, CancelEndsTheSaveWithoutANoticeAndDropsItsReply)
{
    setTimeLimitSeconds(1);
    ASSERT_TRUE(save->start(pickedAndRenamed()));
    reply("UPLOADED");
    // Cancels while the message is out, the step at which an accepted reply would store the
    // values.
    save->cancel();
    EXPECT_FALSE(save->isRunning());
    EXPECT_FALSE(listening());

    reply("OK");
    // Waits past the one-second limit, so a timer still running after the cancel would show itself
    // as a failure.
    QTest::qWait(1300);
    settle();
    EXPECT_TRUE(failed->isEmpty());
    EXPECT_TRUE(succeeded->isEmpty());
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_TRUE(writtenKeys().isEmpty());
    // Cancelling keeps the picked file, although its upload had already been accepted.
    EXPECT_EQ(readFile(MediaFolder::find("temp_ann_1.jpg")), "picked");
}

// --- Picture names that may not travel ----------------------------------------------

TEST_F(ProfileSaveTest, PickedPictureThatCannotTravelIsLeftOutOfTheSave)
{
    struct Case
    {
        const char *why;
        QString name;
    };
    // The first three names are refused for their form. "gone.jpg" is a proper name, but no
    // "temp_gone.jpg" exists to upload.
    const Case cases[] {
        { "climbs out", "../ann_1.jpg" },
        { "caret", "ann^1.jpg" },
        { "sub-folder", "x/ann_1.jpg" },
        { "no picked file", "gone.jpg" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        fresh();
        // Puts a matching file in place for the caret case, so that it is the name and not a
        // missing file that keeps the picture out.
        writeFile(MediaFolder::pathForNew("temp_ann^1.jpg"), "picked");
        ProfileSaveValues v = pickedAndRenamed();
        v.pictureName = c.name;
        ASSERT_TRUE(save->start(v));
        // The picture was marked as changed, yet there is no upload, the field is empty and the
        // type word says PIC_FALSE. The rest of the profile still goes out, with its new name.
        EXPECT_EQ(requests(),
            QStringList { "SendMessage: Ann Lee^ann@example.org^Travelling^02/03/1990^^Oslo^^"
                          "reg-9^PROFILE_INFO_CHANGED_PIC_FALSE_NAME_TRUE" });
        reply("OK");
        settle();
        EXPECT_EQ(succeeded->size(), 1);
        EXPECT_EQ(valuesOf("UserPicName"), QStringList { "old.jpg" });
        // fresh() cleared this folder, so a picture moved there by mistake would be seen.
        EXPECT_TRUE(QDir(MediaFolder::thumbnailFolder()).isEmpty());
    }
}

// Here the unsuitable name comes with the shown values and not from a new pick. It is sent as an
// empty field, and as empty values are not written, the stored "old.jpg" stays.
TEST_F(ProfileSaveTest, StoredPictureNameThatCannotTravelGoesOutEmptyAndStaysStored)
{
    ProfileSaveValues v = shown();
    v.pictureName = QStringLiteral("../../etc/passwd");
    ASSERT_TRUE(save->start(v));
    EXPECT_EQ(requests(),
        QStringList { "SendMessage: Ann^ann@example.org^Travelling^02/03/1990^^Oslo^^reg-9^"
                      "PROFILE_INFO_CHANGED_PIC_FALSE_NAME_FALSE" });
    reply("OK");
    settle();
    EXPECT_EQ(valuesOf("UserPicName"), QStringList { "old.jpg" });
}

} // namespace
