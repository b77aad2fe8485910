/*
 * Turns the server's group records into AlertRowOps for one viewer's install, either as a whole
 * group or as one new message. Both ways read messages through MessageColumns, messageOf and
 * VisibleToViewer and build the row in messageRow, so a pulled message and a pushed one meet on
 * the same key. Membership decides the result: a stranger gets an empty array, while a former
 * member asking for one group still gets it with the messages of their time there. wholeGroup
 * charges its rows to a byte budget, which groups() shares among all its groups. A failed query
 * shows only as fewer or no rows.
 */
#include "ServerFiles.h"
#include "ServerModule.h"
#include "ServerRows.h"
#include "modules/MessageModule.h"
#include "native/AlertRowOps.h"
#include "network/ServerWire.h"
#include "sqlite/SqliteConnection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

// The group rows a viewer gets. Keys are the server's ids: BroadcastGroup by
// ServerGroupID, GroupUser by (ServerGroupID, UserID) (the member's rows
// replaced by one), a GRP_ row by its GMID, which is "srv-" + the message id,
// or the sender's own GMID on the sender's devices (their device wrote that
// row before the server saw it), or for the sender's own file the sender and
// the file's id in the store (DbName), which is all their device's row has.
namespace ServerRows {

namespace {

// A whole group, pulled or given to a joiner, carries at most this many of
// its newest messages and stays well under a frame.
constexpr int MaxMessagesPerGroup = 200;
// 2,097,152 bytes, counted over each op's compact JSON by sizeOf. It limits messages only: group
// and member rows are charged to it but go out even when it is used up.
constexpr qsizetype RowBytesBudget = 2 * 1024 * 1024;

// Part of the key in BroadcastGroup and GroupUser, but a plain value in a GRP_ row, whose table
// already belongs to one group.
const QString GroupTableKey = QStringLiteral("ServerGroupID");

// One ChatGroups row. createdByName comes from a LEFT JOIN and is empty when the creator has no
// Users row.
struct GroupRecord
{
    qint64 id = 0;
    QString title;
    QString type;
    QString picture;
    qint64 createdBy = 0;
    QString createdByName;
    QString createdOn;
    bool active = false;
};

// One row of the MessageColumns query. The last four fields come from GroupMessageForms and stay
// empty for a message without a form row, which the row... helpers below take as the sign to
// derive a value from kind.
struct MessageRecord
{
    qint64 id = 0;
    qint64 group = 0;
    qint64 from = 0;
    QString fromName;
    QString fromEmail;
    QString kind;
    QString body;
    QString noteId;
    QString noteTitle;
    QString dbName;
    QString fileName;
    qint64 fileSize = 0;
    QString sentOn;
    // Used only for the sender's own view; other viewers get the "srv-" id.
    QString gmid;
    QString messageType;
    QString shareType;
    // The sender's own wording of the message; everyone else reads body.
    QString ownLine;
};

// Holds the column list, FROM and joins, and ends in a space so that a WHERE can follow directly.
// It has no placeholders, so a query's binds start with its own WHERE. The form is LEFT JOINed
// because a message without one must still be listed.
const char *const MessageColumns
    = "m.MessageID, m.GroupID, m.FromUserID, m.Kind, m.Body, m.NoteID, m.NoteTitle, m.DbName, "
      "m.FileName, m.FileSize, m.SentOn, u.Name, u.Email, "
      "f.Gmid, f.MessageType, f.ShareType, f.OwnLine "
      "FROM Messages m JOIN Users u ON u.UserID = m.FromUserID "
      "LEFT JOIN GroupMessageForms f ON f.MessageID = m.MessageID ";

// Messages the viewer was a member for.
const char *const VisibleToViewer
    = "EXISTS (SELECT 1 FROM GroupMemberSpans s WHERE s.GroupID = m.GroupID AND s.UserID = ? "
      "AND m.MessageID >= s.FromMessage AND (s.ToMessage IS NULL OR m.MessageID <= s.ToMessage))";

// Reads by column name, so a column renamed in MessageColumns must be renamed here too, or its
// field silently stays empty or 0. NULLs from the LEFT JOIN arrive the same way.
MessageRecord messageOf(const QVariantMap &row)
{
    MessageRecord m;
    m.id = row.value(QStringLiteral("MessageID")).toLongLong();
    m.group = row.value(QStringLiteral("GroupID")).toLongLong();
    m.from = row.value(QStringLiteral("FromUserID")).toLongLong();
    m.fromName = row.value(QStringLiteral("Name")).toString();
    m.fromEmail = row.value(QStringLiteral("Email")).toString();
    m.kind = row.value(QStringLiteral("Kind")).toString();
    m.body = row.value(QStringLiteral("Body")).toString();
    m.noteId = row.value(QStringLiteral("NoteID")).toString();
    m.noteTitle = row.value(QStringLiteral("NoteTitle")).toString();
    m.dbName = row.value(QStringLiteral("DbName")).toString();
    m.fileName = row.value(QStringLiteral("FileName")).toString();
    m.fileSize = row.value(QStringLiteral("FileSize")).toLongLong();
    m.sentOn = row.value(QStringLiteral("SentOn")).toString();
    m.gmid = row.value(QStringLiteral("Gmid")).toString();
    m.messageType = row.value(QStringLiteral("MessageType")).toString();
    m.shareType = row.value(QStringLiteral("ShareType")).toString();
    m.ownLine = row.value(QStringLiteral("OwnLine")).toString();
    return m;
}

bool isFileKind(const QString &kind)
{
    return kind == QLatin1String("PICTURE") || kind == QLatin1String("VIDEO")
        || kind == QLatin1String("VOICE") || kind == QLatin1String("FILE");
}

QString rowMessage(const MessageRecord &m, qint64 viewer)
{
    if (viewer == m.from && !m.ownLine.isEmpty())
        return m.ownLine;
    return m.body;
}

QString rowMessageType(const MessageRecord &m)
{
    // A file without a stored type keeps the empty string; the "TEXT" fallback is for kinds that
    // are not files.
    if (!m.messageType.isEmpty() || isFileKind(m.kind))
        return m.messageType;
    return m.kind == QLatin1String("INFO") ? QStringLiteral("INFO") : QStringLiteral("TEXT");
}

QString rowShareType(const MessageRecord &m)
{
    if (!m.shareType.isEmpty())
        return m.shareType;
    // Received group files are stored as "FILES"; the chat reads them as "FILE".
    return m.kind == QLatin1String("FILE") ? QStringLiteral("FILES") : m.kind;
}

// The summary the chats list shows: "INFO", "MESSAGE" or "FILE".
QString lastMessageType(const MessageRecord &m)
{
    // Tested first, so a file whose stored message type is "INFO" is still summed up as "FILE".
    if (isFileKind(m.kind))
        return QStringLiteral("FILE");
    return m.kind == QLatin1String("INFO") || rowMessageType(m) == QLatin1String("INFO")
        ? QStringLiteral("INFO")
        : QStringLiteral("MESSAGE");
}

// A note sent without words has an empty text, so the chats list shows its title instead.
QString lastMessageText(const MessageRecord &m, qint64 viewer)
{
    const QString text = rowMessage(m, viewer);
    return text.isEmpty() ? m.noteTitle : text;
}

// For message 57 with the stored GMID "a1", the sender gets "a1" and every other viewer "srv-57".
// The sender gets "srv-57" as well when no GMID was stored.
QString gmidFor(const MessageRecord &m, qint64 viewer)
{
    if (viewer == m.from && !m.gmid.isEmpty())
        return m.gmid;
    return QStringLiteral("srv-") + QString::number(m.id);
}

// Builds the GRP_ row as this viewer sees it: text and key differ between the sender and the
// others. The caller chooses isViewed, 1 for a pull and 0 for a push to someone other than the
// sender.
QJsonObject messageRow(const MessageRecord &m, qint64 viewer, int isViewed)
{
    const QString table = AlertRowOps::groupTableName(QString::number(m.group));
    QVariantMap key { { QStringLiteral("GMID"), gmidFor(m, viewer) } };
    QVariantMap values {
        { GroupTableKey, m.group },
        { QStringLiteral("SentByName"), m.fromName },
        { QStringLiteral("SentByEmail"), m.fromEmail },
        { QStringLiteral("Message"), rowMessage(m, viewer) },
        { QStringLiteral("MessageType"), rowMessageType(m) },
        { QStringLiteral("ShareType"), rowShareType(m) },
        { QStringLiteral("NoteID"), m.noteId },
        { QStringLiteral("NoteTitle"), m.noteTitle },
        { QStringLiteral("DbName"), m.dbName },
        { QStringLiteral("isViewed"), isViewed },
        { QStringLiteral("isSynced"), 0 },
        { QStringLiteral("isDeleted"), 0 },
        { QStringLiteral("isNoteDeleted"), 0 },
        { QStringLiteral("FileName"), m.fileName },
        { QStringLiteral("FilePath"), QString() },
        { QStringLiteral("FileSize"), m.fileSize },
        { QStringLiteral("SharedOn"), m.sentOn },
    };
    // The sender's device writes its row of a file once the server has the
    // message, under an id it never sends: that row is found by the file's
    // id in the store, or a rejoining sender would see the file twice.
    if (viewer == m.from && m.gmid.isEmpty() && isFileKind(m.kind) && !m.dbName.isEmpty()) {
        // The "srv-" id moves from the key to the values: the match is now on sender and file, and
        // the id is written as data.
        values.insert(QStringLiteral("GMID"), key.value(QStringLiteral("GMID")));
        key = { { QStringLiteral("SentByEmail"), m.fromEmail },
            { QStringLiteral("DbName"), m.dbName } };
    }
    return AlertRowOps::upsert(table, key, values);
}

// A picture's or video's thumbnail into the viewer's thumbnails, from the
// first place of the store the viewer may read.
std::optional<QJsonObject> thumbnailFetch(
    ServerContext &context, const MessageRecord &m, qint64 viewer)
{
    // An empty name means this message has no thumbnail; a name that is not plain is refused
    // because it becomes a file name on the install.
    const QString device = MessageModule::deviceThumbnailName(m.kind, m.fileName);
    if (device.isEmpty() || !ServerFiles::isPlainName(device))
        return std::nullopt;
    ServerFiles &files = context.files();
    // The order of the places is the preference. A place counts only when the store knows an
    // uploader for it and this viewer may read it, so two viewers can be sent to different places
    // for one message.
    for (const MessageModule::Place &place :
        MessageModule::thumbnailPlaces(m.kind, m.fileName, m.fromEmail))
        if (files.uploader(place.owner, place.name) != 0
            && files.canRead(viewer, place.owner, place.name))
            return AlertRowOps::fetch(
                MessageModule::filePath(place), AlertRowOps::IntoThumbnails, device);
    return std::nullopt;
}

// A failed query and an unknown group both give nullopt, so callers cannot tell them apart.
std::optional<GroupRecord> groupRecord(ServerContext &context, qint64 groupId)
{
    SqliteResult result;
    if (!context.db().run(
            QStringLiteral(
                "SELECT g.GroupID, g.Title, g.Type, g.Picture, g.CreatedBy, g.CreatedOn, "
                "g.Active, u.Name FROM ChatGroups g "
                "LEFT JOIN Users u ON u.UserID = g.CreatedBy WHERE g.GroupID = ?"),
            { groupId }, &result)
        || result.rows.isEmpty())
        return std::nullopt;
    const QVariantMap &row = result.rows.first();
    GroupRecord g;
    g.id = groupId;
    g.title = row.value(QStringLiteral("Title")).toString();
    g.type = row.value(QStringLiteral("Type")).toString();
    g.picture = row.value(QStringLiteral("Picture")).toString();
    g.createdBy = row.value(QStringLiteral("CreatedBy")).toLongLong();
    g.createdByName = row.value(QStringLiteral("Name")).toString();
    g.createdOn = row.value(QStringLiteral("CreatedOn")).toString();
    g.active = row.value(QStringLiteral("Active")).toLongLong() != 0;
    return g;
}

// -1: never a member; 0: a former member; 1: active.
int membership(ServerContext &context, qint64 groupId, qint64 viewer)
{
    // A failed query also answers -1, so on a database failure the viewer is treated as a stranger
    // and gets nothing.
    SqliteResult result;
    if (!context.db().run(
            QStringLiteral("SELECT IsActive FROM GroupMembers WHERE GroupID = ? AND UserID = ?"),
            { groupId, viewer }, &result)
        || result.rows.isEmpty())
        return -1;
    return result.rows.first().value(QStringLiteral("IsActive")).toLongLong() != 0 ? 1 : 0;
}

// Does not look at who is asking: callers check membership first. Former members are included, in
// rowid order.
QJsonArray memberRows(ServerContext &context, qint64 groupId)
{
    SqliteResult result;
    if (!context.db().run(QStringLiteral("SELECT m.UserID, m.IsAdmin, m.IsActive, m.AddedOn, "
                                         "m.RemovedOn, u.Name, u.Email FROM GroupMembers m "
                                         "JOIN Users u ON u.UserID = m.UserID "
                                         "WHERE m.GroupID = ? ORDER BY m.rowid"),
            { groupId }, &result))
        return {};
    QJsonArray rows;
    for (const QVariantMap &row : result.rows) {
        const qint64 user = row.value(QStringLiteral("UserID")).toLongLong();
        const QString removedOn = row.value(QStringLiteral("RemovedOn")).toString();
        // The admin's device keeps a row per time a member was added (the
        // old one inactive); the server's one row replaces them all, or an
        // update of both to the one GroupUserID would refuse the whole push.
        rows.append(AlertRowOps::remove(QStringLiteral("GroupUser"),
            { { GroupTableKey, groupId }, { QStringLiteral("UserID"), user } }));
        // Must follow the remove above, or that would delete the new row. User 12 of group 7 gets
        // the GroupUserID "srv-7-12", the same on every pull. An empty RemovedOn is sent as null
        // rather than as an empty text.
        rows.append(AlertRowOps::upsert(QStringLiteral("GroupUser"),
            { { GroupTableKey, groupId }, { QStringLiteral("UserID"), user } },
            {
                { QStringLiteral("GroupUserID"),
                    QStringLiteral("srv-%1-%2").arg(groupId).arg(user) },
                { QStringLiteral("Name"), row.value(QStringLiteral("Name")).toString() },
                { QStringLiteral("EmailID"), row.value(QStringLiteral("Email")).toString() },
                { QStringLiteral("IsAdmin"), row.value(QStringLiteral("IsAdmin")).toLongLong() },
                { QStringLiteral("IsActive"), row.value(QStringLiteral("IsActive")).toLongLong() },
                { QStringLiteral("AddedOn"), row.value(QStringLiteral("AddedOn")).toString() },
                { QStringLiteral("RemovedOn"), removedOn.isEmpty() ? QVariant() : removedOn },
            }));
    }
    return rows;
}

// Spans are inclusive and a member may have several: with spans 10 to 20 and 35 onwards, message
// 25 is left out and message 40 is given.
QList<MessageRecord> visibleMessages(
    ServerContext &context, qint64 groupId, qint64 viewer, int newest)
{
    SqliteResult result;
    if (!context.db().run(QStringLiteral("SELECT ") + QLatin1String(MessageColumns)
                + QStringLiteral("WHERE m.GroupID = ? AND ") + QLatin1String(VisibleToViewer)
                + QStringLiteral(" ORDER BY m.MessageID DESC LIMIT ?"),
            { groupId, viewer, newest }, &result))
        return {};
    // The query runs newest first so that LIMIT drops the oldest; reading it backwards restores
    // the order. Of 250 visible messages with a limit of 200, the 51st to the 250th come back, the
    // 51st first.
    QList<MessageRecord> messages;
    for (auto it = result.rows.crbegin(); it != result.rows.crend(); ++it)
        messages.append(messageOf(*it));
    return messages;
}

qsizetype sizeOf(const QJsonObject &row)
{
    return QJsonDocument(row).toJson(QJsonDocument::Compact).size();
}

// Lowers the caller's budget and may leave it negative. A later group given that same budget then
// still gets its group and member rows, but no messages.
QJsonArray wholeGroup(ServerContext &context, qint64 groupId, qint64 viewer, qsizetype &budget)
{
    const int member = membership(context, groupId, viewer);
    const std::optional<GroupRecord> g = groupRecord(context, groupId);
    // Former members (0) pass on purpose; they get the group with IsActive 0.
    if (member < 0 || !g)
        return {};
    const QList<MessageRecord> messages
        = visibleMessages(context, groupId, viewer, MaxMessagesPerGroup);

    QVariantMap values {
        { QStringLiteral("GroupID"), QStringLiteral("srv-") + QString::number(groupId) },
        { QStringLiteral("GroupTitle"), g->title },
        { QStringLiteral("GroupType"), g->type },
        { QStringLiteral("ProfilePic"), g->picture },
        { QStringLiteral("CreatedByID"), g->createdBy },
        { QStringLiteral("CreatedByName"), g->createdByName },
        { QStringLiteral("CreatedOn"), g->createdOn },
        { QStringLiteral("NewMsgCount"), 0 },
        { QStringLiteral("IsActive"), member == 1 && g->active ? 1 : 0 },
        { QStringLiteral("isSynced"), 0 },
    };
    // The summary uses the newest visible message, even if the budget later keeps that message's
    // own row out. For a former member it is the last one from their time in the group.
    if (!messages.isEmpty()) {
        const MessageRecord &last = messages.last();
        values.insert(QStringLiteral("LastMessage"), lastMessageText(last, viewer));
        values.insert(QStringLiteral("LastMessageType"), lastMessageType(last));
        values.insert(QStringLiteral("LastMessageOn"), last.sentOn);
        values.insert(QStringLiteral("LastMessageBy"), last.fromName);
        values.insert(QStringLiteral("ShareType"),
            last.from == viewer ? QStringLiteral("SENT") : QStringLiteral("RECEIVED"));
    } else {
        // With nothing visible, the group is dated by its creation, and the LastMessage columns
        // other than the date are not part of the op.
        values.insert(QStringLiteral("LastMessageOn"), g->createdOn);
        values.insert(QStringLiteral("ShareType"), QStringLiteral("RECEIVED"));
    }

    QJsonArray rows;
    rows.append(AlertRowOps::upsert(
        QStringLiteral("BroadcastGroup"), { { GroupTableKey, groupId } }, values));
    // Comes before any message row, since those rows go into this table.
    rows.append(AlertRowOps::groupTable(QString::number(groupId)));
    for (const QJsonValue &row : memberRows(context, groupId))
        rows.append(row);
    if (!g->picture.isEmpty())
        rows.append(AlertRowOps::fetch(picturePath(ServerWire::GroupPicturePath, g->picture),
            AlertRowOps::IntoMedia, QStringLiteral("temp_") + g->picture));
    // Charged before the messages, so they get only what the group's other rows leave over.
    for (const QJsonValue &row : std::as_const(rows))
        budget -= sizeOf(row.toObject());

    // Newest first into the budget, then written oldest first.
    QList<QJsonObject> kept;
    // Stops at the first row that does not fit instead of trying smaller, older ones, so the kept
    // messages are an unbroken run up to the newest.
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        // Viewed is 1 to agree with the NewMsgCount of 0 above: pulled messages do not count as
        // new.
        QJsonObject row = messageRow(*it, viewer, 1);
        budget -= sizeOf(row);
        if (budget < 0)
            break;
        kept.prepend(row);
    }
    for (const QJsonObject &row : std::as_const(kept))
        rows.append(row);
    return rows;
}

} // namespace

