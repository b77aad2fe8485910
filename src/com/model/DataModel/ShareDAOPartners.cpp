#include "clock/Clock.h"
#include "com/events/TovraEvent.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/GroupDAO.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "sqlite/SqliteConnection.h"

#include <algorithm>
#include <utility>

namespace {

constexpr QLatin1StringView kNotOpen { "the alert database is not open" };
constexpr QLatin1StringView kContactRequest { "CONTACT_REQUEST_MESSAGE" };
constexpr QLatin1StringView kContactUnfriend { "CONTACT_UNFRIEND" };
constexpr QLatin1StringView kGroupAddress { "GROUP" };
constexpr QLatin1StringView kLocalText { "yyyy-MM-dd HH:mm:ss" };

const QString kSharedOn = QStringLiteral("SharedOn");
const QString kSharedOnTime = QStringLiteral("SharedOnTime");
const QString kSelected = QStringLiteral("Selected");
const QString kIsGroup = QStringLiteral("isGroup");
const QString kUnfriended = QStringLiteral("isContactUnfriended");

// The conditions a ShareHistory row must meet to stand for its partner
// (where), and those on the partner's address and the row's name, tested
// once for each pair of them that is stored (partnerWhere, on pairs.e and
// pairs.name; see lastRowsQuery()).
struct Filter
{
    QString where;
    QVariantList params;
    QString partnerWhere;
    QVariantList partnerParams;

    // The recent-chats list: contact requests and deleted rows never count;
    // the pickers also leave out unfriend events and unfriended partners. A
    // row without a kind is "other than" both kinds.
    static Filter partners(bool picker)
    {
        Filter f;
        f.where = QStringLiteral("NotificationType IS NOT ? AND isDeleted = 0");
        f.params = { QString(kContactRequest) };
        if (picker)
            f.unfriendedLeftOut();
        return f;
    }

    // The share dialog's search: unfriend events out, unfriended partners
    // still found.
    static Filter searched(const QString &text)
    {
        Filter f;
        f.where = QStringLiteral(
            "NotificationType IS NOT ? AND NotificationType IS NOT ? AND isDeleted = 0");
        f.params = { QString(kContactRequest), QString(kContactUnfriend) };
        f.matching(text);
        return f;
    }

    void unfriendedLeftOut()
    {
        where += QStringLiteral(" AND NotificationType IS NOT ? "
                                "AND IFNULL(isContactUnfriended, 0) = 0");
        params << QString(kContactUnfriend);
    }

    void matching(const QString &text)
    {
        // An empty text stays empty and matches only empty values; bound as
        // text, never as NULL, so that it does.
        QString pattern = ShareDAO::likePattern(text);
        if (pattern.isNull())
            pattern = QStringLiteral("");
        partnerWhere += QStringLiteral(" AND (UPPER(pairs.name) LIKE ? OR UPPER(pairs.e) LIKE ?)");
        partnerParams << pattern << pattern;
    }

    // One bound parameter per "^"-separated piece; an empty list still holds
    // the empty address.
    void outside(const QString &memberEmails)
    {
        const QStringList pieces = memberEmails.split(u'^');
        QStringList marks;
        for (const QString &piece : pieces) {
            marks << QStringLiteral("?");
            partnerParams << piece;
        }
        partnerWhere += QStringLiteral(" AND pairs.e NOT IN (%1)").arg(marks.join(u','));
    }

