/*
 * Answers the account calls: sign-up, mailed codes, sign-in, password reset, the first data
 * download and profile changes. handles() accepts a request by its call and verb, and handle()
 * passes it to one method, which checks the fields, reads the install and user through the
 * directory and returns one outcome. Sign-up and reset share the AccountCodes table, where a code
 * goes from sent to verified or spent. A reset needs sendResetCode, verifyResetCode and
 * saveNewPassword in that order on one install. Signing in, confirming a sign-up and saving a
 * reset password end by binding the install to the user.
 */
#include "AccountModule.h"

#include "ServerDirectory.h"
#include "ServerFiles.h"
#include "ServerRows.h"
#include "native/AlertRowOps.h"
#include "sqlite/SqliteConnection.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <optional>
#include <sodium.h>

namespace {

// Words the account pop-up tests by substring, in its order; user text in an
// account reply must not hold one tested before the reply's own word.
const QStringList &accountWords()
{
    // The order matters, because accountWordsBefore() cuts the list at a reply's own word. A new
    // word belongs at the place where the pop-up tests it.
    static const QStringList words = { QStringLiteral("SERVICE_NOT_AVAILABLE"),
        QStringLiteral("USER_ALREADY_EXISTS"), QStringLiteral("PASSWORD_RESET_SUCCESSFUL"),
        QStringLiteral("VALID_USER_CONFIRMED_HAVING_CODE"), QStringLiteral("EMAIL_ID_AVAILABLE"),
        QStringLiteral("SIGN_IN_OK"), QStringLiteral("SIGN_IN_NOT_OK"),
        QStringLiteral("VERIFICATION_CODE_SENT"), QStringLiteral("ERROR") };
    return words;
}

QStringList accountWordsBefore(const QString &word)
{
    const QStringList &words = accountWords();
    const qsizetype at = words.indexOf(word);
    // The word itself is left out: "PASSWORD_RESET_SUCCESSFUL" is at index 2 and gives the two
    // words before it. A word that is not listed gives the whole list, the stricter choice.
    return at < 0 ? words : words.first(at);
}

// The login pull tests these before it reads the profile record.
const QStringList &pullWords()
{
    static const QStringList words = { QStringLiteral("ERROR"),
        QStringLiteral("INSERTED_TOVRA_GROUP_CHAT_INFO"), QStringLiteral("NO_GROUP_DATA_FOUND"),
        QStringLiteral("INSERTED_TOVRA_GROUP_USER"), QStringLiteral("NO_GROUP_CHAT_INFO_FOUND") };
    return words;
}

// Every word a screen's push router tests by substring. Most screens never
// test "FRIEND_PROFILE_CHANGED", so each of them comes earlier there.
const QStringList &pushWords()
{
    static const QStringList words = { QStringLiteral("LOCATION_REACHED"),
        QStringLiteral("LATEST_LOCATION_NAME"), QStringLiteral("GROUP_MESSAGE_NEW"),
        QStringLiteral("REFRESH_FILE_MESSAGE"), QStringLiteral("GROUP_MESSAGE_TAP"),
        QStringLiteral("GROUP_MESSAGE"), QStringLiteral("REFRESH_MESSAGE"),
        QStringLiteral("REFRESH_SHARED_NOTES"), QStringLiteral("REFRESH_CONTACTS_INVITATION"),
        QStringLiteral("REFRESH_CONTACT_UNFRIEND_SELF"), QStringLiteral("REFRESH_CONTACT_UNFRIEND"),
        QStringLiteral("REFRESH_CONTACTS"), QStringLiteral("CONTACT_REQUEST_ACCEPTED"),
        QStringLiteral("MESSAGE"), QStringLiteral("CONTACT_UNFRIEND"),
        QStringLiteral("RETRIEVE_SHARED_NOTE"), QStringLiteral("OPEN_GROUP"),
        QStringLiteral("REMOVE_FROM_GROUP"), QStringLiteral("ADDED_TO_GROUP"),
        QStringLiteral("GROUP_PROFILE_CHANGED"), QStringLiteral("GROUP_NAME_CHANGED"),
        QStringLiteral("FRIEND_PROFILE_CHANGED") };
    return words;
}

const QStringList &registerVerbs()
{
    // Each verb here needs its branch in handle(); without one it passes handles() and ends in the
    // error at the bottom.
    static const QStringList verbs
        = { QStringLiteral("FIRST_VERIFICATION"), QStringLiteral("REGISTER_NEW"),
              QStringLiteral("REGISTER_OLD"), QStringLiteral("VERIFY_CODE"),
              QStringLiteral("VERIFY_HAVING_CODE"), QStringLiteral("USER_SIGN_IN"),
              QStringLiteral("SEND_RESET_CODE"), QStringLiteral("VERIFY_RESET_CODE"),
              QStringLiteral("SAVE_NEW_PASSWORD"), QStringLiteral("DOWNLOAD_USER_DATA"),
              QStringLiteral("DOWNLOAD_REQUEST_DATA"), QStringLiteral("DROPBOX_LINK_DETAILS") };
    return verbs;
}

const QStringList &profileSaveTypes()
{
    // All four go to saveProfile(), which reads only the picture half of the word. Whether the
    // name changed is found by comparing it with the stored one.
    static const QStringList types = { QStringLiteral("PROFILE_INFO_CHANGED_PIC_TRUE_NAME_TRUE"),
        QStringLiteral("PROFILE_INFO_CHANGED_PIC_TRUE_NAME_FALSE"),
        QStringLiteral("PROFILE_INFO_CHANGED_PIC_FALSE_NAME_TRUE"),
        QStringLiteral("PROFILE_INFO_CHANGED_PIC_FALSE_NAME_FALSE") };
    return types;
}

// The text limits count UTF-16 units, as QString::size() does, except the password's, which is
// measured on the UTF-8 bytes that get hashed.
constexpr qsizetype MaxName = 100;
constexpr qsizetype MaxEmail = 254;
constexpr qsizetype MaxPasswordBytes = 1024;
constexpr qsizetype MaxStatus = 500;
constexpr qsizetype MaxShortField = 100; // date of birth, phone number
constexpr qsizetype MaxLocation = 300;
constexpr qsizetype MaxToken = 512;
// The fifth wrong entry brings Misses to 5, and from then on isLive() refuses even the right code.
constexpr int MaxMisses = 5;
// 604800 seconds. The sign-up mail promises "within a week", so the two must change together.
constexpr qint64 SignUpCodeSeconds = 7 * 24 * 3600;
// Used twice: from issue to verifying the code, then again from verifying to saving the password.
// A code verified 50 minutes after issue lets the password be saved until minute 110.
constexpr qint64 ResetCodeSeconds = 3600;

// Both words are stored as part of the table's key, so one address can have a sign-up code and a
// reset code at the same time. Changing a word would cut off the rows already stored under it.
const QLatin1StringView SignUpPurpose { "SIGN_UP" };
const QLatin1StringView ResetPurpose { "RESET" };

// The numbers are stored in the State column and must keep their meaning. A sign-up code goes
// straight from sent to spent; a reset code is verified in between.
enum CodeState { CodeSent = 0, CodeVerified = 1, CodeSpent = 2 };

QString lower(const QString &email)
{
    // One form for lookups, comparisons and new accounts, so that case or blanks at the ends do
    // not make a second account or miss a stored code.
    return email.trimmed().toLower();
}

bool validEmail(const QString &email)
{
    // The domain needs at least one dot and must end in two to four letters. Only registerUser()
    // asks for this form; the methods that look for an existing account do without it.
    static const QRegularExpression shape(
        QStringLiteral("^[A-Z0-9._%+-]+@(?:[A-Z0-9-]+\\.)+[A-Z]{2,4}$"),
        QRegularExpression::CaseInsensitiveOption);
    // The length is tested first, so the expression does not run on very long input.
    return email.size() <= MaxEmail && shape.match(email).hasMatch();
}

bool validPassword(const QString &password)
{
    // The password is not trimmed: blanks at its ends are part of it, here and in the hash.
    return !password.isEmpty() && password.toUtf8().size() <= MaxPasswordBytes;
}

QString stamp(const QDateTime &when)
{
    // UTC text ends in "Z", so codeOf() reads back the same moment and the ages do not depend on
    // the machine's time zone.
    return when.toUTC().toString(Qt::ISODateWithMs);
}

QString join(std::initializer_list<QString> fields)
{
    // Nothing is escaped here, so text a user wrote goes through ServerText::field before it is
    // joined.
    return QStringList(fields).join(u'^');
}

ServerOutcome reply(const QString &text)
{
    return ServerOutcome::replyWith(text);
}

struct CodeRow
{
    QString code;
    QString install; // the install that asked for it
    // Wrong entries since this code was issued; putCode() sets it back to 0.
    int misses = 0;
    int state = CodeSent;
    QDateTime issuedOn;
    // Stamped by each setCodeState() call, so on a spent code it holds the time of spending.
    QDateTime verifiedOn;
};

std::optional<CodeRow> codeOf(SqliteConnection &db, const QString &email, QLatin1StringView purpose)
{
    // A failed query and a missing row both give nullopt. isLive() refuses that, so a read failure
    // cannot let a code through.
    SqliteResult result;
    if (!db.run(QStringLiteral("SELECT Code, Install, Misses, State, IssuedOn, VerifiedOn "
                               "FROM AccountCodes WHERE Email = ? AND Purpose = ?"),
            { lower(email), QString(purpose) }, &result)
        || result.rows.isEmpty())
        return std::nullopt;
    const QVariantMap &row = result.rows.first();
    CodeRow c;
    c.code = row.value(QStringLiteral("Code")).toString();
    c.install = row.value(QStringLiteral("Install")).toString();
    c.misses = row.value(QStringLiteral("Misses")).toInt();
    c.state = row.value(QStringLiteral("State")).toInt();
    // Qt::ISODate also reads the milliseconds stamp() wrote. Text that cannot be parsed gives an
    // invalid time, which isLive() and saveNewPassword() refuse.
    c.issuedOn
        = QDateTime::fromString(row.value(QStringLiteral("IssuedOn")).toString(), Qt::ISODate);
    c.verifiedOn
        = QDateTime::fromString(row.value(QStringLiteral("VerifiedOn")).toString(), Qt::ISODate);
    return c;
}

// A code that may still be entered: not used, fewer than five misses, not old.
bool isLive(const std::optional<CodeRow> &c, const QDateTime &now, qint64 validSeconds)
{
    // The limit itself still counts: a sign-up code is live at 604800 seconds and dead at 604801.
    // Asking for CodeSent means a verified reset code cannot be entered a second time.
    return c && c->state == CodeSent && c->misses < MaxMisses && c->issuedOn.isValid()
        && c->issuedOn.secsTo(now) <= validSeconds;
}

QString newCode()
{
    // Evenly spread from 0 to 99999 and padded with zeros, so 42 becomes "00042". codeMatches()
    // accepts exactly five characters, so the padding is needed.
    return QStringLiteral("%1").arg(randombytes_uniform(100000), 5, 10, QChar(u'0'));
}

bool codeMatches(const QString &given, const QString &stored)
{
    const QByteArray a = given.trimmed().toLatin1();
    const QByteArray b = stored.toLatin1();
    // The sizes must be tested first, because sodium_memcmp reads five bytes from both sides. It
    // takes the same time wherever the codes differ, so timing does not tell how many digits were
    // right.
    return a.size() == 5 && b.size() == 5 && sodium_memcmp(a.constData(), b.constData(), 5) == 0;
}

bool putCode(SqliteConnection &db, const QString &email, QLatin1StringView purpose,
    const QString &code, const QString &install, const QDateTime &now)
{
    // The key holds one row per address and purpose, so a new code overwrites the old one, which
    // stops working at once. The misses go back to 0, the state to sent, and the code now belongs
    // to the install that asked last.
    return db.run(QStringLiteral("INSERT INTO AccountCodes (Email, Purpose, Code, Install, Misses, "
                                 "State, IssuedOn, VerifiedOn) VALUES (?, ?, ?, ?, 0, ?, ?, '') "
                                 "ON CONFLICT (Email, Purpose) DO UPDATE SET Code = excluded.Code, "
                                 "Install = excluded.Install, Misses = 0, State = excluded.State, "
                                 "IssuedOn = excluded.IssuedOn, VerifiedOn = ''"),
        { lower(email), QString(purpose), code, install, int(CodeSent), stamp(now) });
}

bool addMiss(SqliteConnection &db, const QString &email, QLatin1StringView purpose)
{
    // The count is raised inside the statement, with no read beforehand. Callers answer an error
    // when this fails, so an entry is not refused as counted when it was not.
    return db.run(
        QStringLiteral(
            "UPDATE AccountCodes SET Misses = Misses + 1 WHERE Email = ? AND Purpose = ?"),
        { lower(email), QString(purpose) });
}

bool setCodeState(SqliteConnection &db, const QString &email, QLatin1StringView purpose,
    CodeState state, const QDateTime &now)
{
    // An update that matches no row also succeeds in SQL, so changes() must confirm that exactly
    // one row was there to change.
    return db.run(QStringLiteral("UPDATE AccountCodes SET State = ?, VerifiedOn = ? "
                                 "WHERE Email = ? AND Purpose = ?"),
               { int(state), stamp(now), lower(email), QString(purpose) })
        && db.changes() == 1;
}

// "SIGN_IN_OK" and "PASSWORD_RESET_SUCCESSFUL": name, address, user id,
// registration id, then the Dropbox token field, which never holds tokens.
QString identityReply(const QString &word, const ServerUser &user, const QString &registration)
{
    // The name is cleared of the words tested before this reply's own: five for "SIGN_IN_OK", two
    // for "PASSWORD_RESET_SUCCESSFUL". Otherwise a user's name could make the pop-up take the
    // reply for another one.
    return join({ word, ServerText::field(user.name, accountWordsBefore(word)),
        ServerText::field(user.email), user.idText(), registration,
        QString(AccountModule::NoDropboxTokens) });
}

} // namespace