QJsonArray group(ServerContext &context, qint64 groupId, qint64 viewer)
{
    qsizetype budget = RowBytesBudget;
    return wholeGroup(context, groupId, viewer, budget);
}

QJsonArray groupMembers(ServerContext &context, qint64 groupId, qint64 viewer)
{
    if (membership(context, groupId, viewer) < 0)
        return {};
    return memberRows(context, groupId);
}

// Only groups that are themselves active and where the viewer is an active member; a former
// member's groups are reached through group() alone.
QJsonArray groups(ServerContext &context, qint64 viewer)
{
    SqliteResult result;
    if (!context.db().run(QStringLiteral("SELECT g.GroupID FROM ChatGroups g JOIN GroupMembers m "
                                         "ON m.GroupID = g.GroupID WHERE m.UserID = ? "
                                         "AND m.IsActive = 1 AND g.Active = 1 ORDER BY g.GroupID"),
            { viewer }, &result))
        return {};
    // One budget for all groups, spent in order of group id: if the first groups use up the 2 MiB,
    // the later ones arrive without messages.
    qsizetype budget = RowBytesBudget;
    QJsonArray rows;
    for (const QVariantMap &row : result.rows) {
        const qint64 groupId = row.value(QStringLiteral("GroupID")).toLongLong();
        for (const QJsonValue &op : wholeGroup(context, groupId, viewer, budget))
            rows.append(op);
    }
    return rows;
}

