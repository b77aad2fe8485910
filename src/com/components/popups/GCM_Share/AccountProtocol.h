#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <optional>

// The texts the account pop-up and the first-login pull exchange with the
// server through the push wrapper: the requests, and the fixed order in which
// a reply is tested against the reply words. The order is the protocol: an
// earlier substring test wins over a later word the same text contains.
//
// Typed values (names, e-mail addresses, passwords, codes) go through
// CaretCodec::userField(), so a "^" the user typed never splits a field.
namespace AccountProtocol {

// How long a request waits for its reply before the exchange gives the form
// back: the setting "server/replyTimeLimitSeconds", 60 by default.
inline constexpr QLatin1StringView ReplyTimeLimitSetting { "server/replyTimeLimitSeconds" };
int replyTimeLimitMs();

// --- Requests (through RegisterGCM unless said otherwise) ---
QString firstVerification(const QString &name, const QString &email, const QString &password);
// "REGISTER_OLD" when the address is the pending sign-up's, else "REGISTER_NEW".
QString registerAccount(const QString &name, const QString &email, const QString &password,
    const QString &pendingEmail);
QString verifyCode(const QString &code, const QString &email, const QString &password,
    const QString &registrationId, const QString &userId, const QString &deviceId);
QString verifyHavingCode(const QString &name, const QString &email, const QString &password,
    const QString &code, const QString &deviceId);
QString userSignIn(const QString &email, const QString &password, const QString &deviceId);
QString sendResetCode(const QString &email);
QString verifyResetCode(const QString &code, const QString &email);
QString saveNewPassword(const QString &password, const QString &email, const QString &deviceId);
QString downloadUserData(const QString &userId, const QString &email);
QString downloadRequestData(const QString &userId, const QString &email);
// Through GroupMessage.
QString getGroupChatData(const QString &userId, const QString &email, const QString &name,
    const QString &registrationId);
QString getGroupChatUsersData(const QString &userId, const QString &email, const QString &name,
    const QString &registrationId);
// Through SendMessage: the person-to-person layout, addressed to oneself.
QString profileRequest(const QString &userId, const QString &email, const QString &name,
    const QString &registrationId);

// --- Replies to the account handler, in the order they are tested ---
enum class AccountReply {
    NoInternet, // equals "NO_INTERNET_CONNECTION"
    ServiceNotAvailable, // contains "SERVICE_NOT_AVAILABLE"
    NoPlayServices, // equals "NO_GOOGLE_PLAY_SERVICES"
    UserAlreadyExists, // contains "USER_ALREADY_EXISTS"
    CodeOrPasswordRefused, // equals "CODE_NOT_CONFIRMED", "RESET_CODE_INCORRECT",
                           // "PASSWORD_RESET_ERROR"
    PasswordResetSuccessful, // contains
    ValidUserConfirmedHavingCode, // contains
    ValidUserConfirmed, // equals
    UserNotRegistered, // equals
    ResetCodeSent, // equals
    ResetCodeError, // equals
    ResetCodeVerified, // equals
    EmailIdAvailable, // contains
    SignInOk, // contains
    SetUpShareInfo, // equals
    SignInNotOk, // contains
    VerificationCodeSent, // contains
    Error, // contains "ERROR"
    RegistrationRecord, // none of the above, with four fields after the word
    Unknown, // none of the above and too short to be a record
};
AccountReply classifyAccountReply(const QString &text);

// --- Replies to the pull handler ---
enum class PullReply {
    NoInternet, // equals "NO_INTERNET_CONNECTION"
    ProfileRecord, // exactly eight "^@" fields: read before the "ERROR" test
    Error, // contains "ERROR"
    GroupChatInfoInserted, // contains "INSERTED_TOVRA_GROUP_CHAT_INFO"
    ProfileNext, // contains "NO_GROUP_DATA_FOUND", "INSERTED_TOVRA_GROUP_USER" or
                 // "NO_GROUP_CHAT_INFO_FOUND"
    Unknown, // none of them: ends the pull as a failure
};
PullReply classifyPullReply(const QString &text);

inline constexpr QLatin1StringView ProfileSeparator { "^@" };
inline constexpr qsizetype ProfileFieldCount = 8;

struct Identity
{
    QString name;
    QString email;
    QString userId;
    QString registrationId;
};

// The identity a reply carries, only when it is whole: the word's fields
// (name, e-mail, user id, registration id) present, the ids not empty, and,
// when submittedEmail is given, the reply's address the submitted one (any
// case). Else none: a reply never makes a half identity.
std::optional<Identity> identityOf(const QString &reply, const QString &submittedEmail = {});
// The ids of "VERIFICATION_CODE_SENT" (registration id first) and of
// "VALID_USER_CONFIRMED_HAVING_CODE" (user id first), as {userId, registrationId}.
std::optional<std::pair<QString, QString>> verificationIds(const QString &reply);
std::optional<std::pair<QString, QString>> confirmedIds(const QString &reply);
// The sixth field of "SIGN_IN_OK" and "PASSWORD_RESET_SUCCESSFUL" only holds
// its place: each device links its own Dropbox, so no token is read.

struct Profile
{
    QString name;
    QString status;
    QString dateOfBirth;
    QString phone;
    QString location;
    QString picture;
};
// The profile record of the pull; none unless it has exactly eight fields.
std::optional<Profile> profileOf(const QString &reply);

} // namespace AccountProtocol