AccountModule::AccountModule()
    : AccountModule(crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
{
}

// The two limits set the time and memory each new hash costs. They are written into the hash
// string, so changing them leaves stored passwords valid.
AccountModule::AccountModule(unsigned long long opsLimit, std::size_t memLimit)
    : m_opsLimit(opsLimit)
    , m_memLimit(memLimit)
{
    // Safe to call more than once; the random codes and hashes need it.
    [[maybe_unused]] const int ready = sodium_init();
}

// IF NOT EXISTS lets this run on every start, but a column added here does not reach a table that
// exists already. The primary key is what the ON CONFLICT clause in putCode() relies on, and
// NOCASE makes addresses match whatever their case.
bool AccountModule::createSchema(SqliteConnection &db)
{
    // One code per address and purpose; asking again replaces it.
    return db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS AccountCodes ("
                                  " Email TEXT NOT NULL COLLATE NOCASE,"
                                  " Purpose TEXT NOT NULL,"
                                  " Code TEXT NOT NULL,"
                                  " Install TEXT NOT NULL,"
                                  " Misses INTEGER NOT NULL DEFAULT 0,"
                                  " State INTEGER NOT NULL DEFAULT 0,"
                                  " IssuedOn TEXT NOT NULL,"
                                  " VerifiedOn TEXT NOT NULL DEFAULT '',"
                                  " PRIMARY KEY (Email, Purpose));"));
}

