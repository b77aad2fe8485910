/*
 * Drives an AccountModule through the test server with caret-separated request texts and checks
 * the reply, the pushes, the rollback flag and what the database then holds. The fixture's helpers
 * build sign-ups, read codes out of the mails and look up installs, while two free functions sort
 * a reply as its reader would, first match winning. Time is the fixture's own clock, which tests
 * move forward to age codes. Within a test the requests share one database, so their order
 * matters: a sign-up or reset code has to be mailed before it can be checked, and a reset password
 * can be saved after its code was verified.
 */
#include "modules/AccountModule.h"

#include "ServerModuleFixture.h"
#include "caret/CaretCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Two of these addresses are used for users signed in through the fixture; the third belongs to
// the user who goes through the mailed sign-up.
const QString Ann = QStringLiteral("ann@example.org");
const QString Bob = QStringLiteral("bob@example.org");
const QString Zoe = QStringLiteral("zoe@example.org");

// The account pop-up's reply tests in their order: the row a reply lands on.
int accountRow(const QString &reply)
{
    // One test in the list. The position in the list is the row number, counted from 1, so moving
    // an entry changes the numbers the tests expect.
    struct Test
    {
        // True looks for the word anywhere in the reply, which suits replies with fields behind
        // the word; false wants the whole reply to equal it.
        bool contains;
        // Alternatives for the same row: one match is enough.
        QStringList words;
    };
    // Order decides between overlapping words. RESET_CODE_ERROR is met at row 11, before the
    // search for ERROR at row 18 could claim it. A name holding an earlier row's word would also
    // pull a reply to that row.
    static const QList<Test> tests = {
        { false, { QStringLiteral("NO_INTERNET_CONNECTION") } },
        { true, { QStringLiteral("SERVICE_NOT_AVAILABLE") } },
        { false, { QStringLiteral("NO_GOOGLE_PLAY_SERVICES") } },
        { true, { QStringLiteral("USER_ALREADY_EXISTS") } },
        { false,
            { QStringLiteral("CODE_NOT_CONFIRMED"), QStringLiteral("RESET_CODE_INCORRECT"),
                QStringLiteral("PASSWORD_RESET_ERROR") } },
        { true, { QStringLiteral("PASSWORD_RESET_SUCCESSFUL") } },
        { true, { QStringLiteral("VALID_USER_CONFIRMED_HAVING_CODE") } },
        { false, { QStringLiteral("VALID_USER_CONFIRMED") } },
        { false, { QStringLiteral("USER_NOT_REGISTERED") } },
        { false, { QStringLiteral("RESET_CODE_SENT") } },
        { false, { QStringLiteral("RESET_CODE_ERROR") } },
        { false, { QStringLiteral("RESET_CODE_VERIFIED") } },
        { true, { QStringLiteral("EMAIL_ID_AVAILABLE") } },
        { true, { QStringLiteral("SIGN_IN_OK") } },
        { false, { QStringLiteral("SET_UP_SHARE_INFO") } },
        { true, { QStringLiteral("SIGN_IN_NOT_OK") } },
        { true, { QStringLiteral("VERIFICATION_CODE_SENT") } },
        { true, { QStringLiteral("ERROR") } },
    };
    for (qsizetype i = 0; i < tests.size(); ++i) {
        for (const QString &word : tests.at(i).words) {
            // SIGN_IN_OK with its fields fails the thirteen tests before it and matches at index
            // 13, so 14 is returned, unless one of its fields holds a word that an earlier test
            // searches for.
            if (tests.at(i).contains ? reply.contains(word) : reply == word)
                return int(i + 1);
        }
    }
    // Reached when no word matched. The record is recognised by elimination, so a stray ERROR
    // inside one of its fields would give 18 instead.
    return 19; // the registration record
}

// The login pull's tests: 5 is the profile record.
int pullRow(const QString &reply)
{
    // Compared as a whole, unlike the tests below, which search inside the reply.
    if (reply == QLatin1String("NO_INTERNET_CONNECTION"))
        return 1;
    // Searched before the group words, so ERROR anywhere in the text, even in a user's status,
    // would count as a failed pull.
    if (reply.contains(QLatin1String("ERROR")))
        return 2;
    // Has a row of its own, apart from the three words below that share row 4.
    if (reply.contains(QLatin1String("INSERTED_TOVRA_GROUP_CHAT_INFO")))
        return 3;
    // Each of these ends in the same row, so their order among themselves makes no difference.
    for (const char *word :
        { "NO_GROUP_DATA_FOUND", "INSERTED_TOVRA_GROUP_USER", "NO_GROUP_CHAT_INFO_FOUND" }) {
        if (reply.contains(QLatin1String(word)))
            return 4;
    }
    // The profile record is what remains after the other tests, so its user text must not contain
    // their words.
    return 5;
}

// What a reader sees of a reply field: word joiners are invisible.
QString seen(QString field)
{
    // The field is taken by value because remove() edits the string in place. Removing U+2060 lets
    // a test compare what is displayed even where joiners were put inside words to stop them from
    // matching.
    return field.remove(QChar(0x2060));
}

// Fixture for the account tests: installs the module and offers shorthands for requests, directory
// lookups, mailed codes and friendships.
class AccountModuleTest : public ServerModuleFixture
{
protected:
    void SetUp() override
    {
        ServerModuleFixture::SetUp();
        // The smallest libsodium cost settings keep each password hash quick; these tests hash
        // passwords many times.
        useModule(new AccountModule(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN));
    }

    // Gives back the whole outcome, so a caller can check pushes and rollback as well as the
    // reply.
    ServerOutcome reg(const QString &install, const QString &text)
    {
        return send(install, QStringLiteral("Register"), text);
    }

    // The install must be known to the directory, since the lookup result is dereferenced without
    // a test.
    QString registrationOf(const QString &install)
    {
        return directory().install(install)->registration;
    }

    // 0 means that nobody is signed in on the install. The install itself must exist.
    qint64 boundUser(const QString &install) { return directory().install(install)->user; }

    // The code of the last mail, which must go to the address.
    QString mailedCode(const QString &to)
    {
        EXPECT_FALSE(mails.isEmpty());
        // EXPECT_FALSE records the failure but goes on, so this return keeps last() from being
        // called on an empty list.
        if (mails.isEmpty())
            return {};
        EXPECT_EQ(mails.last().to, to);
        // The word boundaries demand exactly five digits standing alone: 12345 matches, while
        // 123456 does not yield its first five. Being static, the pattern is built once.
        static const QRegularExpression digits(QStringLiteral("\\b([0-9]{5})\\b"));
        const auto match = digits.match(mails.last().body);
        EXPECT_TRUE(match.hasMatch()) << mails.last().body.toStdString();
        // The first group is the code. Without a match this is an empty string, and the test has
        // already failed above.
        return match.captured(1);
    }

    // What a later VERIFY_CODE has to present: the install that signed up, its registration, the
    // id of the unconfirmed user and the mailed code.
    struct Pending
    {
        QString install, registration, userId, code;
    };

