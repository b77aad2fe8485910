/*
 * Drives SocialModule with whole request texts, as an install would send them, and checks what
 * comes back: the reply text, the pushes to other users, the row changes they carry and the stored
 * tables. Static helpers build the caret-joined texts, send() in the base fixture runs each one in
 * its own transaction, and ops(), part() and valueOf() take the resulting JSON row changes apart.
 * Google Test builds a new fixture, and so a new database, for each test, which lets tests name
 * request 1 or share 1 outright. Within a test the order of calls matters, since ids and buddy
 * states build on what was committed before.
 */
#include "modules/SocialModule.h"

#include "ServerModuleFixture.h"
#include "ServerRows.h"
#include "caret/CaretCodec.h"

#include <QJsonObject>
#include <QUrl>

namespace {

// Three confirmed people whose profiles differ on purpose of the checks: Ann has each optional
// field filled, Bob has a location alone and Cal has none. Replies and contact rows can so be
// checked with full, partly empty and empty fields.
class SocialModuleTest : public ServerModuleFixture
{
protected:
    // Order matters here: the base opens the database and makes the directory, the module then
    // creates its tables, and signing in needs the directory. Profiles are filled in last because
    // updateUser needs the id that signing up gave.
    void SetUp() override
    {
        ServerModuleFixture::SetUp();
        // The fixture takes ownership through its unique_ptr, so the module needs no delete here.
        useModule(new SocialModule);
        ann = signedIn(QStringLiteral("Ann"), QStringLiteral("ann@example.org"));
        bob = signedIn(QStringLiteral("Bob"), QStringLiteral("bob@example.org"));
        cal = signedIn(QStringLiteral("Cal"), QStringLiteral("cal@example.org"));
        // The update is given a whole ServerUser, so the profile starts as a copy that already
        // holds the id, name and address. Copying it back into ann afterwards keeps later tests,
        // which start again from ann.user, from wiping these fields.
        ServerUser profile = ann.user;
        profile.phone = QStringLiteral("555-0100");
        profile.status = QStringLiteral("Hi there");
        profile.dateOfBirth = QStringLiteral("1990-01-01");
        profile.location = QStringLiteral("Paris");
        profile.picture = QStringLiteral("ann-1.jpg");
        ASSERT_TRUE(directory().updateUser(profile));
        ann.user = profile;
        profile = bob.user;
        profile.location = QStringLiteral("Berlin");
        ASSERT_TRUE(directory().updateUser(profile));
        bob.user = profile;
        // Signed up but never confirmed: nobody finds or reaches them.
        ASSERT_GT(directory().addUser(QStringLiteral("Uma"), QStringLiteral("uma@example.org"),
                      QStringLiteral("x"), false),
            0);
    }

    // A person-to-person message in the app's nine-field layout, user text
    // kept inside its field as the app keeps it.
    static QString message(const Person &from, const QString &to, const QString &payload,
        const QString &type, const QString &toName = {})
    {
        return QStringList { QStringLiteral("0"), from.user.email,
            CaretCodec::userField(from.user.name), to, from.user.idText(), payload, toName,
            from.registration, type }
            .join(u'^');
    }
    static QString unfriendText(const Person &me, const QString &partner)
    {
        // Six fields with the verb in front, unlike message(), which has its type at the end. The
        // partner is named by address alone, and the registration is that of the install stored in
        // the Person.
        return QStringList { QStringLiteral("UNFRIEND_CONTACT"), me.user.idText(),
            CaretCodec::userField(me.user.name), me.user.email, partner, me.registration }
            .join(u'^');
    }
    static QString suggestionText(const Person &me)
    {
        // Also nine fields with the verb last, so it travels under the same SendMessage call as
        // message(). It holds no registration; the sender is named by id, address and name.
        return QStringList { me.user.idText(), me.user.email, CaretCodec::userField(me.user.name),
            QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
            QStringLiteral("0"), QStringLiteral("BUDDY_SUGGESTION") }
            .join(u'^');
    }
    static QString lookUp(const QString &verb, const QString &text)
    {
        // The searched text is repeated three times, as in "SEARCH_USER_BY_NAME^Bob^Bob^Bob". The
        // repeats are part of the format: the refusal test sends the verb with a single copy and
        // expects an error.
        return QStringList { verb, text, text, text }.join(u'^');
    }

    ServerOutcome request(const Person &from, const Person &to, const QString &text = {})
    {
        // The install that sends and the identity written in the text both come from the same
        // Person, so they agree here. Tests that need them to disagree call send() with their own
        // install.
        return send(from.install, QStringLiteral("SendMessage"),
            message(from, to.user.email, text, QStringLiteral("CONTACT_REQUEST")));
    }
    // Here me is the one who was asked and from is the one who asked, the reverse of request():
    // after request(ann, bob) comes answer(bob, ann, id). The payload field carries the request id
    // as decimal text instead of a message.
    ServerOutcome answer(const Person &me, const Person &from, qint64 id,
        const QString &type = QStringLiteral("ACCEPT_REQUEST"))
    {
        return send(me.install, QStringLiteral("SendMessage"),
            message(me, from.user.email, QString::number(id), type));
    }
    qint64 lastRequest()
    {
        // MAX over an empty table yields NULL, which becomes 0. The result is the newest request
        // as long as ids grow, so call this right after the request that is meant.
        return value(QStringLiteral("SELECT MAX(RequestID) FROM Requests")).toLongLong();
    }
    // The assertion ends just this helper when it fails, not the calling test. A caller that must
    // stop as well wraps the call in ASSERT_NO_FATAL_FAILURE.
    void befriend(const Person &a, const Person &b)
    {
        request(a, b);
        ASSERT_FALSE(answer(b, a, lastRequest()).rollback);
    }
    QVariant buddyStatus(const Person &a, const Person &b)
    {
        // Reads one direction of the pair: (ann, bob) and (bob, ann) are separate rows. With no
        // row the result is an invalid QVariant, so check isNull() to tell "never buddies" from a
        // stored status.
        return value(QStringLiteral("SELECT Status FROM Buddies WHERE UserID = ? AND FriendID = ?"),
            { a.user.id, b.user.id });
    }
    // The stored state every refusal must leave as it was.
    QString storedState()
    {
        // Sums up the tables as "count:sum/count:sum/count". After one friendship and nothing else
        // it reads "1:1/2:2/0": one request with status 1, two buddy rows with status 1 each, no
        // unfriending. SUM over no rows is NULL, and joining NULL with || would turn the whole
        // text into NULL, hence the IFNULL.
        return value(
            QStringLiteral(
                "SELECT (SELECT COUNT(*) || ':' || IFNULL(SUM(Status), 0) FROM Requests) "
                "|| '/' || (SELECT COUNT(*) || ':' || IFNULL(SUM(Status), 0) FROM Buddies) "
                "|| '/' || (SELECT COUNT(*) FROM Unfriendings)"))
            .toString();
    }

    // The ops of one kind, on one table, out of a batch of row changes.
    static QList<QJsonObject> ops(
        const QJsonArray &rows, const QString &op, const QString &table = {})
    {
        // An empty table name matches ops on whatever table, which suits fetch ops, looked up here
        // by their path and file name. Matches keep the order of the batch, and callers rely on
        // that when they compare by index.
        QList<QJsonObject> found;
        for (const QJsonValue &row : rows) {
            const QJsonObject o = row.toObject();
            if (o.value(QStringLiteral("op")).toString() == op
                && (table.isEmpty() || o.value(QStringLiteral("table")).toString() == table))
                found.append(o);
        }
        return found;
    }
    static QVariantMap part(const QJsonObject &op, const char *name)
    {
        // A missing part gives an empty map, so a comparison with the expected map fails plainly
        // instead of the lookup breaking.
        return op.value(QLatin1String(name)).toObject().toVariantMap();
    }
    static QVariant valueOf(const QJsonObject &op, const char *column)
    {
        // A column the op does not carry gives an invalid QVariant, which toInt() reads as 0 and
        // toString() as empty text.
        return part(op, "values").value(QLatin1String(column));
    }

    // Held by value, so a test can copy one and change its install, registration or id to forge a
    // mismatch while the original stays as signed in.
    Person ann, bob, cal;
};

} // namespace