bool AccountModule::handles(const ServerRequest &request) const
{
    // A verb counts only under its own call: "USER_SIGN_IN" inside "SendMessage" is turned down.
    const QString verb = request.verb();
    if (request.call == QLatin1String("Register"))
        return registerVerbs().contains(verb);
    if (request.call == QLatin1String("SendMessage"))
        return verb == QLatin1String("GET_USER_PROFILE_DATA") || profileSaveTypes().contains(verb);
    return false;
}

ServerOutcome AccountModule::handle(const ServerRequest &request, ServerContext &context)
{
    const QString verb = request.verb();
    // Any verb but the profile read goes to saveProfile(), which relies on handles() having let
    // through only the four save types.
    if (request.call == QLatin1String("SendMessage")) {
        if (verb == QLatin1String("GET_USER_PROFILE_DATA"))
            return profileData(request, context);
        return saveProfile(request, context);
    }
    if (verb == QLatin1String("FIRST_VERIFICATION"))
        return firstVerification(request, context);
    if (verb == QLatin1String("REGISTER_NEW"))
        return registerUser(request, context, false);
    if (verb == QLatin1String("REGISTER_OLD"))
        return registerUser(request, context, true);
    if (verb == QLatin1String("VERIFY_CODE"))
        return verifyCode(request, context);
    if (verb == QLatin1String("VERIFY_HAVING_CODE"))
        return verifyHavingCode(request, context);
    if (verb == QLatin1String("USER_SIGN_IN"))
        return signIn(request, context);
    if (verb == QLatin1String("SEND_RESET_CODE"))
        return sendResetCode(request, context);
    if (verb == QLatin1String("VERIFY_RESET_CODE"))
        return verifyResetCode(request, context);
    if (verb == QLatin1String("SAVE_NEW_PASSWORD"))
        return saveNewPassword(request, context);
    if (verb == QLatin1String("DOWNLOAD_USER_DATA"))
        return downloadData(request, context, true);
    if (verb == QLatin1String("DOWNLOAD_REQUEST_DATA"))
        return downloadData(request, context, false);
    if (verb == QLatin1String("DROPBOX_LINK_DETAILS"))
        return dropboxLink(request, context);
    // Reached only by a verb that handles() refuses or that has no branch above.
    return ServerOutcome::error();
}

