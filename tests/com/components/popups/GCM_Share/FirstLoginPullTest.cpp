/*
 * Drives a FirstLoginPull against the native test double and a seeded database, and checks what it
 * asks for, what it stores and how it ends. A test starts the pull, plays the native side by
 * calling reply() with server words, and reads the outcome from the bridge's calls, the toasts,
 * AppModel, the Config rows and two signal spies. settle() stands between the last reply and a
 * look at stored rows, because writes finish later than the reply that caused them. AppModel and
 * QSettings outlive a test, so freshPull() lays the identity down anew and TearDown() takes it
 * back.
 */
#include "com/components/popups/GCM_Share/FirstLoginPull.h"

#include "com/components/popups/GCM_Share/AccountProtocol.h"
#include "com/model/AppModel.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "support/AppDatabaseFixture.h"

#include <QSettings>
#include <QSignalSpy>

namespace {

// The identity a sign-in stored; the name carries a "^" the user typed.
const QString kUserId = QStringLiteral("31");
const QString kEmail = QStringLiteral("ann@example.org");
const QString kSignInName = QStringLiteral("Ann^Lee");
const QString kRegId = QStringLiteral("reg-9");

// The caret parts the fields of a request, so the one typed in "Ann^Lee" has to go out as U+02C6,
// a look-alike. Sent as typed it would split the name in two and push "reg-9" one field further.
const QString kGroups = QStringLiteral("GroupMessage: GET_GROUP_CHAT_DATA^31^ann@example.org^"
                                       "Ann\u02C6Lee^reg-9");
const QString kMembers = QStringLiteral("GroupMessage: GET_GROUP_CHAT_USERS_DATA^31^"
                                        "ann@example.org^Ann\u02C6Lee^reg-9");
// Nine caret fields, sent through SendMessage instead of GroupMessage; the word that names the
// request comes last here, not first.
const QString kProfile = QStringLiteral(
    "SendMessage: 0^ann@example.org^Ann\u02C6Lee^ann@example.org^31^ann@example.org^"
    "ann@example.org^reg-9^GET_USER_PROFILE_DATA");

// Eight fields parted by "^@". The second and the fourth to eighth end up in the six profile rows;
// "PROFILE" and "x" appear in none of them.
const QString kRecord
    = QStringLiteral("PROFILE^@Ann Profile^@x^@Travelling^@1990-02-03^@555 12^@Oslo^@ann.jpg");

// Notices are compared whole, line breaks included.
const QString kNoConnection = QStringLiteral("\nOops.. Tovra finds no data connection\n");
const QString kError = QStringLiteral("\nAn error occurred... Please try again...\n");

// profileRows() and the expected lists both follow this order, so a key moved here must be moved
// in the expectations too.
const QStringList kProfileKeys { "GCMRegisteredUsername", "UserStatus", "UserDOB", "UserPhoneNo",
    "UserLocation", "UserPicName" };

class FirstLoginPullTest : public AppDatabaseFixture
{
protected:
    AppModel &model = AppModel::getInstance();
    std::unique_ptr<FirstLoginPull> pull;
    // Both spies are made anew with the pull, so size() counts the signals of the current pull
    // alone.
    std::unique_ptr<QSignalSpy> finished;
    std::unique_ptr<QSignalSpy> failed;

    void SetUp() override
    {
        AppDatabaseFixture::SetUp();
        placeSeedDatabase();
        freshPull();
    }

    // A signed-in user whose profile rows are still empty, and a new pull.
    void freshPull()
    {
        // The old pull goes first, while the wrapper and the rows it worked with are still in
        // place.
        pull.reset();
        mainSql("DELETE FROM Config");
        // The rows exist with an empty value beforehand, so an update finds something to change.
        for (const QString &key : kProfileKeys)
            mainSql("INSERT INTO Config (UserID, Key, Value) VALUES (1, ?, '')", { key });
        model.gcmRegisteredUserID = kUserId;
        model.gcmRegisteredEmailID = kEmail;
        model.gcmRegisteredUsername = kSignInName;
        model.gcmRegistrationID = kRegId;
        model.renewGcmLib();
        // Cleared after the wrapper is renewed and before the pull is built, so requests() starts
        // empty for this pull. The recorded toasts start afresh here as well, which the exact
        // toast comparisons in the loops rely on.
        bridge.clearCalls();
        pull = std::make_unique<FirstLoginPull>();
        finished = std::make_unique<QSignalSpy>(pull.get(), &FirstLoginPull::finished);
        failed = std::make_unique<QSignalSpy>(pull.get(), &FirstLoginPull::failed);
    }

