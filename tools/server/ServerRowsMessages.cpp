#include "ServerFiles.h"
#include "ServerModule.h"
#include "ServerRows.h"
#include "modules/MessageModule.h"
#include "native/AlertRowOps.h"
#include "sqlite/SqliteConnection.h"

namespace {

// The viewer's history is the newest messages up to this many.
constexpr int kHistoryRows = 5000;

// One-to-one messages the viewer sent or received, with both parties and
// whether the pair has since parted (Buddies Status 2).
const QString kSelect = QStringLiteral(
    "SELECT m.MessageID, m.Kind, m.Body, m.NoteID, m.NoteTitle, m.DbName, m.FileName, "
    "m.FileSize, m.SentOn, m.FromUserID, f.Email AS FromEmail, f.Name AS FromName, "
    "t.Email AS ToEmail, t.Name AS ToName, b.Status AS PairStatus "
    "FROM Messages m JOIN Users f ON f.UserID = m.FromUserID "
    "JOIN Users t ON t.UserID = m.ToUserID "
    "LEFT JOIN Buddies b ON b.UserID = ?1 AND b.FriendID = "
    " CASE WHEN m.FromUserID = ?1 THEN m.ToUserID ELSE m.FromUserID END "
    "WHERE m.GroupID IS NULL AND m.ToUserID IS NOT NULL "
    "AND (m.FromUserID = ?1 OR m.ToUserID = ?1) ");

QString value(const QVariantMap &row, const char *column)
{
    return row.value(QLatin1String(column)).toString();
}

// The alert database names a one-to-one text "MESSAGE"; the shared table "TEXT".
QString notificationType(const QString &kind)
{
    return kind == QLatin1String("TEXT") ? QStringLiteral("MESSAGE") : kind;
}

enum class Reading { Push, Pull };

QJsonArray rowsOf(ServerContext &context, const QVariantMap &row, qint64 viewer, Reading reading)
{
    const qint64 id = row.value(QStringLiteral("MessageID")).toLongLong();
    const QString historyId = QStringLiteral("srv-msg-") + QString::number(id);
    const QString kind = value(row, "Kind");
    const QString type = notificationType(kind);
    const QString fromEmail = value(row, "FromEmail");
    const bool sent = row.value(QStringLiteral("FromUserID")).toLongLong() == viewer;
    const bool note = kind == QLatin1String("NOTE");

    QVariantMap values {
        { QStringLiteral("ByEmailID"), fromEmail },
        { QStringLiteral("ByName"), value(row, "FromName") },
        { QStringLiteral("ToEmailID"), value(row, "ToEmail") },
        { QStringLiteral("FriendsEmailID"), sent ? value(row, "ToEmail") : fromEmail },
        { QStringLiteral("FriendsName"), sent ? value(row, "ToName") : value(row, "FromName") },
        { QStringLiteral("NotificationType"), type },
        { QStringLiteral("NoteID"), note ? value(row, "NoteID") : historyId },
        // A text travels in the title column, as the app writes its own.
        { QStringLiteral("NoteTitle"),
            kind == QLatin1String("TEXT") ? value(row, "Body") : value(row, "NoteTitle") },
        { QStringLiteral("DbName"), value(row, "DbName") },
        { QStringLiteral("isSynced"), 0 },
        { QStringLiteral("isDeleted"), 0 },
        { QStringLiteral("isNoteDeleted"), 0 },
        { QStringLiteral("isContactUnfriended"),
            row.value(QStringLiteral("PairStatus")).toInt() == 2 ? 1 : 0 },
        { QStringLiteral("FileName"), value(row, "FileName") },
        { QStringLiteral("FileSize"), row.value(QStringLiteral("FileSize")).toLongLong() },
        { QStringLiteral("SharedOn"), value(row, "SentOn") },
    };
    QVariantMap key;
    if (sent) {
        // The sending install wrote this row itself and stamped the share
        // id on it: that row is the one, so a pull there adds none. Share
        // ids are the server's message ids, one per message of any sender;
        // the kind keeps buddy events with ids of their own apart.
        key = { { QStringLiteral("ShareID"), id },
            { QStringLiteral("ShareType"), QStringLiteral("SHARED") },
            { QStringLiteral("NotificationType"), type } };
        values.insert(QStringLiteral("ShareHistoryID"), historyId);
        values.insert(QStringLiteral("isViewed"), 1);
        values.insert(QStringLiteral("isNoteViewed"), 1);
    } else {
        key = { { QStringLiteral("ShareHistoryID"), historyId } };
        values.insert(QStringLiteral("ShareID"), id);
        values.insert(QStringLiteral("ShareType"), QStringLiteral("RECEIVED"));
        // What a pull brings was told when it came; a note still has to be
        // fetched into this install's notes.
        values.insert(QStringLiteral("isViewed"), reading == Reading::Push ? 0 : 1);
        values.insert(QStringLiteral("isNoteViewed"), 0);
    }
    QJsonArray ops { AlertRowOps::upsert(QStringLiteral("ShareHistory"), key, values) };

    const QString fileName = value(row, "FileName");
    const QString device = MessageModule::deviceThumbnailName(kind, fileName);
    if (!device.isEmpty() && ServerFiles::isPlainName(device)) {
        const QList<MessageModule::Place> places
            = MessageModule::thumbnailPlaces(kind, fileName, fromEmail);
        for (const MessageModule::Place &place : places) {
            if (context.files().uploader(place.owner, place.name) != 0
                && context.files().canRead(viewer, place.owner, place.name)) {
                ops.append(AlertRowOps::fetch(
                    MessageModule::filePath(place), AlertRowOps::IntoThumbnails, device));
                break;
            }
        }
    }
    return ops;
}

} // namespace

namespace ServerRows {

QJsonArray message(ServerContext &context, qint64 messageId, qint64 viewer)
{
    SqliteResult result;
    if (!context.db().run(
            kSelect + QStringLiteral("AND m.MessageID = ?2"), { viewer, messageId }, &result)
        || result.rows.isEmpty())
        return {};
    return rowsOf(context, result.rows.first(), viewer, Reading::Push);
}

QJsonArray history(ServerContext &context, qint64 viewer)
{
    SqliteResult result;
    // The messages the viewer's installs forgot on unfriending stay out.
    const QString forgotten = forgottenByViewer(
        QStringLiteral("CASE WHEN m.FromUserID = ?1 THEN m.ToUserID ELSE m.FromUserID END"),
        QStringLiteral("m.MessageID"));
    if (!context.db().run(kSelect
                + QStringLiteral("AND NOT %1 ORDER BY m.MessageID DESC LIMIT ?2").arg(forgotten),
            { viewer, kHistoryRows }, &result))
        return {};
    // Buddy events take their share ids from the messages' sequence: by id,
    // they fall in among the messages where they happened.
    const QMap<qint64, QJsonObject> events = buddyEvents(context, viewer);
    auto event = events.cbegin();
    QJsonArray ops;
    // Oldest first: the app orders a conversation by the order rows arrive.
    for (auto row = result.rows.crbegin(); row != result.rows.crend(); ++row) {
        const qint64 id = row->value(QStringLiteral("MessageID")).toLongLong();
        for (; event != events.cend() && event.key() < id; ++event)
            ops.append(event.value());
        for (const QJsonValue &op : rowsOf(context, *row, viewer, Reading::Pull))
            ops.append(op);
    }
    for (; event != events.cend(); ++event)
        ops.append(event.value());
    return ops;
}

} // namespace ServerRows