// The look-ups pin down the matching rules. Addresses match regardless of case and come back in
// their stored spelling, "%" is plain text and no wildcard, and the searcher and unconfirmed users
// are left out. The phone-book check turns six addresses into two entries: the repeated Bob counts
// once, and the unknown, the unconfirmed and the asking user drop out.
TEST_F(SocialModuleTest, AnswersEachVerbWithItsReplyText)
{
    const QString annId = ann.user.idText();
    const QString calId = cal.user.idText();
    // The trailing underscores are needed: register is a C++ keyword, and a local called message
    // would hide the message() helper that the steps below call.
    const QString register_ = QStringLiteral("Register");
    const QString message_ = QStringLiteral("SendMessage");
    struct Step
    {
        // Points at a fixture member, which outlives the list.
        const Person *who;
        QString call, text, reply;
    };
    // The steps run in order on one database, so a new step that takes an id shifts the numbers
    // after it. Ann's request takes request 1 and share 1, the invitation request 2 and share 2,
    // Bob's acceptance share 3, Cal's two requests shares 4 and 5, Ann's acceptance share 6.
    // Declining takes no share, or Cal's second request could not get 5. Cal is still suggested to
    // Bob at the end, although Bob declined him.
    const QList<Step> steps {
        { &ann, register_,
            lookUp(QStringLiteral("SEARCH_USER_BY_EMAIL"), QStringLiteral("BOB@Example.org")),
            QStringLiteral("bob@example.org^^Bob^^Berlin") },
        { &ann, register_,
            lookUp(QStringLiteral("SEARCH_USER_BY_EMAIL"), QStringLiteral("uma@example.org")),
            QStringLiteral("NO_MATCHING_RESULTS_FOUND") },
        { &ann, register_, lookUp(QStringLiteral("SEARCH_USER_BY_EMAIL"), ann.user.email),
            QStringLiteral("NO_MATCHING_RESULTS_FOUND") },
        // Ann herself and the unconfirmed Uma match "a" too.
        { &ann, register_, lookUp(QStringLiteral("SEARCH_USER_BY_NAME"), QStringLiteral("a")),
            QStringLiteral("cal@example.org^^Cal^^") },
        { &cal, register_, lookUp(QStringLiteral("SEARCH_USER_BY_NAME"), QStringLiteral("B")),
            QStringLiteral("bob@example.org^^Bob^^Berlin") },
        { &cal, register_, lookUp(QStringLiteral("SEARCH_USER_BY_NAME"), QStringLiteral("%")),
            QStringLiteral("NO_MATCHING_RESULTS_FOUND") },
        { &ann, register_,
            lookUp(QStringLiteral("CHECK_TOVRA_USER"),
                QStringLiteral("BOB@example.org;nobody@example.org;uma@example.org;ann@example.org;"
                               "bob@example.org;cal@example.org")),
            QStringLiteral("USER_CHECK_DONE;bob@example.org:Bob^cal@example.org:Cal") },
        { &ann, register_,
            lookUp(QStringLiteral("CHECK_TOVRA_USER"), QStringLiteral("nobody@example.org")),
            QStringLiteral("USER_CHECK_DONE;") },
        { &ann, message_, suggestionText(ann), QStringLiteral("NO_BUDDY_SUGGESTION_FOUND") },
        { &ann, message_,
            message(ann, QStringLiteral("Bob@example.org"), QStringLiteral(" Hi Bob, be my buddy "),
                QStringLiteral("CONTACT_REQUEST"), QStringLiteral("Bob")),
            QStringLiteral("CONTACT_REQUEST_SENT^1^1") },
        // Request ids, then share ids: one sequence for every share, the
        // acceptance of request 1 is share 3.
        { &ann, message_,
            message(ann, QStringLiteral("new@example.org"), QStringLiteral("try TOVRA"),
                QStringLiteral("SEND_INVITATION")),
            QStringLiteral("INVITATION_SENT_SUCCESSFULLY^2^2") },
        { &bob, message_,
            message(bob, ann.user.email, QStringLiteral("1"), QStringLiteral("ACCEPT_REQUEST"),
                QStringLiteral("Ann")),
            QStringLiteral("REQUEST_ACCEPT_RESPONSE_SENT^%1^3^Ann^555-0100^Hi there^1990-01-01^"
                           "Paris^ann-1.jpg")
                .arg(annId) },
        { &cal, message_,
            message(cal, bob.user.email, QString(), QStringLiteral("CONTACT_REQUEST")),
            QStringLiteral("CONTACT_REQUEST_SENT^3^4") },
        { &bob, message_,
            message(bob, cal.user.email, QStringLiteral("3"), QStringLiteral("DECLINE_REQUEST")),
            QStringLiteral("REQUEST_DECLINED_RESPONSE_SENT") },
        { &cal, message_,
            message(cal, ann.user.email, QString(), QStringLiteral("CONTACT_REQUEST")),
            QStringLiteral("CONTACT_REQUEST_SENT^4^5") },
        { &ann, message_,
            message(ann, cal.user.email, QStringLiteral("4"), QStringLiteral("ACCEPT_REQUEST")),
            QStringLiteral("REQUEST_ACCEPT_RESPONSE_SENT^%1^6^Cal^^^^^").arg(calId) },
        // Bob's only buddy Ann has Cal as well.
        { &bob, message_, suggestionText(bob),
            QStringLiteral("Cal^@cal@example.org^@%1^@").arg(calId) },
        { &ann, register_, unfriendText(ann, bob.user.email),
            QStringLiteral("UNFRIEND_SUCCESSFUL") },
    };
    // Each send() commits, so a step sees what the earlier ones stored. The trace prints the
    // request text with a failure, since the line number is the same for each step.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.text.toStdString());
        const ServerOutcome outcome = send(step.who->install, step.call, step.text);
        EXPECT_EQ(outcome.reply.toStdString(), step.reply.toStdString());
        EXPECT_FALSE(outcome.rollback);
    }
    // Of all the steps only the invitation to a stranger mails something; requests between users
    // travel as pushes.
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails.first().to, QStringLiteral("new@example.org"));
    EXPECT_EQ(mails.first().body, QStringLiteral("try TOVRA"));
    // The text was sent with a space at either end and is stored trimmed.
    EXPECT_EQ(value(QStringLiteral("SELECT Message FROM Requests WHERE RequestID = 1")).toString(),
        QStringLiteral("Hi Bob, be my buddy"));
}

