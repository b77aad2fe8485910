/*
 * Turns the server's buddy, request and unfriending tables into row operations for a client's
 * local tables, each time from the side of one viewer. contacts picks the buddy ids and has
 * contact build the rows, while requests and request share one SELECT and one row builder.
 * buddyEvents reads requests and unfriendings and has buddyEvent write them as ShareHistory rows,
 * keyed by share id. Nothing here changes the database. A failed query is not reported: the caller
 * gets an empty or shorter result.
 */
#include "ServerDirectory.h"
#include "ServerFiles.h"
#include "ServerModule.h"
#include "ServerRows.h"
#include "native/AlertRowOps.h"
#include "network/ServerWire.h"
#include "sqlite/SqliteConnection.h"

#include <QSet>
#include <QUrl>

namespace ServerRows {

namespace {

// A pull of a long-lived account stays one frame.
constexpr int MaxBuddyRows = 2000;
// requests() sorts by rising id, so beyond this cap the rows with the highest ids are left out.
constexpr int MaxRequestRows = 500;
// The cap applies to each of the two event queries on its own. Both sort newest first, so what
// falls off is the oldest.
constexpr int MaxEventRequests = 2000;

// A column that is absent or NULL reads as an empty string, so callers need no check of their own.
QString text(const QVariantMap &row, const char *column)
{
    return row.value(QLatin1String(column)).toString();
}

// Absent and NULL columns read as 0, and the callers rely on that as "none": ToUserID is 0 for an
// invitation without a user, PairStatus is 0 when the left join finds no pair.
qint64 number(const QVariantMap &row, const char *column)
{
    return row.value(QLatin1String(column)).toLongLong();
}

// Ends without a WHERE so that each caller can append its own. The recipient is left joined
// because an invitation may have a NULL ToUserID and would otherwise vanish; the sender has to
// exist in Users.
const char *const RequestSelect
    = "SELECT r.RequestID, r.FromUserID, r.ToEmail, r.ToUserID, r.Type, r.Message, r.Status,"
      " r.OnDateTime, f.Email AS FromEmail, f.Name AS FromName, t.Name AS ToName"
      " FROM Requests r JOIN Users f ON f.UserID = r.FromUserID"
      " LEFT JOIN Users t ON t.UserID = r.ToUserID";

// Gives one row or none, named by the viewer's side. A REQUEST from user 3 to user 5 is SENT for
// viewer 3, RECEIVED for viewer 5 and an empty array for viewer 9. An invitation shows only to its
// sender.
QJsonArray requestRow(const QVariantMap &row, qint64 viewer)
{
    const QString type = text(row, "Type");
    const qint64 status = number(row, "Status");
    QString requestType;
    if (number(row, "FromUserID") == viewer)
        requestType = type == QLatin1String("INVITATION") ? QStringLiteral("INVITATION")
                                                          : QStringLiteral("SENT");
    else if (number(row, "ToUserID") == viewer && type == QLatin1String("REQUEST"))
        requestType = QStringLiteral("RECEIVED");
    // Accepted requests live on as buddies.
    if (requestType.isEmpty() || status == 1)
        return {};
    // The id alone is not the key: the viewer's side of the request belongs to it too.
    const QVariantMap key { { QStringLiteral("ServerRequestID"), number(row, "RequestID") },
        { QStringLiteral("RequestType"), requestType } };
    const QVariantMap values {
        { QStringLiteral("FromEmailID"), text(row, "FromEmail") },
        { QStringLiteral("FromUserName"), text(row, "FromName") },
        { QStringLiteral("ToEmailID"), text(row, "ToEmail") },
        { QStringLiteral("ToUserName"), text(row, "ToName") },
        { QStringLiteral("InviteRequestType"), type },
        { QStringLiteral("Message"), text(row, "Message") },
        { QStringLiteral("Status"), status },
        { QStringLiteral("OnDateTime"), text(row, "OnDateTime") },
    };
    return { AlertRowOps::upsert(QStringLiteral("TOVRAInvitesRequests"), key, values) };
}

// The other party of a request as seen by the viewer bound to ?1: for a request from 3 to 5 it is
// 5 when ?1 is 3, and 3 when ?1 is 5. The query around it must therefore bind the viewer first.
const char *const RequestPartner
    = "CASE WHEN r.FromUserID = ?1 THEN r.ToUserID ELSE r.FromUserID END";

// Every buddy request the viewer sent or received, newest first, with both
// parties, whether the pair has since parted and whether the viewer's
// installs forgot its events.
QString eventSelect()
{
    // The numbered ?1 lets one bound viewer serve every place, including the pasted fragments.
    // Buddies is left joined so that a request between users who never became a pair still gives a
    // row. The recipient is inner joined, so requests without a user on the other end drop out.
    return QStringLiteral("SELECT r.RequestID, r.FromUserID, r.Message, r.Status, r.OnDateTime,"
                          " r.ShareID, r.AnswerShareID, r.AnsweredOn, f.Email AS FromEmail,"
                          " f.Name AS FromName, t.Email AS ToEmail, t.Name AS ToName,"
                          " b.Status AS PairStatus, %1 AS RequestForgotten,"
                          " %2 AS AnswerForgotten"
                          " FROM Requests r JOIN Users f ON f.UserID = r.FromUserID"
                          " JOIN Users t ON t.UserID = r.ToUserID"
                          " LEFT JOIN Buddies b ON b.UserID = ?1 AND b.FriendID = %3"
                          " WHERE r.Type = 'REQUEST' AND (r.FromUserID = ?1 OR r.ToUserID = ?1)"
                          " ORDER BY r.RequestID DESC LIMIT ?2")
        .arg(forgottenByViewer(QLatin1String(RequestPartner), QStringLiteral("r.ShareID")),
            forgottenByViewer(QLatin1String(RequestPartner), QStringLiteral("r.AnswerShareID")),
            QLatin1String(RequestPartner));
}

// Every unfriending of the viewer, newest first, with whether the pair is
// still parted and whether the viewer's installs forgot it (she unfriended
// the unfriender later herself). Only the one unfriended has its row:
// the unfriender's installs forget the pair.
QString unfriendedSelect()
{
    // Rows with ShareID 0 have no place in the sequence and are skipped; buddyEvents needs a real
    // share id as its map key. The partner here is x.UserID, the one who did the unfriending.
    return QStringLiteral("SELECT x.UnfriendID, x.ShareID, x.OnDateTime, f.Email AS ByEmail,"
                          " f.Name AS ByName, t.Email AS ToEmail, t.Name AS ToName,"
                          " b.Status AS PairStatus, %1 AS Forgotten"
                          " FROM Unfriendings x JOIN Users f ON f.UserID = x.UserID"
                          " JOIN Users t ON t.UserID = x.FriendID"
                          " LEFT JOIN Buddies b ON b.UserID = ?1 AND b.FriendID = x.UserID"
                          " WHERE x.FriendID = ?1 AND x.ShareID > 0"
                          " ORDER BY x.UnfriendID DESC LIMIT ?2")
        .arg(forgottenByViewer(QStringLiteral("x.UserID"), QStringLiteral("x.ShareID")));
}

// Copies element by element, because QJsonArray::append given a whole array would nest it as a
// single element.
void append(QJsonArray &to, const QJsonArray &rows)
{
    for (const QJsonValue &row : rows)
        to.append(row);
}

} // namespace

// Builds an SQL condition that is true when the viewer (?1) unfriended the partner after the given
// share id. With an unfriending at ShareID 50, an event at 40 is forgotten, while those at 50 and
// 60 stay. Both arguments are pasted in as SQL, so they must be expressions written in code, never
// user input, and must not use the alias u, which the inner query takes.
QString forgottenByViewer(const QString &partner, const QString &shareId)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM Unfriendings u WHERE u.UserID = ?1 AND "
                          "u.FriendID = (%1) AND (%2) < u.ShareID)")
        .arg(partner, shareId);
}

