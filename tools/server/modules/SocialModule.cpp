/*
 * Answers the contact side of the app: user look-ups, suggestions, buddy requests, invitations and
 * unfriending. handle() picks one function by call and verb; that function first has the directory
 * name the signed-in user, then checks the fields, changes the tables and builds the reply.
 * Requests holds what was asked and how it was answered, Buddies holds the state of a pair as two
 * mirrored rows, and both must agree after an acceptance. Pushes are built after the table
 * changes, as their rows are made from ids those changes produce or update. Requests, acceptances,
 * declines, invitations and unfriendings can be repeated: a repeat gets its earlier answer without
 * a second push or mail.
 */
#include "SocialModule.h"

#include "ServerDirectory.h"
#include "ServerRows.h"
#include "native/AlertRowOps.h"
#include "sqlite/SqliteConnection.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// The first four verbs arrive under the call "Register", the other five under "SendMessage". A new
// verb has to be added to both handles() and handle().
const QString SearchByEmail = QStringLiteral("SEARCH_USER_BY_EMAIL");
const QString SearchByName = QStringLiteral("SEARCH_USER_BY_NAME");
const QString CheckUsers = QStringLiteral("CHECK_TOVRA_USER");
const QString Unfriend = QStringLiteral("UNFRIEND_CONTACT");
const QString ContactRequest = QStringLiteral("CONTACT_REQUEST");
const QString AcceptRequest = QStringLiteral("ACCEPT_REQUEST");
const QString DeclineRequest = QStringLiteral("DECLINE_REQUEST");
const QString SendInvitation = QStringLiteral("SEND_INVITATION");
const QString BuddySuggestion = QStringLiteral("BUDDY_SUGGESTION");
// The kinds of stored requests.
const QString Request = QStringLiteral("REQUEST");
const QString Invitation = QStringLiteral("INVITATION");

// RequestSent and InvitationSent are followed by "^" and the id pair of idPair(), AcceptSent by
// the eight fields of acceptReply(). DeclineSent and UnfriendDone stand alone.
const QString RequestSent = QStringLiteral("CONTACT_REQUEST_SENT");
const QString RequestError = QStringLiteral("CONTACT_REQUEST_ERROR");
const QString AcceptSent = QStringLiteral("REQUEST_ACCEPT_RESPONSE_SENT");
const QString AcceptError = QStringLiteral("REQUEST_ACCEPT_RESPONSE_ERROR");
const QString DeclineSent = QStringLiteral("REQUEST_DECLINED_RESPONSE_SENT");
const QString DeclineError = QStringLiteral("REQUEST_DECLINED_RESPONSE_ERROR");
const QString InvitationSent = QStringLiteral("INVITATION_SENT_SUCCESSFULLY");
const QString InvitationError = QStringLiteral("INVITATION_ERROR");
const QString UnfriendDone = QStringLiteral("UNFRIEND_SUCCESSFUL");
const QString UnfriendError = QStringLiteral("UNFRIEND_ERROR");
const QString NoResults = QStringLiteral("NO_MATCHING_RESULTS_FOUND");
const QString NoSuggestions = QStringLiteral("NO_BUDDY_SUGGESTION_FOUND");
const QString CheckDone = QStringLiteral("USER_CHECK_DONE");
const QString Error = QStringLiteral("ERROR");

// Every caller tests "ERROR" anywhere in a reply before its own words.
const QStringList ReplyWords { Error };
// What the screens' notice routers look for before the contact words; a
// name inside a pushed text must not read as one of them.
const QStringList PushWords { QStringLiteral("DROPBOX_LINKED"),
    QStringLiteral("LATEST_LOCATION_NAME"), QStringLiteral("GPS_STATUS"),
    QStringLiteral("GROUP_PROFILE_CHANGED"), QStringLiteral("GROUP_NAME_CHANGED"),
    QStringLiteral("REMOVE_FROM_GROUP"), QStringLiteral("ADDED_TO_GROUP"),
    QStringLiteral("GROUP_MESSAGE"), QStringLiteral("REFRESH_FILE_MESSAGE"),
    QStringLiteral("REFRESH_MESSAGE"), QStringLiteral("REFRESH_SHARED_NOTES"),
    QStringLiteral("REFRESH_CONTACT"), QStringLiteral("CONTACT_REQUEST"), QStringLiteral("MESSAGE"),
    QStringLiteral("CONTACT_UNFRIEND"), QStringLiteral("RETRIEVE_SHARED_NOTE"),
    QStringLiteral("OPEN_GROUP") };

using Claim = ServerDirectory::Claim;