    // The values in the order lastRowsQuery() names them.
    QVariantList allParams() const { return params + partnerParams; }
};

// Every stored partner address, one index seek each (f), and NULL too when
// rows without one are stored (g): a walk that follows the partners, not the
// history.
constexpr QLatin1StringView kPartners {
    "f(e) AS (SELECT MIN(FriendsEmailID) FROM ShareHistory "
    "UNION ALL SELECT (SELECT MIN(FriendsEmailID) FROM ShareHistory "
    "WHERE FriendsEmailID > f.e) FROM f WHERE f.e IS NOT NULL), "
    "g(e) AS (SELECT e FROM f WHERE e IS NOT NULL UNION ALL SELECT NULL "
    "WHERE EXISTS (SELECT 1 FROM ShareHistory WHERE FriendsEmailID IS NULL))"
};

// Every stored pair of a partner address and a name of its rows, NULL names
// included, the same way.
constexpr QLatin1StringView kNamesOfPartners {
    "n(e, name) AS (SELECT e, (SELECT MIN(FriendsName) FROM ShareHistory "
    "WHERE FriendsEmailID IS g.e) FROM g "
    "UNION ALL SELECT e, (SELECT MIN(FriendsName) FROM ShareHistory "
    "WHERE FriendsEmailID IS n.e AND FriendsName > n.name) FROM n WHERE n.name IS NOT NULL), "
    "pairs(e, name) AS (SELECT e, name FROM n WHERE name IS NOT NULL "
    "UNION ALL SELECT e, NULL FROM g WHERE EXISTS (SELECT 1 FROM ShareHistory "
    "WHERE FriendsEmailID IS g.e AND FriendsName IS NULL))"
};

// Each partner's last stored row (highest rowid) among the rows passing the
// filter, as "h", newest SharedOn first; its values are allParams(). The
// partner and name tests run once per stored pair, and only a pair that
// passes them has its rows read, from the newest back: a search reads the
// rows of the partners it finds, not the whole history.
QString lastRowsQuery(const QString &columns, const Filter &filter)
{
    return QStringLiteral("WITH RECURSIVE %1, %2 "
                          "SELECT %3 FROM (SELECT MAX((SELECT rowid FROM ShareHistory "
                          "WHERE FriendsEmailID IS pairs.e AND FriendsName IS pairs.name AND %4 "
                          "ORDER BY rowid DESC LIMIT 1)) AS lastRow "
                          "FROM pairs WHERE 1%5 GROUP BY pairs.e) p "
                          "JOIN ShareHistory h ON h.rowid = p.lastRow "
                          "ORDER BY h.SharedOn DESC, h.rowid DESC")
        .arg(kPartners, kNamesOfPartners, columns, filter.where, filter.partnerWhere);
}

const QString kPickerColumns = QStringLiteral(
    "h.ShareID, h.FriendsName AS MyFriendsName, h.FriendsEmailID AS MyFriendsEmailID, "
    "h.ByName, h.NotificationType, h.ShareType, h.NoteTitle, h.SharedOn");

// SharedOn leaves as the local date SharedOnTime; every row is unselected.
void finishPartnerRows(QList<QVariantMap> &rows)
{
    const QTimeZone zone = Clock::zone();
    for (QVariantMap &row : rows) {
        row.insert(kSharedOnTime, ShareDAO::localDate(row.take(kSharedOn), zone));
        row.insert(kSelected, false);
    }
}

// The merged recent chats always carry a list, an empty one included.
void answerList(const QString &channel, const QList<QVariantMap> &rows)
{
    OptionDataClass data;
    data.Action = ShareDAO::GET_TOVRA_CONTACTS;
    data.Mode = ShareDAO::PHONEBOOK;
    data.resultArr = DataAccess::toVariantList(rows);
    data.resultArrUnset = false;
    TovraEvent::getInstance().broadcast(channel, data);
}

// Newest first; a time that cannot be read goes last. Used with a stable
// sort, so equal times keep their order (partner rows before group rows).
bool newerFirst(const QVariantMap &a, const QVariantMap &b)
{
    const QDateTime ta = a.value(kSharedOnTime).toDateTime();
    const QDateTime tb = b.value(kSharedOnTime).toDateTime();
    if (!ta.isValid())
        return false;
    return !tb.isValid() || ta > tb;
}

} // namespace

