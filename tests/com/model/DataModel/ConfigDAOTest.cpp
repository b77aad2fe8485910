/*
 * Exercises ConfigDAO through its public calls and compares what arrives in the shared AppModel,
 * the Config table, protected storage, and the error and toast lists. A typical test seeds rows
 * with addRow, makes one DAO call, waits for the database work to finish and then checks. Waiting
 * matters because the statements are answered later than the call returns; the Dropbox token calls
 * are the exception and are checked at once. Loads go through load(), which counts a raised
 * LaunchCount as success and a new error as failure. Row lists are compared whole and in order, so
 * SetUp must leave Config empty.
 */
#include "com/model/DataModel/ConfigDAO.h"

#include "clock/Clock.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "support/AppDatabaseFixture.h"
#include "support/AsyncDrain.h"
#include "ui/AfterFirstPaint.h"

#include <QDir>
#include <QFile>
#include <functional>

namespace {

// Turns a flag into a word so that boolean fields fit the same text comparison as number and text
// fields in KeyCase.
QString text(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

class ConfigDAOTest : public AppDatabaseFixture
{
protected:
    // The DAO is handed no model, so test and DAO meet in this singleton. Expected values such as
    // a count of 1 after a first load rely on the model holding its initial values when a test
    // begins.
    AppModel &model = AppModel::getInstance();
    // Context object for the listener registered in SetUp. As a member it lives as long as the
    // fixture whose counter the callback increments.
    QObject appListener;
    int launchInfoEvents = 0;

    void SetUp() override
    {
        // The base set-up has to come first, and the seeded database must be in place before its
        // Config rows can be deleted. A left-over row would upset the tests that compare the whole
        // table.
        AppDatabaseFixture::SetUp();
        placeSeedDatabase();
        mainSql("DELETE FROM Config");
        model.addEventListener(AppModelEvent::INSERT_LAUNCH_INFO, &appListener,
            [this](const AppModelEvent &) { ++launchInfoEvents; });
    }

    // Rows get their order from the order of the calls, which the newest-row tests build on. A key
    // may be added several times; nothing here replaces an earlier row.
    static void addRow(const QString &key, const QString &value)
    {
        mainSql("INSERT INTO Config (UserID, Key, Value) VALUES (1, ?, ?)", { key, value });
    }

    // Runs GetConfig and waits until the new count is saved (or an error).
    void load()
    {
        // Both starting values are taken before the call. A load that succeeds raises the count by
        // one and a load that fails adds an error, so either outcome shows up as a difference.
        const int before = model.LaunchCount;
        const int errorsBefore = errors.size();
        ConfigDAO().GetConfig();
        settle();
        // A fatal assertion inside a helper leaves the helper only, so the calling test still runs
        // its own checks afterwards.
        ASSERT_TRUE(model.LaunchCount != before || errors.size() != errorsBefore);
    }

    // A statement on that key fails from now on.
    static void refuseKey(const QString &key)
    {
        // The key is pasted into the trigger's name as well as into a quoted SQL text, so it must
        // consist of plain identifier characters. ABORT undoes just the failing statement, which
        // keeps earlier inserts, and its text "refused" becomes the expected error. Updates of the
        // key are not affected.
        mainSql(
            QStringLiteral("CREATE TRIGGER refuse%1 BEFORE INSERT ON Config WHEN NEW.Key = '%1' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .arg(key));
    }
};

// --- Loading: one row per key, read by its rule -----------------------------

struct KeyCase
{
    // Also used as the suffix of the generated test name, so it must be unique and made of
    // letters, digits or underscores.
    const char *name;
    const char *key;
    const char *stored;
    // Reads the model after the load and returns text. One case may join two fields, as NotebookID
    // does with "nb-7|nb-7", to show that a single row fills both.
    std::function<QString(const AppModel &)> field;
    const char *expected;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

// The fixture already brings in testing::Test, so only the parameter interface is added;
// TestWithParam would bring a second Test base.
class ConfigKeyReading : public ConfigDAOTest, public testing::WithParamInterface<KeyCase>
{
};

// The table holds a single row here, so an expected value can come only from that row, from the
// initial state or from the counting that a load does.
TEST_P(ConfigKeyReading, StoredTextReachesItsField)
{
    const KeyCase &c = GetParam();
    addRow(QLatin1String(c.key), QString::fromUtf8(c.stored));
    load();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
    EXPECT_EQ(c.field(model), QString::fromUtf8(c.expected));
}

// Readers shared by keys with several cases. For the launch count, a stored "41" gives 41 + 1 =
// 42, and "many" is taken as 0 and gives 1.
auto launchCount = [](const AppModel &m) { return QString::number(m.LaunchCount); };
auto doRating = [](const AppModel &m) { return text(m.bDoRating); };
auto ratingAt = [](const AppModel &m) { return QString::number(m.ratingPopupAt); };
auto listenIn = [](const AppModel &m) { return text(m.bShowListenInPrompt); };

// A number must be valid as a whole: "12abc" and "1.5" end at 0, not at 12 or 1, while blanks
// around 12 are accepted. 99999999999 lies above the 32-bit limit of 2147483647 and also ends at 0
// instead of being cut to the limit. The function at the end supplies the test names.
INSTANTIATE_TEST_SUITE_P(Keys, ConfigKeyReading,
    testing::Values(
        // Whole numbers; the launch count is counted on top of what it read.
        KeyCase { "LaunchCount", "LaunchCount", "41", launchCount, "42" },
        KeyCase { "LaunchCountNotANumber", "LaunchCount", "many", launchCount, "1" },
        KeyCase { "RatingAt", "RatingAt", "12", ratingAt, "12" },
        KeyCase { "RatingAtBlanks", "RatingAt", " 12 ", ratingAt, "12" },
        KeyCase { "RatingAtNegative", "RatingAt", "-3", ratingAt, "-3" },
        KeyCase { "RatingAtWord", "RatingAt", "abc", ratingAt, "0" },
        KeyCase { "RatingAtTrailingLetters", "RatingAt", "12abc", ratingAt, "0" },
        KeyCase { "RatingAtFraction", "RatingAt", "1.5", ratingAt, "0" },
        KeyCase { "RatingAtEmpty", "RatingAt", "", ratingAt, "0" },
        KeyCase { "RatingAtTooLarge", "RatingAt", "99999999999", ratingAt, "0" },
        // Booleans: only exactly "false" is false.
        KeyCase { "DoRatingFalse", "DoRating", "false", doRating, "false" },
        KeyCase { "DoRatingTrue", "DoRating", "true", doRating, "true" },
        KeyCase { "DoRatingEmpty", "DoRating", "", doRating, "true" },
        KeyCase { "DoRatingCapitalFalse", "DoRating", "False", doRating, "true" },
        KeyCase { "DoRatingZero", "DoRating", "0", doRating, "true" },
        KeyCase { "DoRatingPaddedFalse", "DoRating", " false", doRating, "true" },
        KeyCase { "AppRated", "AppRated", "true",
            [](const AppModel &m) { return text(m.bAppRated); }, "true" },
        KeyCase { "ShowListenInPromptFalse", "ShowListenInPrompt", "false", listenIn, "false" },
        KeyCase { "ShowListenInPromptEmpty", "ShowListenInPrompt", "", listenIn, "true" },
        KeyCase { "CoachHomeScreen", "CoachHomeScreen", "true",
            [](const AppModel &m) { return text(m.coachHome); }, "true" },
        KeyCase { "CoachNoteViewScreen", "CoachNoteViewScreen", "true",
            [](const AppModel &m) { return text(m.coachNoteView); }, "true" },
        KeyCase { "CoachNoteEditScreen", "CoachNoteEditScreen", "true",
            [](const AppModel &m) { return text(m.coachNoteEdit); }, "true" },
        KeyCase { "CoachContextScreen", "CoachContextScreen", "true",
            [](const AppModel &m) { return text(m.coachContext); }, "true" },
        KeyCase { "CoachSearchScreen", "CoachSearchScreen", "true",
            [](const AppModel &m) { return text(m.coachSearch); }, "true" },
        KeyCase { "CoachClueScreen", "CoachClueScreen", "true",
            [](const AppModel &m) { return text(m.coachClue); }, "true" },
        KeyCase { "CoachShareScreen", "CoachShareScreen", "true",
            [](const AppModel &m) { return text(m.coachShare); }, "true" },
        KeyCase { "CoachChatScreen", "CoachChatScreen", "true",
            [](const AppModel &m) { return text(m.coachChat); }, "true" },
        KeyCase { "isProfilePicsDownloaded", "isProfilePicsDownloaded", "true",
            [](const AppModel &m) { return text(m.isProfilePicsDownloadedOnLogIn); }, "true" },
        // Texts, as stored.
        KeyCase {
            "DBRev", "DBRev", "r-17", [](const AppModel &m) { return m.DBRev_Local; }, "r-17" },
        KeyCase { "GCMRegistrationID", "GCMRegistrationID", "reg-1",
            [](const AppModel &m) { return m.gcmRegistrationID; }, "reg-1" },
        KeyCase { "GCMRegisteredUsername", "GCMRegisteredUsername", "Ana",
            [](const AppModel &m) { return m.gcmRegisteredUsername; }, "Ana" },
        KeyCase { "GCMRegisteredEmailID", "GCMRegisteredEmailID", "ana@example.org",
            [](const AppModel &m) { return m.gcmRegisteredEmailID; }, "ana@example.org" },
        KeyCase { "GCMRegisteredUserID", "GCMRegisteredUserID", "42",
            [](const AppModel &m) { return m.gcmRegisteredUserID; }, "42" },
        KeyCase { "RegisterEmailId", "RegisterEmailId", "new@example.org",
            [](const AppModel &m) { return m.registerEmailId; }, "new@example.org" },
        KeyCase { "RegisterName", "RegisterName", "Bo",
            [](const AppModel &m) { return m.registerName; }, "Bo" },
        KeyCase { "NotebookID", "NotebookID", "nb-7",
            [](const AppModel &m) { return m.defaultNotebookID + u'|' + m.notebookID; },
            "nb-7|nb-7" },
        KeyCase { "NotebookTitle", "NotebookTitle", "Work",
            [](const AppModel &m) { return m.selectedNotebook + u'|' + m.defaultNotebookTitle; },
            "Work|Work" },
        KeyCase { "UserWallpaperFileName", "UserWallpaperFileName", "w.png",
            [](const AppModel &m) { return m.userWallpaperFileName; }, "w.png" },
        KeyCase { "LastSyncedOn", "LastSyncedOn", "2024-05-01 10:00",
            [](const AppModel &m) { return m.LastSyncedOn; }, "2024-05-01 10:00" },
        // The password comes only from protected storage, never from a row.
        KeyCase { "RegisterPasswordRowIgnored", "RegisterPassword", "plain",
            [](const AppModel &m) { return m.registerPassword; }, "" },
        // Keys it does not load leave the fields alone.
        KeyCase { "UserStatusSkipped", "UserStatus", "busy",
            [](const AppModel &m) { return m.gcmRegisteredUsername; }, "" }),
    [](const auto &row) { return std::string(row.param.name); });

// The rows of different keys are interleaved, so the newest row of a key is not next to its older
// one. NotebookID goes from "1" to "nb-9" and both fields it fills must follow.
TEST_F(ConfigDAOTest, NewestRowOfAKeyWins)
{
    addRow("NotebookID", "1");
    addRow("RegisterEmailId", "old@example.org");
    addRow("GCMRegisteredUserID", "7");
    addRow("NotebookID", "nb-9");
    addRow("GCMRegisteredUserID", "8");
    addRow("RegisterEmailId", "new@example.org");
    load();
    EXPECT_EQ(model.defaultNotebookID, "nb-9");
    EXPECT_EQ(model.notebookID, "nb-9");
    EXPECT_EQ(model.registerEmailId, "new@example.org");
    EXPECT_EQ(model.gcmRegisteredUserID, "8");
}

// A missing row is not the same as an empty one: bDoRating stays false here, while a DoRating row
// holding "" makes it true. The count still rises from 0 to 1 in memory and the event is still
// raised, although the table stays empty.
TEST_F(ConfigDAOTest, EmptyTableKeepsInitialValuesAndSavesNothing)
{
    load();
    EXPECT_EQ(model.LaunchCount, 1);
    EXPECT_FALSE(model.bDoRating);
    EXPECT_EQ(model.ratingPopupAt, 0);
    EXPECT_TRUE(model.bShowListenInPrompt);
    EXPECT_EQ(model.notebookID, "");
    EXPECT_EQ(launchInfoEvents, 1);
    EXPECT_TRUE(configRows().isEmpty()) << "no row to update, none added";
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(toasts().isEmpty());
}

// From a stored 0 the three loads give 1, 2 and 3, and the event comes with the first two. load()
// settles each time, so a count is in the table before the next load reads it.
TEST_F(ConfigDAOTest, EveryLoadCountsButOnlyTheFirstTwoRaiseInsertLaunchInfo)
{
    addRow("LaunchCount", "0");
    for (int i = 0; i < 3; ++i)
        load();
    EXPECT_EQ(model.LaunchCount, 3);
    EXPECT_EQ(valuesOf("LaunchCount"), QStringList { "3" });
    EXPECT_EQ(launchInfoEvents, 2);
    EXPECT_EQ(model.appLaunchAnimation, 2);
}

TEST_F(ConfigDAOTest, AStartStoresItsCountOnlyOnceTheFirstScreenIsUp)
{
    // The first screen's reads are queued meanwhile: a write ahead of them
    // would hold them up by a sync of the file.
    addRow("LaunchCount", "4");
    // The hold must be in place before GetConfig, because the save of the new count is what it
    // keeps back.
    AfterFirstPaint::hold();
    ConfigDAO().GetConfig();
    ASSERT_TRUE(waitFor([&] { return model.LaunchCount == 5; }));
    // Draining the connection makes the next check meaningful: without it the row could still read
    // 4 just because a write already queued had not run yet. In memory the count is 5 by now.
    ASSERT_TRUE(drainMainConnection(kWaitMs));
    EXPECT_EQ(valuesOf("LaunchCount"), QStringList { "4" });
    AfterFirstPaint::release();
    settle();
    EXPECT_EQ(valuesOf("LaunchCount"), QStringList { "5" });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
}

TEST_F(ConfigDAOTest, FailedLoadChangesNothingAndSaysWhy)
{
    mainSql("DROP TABLE Config");
    // These values differ from the initial ones, so a reset to defaults would be noticed as well
    // as a half-applied load. The unchanged 7 also means that load() gets past its check through
    // the new error.
    model.LaunchCount = 7;
    model.notebookID = "kept";
    load();
    EXPECT_EQ(errors, QStringList { "no such table: Config" });
    EXPECT_EQ(model.LaunchCount, 7);
    EXPECT_EQ(model.notebookID, "kept");
    EXPECT_EQ(launchInfoEvents, 0);
    EXPECT_EQ(model.appLaunchAnimation, 0);
}

// --- Writing single keys ----------------------------------------------------

TEST_F(ConfigDAOTest, UpdateConfigInsertsUpdatesOrOnlyStamps)
{
    // 23:30 UTC on 29 February is 08:30 on 1 March in Tokyo, so a stamp written in local time
    // would differ in both date and hour.
    ScopedClock clock(QDateTime(QDate(2024, 2, 29), QTime(23, 30), Qt::UTC), "Asia/Tokyo");
    addRow("CoachHomeScreen", "false");
    addRow("CoachHomeScreen", "false");
    addRow("NotebookTitle", "Work");
    ConfigDAO dao;
    // UpdateConfig changes the rows of a key if there are any and otherwise inserts one. The value
    // "Date" is special only in the first case: "Work" stays and just its stamp is renewed,
    // whereas DBRev has no row and so receives the literal text.
    dao.UpdateConfig("true", "CoachHomeScreen"); // both rows
    dao.UpdateConfig("Date", "NotebookTitle"); // the stamp only
    dao.UpdateConfig("Date", "DBRev"); // a new row holding "Date"
    dao.UpdateConfig("5", "RatingAt"); // a new row
    settle();
    EXPECT_EQ(configRows(),
        (QStringList { "CoachHomeScreen=true", "CoachHomeScreen=true", "NotebookTitle=Work",
            "DBRev=Date", "RatingAt=5" }));
    // addRow gives its rows no stamp, so finding the same stamp on all five rows shows that the
    // updated, the merely stamped and the inserted ones were all written with the current time.
    const auto stamps
        = mainSql("SELECT LastModifiedDateTime AS s FROM Config ORDER BY ConfigRowID");
    for (const QVariantMap &row : stamps.rows)
        EXPECT_EQ(row.value("s").toString(), "2024-02-29 23:30:00.000") << "UTC wall clock";
}

TEST_F(ConfigDAOTest, TwoUpdatesOnOneObjectKeepTheirOwnKeysAndValues)
{
    addRow("NotebookID", "1");
    addRow("NotebookTitle", "TOVRA Notebook");
    // Both updates are issued on one object before anything is waited for. A key or value kept in
    // the object would be overwritten by the second call, and the first row would end up wrong.
    ConfigDAO dao;
    dao.UpdateConfig("nb-2", "NotebookID");
    dao.UpdateConfig("Trips", "NotebookTitle");
    settle();
    EXPECT_EQ(configRows(), (QStringList { "NotebookID=nb-2", "NotebookTitle=Trips" }));
}

// Saves of a key not yet stored, one after another in one turn (a screen
// storing a hint dismissed twice), add one row holding the last value; and a
// save is in the file once what was issued before the next statement has
// answered, with no answer of its own to wait for.
TEST_F(ConfigDAOTest, TwoSavesOfANewKeyInOneTurnAddOneRow)
{
    // Each DAO is a temporary that is gone at the end of its line, so a save must carry on without
    // its object. If both saves looked for an existing row before either had inserted one, two
    // rows would result.
    ConfigDAO().UpdateConfig("false", "CoachChatScreen");
    ConfigDAO().UpdateConfig("true", "CoachChatScreen");
    ASSERT_TRUE(drainMainConnection(5000));
    EXPECT_EQ(configRows(), (QStringList { "CoachChatScreen=true" }));
}

// The missing table makes the save fail, yet neither an error nor a toast appears.
// updateProfileDetails behaves differently and shows a toast for the same failure.
TEST_F(ConfigDAOTest, UpdateConfigFailsSilently)
{
    mainSql("DROP TABLE Config");
    ConfigDAO().UpdateConfig("true", "CoachHomeScreen");
    settle();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(toasts().isEmpty());
}

// Unlike UpdateConfig, this call has no insert branch. Both UserStatus rows take the new text, and
// UserDOB, which has no row, is left without one and without a complaint.
TEST_F(ConfigDAOTest, ProfileUpdateWritesEveryRowOfItsKeyAndNeverAddsOne)
{
    addRow("UserStatus", "");
    addRow("UserStatus", "old");
    ConfigDAO().updateProfileDetails("Travelling", "UserStatus");
    ConfigDAO().updateProfileDetails("x", "UserDOB");
    settle();
    EXPECT_EQ(configRows(), (QStringList { "UserStatus=Travelling", "UserStatus=Travelling" }));
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(ConfigDAOTest, FailedProfileUpdateToastsAndLeavesTheDropboxLinkAlone)
{
    mainSql("DROP TABLE Config");
    // Set to true beforehand, so that a failure path which clears the link would be visible.
    model.isLinkedToDropbox = true;
    ConfigDAO().updateProfileDetails("3", "LaunchCount");
    settle();
    EXPECT_EQ(toasts(), QStringList { "Config DAO Error...no such table: Config" });
    EXPECT_TRUE(model.isLinkedToDropbox);
}

// --- The profile answer -------------------------------------------------------

TEST_F(ConfigDAOTest, ProfileDetailsComeInFixedOrderWithTheNewestValueOfEachKey)
{
    addRow("UserPicName", "me.jpg");
    addRow("UserLocation", "Oslo");
    addRow("UserStatus", "old status");
    addRow("UserDOB", "1990-01-01");
    addRow("UserStatus", "new status");
    OptionDataClass answer;
    int answers = 0;
    TovraEvent::getInstance().addEventListener(
        TovraEvent::TOVRA_EVENT, &listener, [&](const TovraAbstractEvent &e) {
            // Payloads of another type give null and are skipped. The data is copied out because
            // the event is only a reference lent for the duration of the callback.
            if (const auto *o = e.dataAs<OptionDataClass>()) {
                answer = *o;
                ++answers;
            }
        });
    ConfigDAO().getProfileDetails();
    ASSERT_TRUE(waitFor([&] { return answers == 1; }));
    EXPECT_EQ(answer.Action, "PROFILE_DATA");
    EXPECT_EQ(answer.Mode, "PROFILE_DATA");
    // The list has one single-entry map per key, in an order unrelated to that of the rows.
    // UserPhoneNo has no row and still appears, with an empty text, and UserStatus shows the later
    // of its two rows.
    const QVariantList expected {
        QVariantMap { { "UserStatus", "new status" } },
        QVariantMap { { "UserPhoneNo", "" } },
        QVariantMap { { "UserDOB", "1990-01-01" } },
        QVariantMap { { "UserLocation", "Oslo" } },
        QVariantMap { { "UserPicName", "me.jpg" } },
    };
    EXPECT_EQ(answer.resultArr, expected);
}

TEST_F(ConfigDAOTest, ProfileDetailsWithoutRowsSendNothing)
{
    // The table is deliberately not empty: a row of some other key must not count as profile data.
    // As no answer is expected, settle() gives a stray one time to arrive before the count is
    // checked.
    addRow("DoRating", "true");
    int answers = 0;
    TovraEvent::getInstance().addEventListener(
        TovraEvent::TOVRA_EVENT, &listener, [&](const TovraAbstractEvent &) { ++answers; });
    ConfigDAO().getProfileDetails();
    settle();
    EXPECT_EQ(answers, 0);
    EXPECT_TRUE(errors.isEmpty());
}

// --- Sign-up and sign-in chains ----------------------------------------------

TEST_F(ConfigDAOTest, RegisterDataAddsEmptyRowsAndAnEmptyProtectedPassword)
{
    ConfigDAO().AddRegisterData();
    settle();
    EXPECT_EQ(configRows(), (QStringList { "RegisterEmailId=", "RegisterName=" }));
    // The read result tells an empty entry from a missing one. An empty text means that the
    // password step ran; the next test expects nullopt because that step is not reached.
    EXPECT_EQ(ProtectedStorage::instance().read("RegisterPassword"), QString());
    EXPECT_TRUE(errors.isEmpty());
}

// The steps run in the order e-mail row, name row, password. Refusing the name ends the chain
// there, and the e-mail row already written stays, so the steps are not undone as a group.
TEST_F(ConfigDAOTest, RegisterDataStopsAtTheFailedStep)
{
    refuseKey("RegisterName");
    ConfigDAO().AddRegisterData();
    settle();
    EXPECT_EQ(errors, QStringList { "refused" });
    EXPECT_EQ(configRows(), QStringList { "RegisterEmailId=" });
    EXPECT_EQ(ProtectedStorage::instance().read("RegisterPassword"), std::nullopt);
}

TEST_F(ConfigDAOTest, RegistrationDataWritesElevenRowsThenLoads)
{
    addRow("LaunchCount", "4");
    model.gcmRegistrationID = "reg-9";
    model.gcmRegisteredUsername = "Ana";
    model.gcmRegisteredEmailID = "ana@example.org";
    model.gcmRegisteredUserID = "31";
    ConfigDAO().AddGCMRegistrationData();
    // The load is the last step of the chain, so a count of 5, from the stored 4, means that the
    // inserts are over. settle() then waits for that count to be saved.
    ASSERT_TRUE(waitFor([&] { return model.LaunchCount == 5; }));
    settle();
    // Twelve rows in all: the LaunchCount row from before plus eleven new ones, four from the
    // model fields, five empty profile keys and two more. Their order is the order of the inserts.
    EXPECT_EQ(configRows(),
        (QStringList { "LaunchCount=5", "GCMRegistrationID=reg-9", "GCMRegisteredUsername=Ana",
            "GCMRegisteredEmailID=ana@example.org", "GCMRegisteredUserID=31",
            "UserStatus=", "UserPhoneNo=", "UserDOB=", "UserLocation=", "UserPicName=",
            "isProfilePicsDownloaded=false", "UserWallpaperFileName=" }));
    EXPECT_FALSE(model.isProfilePicsDownloadedOnLogIn);
    EXPECT_EQ(launchInfoEvents, 1);
}

// UserDOB is the seventh insert, so six rows remain and UserPhoneNo is the last of them. The count
// of 0 shows that a broken chain does not go on to the load.
TEST_F(ConfigDAOTest, RegistrationDataStopsAtTheFailedInsertWithoutLoading)
{
    refuseKey("UserDOB");
    ConfigDAO().AddGCMRegistrationData();
    settle();
    EXPECT_EQ(errors, QStringList { "refused" });
    EXPECT_EQ(configRows().size(), 6) << configRows().join(", ").toStdString();
    EXPECT_EQ(configRows().last(), "UserPhoneNo=");
    EXPECT_EQ(model.LaunchCount, 0) << "no load";
    EXPECT_EQ(launchInfoEvents, 0);
}

// --- Secrets ------------------------------------------------------------------

TEST_F(ConfigDAOTest, SignUpPasswordLivesInProtectedStorageOnly)
{
    const QString password = QStringLiteral("hunter2-\u00e9-secret");
    // Both writing methods must divert this key to protected storage. The load afterwards reads it
    // back into the model, and the table ends with nothing but the launch count.
    ConfigDAO().updateProfileDetails(password, "RegisterPassword");
    ConfigDAO().UpdateConfig(password, "RegisterPassword");
    addRow("LaunchCount", "0");
    load();
    EXPECT_EQ(model.registerPassword, password);
    EXPECT_EQ(configRows(), QStringList { "LaunchCount=1" });
    // The raw bytes of the database file are searched because a query would not show a value that
    // had been written and then deleted. The second search uses just the ASCII part, which would
    // also catch a copy in a different 8-bit encoding.
    EXPECT_FALSE(fileBytes(mainPath()).contains(password.toUtf8()));
    EXPECT_FALSE(fileBytes(mainPath()).contains(QByteArray("hunter2")));
}

TEST_F(ConfigDAOTest, TokenRecordIsStoredProtectedAndReplacedWhole)
{
    // An empty file is enough, since only its removal is checked. It is closed first so that no
    // open handle stands in the way.
    QFile legacy(ConfigDAO::legacyTokenFilePath());
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    legacy.close();
    ConfigDAO().insertDropboxKeyInfo("rk-1", "rs-1", "ak-1", "as-1");
    EXPECT_TRUE(model.isLinkedToDropbox);
    EXPECT_FALSE(QFile::exists(ConfigDAO::legacyTokenFilePath())) << "the old copy is gone";
    // The empty secret tests replacement as a whole: the earlier "rs-1" must give way to "" and
    // not survive because the new value is blank.
    ConfigDAO().insertDropboxKeyInfo("rk-2", "", "ak-2", "as-2");
    const auto tokens = ConfigDAO::storedDropboxTokens();
    ASSERT_TRUE(tokens);
    EXPECT_EQ(tokens->Request_Key, "rk-2");
    EXPECT_EQ(tokens->Request_Secret, "");
    EXPECT_EQ(tokens->Access_Key, "ak-2");
    EXPECT_EQ(tokens->Access_Secret, "as-2");
    settle();
    EXPECT_EQ(mainSql("SELECT * FROM DropboxInfo").rows.size(), 0);
    // Searched after settle(), so a late write to the database would be in the file. The samples
    // cover the first record and the one that replaced it.
    for (const char *secret : { "rk-1", "ak-2", "as-2" })
        EXPECT_FALSE(fileBytes(mainPath()).contains(secret)) << secret;
}

TEST_F(ConfigDAOTest, TokenRecordThatCannotBeStoredUnlinksAndToastsWithoutTheSecret)
{
    // A first, successful store sets the link flag, so the later false is a real change.
    ConfigDAO().insertDropboxKeyInfo("a", "b", "c", "d");
    {
        // The inner block closes the file, and with it writes out the damaged text, before the DAO
        // opens the store again.
        QFile store(secretStoreFile());
        ASSERT_TRUE(store.open(QIODevice::WriteOnly));
        store.write("{damaged");
    }
    ConfigDAO().insertDropboxKeyInfo(
        "tok-secret-1", "tok-secret-2", "tok-secret-3", "tok-secret-4");
    EXPECT_FALSE(model.isLinkedToDropbox);
    // Fatal on purpose, because first() must not be called on an empty list. All four tokens share
    // one prefix, so a single search of the toast covers them.
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_TRUE(toasts().first().startsWith("Config DAO Error..."))
        << toasts().first().toStdString();
    EXPECT_FALSE(toasts().first().contains("tok-secret"));
}

// One starting state of the secret store and the link flag, with the flag and the number of toasts
// expected afterwards.
struct LinkCase
{
    const char *name;
    bool stored;
    bool damaged;
    bool flagBefore;
    bool flagAfter;
    int toasts;
};

void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << c.name;
}

class DropboxLinkedStatus : public ConfigDAOTest, public testing::WithParamInterface<LinkCase>
{
};

TEST_P(DropboxLinkedStatus, FollowsTheStoredRecord)
{
    const LinkCase &c = GetParam();
    if (c.stored) {
        // The record holds no tokens at all; its mere presence is enough to count as linked.
        ASSERT_TRUE(ProtectedStorage::instance().write("DropboxInfo", "{}"));
    }
    if (c.damaged) {
        // Storing an unrelated entry first creates the store file, which is then overwritten with
        // text that is not JSON.
        ASSERT_TRUE(ProtectedStorage::instance().write("other", "x"));
        QFile store(secretStoreFile());
        ASSERT_TRUE(store.open(QIODevice::WriteOnly));
        store.write("not json");
    }
    model.isLinkedToDropbox = c.flagBefore;
    // Checked without settle(), since the flag and any toast are in place when the call returns.
    ConfigDAO().getDropboxLinkedStatus();
    EXPECT_EQ(model.isLinkedToDropbox, c.flagAfter);
    EXPECT_EQ(toasts().size(), c.toasts);
}

// A stored record sets the flag, a missing one leaves it as it was in either state, and an
// unreadable store clears it and shows one toast.
INSTANTIATE_TEST_SUITE_P(Record, DropboxLinkedStatus,
    testing::Values(LinkCase { "Stored", true, false, false, true, 0 },
        LinkCase { "NoneLeavesTrue", false, false, true, true, 0 },
        LinkCase { "NoneLeavesFalse", false, false, false, false, 0 },
        LinkCase { "UnreadableClears", false, true, true, false, 1 }),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
