// The social lists and conversation pages, through ShareDAO and GroupDAO
// from the call to their answer (the blocking alert connection: the UI
// thread waits for all of it), each against the same statements on a bare
// sqlite3 handle in the same run. The DAO's statements are traced on an
// untimed call, prepared once on a read-only handle of the benchmark's own
// and replayed: "ratio" is what the wrapper, the row conversion (stamps into
// dates) and the broadcast add to SQLite's own work.
//
// The alert database: 100,000 ShareHistory rows over 1,000 partners (one of
// them, the heavy one, in every tenth row; sent and received, every kind,
// one row in 20 deleted, one received row in ten unread, the partners of
// unfriended buddies flagged), 5,000 phone-book rows (500 addresses twice),
// 1,000 buddies (one in 20 unfriended), 3,000 requests and invitations
// (sent, received, invited; one in eleven declined), 200 groups of five
// members, and one group table of 100,000 rows.
//
// The chat screen's pages by row id ("Before"): the newest page, a page in
// the middle and the last one of the heavy partner's conversation (about 380
// pages) and of the group (about 3,900), so their times can be set side by
// side; and the whole pull from the newest page to the top, whose us_per_page
// is the mean over every page of it. Every other case reads the same rows in
// each iteration, as a screen reads its list again at each refresh, and the
// DAO hands the rows of the read before out again; the pulls read pages whose
// rows the run before did not, so each of their rows is made anew. The cold
// pages (ChatPage/heavy/cold, GroupPage/cold) are the first page and the one
// after it in turn: the same statement and rows as the first page, each read
// meeting none of its rows in the read before, as a chat opened for the first
// time does. GroupRefresh/0 and /1 are the group's
// refresh bringing no row and one: what a statement costs apart from its
// rows, set against GroupRefresh's ten.
//
// The chat screen keeps every row of its pages and refreshes until it is
// closed or cleared, so the answer only drops its own references to them.
// The listener of those cases keeps each row as the screen does (a pull's,
// every page's) and lets them go before the next call, outside the timed
// span: freeing them is the screen's cost, when it closes, not the answer's.
// shown_free_ms is what that free takes on the calling thread (for the pulls,
// every row of the conversation). A pull's first repetition makes its rows
// in memory the process has never used (the group's, about 300 MB), and reads
// far slower than the later ones, which reuse what the last pull's rows were
// freed into. The other lists' listeners keep nothing, and their answers
// free their rows.
//
//   --without_indexes  the same file without AlertSchema::indexStatements()
//                      (the schema of earlier builds), once per benchmark
//   --plans            print each statement the DAOs run with SQLite's plan
//                      for it, then stop

#include "BenchDatabase.h"
#include "PairedTiming.h"
#include "SocialFixture.h"
#include "StatementTrace.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/AlertSchema.h"
#include "com/model/DataModel/GroupDAO.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/DataModel/ShareDAO.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QTimeZone>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

using BenchDatabase::Inserter;
using BenchDatabase::run;

using namespace SocialFixture;

constexpr int kDeepOffset = 1000;
constexpr int kRefreshedRows = 10;
constexpr int kPage = ShareDAO::PAGE_SIZE;

const QString kGroupId = QString::number(kFirstGroup);

// The heavy partner and a light one (about 45 rows).
const QString kHeavy = QString::fromLatin1(partner(0));
const QString kLight = QString::fromLatin1(partner(500));

bool g_withIndexes = true;

// The seeded file where the app looks for the alert database, built once.
bool placeFixture()
{
    static int placed = -1;
    if (placed >= 0)
        return placed == 1;
    placed = 0;
    DatabaseConnectionManager::destroyInstance();
    const QString path = DatabaseConnectionManager::alertDatabasePath();
    QFile::remove(path);
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    bool ok = run(db, "PRAGMA page_size = 2048") && run(db, "BEGIN");
    for (const QString &create : AlertSchema::createStatements())
        ok = ok && run(db, create.toUtf8().constData());
    if (ok)
        fillAlertRows(db);
    if (g_withIndexes) {
        for (const QString &index : AlertSchema::indexStatements())
            ok = ok && run(db, index.toUtf8().constData());
        // As GroupDAO makes a group's table.
        ok = ok
            && run(
                db, AlertSchema::groupUnreadIndex(QStringLiteral("GRP_5001")).toUtf8().constData());
    }
    ok = run(db, "COMMIT") && ok;
    sqlite3_close(db);
    placed = ok ? 1 : 0;
    return ok;
}

