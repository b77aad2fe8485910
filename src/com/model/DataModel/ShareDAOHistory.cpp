#include "clock/Clock.h"
#include "com/events/TovraEvent.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/GroupDAO.h"
#include "com/model/DataModel/ShareDAO.h"

#include <optional>

namespace {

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

constexpr QLatin1StringView kNewestFirst { "DESC" };
constexpr QLatin1StringView kOldestFirst { "ASC" };
constexpr QLatin1StringView kBelow { " AND rowid < ?" };
constexpr QLatin1StringView kAbove { " AND rowid > ?" };

// One direction of a conversation that is not a row to oneself. With sender
// and recipient both fixed it is one range of the pair index, already in
// rowid order.
constexpr QLatin1StringView kOneWay {
    "SELECT rowid AS pageRow FROM ShareHistory WHERE ByEmailID = ? AND ToEmailID = ? "
    "AND isDeleted = 0 AND ToEmailID <> ByEmailID"
};

// The columns a chat row shows beside the stored ones, made as each row is
// (chatColumns()): the local time, and on a page the selection flag.
constexpr QLatin1StringView kShownOnPage { ", SharedOn AS SharedDateTime, 0 AS isSelected" };
constexpr QLatin1StringView kShownOnRefresh { ", SharedOn AS SharedDateTime" };

// A conversation's rows whose rowid passes rowidTest, in order, cut by tail
// (LIMIT, OFFSET). The two directions are merged in rowid order, so a page
// reads only the row ids it skips and takes, however deep it is and however
// long the conversation; then only its own rows are read whole, one lookup
// each in the merge's order, through no temporary table or sort: CROSS JOIN
// keeps the merge the outer loop, and its LIMIT keeps its ORDER BY. Without a
// tail SQLite may drop a subquery's ORDER BY, so the ids are looked up as a
// set and the rows come in rowid order. The text holds no value, so each
// caller makes it once.
QString chatRowsSql(
    QLatin1StringView rowidTest, QLatin1StringView order, const QString &tail, Rows kind)
{
    const QString way = QString(kOneWay) + rowidTest;
    const QLatin1StringView shown = kind == Rows::Page ? kShownOnPage : kShownOnRefresh;
    if (tail.isEmpty()) {
        return QStringLiteral("SELECT *, rowid AS rowid, 'MY_CONTACTS' AS TYPE%3 FROM "
                              "ShareHistory WHERE rowid IN (%1 UNION ALL %1) ORDER BY rowid %2")
            .arg(way, order, shown);
    }
    return QStringLiteral("SELECT h.*, h.rowid AS rowid, 'MY_CONTACTS' AS TYPE%4 FROM "
                          "(%1 UNION ALL %1 ORDER BY pageRow %2%3) p "
                          "CROSS JOIN ShareHistory h ON h.rowid = p.pageRow")
        .arg(way, order, tail, shown);
}

// The values of chatRowsSql: each direction's addresses and its rowidTest
// values, then the tail's.
QVariantList chatParams(const QString &myEmail, const QString &friendEmail,
    const QVariantList &perWay, const QVariantList &tail)
{
    QVariantList params { myEmail, friendEmail };
    params << perWay << friendEmail << myEmail << perWay << tail;
    return params;
}

// A group's rows whose rowid passes rowidTest, in order, cut by tail; the
// title is the statement's first value. The rowid walk stops at the page's
// last row. The stored kind moves to NotificationType; ShareType names the
// chat (the later column of a name wins).
QString groupRowsSql(const GroupTable &group, QLatin1StringView rowidTest, QLatin1StringView order,
    const QString &tail)
{
    return QStringLiteral("SELECT m.*, m.rowid AS rowid, %1 AS GroupTitle, "
                          "m.ShareType AS NotificationType, 'GROUP_MESSAGE' AS ShareType, "
                          "'MY_CONTACTS' AS TYPE, m.SharedOn AS SharedDateTime, "
                          "0 AS isSelected FROM %2 m "
                          "WHERE m.isDeleted = 0%3 ORDER BY m.rowid %4%5")
        .arg(kGroupTitleOf, group.quotedName, rowidTest, order, tail);
}

// How a page's or a refresh's shown columns are made as its rows are, in the
// clock's zone: made once on a thread and again when the zone changes, not
// for every page. A page's rows are shared with the read before only when it
// was bound alike: the pages pulled one above another, each below the last,
// never meet a row of the read before, and would only pay for looking. The
// bubbles only show a row's time, through Clock::toLocal(): it is made at
// the zone's offset, without a look-up of the zone for every row.
const ShareDAO::ShownColumns &chatColumns()
{
    thread_local std::optional<ShareDAO::ShownColumns> kept;
    const QTimeZone zone = Clock::zone();
    if (!kept || kept->zone() != zone) {
        kept.emplace(QStringList { QStringLiteral("SharedDateTime") },
            QStringList { QStringLiteral("isSelected") }, zone,
            ShareDAO::ShownColumns::Sharing::WhenBoundAlike,
            ShareDAO::ShownColumns::Times::AtTheirOffset);
    }
    return *kept;
}

// A group's statement as one call site makes it, kept for the group it was
// last made for: a chat screen reads the same group's pages and refreshes
// again and again.
struct GroupStatement
{
    QString groupID;
    qint64 serverGroupID = 0;
    QString sql;
};

// The kept statement for groupID, made by make(group) when another group
// was read last; none when groupID names no group table.
template <typename Make>
const GroupStatement *groupStatement(GroupStatement &kept, const QString &groupID, Make make)
{
    if (kept.sql.isEmpty() || kept.groupID != groupID) {
        const auto group = groupTable(groupID);
        if (!group)
            return nullptr;
        kept = { groupID, group->serverGroupID, make(*group) };
    }
    return &kept;
}

// The rows read in a page's or a refresh's answer; false when the statement
// failed (its toast is shown already).
bool answerRows(std::optional<QList<QVariantMap>> rows, Rows kind)
{
    if (!rows)
        return false;
    // Made once: a pull answers page after page, and the answer only shares them.
    static const QString channel = TovraEvent::TOVRA_EVENT;
    static const QString page = ShareDAO::GET_CHAT_HISTORY;
    static const QString refresh = ShareDAO::REFRESH_CHAT_HISTORY;
    static const QString mode = ShareDAO::CONTACTS;
    ShareDAO::answer(channel, kind == Rows::Page ? page : refresh, mode, std::move(*rows));
    return true;
}

} // namespace