QString AccountModule::hashPassword(const QString &password) const
{
    // Gives an empty string when hashing fails, for example for lack of memory, and callers must
    // test for that before they store it. A random salt goes into each hash, so the same password
    // gives a different string every time and only passwordMatches() can compare them.
    const QByteArray bytes = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, bytes.constData(), quint64(bytes.size()), m_opsLimit, m_memLimit)
        != 0)
        return {};
    return QString::fromLatin1(hash);
}

bool AccountModule::passwordMatches(const ServerUser &user, const QString &password)
{
    const QByteArray hash = user.passwordHash.toLatin1();
    const QByteArray bytes = password.toUtf8();
    // An empty hash or password matches nothing. The verify call takes the salt and the costs from
    // the stored string, so the limits of this object play no part.
    return !hash.isEmpty() && !bytes.isEmpty()
        && crypto_pwhash_str_verify(hash.constData(), bytes.constData(), quint64(bytes.size()))
        == 0;
}

// Also the buddy search's address check (the address in all three fields).
// The name is told only to a signed-in install; a pending sign-up is no user.
ServerOutcome AccountModule::firstVerification(const ServerRequest &request, ServerContext &context)
{
    const QString email = lower(request.field(2));
    if (email.isEmpty() || email.size() > MaxEmail)
        return ServerOutcome::error();
    const std::optional<ServerUser> user = context.directory().userByEmail(email);
    // An unconfirmed sign-up is answered like an unknown address, so the app can sign up again and
    // registerUser() takes over the pending row.
    if (!user || !user->confirmed)
        return reply(QStringLiteral("EMAIL_ID_AVAILABLE^NOT_FOUND"));
    if (!context.directory().sender(request.install, {}))
        return reply(QStringLiteral("USER_ALREADY_EXISTS^NOT_FOUND"));
    // Gives "SERVICE_NOT_AVAILABLE" alone, as the reply's word is second in the list.
    QStringList words = accountWordsBefore(QStringLiteral("USER_ALREADY_EXISTS"));
    words << QStringLiteral("EMAIL_ID_AVAILABLE"); // tested first by the buddy search
    return reply(QStringLiteral("USER_ALREADY_EXISTS^") + ServerText::field(user->name, words));
}