    void TearDown() override
    {
        // The pull is destroyed before the identity is cleared and the base fixture is torn down,
        // so it cannot act on either.
        pull.reset();
        // The limit is kept in QSettings, which outlasts the test; one second left behind would
        // cut later waits short.
        QSettings().remove(QString(AccountProtocol::ReplyTimeLimitSetting));
        for (QString *field : { &model.gcmRegisteredUserID, &model.gcmRegisteredEmailID,
                 &model.gcmRegisteredUsername, &model.gcmRegistrationID })
            field->clear();
        AppDatabaseFixture::TearDown();
    }

    // A reply of the native side on the push context, delivered now.
    void reply(const QString &text) { bridge.notify("GCM", "REGISTER", text); }

    // "Function: text" of every request sent so far.
    QStringList requests() const
    {
        // "initGCM" belongs to setting up the wrapper and is no request of the pull, so it is left
        // out of the list.
        QStringList out;
        for (const auto &call : bridge.callsTo("GCM"))
            if (call.function != QLatin1String("initGCM"))
                out << call.function + QStringLiteral(": ") + call.text();
        return out;
    }

    // "Key=Value" of the profile rows.
    static QStringList profileRows()
    {
        // A key without a row and a key with an empty value both read as "UserDOB=". Two rows for
        // one key would read as "UserDOB=a,b", so a doubled insert shows up as a mismatch.
        QStringList out;
        for (const QString &key : kProfileKeys)
            out << key + u'=' + valuesOf(key).join(u',');
        return out;
    }
    // What profileRows() gives while nothing is stored, in the same key order.
    static QStringList emptyProfileRows()
    {
        QStringList out;
        for (const QString &key : kProfileKeys)
            out << key + u'=';
        return out;
    }

    // Asks the wrapper, not the pull, so a handler of somebody else on REGISTER counts as well.
    bool listening() const { return model.gcmLib->hasEventListener(GCMEvent::REGISTER); }