    // REGISTER_NEW for Zoe (password "pa55") on a new install.
    Pending pendingZoe(const QString &name = QStringLiteral("Zoe"))
    {
        // Sends a real sign-up and collects the result, so the helper itself checks that the reply
        // has three fields and that the registration in it belongs to the asking install.
        Pending p;
        p.install = newInstall();
        p.registration = registrationOf(p.install);
        const QStringList reply
            = reg(p.install, QStringLiteral("REGISTER_NEW^%1^%2^pa55").arg(name, Zoe))
                  .reply.split(u'^');
        // This check does not stop the helper, so the fields are read with value(), which gives an
        // empty string for a missing index where at() would be out of range.
        EXPECT_EQ(reply.size(), 3);
        EXPECT_EQ(reply.value(0), QStringLiteral("VERIFICATION_CODE_SENT"));
        EXPECT_EQ(reply.value(1), p.registration);
        p.userId = reply.value(2);
        // Read straight after the request, while the sign-up's mail is still the last one.
        p.code = mailedCode(Zoe);
        return p;
    }

    QString verifyCode(const Pending &p, const QString &code, const QString &password = "pa55")
    {
        // Registration and user id come from the pending sign-up while code and password are the
        // caller's, so a test can spoil one of them at a time. The request goes out from the
        // install that signed up.
        return reg(p.install,
            QStringLiteral("VERIFY_CODE^%1^%2^%3^%4^%5^dev")
                .arg(code, Zoe, password, p.registration, p.userId))
            .reply;
    }

    // Any value anywhere in the server database that contains the text.
    bool databaseHolds(const QString &text)
    {
        // Walks the tables listed in sqlite_master rather than a fixed set, so a table added later
        // is searched too. It is used to show that passwords and tokens were not stored in
        // readable form.
        SqliteResult tables;
        EXPECT_TRUE(m_db.run(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), {}, &tables));
        for (const QVariantMap &table : tables.rows) {
            SqliteResult rows;
            const QString name = table.value(QStringLiteral("name")).toString();
            // A table name cannot be bound as a parameter, so it is put into the statement in
            // double quotes.
            EXPECT_TRUE(m_db.run(QStringLiteral("SELECT * FROM \"%1\"").arg(name), {}, &rows));
            for (const QVariantMap &row : rows.rows) {
                for (const QVariant &v : row) {
                    // A substring test on the value's text form, so a secret stored inside a
                    // longer text is found as well.
                    if (v.toString().contains(text))
                        return true;
                }
            }
        }
        return false;
    }

    // Writes the friendship straight into the table, without any request. Status 1 makes active
    // buddies; the profile test uses 2 for an ended friendship.
    void befriend(const Person &a, const Person &b, int status = 1)
    {
        // A friendship is two rows, one from each side, and both get the same status. A failed
        // ASSERT leaves this helper but not the calling test.
        for (const auto &[from, to] : { std::pair(a, b), std::pair(b, a) }) {
            ASSERT_TRUE(m_db.run(QStringLiteral("INSERT INTO Buddies (UserID, FriendID, Status, "
                                                "AddedOn, ChangedOn) VALUES (?, ?, ?, '', '')"),
                { from.user.id, to.user.id, status }));
        }
    }

    QString profileRequest(const Person &p)
    {
        // The address fills four places and the type comes ninth. The name is encoded first,
        // because a raw caret in it would add a field and move the type out of its place.
        return QStringLiteral("0^%1^%2^%1^%3^%1^%1^%4^GET_USER_PROFILE_DATA")
            .arg(p.user.email, CaretCodec::userField(p.user.name), p.user.idText(), p.registration);
    }
};

} // namespace