// "REGISTER_OLD": the app still holds a sign-up of this address, whose mail
// says the code was sent already; a live code is sent again, not replaced.
ServerOutcome AccountModule::registerUser(
    const ServerRequest &request, ServerContext &context, bool old)
{
    const QString name = request.field(1).trimmed();
    const QString email = lower(request.field(2));
    const QString password = request.field(3);
    // Form is checked before anything is looked up or hashed, so a malformed sign-up costs little
    // and leaves no row.
    if (name.isEmpty() || name.size() > MaxName || !validEmail(email) || !validPassword(password))
        return ServerOutcome::error();
    ServerDirectory &directory = context.directory();
    const std::optional<ServerInstall> install = directory.install(request.install);
    if (!install)
        return ServerOutcome::error();
    std::optional<ServerUser> user = directory.userByEmail(email);
    // A confirmed account ends here, so a sign-up cannot change its name or password. This also
    // comes before the costly hash.
    if (user && user->confirmed)
        return reply(QStringLiteral("USER_ALREADY_EXISTS^NOT_FOUND"));
    const QString hash = hashPassword(password);
    if (hash.isEmpty())
        return ServerOutcome::error();
    // A pending sign-up is taken over and the latest name and password win. The code methods check
    // the password too, so whoever enters the code must also know the password given last.
    if (user) {
        user->name = name;
        user->passwordHash = hash;
        if (!directory.updateUser(*user))
            return ServerOutcome::error();
    } else {
        // The user starts unconfirmed. An id of 0 or less counts as a failure; otherwise the row
        // is read back, since the reply needs its id text.
        const qint64 id = directory.addUser(name, email, hash, false);
        user = id > 0 ? directory.userById(id) : std::nullopt;
        if (!user)
            return ServerOutcome::error();
    }
    const std::optional<CodeRow> earlier = codeOf(context.db(), email, SignUpPurpose);
    // A kept code keeps its misses and its age: with three misses after six days, it has two tries
    // and one day left. "REGISTER_NEW", or a code no longer live, gets a new one with a full
    // count.
    const bool keep = old && isLive(earlier, context.now(), SignUpCodeSeconds);
    const QString code = keep ? earlier->code : newCode();
    if (!keep && !putCode(context.db(), email, SignUpPurpose, code, install->id, context.now()))
        return ServerOutcome::error();
    // Mailed only after the code is stored, so no one receives a code the table does not know.
    context.mail(email, QStringLiteral("Your Tovra sign-up code"),
        QStringLiteral("Your Tovra sign-up code is %1. Enter it in Tovra within a week.")
            .arg(code));
    // The app brings both ids back with the code, and verifyCode() compares them with this install
    // and this user.
    return reply(
        join({ QStringLiteral("VERIFICATION_CODE_SENT"), install->registration, user->idText() }));
}

// Fields: code, address, password, registration id, user id, device id.
ServerOutcome AccountModule::verifyCode(const ServerRequest &request, ServerContext &context)
{
    // The list above starts at index 1, so six entries are enough to reach the user id at index 5.
    // The device id after it is not read.
    if (request.fields.size() < 6)
        return ServerOutcome::error();
    const QString code = request.field(1);
    const QString email = lower(request.field(2));
    const QString password = request.field(3);
    ServerDirectory &directory = context.directory();
    const std::optional<ServerInstall> install = directory.install(request.install);
    const std::optional<ServerUser> user = directory.userById(request.field(5));
    // The ids are those this install was given for this address.
    if (!install || install->registration != request.field(4) || !user || user->email != email)
        return ServerOutcome::error();
    const QString refused = QStringLiteral("CODE_NOT_CONFIRMED");
    const std::optional<CodeRow> sent = codeOf(context.db(), email, SignUpPurpose);
    // A confirmed account and a dead code get the same answer as a wrong one, and no miss is
    // counted for them.
    if (user->confirmed || !isLive(sent, context.now(), SignUpCodeSeconds))
        return reply(refused);
    // A wrong password is a miss just like a wrong code, and the answer does not tell which it
    // was. The code is compared first, so the slow password check runs only when the code is
    // right.
    if (!codeMatches(code, sent->code) || !passwordMatches(*user, password))
        return addMiss(context.db(), email, SignUpPurpose) ? reply(refused)
                                                           : ServerOutcome::error();
    ServerUser confirmed = *user;
    confirmed.confirmed = true;
    // The chain stops at the first write that fails and the app gets an error. The code is spent
    // here, so it cannot be entered again.
    if (!directory.updateUser(confirmed)
        || !setCodeState(context.db(), email, SignUpPurpose, CodeSpent, context.now())
        || !directory.bindInstall(install->id, user->id))
        return ServerOutcome::error();
    return reply(QStringLiteral("VALID_USER_CONFIRMED"));
}

// Fields: pending name, address, password, code, device id. For an account
// confirmed already (elsewhere, or a reply that was lost) the password
// alone signs this install in and the registration record answers.
ServerOutcome AccountModule::verifyHavingCode(const ServerRequest &request, ServerContext &context)
{
    // Five entries reach the code at index 4; the device id is not read.
    if (request.fields.size() < 5)
        return ServerOutcome::error();
    const QString email = lower(request.field(2));
    const QString password = request.field(3);
    const QString code = request.field(4);
    ServerDirectory &directory = context.directory();
    const std::optional<ServerInstall> install = directory.install(request.install);
    if (!install || email.isEmpty() || email.size() > MaxEmail)
        return ServerOutcome::error();
    const std::optional<ServerUser> user = directory.userByEmail(email);
    if (!user)
        return reply(QStringLiteral("USER_NOT_REGISTERED"));
    const QString refused = QStringLiteral("CODE_NOT_CONFIRMED");
    if (user->confirmed) {
        // Only the form of the code is looked at, because the account is confirmed and its stored
        // code is no longer compared. The password decides.
        static const QRegularExpression fiveDigits(QStringLiteral("^[0-9]{5}$"));
        if (!fiveDigits.match(code.trimmed()).hasMatch() || !passwordMatches(*user, password))
            return reply(refused);
        if (!directory.bindInstall(install->id, user->id))
            return ServerOutcome::error();
        // The name is cleared of the whole word list here, not only of the part before one word as
        // in identityReply().
        return reply(
            join({ QString(RegistrationRecordWord), ServerText::field(user->name, accountWords()),
                ServerText::field(user->email), user->idText(), install->registration }));
    }
    const std::optional<CodeRow> sent = codeOf(context.db(), email, SignUpPurpose);
    // From here the account is still pending, and the same rules for lifetime, misses and password
    // apply as in verifyCode().
    if (!isLive(sent, context.now(), SignUpCodeSeconds))
        return reply(refused);
    if (!codeMatches(code, sent->code) || !passwordMatches(*user, password))
        return addMiss(context.db(), email, SignUpPurpose) ? reply(refused)
                                                           : ServerOutcome::error();
    ServerUser confirmed = *user;
    confirmed.confirmed = true;
    if (!directory.updateUser(confirmed)
        || !setCodeState(context.db(), email, SignUpPurpose, CodeSpent, context.now())
        || !directory.bindInstall(install->id, user->id))
        return ServerOutcome::error();
    // The user id comes first here, unlike "VERIFICATION_CODE_SENT".
    return reply(join({ QStringLiteral("VALID_USER_CONFIRMED_HAVING_CODE"), user->idText(),
        install->registration }));
}