// UTC in a fixed-width form, so comparing two stamps as text also compares them in time. The daily
// count in invite() depends on that.
QString stamp(const ServerContext &context)
{
    return context.now().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The address rule the app's look-ups use.
bool isAddress(const QString &text)
{
    // The last label must have two to four letters: a domain ending in ".info" passes, one ending
    // in ".museum" does not. The pattern is static, so it is built once.
    static const QRegularExpression address(
        QStringLiteral("^[A-Z0-9._%+-]+@(?:[A-Z0-9-]+\\.)+[A-Z]{2,4}$"),
        QRegularExpression::CaseInsensitiveOption);
    // The length is tested first, so the pattern never runs over a very long text.
    return text.size() <= 254 && address.match(text).hasMatch();
}

// Reads digits only: an empty field, a sign or a letter gives std::nullopt. The limit of 18 digits
// keeps the largest value, 999999999999999999, below the qint64 maximum of about 9.22e18, so the
// conversion cannot overflow.
std::optional<qint64> requestId(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toLongLong();
}

// User text inside one record of a list reply, whose records and fields are
// told apart by more than "^": ";" and ":" (the phone-book check) and "@"
// (the suggestions' "^@" and "@CBS@") become look-alikes too.
QString listText(const QString &text)
{
    // Only the content is changed here. Callers add the real separators afterwards, so this must
    // run on each single value and not on a joined record.
    QString out = ServerText::field(text, ReplyWords);
    out.replace(u';', QChar(0xFF1B)).replace(u':', QChar(0x2236));
    return out;
}

// Not for mail addresses, whose "@" has to survive; suggest() sends those through listText()
// alone.
QString suggestionText(const QString &text)
{
    return listText(text).replace(u'@', QChar(0xFF20));
}

// The sender of a person-to-person message: the signed-in user named by the
// address (field 1), the user id (field 4) and the registration id (field 7).
std::optional<ServerUser> messageSender(const ServerRequest &request, ServerContext &context)
{
    // The field count is checked before the positions are read, and all three claims go to the
    // directory together with the install. An empty result means the caller must answer with its
    // error word.
    if (request.fields.size() != 9)
        return std::nullopt;
    return context.directory().sender(
        request.install, Claim { request.field(1), request.field(4), request.field(7) });
}

// 1 means buddies and 2 means parted, the two values setBuddies() is called with. 0 stands for no
// row and also for a failed query. Reading one direction is enough because setBuddies() writes
// both.
int buddyStatus(ServerContext &context, qint64 user, qint64 buddy)
{
    SqliteResult result;
    if (!context.db().run(
            QStringLiteral("SELECT Status FROM Buddies WHERE UserID = ? AND FriendID = ?"),
            { user, buddy }, &result)
        || result.rows.isEmpty())
        return 0;
    return result.rows.first().value(QStringLiteral("Status")).toInt();
}

// Both directions of a pair change together.
bool setBuddies(ServerContext &context, qint64 a, qint64 b, int status)
{
    // Taken once, so both rows of the pair carry the same time.
    const QString on = stamp(context);
    for (const auto &[user, buddy] : { std::pair { a, b }, std::pair { b, a } }) {
        // "excluded" is the row that would have been inserted. AddedOn restarts only on becoming
        // buddies: a pair joined on 1 March and parted on 5 May keeps AddedOn 1 March with
        // ChangedOn 5 May, and joining again on 9 June moves both to 9 June. The upsert needs a
        // unique key over UserID and FriendID.
        if (!context.db().run(
                QStringLiteral(
                    "INSERT INTO Buddies (UserID, FriendID, Status, AddedOn, ChangedOn) "
                    "VALUES (?, ?, ?, ?, ?) ON CONFLICT (UserID, FriendID) DO UPDATE SET "
                    "Status = excluded.Status, ChangedOn = excluded.ChangedOn, "
                    "AddedOn = CASE WHEN excluded.Status = 1 THEN excluded.AddedOn "
                    "ELSE AddedOn END"),
                { user, buddy, status, on, on }))
            return false;
    }
    return true;
}

// A contact event in the receiver's conversation with the sender, keyed by
// the server's id of the event so a repeat writes the same row.
QJsonObject eventRow(const QString &key, qint64 shareId, const ServerUser &by, const ServerUser &to,
    const QString &kind, const QString &text, const QString &on, bool unfriended = false)
{
    // "by" is the user who acted and "to" the one whose install gets the row. The values are
    // matched by position, so their order has to follow the struct's fields.
    return ServerRows::buddyEvent(
        { key, shareId, by.email, by.name, to.email, to.name, kind, text, on, unfriended },
        ServerRows::EventCopy::Pushed);
}

ServerPush pushTo(qint64 user, const QString &text, const QJsonArray &rows)
{
    // Fills what every push here needs. The notice fields and exceptInstall keep their defaults
    // unless the caller sets them, as decline() leaves them for a quiet refresh.
    ServerPush push;
    push.user = user;
    push.text = text;
    push.rows = rows;
    return push;
}

// The part of a Requests row that decides whether and how it may be answered. A NULL ToUserID, as
// stored for an invited address without an account, reads as 0.
struct StoredRequest
{
    qint64 id = 0;
    qint64 from = 0;
    qint64 to = 0;
    QString type;
    // 0 is pending, 1 accepted and 2 declined. A declined request can still be accepted later.
    int status = 0;
};

// A missing row and a failed query look the same to the caller, and both end in its error reply.
std::optional<StoredRequest> storedRequest(ServerContext &context, qint64 id)
{
    SqliteResult result;
    if (!context.db().run(QStringLiteral("SELECT RequestID, FromUserID, ToUserID, Type, Status "
                                         "FROM Requests WHERE RequestID = ?"),
            { id }, &result)
        || result.rows.isEmpty())
        return std::nullopt;
    const QVariantMap &row = result.rows.first();
    return StoredRequest { row.value(QStringLiteral("RequestID")).toLongLong(),
        row.value(QStringLiteral("FromUserID")).toLongLong(),
        row.value(QStringLiteral("ToUserID")).toLongLong(),
        row.value(QStringLiteral("Type")).toString(), row.value(QStringLiteral("Status")).toInt() };
}

// The request id of a pending one from the user to the address, 0 when none.
qint64 pendingRequest(
    ServerContext &context, qint64 from, const QString &toEmail, const QString &type)
{
    // Matches by address and not by user id, because an invitation can go to someone without an
    // account. The lowest id wins, so repeats keep finding the same row. A failed query also gives
    // 0.
    SqliteResult result;
    if (!context.db().run(QStringLiteral("SELECT RequestID FROM Requests WHERE FromUserID = ? "
                                         "AND ToEmail = ? AND Type = ? AND Status = 0 "
                                         "ORDER BY RequestID LIMIT 1"),
            { from, toEmail, type }, &result)
        || result.rows.isEmpty())
        return 0;
    return result.rows.first().value(QStringLiteral("RequestID")).toLongLong();
}

// Every share has an id of its own, messages and buddy events alike (a
// phone finds a received share's row by it): an event takes the next id of
// the messages' sequence. 0 when none could be taken.
qint64 newShareId(ServerContext &context)
{
    SqliteConnection &db = context.db();
    SqliteResult result;
    // SQLite adds a table's row to sqlite_sequence only with the first insert into an
    // AUTOINCREMENT table, so the row is seeded here from the highest MessageID, or 0. Nothing in
    // that table forbids duplicate names, hence the NOT EXISTS. If the last message was 41, the
    // event takes 42 and the next message gets 43; with no messages yet, the event takes 1.
    if (!db.run(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT 'Messages', "
                               "IFNULL((SELECT MAX(MessageID) FROM Messages), 0) WHERE NOT "
                               "EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'Messages')"))
        || !db.run(QStringLiteral("UPDATE sqlite_sequence SET seq = seq + 1 WHERE name = "
                                  "'Messages'"))
        || !db.run(
            QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'Messages'"), {}, &result)
        || result.rows.isEmpty())
        return 0;
    return result.rows.first().value(QStringLiteral("seq")).toLongLong();
}

qint64 addRequest(ServerContext &context, qint64 from, const QString &toEmail, qint64 toUser,
    const QString &type, const QString &message)
{
    // The share id is taken first because it is stored in the new row. The row starts with status
    // 0, pending, and a toUser of 0 is stored as NULL. The function returns the request id, or 0
    // on failure.
    const qint64 shareId = newShareId(context);
    if (shareId == 0
        || !context.db().run(
            QStringLiteral("INSERT INTO Requests (FromUserID, ToEmail, ToUserID, Type, Message, "
                           "Status, OnDateTime, ShareID) VALUES (?, ?, ?, ?, ?, 0, ?, ?)"),
            { from, toEmail, toUser > 0 ? QVariant(toUser) : QVariant(), type, message,
                stamp(context), shareId }))
        return 0;
    // Has to follow the insert directly: another insert on this connection would change the value.
    return context.db().lastInsertRowId();
}

// A share id kept on the request row ("ShareID": its request or invitation,
// "AnswerShareID": its acceptance), so a repeat answers the same; 0 when none.
qint64 requestShareId(ServerContext &context, qint64 requestId, const QString &column)
{
    // A column name cannot be bound as a parameter, so it is put into the SQL text. Pass only
    // names fixed in the code, never text from a request. A NULL column reads as 0.
    SqliteResult result;
    if (!context.db().run(QStringLiteral("SELECT %1 FROM Requests WHERE RequestID = ?").arg(column),
            { requestId }, &result)
        || result.rows.isEmpty())
        return 0;
    return result.rows.first().value(column).toLongLong();
}

// The request id, then the share id of its conversation row.
QString idPair(ServerContext &context, qint64 requestId)
{
    // Request 17 with share id 42 gives "17^42". The share id is read back from the row, so the
    // first reply and a repeat are built the same way.
    return QString::number(requestId) + u'^'
        + QString::number(requestShareId(context, requestId, QStringLiteral("ShareID")));
}

// ---- look-ups ----

ServerOutcome search(const ServerRequest &request, ServerContext &context, bool byEmail)
{
    // The empty Claim leaves the install as the only thing that identifies the user, as look-up
    // requests carry no claims that are checked here.
    const std::optional<ServerUser> me = context.directory().sender(request.install, Claim {});
    const QString text = request.field(1).trimmed();
    if (!me || request.fields.size() != 4 || text.isEmpty() || text.size() > 200)
        return ServerOutcome::error(Error);
    QList<ServerUser> found;
    if (byEmail) {
        if (const auto user = context.directory().userByEmail(text); user && user->confirmed)
            found.append(*user);
    } else {
        // Asks for one more than is shown, because the user's own account may be among the hits
        // and is dropped below. The loop still stops at MaxResults.
        found = context.directory().usersNamed(text, SocialModule::MaxResults + 1);
    }
    QStringList records;
    for (const ServerUser &user : std::as_const(found)) {
        if (user.id == me->id || !user.confirmed)
            continue;
        if (records.size() == SocialModule::MaxResults)
            break;
        // A record reads email^^name^^location and records are joined by "^$". Both marks contain
        // "^", which is why each value is converted before the join and never after it.
        records.append(listText(user.email) + QStringLiteral("^^") + listText(user.name)
            + QStringLiteral("^^") + listText(user.location));
    }
    if (records.isEmpty())
        return ServerOutcome::replyWith(NoResults);
    return ServerOutcome::replyWith(records.join(QStringLiteral("^$")));
}

ServerOutcome checkUsers(const ServerRequest &request, ServerContext &context)
{
    const std::optional<ServerUser> me = context.directory().sender(request.install, Claim {});
    if (!me || request.fields.size() != 4 || request.field(1).trimmed().isEmpty())
        return ServerOutcome::error(Error);
    QSet<QString> seen;
    QStringList pairs;
    const QStringList addresses = request.field(1).split(u';');
    for (const QString &item : addresses) {
        const QString address = item.trimmed().toLower();
        if (address.isEmpty() || seen.contains(address))
            continue;
        // The limit counts distinct addresses looked up, whether or not they belong to a user.
        // Empty items and duplicates cost nothing, and addresses past the limit are ignored
        // without an error.
        if (seen.size() == SocialModule::MaxCheckedAddresses)
            break;
        seen.insert(address);
        const auto user = context.directory().userByEmail(address);
        if (!user || !user->confirmed || user->id == me->id)
            continue;
        pairs.append(listText(user->email) + u':' + listText(user->name));
    }
    // Pairs read email:name and are joined by "^" after "USER_CHECK_DONE;". When nobody matches,
    // the reply is still that word and its ";", not an error or a no-results word.
    return ServerOutcome::replyWith(CheckDone + u';' + pairs.join(u'^'));
}

ServerOutcome suggest(const ServerRequest &request, ServerContext &context)
{
    if (request.fields.size() != 9)
        return ServerOutcome::error(Error);
    // Here the user id is in field 0 and the address in field 1, unlike in messageSender(). No
    // registration id is claimed.
    const std::optional<ServerUser> me = context.directory().sender(
        request.install, Claim { request.field(1), request.field(0), std::nullopt });
    if (!me)
        return ServerOutcome::error(Error);
    // Buddies of buddies, most buddies in common first.
    SqliteResult result;
    // b1 runs over the user's buddies and b2 over theirs, so the count per person is the number of
    // buddies in common. If A and B are buddies of the user, both know C and only B knows D, then
    // C comes first with 2 and D follows with 1. The user and present buddies are left out,
    // someone parted from is not, and ties go by id for a stable order.
    if (!context.db().run(
            QStringLiteral(
                "SELECT b2.FriendID AS UserID, COUNT(*) AS Common FROM Buddies b1 "
                "JOIN Buddies b2 ON b2.UserID = b1.FriendID AND b2.Status = 1 "
                "WHERE b1.UserID = ? AND b1.Status = 1 AND b2.FriendID <> ? "
                "AND b2.FriendID NOT IN (SELECT FriendID FROM Buddies WHERE UserID = ? "
                "AND Status = 1) GROUP BY b2.FriendID ORDER BY Common DESC, b2.FriendID LIMIT ?"),
            { me->id, me->id, me->id, SocialModule::MaxResults }, &result))
        return ServerOutcome::error(Error);
    QStringList records;
    for (const QVariantMap &row : std::as_const(result.rows)) {
        const auto user
            = context.directory().userById(row.value(QStringLiteral("UserID")).toLongLong());
        if (!user || !user->confirmed)
            continue;
        // The order is name, email, user id, location. The parts are joined by "^@" and the
        // records by "@CBS@", so a raw "@" in a name or location could be read as part of a
        // separator.
        records.append(QStringList { suggestionText(user->name), listText(user->email),
            user->idText(), suggestionText(user->location) }
                           .join(QStringLiteral("^@")));
    }
    if (records.isEmpty())
        return ServerOutcome::replyWith(NoSuggestions);
    return ServerOutcome::replyWith(records.join(QStringLiteral("@CBS@")));
}

// ---- requests ----

ServerOutcome sendRequest(const ServerRequest &request, ServerContext &context)
{
    const std::optional<ServerUser> me = messageSender(request, context);
    const QString message = request.field(5).trimmed();
    if (!me || message.size() > SocialModule::MaxMessageChars)
        return ServerOutcome::error(RequestError);
    // Only a present buddy is refused. A pair with status 2 has parted and may ask again.
    const auto target = context.directory().userByEmail(request.field(3));
    if (!target || !target->confirmed || target->id == me->id
        || buddyStatus(context, me->id, target->id) == 1)
        return ServerOutcome::error(RequestError);
    // The same request again (its reply was lost): the one already made.
    if (const qint64 id = pendingRequest(context, me->id, target->email, Request))
        return ServerOutcome::replyWith(RequestSent + u'^' + idPair(context, id));
    // Their pending request to this user is for accepting, not crossing.
    if (pendingRequest(context, target->id, me->email, Request))
        return ServerOutcome::error(RequestError);
    // A declined request is no longer pending, so asking again after a refusal gets here and makes
    // a new row with new ids.
    const qint64 id = addRequest(context, me->id, target->email, target->id, Request, message);
    const qint64 shareId = requestShareId(context, id, QStringLiteral("ShareID"));
    if (id == 0 || shareId == 0)
        return ServerOutcome::error(RequestError);

    // The push carries the stored request for the addressee's install and then its event in the
    // conversation. The event has the same share id as the reply, so both sides know the share by
    // one number.
    QJsonArray rows = ServerRows::request(context, id, target->id);
    rows.append(eventRow(ServerRows::requestEventKey(id), shareId, *me, *target,
        ServerRows::RequestEventKind, message, stamp(context)));
    ServerPush push
        = pushTo(target->id, QStringLiteral("REFRESH_CONTACTS_INVITATION^") + me->email, rows);
    push.notice = ContactRequest;
    push.noticeText = QStringLiteral("Buddy request from ") + me->name;
    push.noticeKind = ContactRequest;

    ServerOutcome outcome = ServerOutcome::replyWith(RequestSent + u'^' + idPair(context, id));
    outcome.pushes.append(push);
    return outcome;
}

// The addressee's answer to a received request: the request and its sender,
// or std::nullopt when the sender may not answer it.
struct Answer
{
    // The addressee who answers. The requester is the other side and gets the push.
    ServerUser me;
    ServerUser requester;
    StoredRequest request;
};

std::optional<Answer> answerOf(const ServerRequest &request, ServerContext &context)
{
    const std::optional<ServerUser> me = messageSender(request, context);
    const std::optional<qint64> id = requestId(request.field(5));
    if (!me || !id)
        return std::nullopt;
    const std::optional<StoredRequest> stored = storedRequest(context, *id);
    // Invitations cannot be answered this way. The addressee must be the signed-in user, so
    // knowing a request's id is not enough to answer it.
    if (!stored || stored->type != Request || stored->to != me->id)
        return std::nullopt;
    const auto requester = context.directory().userById(stored->from);
    if (!requester)
        return std::nullopt;
    // The address may be left empty, but if given it must be the requester's, which catches an id
    // that belongs to another person's request. It is lowered before comparing, so the match
    // relies on the directory keeping addresses in lower case.
    const QString named = request.field(3).trimmed().toLower();
    if (!named.isEmpty() && named != requester->email)
        return std::nullopt;
    // The status is not judged here, because accept() and decline() treat repeated and changed
    // answers differently.
    return Answer { *me, *requester, *stored };
}

// The id is the share id of the acceptance, not the request id. Fields are found by position, so
// an empty value must keep its place between the "^" marks.
QString acceptReply(const ServerUser &buddy, qint64 id)
{
    return QStringList { AcceptSent, buddy.idText(), QString::number(id),
        ServerText::field(buddy.name, ReplyWords), ServerText::field(buddy.phone, ReplyWords),
        ServerText::field(buddy.status, ReplyWords),
        ServerText::field(buddy.dateOfBirth, ReplyWords),
        ServerText::field(buddy.location, ReplyWords),
        ServerText::field(buddy.picture, ReplyWords) }
        .join(u'^');
}

ServerOutcome accept(const ServerRequest &request, ServerContext &context)
{
    const std::optional<Answer> answer = answerOf(request, context);
    if (!answer)
        return ServerOutcome::error(AcceptError);
    const ServerUser &me = answer->me;
    const ServerUser &requester = answer->requester;
    const qint64 id = answer->request.id;
    if (answer->request.status == 1) {
        // Accepted before: the same answer again, unless they have parted since.
        const qint64 shareId = requestShareId(context, id, QStringLiteral("AnswerShareID"));
        // After a parting the old acceptance must not answer as if the pair were still buddies, so
        // a new request is needed then.
        if (buddyStatus(context, me.id, requester.id) != 1 || shareId == 0)
            return ServerOutcome::error(AcceptError);
        return ServerOutcome::replyWith(
            acceptReply(requester, shareId), ServerRows::contact(context, me.id, requester.id));
    }
    // Reached for pending and for declined requests alike, so an addressee can still change a
    // refusal into an acceptance.
    const qint64 shareId = newShareId(context);
    const QString on = stamp(context);
    // Closes each open or declined request between the two, in both directions, so none stays
    // pending once they are buddies. If request 7 was declined and 9 is now accepted with share id
    // 50, both get 50, and accepting 7 later gives the same answer as 9. The SQL spells out
    // 'REQUEST', so it has to change along with the Request constant.
    if (shareId == 0 || !setBuddies(context, me.id, requester.id, 1)
        || !context.db().run(
            QStringLiteral("UPDATE Requests SET Status = 1, AnswerShareID = ?, AnsweredOn = ? "
                           "WHERE Type = 'REQUEST' AND Status <> 1 AND ((FromUserID = ? AND "
                           "ToUserID = ?) OR (FromUserID = ? AND ToUserID = ?))"),
            { shareId, on, requester.id, me.id, me.id, requester.id }))
        return ServerOutcome::error(AcceptError);

    // The first id is the user whose install receives the contact, the second the buddy it shows.
    // The push goes to the requester, so the ids are swapped compared with the reply below.
    QJsonArray rows = ServerRows::contact(context, requester.id, me.id);
    // The requester's install may hold a request in either direction. In a sent one the accepting
    // user is the recipient, in a received one the author, so the column that holds their address
    // changes with the type.
    for (const QString &type : { QStringLiteral("SENT"), QStringLiteral("RECEIVED") }) {
        const QString column = type == QLatin1String("SENT") ? QStringLiteral("ToEmailID")
                                                             : QStringLiteral("FromEmailID");
        rows.append(AlertRowOps::remove(QStringLiteral("TOVRAInvitesRequests"),
            { { column, me.email }, { QStringLiteral("RequestType"), type } }));
    }
    // Takes back the mark that unfriend() pushes, so the old history of a pair that parted and
    // joined again no longer counts as unfriended.
    rows.append(AlertRowOps::update(QStringLiteral("ShareHistory"),
        { { QStringLiteral("FriendsEmailID"), me.email } },
        { { QStringLiteral("isContactUnfriended"), 0 } }));
    rows.append(eventRow(ServerRows::acceptEventKey(id), shareId, me, requester,
        ServerRows::AcceptEventKind, ServerRows::AcceptedText, on));
    ServerPush push = pushTo(requester.id, QStringLiteral("REFRESH_CONTACTS^") + me.email, rows);
    push.notice = QStringLiteral("CONTACT_REQUEST_ACCEPTED^") + me.email + u'^'
        + ServerText::field(me.name, PushWords);
    push.noticeText = me.name + QStringLiteral(" accepted your buddy request");
    push.noticeKind = QStringLiteral("CONTACT_REQUEST_ACCEPTED");

    ServerOutcome outcome = ServerOutcome::replyWith(
        acceptReply(requester, shareId), ServerRows::contact(context, me.id, requester.id));
    outcome.pushes.append(push);
    return outcome;
}

ServerOutcome decline(const ServerRequest &request, ServerContext &context)
{
    const std::optional<Answer> answer = answerOf(request, context);
    // An accepted request can no longer be declined; ending that contact is the work of
    // unfriend().
    if (!answer || answer->request.status == 1)
        return ServerOutcome::error(DeclineError);
    // A repeat gets the same word, and the requester is not told again.
    if (answer->request.status == 2)
        return ServerOutcome::replyWith(DeclineSent);
    if (!context.db().run(QStringLiteral("UPDATE Requests SET Status = 2 WHERE RequestID = ?"),
            { answer->request.id }))
        return ServerOutcome::error(DeclineError);
    // The requester gets a refresh without a notice. The request row is built from the ids alone,
    // so this must come after the update for it to show the refusal.
    ServerOutcome outcome = ServerOutcome::replyWith(DeclineSent);
    outcome.pushes.append(pushTo(answer->requester.id,
        QStringLiteral("REFRESH_CONTACTS_INVITATION^") + answer->me.email,
        ServerRows::request(context, answer->request.id, answer->requester.id)));
    return outcome;
}

ServerOutcome invite(const ServerRequest &request, ServerContext &context)
{
    const std::optional<ServerUser> me = messageSender(request, context);
    const QString to = request.field(3).trimmed().toLower();
    const QString text = request.field(5).trimmed();
    if (!me || !isAddress(to) || to == me->email || text.isEmpty()
        || text.size() > SocialModule::MaxMessageChars)
        return ServerOutcome::error(InvitationError);
    const auto target = context.directory().userByEmail(to);
    if (target && buddyStatus(context, me->id, target->id) == 1)
        return ServerOutcome::error(InvitationError);
    // Looked up before the daily count, so a repeat is still answered when the limit has been
    // reached, and no second mail goes out.
    if (const qint64 id = pendingRequest(context, me->id, to, Invitation))
        return ServerOutcome::replyWith(InvitationSent + u'^' + idPair(context, id));
    SqliteResult today;
    // A bare date such as "2025-03-07" sorts before "2025-03-07 00:00:00", so the text comparison
    // takes in the whole UTC day from its first second. Invitations count whatever their status,
    // and a failed count refuses the invitation.
    const QString midnight = context.now().toUTC().date().toString(Qt::ISODate);
    if (!context.db().run(QStringLiteral("SELECT COUNT(*) AS Sent FROM Requests WHERE "
                                         "FromUserID = ? AND Type = ? AND OnDateTime >= ?"),
            { me->id, Invitation, midnight }, &today)
        || today.rows.isEmpty()
        || today.rows.first().value(QStringLiteral("Sent")).toInt()
            >= SocialModule::MaxInvitationsPerDay)
        return ServerOutcome::error(InvitationError);
    // The address needs no account: 0 stands for none and is stored as NULL.
    const qint64 id = addRequest(context, me->id, to, target ? target->id : 0, Invitation, text);
    if (id == 0)
        return ServerOutcome::error(InvitationError);
    // Mailed only once the row is stored, so a failed insert sends nothing, and a repeat finds the
    // row and does not mail again.
    context.mail(to, me->name + QStringLiteral(" invites you to Tovra"), text);
    return ServerOutcome::replyWith(InvitationSent + u'^' + idPair(context, id));
}

// ---- unfriending ----

ServerOutcome unfriend(const ServerRequest &request, ServerContext &context)
{
    if (request.fields.size() != 6)
        return ServerOutcome::error(UnfriendError);
    const std::optional<ServerUser> me = context.directory().sender(
        request.install, Claim { request.field(3), request.field(1), request.field(5) });
    if (!me)
        return ServerOutcome::error(UnfriendError);
    const auto partner = context.directory().userByEmail(request.field(4));
    // An unknown partner counts as status 0 and ends in the error. Status 2 means the pair has
    // already parted, so a repeat is confirmed without a new event or push.
    const int status = partner ? buddyStatus(context, me->id, partner->id) : 0;
    if (status == 2)
        return ServerOutcome::replyWith(UnfriendDone);
    if (status != 1)
        return ServerOutcome::error(UnfriendError);
    const QString on = stamp(context);
    const qint64 shareId = newShareId(context);
    if (shareId == 0 || !setBuddies(context, me->id, partner->id, 2)
        || !context.db().run(QStringLiteral("INSERT INTO Unfriendings (UserID, FriendID, "
                                            "OnDateTime, ShareID) VALUES (?, ?, ?, ?)"),
            { me->id, partner->id, on, shareId }))
        return ServerOutcome::error(UnfriendError);
    // The id of the Unfriendings row, which keys the event below. Each parting has its own row, so
    // a pair that parts twice gets two events. Read it before any other insert.
    const qint64 eventId = context.db().lastInsertRowId();

    QJsonArray rows = ServerRows::contact(context, partner->id, me->id);
    rows.append(AlertRowOps::update(QStringLiteral("ShareHistory"),
        { { QStringLiteral("FriendsEmailID"), me->email } },
        { { QStringLiteral("isContactUnfriended"), 1 } }));
    // The event is marked as unfriended through its last argument, because the update listed
    // before it reaches only rows already on the install.
    rows.append(eventRow(ServerRows::unfriendEventKey(eventId), shareId, *me, *partner,
        ServerRows::UnfriendEventKind, ServerRows::UnfriendedText, on, true));
    ServerPush toPartner
        = pushTo(partner->id, QStringLiteral("REFRESH_CONTACT_UNFRIEND^") + me->email, rows);
    toPartner.notice = QStringLiteral("CONTACT_UNFRIEND^") + me->email + u'^'
        + ServerText::field(me->name, PushWords);
    toPartner.noticeText = me->name + QStringLiteral(" is no longer your Tovra buddy");
    toPartner.noticeKind = QStringLiteral("CONTACT_UNFRIEND");

    // The unfriender's other installs forget the pair as the sending one does.
    QJsonArray forget;
    // Removes the pair's history in both directions, but only rows with isSynced 0; the others
    // stay.
    for (const auto &[by, to] :
        { std::pair { me->email, partner->email }, std::pair { partner->email, me->email } })
        forget.append(AlertRowOps::remove(QStringLiteral("ShareHistory"),
            { { QStringLiteral("ByEmailID"), by }, { QStringLiteral("ToEmailID"), to },
                { QStringLiteral("isSynced"), 0 } }));
    forget.append(AlertRowOps::remove(
        QStringLiteral("TOVRAContacts"), { { QStringLiteral("EmailID"), partner->email } }));
    // Carries no notice, since the user made the change. The sending install is left out and gets
    // only the reply.
    ServerPush toSelf = pushTo(me->id, QStringLiteral("REFRESH_CONTACT_UNFRIEND_SELF"), forget);
    toSelf.exceptInstall = request.install;

    ServerOutcome outcome = ServerOutcome::replyWith(UnfriendDone);
    outcome.pushes = { toPartner, toSelf };
    return outcome;
}

} // namespace