// Rows run in order on one server; "{fresh}" is a new install per row.
TEST_F(AccountModuleTest, RequestTextsGetTheirExactReplies)
{
    // The one lasting user of the table. Rows marked "ann" come from this signed-in install; the
    // others come from installs where nobody is signed in.
    const Person ann = signedIn(QStringLiteral("Ann"), Ann);
    struct Case
    {
        const char *from; // "ann" or "fresh"
        const char *call;
        const char *text;
        // The exact expected reply, with the same placeholders as the request text.
        const char *reply;
    };
    // Several rows lean on earlier ones. The profile is asked for before and after a status is
    // saved, so the second record shows "Out". The new address has no account until its
    // REGISTER_NEW near the end, and the two rows after that show that the pending user still
    // counts as unregistered.
    const Case cases[] = {
        { "fresh", "Register", "FIRST_VERIFICATION^Zed^zed@example.org^pw",
            "EMAIL_ID_AVAILABLE^NOT_FOUND" },
        { "ann", "Register", "FIRST_VERIFICATION^bob@x.org^bob@x.org^bob@x.org",
            "EMAIL_ID_AVAILABLE^NOT_FOUND" },
        { "ann", "Register", "FIRST_VERIFICATION^ann@example.org^ANN@example.org^ann@example.org",
            "USER_ALREADY_EXISTS^Ann" },
        { "fresh", "Register", "FIRST_VERIFICATION^Ann^ann@example.org^pw",
            "USER_ALREADY_EXISTS^NOT_FOUND" },
        { "fresh", "Register", "FIRST_VERIFICATION", "ERROR" },
        { "fresh", "Register", "REGISTER_NEW^Ann Two^Ann@Example.org^pw",
            "USER_ALREADY_EXISTS^NOT_FOUND" },
        { "fresh", "Register", "REGISTER_NEW^ ^zed@example.org^pw", "ERROR" },
        { "fresh", "Register", "REGISTER_OLD^Zed^not-an-address^pw", "ERROR" },
        { "fresh", "Register", "REGISTER_NEW^Zed^zed@example.org^", "ERROR" },
        { "fresh", "Register", "USER_SIGN_IN^Ann@Example.org^ann@example.org^secret^dev",
            "SIGN_IN_OK^Ann^ann@example.org^{ann}^{fresh}^,,," },
        { "fresh", "Register", "USER_SIGN_IN^ann@example.org^ann@example.org^Secret^dev",
            "SIGN_IN_NOT_OK" },
        { "fresh", "Register", "USER_SIGN_IN^zed@example.org^zed@example.org^secret^dev",
            "USER_NOT_REGISTERED" },
        { "fresh", "Register", "USER_SIGN_IN^ann@example.org^bob@example.org^secret^dev", "ERROR" },
        { "fresh", "Register", "SEND_RESET_CODE^zed@example.org^zed@example.org^zed@example.org",
            "USER_NOT_REGISTERED" },
        { "fresh", "Register", "SEND_RESET_CODE^ann@example.org^ann@example.org^ann@example.org",
            "RESET_CODE_SENT" },
        { "fresh", "Register", "SEND_RESET_CODE^^^", "RESET_CODE_ERROR" },
        { "fresh", "Register", "VERIFY_RESET_CODE^12345^zed@example.org^12345",
            "RESET_CODE_INCORRECT" },
        { "fresh", "Register", "VERIFY_RESET_CODE^12345^ann@example.org^54321", "ERROR" },
        { "fresh", "Register", "SAVE_NEW_PASSWORD^new^ann@example.org^new^dev",
            "PASSWORD_RESET_ERROR" },
        { "fresh", "Register", "VERIFY_CODE^12345^zed@example.org^pw^{fresh}^999^dev", "ERROR" },
        { "fresh", "Register", "VERIFY_HAVING_CODE^Zed^zed@example.org^pw^12345^dev",
            "USER_NOT_REGISTERED" },
        { "fresh", "Register", "VERIFY_HAVING_CODE^Ann^ann@example.org^secret^12345^dev",
            "REGISTERED_ACCOUNT^Ann^ann@example.org^{ann}^{fresh}" },
        { "fresh", "Register", "VERIFY_HAVING_CODE^Ann^ann@example.org^wrong^12345^dev",
            "CODE_NOT_CONFIRMED" },
        { "ann", "Register", "DOWNLOAD_USER_DATA^{ann}^ann@example.org^ann@example.org",
            "SET_UP_SHARE_INFO" },
        { "ann", "Register", "DOWNLOAD_REQUEST_DATA^{ann}^ann@example.org^ann@example.org",
            "SET_UP_SHARE_INFO" },
        { "fresh", "Register", "DOWNLOAD_USER_DATA^{ann}^ann@example.org^ann@example.org",
            "ERROR" },
        { "ann", "SendMessage",
            "0^ann@example.org^Ann^ann@example.org^{ann}^ann@example.org^ann@example.org^{annReg}"
            "^GET_USER_PROFILE_DATA",
            "USER_PROFILE_DATA^@Ann^@ann@example.org^@^@^@^@^@" },
        { "ann", "SendMessage",
            "Ann^ann@example.org^Out^^^^^{annReg}^PROFILE_INFO_CHANGED_PIC_FALSE_NAME_FALSE",
            "PROFILE_INFO_SAVED" },
        { "ann", "SendMessage",
            "0^ann@example.org^Ann^ann@example.org^{ann}^ann@example.org^ann@example.org^{annReg}"
            "^GET_USER_PROFILE_DATA",
            "USER_PROFILE_DATA^@Ann^@ann@example.org^@Out^@^@^@^@" },
        { "ann", "Register", "DROPBOX_LINK_DETAILS^{ann}^ann@example.org^rk;rs;ak;as",
            "DROPBOX_DETAILS_UPDATED" },
        { "ann", "Register", "DROPBOX_LINK_DETAILS^{ann}^ann@example.org^rk;rs;ak", "ERROR" },
        { "fresh", "Register", "REGISTER_NEW^Zed^Zed@Example.org^pw",
            "VERIFICATION_CODE_SENT^{fresh}^{zed}" },
        // A pending sign-up is no user yet.
        { "ann", "Register", "FIRST_VERIFICATION^zed@example.org^zed@example.org^zed@example.org",
            "EMAIL_ID_AVAILABLE^NOT_FOUND" },
        { "fresh", "Register", "USER_SIGN_IN^zed@example.org^zed@example.org^pw^dev",
            "USER_NOT_REGISTERED" },
    };
    for (const Case &c : cases) {
        const bool fresh = qstrcmp(c.from, "fresh") == 0;
        // An install signed in by one row is thus not met again by a later "fresh" row.
        const QString install = fresh ? newInstall() : ann.install;
        // Fills the placeholders in requests and expected replies alike. The closing brace belongs
        // to the search text, so {ann} does not match the start of {annReg}.
        auto expand = [&](QString text) {
            // Looked up on each call because this user comes into being partway through the table.
            // Until then {zed} becomes an empty string.
            const auto zed = directory().userByEmail(QStringLiteral("zed@example.org"));
            return text.replace(QLatin1String("{ann}"), ann.user.idText())
                .replace(QLatin1String("{annReg}"), ann.registration)
                .replace(QLatin1String("{fresh}"), registrationOf(install))
                .replace(QLatin1String("{zed}"), zed ? zed->idText() : QString());
        };
        const ServerOutcome outcome
            = send(install, QString::fromLatin1(c.call), expand(QString::fromLatin1(c.text)));
        // The expected text is expanded after the request has run, so {zed} can name the user that
        // this very request created. The rollback check below covers each reply with ERROR in it,
        // RESET_CODE_ERROR and PASSWORD_RESET_ERROR too. CODE_NOT_CONFIRMED and
        // RESET_CODE_INCORRECT do not roll back, which is what lets a miss be counted.
        EXPECT_EQ(outcome.reply, expand(QString::fromLatin1(c.reply))) << c.text;
        // Refusals keep nothing.
        EXPECT_EQ(outcome.rollback, outcome.reply.contains(QLatin1String("ERROR"))) << c.text;
    }
}

TEST_F(AccountModuleTest, TakesOnlyItsOwnVerbsOnTheirOwnCalls)
{
    // Asks the module whether it would take a request, without running it. The same verb can be
    // taken on one call and declined on another.
    struct Case
    {
        const char *call;
        const char *text;
        bool taken;
    };
    // On Register the verb is the first field; on SendMessage the type is the ninth. In the last
    // row the extra caret makes ten fields, so the type lands in tenth place and the request is
    // declined.
    const Case cases[] = {
        { "Register", "USER_SIGN_IN^a^a^p^d", true },
        { "Register", "DROPBOX_LINK_DETAILS^1^a^k", true },
        { "GroupMessage", "USER_SIGN_IN^a^a^p^d", false },
        { "GroupMessage", "GET_GROUP_CHAT_DATA^1^a^n^r", false },
        { "Register", "APP_LAUNCH_INFO^d^x^0", false },
        { "Register", "DOWNLOAD", false },
        { "Register", "GET_USER_PROFILE_DATA", false },
        { "SendMessage", "0^a^n^a^1^a^a^r^GET_USER_PROFILE_DATA", true },
        { "SendMessage", "n^a^s^^^^^r^PROFILE_INFO_CHANGED_PIC_TRUE_NAME_FALSE", true },
        { "SendMessage", "0^a^n^b^1^hi^0^r^TEXT", false },
        // A "^" in the status moves the type out of its place.
        { "SendMessage", "n^a^s^x^^^^^r^PROFILE_INFO_CHANGED_PIC_FALSE_NAME_FALSE", false },
    };
    for (const Case &c : cases) {
        // Parsing is left to ServerRequest, so the module sees the fields as it would for a
        // request sent by an install.
        const ServerRequest request = ServerRequest::of(
            QStringLiteral("i"), QString::fromLatin1(c.call), QString::fromLatin1(c.text));
        EXPECT_EQ(m_module->handles(request), c.taken) << c.call << " " << c.text;
    }
}