// Encoding keeps spaces, slashes and other special characters of the name from changing the path:
// "my pic.jpg" becomes "my%20pic.jpg". The encoded text is plain ASCII, so fromLatin1 loses
// nothing.
QString picturePath(QLatin1StringView folder, const QString &name)
{
    return folder + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

// Builds the contact row for one buddy, followed by a picture fetch where there is one to make.
// Only the viewer's own direction of the pair is read. The result is empty when that row is
// missing, the buddy is not in the directory or the query fails, and the caller can't tell these
// apart.
QJsonArray contact(ServerContext &context, qint64 viewer, qint64 buddy)
{
    SqliteResult result;
    if (!context.db().run(QStringLiteral("SELECT Status, AddedOn, ChangedOn FROM Buddies "
                                         "WHERE UserID = ? AND FriendID = ?"),
            { viewer, buddy }, &result)
        || result.rows.isEmpty())
        return {};
    const std::optional<ServerUser> user = context.directory().userById(buddy);
    if (!user)
        return {};
    const QVariantMap &row = result.rows.first();
    // Personal details come from the directory as they are now; status and dates come from the
    // pair's row, with ChangedOn standing as the last activity.
    const QVariantMap values {
        { QStringLiteral("EmailID"), user->email },
        { QStringLiteral("Name"), user->name },
        { QStringLiteral("Status"), number(row, "Status") },
        { QStringLiteral("PhoneNo"), user->phone },
        { QStringLiteral("ProfileMessage"), user->status },
        { QStringLiteral("DateOfBirth"), user->dateOfBirth },
        { QStringLiteral("Location"), user->location },
        { QStringLiteral("ProfilePicName"), user->picture },
        { QStringLiteral("isActive"), 1 },
        { QStringLiteral("AddedOn"), text(row, "AddedOn") },
        { QStringLiteral("LastActivityOn"), text(row, "ChangedOn") },
    };
    QJsonArray rows { AlertRowOps::upsert(
        QStringLiteral("TOVRAContacts"), { { QStringLiteral("FriendsUserID"), buddy } }, values) };
    // The rows show a buddy's picture from thumbnails/<local part>.jpg.
    const QString localName = user->email.section(u'@', 0, 0) + QStringLiteral(".jpg");
    // Both names are checked because one goes into a server path and the other names a file on the
    // client. If either fails, the contact row still goes out, only without the fetch.
    if (ServerFiles::isPlainName(user->picture) && ServerFiles::isPlainName(localName))
        rows.append(AlertRowOps::fetch(picturePath(ServerWire::UserPicturePath, user->picture),
            AlertRowOps::IntoThumbnails, localName));
    return rows;
}

// Finds the ids first and then calls contact for each, which runs its own query. Say 3 and 5 have
// parted and the latest Unfriendings row is by 3: contacts for 3 leaves out 5, contacts for 5
// keeps 3. A parted pair with no Unfriendings row stays for both, since IFNULL gives 0, which
// matches no viewer.
QJsonArray contacts(ServerContext &context, qint64 viewer)
{
    SqliteResult result;
    QJsonArray rows;
    // Whoever unfriended last decides: the partner who was unfriended keeps
    // the row (Status 2), the one who unfriended has none.
    if (!context.db().run(
            QStringLiteral(
                "SELECT b.FriendID FROM Buddies b WHERE b.UserID = ?1 AND NOT (b.Status = 2"
                " AND IFNULL((SELECT u.UserID FROM Unfriendings u WHERE (u.UserID = ?1 AND"
                " u.FriendID = b.FriendID) OR (u.UserID = b.FriendID AND u.FriendID = ?1)"
                " ORDER BY u.UnfriendID DESC LIMIT 1), 0) = ?1)"
                " ORDER BY b.FriendID LIMIT ?2"),
            { viewer, MaxBuddyRows }, &result))
        return rows;
    for (const QVariantMap &row : result.rows)
        append(rows, contact(context, viewer, number(row, "FriendID")));
    return rows;
}

// A sender sees pending and declined requests, a recipient only pending ones. The placeholders are
// plain question marks filled in order, which is why the viewer is bound twice.
QJsonArray requests(ServerContext &context, qint64 viewer)
{
    SqliteResult result;
    QJsonArray rows;
    if (!context.db().run(QLatin1String(RequestSelect)
                + QStringLiteral(" WHERE (r.FromUserID = ? AND r.Status IN (0, 2))"
                                 " OR (r.ToUserID = ? AND r.Type = 'REQUEST' AND r.Status = 0)"
                                 " ORDER BY r.RequestID LIMIT ?"),
            { viewer, viewer, MaxRequestRows }, &result))
        return rows;
    for (const QVariantMap &row : result.rows)
        append(rows, requestRow(row, viewer));
    return rows;
}

// Built from the row id alone, so each pull gives the same event the same key. The prefixes keep
// ids of different kinds apart: request 7 is "srv-req-7", while unfriending 7 is "srv-unf-7".
QString requestEventKey(qint64 requestId)
{
    return QStringLiteral("srv-req-%1").arg(requestId);
}

// An acceptance has no row of its own and takes the id of the request it answers.
QString acceptEventKey(qint64 requestId)
{
    return QStringLiteral("srv-acc-%1").arg(requestId);
}

QString unfriendEventKey(qint64 unfriendId)
{
    return QStringLiteral("srv-unf-%1").arg(unfriendId);
}

// By and To name who acted and who was addressed, whoever holds the copy. The Friends columns name
// the other party: To for the sender's copy, By for a pushed or pulled one. Only a pushed copy
// starts as not viewed.
QJsonObject buddyEvent(const BuddyEvent &event, EventCopy copy)
{
    const bool sender = copy == EventCopy::Sender;
    QVariantMap values {
        { QStringLiteral("ByEmailID"), event.byEmail },
        { QStringLiteral("ByName"), event.byName },
        { QStringLiteral("ToEmailID"), event.toEmail },
        { QStringLiteral("FriendsEmailID"), sender ? event.toEmail : event.byEmail },
        { QStringLiteral("FriendsName"), sender ? event.toName : event.byName },
        { QStringLiteral("isViewed"), copy == EventCopy::Pushed ? 0 : 1 },
        { QStringLiteral("isNoteViewed"), 1 },
        { QStringLiteral("NoteID"), sender ? event.key : QString() },
        { QStringLiteral("NoteTitle"), event.text },
        { QStringLiteral("DbName"), QString() },
        { QStringLiteral("isSynced"), 0 },
        { QStringLiteral("isDeleted"), 0 },
        { QStringLiteral("isNoteDeleted"), 0 },
        { QStringLiteral("isContactUnfriended"), event.unfriended ? 1 : 0 },
        { QStringLiteral("FileName"), QString() },
        { QStringLiteral("FileSize"), 0 },
        { QStringLiteral("SharedOn"), event.on },
    };
    QVariantMap key;
    if (sender) {
        // The sender's row is matched by share id, type and kind and takes the event key as a
        // value; the receiver's row below is matched by the event key itself. Both end up with the
        // same four columns filled.
        key = { { QStringLiteral("ShareID"), event.shareId },
            { QStringLiteral("ShareType"), QStringLiteral("SHARED") },
            { QStringLiteral("NotificationType"), event.kind } };
        values.insert(QStringLiteral("ShareHistoryID"), event.key);
    } else {
        key = { { QStringLiteral("ShareHistoryID"), event.key } };
        values.insert(QStringLiteral("ShareID"), event.shareId);
        values.insert(QStringLiteral("ShareType"), QStringLiteral("RECEIVED"));
        values.insert(QStringLiteral("NotificationType"), event.kind);
    }
    return AlertRowOps::upsert(QStringLiteral("ShareHistory"), key, values);
}

// Collects the viewer's events in a map sorted by share id; a later insert under the same id
// replaces the earlier one. One request row can give two events, the request and its acceptance.
// If the second query fails, the request events are still returned.
QMap<qint64, QJsonObject> buddyEvents(ServerContext &context, qint64 viewer)
{
    QMap<qint64, QJsonObject> events;
    SqliteResult result;
    if (!context.db().run(eventSelect(), { viewer, MaxEventRequests }, &result))
        return events;
    // One acceptance answers every open request of the pair; its event was
    // told as the answer to the newest of them.
    QSet<qint64> answered;
    for (const QVariantMap &row : std::as_const(result.rows)) {
        const qint64 id = number(row, "RequestID");
        const bool sentByViewer = number(row, "FromUserID") == viewer;
        BuddyEvent event;
        event.byEmail = text(row, "FromEmail");
        event.byName = text(row, "FromName");
        event.toEmail = text(row, "ToEmail");
        event.toName = text(row, "ToName");
        event.unfriended = number(row, "PairStatus") == 2;
        // A request made before requests kept share ids has none to write.
        if (const qint64 shareId = number(row, "ShareID");
            shareId > 0 && number(row, "RequestForgotten") == 0) {
            event.key = requestEventKey(id);
            event.shareId = shareId;
            event.kind = RequestEventKind;
            event.text = text(row, "Message");
            event.on = text(row, "OnDateTime");
            events.insert(
                shareId, buddyEvent(event, sentByViewer ? EventCopy::Sender : EventCopy::Pulled));
        }
        const qint64 answerId = number(row, "AnswerShareID");
        if (number(row, "Status") != 1 || answerId <= 0 || answered.contains(answerId))
            continue;
        // Marked before the forgotten check, so an older request with the same answer id can't
        // bring a forgotten acceptance back. With requests 12 and 9 both answered by share id 80,
        // row 12 comes first and gives "srv-acc-12"; row 9 adds no acceptance.
        answered.insert(answerId);
        if (number(row, "AnswerForgotten") != 0)
            continue;
        // An acceptance runs the other way, so the request's recipient becomes the one who acted.
        // The event object is reused, so this must come after the request's own event has been
        // built.
        std::swap(event.byEmail, event.toEmail);
        std::swap(event.byName, event.toName);
        event.key = acceptEventKey(id);
        event.shareId = answerId;
        event.kind = AcceptEventKind;
        event.text = AcceptedText;
        // Rows from before the answer time was kept have it empty and fall back to the time of the
        // request.
        const QString answeredOn = text(row, "AnsweredOn");
        event.on = answeredOn.isEmpty() ? text(row, "OnDateTime") : answeredOn;
        events.insert(
            answerId, buddyEvent(event, sentByViewer ? EventCopy::Pulled : EventCopy::Sender));
    }
    SqliteResult unfriendings;
    if (!context.db().run(unfriendedSelect(), { viewer, MaxEventRequests }, &unfriendings))
        return events;
    for (const QVariantMap &row : std::as_const(unfriendings.rows)) {
        if (number(row, "Forgotten") != 0)
            continue;
        BuddyEvent event;
        event.key = unfriendEventKey(number(row, "UnfriendID"));
        event.shareId = number(row, "ShareID");
        event.byEmail = text(row, "ByEmail");
        event.byName = text(row, "ByName");
        event.toEmail = text(row, "ToEmail");
        event.toName = text(row, "ToName");
        event.kind = UnfriendEventKind;
        event.text = UnfriendedText;
        event.on = text(row, "OnDateTime");
        // Shows the pair as it is now: once the two are buddies again the event stays, but without
        // the unfriended mark.
        event.unfriended = number(row, "PairStatus") == 2;
        // The query returns only rows in which the viewer was the one unfriended, so this is never
        // a sender's copy.
        events.insert(event.shareId, buddyEvent(event, EventCopy::Pulled));
    }
    return events;
}

// Builds the row of a single request for either party. It is empty for an unknown id, an outsider
// or an accepted request. Unlike requests(), it has no status filter, so a recipient also gets a
// request that was declined.
QJsonArray request(ServerContext &context, qint64 requestId, qint64 viewer)
{
    SqliteResult result;
    if (!context.db().run(QLatin1String(RequestSelect) + QStringLiteral(" WHERE r.RequestID = ?"),
            { requestId }, &result)
        || result.rows.isEmpty())
        return {};
    return requestRow(result.rows.first(), viewer);
}

} // namespace ServerRows
