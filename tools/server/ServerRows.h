#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QMap>
#include <QString>

class ServerContext;

// The alert-database rows that the server's records give one viewer, shared
// by the pushes and the pulls so both write the same rows (keyed by server
// ids, so a row pulled after it was pushed is the same row).
namespace ServerRows {

// The path of a fetch op for a picture of that folder (ServerWire's picture
// paths): the installs read fetch paths as percent-encoded, so a name
// holding "%", "#" or a space is encoded here like the file store's paths.
QString picturePath(QLatin1StringView folder, const QString &name);

// SQL, for a query whose ?1 is the viewer: whether a one-to-one row with that
// partner and share id came before the viewer's last unfriending of the
// partner. Her installs forgot those rows then, so a pull leaves them out.
QString forgottenByViewer(const QString &partner, const QString &shareId);

// TOVRAContacts: the buddy as the viewer sees them (profile, status) and
// the fetch of the buddy's picture into thumbnails.
QJsonArray contact(ServerContext &context, qint64 viewer, qint64 buddy);
// All of the viewer's buddies, but for one the viewer unfriended last (her
// installs forgot that row).
QJsonArray contacts(ServerContext &context, qint64 viewer);
// TOVRAInvitesRequests: the pending requests and invitations sent by or to the viewer.
QJsonArray requests(ServerContext &context, qint64 viewer);
// TOVRAInvitesRequests: one request or invitation as its sender ("SENT",
// "INVITATION") or its addressee ("RECEIVED") sees it; none for anyone else.
QJsonArray request(ServerContext &context, qint64 requestId, qint64 viewer);

// A buddy event (a request, its acceptance, an unfriending) in the
// conversation of its two parties.
struct BuddyEvent
{
    QString key; // the server's id of the event: the receiver's ShareHistoryID
    qint64 shareId = 0;
    QString byEmail, byName, toEmail, toName;
    QString kind; // NotificationType
    QString text;
    QString on;
    bool unfriended = false;
};

inline constexpr QLatin1StringView RequestEventKind { "CONTACT_REQUEST_MESSAGE" };
inline constexpr QLatin1StringView AcceptEventKind { "CONTACT_ACCEPT_MESSAGE" };
inline constexpr QLatin1StringView AcceptedText { "Tovra Buddy Request Accepted" };
inline constexpr QLatin1StringView UnfriendEventKind { "CONTACT_UNFRIEND" };
inline constexpr QLatin1StringView UnfriendedText { "Tovra Buddy Unfriended" };

// Which copy of an event: the receiver's as it happens (unread) or in a
// later pull, or the sender's. The sender's install wrote its own row and
// stamped the share id on it, so the sender's copy is found by that id.
enum class EventCopy { Pushed, Pulled, Sender };

// The keys of a buddy request's events: of the request, of its acceptance;
// and of an unfriending's.
QString requestEventKey(qint64 requestId);
QString acceptEventKey(qint64 requestId);
QString unfriendEventKey(qint64 unfriendId);
// ShareHistory: one copy of a buddy event.
QJsonObject buddyEvent(const BuddyEvent &event, EventCopy copy);
// ShareHistory: the viewer's copies of the events of the buddy requests sent
// by or to the viewer, and of the unfriendings of the viewer, by share id (of
// the messages' sequence).
QMap<qint64, QJsonObject> buddyEvents(ServerContext &context, qint64 viewer);

// ShareHistory: one message or shared note as the viewer sees it ("SHARED" or
// "RECEIVED"), with the fetch of a media thumbnail when it has one.
QJsonArray message(ServerContext &context, qint64 messageId, qint64 viewer);
// ShareHistory: the viewer's whole one-to-one history, buddy events included.
QJsonArray history(ServerContext &context, qint64 viewer);
// BroadcastGroup, GroupUser, GRP_<id> with its messages: the whole group,
// as far as the viewer was a member for it (its newest messages only).
QJsonArray group(ServerContext &context, qint64 groupId, qint64 viewer);
// GroupUser: every member the group has had (IsActive 0 once gone); empty
// unless the viewer is or was one of them.
QJsonArray groupMembers(ServerContext &context, qint64 groupId, qint64 viewer);
// The groups the viewer is an active member of, whole.
QJsonArray groups(ServerContext &context, qint64 viewer);
// One group message: its GRP_<id> row and the group's last message
// (NewMsgCount + 1 unless the viewer sent it).
QJsonArray groupMessage(ServerContext &context, qint64 messageId, qint64 viewer);

} // namespace ServerRows
