/*
 * Builds the request strings for account actions, sorts reply strings into enum kinds, and reads
 * the fields out of replies that carry data. The builders escape typed values first, pass device,
 * user and registration ids through unchanged, and leave the joining to GCMRequestText. The
 * classifiers return only a kind, so a caller goes on to the reader that fits it. The readers
 * check field counts themselves and return no value on a misfit. Nothing is kept between calls;
 * the time limit alone comes from outside, from QSettings.
 */
#include "com/components/popups/GCM_Share/AccountProtocol.h"

#include "caret/CaretCodec.h"
#include "com/vemtik/nativeExtension/Android/GCMRequestText.h"

#include <QSettings>
#include <array>

namespace AccountProtocol {

namespace {

using CaretCodec::userField;

// The fields go out in the order given and are not escaped here, so callers must run typed values
// through userField() first.
QString verb(const char *word, const QStringList &fields)
{
    return GCMRequestText::verbFirst(QLatin1String(word), fields);
}

// Equals needs the reply to be the bare word; Contains also accepts a word with fields or other
// text around it.
enum class Test { Equals, Contains };

// One row yields its reply when any one of its words matches, all tested the same way.
struct AccountRow
{
    Test test;
    std::array<const char *, 3> words; // unused slots are null
    AccountReply reply;
};

// The order of this table is the protocol.
constexpr AccountRow kAccountRows[] {
    { Test::Equals, { "NO_INTERNET_CONNECTION" }, AccountReply::NoInternet },
    { Test::Contains, { "SERVICE_NOT_AVAILABLE" }, AccountReply::ServiceNotAvailable },
    { Test::Equals, { "NO_GOOGLE_PLAY_SERVICES" }, AccountReply::NoPlayServices },
    { Test::Contains, { "USER_ALREADY_EXISTS" }, AccountReply::UserAlreadyExists },
    { Test::Equals, { "CODE_NOT_CONFIRMED", "RESET_CODE_INCORRECT", "PASSWORD_RESET_ERROR" },
        AccountReply::CodeOrPasswordRefused },
    { Test::Contains, { "PASSWORD_RESET_SUCCESSFUL" }, AccountReply::PasswordResetSuccessful },
    { Test::Contains, { "VALID_USER_CONFIRMED_HAVING_CODE" },
        AccountReply::ValidUserConfirmedHavingCode },
    { Test::Equals, { "VALID_USER_CONFIRMED" }, AccountReply::ValidUserConfirmed },
    { Test::Equals, { "USER_NOT_REGISTERED" }, AccountReply::UserNotRegistered },
    { Test::Equals, { "RESET_CODE_SENT" }, AccountReply::ResetCodeSent },
    { Test::Equals, { "RESET_CODE_ERROR" }, AccountReply::ResetCodeError },
    { Test::Equals, { "RESET_CODE_VERIFIED" }, AccountReply::ResetCodeVerified },
    { Test::Contains, { "EMAIL_ID_AVAILABLE" }, AccountReply::EmailIdAvailable },
    { Test::Contains, { "SIGN_IN_OK" }, AccountReply::SignInOk },
    { Test::Equals, { "SET_UP_SHARE_INFO" }, AccountReply::SetUpShareInfo },
    { Test::Contains, { "SIGN_IN_NOT_OK" }, AccountReply::SignInNotOk },
    { Test::Contains, { "VERIFICATION_CODE_SENT" }, AccountReply::VerificationCodeSent },
    { Test::Contains, { "ERROR" }, AccountReply::Error },
};

bool matches(Test test, const QString &text, const char *word)
{
    const QLatin1String w(word);
    return test == Test::Equals ? text == w : text.contains(w);
}

bool matchesRow(const AccountRow &row, const QString &text)
{
    // The null check matters: a null slot would become an empty word, which Contains finds in
    // every text, so the first Contains row would swallow all replies that reach it.
    for (const char *word : row.words)
        if (word && matches(row.test, text, word))
            return true;
    return false;
}

} // namespace

int replyTimeLimitMs()
{
    bool ok = false;
    // The value is in seconds and the result in milliseconds: "30" gives 30000, while "abc", 0 or
    // -5 give 60000.
    const int seconds = QSettings().value(QString(ReplyTimeLimitSetting), 60).toInt(&ok);
    // A broken setting must not turn the limit off or make it instant.
    return ok && seconds > 0 ? seconds * 1000 : 60 * 1000;
}

QString firstVerification(const QString &name, const QString &email, const QString &password)
{
    return verb("FIRST_VERIFICATION", { userField(name), userField(email), userField(password) });
}

QString registerAccount(
    const QString &name, const QString &email, const QString &password, const QString &pendingEmail)
{
    return verb(email == pendingEmail ? "REGISTER_OLD" : "REGISTER_NEW",
        { userField(name), userField(email), userField(password) });
}

// The last three values are ids and go out as they are; only the first three are escaped.
QString verifyCode(const QString &code, const QString &email, const QString &password,
    const QString &registrationId, const QString &userId, const QString &deviceId)
{
    return verb("VERIFY_CODE",
        { userField(code), userField(email), userField(password), registrationId, userId,
            deviceId });
}

QString verifyHavingCode(const QString &name, const QString &email, const QString &password,
    const QString &code, const QString &deviceId)
{
    return verb("VERIFY_HAVING_CODE",
        { userField(name), userField(email), userField(password), userField(code), deviceId });
}

// The address fills two neighbouring places in this request, so the password is the third field
// after the verb.
QString userSignIn(const QString &email, const QString &password, const QString &deviceId)
{
    const QString e = userField(email);
    return verb("USER_SIGN_IN", { e, e, userField(password), deviceId });
}

QString sendResetCode(const QString &email)
{
    return GCMRequestText::verbFirstSingleValue(
        QStringLiteral("SEND_RESET_CODE"), userField(email));
}

// The code is sent twice, before and after the address; dropping the repeat would shift the field
// count.
QString verifyResetCode(const QString &code, const QString &email)
{
    const QString c = userField(code);
    return verb("VERIFY_RESET_CODE", { c, userField(email), c });
}

QString saveNewPassword(const QString &password, const QString &email, const QString &deviceId)
{
    const QString p = userField(password);
    return verb("SAVE_NEW_PASSWORD", { p, userField(email), p, deviceId });
}

QString downloadUserData(const QString &userId, const QString &email)
{
    const QString e = userField(email);
    return verb("DOWNLOAD_USER_DATA", { userId, e, e });
}

QString downloadRequestData(const QString &userId, const QString &email)
{
    const QString e = userField(email);
    return verb("DOWNLOAD_REQUEST_DATA", { userId, e, e });
}

QString getGroupChatData(
    const QString &userId, const QString &email, const QString &name, const QString &registrationId)
{
    return verb(
        "GET_GROUP_CHAT_DATA", { userId, userField(email), userField(name), registrationId });
}

QString getGroupChatUsersData(
    const QString &userId, const QString &email, const QString &name, const QString &registrationId)
{
    return verb(
        "GET_GROUP_CHAT_USERS_DATA", { userId, userField(email), userField(name), registrationId });
}

// Unlike the other requests, this one hands GCMRequestText the verb as a separate last argument,
// and the user's own address fills four of the eight fields.
QString profileRequest(
    const QString &userId, const QString &email, const QString &name, const QString &registrationId)
{
    const QString e = userField(email);
    return GCMRequestText::message(
        { QStringLiteral("0"), e, userField(name), e, userId, e, e, registrationId },
        QStringLiteral("GET_USER_PROFILE_DATA"));
}

// The first matching row wins. "RESET_CODE_ERROR" stops at its own Equals row and
// "PASSWORD_RESET_ERROR" at the refused row, before the final Contains row for "ERROR" could take
// them. A new row must therefore stand above any broader word it contains.
AccountReply classifyAccountReply(const QString &text)
{
    for (const AccountRow &row : kAccountRows)
        if (matchesRow(row, text))
            return row.reply;
    // Five parts are the leading word plus the four fields that identityOf() reads.
    return CaretCodec::split(text).size() >= 5 ? AccountReply::RegistrationRecord
                                               : AccountReply::Unknown;
}

// The profile test comes early because its fields are free text: a record whose status is "ERROR
// 404" is still a ProfileRecord.
PullReply classifyPullReply(const QString &text)
{
    if (text == QLatin1String("NO_INTERNET_CONNECTION"))
        return PullReply::NoInternet;
    // A status text holding "ERROR" must not turn the whole record into a failure.
    if (profileOf(text))
        return PullReply::ProfileRecord;
    if (text.contains(QLatin1String("ERROR")))
        return PullReply::Error;
    if (text.contains(QLatin1String("INSERTED_TOVRA_GROUP_CHAT_INFO")))
        return PullReply::GroupChatInfoInserted;
    for (const char *word :
        { "NO_GROUP_DATA_FOUND", "INSERTED_TOVRA_GROUP_USER", "NO_GROUP_CHAT_INFO_FOUND" })
        if (text.contains(QLatin1String(word)))
            return PullReply::ProfileNext;
    return PullReply::Unknown;
}

// Part 0 is the word, parts 1 to 4 are name, address, user id and registration id; further parts
// are ignored. An empty name is accepted. An empty submittedEmail skips the address comparison.
std::optional<Identity> identityOf(const QString &reply, const QString &submittedEmail)
{
    const QStringList f = CaretCodec::split(reply);
    if (f.size() < 5)
        return std::nullopt;
    Identity id { f.at(1), f.at(2), f.at(3), f.at(4) };
    if (id.email.isEmpty() || id.userId.isEmpty() || id.registrationId.isEmpty())
        return std::nullopt;
    if (!submittedEmail.isEmpty() && id.email.compare(submittedEmail, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return id;
}

namespace {
// userAt and regAt must be 1 or 2, the two parts checked here for presence and content; another
// index could run past the list.
std::optional<std::pair<QString, QString>> twoIds(const QString &reply, int userAt, int regAt)
{
    const QStringList f = CaretCodec::split(reply);
    if (f.size() < 3 || f.at(1).isEmpty() || f.at(2).isEmpty())
        return std::nullopt;
    return std::pair { f.at(userAt), f.at(regAt) };
}
} // namespace

// Parts "word, r9, 17" come back as {17, r9}, so both id readers give the user id first.
std::optional<std::pair<QString, QString>> verificationIds(const QString &reply)
{
    return twoIds(reply, 2, 1);
}

std::optional<std::pair<QString, QString>> confirmedIds(const QString &reply)
{
    return twoIds(reply, 1, 2);
}

// Parts 0 and 2 are left out of the profile. A text without the separator splits into one part and
// gives none, which lets classifyPullReply() try this on any reply.
std::optional<Profile> profileOf(const QString &reply)
{
    const QStringList f = reply.split(ProfileSeparator);
    if (f.size() != ProfileFieldCount)
        return std::nullopt;
    return Profile { f.at(1), f.at(3), f.at(4), f.at(5), f.at(6), f.at(7) };
}

} // namespace AccountProtocol