TEST_F(AccountModuleTest, SignUpConfirmsTheUserAndSignsTheInstallIn)
{
    // The whole path on one install: availability, sign-up, code, confirmation, and then a sign-in
    // from a second install.
    const QString install = newInstall();
    EXPECT_EQ(reg(install, QStringLiteral("FIRST_VERIFICATION^Zoe^%1^pa55").arg(Zoe)).reply,
        QStringLiteral("EMAIL_ID_AVAILABLE^NOT_FOUND"));
    const QStringList sent
        = reg(install, QStringLiteral("REGISTER_NEW^Zoe^%1^pa55").arg(Zoe)).reply.split(u'^');
    // An ASSERT, because the fields are read with at() and a shorter reply would be out of range.
    ASSERT_EQ(sent.size(), 3);
    const QString userId = sent.at(2);
    EXPECT_EQ(sent.at(1), registrationOf(install));
    const QString code = mailedCode(Zoe);
    ASSERT_EQ(mails.size(), 1);
    // The mail carries the code but must not repeat the password.
    EXPECT_FALSE(mails.last().body.contains(QLatin1String("pa55")));

    // Unconfirmed: no user to sign in as, nobody signed in here.
    const auto pending = directory().userByEmail(Zoe);
    // Must hold before the result is dereferenced below.
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->idText(), userId);
    EXPECT_FALSE(pending->confirmed);
    // The user row exists before confirmation and already holds the password as an Argon2 hash, so
    // VERIFY_CODE can be checked against it.
    EXPECT_TRUE(pending->passwordHash.startsWith(QLatin1String("$argon2")));
    EXPECT_EQ(boundUser(install), 0);
    // The password is right, yet an unconfirmed user is answered like an unknown one.
    EXPECT_EQ(reg(newInstall(), QStringLiteral("USER_SIGN_IN^%1^%1^pa55^dev").arg(Zoe)).reply,
        QStringLiteral("USER_NOT_REGISTERED"));

    EXPECT_EQ(reg(install,
                  QStringLiteral("VERIFY_CODE^%1^%2^pa55^%3^%4^dev")
                      .arg(code, Zoe, registrationOf(install), userId))
                  .reply,
        QStringLiteral("VALID_USER_CONFIRMED"));
    // One accepted code does two things: it confirms the user and binds the install that sent it.
    EXPECT_TRUE(directory().userByEmail(Zoe)->confirmed);
    EXPECT_EQ(QString::number(boundUser(install)), userId);
    // The data request names the user and is accepted now that the install is bound to that user.
    EXPECT_EQ(reg(install, QStringLiteral("DOWNLOAD_REQUEST_DATA^%1^%2^%2").arg(userId, Zoe)).reply,
        QStringLiteral("SET_UP_SHARE_INFO"));

    const QString second = newInstall();
    // Signing in needs no code once the user is confirmed, and the reply carries the second
    // install's own registration.
    EXPECT_EQ(reg(second, QStringLiteral("USER_SIGN_IN^%1^%1^pa55^dev").arg(Zoe)).reply,
        QStringLiteral("SIGN_IN_OK^Zoe^%1^%2^%3^,,,").arg(Zoe, userId, registrationOf(second)));
    // The signing-up install and this one. The earlier refused sign-in left its install unbound,
    // or there would be three.
    EXPECT_EQ(directory().installsOf(userId.toLongLong()).size(), 2);
    // Checked at the end, after sign-up, confirmation and sign-in have each handled the password.
    EXPECT_FALSE(databaseHolds(QStringLiteral("pa55")));
}

TEST_F(AccountModuleTest, CodeReceivedEarlierConfirmsAndLaterGivesTheRecord)
{
    // VERIFY_HAVING_CODE has two outcomes depending on the user's state: a pending user is
    // confirmed by code and password, while a confirmed one is signed in by password and gets the
    // record.
    const Pending p = pendingZoe();
    // The pop-up was closed; the code is entered later with the pending sign-up.
    EXPECT_EQ(
        reg(p.install, QStringLiteral("VERIFY_HAVING_CODE^Zoe^%1^pa55^%2^dev").arg(Zoe, p.code))
            .reply,
        QStringLiteral("VALID_USER_CONFIRMED_HAVING_CODE^%1^%2").arg(p.userId, p.registration));
    EXPECT_EQ(QString::number(boundUser(p.install)), p.userId);

    // Confirmed already: the password signs another install in.
    const QString other = newInstall();
    // The code is already spent here, so the right password alone earns the record.
    EXPECT_EQ(
        reg(other, QStringLiteral("VERIFY_HAVING_CODE^Zoe^%1^pa55^%2^dev").arg(Zoe, p.code)).reply,
        QStringLiteral("REGISTERED_ACCOUNT^Zoe^%1^%2^%3")
            .arg(Zoe, p.userId, registrationOf(other)));
    EXPECT_EQ(QString::number(boundUser(other)), p.userId);
    // The record has no row of its own, so this makes sure that none of the listed words occurs in
    // it.
    EXPECT_EQ(accountRow(QStringLiteral("REGISTERED_ACCOUNT^Zoe^%1^1^r").arg(Zoe)), 19);

    const QString stranger = newInstall();
    // Same request with a wrong password: the code does not make up for it, and the install stays
    // unbound.
    EXPECT_EQ(
        reg(stranger, QStringLiteral("VERIFY_HAVING_CODE^Zoe^%1^guess^%2^dev").arg(Zoe, p.code))
            .reply,
        QStringLiteral("CODE_NOT_CONFIRMED"));
    EXPECT_EQ(boundUser(stranger), 0);
}

TEST_F(AccountModuleTest, RegisterOldSendsTheLiveCodeAgainAndRegisterNewReplacesIt)
{
    // The install, registration and user id from this first sign-up stay valid throughout, since
    // signing up again reuses the same pending user.
    const Pending p = pendingZoe();
    EXPECT_EQ(reg(p.install, QStringLiteral("REGISTER_OLD^Zoe^%1^pa55").arg(Zoe)).reply,
        QStringLiteral("VERIFICATION_CODE_SENT^%1^%2").arg(p.registration, p.userId));
    EXPECT_EQ(mailedCode(Zoe), p.code);
    QString fresh = p.code;
    // A new five-digit code can happen to equal the old one. Repeating until it differs keeps the
    // check that the old code is refused from failing by chance.
    while (fresh == p.code) {
        reg(p.install, QStringLiteral("REGISTER_NEW^Zoe Z^%1^pa66").arg(Zoe));
        fresh = mailedCode(Zoe);
    }
    // The latest sign-up's name and password count; one user all along.
    EXPECT_EQ(verifyCode(p, p.code, QStringLiteral("pa66")), QStringLiteral("CODE_NOT_CONFIRMED"));
    // The old code and the old password are each refused once. Two misses stay below the limit of
    // five, so the right pair is still accepted next.
    EXPECT_EQ(verifyCode(p, fresh, QStringLiteral("pa55")), QStringLiteral("CODE_NOT_CONFIRMED"));
    EXPECT_EQ(verifyCode(p, fresh, QStringLiteral("pa66")), QStringLiteral("VALID_USER_CONFIRMED"));
    EXPECT_EQ(directory().userByEmail(Zoe)->name, QStringLiteral("Zoe Z"));
    EXPECT_EQ(directory().userByEmail(Zoe)->idText(), p.userId);
}

