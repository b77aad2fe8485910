/*
 * Fixes the text format of the account messages: how requests are joined with carets, how replies
 * are sorted into kinds and how names and ids are read out of them. The functions take and return
 * plain values, so no fixture or order of calls is needed. Classifying goes by an ordered list of
 * tests, in which a special word must be tried before a general one that also fits. The readers
 * return an empty optional, not a half-filled result, when a field they need is missing.
 */
#include "com/components/popups/GCM_Share/AccountProtocol.h"

#include <gtest/gtest.h>

namespace {

using namespace AccountProtocol;

TEST(AccountProtocolTest, RequestTextsAreByteExact)
{
    struct Case
    {
        QString built;
        QString expected;
    };
    // The order and the repeats of the fields are part of the format: userSignIn() sends the
    // address twice, verifyResetCode() the code twice, and profileRequest() puts its command last
    // instead of first. The fourth argument of registerAccount() is not sent. It only chooses the
    // word: the same address gives REGISTER_OLD, a different one REGISTER_NEW.
    const Case cases[] {
        { firstVerification("Ann", "ann@x.org", "pw"), "FIRST_VERIFICATION^Ann^ann@x.org^pw" },
        { registerAccount("Ann", "ann@x.org", "pw", "other@x.org"),
            "REGISTER_NEW^Ann^ann@x.org^pw" },
        { registerAccount("Ann", "ann@x.org", "pw", "ann@x.org"), "REGISTER_OLD^Ann^ann@x.org^pw" },
        { verifyCode("12345", "ann@x.org", "pw", "REG", "UID", "DEV"),
            "VERIFY_CODE^12345^ann@x.org^pw^REG^UID^DEV" },
        { verifyHavingCode("Ann", "ann@x.org", "pw", "12345", "DEV"),
            "VERIFY_HAVING_CODE^Ann^ann@x.org^pw^12345^DEV" },
        { userSignIn("ann@x.org", "pw", "DEV"), "USER_SIGN_IN^ann@x.org^ann@x.org^pw^DEV" },
        { sendResetCode("ann@x.org"), "SEND_RESET_CODE^ann@x.org^ann@x.org^ann@x.org" },
        { verifyResetCode("54321", "ann@x.org"), "VERIFY_RESET_CODE^54321^ann@x.org^54321" },
        { saveNewPassword("new", "ann@x.org", "DEV"), "SAVE_NEW_PASSWORD^new^ann@x.org^new^DEV" },
        { downloadUserData("UID", "ann@x.org"), "DOWNLOAD_USER_DATA^UID^ann@x.org^ann@x.org" },
        { downloadRequestData("UID", "ann@x.org"),
            "DOWNLOAD_REQUEST_DATA^UID^ann@x.org^ann@x.org" },
        { getGroupChatData("UID", "ann@x.org", "Ann", "REG"),
            "GET_GROUP_CHAT_DATA^UID^ann@x.org^Ann^REG" },
        { getGroupChatUsersData("UID", "ann@x.org", "Ann", "REG"),
            "GET_GROUP_CHAT_USERS_DATA^UID^ann@x.org^Ann^REG" },
        { profileRequest("UID", "ann@x.org", "Ann", "REG"),
            "0^ann@x.org^Ann^ann@x.org^UID^ann@x.org^ann@x.org^REG^GET_USER_PROFILE_DATA" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.built, c.expected);
}

TEST(AccountProtocolTest, ATypedCaretNeverSplitsAField)
{
    // The sign-in request has five fields and so exactly four separators. Carets typed into the
    // address and the password would make six if they were passed on, and the fields after them
    // would shift.
    const QString text = userSignIn("a^b@x.org", "p^w", "DEV");
    EXPECT_EQ(text.count(u'^'), 4) << text.toStdString();
    EXPECT_EQ(firstVerification("A^nn", "a@x.org", "pw").count(u'^'), 3);
}

TEST(AccountProtocolTest, AccountRepliesAreTestedInTheirOrder)
{
    struct Case
    {
        const char *reply;
        AccountReply kind;
    };
    // Several replies fit more than one test, so the order decides. RESET_CODE_ERROR contains
    // ERROR but has its own kind, and so must be tried before the general error.
    // PASSWORD_RESET_SUCCESSFUL and SIGN_IN_OK have enough fields to pass as a registration record
    // and must come before it too. An unknown word with five fields is a record; with four it is
    // Unknown.
    const Case cases[] {
        { "NO_INTERNET_CONNECTION", AccountReply::NoInternet },
        { "xSERVICE_NOT_AVAILABLEx", AccountReply::ServiceNotAvailable },
        { "NO_GOOGLE_PLAY_SERVICES", AccountReply::NoPlayServices },
        { "USER_ALREADY_EXISTS^Ann", AccountReply::UserAlreadyExists },
        { "CODE_NOT_CONFIRMED", AccountReply::CodeOrPasswordRefused },
        { "RESET_CODE_INCORRECT", AccountReply::CodeOrPasswordRefused },
        { "PASSWORD_RESET_ERROR", AccountReply::CodeOrPasswordRefused },
        { "PASSWORD_RESET_SUCCESSFUL^Ann^a@x.org^U^R^,,,", AccountReply::PasswordResetSuccessful },
        { "VALID_USER_CONFIRMED_HAVING_CODE^U^R", AccountReply::ValidUserConfirmedHavingCode },
        { "VALID_USER_CONFIRMED", AccountReply::ValidUserConfirmed },
        // Whole-text words with fields match nothing and read as a record.
        { "VALID_USER_CONFIRMED^Ann^a@x.org^U^R", AccountReply::RegistrationRecord },
        { "USER_NOT_REGISTERED", AccountReply::UserNotRegistered },
        { "RESET_CODE_SENT", AccountReply::ResetCodeSent },
        { "RESET_CODE_ERROR", AccountReply::ResetCodeError },
        { "RESET_CODE_VERIFIED", AccountReply::ResetCodeVerified },
        { "EMAIL_ID_AVAILABLE", AccountReply::EmailIdAvailable },
        { "EMAIL_ID_AVAILABLE^NOT_FOUND", AccountReply::EmailIdAvailable },
        { "SIGN_IN_OK^Ann^a@x.org^U^R^,,,", AccountReply::SignInOk },
        { "SET_UP_SHARE_INFO", AccountReply::SetUpShareInfo },
        { "SIGN_IN_NOT_OK", AccountReply::SignInNotOk },
        { "VERIFICATION_CODE_SENT^R^U", AccountReply::VerificationCodeSent },
        { "SOMETHING_ERROR", AccountReply::Error },
        { "WORD^Ann^a@x.org^U^R", AccountReply::RegistrationRecord },
        { "WORD^Ann^a@x.org", AccountReply::Unknown },
        { "", AccountReply::Unknown },
    };
    // The reply is printed on failure, as the kinds alone would not tell which row failed.
    for (const Case &c : cases)
        EXPECT_EQ(classifyAccountReply(QString::fromLatin1(c.reply)), c.kind) << c.reply;
}

TEST(AccountProtocolTest, PullRepliesReadAProfileBeforeTheErrorTest)
{
    struct Case
    {
        const char *reply;
        PullReply kind;
    };
    // Fields are separated by "^@" here, not by a bare caret. A user may write ERROR in the status
    // text, so a full profile of eight fields has to be recognised before the search for that
    // word. Three different replies about group data lead to the same ProfileNext.
    // SERVICE_NOT_AVAILABLE is Unknown here, although classifyAccountReply() has a kind for it.
    const Case cases[] {
        { "NO_INTERNET_CONNECTION", PullReply::NoInternet },
        { "GET_USER_PROFILE_DATA^@Ann^@x^@ERROR in my life^@1990-01-01^@555^@Oslo^@ann.jpg",
            PullReply::ProfileRecord },
        { "SOME_ERROR", PullReply::Error },
        { "INSERTED_TOVRA_GROUP_CHAT_INFO", PullReply::GroupChatInfoInserted },
        { "NO_GROUP_DATA_FOUND", PullReply::ProfileNext },
        { "INSERTED_TOVRA_GROUP_USER", PullReply::ProfileNext },
        { "NO_GROUP_CHAT_INFO_FOUND", PullReply::ProfileNext },
        { "SERVICE_NOT_AVAILABLE", PullReply::Unknown },
        { "a^@b^@c", PullReply::Unknown },
    };
    for (const Case &c : cases)
        EXPECT_EQ(classifyPullReply(QString::fromLatin1(c.reply)), c.kind) << c.reply;

    // The leading word and the third field are not among the values checked; the status is the
    // fourth field and the picture the eighth.
    const auto profile = profileOf("W^@Ann^@x^@Busy^@1990-01-01^@555^@Oslo^@ann.jpg");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->name, "Ann");
    EXPECT_EQ(profile->status, "Busy");
    EXPECT_EQ(profile->dateOfBirth, "1990-01-01");
    EXPECT_EQ(profile->phone, "555");
    EXPECT_EQ(profile->location, "Oslo");
    EXPECT_EQ(profile->picture, "ann.jpg");
}

TEST(AccountProtocolTest, AnIdentityIsWholeOrNone)
{
    // The address in the reply is compared with the submitted one without regard to case, but is
    // kept as it was received, with its capitals.
    const auto id = identityOf("SIGN_IN_OK^Ann^Ann@X.org^U1^R1^,,,", "ann@x.org");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->name, "Ann");
    EXPECT_EQ(id->email, "Ann@X.org");
    EXPECT_EQ(id->userId, "U1");
    EXPECT_EQ(id->registrationId, "R1");