// Empty when the id is a one-to-one message, or when the viewer was not a member at the time of
// the message.
QJsonArray groupMessage(ServerContext &context, qint64 messageId, qint64 viewer)
{
    SqliteResult result;
    if (!context.db().run(QStringLiteral("SELECT ") + QLatin1String(MessageColumns)
                + QStringLiteral("WHERE m.MessageID = ? AND m.GroupID IS NOT NULL AND ")
                + QLatin1String(VisibleToViewer),
            { messageId, viewer }, &result)
        || result.rows.isEmpty())
        return {};
    const MessageRecord m = messageOf(result.rows.first());
    const bool own = m.from == viewer;
    const QVariantMap where { { GroupTableKey, m.group } };

    QJsonArray rows;
    rows.append(AlertRowOps::groupTable(QString::number(m.group)));
    rows.append(messageRow(m, viewer, own ? 1 : 0));
    // An update, not an upsert: the group's own row is written by wholeGroup, and this op carries
    // only its last-message columns.
    rows.append(AlertRowOps::update(QStringLiteral("BroadcastGroup"), where,
        {
            { QStringLiteral("LastMessage"), lastMessageText(m, viewer) },
            { QStringLiteral("LastMessageType"), lastMessageType(m) },
            { QStringLiteral("LastMessageOn"), m.sentOn },
            { QStringLiteral("LastMessageBy"), m.fromName },
            { QStringLiteral("ShareType"),
                own ? QStringLiteral("SENT") : QStringLiteral("RECEIVED") },
        }));
    // An increment, because the count lives on the install and no absolute value is known here.
    // The sender's own message must not raise it.
    if (!own)
        rows.append(AlertRowOps::increment(
            QStringLiteral("BroadcastGroup"), where, QStringLiteral("NewMsgCount")));
    if (const std::optional<QJsonObject> fetch = thumbnailFetch(context, m, viewer))
        rows.append(*fetch);
    return rows;
}

} // namespace ServerRows