TEST_F(AccountModuleTest, SignUpCodesAreSingleUseAndVoidAfterFiveMisses)
{
    struct Case
    {
        // Wrong attempts made before the right one.
        int misses;
        // How far the clock moves between the mail and the final attempt.
        qint64 ageSeconds;
        bool accepted;
    };
    // Four misses still leave the code usable and the fifth voids it. The last row has no misses
    // but is eight days old, 691200 seconds, which is past the code's life.
    const Case cases[] = {
        { 0, 0, true },
        { 4, 0, true },
        { 5, 0, false },
        { 0, 8 * 24 * 3600, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.misses);
        // Kept so that the aged row does not shift the time for the rows after it.
        const QDateTime start = m_now;
        const Pending p = pendingZoe();
        // Picked to differ from the real code, which might itself be 00000.
        const QString wrongCode
            = p.code == QLatin1String("00000") ? QStringLiteral("11111") : QStringLiteral("00000");
        for (int i = 0; i < c.misses; ++i) {
            // A wrong password misses as a wrong code does.
            const bool wrongPassword = i % 2 == 0;
            // Attempts alternate, starting with a wrong password: five misses are three wrong
            // passwords and two wrong codes. If one kind were not counted, the code would still be
            // live after the fifth.
            EXPECT_EQ(verifyCode(p, wrongPassword ? p.code : wrongCode,
                          wrongPassword ? QStringLiteral("nope") : QStringLiteral("pa55")),
                QStringLiteral("CODE_NOT_CONFIRMED"));
        }
        m_now = m_now.addSecs(c.ageSeconds);
        // The right code with the right password, so the answer depends on the misses and the age.
        EXPECT_EQ(verifyCode(p, p.code),
            c.accepted ? QStringLiteral("VALID_USER_CONFIRMED")
                       : QStringLiteral("CODE_NOT_CONFIRMED"));
        if (c.accepted) {
            // Used once; a repeat confirms nothing again.
            EXPECT_EQ(verifyCode(p, p.code), QStringLiteral("CODE_NOT_CONFIRMED"));
        } else {
            // A void code leaves the user pending, neither confirmed nor removed, so the sign-up
            // can go on with a further code.
            EXPECT_FALSE(directory().userByEmail(Zoe)->confirmed);
            // Asking again brings a code that works.
            reg(p.install, QStringLiteral("REGISTER_OLD^Zoe^%1^pa55").arg(Zoe));
            EXPECT_EQ(verifyCode(p, mailedCode(Zoe)), QStringLiteral("VALID_USER_CONFIRMED"));
        }
        // Each row needs an address without an account; a confirmed user left behind would turn
        // the next sign-up into USER_ALREADY_EXISTS.
        ASSERT_TRUE(m_db.exec(QStringLiteral("DELETE FROM Users; DELETE FROM AccountCodes;")));
        m_now = start;
    }
}

TEST_F(AccountModuleTest, ResetSavesThePasswordOnlyWhereTheCodeWasVerified)
{
    const Person ann = signedIn(QStringLiteral("Ann"), Ann);
    // The install that asks for the reset. The second one knows the same code but did not ask for
    // it.
    const QString lost = newInstall();
    const QString other = newInstall();
    // The code goes into the request twice, before and after the address; the request table shows
    // that two differing copies are refused with ERROR.
    auto verify = [&](const QString &install, const QString &code) {
        return reg(install, QStringLiteral("VERIFY_RESET_CODE^%1^%2^%1").arg(code, Ann)).reply;
    };
    // Takes both copies of the new password separately so that a mismatch can be sent.
    auto save = [&](const QString &install, const QString &a, const QString &b) {
        return reg(install, QStringLiteral("SAVE_NEW_PASSWORD^%1^%2^%3^dev").arg(a, Ann, b)).reply;
    };
    EXPECT_EQ(reg(lost, QStringLiteral("SEND_RESET_CODE^%1^%1^%1").arg(Ann)).reply,
        QStringLiteral("RESET_CODE_SENT"));
    const QString code = mailedCode(Ann);
    // The code has been mailed but not verified yet, so nothing may be saved.
    EXPECT_EQ(save(lost, QStringLiteral("n3w"), QStringLiteral("n3w")),
        QStringLiteral("PASSWORD_RESET_ERROR"));
    // The right code from the wrong install reads the same as a wrong code.
    EXPECT_EQ(verify(other, code), QStringLiteral("RESET_CODE_INCORRECT"));
    EXPECT_EQ(verify(lost, code), QStringLiteral("RESET_CODE_VERIFIED"));
    // Verification belongs to the install that did it, so it does not let this one save.
    EXPECT_EQ(save(other, QStringLiteral("n3w"), QStringLiteral("n3w")),
        QStringLiteral("PASSWORD_RESET_ERROR"));
    // Two different passwords are refused, but the verification survives: the matching save below
    // succeeds without verifying again.
    EXPECT_EQ(save(lost, QStringLiteral("n3w"), QStringLiteral("n3x")),
        QStringLiteral("PASSWORD_RESET_ERROR"));
    EXPECT_EQ(boundUser(lost), 0);
    // Saving also signs the install in, so the reply carries the same account fields as a sign-in.
    EXPECT_EQ(save(lost, QStringLiteral("n3w"), QStringLiteral("n3w")),
        QStringLiteral("PASSWORD_RESET_SUCCESSFUL^Ann^%1^%2^%3^,,,")
            .arg(Ann, ann.user.idText(), registrationOf(lost)));
    EXPECT_EQ(boundUser(lost), ann.user.id);

    // Once only; the code is spent.
    EXPECT_EQ(save(lost, QStringLiteral("n4w"), QStringLiteral("n4w")),
        QStringLiteral("PASSWORD_RESET_ERROR"));
    EXPECT_EQ(verify(lost, code), QStringLiteral("RESET_CODE_INCORRECT"));
    // The old password has stopped working, and the new one signs in on the next check.
    EXPECT_EQ(reg(other, QStringLiteral("USER_SIGN_IN^%1^%1^secret^dev").arg(Ann)).reply,
        QStringLiteral("SIGN_IN_NOT_OK"));
    EXPECT_EQ(
        accountRow(reg(other, QStringLiteral("USER_SIGN_IN^%1^%1^n3w^dev").arg(Ann)).reply), 14);
    EXPECT_FALSE(databaseHolds(QStringLiteral("n3w")));
}