// Fields: address, address, password, device id.
ServerOutcome AccountModule::signIn(const ServerRequest &request, ServerContext &context)
{
    const QString email = lower(request.field(1));
    const QString password = request.field(3);
    // Both copies of the address must agree after trimming and lowering; a difference is an error,
    // not a failed sign-in.
    if (email.isEmpty() || email.size() > MaxEmail || lower(request.field(2)) != email
        || !validPassword(password))
        return ServerOutcome::error();
    ServerDirectory &directory = context.directory();
    const std::optional<ServerInstall> install = directory.install(request.install);
    if (!install)
        return ServerOutcome::error();
    const std::optional<ServerUser> user = directory.userByEmail(email);
    // A pending sign-up is answered like an unknown address, before its password is looked at.
    // Signing in therefore needs a confirmed account.
    if (!user || !user->confirmed)
        return reply(QStringLiteral("USER_NOT_REGISTERED"));
    if (!passwordMatches(*user, password))
        return reply(QStringLiteral("SIGN_IN_NOT_OK"));
    // The install is bound only after the password matched, and "SIGN_IN_OK" is sent only when the
    // binding worked.
    if (!directory.bindInstall(install->id, user->id))
        return ServerOutcome::error();
    return reply(identityReply(QStringLiteral("SIGN_IN_OK"), *user, install->registration));
}

// Fields: the address three times. The code counts only on this install.
ServerOutcome AccountModule::sendResetCode(const ServerRequest &request, ServerContext &context)
{
    // Every error of this method carries this word in place of the default one.
    const QString failed = QStringLiteral("RESET_CODE_ERROR");
    const QString email = lower(request.field(1));
    if (email.isEmpty() || email.size() > MaxEmail || lower(request.field(2)) != email
        || lower(request.field(3)) != email)
        return ServerOutcome::error(failed);
    const std::optional<ServerInstall> install = context.directory().install(request.install);
    if (!install)
        return ServerOutcome::error(failed);
    const std::optional<ServerUser> user = context.directory().userByEmail(email);
    if (!user || !user->confirmed)
        return reply(QStringLiteral("USER_NOT_REGISTERED"));
    // A reset code is replaced on every request, unlike the "REGISTER_OLD" sign-up code. A code
    // verified but not yet used is lost too, and the new one must be verified first.
    const QString code = newCode();
    // The row takes install->id, which the next two steps compare with request.install. It is
    // stored before the mail goes out.
    if (!putCode(context.db(), email, ResetPurpose, code, install->id, context.now()))
        return ServerOutcome::error(failed);
    context.mail(email, QStringLiteral("Your Tovra password reset code"),
        QStringLiteral("Your Tovra password reset code is %1. Enter it in Tovra within an hour.")
            .arg(code));
    return reply(QStringLiteral("RESET_CODE_SENT"));
}

// Fields: code, address, code.
ServerOutcome AccountModule::verifyResetCode(const ServerRequest &request, ServerContext &context)
{
    const QString code = request.field(1);
    const QString email = lower(request.field(2));
    // The two copies of the code are compared as sent; codeMatches() trims only later. Four
    // entries reach the second copy at index 3.
    if (request.fields.size() < 4 || code != request.field(3) || email.isEmpty()
        || email.size() > MaxEmail)
        return ServerOutcome::error();
    const QString refused = QStringLiteral("RESET_CODE_INCORRECT");
    const std::optional<CodeRow> sent = codeOf(context.db(), email, ResetPurpose);
    if (!isLive(sent, context.now(), ResetCodeSeconds))
        return reply(refused);
    // The right code from another install is a miss as well, so five such tries use up the code
    // for the install that asked for it.
    if (sent->install != request.install || !codeMatches(code, sent->code))
        return addMiss(context.db(), email, ResetPurpose) ? reply(refused) : ServerOutcome::error();
    // This stamps VerifiedOn, which starts the hour saveNewPassword() allows. The state is no
    // longer CodeSent, so the same code cannot be verified twice.
    if (!setCodeState(context.db(), email, ResetPurpose, CodeVerified, context.now()))
        return ServerOutcome::error();
    return reply(QStringLiteral("RESET_CODE_VERIFIED"));
}