// Follows one request from sending to acceptance, checking at each stage what the other side is
// pushed, what the acting install gets with its reply, and that a later pull through ServerRows
// gives the same rows.
TEST_F(SocialModuleTest, RequestAndAcceptanceMakeBuddiesOnBothSides)
{
    const ServerOutcome sent = request(ann, bob, QStringLiteral("Hi Bob"));
    // The sizes are asserted, not merely expected, because first() on an empty list is not
    // allowed.
    ASSERT_EQ(sent.pushes.size(), 1);
    const ServerPush &invitation = sent.pushes.first();
    EXPECT_EQ(invitation.user, bob.user.id);
    EXPECT_EQ(invitation.text, QStringLiteral("REFRESH_CONTACTS_INVITATION^ann@example.org"));
    EXPECT_EQ(invitation.notice, QStringLiteral("CONTACT_REQUEST"));
    EXPECT_EQ(invitation.noticeKind, QStringLiteral("CONTACT_REQUEST"));
    EXPECT_TRUE(invitation.noticeText.contains(QStringLiteral("Ann")));
    EXPECT_TRUE(sent.rows.isEmpty()); // the app writes its own sent rows

    // The push carries two upserts: the entry in the list of requests, and an event in the share
    // history.
    const auto received
        = ops(invitation.rows, QStringLiteral("upsert"), QStringLiteral("TOVRAInvitesRequests"));
    ASSERT_EQ(received.size(), 1);
    // The request id alone does not identify the row. The same request is a SENT row for the one
    // who asked and a RECEIVED row for the one who was asked, so the type is part of the key.
    EXPECT_EQ(part(received.first(), "key"),
        (QVariantMap { { QStringLiteral("ServerRequestID"), 1 },
            { QStringLiteral("RequestType"), QStringLiteral("RECEIVED") } }));
    EXPECT_EQ(valueOf(received.first(), "FromEmailID"), QStringLiteral("ann@example.org"));
    EXPECT_EQ(valueOf(received.first(), "FromUserName"), QStringLiteral("Ann"));
    EXPECT_EQ(valueOf(received.first(), "ToEmailID"), QStringLiteral("bob@example.org"));
    EXPECT_EQ(valueOf(received.first(), "InviteRequestType"), QStringLiteral("REQUEST"));
    EXPECT_EQ(valueOf(received.first(), "Message"), QStringLiteral("Hi Bob"));
    EXPECT_EQ(valueOf(received.first(), "Status").toInt(), 0);
    // This is the fixture's fixed clock, m_now, so stored times can be compared exactly.
    EXPECT_EQ(valueOf(received.first(), "OnDateTime"), QStringLiteral("2026-12-28 10:00:00"));
    const auto requestEvent
        = ops(invitation.rows, QStringLiteral("upsert"), QStringLiteral("ShareHistory"));
    ASSERT_EQ(requestEvent.size(), 1);
    EXPECT_EQ(part(requestEvent.first(), "key").value(QStringLiteral("ShareHistoryID")),
        QStringLiteral("srv-req-1"));
    EXPECT_EQ(valueOf(requestEvent.first(), "NotificationType"),
        QStringLiteral("CONTACT_REQUEST_MESSAGE"));
    EXPECT_EQ(valueOf(requestEvent.first(), "ShareType"), QStringLiteral("RECEIVED"));
    EXPECT_EQ(valueOf(requestEvent.first(), "FriendsEmailID"), QStringLiteral("ann@example.org"));
    EXPECT_EQ(valueOf(requestEvent.first(), "NoteTitle"), QStringLiteral("Hi Bob"));
    EXPECT_EQ(valueOf(requestEvent.first(), "ShareID").toInt(), 1);
    EXPECT_EQ(valueOf(requestEvent.first(), "isViewed").toInt(), 0);
    // A later pull writes the same received row.
    EXPECT_EQ(ServerRows::requests(*this, bob.user.id), QJsonArray { received.first() });

    // The database is new, so Ann's request has id 1.
    const ServerOutcome accepted = answer(bob, ann, 1);
    // One acceptance must set both directions, since each user's contacts are read from their own
    // side of the pair.
    EXPECT_EQ(buddyStatus(ann, bob).toInt(), 1);
    EXPECT_EQ(buddyStatus(bob, ann).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT Status FROM Requests WHERE RequestID = 1")).toInt(), 1);
    // Bob's own install gets Ann's contact row and picture before the reply.
    const auto bobsContact
        = ops(accepted.rows, QStringLiteral("upsert"), QStringLiteral("TOVRAContacts"));
    // Bob is the one acting, so his rows come with the outcome itself; Ann's copy travels in the
    // push checked further down.
    ASSERT_EQ(bobsContact.size(), 1);
    EXPECT_EQ(part(bobsContact.first(), "key"),
        (QVariantMap { { QStringLiteral("FriendsUserID"), ann.user.id } }));
    EXPECT_EQ(valueOf(bobsContact.first(), "ProfileMessage"), QStringLiteral("Hi there"));
    // The picture's stored name, ann-1.jpg, appears in the path to fetch from, while the install
    // saves the file as ann.jpg.
    const auto picture = ops(accepted.rows, QStringLiteral("fetch"));
    ASSERT_EQ(picture.size(), 1);
    EXPECT_EQ(picture.first().value(QStringLiteral("path")).toString(),
        QStringLiteral("/gcm_server_php/TovraUserProfilePic/ann-1.jpg"));
    EXPECT_EQ(
        picture.first().value(QStringLiteral("into")).toString(), QStringLiteral("thumbnails"));
    EXPECT_EQ(picture.first().value(QStringLiteral("name")).toString(), QStringLiteral("ann.jpg"));

    ASSERT_EQ(accepted.pushes.size(), 1);
    const ServerPush &toAnn = accepted.pushes.first();
    EXPECT_EQ(toAnn.user, ann.user.id);
    EXPECT_EQ(toAnn.text, QStringLiteral("REFRESH_CONTACTS^bob@example.org"));
    EXPECT_EQ(toAnn.notice, QStringLiteral("CONTACT_REQUEST_ACCEPTED^bob@example.org^Bob"));
    EXPECT_EQ(toAnn.noticeKind, QStringLiteral("CONTACT_REQUEST_ACCEPTED"));
    const auto annsContact
        = ops(toAnn.rows, QStringLiteral("upsert"), QStringLiteral("TOVRAContacts"));
    ASSERT_EQ(annsContact.size(), 1);
    EXPECT_EQ(part(annsContact.first(), "key"),
        (QVariantMap { { QStringLiteral("FriendsUserID"), bob.user.id } }));
    // The whole map is compared, so an extra or missing column fails too. Bob has filled in a
    // location alone: his other profile fields must arrive as empty text, not be left out, which
    // lets the upsert overwrite older values on the install.
    const QVariantMap expected { { QStringLiteral("EmailID"), QStringLiteral("bob@example.org") },
        { QStringLiteral("Name"), QStringLiteral("Bob") }, { QStringLiteral("Status"), 1 },
        { QStringLiteral("PhoneNo"), QString() }, { QStringLiteral("ProfileMessage"), QString() },
        { QStringLiteral("DateOfBirth"), QString() },
        { QStringLiteral("Location"), QStringLiteral("Berlin") },
        { QStringLiteral("ProfilePicName"), QString() }, { QStringLiteral("isActive"), 1 },
        { QStringLiteral("AddedOn"), QStringLiteral("2026-12-28 10:00:00") },
        { QStringLiteral("LastActivityOn"), QStringLiteral("2026-12-28 10:00:00") } };
    EXPECT_EQ(part(annsContact.first(), "values"), expected);
    EXPECT_TRUE(ops(toAnn.rows, QStringLiteral("fetch")).isEmpty()); // Bob has no picture
    // Ann's own SENT rows are removed by Bob's address and not by request id, so the delete covers
    // each of her sent rows to him. The batch may hold further deletes; this one must come first.
    const auto gone
        = ops(toAnn.rows, QStringLiteral("delete"), QStringLiteral("TOVRAInvitesRequests"));
    ASSERT_FALSE(gone.isEmpty());
    EXPECT_EQ(part(gone.first(), "where"),
        (QVariantMap { { QStringLiteral("ToEmailID"), QStringLiteral("bob@example.org") },
            { QStringLiteral("RequestType"), QStringLiteral("SENT") } }));
    // The number in this key is the request's id, not the share id: the acceptance has a later
    // share than the request, yet its key ends in 1.
    const auto acceptEvent
        = ops(toAnn.rows, QStringLiteral("upsert"), QStringLiteral("ShareHistory"));
    ASSERT_EQ(acceptEvent.size(), 1);
    EXPECT_EQ(part(acceptEvent.first(), "key").value(QStringLiteral("ShareHistoryID")),
        QStringLiteral("srv-acc-1"));
    EXPECT_EQ(
        valueOf(acceptEvent.first(), "NotificationType"), QStringLiteral("CONTACT_ACCEPT_MESSAGE"));
    EXPECT_EQ(
        valueOf(acceptEvent.first(), "NoteTitle"), QStringLiteral("Tovra Buddy Request Accepted"));
    // An acceptance also clears the unfriended mark on the pair's history. It is sent for a first
    // friendship as well, where there is no mark to clear, and matters when parted buddies come
    // together again.
    const auto cleared = ops(toAnn.rows, QStringLiteral("update"), QStringLiteral("ShareHistory"));
    ASSERT_EQ(cleared.size(), 1);
    EXPECT_EQ(valueOf(cleared.first(), "isContactUnfriended").toInt(), 0);

    // Pulls agree with the pushes: the buddy row is the same row, no request is left.
    EXPECT_EQ(ServerRows::contacts(*this, ann.user.id),
        ServerRows::contact(*this, ann.user.id, bob.user.id));
    // Bob is Ann's only buddy and has no picture to fetch, so the list of all contacts equals the
    // one contact, and its first entry is the contact row as pushed.
    EXPECT_EQ(ServerRows::contact(*this, ann.user.id, bob.user.id).first().toObject(),
        annsContact.first());
    EXPECT_TRUE(ServerRows::requests(*this, ann.user.id).isEmpty());
    EXPECT_TRUE(ServerRows::requests(*this, bob.user.id).isEmpty());
    // Cal, who took no part, hears nothing and pulls nothing of it.
    for (const ServerOutcome *outcome : { &sent, &accepted })
        for (const ServerPush &push : outcome->pushes)
            EXPECT_NE(push.user, cal.user.id);
    EXPECT_TRUE(ServerRows::contacts(*this, cal.user.id).isEmpty());
    EXPECT_TRUE(ServerRows::contact(*this, cal.user.id, ann.user.id).isEmpty());
    // The request exists, but rows are given out per viewer, and Cal is neither its sender nor its
    // receiver.
    EXPECT_TRUE(ServerRows::request(*this, 1, cal.user.id).isEmpty());
}

// Installs read a fetch path as percent-encoded; a plain "%" would name
// another file there, or none.
TEST_F(SocialModuleTest, ABuddysPictureFetchNamesThePictureAsStored)
{
    // Without the buddy pair there would be no contact row to look at, so a failure in the helper
    // has to end the test here.
    ASSERT_NO_FATAL_FAILURE(befriend(ann, bob));
    // The names hold characters that change meaning in an encoded path. Sent plainly, "a%41.jpg"
    // would be decoded to "aA.jpg"; with its percent sign encoded as "%25" it decodes back to the
    // stored name. The others cover spaces, "#", a bare "%", "+" and a letter outside ASCII.
    for (const QString &name : { QStringLiteral("ann-1.jpg"), QStringLiteral("Ann pic #2 50%.jpg"),
             QStringLiteral("a%41.jpg"), QStringLiteral("Ånn+1.jpg") }) {
        // Each round starts from ann.user, so only the picture differs from the profile stored in
        // SetUp.
        ServerUser profile = ann.user;
        profile.picture = name;
        ASSERT_TRUE(directory().updateUser(profile));
        const auto fetches
            = ops(ServerRows::contact(*this, bob.user.id, ann.user.id), QStringLiteral("fetch"));
        ASSERT_EQ(fetches.size(), 1) << name.toStdString();
        const QString path = fetches.first().value(QStringLiteral("path")).toString();
        // Decoding the path, instead of comparing it with a fixed encoded text, leaves the choice
        // of which harmless characters to escape open and checks just what the install will ask
        // for.
        EXPECT_EQ(QUrl::fromPercentEncoding(path.toUtf8()),
            QStringLiteral("/gcm_server_php/TovraUserProfilePic/") + name)
            << path.toStdString();
    }
}

// A declined request stays stored with status 2, where an accepted one has 1. No buddy row is
// made, and the sender keeps her row with its new status instead of having it deleted as on
// acceptance.
TEST_F(SocialModuleTest, DeclineMarksTheSendersRequest)
{
    request(ann, bob);
    const ServerOutcome declined = answer(bob, ann, 1, QStringLiteral("DECLINE_REQUEST"));
    EXPECT_EQ(declined.reply, QStringLiteral("REQUEST_DECLINED_RESPONSE_SENT"));
    EXPECT_EQ(value(QStringLiteral("SELECT Status FROM Requests WHERE RequestID = 1")).toInt(), 2);
    // Null means there is no buddy row at all, not a row with some other status.
    EXPECT_TRUE(buddyStatus(ann, bob).isNull());
    ASSERT_EQ(declined.pushes.size(), 1);
    const ServerPush &toAnn = declined.pushes.first();
    EXPECT_EQ(toAnn.user, ann.user.id);
    EXPECT_EQ(toAnn.text, QStringLiteral("REFRESH_CONTACTS_INVITATION^bob@example.org"));
    // The sender's list is refreshed, but without a notice, unlike on acceptance.
    EXPECT_TRUE(toAnn.notice.isEmpty());
    const auto sentRow
        = ops(toAnn.rows, QStringLiteral("upsert"), QStringLiteral("TOVRAInvitesRequests"));
    ASSERT_EQ(sentRow.size(), 1);
    EXPECT_EQ(part(sentRow.first(), "key"),
        (QVariantMap { { QStringLiteral("ServerRequestID"), 1 },
            { QStringLiteral("RequestType"), QStringLiteral("SENT") } }));
    EXPECT_EQ(valueOf(sentRow.first(), "Status").toInt(), 2);
    // Ann still lists her declined request; Bob no longer lists it.
    EXPECT_EQ(ServerRows::requests(*this, ann.user.id), QJsonArray { sentRow.first() });
    EXPECT_TRUE(ServerRows::requests(*this, bob.user.id).isEmpty());

    // Declining again answers the same and tells nobody; Ann may ask again.
    const ServerOutcome again = answer(bob, ann, 1, QStringLiteral("DECLINE_REQUEST"));
    EXPECT_EQ(again.reply, QStringLiteral("REQUEST_DECLINED_RESPONSE_SENT"));
    EXPECT_TRUE(again.pushes.isEmpty());
    // The new request gets id 2 and share 2, right after the first one's 1 and 1, which shows that
    // neither decline used up a share id. A declined request does not block a new one, whereas a
    // pending one would be answered with its old ids.
    EXPECT_EQ(request(ann, bob).reply, QStringLiteral("CONTACT_REQUEST_SENT^2^2"));
}

// Unfriending is one-sided in its effects: the partner keeps the contact and history marked as
// unfriended, while the installs of the one who did it drop the pair.
TEST_F(SocialModuleTest, UnfriendingTellsThePartnerAndTheOtherInstalls)
{
    befriend(ann, bob);
    // A second install signed in as Ann, to be told by push what the first one did. It has its own
    // registration, which differs from ann.registration, so the repeat further down joins its text
    // by hand instead of using unfriendText().
    const QString annsTablet = newInstall();
    ASSERT_TRUE(directory().bindInstall(annsTablet, ann.user.id));

    // The partner is given in other letter case; the rows expected below hold the stored spelling.
    const ServerOutcome done = send(ann.install, QStringLiteral("Register"),
        unfriendText(ann, QStringLiteral("BOB@example.org")));
    EXPECT_EQ(done.reply, QStringLiteral("UNFRIEND_SUCCESSFUL"));
    EXPECT_TRUE(done.rows.isEmpty()); // the app forgets the pair itself
    // Both rows stay in the table with status 2 instead of being deleted, and a later acceptance
    // sets them back to 1.
    EXPECT_EQ(buddyStatus(ann, bob).toInt(), 2);
    EXPECT_EQ(buddyStatus(bob, ann).toInt(), 2);
    // The order is part of the check: the partner's push is first, the one to Ann's own installs
    // second.
    ASSERT_EQ(done.pushes.size(), 2);

    const ServerPush &toBob = done.pushes.at(0);
    EXPECT_EQ(toBob.user, bob.user.id);
    EXPECT_EQ(toBob.text, QStringLiteral("REFRESH_CONTACT_UNFRIEND^ann@example.org"));
    EXPECT_EQ(toBob.notice, QStringLiteral("CONTACT_UNFRIEND^ann@example.org^Ann"));
    EXPECT_EQ(toBob.noticeKind, QStringLiteral("CONTACT_UNFRIEND"));
    const auto contact = ops(toBob.rows, QStringLiteral("upsert"), QStringLiteral("TOVRAContacts"));
    ASSERT_EQ(contact.size(), 1);
    EXPECT_EQ(valueOf(contact.first(), "Status").toInt(), 2);
    const auto marked = ops(toBob.rows, QStringLiteral("update"), QStringLiteral("ShareHistory"));
    ASSERT_EQ(marked.size(), 1);
    // The mark goes on by the friend's address, so it covers Bob's whole history with Ann,
    // whatever the kind of row.
    EXPECT_EQ(part(marked.first(), "where"),
        (QVariantMap { { QStringLiteral("FriendsEmailID"), QStringLiteral("ann@example.org") } }));
    EXPECT_EQ(valueOf(marked.first(), "isContactUnfriended").toInt(), 1);
    const auto event = ops(toBob.rows, QStringLiteral("upsert"), QStringLiteral("ShareHistory"));
    ASSERT_EQ(event.size(), 1);
    EXPECT_EQ(part(event.first(), "key").value(QStringLiteral("ShareHistoryID")),
        QStringLiteral("srv-unf-1"));
    EXPECT_EQ(valueOf(event.first(), "NotificationType"), QStringLiteral("CONTACT_UNFRIEND"));
    // The event of the unfriending itself arrives already marked.
    EXPECT_EQ(valueOf(event.first(), "isContactUnfriended").toInt(), 1);

    const ServerPush &toSelf = done.pushes.at(1);
    EXPECT_EQ(toSelf.user, ann.user.id);
    // The install that sent the request is left out of the push, since it forgets the pair on its
    // own after the reply.
    EXPECT_EQ(toSelf.exceptInstall, ann.install);
    EXPECT_EQ(toSelf.text, QStringLiteral("REFRESH_CONTACT_UNFRIEND_SELF"));
    EXPECT_TRUE(toSelf.notice.isEmpty());
    const auto forgotten = ops(toSelf.rows, QStringLiteral("delete"));
    // The deletes are compared by position. Two remove what the pair shared, one for each
    // direction and limited to rows with isSynced 0, and the last removes the contact.
    const QList<QVariantMap> expected {
        { { QStringLiteral("ByEmailID"), QStringLiteral("ann@example.org") },
            { QStringLiteral("ToEmailID"), QStringLiteral("bob@example.org") },
            { QStringLiteral("isSynced"), 0 } },
        { { QStringLiteral("ByEmailID"), QStringLiteral("bob@example.org") },
            { QStringLiteral("ToEmailID"), QStringLiteral("ann@example.org") },
            { QStringLiteral("isSynced"), 0 } },
        { { QStringLiteral("EmailID"), QStringLiteral("bob@example.org") } },
    };
    ASSERT_EQ(forgotten.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(part(forgotten.at(i), "where"), expected.at(i));
    EXPECT_EQ(
        forgotten.at(2).value(QStringLiteral("table")).toString(), QStringLiteral("TOVRAContacts"));

    // Again: the same answer, no second event, nobody told.
    const ServerOutcome again = send(annsTablet, QStringLiteral("Register"),
        QStringList { QStringLiteral("UNFRIEND_CONTACT"), ann.user.idText(), ann.user.name,
            ann.user.email, bob.user.email, directory().install(annsTablet)->registration }
            .join(u'^'));
    EXPECT_EQ(again.reply, QStringLiteral("UNFRIEND_SUCCESSFUL"));
    EXPECT_TRUE(again.pushes.isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Unfriendings")).toInt(), 1);
    // Parted buddies can be asked again, and accepting makes them buddies anew.
    request(bob, ann);
    // The id is looked up here, not written out, and the same buddy row that held 2 must now hold
    // 1.
    const ServerOutcome anew = answer(ann, bob, lastRequest());
    EXPECT_TRUE(anew.reply.startsWith(QStringLiteral("REQUEST_ACCEPT_RESPONSE_SENT^")));
    EXPECT_EQ(buddyStatus(ann, bob).toInt(), 1);
}

// A new install of either party pulls the request and its acceptance as
// that party's first install holds them, in among the pair's messages: the
// received copy as it was pushed (read by then), the sent one found by the
// share id its sender's install stamped on its own row.
TEST_F(SocialModuleTest, APullBringsEachPartyTheBuddyEventsOfTheFirstInstall)
{
    const ServerOutcome asked = request(ann, bob, QStringLiteral("Hi Bob"));
    // The third field of the reply is the share id: "CONTACT_REQUEST_SENT^1^1" gives 1. Counting
    // in section() starts at 0, hence 2. The acceptance reply has its share id in the same place.
    const qint64 requestShare = asked.reply.section(u'^', 2, 2).toLongLong();
    const ServerOutcome accepted = answer(bob, ann, 1);
    const qint64 acceptShare = accepted.reply.section(u'^', 2, 2).toLongLong();
    ASSERT_GT(acceptShare, requestShare) << accepted.reply.toStdString();
    // Written straight into the table, since this module does not handle chat messages. The later
    // id and time put it after both buddy events.
    ASSERT_TRUE(db().run(QStringLiteral("INSERT INTO Messages (FromUserID, ToUserID, Kind, Body, "
                                        "SentOn) VALUES (?, ?, 'TEXT', 'Hello', ?)"),
        { ann.user.id, bob.user.id, QStringLiteral("2026-12-28 10:05:00") }));
    const qint64 message = db().lastInsertRowId();

    // Turns a pushed row into the one a pull must give: the same, but with isViewed 1 instead of
    // 0. QJsonObject::value() returns a copy, so the changed values have to be inserted again.
    const auto pulled = [](QJsonObject pushed) {
        QJsonObject values = pushed.value(QStringLiteral("values")).toObject();
        values.insert(QStringLiteral("isViewed"), 1);
        pushed.insert(QStringLiteral("values"), values);
        return pushed;
    };
    const auto history = [&](const Person &p) {
        return ops(ServerRows::history(*this, p.user.id), QStringLiteral("upsert"),
            QStringLiteral("ShareHistory"));
    };
    // The sending install made this history row itself, so the server does not know its
    // ShareHistoryID. The key therefore finds it by share id, share type and notification type
    // together.
    const auto sentKey = [](qint64 shareId, const char *kind) {
        return QVariantMap { { QStringLiteral("ShareID"), shareId },
            { QStringLiteral("ShareType"), QStringLiteral("SHARED") },
            { QStringLiteral("NotificationType"), QLatin1String(kind) } };
    };
    // value(0) gives an empty default when there is no push or no event, so the comparisons below
    // fail instead of reading past the end.
    const auto pushedEvent = [&](const ServerOutcome &outcome) {
        return ops(
            outcome.pushes.value(0).rows, QStringLiteral("upsert"), QStringLiteral("ShareHistory"))
            .value(0);
    };

    const QList<QJsonObject> anns = history(ann);
    ASSERT_EQ(anns.size(), 3);
    // Ann sent the request and received the acceptance, so her first row is keyed as a sent one
    // and her second equals the push. Bob's list below is the mirror image.
    EXPECT_EQ(part(anns.at(0), "key"), sentKey(requestShare, "CONTACT_REQUEST_MESSAGE"));
    EXPECT_EQ(anns.at(1), pulled(pushedEvent(accepted)));
    EXPECT_EQ(part(anns.at(2), "key").value(QStringLiteral("ShareID")).toLongLong(), message);

    const QList<QJsonObject> bobs = history(bob);
    ASSERT_EQ(bobs.size(), 3);
    EXPECT_EQ(bobs.at(0), pulled(pushedEvent(asked)));
    EXPECT_EQ(part(bobs.at(1), "key"), sentKey(acceptShare, "CONTACT_ACCEPT_MESSAGE"));
    // The sender's rows carry what the sending install wrote into its own.
    struct Sent
    {
        // One sent row with the values it must hold: who sent it, to whom, and its text.
        QJsonObject row;
        QString by, byName, to, toName, text;
    };
    for (const Sent &sent : { Sent { anns.at(0), ann.user.email, ann.user.name, bob.user.email,
                                  bob.user.name, QStringLiteral("Hi Bob") },
             Sent { bobs.at(1), bob.user.email, bob.user.name, ann.user.email, ann.user.name,
                 QStringLiteral("Tovra Buddy Request Accepted") } }) {
        EXPECT_EQ(valueOf(sent.row, "ByEmailID"), sent.by);
        EXPECT_EQ(valueOf(sent.row, "ByName"), sent.byName);
        EXPECT_EQ(valueOf(sent.row, "ToEmailID"), sent.to);
        // In a sent row the friend is the recipient, so this address equals ToEmailID.
        EXPECT_EQ(valueOf(sent.row, "FriendsEmailID"), sent.to);
        EXPECT_EQ(valueOf(sent.row, "FriendsName"), sent.toName);
        EXPECT_EQ(valueOf(sent.row, "NoteTitle"), sent.text);
        EXPECT_EQ(valueOf(sent.row, "SharedOn"), QStringLiteral("2026-12-28 10:00:00"));
        EXPECT_EQ(valueOf(sent.row, "isViewed").toInt(), 1);
        EXPECT_EQ(valueOf(sent.row, "isDeleted").toInt(), 0);
        EXPECT_EQ(valueOf(sent.row, "isContactUnfriended").toInt(), 0);
    }
    EXPECT_TRUE(history(cal).isEmpty());

    // A declined request asked again and accepted: two requests, one acceptance,
    // the one pushed.
    request(bob, cal);
    // The decline adds no event of its own to either history, which is why three kinds and not
    // four are expected below.
    answer(cal, bob, lastRequest(), QStringLiteral("DECLINE_REQUEST"));
    request(bob, cal);
    const ServerOutcome calAccepted = answer(cal, bob, lastRequest());
    QStringList kinds;
    // Sent rows carry NotificationType in the key, received rows in the values. The one that is
    // absent reads as empty text, so joining the two gives the kind in both cases.
    for (const QJsonObject &row : history(bob)) {
        if (valueOf(row, "FriendsEmailID") == cal.user.email)
            kinds << (valueOf(row, "NotificationType").toString()
                + part(row, "key").value(QStringLiteral("NotificationType")).toString());
    }
    EXPECT_EQ(kinds,
        (QStringList { QStringLiteral("CONTACT_REQUEST_MESSAGE"),
            QStringLiteral("CONTACT_REQUEST_MESSAGE"), QStringLiteral("CONTACT_ACCEPT_MESSAGE") }));
    EXPECT_EQ(history(bob).last(), pulled(pushedEvent(calAccepted)));
}

// The one who unfriends forgets the pair on each of her installs; a new
// install of hers pulls the same, while the partner keeps the pair's rows
// marked unfriended, the unfriending last. Only what came after her last
// unfriending comes back.
TEST_F(SocialModuleTest, APullLeavesOutWhatTheUnfriendersInstallsForgot)
{
    // The messages bear the same second as the buddy events, so the order expected below cannot
    // come from the time; it has to follow the ids.
    const auto say = [&](const Person &from, const Person &to, const char *text) {
        ASSERT_TRUE(db().run(QStringLiteral("INSERT INTO Messages (FromUserID, ToUserID, Kind, "
                                            "Body, SentOn) VALUES (?, ?, 'TEXT', ?, ?)"),
            { from.user.id, to.user.id, QLatin1String(text),
                QStringLiteral("2026-12-28 10:00:00") }));
    };
    const auto unfriend = [&](const Person &me, const Person &partner) {
        ASSERT_EQ(send(me.install, QStringLiteral("Register"), unfriendText(me, partner.user.email))
                      .reply,
            QStringLiteral("UNFRIEND_SUCCESSFUL"));
    };
    // The viewer's pulled rows with one partner: kind, text, unfriended flag.
    const auto historyWith = [&](const Person &viewer, const Person &partner) {
        QStringList rows;
        for (const QJsonObject &row : ops(ServerRows::history(*this, viewer.user.id),
                 QStringLiteral("upsert"), QStringLiteral("ShareHistory"))) {
            if (valueOf(row, "FriendsEmailID") != partner.user.email)
                continue;
            // The kind is taken from the key for rows the viewer sent, and from the values for
            // received ones. An entry then reads like "MESSAGE Hello 1", with the unfriended flag
            // as its last character, which the end of the test makes use of.
            const QVariantMap key = part(row, "key");
            rows << QStringLiteral("%1 %2 %3")
                        .arg(key.value(QStringLiteral("NotificationType"),
                                    valueOf(row, "NotificationType"))
                                 .toString(),
                            valueOf(row, "NoteTitle").toString(),
                            valueOf(row, "isContactUnfriended").toString());
        }
        return rows;
    };
    // The Status of the viewer's pulled contact row for the partner; 0 when none.
    const auto contactOf = [&](const Person &viewer, const Person &partner) {
        for (const QJsonObject &row : ops(ServerRows::contacts(*this, viewer.user.id),
                 QStringLiteral("upsert"), QStringLiteral("TOVRAContacts"))) {
            if (valueOf(row, "EmailID") == partner.user.email)
                return valueOf(row, "Status").toInt();
        }
        return 0;
    };

    // Spelled out instead of calling befriend(), because the request's text is checked later.
    request(ann, bob, QStringLiteral("Hi Bob"));
    answer(bob, ann, lastRequest());
    say(ann, bob, "Hello");
    befriend(ann, cal);
    say(ann, cal, "Hello Cal");
    unfriend(ann, bob);

    EXPECT_EQ(historyWith(ann, bob), QStringList());
    EXPECT_EQ(contactOf(ann, bob), 0);
    EXPECT_EQ(historyWith(bob, ann),
        (QStringList { QStringLiteral("CONTACT_REQUEST_MESSAGE Hi Bob 1"),
            QStringLiteral("CONTACT_ACCEPT_MESSAGE Tovra Buddy Request Accepted 1"),
            QStringLiteral("MESSAGE Hello 1"),
            QStringLiteral("CONTACT_UNFRIEND Tovra Buddy Unfriended 1") }));
    EXPECT_EQ(contactOf(bob, ann), 2);
    // Request, acceptance and "Hello Cal": parting from Bob leaves Ann's rows with others alone.
    EXPECT_EQ(historyWith(ann, cal).size(), 3);
    EXPECT_EQ(contactOf(ann, cal), 1);

    // Buddies again: the new request and what follows come to her.
    request(bob, ann, QStringLiteral("Again?"));
    answer(ann, bob, lastRequest());
    say(bob, ann, "Welcome back");
    const QStringList anew { QStringLiteral("CONTACT_REQUEST_MESSAGE Again? 0"),
        QStringLiteral("CONTACT_ACCEPT_MESSAGE Tovra Buddy Request Accepted 0"),
        QStringLiteral("MESSAGE Welcome back 0") };
    EXPECT_EQ(historyWith(ann, bob), anew);
    EXPECT_EQ(contactOf(ann, bob), 1);
    // Bob never forgot anything, so he has the four rows from before and the three new ones. The
    // old unfriending is still at index 3, but its flag is 0 now, since the acceptance cleared the
    // mark on the pair's rows.
    EXPECT_EQ(historyWith(bob, ann).size(), 7);
    EXPECT_EQ(
        historyWith(bob, ann).at(3), QStringLiteral("CONTACT_UNFRIEND Tovra Buddy Unfriended 0"));

    // Now he unfriends her: she keeps what she had, marked; he forgets it all.
    unfriend(bob, ann);
    // Turns the expected rows from unmarked to marked by replacing the final 0 with 1, then adds
    // the event of Bob's unfriending. What Ann forgot when she unfriended him does not return.
    QStringList marked = anew;
    for (QString &row : marked)
        row.back() = u'1';
    marked << QStringLiteral("CONTACT_UNFRIEND Tovra Buddy Unfriended 1");
    EXPECT_EQ(historyWith(ann, bob), marked);
    EXPECT_EQ(contactOf(ann, bob), 2);
    // His own unfriending is the last cut for Bob: the older rows he had kept through Ann's
    // unfriending are gone as well.
    EXPECT_EQ(historyWith(bob, ann), QStringList());
    EXPECT_EQ(contactOf(bob, ann), 0);
}

// A data folder from before acceptances kept their time takes the column
// on opening; its requests accepted back then are pulled with their own time.
TEST_F(SocialModuleTest, AnOlderDataFolderTakesAcceptancesAndPullsItsOldOnes)
{
    request(ann, bob, QStringLiteral("Hi Bob"));
    // Puts the only request into the state an old acceptance left behind: accepted, with an answer
    // share id and a single time. No buddy row is made, and the history pulled below does not need
    // one.
    ASSERT_TRUE(db().run(QStringLiteral("UPDATE Requests SET Status = 1, AnswerShareID = 9, "
                                        "OnDateTime = '2026-01-02 03:04:05'")));
    // Dropping the column brings back the older table layout with a row in it, so create() has to
    // add the column to a filled table and not only build new ones.
    ASSERT_TRUE(db().exec(QStringLiteral("ALTER TABLE Requests DROP COLUMN AnsweredOn")));
    ASSERT_TRUE(ServerSchema::create(db())) << db().errorText().toStdString();
    const QList<QJsonObject> pulled = ops(ServerRows::history(*this, ann.user.id),
        QStringLiteral("upsert"), QStringLiteral("ShareHistory"));
    ASSERT_EQ(pulled.size(), 2);
    // The acceptance follows the request and carries the stored answer share. With no answer time
    // of its own, it takes the time of the request.
    EXPECT_EQ(valueOf(pulled.at(1), "ShareID").toInt(), 9);
    EXPECT_EQ(valueOf(pulled.at(1), "SharedOn"), QStringLiteral("2026-01-02 03:04:05"));

    befriend(bob, cal);
    // Once the column is back, new acceptances fill it in.
    EXPECT_EQ(value(QStringLiteral("SELECT AnsweredOn FROM Requests WHERE RequestID = 2")),
        QStringLiteral("2026-12-28 10:00:00"));
}

// A data folder from before unfriendings kept their share id takes the
// column on opening; an unfriending from back then leaves nothing out.
TEST_F(SocialModuleTest, AnOlderDataFolderTakesTheUnfriendingsShareIds)
{
    befriend(ann, bob);
    ASSERT_TRUE(db().exec(QStringLiteral("ALTER TABLE Unfriendings DROP COLUMN ShareID")));
    ASSERT_TRUE(ServerSchema::create(db())) << db().errorText().toStdString();
    EXPECT_EQ(
        send(ann.install, QStringLiteral("Register"), unfriendText(ann, bob.user.email)).reply,
        QStringLiteral("UNFRIEND_SUCCESSFUL"));
    // An unfriending stored after the upgrade gets a real share id, the mark up to which the
    // unfriender's history is left out.
    EXPECT_GT(value(QStringLiteral("SELECT ShareID FROM Unfriendings")).toLongLong(), 0);

    // A share id of 0 stands for an unfriending from before the column. Shares start above 0, so
    // nothing lies at or below the cut, and Ann pulls both the request and its acceptance again.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE Unfriendings SET ShareID = 0")));
    EXPECT_EQ(ops(ServerRows::history(*this, ann.user.id), QStringLiteral("upsert"),
                  QStringLiteral("ShareHistory"))
                  .size(),
        2);
}

// A phone finds a received share's history row by its share id alone: a
// buddy event never takes the id of a message, before or after it.
TEST_F(SocialModuleTest, BuddyEventsAndMessagesNeverShareAnId)
{
    // The message is stored first, so that the request after it would get a share id already in
    // use if buddy events counted on their own.
    ASSERT_TRUE(db().run(QStringLiteral("INSERT INTO Messages (FromUserID, ToUserID, Kind, SentOn) "
                                        "VALUES (?, ?, 'NOTE', '2026-12-28 10:00:00.000')"),
        { ann.user.id, bob.user.id }));
    const qint64 note = db().lastInsertRowId();
    const ServerOutcome asked = request(ann, bob, QStringLiteral("Hi"));
    const QStringList reply = asked.reply.split(u'^');
    ASSERT_EQ(reply.size(), 3) << asked.reply.toStdString();
    // The second field is the request id, the third the share id. They differ here: the message
    // has already taken a share, but no request id.
    const qint64 requestShare = reply.at(2).toLongLong();
    const auto event
        = ops(asked.pushes.value(0).rows, QStringLiteral("upsert"), QStringLiteral("ShareHistory"));
    ASSERT_EQ(event.size(), 1);
    EXPECT_EQ(valueOf(event.first(), "ShareID").toLongLong(), requestShare);
    EXPECT_GT(requestShare, note);

    const ServerOutcome accepted = answer(bob, ann, reply.at(1).toLongLong());
    const qint64 acceptShare = accepted.reply.section(u'^', 2, 2).toLongLong();
    EXPECT_GT(acceptShare, requestShare) << accepted.reply.toStdString();
    // The repeat answers with the same ids.
    EXPECT_EQ(answer(bob, ann, reply.at(1).toLongLong()).reply, accepted.reply);

    ASSERT_TRUE(db().run(QStringLiteral("INSERT INTO Messages (FromUserID, ToUserID, Kind, SentOn) "
                                        "VALUES (?, ?, 'NOTE', '2026-12-28 10:01:00.000')"),
        { ann.user.id, bob.user.id }));
    // The sequence holds in the other direction too: a plain insert into Messages must move past
    // the shares taken by buddy events.
    EXPECT_GT(db().lastInsertRowId(), acceptShare);
}

// A phone may send the same thing twice, for instance when a reply was lost. The repeat has to get
// the first reply again, without a second row, push or mail.
TEST_F(SocialModuleTest, RepeatsAddNothing)
{
    const ServerOutcome first = request(ann, bob, QStringLiteral("Hi"));
    const ServerOutcome second = request(ann, bob, QStringLiteral("Hi again"));
    // The repeat is recognised by the pair and not by the text, which differs here.
    EXPECT_EQ(second.reply, first.reply);
    EXPECT_TRUE(second.pushes.isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Requests")).toInt(), 1);

    const ServerOutcome accepted = answer(bob, ann, 1);
    const ServerOutcome acceptedAgain = answer(bob, ann, 1);
    EXPECT_EQ(acceptedAgain.reply, accepted.reply);
    // Accepting twice is no refusal, although the request is no longer pending the second time.
    EXPECT_FALSE(acceptedAgain.rollback);
    EXPECT_TRUE(acceptedAgain.pushes.isEmpty());
    // One friendship is two rows, one for each direction.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Buddies")).toInt(), 2);

    const QString invitation = message(cal, QStringLiteral("new@example.org"),
        QStringLiteral("join"), QStringLiteral("SEND_INVITATION"));
    const ServerOutcome invited = send(cal.install, QStringLiteral("SendMessage"), invitation);
    EXPECT_EQ(send(cal.install, QStringLiteral("SendMessage"), invitation).reply, invited.reply);
    EXPECT_EQ(mails.size(), 1);
}

TEST_F(SocialModuleTest, InvitationsAreMailedAFewADay)
{
    // Each number gives a new address. A repeat to the same address is answered without another
    // mail and so would not use up the day's allowance.
    const auto invite = [this](int n) {
        return send(ann.install, QStringLiteral("SendMessage"),
            message(ann, QStringLiteral("friend%1@example.org").arg(n), QStringLiteral("join"),
                QStringLiteral("SEND_INVITATION")));
    };
    for (int n = 0; n < SocialModule::MaxInvitationsPerDay; ++n)
        ASSERT_FALSE(invite(n).rollback) << n;
    // Numbers 0 to MaxInvitationsPerDay - 1 fill the allowance, so this is the first one over it.
    // The same address goes through the next day, so the refusal left nothing behind that blocks
    // it.
    EXPECT_EQ(invite(SocialModule::MaxInvitationsPerDay).reply, QStringLiteral("INVITATION_ERROR"));
    EXPECT_EQ(mails.size(), SocialModule::MaxInvitationsPerDay);
    // The module reads the time through the fixture's now(), so moving m_now is enough to start a
    // new day.
    m_now = m_now.addDays(1);
    EXPECT_FALSE(invite(SocialModule::MaxInvitationsPerDay).rollback);
    EXPECT_EQ(mails.size(), SocialModule::MaxInvitationsPerDay + 1);
}

TEST_F(SocialModuleTest, RefusesAndStoresNothing)
{
    befriend(ann, bob);
    request(cal, ann); // pending: request 2
    const QString dan = newInstall(); // nobody signed in there
    const QString msg = QStringLiteral("SendMessage");
    const QString reg = QStringLiteral("Register");
    // Three forged identities, each differing from Ann in one thing: the install that sends, the
    // registration in the text, or the user id in the text. message() does not use the install
    // field, so the first one's text is the same as Ann's own.
    Person annOnBobsInstall = ann;
    annOnBobsInstall.install = bob.install;
    Person annWithBobsRegistration = ann;
    annWithBobsRegistration.registration = bob.registration;
    Person annAsBob = ann;
    annAsBob.user.id = bob.user.id;
    struct Case
    {
        QString why, install, call, text, reply;
    };
    // Request 1 is accepted and request 2, from Cal to Ann, is pending, so the cases use 1 for an
    // answered request, 2 for an open one and 99 for none. "2x" must be refused as a whole and not
    // read as 2. Ann cannot ask Cal while his request to her is open. The refusal text depends on
    // the verb: look-ups and suggestions answer a bare ERROR, the others have their own.
    const QList<Case> cases {
        { "request from an install nobody is signed in on", dan, msg,
            message(ann, cal.user.email, {}, "CONTACT_REQUEST"), "CONTACT_REQUEST_ERROR" },
        { "request naming another install's user", annOnBobsInstall.install, msg,
            message(annOnBobsInstall, cal.user.email, {}, "CONTACT_REQUEST"),
            "CONTACT_REQUEST_ERROR" },
        { "request with another install's registration", ann.install, msg,
            message(annWithBobsRegistration, cal.user.email, {}, "CONTACT_REQUEST"),
            "CONTACT_REQUEST_ERROR" },
        { "request with another user id", ann.install, msg,
            message(annAsBob, cal.user.email, {}, "CONTACT_REQUEST"), "CONTACT_REQUEST_ERROR" },
        { "request to oneself", ann.install, msg,
            message(ann, "ANN@example.org", {}, "CONTACT_REQUEST"), "CONTACT_REQUEST_ERROR" },
        { "request to an active buddy", ann.install, msg,
            message(ann, bob.user.email, {}, "CONTACT_REQUEST"), "CONTACT_REQUEST_ERROR" },
        { "request to nobody", ann.install, msg,
            message(ann, "nobody@example.org", {}, "CONTACT_REQUEST"), "CONTACT_REQUEST_ERROR" },
        { "request to an unconfirmed user", ann.install, msg,
            message(ann, "uma@example.org", {}, "CONTACT_REQUEST"), "CONTACT_REQUEST_ERROR" },
        { "request crossing theirs", ann.install, msg,
            message(ann, cal.user.email, {}, "CONTACT_REQUEST"), "CONTACT_REQUEST_ERROR" },
        { "request too long", bob.install, msg,
            message(bob, cal.user.email, QString(SocialModule::MaxMessageChars + 1, u'x'),
                "CONTACT_REQUEST"),
            "CONTACT_REQUEST_ERROR" },
        { "accept by someone else", bob.install, msg,
            message(bob, cal.user.email, "2", "ACCEPT_REQUEST"), "REQUEST_ACCEPT_RESPONSE_ERROR" },
        { "accept by its sender", cal.install, msg,
            message(cal, ann.user.email, "2", "ACCEPT_REQUEST"), "REQUEST_ACCEPT_RESPONSE_ERROR" },
        { "accept naming another sender", ann.install, msg,
            message(ann, bob.user.email, "2", "ACCEPT_REQUEST"), "REQUEST_ACCEPT_RESPONSE_ERROR" },
        { "accept of no number", ann.install, msg,
            message(ann, cal.user.email, "2x", "ACCEPT_REQUEST"), "REQUEST_ACCEPT_RESPONSE_ERROR" },
        { "accept of no request", ann.install, msg,
            message(ann, cal.user.email, "99", "ACCEPT_REQUEST"), "REQUEST_ACCEPT_RESPONSE_ERROR" },
        { "accept from another install", dan, msg,
            message(ann, cal.user.email, "2", "ACCEPT_REQUEST"), "REQUEST_ACCEPT_RESPONSE_ERROR" },
        { "decline by someone else", bob.install, msg,
            message(bob, cal.user.email, "2", "DECLINE_REQUEST"),
            "REQUEST_DECLINED_RESPONSE_ERROR" },
        { "decline of an accepted one", bob.install, msg,
            message(bob, ann.user.email, "1", "DECLINE_REQUEST"),
            "REQUEST_DECLINED_RESPONSE_ERROR" },
        { "invitation to no address", ann.install, msg,
            message(ann, "someone@example", "join", "SEND_INVITATION"), "INVITATION_ERROR" },
        { "invitation to oneself", ann.install, msg,
            message(ann, ann.user.email, "join", "SEND_INVITATION"), "INVITATION_ERROR" },
        { "invitation to a buddy", ann.install, msg,
            message(ann, bob.user.email, "join", "SEND_INVITATION"), "INVITATION_ERROR" },
        { "invitation without text", ann.install, msg,
            message(ann, "new@example.org", " ", "SEND_INVITATION"), "INVITATION_ERROR" },
        { "invitation naming another user", bob.install, msg,
            message(annOnBobsInstall, "new@example.org", "join", "SEND_INVITATION"),
            "INVITATION_ERROR" },
        { "unfriend of no buddy", cal.install, reg, unfriendText(cal, bob.user.email),
            "UNFRIEND_ERROR" },
        { "unfriend of nobody", ann.install, reg, unfriendText(ann, "nobody@example.org"),
            "UNFRIEND_ERROR" },
        { "unfriend naming another user", bob.install, reg,
            unfriendText(annOnBobsInstall, bob.user.email), "UNFRIEND_ERROR" },
        { "unfriend from another install", dan, reg, unfriendText(ann, bob.user.email),
            "UNFRIEND_ERROR" },
        { "unfriend short of fields", ann.install, reg, "UNFRIEND_CONTACT^" + ann.user.idText(),
            "UNFRIEND_ERROR" },
        { "suggestions for another user", cal.install, msg, suggestionText(ann), "ERROR" },
        { "search from an install nobody is signed in on", dan, reg,
            lookUp("SEARCH_USER_BY_NAME", "Bob"), "ERROR" },
        { "empty search", ann.install, reg, lookUp("SEARCH_USER_BY_EMAIL", " "), "ERROR" },
        { "search without its repeats", ann.install, reg, "SEARCH_USER_BY_NAME^Bob", "ERROR" },
        { "phone-book check from an install nobody is signed in on", dan, reg,
            lookUp("CHECK_TOVRA_USER", bob.user.email), "ERROR" },
    };
    // Taken after the set-up above, so it holds the friendship and the pending request that the
    // refusals must leave alone.
    const QString before = storedState();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why.toStdString());
        const ServerOutcome outcome = send(c.install, c.call, c.text);
        EXPECT_EQ(outcome.reply.toStdString(), c.reply.toStdString());
        // The rollback flag is what makes send() undo the transaction, so a refusal must set it
        // even if it wrote nothing.
        EXPECT_TRUE(outcome.rollback);
        EXPECT_TRUE(outcome.pushes.isEmpty());
        EXPECT_TRUE(outcome.rows.isEmpty());
        // Compared after each case, so a change is reported with the case that made it.
        EXPECT_EQ(storedState(), before);
    }
    EXPECT_TRUE(mails.isEmpty());
}

TEST_F(SocialModuleTest, UserTextCannotSplitOrMisreadAReply)
{
    ServerUser odd = cal.user;
    // The name and location hold the separators of the replies below: "^" and "^^" between fields,
    // ";" and ":" in the phone-book check, and "@CBS@" between suggestions. They also hold the
    // words ERROR and MESSAGE, which must not show up where they would be taken for a verdict or a
    // message.
    odd.name = QStringLiteral("Cal^ERROR;x:y@CBS@MESSAGE");
    odd.location = QStringLiteral("Rome^^NO@CBS");
    ASSERT_TRUE(directory().updateUser(odd));
    cal.user = odd;
    // Ann becomes the link between Bob and Cal, so that Cal turns up among Bob's suggestions
    // further down.
    befriend(ann, bob);
    request(ann, cal);
    const ServerOutcome calAccepts = answer(cal, ann, lastRequest());

    const QString found = send(bob.install, QStringLiteral("Register"),
        lookUp(QStringLiteral("SEARCH_USER_BY_EMAIL"), cal.user.email))
                              .reply;
    EXPECT_FALSE(found.contains(QStringLiteral("ERROR")));
    // Records are parted by "^$" and fields by "^^": address, name and location. A "^^" surviving
    // from the location would make more than three.
    const QStringList record
        = found.split(QStringLiteral("^$")).first().split(QStringLiteral("^^"));
    ASSERT_EQ(record.size(), 3);
    EXPECT_EQ(record.at(0), cal.user.email);

    const QString checked = send(bob.install, QStringLiteral("Register"),
        lookUp(QStringLiteral("CHECK_TOVRA_USER"), cal.user.email))
                                .reply;
    EXPECT_FALSE(checked.contains(QStringLiteral("ERROR")));
    // The expected shape is "USER_CHECK_DONE;address:name". One ";" gives two pieces and one ":"
    // gives a pair, so a separator left in the name would change the counts.
    const QStringList pieces = checked.split(u';');
    ASSERT_EQ(pieces.size(), 2);
    const QStringList pair = pieces.at(1).split(u'^').first().split(u':');
    ASSERT_EQ(pair.size(), 2);
    EXPECT_EQ(pair.at(0), cal.user.email);

    const QString suggested
        = send(bob.install, QStringLiteral("SendMessage"), suggestionText(bob)).reply;
    const QStringList records = suggested.split(QStringLiteral("@CBS@"));
    ASSERT_EQ(records.size(), 1);
    const QStringList fields = records.first().split(QStringLiteral("^@"));
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields.at(1), cal.user.email);
    EXPECT_EQ(fields.at(2), cal.user.idText());

    // Cal's acceptance: a notice that names Cal without reading as a message.
    ASSERT_EQ(calAccepts.pushes.size(), 1);
    const QStringList notice = calAccepts.pushes.first().notice.split(u'^');
    // The notice is its kind, the address and the name, and a caret left in the name would add a
    // fourth piece.
    ASSERT_EQ(notice.size(), 3);
    EXPECT_EQ(notice.at(1), cal.user.email);
    EXPECT_FALSE(notice.at(2).contains(QStringLiteral("MESSAGE")));
    // Accepting Cal's request: a reply of nine fields, none reading as an error.
    const Person dan = signedIn(QStringLiteral("Dan"), QStringLiteral("dan@example.org"));
    request(cal, dan);
    const QString accepted = answer(dan, cal, lastRequest()).reply;
    // The fields are the verb, user id, share id, name, phone, status, date of birth, location and
    // picture. Cal's empty ones still count, so the number stays nine.
    EXPECT_EQ(accepted.split(u'^').size(), 9);
    EXPECT_FALSE(accepted.contains(QStringLiteral("ERROR")));
}
