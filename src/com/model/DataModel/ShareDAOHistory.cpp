#include "com/events/TovraEvent.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/GroupDAO.h"
#include "com/model/DataModel/ShareDAO.h"

#include <optional>

namespace {

constexpr QLatin1StringView kMyContacts { "MY_CONTACTS" };
constexpr QLatin1StringView kGroupMessage { "GROUP_MESSAGE" };
constexpr QLatin1StringView kContactRequestMessage { "CONTACT_REQUEST_MESSAGE" };
constexpr QLatin1StringView kContactAcceptMessage { "CONTACT_ACCEPT_MESSAGE" };

// Exactly the rows either party sent to the other: a row to oneself belongs
// to no conversation.
constexpr QLatin1StringView kPair {
    "ByEmailID IN (?, ?) AND ToEmailID IN (?, ?) AND ToEmailID <> ByEmailID"
};

QVariantList pairParams(const QString &myEmail, const QString &friendEmail)
{
    return { myEmail, friendEmail, myEmail, friendEmail };
}

// A group's message table (quoted) and the server id it was made from; none
// when the id text is not a plain whole number, so nothing else of it ever
// reaches a statement.
struct GroupTable
{
    QString quotedName;
    qint64 serverGroupID = 0;
};

std::optional<GroupTable> groupTable(const QString &groupID)
{
    const QString table = GroupDAO::messageTable(groupID);
    if (table.isEmpty())
        return std::nullopt;
    return GroupTable { QLatin1Char('"') + table + QLatin1Char('"'), groupID.toLongLong() };
}

// The title the chat screen shows for a group: the first stored row of that
// server id, as getGroupTitle answers it, so the rows and the header agree.
constexpr QLatin1StringView kGroupTitleOf {
    "(SELECT b.GroupTitle FROM BroadcastGroup b WHERE b.ServerGroupID = ? "
    "ORDER BY b.rowid LIMIT 1)"
};

enum class Rows { Page, Refresh };

void toChatRows(QList<QVariantMap> &rows, Rows kind)
{
    for (QVariantMap &row : rows) {
        row.insert(QStringLiteral("SharedDateTime"),
            ShareDAO::localDate(row.value(QStringLiteral("SharedOn"))));
        row.insert(QStringLiteral("TYPE"), QString(kMyContacts));
        if (kind == Rows::Page)
            row.insert(QStringLiteral("isSelected"), false);
    }
}

void toGroupRows(QList<QVariantMap> &rows)
{
    for (QVariantMap &row : rows) {
        // The stored kind moves to NotificationType; ShareType names the chat.
        row.insert(QStringLiteral("NotificationType"), row.value(QStringLiteral("ShareType")));
        row.insert(QStringLiteral("ShareType"), QString(kGroupMessage));
        row.insert(QStringLiteral("isSelected"), false);
        row.insert(QStringLiteral("SharedDateTime"),
            ShareDAO::localDate(row.value(QStringLiteral("SharedOn"))));
        row.insert(QStringLiteral("TYPE"), QString(kMyContacts));
    }
}

} // namespace

void ShareDAO::getUserChatHistory(const QString &myEmail, const QString &friendEmail, int offset)
{
    QVariantList params = pairParams(myEmail, friendEmail);
    params << PAGE_SIZE << offset;
    // The page's row ids come from the pair index alone; only its 25 rows
    // are then read, so a deep page does not sort the whole conversation.
    auto rows = run(heldConnection(),
        QStringLiteral("SELECT *, rowid AS rowid FROM ShareHistory WHERE rowid IN "
                       "(SELECT rowid FROM ShareHistory WHERE %1 AND isDeleted = 0 "
                       "ORDER BY rowid DESC LIMIT ? OFFSET ?) ORDER BY rowid DESC")
            .arg(kPair),
        params);
    if (!rows)
        return;
    toChatRows(*rows, Rows::Page);
    answer(TovraEvent::TOVRA_EVENT, GET_CHAT_HISTORY, CONTACTS, *rows);
}

void ShareDAO::refreshUserChatHistory(
    const QString &myEmail, const QString &friendEmail, qint64 lastRowId)
{
    QVariantList params = pairParams(myEmail, friendEmail);
    params << lastRowId;
    auto rows = run(heldConnection(),
        QStringLiteral("SELECT *, rowid AS rowid FROM ShareHistory WHERE %1 AND isDeleted = 0 "
                       "AND rowid > ? ORDER BY rowid ASC")
            .arg(kPair),
        params);
    if (!rows)
        return;
    toChatRows(*rows, Rows::Refresh);
    answer(TovraEvent::TOVRA_EVENT, REFRESH_CHAT_HISTORY, CONTACTS, *rows);
}