// Fields: new password, address, new password, device id. Only on the
// install that verified the reset code, within the hour, once.
ServerOutcome AccountModule::saveNewPassword(const ServerRequest &request, ServerContext &context)
{
    const QString failed = QStringLiteral("PASSWORD_RESET_ERROR");
    const QString password = request.field(1);
    const QString email = lower(request.field(2));
    if (!validPassword(password) || password != request.field(3) || email.isEmpty()
        || email.size() > MaxEmail)
        return ServerOutcome::error(failed);
    ServerDirectory &directory = context.directory();
    const std::optional<ServerInstall> install = directory.install(request.install);
    const std::optional<CodeRow> verified = codeOf(context.db(), email, ResetPurpose);
    // isLive() cannot be used here, since it wants a code still in state sent. The age is counted
    // from the verification, not from the issue, and a missing or unreadable time is refused.
    if (!install || !verified || verified->state != CodeVerified
        || verified->install != request.install || !verified->verifiedOn.isValid()
        || verified->verifiedOn.secsTo(context.now()) > ResetCodeSeconds)
        return ServerOutcome::error(failed);
    std::optional<ServerUser> user = directory.userByEmail(email);
    if (!user || !user->confirmed)
        return ServerOutcome::error(failed);
    user->passwordHash = hashPassword(password);
    // The empty hash must be caught before updateUser(), or a failed hashing would replace the
    // password with nothing. Spending the code makes a second save with it fail at the state check
    // above.
    if (user->passwordHash.isEmpty() || !directory.updateUser(*user)
        || !setCodeState(context.db(), email, ResetPurpose, CodeSpent, context.now())
        || !directory.bindInstall(install->id, user->id))
        return ServerOutcome::error(failed);
    return reply(
        identityReply(QStringLiteral("PASSWORD_RESET_SUCCESSFUL"), *user, install->registration));
}

// Fields: user id, address, address.
ServerOutcome AccountModule::downloadData(
    const ServerRequest &request, ServerContext &context, bool withHistory)
{
    // The claim holds address, user id and registration id, in that order. These requests bring no
    // registration id, so its place is nullopt.
    const std::optional<ServerUser> user = context.directory().sender(
        request.install, { request.field(2), request.field(1), std::nullopt });
    if (!user || lower(request.field(3)) != user->email)
        return ServerOutcome::error();
    // One list in a fixed order: contacts, requests, then the history if asked for.
    // "DOWNLOAD_REQUEST_DATA" leaves the history out.
    QJsonArray rows = ServerRows::contacts(context, user->id);
    for (const QJsonValue &row : ServerRows::requests(context, user->id))
        rows.append(row);
    if (withHistory) {
        for (const QJsonValue &row : ServerRows::history(context, user->id))
            rows.append(row);
    }
    return ServerOutcome::replyWith(QStringLiteral("SET_UP_SHARE_INFO"), rows);
}

// Fields: "0", address, name, address, user id, address, address,
// registration id, type. The record's fields are joined by "^@".
ServerOutcome AccountModule::profileData(const ServerRequest &request, ServerContext &context)
{
    // Nine entries, index 0 to 8, so the loop below cannot read past the end.
    if (request.fields.size() < 9)
        return ServerOutcome::error();
    const std::optional<ServerUser> user = context.directory().sender(
        request.install, { request.field(1), request.field(4), request.field(7) });
    if (!user)
        return ServerOutcome::error();
    // The other three copies of the address; the one at index 1 went into the sender claim above.
    for (const qsizetype i : { 3, 5, 6 }) {
        if (lower(request.field(i)) != user->email)
            return ServerOutcome::error();
    }
    const QStringList &words = pullWords();
    // The app finds the values by their place, so the order is fixed: the record word and seven
    // fields. An empty value keeps its place between two separators. Each field is cleared of the
    // pull's words, since any of them could hold one.
    const QStringList record = { QString(ProfileRecordWord), ServerText::field(user->name, words),
        ServerText::field(user->email, words), ServerText::field(user->status, words),
        ServerText::field(user->dateOfBirth, words), ServerText::field(user->phone, words),
        ServerText::field(user->location, words), ServerText::field(user->picture, words) };
    return reply(record.join(QStringLiteral("^@")));
}