std::optional<QList<QVariantMap>> ShareDAO::recentPartnerRows(
    bool picker, bool withFriendsUserId, QString *errorText)
{
    const Filter filter = Filter::partners(picker);
    // For each partner (kPartners): the last passing row, found from the
    // newest row back, and the unread received rows of every kind, deleted
    // or not, as one range. The count's kind and flag are written out, not
    // bound, so that SQLite can take the index of those rows alone. The
    // buddy id comes from the address's last stored TOVRAContacts row.
    const QString buddyId = withFriendsUserId ? QStringLiteral(", t.FriendsUserID") : QString();
    const QString buddyJoin = withFriendsUserId
        ? QStringLiteral(" LEFT JOIN (SELECT EmailID, MAX(RowID) AS lastContact "
                         "FROM TOVRAContacts GROUP BY EmailID) c ON c.EmailID = h.FriendsEmailID "
                         "LEFT JOIN TOVRAContacts t ON t.RowID = c.lastContact")
        : QString();
    const QString sql = QStringLiteral(
        "WITH RECURSIVE %1 "
        "SELECT %2, h.isContactUnfriended, p.NewMsgCount%3 "
        "FROM (SELECT (SELECT rowid FROM ShareHistory WHERE FriendsEmailID IS g.e AND %4 "
        "ORDER BY rowid DESC LIMIT 1) AS lastRow, "
        "(SELECT COUNT(*) FROM ShareHistory WHERE FriendsEmailID IS g.e "
        "AND ShareType = 'RECEIVED' AND isViewed = 0) AS NewMsgCount FROM g) p "
        "JOIN ShareHistory h ON h.rowid = p.lastRow%5 "
        "ORDER BY h.SharedOn DESC, h.rowid DESC")
                            .arg(kPartners, kPickerColumns, buddyId, filter.where, buddyJoin);
    const auto db = heldConnection();
    auto rows = run(db, sql, filter.params, false);
    if (!rows) {
        if (errorText)
            *errorText = db && db->isOpen() ? db->errorText() : QString(kNotOpen);
        return std::nullopt;
    }
    finishPartnerRows(*rows);
    for (QVariantMap &row : *rows) {
        if (picker)
            row.remove(kUnfriended);
        else
            row.insert(kIsGroup, false);
    }
    return rows;
}

void ShareDAO::getRecentContactsChat(bool picker)
{
    m_partnerRows.clear();
    QString error;
    const auto rows = recentPartnerRows(picker, false, &error);
    if (!rows) {
        shareDAOQuery_Error(error);
        return;
    }
    m_partnerRows = *rows;
    const QString channel = listChannel();
    if (channel == TovraEvent::PHONEBOOK_EVENT) {
        // The share dialog's recipients: partners only.
        const QList<QVariantMap> partners = std::exchange(m_partnerRows, {});
        answer(channel, GET_TOVRA_CONTACTS, PHONEBOOK, partners);
        return;
    }
    getGroups();
}

void ShareDAO::getGroups()
{
    const auto groups = run(heldConnection(),
        QStringLiteral("SELECT ServerGroupID, GroupTitle, GroupType, ProfilePic, LastMessage, "
                       "LastMessageType, LastMessageOn, LastMessageBy, NewMsgCount, ShareType "
                       "FROM BroadcastGroup ORDER BY LastMessageOn DESC"));
    // The partner rows are not answered without the groups either.
    QList<QVariantMap> merged = std::exchange(m_partnerRows, {});
    if (!groups)
        return;
    if (!groups->isEmpty()) {
        const QTimeZone zone = Clock::zone();
        for (const QVariantMap &g : *groups) {
            merged.append({
                { kIsGroup, true },
                { QStringLiteral("ShareID"), g.value(QStringLiteral("ServerGroupID")) },
                { kSelected, false },
                { kUnfriended, false },
                { QStringLiteral("MyFriendsName"), g.value(QStringLiteral("LastMessageBy")) },
                { QStringLiteral("MyFriendsEmailID"), QString(kGroupAddress) },
                { QStringLiteral("NoteTitle"), g.value(QStringLiteral("LastMessage")) },
                { QStringLiteral("NotificationType"), g.value(QStringLiteral("LastMessageType")) },
                { kSharedOnTime, localDate(g.value(QStringLiteral("LastMessageOn")), zone) },
                { QStringLiteral("ShareType"), g.value(QStringLiteral("ShareType")) },
                { QStringLiteral("NewMsgCount"), g.value(QStringLiteral("NewMsgCount")) },
                { QStringLiteral("GroupTitle"), g.value(QStringLiteral("GroupTitle")) },
                { QStringLiteral("GroupType"), g.value(QStringLiteral("GroupType")) },
                { QStringLiteral("ProfilePic"), g.value(QStringLiteral("ProfilePic")) },
            });
        }
        std::stable_sort(merged.begin(), merged.end(), newerFirst);
    }
    answerList(listChannel(), merged);
}

void ShareDAO::searchContacts(const QString &text)
{
    const Filter filter = Filter::searched(text);
    auto rows = run(heldConnection(),
        lastRowsQuery(QStringLiteral("h.FriendsName AS MyFriendsName, "
                                     "h.FriendsEmailID AS MyFriendsEmailID"),
            filter),
        filter.allParams());
    if (!rows)
        return;
    answer(TovraEvent::PHONEBOOK_EVENT, GET_TOVRA_CONTACTS, PHONEBOOK, std::move(*rows));
}