void ShareDAO::getUserChatHistory(const QString &myEmail, const QString &friendEmail, int offset)
{
    static const QString sql
        = chatRowsSql({}, kNewestFirst, QStringLiteral(" LIMIT ? OFFSET ?"), Rows::Page);
    answerRows(
        run(heldConnection(), sql, chatParams(myEmail, friendEmail, {}, { PAGE_SIZE, offset }),
            true, chatColumns().reading()),
        Rows::Page);
}

void ShareDAO::refreshUserChatHistory(
    const QString &myEmail, const QString &friendEmail, qint64 lastRowId)
{
    static const QString sql = chatRowsSql(kAbove, kOldestFirst, {}, Rows::Refresh);
    answerRows(run(heldConnection(), sql, chatParams(myEmail, friendEmail, { lastRowId }, {}), true,
                   chatColumns().reading()),
        Rows::Refresh);
}

bool ShareDAO::getUserChatHistoryBefore(
    const QString &myEmail, const QString &friendEmail, qint64 beforeRowId)
{
    const bool bounded = beforeRowId > 0;
    static const QString below
        = chatRowsSql(kBelow, kNewestFirst, QStringLiteral(" LIMIT ?"), Rows::Page);
    static const QString newest
        = chatRowsSql({}, kNewestFirst, QStringLiteral(" LIMIT ?"), Rows::Page);
    const QString &sql = bounded ? below : newest;
    const QVariantList params = chatParams(myEmail, friendEmail,
        bounded ? QVariantList { beforeRowId } : QVariantList {}, { PAGE_SIZE });
    return answerRows(
        run(heldConnection(), sql, params, true, chatColumns().reading()), Rows::Page);
}

void ShareDAO::getGroupChatHistory(const QString &groupID, int offset)
{
    thread_local GroupStatement kept;
    const auto *st = groupStatement(kept, groupID, [](const GroupTable &group) {
        return groupRowsSql(group, {}, kNewestFirst, QStringLiteral(" LIMIT ? OFFSET ?"));
    });
    if (!st)
        return;
    answerRows(run(heldConnection(), st->sql, { st->serverGroupID, PAGE_SIZE, offset }, true,
                   chatColumns().reading()),
        Rows::Page);
}

void ShareDAO::refreshGrpChatHistory(const QString &groupID, qint64 lastRowId)
{
    thread_local GroupStatement kept;
    const auto *st = groupStatement(kept, groupID,
        [](const GroupTable &group) { return groupRowsSql(group, kAbove, kOldestFirst, {}); });
    if (!st)
        return;
    answerRows(run(heldConnection(), st->sql, { st->serverGroupID, lastRowId }, true,
                   chatColumns().reading()),
        Rows::Refresh);
}

bool ShareDAO::getGroupChatHistoryBefore(const QString &groupID, qint64 beforeRowId)
{
    const bool bounded = beforeRowId > 0;
    thread_local GroupStatement below;
    thread_local GroupStatement newest;
    const auto *st
        = groupStatement(bounded ? below : newest, groupID, [bounded](const GroupTable &group) {
              return groupRowsSql(group, bounded ? kBelow : QLatin1StringView(), kNewestFirst,
                  QStringLiteral(" LIMIT ?"));
          });
    if (!st)
        return false;
    QVariantList params { st->serverGroupID };
    if (bounded)
        params << beforeRowId;
    params << PAGE_SIZE;
    return answerRows(
        run(heldConnection(), st->sql, params, true, chatColumns().reading()), Rows::Page);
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
    // A busy partner's read rows are most of the history: rewriting them
    // changed nothing but cost a journal of every page they sit on. Any flag
    // other than 1 (0, none, a word) is still unread and is set.
    run(heldConnection(),
        QStringLiteral(
            "UPDATE ShareHistory SET isViewed = 1 WHERE ByEmailID = ? AND isViewed IS NOT 1"),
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