    // Tests call this after SetUp() has built the pull and before start(), so the limit has to be
    // read when the pull runs, not when it is constructed.
    static void setTimeLimitSeconds(int seconds)
    {
        QSettings().setValue(QString(AccountProtocol::ReplyTimeLimitSetting), seconds);
    }
};

// --- The pull's course -----------------------------------------------------------

TEST_F(FirstLoginPullTest, AsksForGroupsMembersWhenThereAreAnyThenTheProfileAndStoresIt)
{
    struct Case
    {
        const char *name;
        QStringList replies; // before the profile record
        QStringList requests;
    };
    // Both NO_ words skip the members and lead straight to the profile. NO_GROUP_CHAT_INFO_FOUND
    // can answer either of the first two requests: in the second case it answers the groups, in
    // the last one the members, and the profile is asked for both times.
    const Case cases[] {
        { "no groups", { "NO_GROUP_DATA_FOUND" }, { kGroups, kProfile } },
        { "no group info", { "NO_GROUP_CHAT_INFO_FOUND" }, { kGroups, kProfile } },
        { "groups and members", { "INSERTED_TOVRA_GROUP_CHAT_INFO", "INSERTED_TOVRA_GROUP_USER" },
            { kGroups, kMembers, kProfile } },
        { "groups without members",
            { "INSERTED_TOVRA_GROUP_CHAT_INFO", "NO_GROUP_CHAT_INFO_FOUND" },
            { kGroups, kMembers, kProfile } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshPull();
        pull->start();
        EXPECT_TRUE(pull->isRunning());
        for (const QString &r : c.replies) {
            // The handler has to be in place again before each further reply, whether it was kept
            // or put back between two requests.
            EXPECT_TRUE(listening());
            reply(r);
        }
        EXPECT_EQ(requests(), c.requests);
        // Sending the last request is not the end; the pull finishes when the record has come and
        // is stored.
        EXPECT_TRUE(finished->isEmpty());
        reply(kRecord);
        settle();

        EXPECT_EQ(finished->size(), 1);
        EXPECT_TRUE(failed->isEmpty());
        EXPECT_FALSE(pull->isRunning());
        EXPECT_FALSE(listening());
        EXPECT_EQ(requests(), c.requests) << "nothing more is asked";
        // The name is the record's, not the one the sign-in carried.
        EXPECT_EQ(model.gcmRegisteredUsername, "Ann Profile");
        EXPECT_EQ(profileRows(),
            (QStringList { "GCMRegisteredUsername=Ann Profile", "UserStatus=Travelling",
                "UserDOB=1990-02-03", "UserPhoneNo=555 12", "UserLocation=Oslo",
                "UserPicName=ann.jpg" }));
        // Success is told by finished() alone, without a notice.
        EXPECT_TRUE(toasts().isEmpty()) << toasts().join('|').toStdString();
        EXPECT_TRUE(errors.isEmpty());
    }
}

// A whole record has to be recognised by its shape before the text is searched for error words;
// the other way round, a user's own status could fail the login.
TEST_F(FirstLoginPullTest, StatusTextHoldingErrorIsStoredAndFinishes)
{
    pull->start();
    reply("NO_GROUP_DATA_FOUND");
    // Still eight fields: four with text, then four empty ones after the status. Empty fields
    // count towards the eight and are stored as empty values.
    reply("P^@Ann^@x^@ERROR 404 is my motto^@^@^@^@");
    settle();
    EXPECT_EQ(finished->size(), 1);
    EXPECT_TRUE(failed->isEmpty());
    EXPECT_EQ(profileRows(),
        (QStringList { "GCMRegisteredUsername=Ann", "UserStatus=ERROR 404 is my motto",
            "UserDOB=", "UserPhoneNo=", "UserLocation=", "UserPicName=" }));
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(FirstLoginPullTest, EachFailureEndsThePullWithItsNoticeAndStoresNothing)
{
    struct Case
    {
        const char *name;
        QStringList before; // replies that move the pull on first
        QString failure;
        QString notice;
        QStringList requests;
    };
    // One field short of the eight of a whole record, and one too many; neither may be stored in
    // part.
    const QString seven = QStringLiteral("P^@Ann^@x^@Busy^@1990^@555^@Oslo");
    const QString nine = QStringLiteral("P^@Ann^@x^@Busy^@1990^@555^@Oslo^@a.jpg^@more");
    // The connection notice needs the exact word: the last case adds one blank to
    // NO_INTERNET_CONNECTION and gets the general notice. A record parted by plain carets is
    // refused too, although it has eight parts.
    const Case cases[] {
        { "no connection at the groups", {}, "NO_INTERNET_CONNECTION", kNoConnection, { kGroups } },
        { "no connection at the profile", { "NO_GROUP_DATA_FOUND" }, "NO_INTERNET_CONNECTION",
            kNoConnection, { kGroups, kProfile } },
        { "error word at the groups", {}, "GROUP_ERROR", kError, { kGroups } },
        { "error word at the members", { "INSERTED_TOVRA_GROUP_CHAT_INFO" }, "SERVER ERROR^x",
            kError, { kGroups, kMembers } },
        { "error word after the profile request", { "NO_GROUP_DATA_FOUND" }, "ERROR", kError,
            { kGroups, kProfile } },
        // Words the pull does not know and records that are not whole.
        { "service not available", {}, "SERVICE_NOT_AVAILABLE", kError, { kGroups } },
        { "no play services", { "NO_GROUP_DATA_FOUND" }, "NO_GOOGLE_PLAY_SERVICES", kError,
            { kGroups, kProfile } },
        { "seven-field record", { "NO_GROUP_DATA_FOUND" }, seven, kError, { kGroups, kProfile } },
        { "nine-field record", { "NO_GROUP_DATA_FOUND" }, nine, kError, { kGroups, kProfile } },
        { "caret fields, not a record", { "NO_GROUP_DATA_FOUND" },
            "P^Ann^x^Busy^1990^555^Oslo^a.jpg", kError, { kGroups, kProfile } },
        { "connection word inside a text", {}, "NO_INTERNET_CONNECTION ", kError, { kGroups } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshPull();
        pull->start();
        for (const QString &r : c.before)
            reply(r);
        reply(c.failure);
        settle();

        // One failure gives one signal and one notice, however far the pull had come.
        EXPECT_EQ(failed->size(), 1);
        EXPECT_TRUE(finished->isEmpty());
        EXPECT_FALSE(pull->isRunning());
        EXPECT_FALSE(listening());
        EXPECT_EQ(toasts(), QStringList { c.notice });
        EXPECT_EQ(requests(), c.requests);
        // Signed in all the same, with the sign-in's name and empty profile.
        EXPECT_EQ(model.gcmRegisteredEmailID, kEmail);
        EXPECT_EQ(model.gcmRegisteredUsername, kSignInName);
        EXPECT_EQ(profileRows(), emptyProfileRows());

        // Whatever comes next is not the pull's any more.
        reply(kRecord);
        settle();
        EXPECT_EQ(profileRows(), emptyProfileRows());
        // The counts must not move after the end: a pull reports its outcome once.
        EXPECT_EQ(failed->size(), 1);
        EXPECT_TRUE(finished->isEmpty());
    }
}

// --- The identity rows of the sign-in --------------------------------------------

TEST_F(FirstLoginPullTest, ARecordThatComesWhileTheIdentityRowsAreWrittenWaitsForAllOfThem)
{
    // Each call announces one write that is under way and returns the function that reports it
    // done. A record that arrives earlier is held until both functions have been called.
    const auto firstWritten = pull->identityRowsWriting();
    const auto secondWritten = pull->identityRowsWriting();
    pull->start();
    reply("NO_GROUP_DATA_FOUND");
    reply(kRecord);
    settle();
    EXPECT_TRUE(finished->isEmpty());
    // Nothing is left to ask, yet the pull counts as running until the held record is stored.
    EXPECT_TRUE(pull->isRunning());
    EXPECT_FALSE(listening()) << "nothing more is asked meanwhile";
    EXPECT_EQ(profileRows(), emptyProfileRows());
    EXPECT_EQ(model.gcmRegisteredUsername, kSignInName);

    // With a plain counter, two calls of the same function would bring two open writes down to
    // zero and let the record in while the second write is still out.
    firstWritten();
    firstWritten(); // the same write settling again counts for nothing
    settle();
    EXPECT_TRUE(finished->isEmpty()) << "one write is still out";
    secondWritten();
    settle();
    EXPECT_EQ(finished->size(), 1);
    EXPECT_FALSE(pull->isRunning());
    EXPECT_EQ(model.gcmRegisteredUsername, "Ann Profile");
    EXPECT_EQ(profileRows(),
        (QStringList { "GCMRegisteredUsername=Ann Profile", "UserStatus=Travelling",
            "UserDOB=1990-02-03", "UserPhoneNo=555 12", "UserLocation=Oslo",
            "UserPicName=ann.jpg" }));
    EXPECT_EQ(requests(), (QStringList { kGroups, kProfile }));

    // A pull cancelled while its record waits stores nothing when the rows land.
    freshPull();
    const auto written = pull->identityRowsWriting();
    pull->start();
    reply("NO_GROUP_DATA_FOUND");
    reply(kRecord);
    // Cancelling drops the held record too, so the report of the finished write that follows finds
    // nothing to store and raises no signal.
    pull->cancel();
    written();
    settle();
    EXPECT_TRUE(finished->isEmpty());
    EXPECT_TRUE(failed->isEmpty());
    EXPECT_EQ(profileRows(), emptyProfileRows());
    EXPECT_EQ(model.gcmRegisteredUsername, kSignInName);
    EXPECT_TRUE(toasts().isEmpty());

    // Nor does one whose pull is gone.
    freshPull();
    const auto late = pull->identityRowsWriting();
    pull->start();
    reply("NO_GROUP_DATA_FOUND");
    reply(kRecord);
    // The returned function outlives the pull it came from, so calling it afterwards must not
    // touch the destroyed object.
    pull.reset();
    late();
    settle();
    EXPECT_EQ(profileRows(), emptyProfileRows());
    EXPECT_EQ(model.gcmRegisteredUsername, kSignInName);
}

// --- Unanswered requests ---------------------------------------------------------

TEST_F(FirstLoginPullTest, UnansweredRequestEndsAtTheTimeLimitAndALateReplyIsDropped)
{
    setTimeLimitSeconds(1);
    pull->start();
    // This moves the pull on to the members request, which then stays unanswered; the limit
    // therefore covers later requests as well as the first.
    reply("INSERTED_TOVRA_GROUP_CHAT_INFO");
    // The wait runs the event loop, which the timer needs to fire, and allows five seconds for a
    // limit of one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failed->isEmpty(); }, 5000));
    EXPECT_EQ(toasts(), QStringList { kError });
    EXPECT_FALSE(pull->isRunning());
    EXPECT_FALSE(listening());

    // The members' answer and the record arrive after all.
    reply("INSERTED_TOVRA_GROUP_USER");
    reply(kRecord);
    settle();
    // Had the late members' answer still been heard, a profile request would follow these two.
    EXPECT_EQ(requests(), (QStringList { kGroups, kMembers }));
    EXPECT_EQ(profileRows(), emptyProfileRows());
    EXPECT_EQ(model.gcmRegisteredUsername, kSignInName);
    EXPECT_EQ(failed->size(), 1);
    EXPECT_TRUE(finished->isEmpty());
    EXPECT_EQ(toasts(), QStringList { kError });
}

TEST_F(FirstLoginPullTest, CancelTakesTheHandlerAndTheTimeLimitOffWithoutANotice)
{
    setTimeLimitSeconds(1);
    pull->start();
    reply("NO_GROUP_DATA_FOUND");
    pull->cancel();
    EXPECT_FALSE(pull->isRunning());
    EXPECT_FALSE(listening());

    reply(kRecord);
    // Waits past the one-second limit: a timer that cancel() had left running would raise failed()
    // and a notice in this time.
    QTest::qWait(1500);
    settle();
    EXPECT_TRUE(failed->isEmpty());
    EXPECT_TRUE(finished->isEmpty());
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_EQ(profileRows(), emptyProfileRows());
    EXPECT_EQ(requests(), (QStringList { kGroups, kProfile }));
}

TEST_F(FirstLoginPullTest, AHandlerStillWaitingOnTheWrapperKeepsItsReply)
{
    // An earlier exchange still waits for its answer: the pull does not take
    // the wrapper from it, and the answer meant for it is not read as the
    // pull's.
    setTimeLimitSeconds(1);
    QObject other;
    QStringList heard;
    model.gcmLib->addEventListener(
        GCMEvent::REGISTER, &other, [&](const GCMEvent &e) { heard << e.data; });
    pull->start();
    // The request goes out although the earlier handler keeps REGISTER. The answer will reach that
    // handler, so the time limit is what ends this pull.
    EXPECT_EQ(requests(), QStringList { kGroups });
    reply(kRecord);
    EXPECT_EQ(heard, QStringList { kRecord });
    EXPECT_TRUE(finished->isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failed->isEmpty(); }, 5000));
    settle();
    EXPECT_EQ(toasts(), QStringList { kError });
    EXPECT_EQ(profileRows(), emptyProfileRows());
}

} // namespace