void ShareDAO::getGroupOutsideUsers(const QString &memberEmails)
{
    Filter filter = Filter::partners(true);
    filter.outside(memberEmails);
    auto rows = run(heldConnection(), lastRowsQuery(kPickerColumns, filter), filter.allParams());
    if (!rows)
        return;
    finishPartnerRows(*rows);
    answer(TovraEvent::PHONEBOOK_EVENT, GET_TOVRA_CONTACTS, PHONEBOOK, std::move(*rows));
}

void ShareDAO::searchGroupOutsideUsers(const QString &text, const QString &memberEmails)
{
    // The two pattern parameters come before the exclusion list.
    Filter filter = Filter::partners(true);
    filter.matching(text);
    filter.outside(memberEmails);
    auto rows = run(heldConnection(), lastRowsQuery(kPickerColumns, filter), filter.allParams());
    if (!rows)
        return;
    finishPartnerRows(*rows);
    answer(TovraEvent::PHONEBOOK_EVENT, GET_TOVRA_CONTACTS, PHONEBOOK, std::move(*rows));
}

void ShareDAO::getusersFriendStatus(const QString &email)
{
    const auto rows = run(reopenedConnection(),
        QStringLiteral(
            "SELECT Name, Status FROM TOVRAContacts WHERE EmailID = ? ORDER BY RowID LIMIT 1"),
        { email });
    if (!rows)
        return;
    if (rows->isEmpty()) {
        answer(TovraEvent::TOVRA_EVENT, USER_IS_NOT_FRIEND, QString(), {});
        return;
    }
    const QVariantMap &first = rows->first();
    const QVariant status = first.value(QStringLiteral("Status"));
    bool isNumber = false;
    const bool unfriended = status.toLongLong(&isNumber) == 2 && isNumber;
    answer(TovraEvent::TOVRA_EVENT, unfriended ? USER_IS_NOT_FRIEND : USER_IS_FRIEND,
        first.value(QStringLiteral("Name")).toString(), {});
}

void ShareDAO::getUsersGroupActiveStatus(const QString &userID, const QString &serverGroupID)
{
    const auto rows = run(reopenedConnection(),
        QStringLiteral("SELECT IsActive FROM GroupUser WHERE UserID = ? AND ServerGroupID = ? "
                       "ORDER BY rowid LIMIT 1"),
        { userID, serverGroupID });
    if (!rows)
        return;
    const bool active
        = !rows->isEmpty() && rows->first().value(QStringLiteral("IsActive")).toBool();
    answer(TovraEvent::TOVRA_EVENT, active ? USER_IS_FRIEND : USER_IS_NOT_FRIEND, QString(), {});
}

void ShareDAO::getGroupDetails(const QString &serverGroupID)
{
    auto rows = run(reopenedConnection(),
        QStringLiteral(
            "SELECT * FROM GroupUser WHERE ServerGroupID = ? AND IsActive = 1 ORDER BY rowid"),
        { serverGroupID });
    if (!rows)
        return;
    const QTimeZone zone = Clock::zone();
    for (QVariantMap &row : *rows) {
        // The local wall-clock text, worked out here from the stored UTC
        // text rather than by SQLite in the process zone.
        const QDateTime added = localDate(row.value(QStringLiteral("AddedOn")), zone);
        row.insert(QStringLiteral("AddedOnDateTime"),
            added.isValid() ? QVariant(added.toString(kLocalText)) : QVariant());
    }
    answer(TovraEvent::TOVRA_EVENT, GROUP_DETAILS, QString(), std::move(*rows));
}

void GroupDAO::getRecentContactsChat(bool picker)
{
    QString error;
    auto rows = ShareDAO::recentPartnerRows(picker, true, &error);
    if (!rows) {
        ToastNotification::ShowToastMessage(QString(TOAST_PREFIX) + error);
        TovraEvent::getInstance().broadcast(TovraEvent::ON_ERROR, ErrorDataClass { error });
        return;
    }
    ShareDAO::answer(ShareDAO::listChannel(), ShareDAO::GET_TOVRA_CONTACTS, ShareDAO::PHONEBOOK,
        std::move(*rows));
}