// A single integer from the fixture, on a handle of its own.
qint64 scalar(const char *sql, const QString &bound = {})
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(DatabaseConnectionManager::alertDatabasePath().toUtf8().constData(), &db,
        SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    const QByteArray value = bound.toUtf8();
    if (!bound.isNull())
        sqlite3_bind_text(st, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    const qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// The rowid after which a refresh finds the last kRefreshedRows rows.
qint64 heavyRefreshFrom()
{
    static const qint64 id = scalar("SELECT rowid FROM ShareHistory WHERE FriendsEmailID = ? "
                                    "AND isDeleted = 0 ORDER BY rowid DESC LIMIT 1 OFFSET 10",
        kHeavy);
    return id;
}

// The rowid after which a refresh of the group finds its newest `rows` rows.
qint64 groupRefreshFrom(int rows = kRefreshedRows)
{
    static std::map<int, qint64> from;
    const auto [it, fresh] = from.try_emplace(rows, 0);
    if (fresh)
        it->second = scalar(("SELECT rowid FROM GRP_5001 WHERE isDeleted = 0 ORDER BY rowid "
                             "DESC LIMIT 1 OFFSET "
            + std::to_string(rows))
                                .c_str());
    return it->second;
}

// The visible rows of the heavy conversation and of the group, newest
// first, as the pages below a row id take them.
const char *const kHeavyVisible
    = "SELECT rowid FROM ShareHistory WHERE FriendsEmailID = ? AND isDeleted = 0 "
      "ORDER BY rowid DESC";
const char *const kGroupVisible = "SELECT rowid FROM GRP_5001 WHERE isDeleted = 0 "
                                  "ORDER BY rowid DESC";

enum class Depth { Middle, Last };

// The row id a page at that depth is read below: the oldest row of the page
// before it.
qint64 pageBound(const char *visible, Depth depth, const QString &bound = {})
{
    const std::string from = std::string("FROM (") + visible + ")";
    const qint64 count = scalar(("SELECT count(*) " + from).c_str(), bound);
    const qint64 pages = (count + kPage - 1) / kPage;
    const qint64 page = depth == Depth::Middle ? pages / 2 : pages - 1;
    const std::string at
        = "SELECT rowid " + from + " LIMIT 1 OFFSET " + std::to_string(page * kPage - 1);
    return scalar(at.c_str(), bound);
}

qint64 heavyBound(Depth depth)
{
    static const qint64 middle = pageBound(kHeavyVisible, Depth::Middle, kHeavy);
    static const qint64 last = pageBound(kHeavyVisible, Depth::Last, kHeavy);
    return depth == Depth::Middle ? middle : last;
}

qint64 groupBound(Depth depth)
{
    static const qint64 middle = pageBound(kGroupVisible, Depth::Middle);
    static const qint64 last = pageBound(kGroupVisible, Depth::Last);
    return depth == Depth::Middle ? middle : last;
}

// What the answers said, on either channel.
struct Heard
{
    int answers = 0;
    QString action;
    QString mode;
    int rows = 0; // of the last answer
    int allRows = 0; // of every answer
    qint64 oldestRowId = 0; // the last answer's last row
    // As the chat screen keeps them, when it is the one answered; kept over
    // the next call's start, dropped by forget().
    bool keepsRows = false;
    QList<QVariantMap> shown;
};

// The counts of the next call, with the rows still shown.
void restart(Heard &heard)
{
    Heard next;
    next.keepsRows = heard.keepsRows;
    next.shown = std::move(heard.shown);
    heard = std::move(next);
}

// What the chat screen lets go when it is closed.
void forget(Heard &heard)
{
    heard.shown = {};
}

// Every page below a row id, from the newest to the top, as the chat screen
// pulls them: each below the oldest row of the one before, until a page is
// empty.
void pullToTheTop(const Heard &heard, const std::function<bool(qint64)> &pageBelow)
{
    qint64 before = 0;
    while (pageBelow(before) && heard.rows > 0 && heard.oldestRowId != before)
        before = heard.oldestRowId;
}

// A question answered in plain SQL, set-based, with the computed columns
// the DAO adds (local times by SQLite's own 'localtime', as the rows are
// described): the reference the DAO is held to. Values are texts or whole
// numbers; a walk runs its statement page after page, each below the last
// row id of the one before (walkParam, starting above every row id), until
// a page is empty. A turning question binds its turnParam to the next of
// turns at each run.
struct BareValue
{
    QByteArray text;
    qint64 number = 0;
    bool isText = true;
    BareValue(const QString &t)
        : text(t.toUtf8())
    {
    }
    BareValue(qint64 n)
        : number(n)
        , isText(false)
    {
    }
};

struct Bare
{
    std::string sql;
    std::vector<BareValue> values;
    int walkParam = 0; // 0: one run
    int turnParam = 0; // 0: the values as they are
    std::vector<qint64> turns {};
};

// One-to-one rows of the pair (me, the partner) whose rowid passes test,
// in order, cut by tail; the values are me, the partner, then the test's
// and the tail's. A page's row ids are merged, cut and looked up in order;
// without a tail they are a set looked up in rowid order (SQLite may drop
// the ORDER BY of a subquery without LIMIT).
std::string pairRows(const char *test, const char *order, const char *tail, bool paged)
{
    const std::string way = std::string("SELECT rowid AS pageRow FROM ShareHistory WHERE "
                                        "ByEmailID = ?1 AND ToEmailID = ?2 AND isDeleted = 0")
        + test;
    const std::string back = std::string("SELECT rowid FROM ShareHistory WHERE ByEmailID = ?2 "
                                         "AND ToEmailID = ?1 AND isDeleted = 0")
        + test;
    const std::string shown = std::string(", datetime(SharedOn, 'localtime') AS SharedDateTime, "
                                          "'MY_CONTACTS' AS TYPE")
        + (paged ? ", 0 AS isSelected" : "");
    if (*tail == '\0')
        return "SELECT *, rowid AS rowid" + shown + " FROM ShareHistory WHERE rowid IN (" + way
            + " UNION ALL " + back + ") ORDER BY rowid " + order;
    return "SELECT h.*, h.rowid AS rowid" + shown + " FROM (" + way + " UNION ALL " + back
        + " ORDER BY pageRow " + order + tail
        + ") p CROSS JOIN ShareHistory h ON h.rowid = p.pageRow";
}

// A group's rows whose rowid passes test, in order, cut by tail; ?1 is the
// server id.
std::string groupRows(const char *test, const char *order, const char *tail)
{
    return std::string("SELECT m.*, m.rowid AS rowid, 0 AS isSelected, m.ShareType AS "
                       "NotificationType, 'GROUP_MESSAGE' AS ShareType, datetime(m.SharedOn, "
                       "'localtime') AS SharedDateTime, 'MY_CONTACTS' AS TYPE, (SELECT "
                       "b.GroupTitle FROM BroadcastGroup b WHERE b.ServerGroupID = ?1 ORDER BY "
                       "b.rowid LIMIT 1) AS GroupTitle FROM GRP_5001 m WHERE m.isDeleted = 0")
        + test + " ORDER BY m.rowid " + order + tail;
}

// Each partner's last row passing `passes`, with the unread count, newest
// first; the groups merged in by time unless partnersOnly.
std::string recentChats(const char *passes, bool partnersOnly, bool withFriendsUserId)
{
    // The partners one index seek each (the fixture has no row without one).
    std::string sql = std::string("WITH RECURSIVE f(e) AS (SELECT MIN(FriendsEmailID) FROM "
                                  "ShareHistory UNION ALL SELECT (SELECT MIN(FriendsEmailID) "
                                  "FROM ShareHistory WHERE FriendsEmailID > f.e) FROM f WHERE "
                                  "f.e IS NOT NULL) "
                                  "SELECT h.ShareID, h.FriendsName AS MyFriendsName, "
                                  "h.FriendsEmailID AS MyFriendsEmailID, h.ByName, "
                                  "h.NotificationType, h.ShareType, h.NoteTitle, "
                                  "datetime(h.SharedOn, 'localtime') AS SharedOnTime, "
                                  "h.isContactUnfriended, p.NewMsgCount, 0 AS isGroup, 0 AS "
                                  "Selected")
        + (withFriendsUserId ? ", t.FriendsUserID" : "")
        + " FROM (SELECT (SELECT rowid FROM ShareHistory WHERE FriendsEmailID = f.e AND " + passes
        + " ORDER BY rowid DESC LIMIT 1) AS lastRow, (SELECT COUNT(*) FROM ShareHistory WHERE "
          "FriendsEmailID = f.e AND ShareType = 'RECEIVED' AND isViewed = 0) AS NewMsgCount "
          "FROM f WHERE f.e IS NOT NULL) p JOIN ShareHistory h ON h.rowid = p.lastRow";
    if (withFriendsUserId)
        sql += " LEFT JOIN (SELECT EmailID, MAX(RowID) AS lastContact FROM TOVRAContacts GROUP "
               "BY EmailID) c ON c.EmailID = h.FriendsEmailID LEFT JOIN TOVRAContacts t ON "
               "t.RowID = c.lastContact";
    if (!partnersOnly)
        sql += " UNION ALL SELECT ServerGroupID, LastMessageBy, 'GROUP', NULL, LastMessageType, "
               "ShareType, LastMessage, datetime(LastMessageOn, 'localtime'), 0, NewMsgCount, "
               "1, 0 FROM BroadcastGroup";
    return sql + " ORDER BY SharedOnTime DESC";
}

const char *const kScreenPasses
    = "NotificationType IS NOT 'CONTACT_REQUEST_MESSAGE' AND isDeleted = 0";
const char *const kPickerPasses
    = "NotificationType IS NOT 'CONTACT_REQUEST_MESSAGE' AND isDeleted = 0 AND "
      "NotificationType IS NOT 'CONTACT_UNFRIEND' AND IFNULL(isContactUnfriended, 0) = 0";
constexpr qint64 kAboveEveryRow = std::numeric_limits<qint64>::max();
constexpr int kNoRow = -1;

// The offsets a cold page takes in turn: the first page and the next.
const std::vector<qint64> kColdOffsets { 0, kPage };

qint64 nextColdOffset()
{
    static size_t turn = 0;
    return kColdOffsets[turn++ % kColdOffsets.size()];
}

struct Scenario
{
    const char *name;
    std::function<void(const Heard &)> call;
    QLatin1StringView action;
    int rows; // the rows the answers must carry in all; 0: any number but none; kNoRow: none
    bool walk = false; // many answers, the last one empty
    // The question in plain SQL; none: the DAO's own statements replayed
    // (they answer it whole in SQL already).
    std::function<Bare()> bare;
};

std::vector<Scenario> scenarios()
{
    const QString me = kMe;
    const qint64 group = kFirstGroup;
    auto page = [](const char *test, const char *tail, std::vector<BareValue> values) {
        return [=] { return Bare { pairRows(test, "DESC", tail, true), values }; };
    };
    auto groupPage = [](const char *test, const char *tail, std::vector<BareValue> values) {
        return [=] { return Bare { groupRows(test, "DESC", tail), values }; };
    };
    return {
        { "RecentChats/screen", [](const Heard &) { ShareDAO().getRecentContactsChat(false); },
            ShareDAO::GET_TOVRA_CONTACTS, 0, false,
            [] {
                return Bare { recentChats(kScreenPasses, false, false), {} };
            } },
        { "RecentChats/picker", [](const Heard &) { ShareDAO().getRecentContactsChat(true); },
            ShareDAO::GET_TOVRA_CONTACTS, 0, false,
            [] {
                return Bare { recentChats(kPickerPasses, false, false), {} };
            } },
        { "GroupPicker", [](const Heard &) { GroupDAO().getRecentContactsChat(true); },
            ShareDAO::GET_TOVRA_CONTACTS, 0, false,
            [] {
                return Bare { recentChats(kPickerPasses, true, true), {} };
            } },
        { "PhoneBook", [](const Heard &) { ShareDAO().getAllContacts(false); },
            ShareDAO::GET_ALL_CONTACTS, 0, false, {} },
        { "PhoneBookSearch",
            [](const Heard &heard) {
                bool failed = false;
                ShareDAO().getSearchContacts(
                    QStringLiteral("contact 12"), 0, [&] { failed = true; });
                // Read off the UI thread: its answer comes from the event loop.
                while (heard.answers == 0 && !failed)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            },
            ShareDAO::GET_PHONEBOOK_CONTACTS, 0, false, {} },
        // The share dialog's search, at each letter typed: 100 of the 1,000
        // partners match.
        { "PartnerSearch",
            [](const Heard &) { ShareDAO().searchContacts(QStringLiteral("partner01")); },
            ShareDAO::GET_TOVRA_CONTACTS, 0, false, {} },
        { "Buddies", [](const Heard &) { ShareDAO().getTovraContacts(); },
            ShareDAO::GET_TOVRA_CONTACTS, kPartners, false,
            [] {
                return Bare { "SELECT c.*, 'MY_CONTACTS' AS TYPE, datetime(c.AddedOn, "
                              "'localtime') AS AddedOnTime, datetime(c.LastActivityOn, "
                              "'localtime') AS LastActivityOnTime, 0 AS Selected FROM "
                              "TOVRAContacts c WHERE c.RowID IN (SELECT MAX(RowID) FROM "
                              "TOVRAContacts GROUP BY FriendsUserID) ORDER BY c.LastActivityOn "
                              "DESC, c.RowID DESC",
                    {} };
            } },
        { "Requests", [](const Heard &) { ShareDAO().getTovraRequests(); },
            ShareDAO::GET_TOVRA_REQUESTS, 0, false,
            [] {
                return Bare { "SELECT r.*, 'MY_REQUESTS' AS TYPE, datetime(r.OnDateTime, "
                              "'localtime') AS OnDateTime FROM TOVRAInvitesRequests r WHERE "
                              "r.RowID IN (SELECT MAX(RowID) FROM TOVRAInvitesRequests GROUP BY "
                              "CASE WHEN RequestType IN ('SENT', 'INVITATION') THEN ToEmailID "
                              "ELSE FromEmailID END) ORDER BY r.OnDateTime DESC, r.RowID DESC",
                    {} };
            } },
        { "ChatPage/heavy/first",
            [](const Heard &) { ShareDAO().getUserChatHistory(kMe, kHeavy, 0); },
            ShareDAO::GET_CHAT_HISTORY, kPage, false,
            page("", " LIMIT 25 OFFSET ?3", { me, kHeavy, 0 }) },
        { "ChatPage/heavy/deep",
            [](const Heard &) { ShareDAO().getUserChatHistory(kMe, kHeavy, kDeepOffset); },
            ShareDAO::GET_CHAT_HISTORY, kPage, false,
            page("", " LIMIT 25 OFFSET ?3", { me, kHeavy, kDeepOffset }) },
        { "ChatPage/heavy/cold",
            [](const Heard &) {
                ShareDAO().getUserChatHistory(kMe, kHeavy, int(nextColdOffset()));
            },
            ShareDAO::GET_CHAT_HISTORY, kPage, false,
            [me] {
                return Bare { pairRows("", "DESC", " LIMIT 25 OFFSET ?3", true), { me, kHeavy, 0 },
                    0, 3, kColdOffsets };
            } },
        { "ChatPage/light/first",
            [](const Heard &) { ShareDAO().getUserChatHistory(kMe, kLight, 0); },
            ShareDAO::GET_CHAT_HISTORY, kPage, false,
            page("", " LIMIT 25 OFFSET ?3", { me, kLight, 0 }) },
        { "ChatRefresh",
            [](const Heard &) {
                ShareDAO().refreshUserChatHistory(kMe, kHeavy, heavyRefreshFrom());
            },
            ShareDAO::REFRESH_CHAT_HISTORY, kRefreshedRows, false,
            [me] {
                return Bare { pairRows(" AND rowid > ?3", "ASC", "", false),
                    { me, kHeavy, heavyRefreshFrom() } };
            } },
        { "GroupPage/first", [](const Heard &) { ShareDAO().getGroupChatHistory(kGroupId, 0); },
            ShareDAO::GET_CHAT_HISTORY, kPage, false,
            groupPage("", " LIMIT 25 OFFSET ?2", { group, 0 }) },
        { "GroupPage/deep",
            [](const Heard &) { ShareDAO().getGroupChatHistory(kGroupId, kDeepOffset); },
            ShareDAO::GET_CHAT_HISTORY, kPage, false,
            groupPage("", " LIMIT 25 OFFSET ?2", { group, kDeepOffset }) },
        { "GroupPage/cold",
            [](const Heard &) { ShareDAO().getGroupChatHistory(kGroupId, int(nextColdOffset())); },
            ShareDAO::GET_CHAT_HISTORY, kPage, false,
            [group = group] {
                return Bare { groupRows("", "DESC", " LIMIT 25 OFFSET ?2"), { group, 0 }, 0, 2,
                    kColdOffsets };
            } },
        { "GroupRefresh",
            [](const Heard &) { ShareDAO().refreshGrpChatHistory(kGroupId, groupRefreshFrom()); },
            ShareDAO::REFRESH_CHAT_HISTORY, kRefreshedRows, false,
            [group = group] {
                return Bare { groupRows(" AND m.rowid > ?2", "ASC", ""),
                    { group, groupRefreshFrom() } };
            } },
        // What a statement costs apart from its rows: the same refresh
        // bringing none and one.
        { "GroupRefresh/0",
            [](const Heard &) { ShareDAO().refreshGrpChatHistory(kGroupId, groupRefreshFrom(0)); },
            ShareDAO::REFRESH_CHAT_HISTORY, kNoRow, false,
            [group = group] {
                return Bare { groupRows(" AND m.rowid > ?2", "ASC", ""),
                    { group, groupRefreshFrom(0) } };
            } },
        { "GroupRefresh/1",
            [](const Heard &) { ShareDAO().refreshGrpChatHistory(kGroupId, groupRefreshFrom(1)); },
            ShareDAO::REFRESH_CHAT_HISTORY, 1, false,
            [group = group] {
                return Bare { groupRows(" AND m.rowid > ?2", "ASC", ""),
                    { group, groupRefreshFrom(1) } };
            } },
        { "GroupUnread", [](const Heard &) { GroupDAO().getMsgCount(kGroupId); },
            GroupDAO::GRP_CHAT_MSG_COUNT, 1, false, {} },
        { "ChatBefore/heavy/newest",
            [](const Heard &) { ShareDAO().getUserChatHistoryBefore(kMe, kHeavy, 0); },
            ShareDAO::GET_CHAT_HISTORY, kPage, false, page("", " LIMIT 25", { me, kHeavy }) },
        { "ChatBefore/heavy/middle",
            [](const Heard &) {
                ShareDAO().getUserChatHistoryBefore(kMe, kHeavy, heavyBound(Depth::Middle));
            },
            ShareDAO::GET_CHAT_HISTORY, kPage, false,
            [me] {
                return Bare { pairRows(" AND rowid < ?3", "DESC", " LIMIT 25", true),
                    { me, kHeavy, heavyBound(Depth::Middle) } };
            } },
        { "ChatBefore/heavy/last",
            [](const Heard &) {
                ShareDAO().getUserChatHistoryBefore(kMe, kHeavy, heavyBound(Depth::Last));
            },
            ShareDAO::GET_CHAT_HISTORY, 0, false,
            [me] {
                return Bare { pairRows(" AND rowid < ?3", "DESC", " LIMIT 25", true),
                    { me, kHeavy, heavyBound(Depth::Last) } };
            } },
        { "ChatBefore/light/newest",
            [](const Heard &) { ShareDAO().getUserChatHistoryBefore(kMe, kLight, 0); },
            ShareDAO::GET_CHAT_HISTORY, kPage, false, page("", " LIMIT 25", { me, kLight }) },
        { "ChatBefore/heavy/toTheTop",
            [](const Heard &heard) {
                ShareDAO dao;
                pullToTheTop(heard, [&dao](qint64 before) {
                    return dao.getUserChatHistoryBefore(kMe, kHeavy, before);
                });
            },
            ShareDAO::GET_CHAT_HISTORY, 0, true,
            [me] {
                return Bare { pairRows(" AND rowid < ?3", "DESC", " LIMIT 25", true),
                    { me, kHeavy, kAboveEveryRow }, 3 };
            } },
        { "GroupBefore/newest",
            [](const Heard &) { ShareDAO().getGroupChatHistoryBefore(kGroupId, 0); },
            ShareDAO::GET_CHAT_HISTORY, kPage, false, groupPage("", " LIMIT 25", { group }) },
        { "GroupBefore/middle",
            [](const Heard &) {
                ShareDAO().getGroupChatHistoryBefore(kGroupId, groupBound(Depth::Middle));
            },
            ShareDAO::GET_CHAT_HISTORY, kPage, false,
            [group = group] {
                return Bare { groupRows(" AND m.rowid < ?2", "DESC", " LIMIT 25"),
                    { group, groupBound(Depth::Middle) } };
            } },
        { "GroupBefore/last",
            [](const Heard &) {
                ShareDAO().getGroupChatHistoryBefore(kGroupId, groupBound(Depth::Last));
            },
            ShareDAO::GET_CHAT_HISTORY, 0, false,
            [group = group] {
                return Bare { groupRows(" AND m.rowid < ?2", "DESC", " LIMIT 25"),
                    { group, groupBound(Depth::Last) } };
            } },
        { "GroupBefore/toTheTop",
            [](const Heard &heard) {
                ShareDAO dao;
                pullToTheTop(heard, [&dao](qint64 before) {
                    return dao.getGroupChatHistoryBefore(kGroupId, before);
                });
            },
            ShareDAO::GET_CHAT_HISTORY, 0, true,
            [group = group] {
                return Bare { groupRows(" AND m.rowid < ?2", "DESC", " LIMIT 25"),
                    { group, kAboveEveryRow }, 2 };
            } },
    };
}

// The bare answer, prepared once on a handle of the benchmark's own.
class BareAnswer
{
public:
    BareAnswer(sqlite3 *db, Bare bare)
        : m_bare(std::move(bare))
    {
        m_ok = sqlite3_prepare_v2(db, m_bare.sql.c_str(), int(m_bare.sql.size()), &m_st, nullptr)
            == SQLITE_OK;
        if (!m_ok)
            std::fprintf(stderr, "%s\n%s\n", sqlite3_errmsg(db), m_bare.sql.c_str());
        for (int c = 0; m_ok && c < sqlite3_column_count(m_st); ++c)
            if (std::strcmp(sqlite3_column_name(m_st, c), "rowid") == 0)
                m_rowidColumn = c;
    }
    ~BareAnswer() { sqlite3_finalize(m_st); }
    BareAnswer(const BareAnswer &) = delete;
    BareAnswer &operator=(const BareAnswer &) = delete;

    bool isValid() const { return m_ok; }
    int statements() const { return m_statements; }

    // Every row of the answer (of every page of a walk) read column by
    // column, each cell as the replay reads it; the rows, or -1 on a failure.
    int run()
    {
        m_statements = 0;
        int rows = 0;
        qint64 below = m_bare.walkParam ? m_bare.values[size_t(m_bare.walkParam - 1)].number : 0;
        const qint64 turn = m_bare.turnParam ? m_bare.turns[m_turn++ % m_bare.turns.size()] : 0;
        for (;;) {
            int i = 1;
            for (const BareValue &v : m_bare.values) {
                if (v.isText)
                    sqlite3_bind_text(
                        m_st, i, v.text.constData(), int(v.text.size()), SQLITE_STATIC);
                else if (i == m_bare.turnParam)
                    sqlite3_bind_int64(m_st, i, turn);
                else
                    sqlite3_bind_int64(m_st, i, i == m_bare.walkParam ? below : v.number);
                ++i;
            }
            ++m_statements;
            int pageRows = 0;
            const int columns = sqlite3_column_count(m_st);
            int rc;
            while ((rc = sqlite3_step(m_st)) == SQLITE_ROW) {
                for (int c = 0; c < columns; ++c)
                    StatementTrace::readCell(m_st, c);
                if (m_rowidColumn >= 0)
                    below = sqlite3_column_int64(m_st, m_rowidColumn);
                ++pageRows;
            }
            sqlite3_reset(m_st);
            if (rc != SQLITE_DONE)
                return -1;
            rows += pageRows;
            if (!m_bare.walkParam || pageRows == 0)
                return rows;
        }
    }

private:
    Bare m_bare;
    sqlite3_stmt *m_st = nullptr;
    int m_rowidColumn = -1;
    int m_statements = 0;
    size_t m_turn = 0;
    bool m_ok = false;
};

void listen(QObject *owner, Heard &heard)
{
    auto onAnswer = [&heard](const TovraAbstractEvent &e) {
        const auto *data = e.dataAs<OptionDataClass>();
        if (!data)
            return;
        ++heard.answers;
        heard.action = data->Action;
        heard.mode = data->Mode;
        heard.rows = int(data->resultArr.size());
        heard.allRows += heard.rows;
        if (heard.keepsRows)
            for (const QVariant &row : data->resultArr)
                heard.shown.append(row.toMap());
        if (!data->resultArr.isEmpty())
            heard.oldestRowId
                = data->resultArr.last().toMap().value(QStringLiteral("rowid")).toLongLong();
    };
    TovraEvent &bus = TovraEvent::getInstance();
    bus.addEventListener(TovraEvent::TOVRA_EVENT, owner, onAnswer);
    bus.addEventListener(TovraEvent::PHONEBOOK_EVENT, owner, onAnswer);
}

void signIn()
{
    AppModel &model = AppModel::getInstance();
    model.gcmRegisteredEmailID = kMe;
    model.gcmRegisteredUsername = QStringLiteral("Me");
    model.gcmRegisteredUserID = QStringLiteral("1");
}

// One call (a walk: its calls); the rows of its answers, or -1 when it did
// not answer so: one answer, or a walk's pages and its empty last answer.
int once(Heard &heard, const Scenario &s)
{
    restart(heard);
    s.call(heard);
    // The count's name is its Mode; every other answer names itself in
    // Action.
    const bool named = heard.action == s.action || heard.mode == s.action;
    const bool answered = s.walk ? heard.answers > 1 && heard.rows == 0 : heard.answers == 1;
    if (!answered || !named)
        return -1;
    if (s.rows == kNoRow ? heard.allRows != 0
                         : (s.rows ? heard.allRows != s.rows : heard.allRows == 0))
        return -1;
    return heard.allRows;
}

// A page or a refresh of a conversation: the chat screen keeps its rows.
bool shownOnTheChatScreen(const Scenario &s)
{
    return s.action == ShareDAO::GET_CHAT_HISTORY || s.action == ShareDAO::REFRESH_CHAT_HISTORY;
}

std::vector<StatementTrace::Traced> traceOnce(Heard &heard, const Scenario &s, int *rows)
{
    once(heard, s); // opens the connection
    StatementTrace::startRecording();
    *rows = once(heard, s);
    return StatementTrace::onFile(StatementTrace::stopRecording(),
        DatabaseConnectionManager::alertDatabasePath().toStdString());
}

// Ours against the reference (true while its answer holds), with the
// statements each side ran.
void timePair(benchmark::State &state, const Scenario &s, Heard &heard, int rows,
    const std::function<bool()> &reference, size_t statements, size_t referenceStatements)
{
    bool oursOk = true;
    bool referenceOk = true;
    // What the screen would pay on its own thread to free a call's rows.
    double freeSeconds = 0;
    int frees = 0;
    forget(heard);
    PairedTiming::Options options;
    auto timedForget = [&] {
        if (heard.shown.isEmpty())
            return;
        const auto t0 = std::chrono::steady_clock::now();
        forget(heard);
        freeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++frees;
    };
    options.beforeOurs = timedForget;
    PairedTiming::compare(
        state, [&] { oursOk = once(heard, s) == rows && oursOk; },
        [&] { referenceOk = reference() && referenceOk; }, options);
    timedForget();
    if (frees > 0)
        state.counters["shown_free_ms"] = freeSeconds / frees * 1e3;
    state.counters["rows"] = rows;
    state.counters["statements"] = double(statements);
    state.counters["ref_statements"] = double(referenceStatements);
    if (s.walk) {
        // The empty answer at the top is a page request too.
        state.counters["pages"] = heard.answers;
        state.counters["us_per_page"] = state.counters["ours_ms"].value * 1e3 / heard.answers;
    }
    if (!oursOk || !referenceOk)
        state.SkipWithError("a side lost its answer");
}

void runPair(benchmark::State &state, const Scenario &s)
{
    if (!placeFixture()) {
        state.SkipWithError("fixture");
        return;
    }
    signIn();
    QObject listener;
    Heard heard;
    heard.keepsRows = shownOnTheChatScreen(s);
    listen(&listener, heard);
    int rows = 0;
    const auto traced = traceOnce(heard, s, &rows);
    if (rows < 0) {
        state.SkipWithError("the DAO did not answer with the rows seeded");
        return;
    }
    if (traced.empty()) {
        state.SkipWithError("the DAO ran no statement");
        return;
    }
    // Without a mutex per call, as the app opens its own connections: one
    // thread per connection.
    sqlite3 *bare = nullptr;
    sqlite3_open_v2(DatabaseConnectionManager::alertDatabasePath().toUtf8().constData(), &bare,
        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (s.bare) {
        // The question answered set-based; it must bring the DAO's rows.
        BareAnswer answer(bare, s.bare());
        const int bareRows = answer.isValid() ? answer.run() : -1;
        if (bareRows != rows) {
            std::fprintf(
                stderr, "%s: the DAO answered %d rows, plain SQL %d\n", s.name, rows, bareRows);
            state.SkipWithError("the plain SQL does not bring the DAO's rows");
        } else {
            timePair(
                state, s, heard, rows, [&] { return answer.run() == rows; }, traced.size(),
                size_t(answer.statements()));
        }
    } else {
        // Every statement's rows are read; none is counted.
        StatementTrace::Replay replay(bare, traced, "");
        if (!replay.isValid() || replay.run() < 0) {
            state.SkipWithError("the bare replay does not run the DAO's statements");
        } else {
            timePair(
                state, s, heard, rows, [&] { return replay.run() >= 0; }, traced.size(),
                traced.size());
        }
    }
    sqlite3_close(bare);
}

// Each traced statement with the plan SQLite makes for it on this file.
int printPlans()
{
    if (!placeFixture()) {
        std::fprintf(stderr, "fixture\n");
        return 1;
    }
    signIn();
    QObject listener;
    Heard heard;
    listen(&listener, heard);
    sqlite3 *bare = nullptr;
    sqlite3_open_v2(DatabaseConnectionManager::alertDatabasePath().toUtf8().constData(), &bare,
        SQLITE_OPEN_READONLY, nullptr);
    for (const Scenario &s : scenarios()) {
        int rows = 0;
        const auto traced = traceOnce(heard, s, &rows);
        std::printf("== %s (%d rows%s)\n", s.name, rows, traced.empty() ? ", no statement" : "");
        std::vector<std::string> printed;
        for (const auto &t : traced) {
            // A walk runs the same few statements page after page.
            if (std::find(printed.begin(), printed.end(), t.sql) != printed.end())
                continue;
            printed.push_back(t.sql);
            std::printf("%s\n", t.sql.c_str());
            const std::string explain = "EXPLAIN QUERY PLAN " + t.sql;
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(bare, explain.c_str(), -1, &st, nullptr) != SQLITE_OK) {
                std::printf("  (%s)\n", sqlite3_errmsg(bare));
                continue;
            }
            // Rows are (id, parent, notused, detail); depth follows the parents.
            std::vector<std::pair<int, int>> depthOf;
            while (sqlite3_step(st) == SQLITE_ROW) {
                const int id = sqlite3_column_int(st, 0);
                const int parent = sqlite3_column_int(st, 1);
                int depth = 0;
                for (const auto &[known, d] : depthOf)
                    if (known == parent)
                        depth = d + 1;
                depthOf.emplace_back(id, depth);
                std::printf("  %*s%s\n", 2 * depth, "",
                    reinterpret_cast<const char *>(sqlite3_column_text(st, 3)));
            }
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(bare);
    return 0;
}

// Takes our own flag out of the arguments.
bool takeFlag(int &argc, char **argv, const char *flag)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], flag) == 0) {
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    BenchDatabase::startSqliteAsTheAppDoes();
    const bool plans = takeFlag(argc, argv, "--plans");
    g_withIndexes = !takeFlag(argc, argv, "--without_indexes");
    BenchDatabase::useWorkDirAsHome();
    StatementTrace::install();
    QCoreApplication app(argc, argv);
    if (plans) {
        const int rc = printPlans();
        DatabaseConnectionManager::destroyInstance();
        return rc;
    }
    static const std::vector<Scenario> all = scenarios();
    for (const Scenario &s : all) {
        auto *b = PairedTiming::paired(benchmark::RegisterBenchmark(
            s.name, [&s](benchmark::State &state) { runPair(state, s); }));
        b->Unit(benchmark::kMillisecond)->MinTime(0.2);
    }
    // Without the indexes a list takes seconds: one repetition unless asked.
    std::vector<char *> args(argv, argv + argc);
    char once[] = "--benchmark_repetitions=1";
    if (!g_withIndexes)
        args.insert(args.begin() + 1, once);
    const int rc = PairedTiming::runBenchmarks(int(args.size()), args.data(),
        std::string(g_withIndexes ? "with" : "WITHOUT")
            + " the alert indexes; ours = ShareDAO / GroupDAO from the call to its answer "
              "(blocking, on the calling thread); reference = the statements they ran, replayed "
              "on a bare sqlite3 handle, prepared once");
    DatabaseConnectionManager::destroyInstance();
    return rc;
}
