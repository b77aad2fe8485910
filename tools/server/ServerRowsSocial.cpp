/*
 * Builds the rows for a viewer's buddies and for requests and invitations, and encodes the paths
 * of picture fetches. contacts reads the buddy ids and calls contact for each, while requests and
 * request share one SELECT and requestRow, so a single row and a full list come out alike.
 * requestRow decides which side of a request the viewer is on and drops what they should not get.
 * A failed query or a missing record gives an empty array, not an error.
 */
#include "ServerDirectory.h"
#include "ServerFiles.h"
#include "ServerModule.h"
#include "ServerRows.h"
#include "native/AlertRowOps.h"
#include "network/ServerWire.h"
#include "sqlite/SqliteConnection.h"

#include <QUrl>

namespace ServerRows {

namespace {

// A pull of a long-lived account stays one frame.
constexpr int MaxBuddyRows = 2000;
// The query sorts by ascending RequestID, so the lowest ids are the ones kept.
constexpr int MaxRequestRows = 500;

QString text(const QVariantMap &row, const char *column)
{
    return row.value(QLatin1String(column)).toString();
}

// NULL reads as 0, so a request whose ToUserID is NULL does not match a viewer with a positive id.
qint64 number(const QVariantMap &row, const char *column)
{
    return row.value(QLatin1String(column)).toLongLong();
}

// Ends without a space, so what is appended must start with one. The LEFT JOIN keeps invitations
// to an email that has no account yet.
const char *const RequestSelect
    = "SELECT r.RequestID, r.FromUserID, r.ToEmail, r.ToUserID, r.Type, r.Message, r.Status,"
      " r.OnDateTime, f.Email AS FromEmail, f.Name AS FromName, t.Name AS ToName"
      " FROM Requests r JOIN Users f ON f.UserID = r.FromUserID"
      " LEFT JOIN Users t ON t.UserID = r.ToUserID";

// Returns one row or none. The sender is tested first; an addressee gets a row only for type
// REQUEST, not for an invitation. Request 41 is keyed (41, "SENT") for its sender and (41,
// "RECEIVED") for its addressee.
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
    const QVariantMap key { { QStringLiteral("ServerRequestID"), number(row, "RequestID") },
        { QStringLiteral("RequestType"), requestType } };
    // Status is passed on as stored. request can therefore give an addressee a row with status 2,
    // while requests lists only status 0 for them. ToUserName is empty without an account.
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

// Copies element by element, because QJsonArray::append given a whole array would nest it as a
// single element.
void append(QJsonArray &to, const QJsonArray &rows)
{
    for (const QJsonValue &row : rows)
        to.append(row);
}

} // namespace

// Only the name is encoded, and a slash in it becomes %2F, so it cannot add a path level. The
// encoded form is plain ASCII, so fromLatin1 loses nothing.
QString picturePath(QLatin1StringView folder, const QString &name)
{
    return folder + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

// Needs the Buddies row that runs from viewer to buddy; the opposite row is not looked at.
QJsonArray contact(ServerContext &context, qint64 viewer, qint64 buddy)
{
    SqliteResult result;
    if (!context.db().run(QStringLiteral("SELECT Status, AddedOn, ChangedOn FROM Buddies "
                                         "WHERE UserID = ? AND FriendID = ?"),
            { viewer, buddy }, &result)
        || result.rows.isEmpty())
        return {};
    // A buddy whose account is not in the directory gives no row, even if the pair is still
    // stored.
    const std::optional<ServerUser> user = context.directory().userById(buddy);
    if (!user)
        return {};
    const QVariantMap &row = result.rows.first();
    // Two different statuses meet here: Status is the state of the pair, ProfileMessage the user's
    // own status text. LastActivityOn carries the time the pair last changed.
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
    // Both names are checked because one goes into the server path and the other becomes a file on
    // the viewer's device.
    if (ServerFiles::isPlainName(user->picture) && ServerFiles::isPlainName(localName))
        rows.append(AlertRowOps::fetch(picturePath(ServerWire::UserPicturePath, user->picture),
            AlertRowOps::IntoThumbnails, localName));
    return rows;
}

// Has no filter on the pair's Status, so each stored state is sent. Every buddy costs a further
// query and a directory lookup in contact.
QJsonArray contacts(ServerContext &context, qint64 viewer)
{
    SqliteResult result;
    QJsonArray rows;
    if (!context.db().run(
            QStringLiteral(
                "SELECT FriendID FROM Buddies WHERE UserID = ? ORDER BY FriendID LIMIT ?"),
            { viewer, MaxBuddyRows }, &result))
        return rows;
    for (const QVariantMap &row : result.rows)
        append(rows, contact(context, viewer, number(row, "FriendID")));
    return rows;
}

QJsonArray requests(ServerContext &context, qint64 viewer)
{
    SqliteResult result;
    QJsonArray rows;
    // A sender sees requests of status 0 and 2, an addressee only those of status 0. The viewer is
    // bound twice, once for each side.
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

// The query does not look at the viewer; requestRow is what returns nothing to anyone who is
// neither sender nor addressee.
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