    EXPECT_FALSE(identityOf("SIGN_IN_OK^Ann^a@x.org^U1^R1", "b@x.org")) << "another address";
    // No address is passed from here on, so these replies are refused only for their missing
    // fields and not for a mismatch.
    EXPECT_FALSE(identityOf("SIGN_IN_OK^Ann^a@x.org^^R1")) << "no user id";
    EXPECT_FALSE(identityOf("SIGN_IN_OK^Ann^a@x.org^U1^")) << "no registration id";
    EXPECT_FALSE(identityOf("SIGN_IN_OK^Ann^a@x.org^U1")) << "too few fields";
    EXPECT_TRUE(identityOf("WORD^Ann^a@x.org^U1^R1")) << "a record names no submitted address";
}

TEST(AccountProtocolTest, TheTwoConfirmationsCarryTheirIdsInOppositeOrders)
{
    // {user id, registration id}
    EXPECT_EQ(
        verificationIds("VERIFICATION_CODE_SENT^R1^U1"), std::pair(QString("U1"), QString("R1")));
    EXPECT_EQ(confirmedIds("VALID_USER_CONFIRMED_HAVING_CODE^U1^R1"),
        std::pair(QString("U1"), QString("R1")));
    // Both ids or none: a missing field and an empty one are refused alike.
    EXPECT_FALSE(verificationIds("VERIFICATION_CODE_SENT^R1"));
    EXPECT_FALSE(confirmedIds("VALID_USER_CONFIRMED_HAVING_CODE^^R1"));
}

} // namespace
