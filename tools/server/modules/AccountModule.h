#pragma once

#include "ServerModule.h"

#include <cstddef>

struct ServerUser;

// Sign-up with a mailed code, sign-in, password reset, the pulls that set up
// a signed-in install, the own profile and the Dropbox link report.
//
// Passwords are kept only as crypto_pwhash_str hashes. Codes are five digits,
// single use and void after five misses; a sign-up code lasts a week, a reset
// code an hour, and the new password may be saved only on the install that
// verified the reset code, within the hour. Dropbox tokens are never kept.
class AccountModule : public ServerModule
{
public:
    // The interactive crypto_pwhash limits.
    AccountModule();
    // Other limits (tests keep the hashing cheap); verifying reads the limits
    // from each stored hash, so hashes of either kind keep working.
    AccountModule(unsigned long long opsLimit, std::size_t memLimit);

    QString name() const override { return QStringLiteral("accounts"); }
    bool createSchema(SqliteConnection &db) override;
    bool handles(const ServerRequest &request) const override;
    ServerOutcome handle(const ServerRequest &request, ServerContext &context) override;

    // The reply words this module gives of its own (the rest are the app's).
    static constexpr QLatin1StringView RegistrationRecordWord { "REGISTERED_ACCOUNT" };
    static constexpr QLatin1StringView ProfileRecordWord { "USER_PROFILE_DATA" };
    static constexpr QLatin1StringView ProfileSavedWord { "PROFILE_INFO_SAVED" };
    static constexpr QLatin1StringView NoDropboxTokens { ",,," };

private:
    ServerOutcome firstVerification(const ServerRequest &request, ServerContext &context);
    ServerOutcome registerUser(const ServerRequest &request, ServerContext &context, bool old);
    ServerOutcome verifyCode(const ServerRequest &request, ServerContext &context);
    ServerOutcome verifyHavingCode(const ServerRequest &request, ServerContext &context);
    ServerOutcome signIn(const ServerRequest &request, ServerContext &context);
    ServerOutcome sendResetCode(const ServerRequest &request, ServerContext &context);
    ServerOutcome verifyResetCode(const ServerRequest &request, ServerContext &context);
    ServerOutcome saveNewPassword(const ServerRequest &request, ServerContext &context);
    ServerOutcome downloadData(
        const ServerRequest &request, ServerContext &context, bool withHistory);
    ServerOutcome profileData(const ServerRequest &request, ServerContext &context);
    ServerOutcome saveProfile(const ServerRequest &request, ServerContext &context);
    ServerOutcome dropboxLink(const ServerRequest &request, ServerContext &context);

    QString hashPassword(const QString &password) const;
    static bool passwordMatches(const ServerUser &user, const QString &password);

    unsigned long long m_opsLimit;
    std::size_t m_memLimit;
};