TEST_F(AccountModuleTest, ResetCodesVoidAfterFiveMissesAndExpire)
{
    // The account and the install are shared by the rows below, so a row that resets the password
    // changes it for the following ones.
    signedIn(QStringLiteral("Ann"), Ann);
    const QString install = newInstall();
    struct Case
    {
        int misses;
        // Seconds between the mailing of the code and its verification.
        qint64 beforeVerify;
        // Seconds between a successful verification and the save.
        qint64 beforeSave;
        const char *verified;
        // Just the first field of the reply, since a successful save adds account fields.
        const char *saved;
    };
    // Four misses pass and five void the code. Two hours, 7200 seconds, is too long both before
    // the verification and between it and the save, so a verified code does not stay usable for
    // good.
    const Case cases[] = {
        { 4, 0, 0, "RESET_CODE_VERIFIED", "PASSWORD_RESET_SUCCESSFUL" },
        { 5, 0, 0, "RESET_CODE_INCORRECT", "PASSWORD_RESET_ERROR" },
        { 0, 2 * 3600, 0, "RESET_CODE_INCORRECT", "PASSWORD_RESET_ERROR" },
        { 0, 0, 2 * 3600, "RESET_CODE_VERIFIED", "PASSWORD_RESET_ERROR" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.misses);
        // Each row asks for a new code, and the count starts again with it: the last row verifies
        // although an earlier row used up five misses.
        reg(install, QStringLiteral("SEND_RESET_CODE^%1^%1^%1").arg(Ann));
        const QString code = mailedCode(Ann);
        const QString wrong
            = code == QLatin1String("99999") ? QStringLiteral("11111") : QStringLiteral("99999");
        for (int i = 0; i < c.misses; ++i) {
            EXPECT_EQ(
                reg(install, QStringLiteral("VERIFY_RESET_CODE^%1^%2^%1").arg(wrong, Ann)).reply,
                QStringLiteral("RESET_CODE_INCORRECT"));
        }
        // The clock is not set back between rows; ages count from the code mailed in the same row,
        // so the sum does not matter.
        m_now = m_now.addSecs(c.beforeVerify);
        EXPECT_EQ(reg(install, QStringLiteral("VERIFY_RESET_CODE^%1^%2^%1").arg(code, Ann)).reply,
            QLatin1String(c.verified));
        m_now = m_now.addSecs(c.beforeSave);
        EXPECT_EQ(reg(install, QStringLiteral("SAVE_NEW_PASSWORD^pw^%1^pw^dev").arg(Ann))
                      .reply.split(u'^')
                      .first(),
            QLatin1String(c.saved));
    }
}

TEST_F(AccountModuleTest, RequestsNamingAnotherUserAreRefusedAndStoreNothing)
{
    const Person ann = signedIn(QStringLiteral("Ann"), Ann);
    const Person bob = signedIn(QStringLiteral("Bob"), Bob);
    // Has a valid registration but no signed-in user.
    const QString nobody = newInstall();
    const Pending zoe = pendingZoe();
    struct Case
    {
        QString install;
        QString call;
        QString text;
    };
    // A complete name and status change with two open places, the address and the registration, so
    // the rows can combine one user's address with another install's registration.
    const QString save
        = QStringLiteral("Mallory^%1^Hacked^^^^^%2^PROFILE_INFO_CHANGED_PIC_FALSE_NAME_TRUE");
    // The rows go beyond plainly foreign requests. Some mix a user's own id with another's
    // address, or differ in just one of the repeated addresses, so checking a single field would
    // let them through. Others pair the right install with a wrong registration.
    const QList<Case> cases = {
        { bob.install, "Register",
            QStringLiteral("DOWNLOAD_USER_DATA^%1^%2^%2").arg(ann.user.idText(), Ann) },
        { nobody, "Register",
            QStringLiteral("DOWNLOAD_REQUEST_DATA^%1^%2^%2").arg(ann.user.idText(), Ann) },
        { bob.install, "Register",
            QStringLiteral("DOWNLOAD_USER_DATA^%1^%2^%2").arg(bob.user.idText(), Ann) },
        { bob.install, "Register",
            QStringLiteral("DOWNLOAD_USER_DATA^%1^%2^%3").arg(bob.user.idText(), Bob, Ann) },
        { bob.install, "SendMessage", profileRequest(ann) },
        { ann.install, "SendMessage",
            QStringLiteral("0^%1^Ann^%2^%3^%1^%1^%4^GET_USER_PROFILE_DATA")
                .arg(Ann, Bob, ann.user.idText(), ann.registration) },
        { bob.install, "SendMessage", save.arg(Ann, ann.registration) },
        { ann.install, "SendMessage", save.arg(Ann, bob.registration) },
        { nobody, "SendMessage", save.arg(Ann, registrationOf(nobody)) },
        { bob.install, "Register",
            QStringLiteral("DROPBOX_LINK_DETAILS^%1^%2^a;b;c;d").arg(ann.user.idText(), Ann) },
        // Zoe's pending sign-up, confirmed from an install it was not given to.
        { nobody, "Register",
            QStringLiteral("VERIFY_CODE^%1^%2^pa55^%3^%4^dev")
                .arg(zoe.code, Zoe, zoe.registration, zoe.userId) },
    };
    // Each refusal must undo its work and also send nothing, neither pushes nor rows for the
    // asking install.
    for (const Case &c : cases) {
        const ServerOutcome outcome = send(c.install, c.call, c.text);
        EXPECT_EQ(outcome.reply, QStringLiteral("ERROR")) << c.text.toStdString();
        EXPECT_TRUE(outcome.rollback);
        EXPECT_TRUE(outcome.pushes.isEmpty());
        EXPECT_TRUE(outcome.rows.isEmpty());
    }
    // Looks at the stored users after the whole list, since a reply of ERROR does not show by
    // itself that nothing was written.
    EXPECT_EQ(directory().userByEmail(Ann)->name, QStringLiteral("Ann"));
    EXPECT_EQ(directory().userByEmail(Ann)->status, QString());
    EXPECT_FALSE(directory().userByEmail(Zoe)->confirmed);
    EXPECT_EQ(boundUser(nobody), 0);
}