QString SocialModule::name() const
{
    return QStringLiteral("social");
}

bool SocialModule::createSchema(SqliteConnection &)
{
    // Unfriendings is one of the shared tables (ServerSchema): the pulls read it.
    return true;
}

// The call and the verb must fit together: "UNFRIEND_CONTACT" is taken under "Register" but not
// under "SendMessage".
bool SocialModule::handles(const ServerRequest &request) const
{
    const QString verb = request.verb();
    if (request.call == QLatin1String("Register"))
        return verb == SearchByEmail || verb == SearchByName || verb == CheckUsers
            || verb == Unfriend;
    if (request.call == QLatin1String("SendMessage"))
        return verb == ContactRequest || verb == AcceptRequest || verb == DeclineRequest
            || verb == SendInvitation || verb == BuddySuggestion;
    return false;
}

ServerOutcome SocialModule::handle(const ServerRequest &request, ServerContext &context)
{
    const QString verb = request.verb();
    if (request.call == QLatin1String("Register")) {
        if (verb == SearchByEmail || verb == SearchByName)
            return search(request, context, verb == SearchByEmail);
        if (verb == CheckUsers)
            return checkUsers(request, context);
        if (verb == Unfriend)
            return unfriend(request, context);
    } else if (request.call == QLatin1String("SendMessage")) {
        if (verb == ContactRequest)
            return sendRequest(request, context);
        if (verb == AcceptRequest)
            return accept(request, context);
        if (verb == DeclineRequest)
            return decline(request, context);
        if (verb == SendInvitation)
            return invite(request, context);
        if (verb == BuddySuggestion)
            return suggest(request, context);
    }
    // Reached only by a pair of call and verb that handles() refuses, as long as the two lists
    // agree.
    return ServerOutcome::error(Error);
}