// Fields: name, address, status, date of birth, phone number, location,
// picture name, registration id, type. An empty birth date, phone number,
// location or picture keeps the stored one, as the app keeps its own.
ServerOutcome AccountModule::saveProfile(const ServerRequest &request, ServerContext &context)
{
    // The fields are read by position from index 0, so with any other count a value could land in
    // the wrong one.
    if (request.fields.size() != 9)
        return ServerOutcome::error();
    ServerDirectory &directory = context.directory();
    const std::optional<ServerUser> user
        = directory.sender(request.install, { request.field(1), std::nullopt, request.field(7) });
    if (!user)
        return ServerOutcome::error();
    const QString name = request.field(0).trimmed();
    // The status is the one text here that is not trimmed, so blanks at its ends are stored.
    const QString status = request.field(2);
    const QString dateOfBirth = request.field(3).trimmed();
    const QString phone = request.field(4).trimmed();
    const QString location = request.field(5).trimmed();
    const QString picture = request.field(6).trimmed();
    const bool pictureUploaded = request.verb().contains(QLatin1String("_PIC_TRUE_"));
    if (name.isEmpty() || name.size() > MaxName || status.size() > MaxStatus
        || dateOfBirth.size() > MaxShortField || phone.size() > MaxShortField
        || location.size() > MaxLocation)
        return ServerOutcome::error();

    // Changes go into a copy, so the stored values stay at hand for the comparisons that decide
    // whether and whom to tell.
    ServerUser changed = *user;
    changed.name = name;
    // An empty status is stored as given, so a user can clear it. The four fields below keep their
    // old value when empty.
    changed.status = status;
    if (!dateOfBirth.isEmpty())
        changed.dateOfBirth = dateOfBirth;
    if (!phone.isEmpty())
        changed.phone = phone;
    if (!location.isEmpty())
        changed.location = location;
    if (pictureUploaded && picture.isEmpty())
        return ServerOutcome::error();
    // The check runs for every upload, even under the stored name, and for any new name. An
    // unchanged name without an upload skips it, so a missing file does not block a change of
    // status or phone.
    if (!picture.isEmpty() && (pictureUploaded || picture != user->picture)) {
        // A picture this user put in the picture folder, and nobody else's.
        const QString path = context.files().userPicturePath(picture);
        SqliteResult others;
        // The tests run from left to right: a usable path, a file that exists, then no other user
        // with that picture. One found row is enough to refuse, hence LIMIT 1, and a failed query
        // refuses too.
        if (path.isEmpty() || !QFileInfo(path).isFile()
            || !context.db().run(
                QStringLiteral("SELECT 1 FROM Users WHERE ProfilePic = ? AND UserID <> ? LIMIT 1"),
                { picture, user->id }, &others)
            || !others.rows.isEmpty())
            return ServerOutcome::error();
        changed.picture = picture;
    }

    ServerOutcome outcome = reply(QString(ProfileSavedWord));
    const bool same = changed.name == user->name && changed.status == user->status
        && changed.dateOfBirth == user->dateOfBirth && changed.phone == user->phone
        && changed.location == user->location && changed.picture == user->picture;
    // An upload under the same name goes on, since the file may hold a new picture that the others
    // have to load.
    if (same && !pictureUploaded)
        return outcome; // a repeat tells nobody again
    // The new profile is written before the pushes are built, so rows read for them come after the
    // change.
    if (!directory.updateUser(changed))
        return ServerOutcome::error();

    SqliteResult buddies;
    if (!context.db().run(QStringLiteral("SELECT FriendID FROM Buddies WHERE UserID = ? AND "
                                         "Status = 1 ORDER BY FriendID"),
            { user->id }, &buddies))
        return ServerOutcome::error();
    // One text serves the friends and the user's own installs. The name is cleared of every push
    // word, or a screen could take it for another kind of push.
    const QString text = join({ QStringLiteral("FRIEND_PROFILE_CHANGED"),
        ServerText::field(changed.email), ServerText::field(changed.name, pushWords()) });
    for (const QVariantMap &row : buddies.rows) {
        ServerPush push;
        push.user = row.value(QStringLiteral("FriendID")).toLongLong();
        push.text = text;
        // The contact row is built for each friend separately: the friend is its owner and this
        // user the contact.
        push.rows = ServerRows::contact(context, push.user, user->id);
        // The buddy's chats list names the partner from the history rows.
        if (changed.name != user->name)
            push.rows.append(AlertRowOps::update(QStringLiteral("ShareHistory"),
                { { QStringLiteral("FriendsEmailID"), changed.email } },
                { { QStringLiteral("FriendsName"), changed.name } }));
        outcome.pushes.append(push);
    }
    // The user's other installs take the new name as their own.
    ServerPush own;
    // The saving install is left out because it has the reply. This push carries the text alone,
    // without rows.
    own.user = user->id;
    own.exceptInstall = request.install;
    own.text = text;
    outcome.pushes.append(own);
    return outcome;
}

// Fields: user id, address, the four tokens joined by ";". The tokens are
// checked for form and dropped: this server keeps none.
ServerOutcome AccountModule::dropboxLink(const ServerRequest &request, ServerContext &context)
{
    const std::optional<ServerUser> user = context.directory().sender(
        request.install, { request.field(2), request.field(1), std::nullopt });
    if (!user)
        return ServerOutcome::error();
    // split() keeps empty parts: "a;b;;d" gives four and is refused below for its empty third,
    // while "a;b;c" gives three and is refused here.
    const QStringList tokens = request.field(3).split(u';');
    if (tokens.size() != 4)
        return ServerOutcome::error();
    for (const QString &token : tokens) {
        if (token.isEmpty() || token.size() > MaxToken)
            return ServerOutcome::error();
    }
    // The reply and the push hold only their words, so no token leaves this method. The push tells
    // the user's other installs that the link was made.
    ServerOutcome outcome = reply(QStringLiteral("DROPBOX_DETAILS_UPDATED"));
    ServerPush linked;
    linked.user = user->id;
    linked.exceptInstall = request.install;
    linked.text = QStringLiteral("DROPBOX_LINKED");
    outcome.pushes.append(linked);
    return outcome;
}