TEST_F(AccountModuleTest, ProfileSaveTellsActiveBuddiesAndOwnOtherInstalls)
{
    const Person ann = signedIn(QStringLiteral("Ann"), Ann);
    const Person bob = signedIn(QStringLiteral("Bob"), Bob);
    const Person cat = signedIn(QStringLiteral("Cat"), QStringLiteral("cat@example.org"));
    // Signed in but nobody's buddy. The count of two pushes below shows that this user is not
    // told.
    signedIn(QStringLiteral("Dan"), QStringLiteral("dan@example.org"));
    befriend(ann, bob);
    befriend(ann, cat, 2); // unfriended
    const QString picture = files().userPicturePath(QStringLiteral("ann.jpg"));
    // The picture has to be a real file in the picture folder before a profile may name it, so the
    // folder and a small file are made first.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(picture).path()));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("jpeg");
    // Closing writes the contents out before the file is copied further down.
    file.close();

    // The seven profile fields come from the caller in this order: name, address, status, birth
    // date, phone, location, picture. The registration and the type make nine.
    auto saveAs = [&](const QString &fields, const char *type) {
        return send(ann.install, QStringLiteral("SendMessage"),
            QStringLiteral("%1^%2^%3").arg(fields, ann.registration, QLatin1String(type)));
    };
    const ServerOutcome saved
        = saveAs(QStringLiteral("Ann B^%1^Busy^03/04/1990^+1 - 555^Paris^ann.jpg").arg(Ann),
            "PROFILE_INFO_CHANGED_PIC_TRUE_NAME_TRUE");
    EXPECT_EQ(saved.reply, QStringLiteral("PROFILE_INFO_SAVED"));
    const QString pushed = QStringLiteral("FRIEND_PROFILE_CHANGED^%1^Ann B").arg(Ann);
    // One for the active buddy and one for the user's own installs; the ended friendship brings
    // none. An ASSERT, since both are then read by index.
    ASSERT_EQ(saved.pushes.size(), 2);
    EXPECT_EQ(saved.pushes.at(0).user, bob.user.id);
    EXPECT_EQ(saved.pushes.at(0).text, pushed);
    EXPECT_EQ(saved.pushes.at(1).user, ann.user.id);
    // The push is addressed to the user but leaves out the install that saved, which has its
    // answer already.
    EXPECT_EQ(saved.pushes.at(1).exceptInstall, ann.install);
    EXPECT_EQ(saved.pushes.at(1).text, pushed);

    // Empty birth date, phone, location and picture keep the stored ones;
    // saving the same again tells nobody.
    const ServerOutcome again = saveAs(
        QStringLiteral("Ann B^%1^Busy^^^^").arg(Ann), "PROFILE_INFO_CHANGED_PIC_FALSE_NAME_FALSE");
    EXPECT_EQ(again.reply, QStringLiteral("PROFILE_INFO_SAVED"));
    EXPECT_TRUE(again.pushes.isEmpty());
    // Reads the stored profile back: the four fields sent empty still have their first values.
    EXPECT_EQ(send(ann.install, QStringLiteral("SendMessage"), profileRequest(ann)).reply,
        QStringLiteral("USER_PROFILE_DATA^@Ann B^@%1^@Busy^@03/04/1990^@+1 - 555^@Paris^@ann.jpg")
            .arg(Ann));

    // Pictures must be plain names of files in the picture folder, and not
    // another user's picture.
    ServerUser bobUser = *directory().userById(bob.user.id);
    bobUser.picture = QStringLiteral("bob.jpg");
    ASSERT_TRUE(directory().updateUser(bobUser));
    QFile::copy(picture, files().userPicturePath(QStringLiteral("bob.jpg")));
    // Three different reasons for a refusal: no such file, a path leading out of the folder, and
    // another user's picture.
    for (const char *name : { "missing.jpg", "../ann.jpg", "bob.jpg" }) {
        const ServerOutcome refused
            = saveAs(QStringLiteral("Ann^%1^Busy^^^^%2").arg(Ann, QLatin1String(name)),
                "PROFILE_INFO_CHANGED_PIC_TRUE_NAME_TRUE");
        EXPECT_EQ(refused.reply, QStringLiteral("ERROR")) << name;
    }
    // An empty name is not a request to keep the old one, unlike the empty fields after the
    // status.
    EXPECT_EQ(
        saveAs(QStringLiteral("^%1^Busy^^^^").arg(Ann), "PROFILE_INFO_CHANGED_PIC_FALSE_NAME_TRUE")
            .reply,
        QStringLiteral("ERROR"));
    // The refused saves carried the name "Ann" or none, so the stored name shows that nothing of
    // them was kept.
    EXPECT_EQ(directory().userById(ann.user.id)->picture, QStringLiteral("ann.jpg"));
    EXPECT_EQ(directory().userById(ann.user.id)->name, QStringLiteral("Ann B"));
}

// A buddy's chats list names Ann from his history rows, so a new name
// reaches them too; a save that keeps the name leaves them alone.
TEST_F(AccountModuleTest, ANewNameRenamesThePartnerInTheBuddysHistory)
{
    const Person ann = signedIn(QStringLiteral("Ann"), Ann);
    const Person bob = signedIn(QStringLiteral("Bob"), Bob);
    befriend(ann, bob);
    auto saveAs = [&](const QString &fields, const char *type) {
        return send(ann.install, QStringLiteral("SendMessage"),
            QStringLiteral("%1^%2^%3").arg(fields, ann.registration, QLatin1String(type)));
    };
    // Picks the ShareHistory rows out of a push, which may carry rows for other tables too.
    auto renames = [](const ServerPush &push) {
        QList<QJsonObject> out;
        for (const QJsonValue &row : push.rows)
            if (row[QStringLiteral("table")] == QStringLiteral("ShareHistory"))
                out << row.toObject();
        return out;
    };

    const ServerOutcome renamed = saveAs(
        QStringLiteral("Ann B^%1^Busy^^^^").arg(Ann), "PROFILE_INFO_CHANGED_PIC_FALSE_NAME_TRUE");
    // Buddy first, own installs second, as in the profile test; the checks below rely on that
    // order.
    ASSERT_EQ(renamed.pushes.size(), 2);
    ASSERT_EQ(renamed.pushes.at(0).user, bob.user.id);
    const QList<QJsonObject> toBob = renames(renamed.pushes.at(0));
    ASSERT_EQ(toBob.size(), 1);
    // Compares the whole object, so an additional condition or value would fail. The row is found
    // by the partner's address, which stays the same when the name changes.
    EXPECT_EQ(toBob.first(),
        QJsonObject({ { QStringLiteral("op"), QStringLiteral("update") },
            { QStringLiteral("table"), QStringLiteral("ShareHistory") },
            { QStringLiteral("where"), QJsonObject({ { QStringLiteral("FriendsEmailID"), Ann } }) },
            { QStringLiteral("values"),
                QJsonObject({ { QStringLiteral("FriendsName"), QStringLiteral("Ann B") } }) } }));
    // Ann's own other installs hold no history with herself.
    EXPECT_TRUE(renames(renamed.pushes.at(1)).isEmpty());

    // The status goes from Busy to Away, so there is still something to tell and pushes are sent.
    // Only then does the empty list show that an unchanged name adds no history row.
    const ServerOutcome sameName = saveAs(
        QStringLiteral("Ann B^%1^Away^^^^").arg(Ann), "PROFILE_INFO_CHANGED_PIC_FALSE_NAME_FALSE");
    ASSERT_EQ(sameName.pushes.size(), 2);
    EXPECT_TRUE(renames(sameName.pushes.at(0)).isEmpty());
}

TEST_F(AccountModuleTest, DropboxLinkIsAnsweredAndItsTokensDropped)
{
    const Person ann = signedIn(QStringLiteral("Ann"), Ann);
    // A second install of the same user, the kind that the push below is meant for.
    const QString tablet = newInstall();
    ASSERT_TRUE(directory().bindInstall(tablet, ann.user.id));
    const ServerOutcome linked = reg(ann.install,
        QStringLiteral("DROPBOX_LINK_DETAILS^%1^%2^reqKeyX1;reqSecretX2;accKeyX3;accSecretX4")
            .arg(ann.user.idText(), Ann));
    EXPECT_EQ(linked.reply, QStringLiteral("DROPBOX_DETAILS_UPDATED"));
    // A single push without the tokens: its text is just the word, addressed to the user and
    // skipping the install that linked.
    ASSERT_EQ(linked.pushes.size(), 1);
    EXPECT_EQ(linked.pushes.first().text, QStringLiteral("DROPBOX_LINKED"));
    EXPECT_EQ(linked.pushes.first().user, ann.user.id);
    EXPECT_EQ(linked.pushes.first().exceptInstall, ann.install);
    // Each of the four parts is searched for separately, so storing even one of them would be
    // noticed.
    for (const char *token : { "reqKeyX1", "reqSecretX2", "accKeyX3", "accSecretX4" })
        EXPECT_FALSE(databaseHolds(QLatin1String(token))) << token;
    // A sign-in after the linking still ends in the bare commas, so the tokens are not handed out
    // there either.
    EXPECT_TRUE(reg(newInstall(), QStringLiteral("USER_SIGN_IN^%1^%1^secret^dev").arg(Ann))
                    .reply.endsWith(QLatin1String("^,,,")));
}