void ShareDAO::getGroupChatHistory(const QString &groupID, int offset)
{
    const auto group = groupTable(groupID);
    if (!group)
        return;
    auto rows = run(heldConnection(),
        QStringLiteral("SELECT m.*, m.rowid AS rowid, %1 AS GroupTitle FROM %2 m "
                       "WHERE m.isDeleted = 0 ORDER BY m.rowid DESC LIMIT ? OFFSET ?")
            .arg(kGroupTitleOf, group->quotedName),
        { group->serverGroupID, PAGE_SIZE, offset });
    if (!rows)
        return;
    toGroupRows(*rows);
    answer(TovraEvent::TOVRA_EVENT, GET_CHAT_HISTORY, CONTACTS, *rows);
}

void ShareDAO::refreshGrpChatHistory(const QString &groupID, qint64 lastRowId)
{
    const auto group = groupTable(groupID);
    if (!group)
        return;
    auto rows = run(heldConnection(),
        QStringLiteral("SELECT m.*, m.rowid AS rowid, %1 AS GroupTitle FROM %2 m "
                       "WHERE m.isDeleted = 0 AND m.rowid > ? ORDER BY m.rowid ASC")
            .arg(kGroupTitleOf, group->quotedName),
        { group->serverGroupID, lastRowId });
    if (!rows)
        return;
    toGroupRows(*rows);
    answer(TovraEvent::TOVRA_EVENT, REFRESH_CHAT_HISTORY, CONTACTS, *rows);
}

void ShareDAO::getGroupTitle(const QString &serverGroupID)
{
    const auto group = groupTable(serverGroupID);
    if (!group)
        return;
    const auto rows = run(heldConnection(),
        QStringLiteral("SELECT GroupTitle, ProfilePic FROM BroadcastGroup "
                       "WHERE ServerGroupID = ? ORDER BY rowid"),
        { group->serverGroupID });
    if (!rows)
        return;
    OptionDataClass data;
    data.Action = GET_GROUP_TITLE;
    if (!rows->isEmpty()) {
        data.Mode = rows->first().value(QStringLiteral("GroupTitle")).toString();
        data.Option = rows->first().value(QStringLiteral("ProfilePic")).toString();
    }
    data.resultArrUnset = true;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

void ShareDAO::updateChatViewedStatus(const QString &friendEmail)
{
    run(heldConnection(),
        QStringLiteral("UPDATE ShareHistory SET isViewed = 1 WHERE ByEmailID = ?"),
        { friendEmail });
}

void ShareDAO::deleteSelectedChatData(const QStringList &shareHistoryIDs)
{
    if (shareHistoryIDs.isEmpty())
        return;
    QVariantList params;
    params.reserve(shareHistoryIDs.size());
    for (const QString &id : shareHistoryIDs)
        params << id;
    const QStringList marks(shareHistoryIDs.size(), QStringLiteral("?"));
    run(heldConnection(),
        QStringLiteral("DELETE FROM ShareHistory WHERE isSynced = 0 AND ShareHistoryID IN (%1)")
            .arg(marks.join(u',')),
        params);
}

void ShareDAO::clearConversation(const QString &myEmail, const QString &friendEmail, bool all)
{
    QVariantList params = pairParams(myEmail, friendEmail);
    QString sql = QStringLiteral("DELETE FROM ShareHistory WHERE %1 AND isSynced = 0").arg(kPair);
    if (!all) {
        // A row without a kind is no contact event: it goes too.
        sql += QStringLiteral(" AND (NotificationType IS NULL OR NotificationType NOT IN (?, ?))");
        params << QString(kContactRequestMessage) << QString(kContactAcceptMessage);
    }
    if (!run(heldConnection(), sql, params))
        return;
    answer(TovraEvent::TOVRA_EVENT, REFRESH_DATA, CONVERSATION_CLEARED, {});
}

void ShareDAO::deleteUserChatHistory(const QString &myEmail, const QString &friendEmail)
{
    m_buddyEmail = friendEmail;
    if (!run(heldConnection(),
            QStringLiteral("DELETE FROM ShareHistory WHERE %1 AND isSynced = 0").arg(kPair),
            pairParams(myEmail, friendEmail)))
        return;
    // The buddy row goes only after its history did: when the history stays,
    // so does the buddy, and the chat screen is not sent back.
    if (!run(reopenedConnection(), QStringLiteral("DELETE FROM TOVRAContacts WHERE EmailID = ?"),
            { m_buddyEmail }))
        return;
    answer(TovraEvent::TOVRA_EVENT, NAVIGATE_BACK, CONTACT_REMOVED, {});
}

// Being written.
bool ShareDAO::getUserChatHistoryBefore(const QString &, const QString &, qint64)
{
    return false;
}
bool ShareDAO::getGroupChatHistoryBefore(const QString &, qint64)
{
    return false;
}