// User text cannot split a reply field or make the reply read as another.
TEST_F(AccountModuleTest, HostileNamesKeepEachReplyReadingAsItself)
{
    // The name holds a caret, which would split a field, and words that the reply tests search
    // for.
    const QString name = QStringLiteral(
        "Eve^ERROR SIGN_IN_OK PASSWORD_RESET_SUCCESSFUL USER_ALREADY_EXISTS EMAIL_ID_AVAILABLE");
    // What a reader should see: the caret turned into the similar U+02C6, all else unchanged.
    const QString shown = QString(name).replace(u'^', QChar(0x02C6));
    const Person eve = signedIn(name, Ann);

    const QStringList signIn
        = reg(newInstall(), QStringLiteral("USER_SIGN_IN^%1^%1^secret^dev").arg(Ann))
              .reply.split(u'^');
    // The word, name, address, id, registration and closing field. A raw caret from the name would
    // make it seven.
    ASSERT_EQ(signIn.size(), 6);
    // USER_ALREADY_EXISTS and PASSWORD_RESET_SUCCESSFUL are tested at rows 4 and 6, before
    // SIGN_IN_OK at 14. Landing on 14 shows that the words inside the name no longer match.
    EXPECT_EQ(accountRow(signIn.join(u'^')), 14);
    EXPECT_EQ(seen(signIn.at(1)), shown);
    EXPECT_EQ(signIn.at(5), QStringLiteral(",,,"));

    const QString record
        = reg(newInstall(), QStringLiteral("VERIFY_HAVING_CODE^x^%1^secret^12345^d").arg(Ann))
              .reply;
    EXPECT_EQ(record.split(u'^').size(), 5);
    // The hardest reply to keep apart, since one matching word in the name, ERROR at row 18
    // included, would keep it from falling through to 19.
    EXPECT_EQ(accountRow(record), 19);
    EXPECT_EQ(seen(record.split(u'^').at(1)), shown);

    const QString exists
        = reg(eve.install, QStringLiteral("FIRST_VERIFICATION^%1^%1^%1").arg(Ann)).reply;
    EXPECT_EQ(accountRow(exists), 4);
    EXPECT_FALSE(exists.contains(QLatin1String("EMAIL_ID_AVAILABLE"))); // the buddy search's first
    EXPECT_EQ(seen(exists.split(u'^').at(1)), shown);

    // The profile record's status must not read as a failure of the pull.
    ServerUser user = *directory().userById(eve.user.id);
    // Aims at three things at once: ERROR for row 2 of the pull, "^@" for the record's own
    // separator, and a group word for row 4.
    user.status = QStringLiteral("ERROR^@INSERTED_TOVRA_GROUP_USER");
    ASSERT_TRUE(directory().updateUser(user));
    const QString profile
        = send(eve.install, QStringLiteral("SendMessage"), profileRequest(eve)).reply;
    EXPECT_EQ(pullRow(profile), 5);
    const QStringList fields = profile.split(QStringLiteral("^@"));
    // The leading word and seven profile fields. An unchanged "^@" in the status would make nine.
    ASSERT_EQ(fields.size(), 8);
    EXPECT_EQ(seen(fields.at(3)), QString(user.status).replace(u'^', QChar(0x02C6)));

    // A pushed name that reads as a message push would open the wrong chat.
    Person bob = signedIn(QStringLiteral("Bob"), Bob);
    // Without a buddy there would be no push to look at first.
    befriend(eve, bob);
    const ServerOutcome saved = send(eve.install, QStringLiteral("SendMessage"),
        QStringLiteral("MESSAGE OPEN_GROUP CONTACT_UNFRIEND^%1^^^^^^%2^"
                       "PROFILE_INFO_CHANGED_PIC_FALSE_NAME_TRUE")
            .arg(Ann, eve.registration));
    ASSERT_EQ(saved.reply, QStringLiteral("PROFILE_INFO_SAVED"));
    ASSERT_FALSE(saved.pushes.isEmpty());
    const QString push = saved.pushes.first().text;
    // The type, the address and the name, with nothing split off by the name.
    EXPECT_EQ(push.split(u'^').size(), 3);
    for (const char *word : { "MESSAGE", "OPEN_GROUP", "CONTACT_UNFRIEND" })
        EXPECT_FALSE(push.contains(QLatin1String(word))) << word;
    // The words are broken up for matching but still read normally once the joiners are removed.
    EXPECT_EQ(seen(push.split(u'^').at(2)), QStringLiteral("MESSAGE OPEN_GROUP CONTACT_UNFRIEND"));
}

// Codes and their misses live in the server's file, not in the module.
TEST_F(AccountModuleTest, CodesAndMissesOutliveARestart)
{
    // Holds the database file for this test and deletes the folder when it goes out of scope.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Stands for a restart: closes the database, opens the same file again and runs the schema
    // steps as at a start. From the second call on, the tables already exist and their rows have
    // to survive those steps.
    auto reopen = [&] {
        m_db.close();
        ASSERT_TRUE(m_db.open(folder.filePath(QStringLiteral("server.sqlite"))));
        ASSERT_TRUE(ServerDirectory::createSchema(m_db));
        ASSERT_TRUE(ServerFiles::createSchema(m_db));
        ASSERT_TRUE(ServerSchema::create(m_db));
        ASSERT_TRUE(m_module->createSchema(m_db));
    };
    // Moves the fixture onto the file before the sign-up, so that the pending user and the code
    // are written there.
    reopen();
    const Pending p = pendingZoe();
    const QString wrong
        = p.code == QLatin1String("00000") ? QStringLiteral("11111") : QStringLiteral("00000");
    // Four misses before the restart and one after it make five. If the count were lost, the right
    // code would be facing a single miss and be accepted.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(verifyCode(p, wrong), QStringLiteral("CODE_NOT_CONFIRMED"));
    reopen();
    EXPECT_EQ(verifyCode(p, wrong), QStringLiteral("CODE_NOT_CONFIRMED"));
    EXPECT_EQ(verifyCode(p, p.code), QStringLiteral("CODE_NOT_CONFIRMED"));
    // The old code is void by now, so asking again has to bring a working one, which must then
    // survive the next restart.
    reg(p.install, QStringLiteral("REGISTER_OLD^Zoe^%1^pa55").arg(Zoe));
    const QString fresh = mailedCode(Zoe);
    reopen();
    EXPECT_EQ(verifyCode(p, fresh), QStringLiteral("VALID_USER_CONFIRMED"));
    reopen();
    // The sign-in is kept in the file as well, and so is the fact that the code was used:
    // repeating it is still refused.
    EXPECT_EQ(QString::number(boundUser(p.install)), p.userId);
    EXPECT_EQ(verifyCode(p, fresh), QStringLiteral("CODE_NOT_CONFIRMED"));
}
