#include "com/model/DataModel/GroupDAO.h"

#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/AlertSchema.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "sqlite/SqliteConnection.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QTimer>
#include <QUuid>
#include <QVariantList>
#include <optional>

namespace {

constexpr QLatin1StringView kNotOpen { "the alert database is not open" };
constexpr QLatin1StringView kSent { "SENT" };
// ShareType of the information lines written for added members; their MessageType is INFO.
constexpr QLatin1StringView kText { "TEXT" };

// The values bound in createNewGroup() must keep this column order, since every placeholder is
// positional.
const QString kInsertGroup = QStringLiteral(R"(
    INSERT INTO BroadcastGroup (GroupID, ServerGroupID, GroupTitle, GroupType, ProfilePic,
        CreatedByID, CreatedByName, LastMessage, LastMessageType, LastMessageOn, LastMessageBy,
        isSynced, ShareType, NewMsgCount, CreatedOn)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
)");
const QString kInsertMember = QStringLiteral(R"(
    INSERT INTO GroupUser (GroupUserID, ServerGroupID, UserID, Name, EmailID, IsAdmin, IsActive,
        AddedOn, RemovedOn)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)
)");
// Leaves isSynced and NewMsgCount as they are. Like the other updates here, it succeeds without
// any report when no row has the id.
const QString kLastMessage = QStringLiteral(R"(
    UPDATE BroadcastGroup SET LastMessage = ?, LastMessageType = ?, LastMessageOn = ?,
        LastMessageBy = ?, ShareType = ?
    WHERE ServerGroupID = ?
)");
// The member's row is kept and only marked inactive with a removal stamp; kDeleteMembers is the
// statement that removes rows.
const QString kMemberLeft = QStringLiteral(R"(
    UPDATE GroupUser SET IsActive = ?, RemovedOn = ? WHERE UserID = ? AND ServerGroupID = ?
)");
const QString kGroupTitle
    = QStringLiteral(R"(UPDATE BroadcastGroup SET GroupTitle = ? WHERE ServerGroupID = ?)");
const QString kGroupPicture
    = QStringLiteral(R"(UPDATE BroadcastGroup SET ProfilePic = ? WHERE ServerGroupID = ?)");
const QString kDeleteMembers = QStringLiteral(R"(DELETE FROM GroupUser WHERE ServerGroupID = ?)");
const QString kDeleteGroup
    = QStringLiteral(R"(DELETE FROM BroadcastGroup WHERE ServerGroupID = ?)");

// Message-table statements; %1 is the quoted "GRP_<id>" from quotedTable().
const QString kCreateMessages = QStringLiteral(R"(
    CREATE TABLE IF NOT EXISTS %1 (GMID PRIMARY KEY NOT NULL, ServerGroupID INTEGER,
        SentByName VARCHAR(100), SentByEmail VARCHAR(100), Message TEXT, MessageType VARCHAR(10),
        ShareType VARCHAR(10), NoteID VARCHAR(100), NoteTitle TEXT, DbName VARCHAR(255),
        isViewed BOOLEAN, isSynced INTEGER, isDeleted BOOLEAN, isNoteDeleted BOOLEAN,
        MsgStatus INTEGER, FileName VARCHAR(100), FilePath VARCHAR(100), FileSize NUMBER,
        SharedOn VARCHAR(36))
)");
// ServerGroupID and MsgStatus are not listed, so they are NULL in a new row; kMsgStatus fills in
// the status later.
const QString kInsertMessage = QStringLiteral(R"(
    INSERT INTO %1 (GMID, SentByName, SentByEmail, Message, MessageType, ShareType, NoteID,
        NoteTitle, DbName, isViewed, isSynced, isDeleted, isNoteDeleted, FileName, FilePath,
        FileSize, SharedOn)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
)");
// The alias is the key getMsgCount() reads from the result row, so both must change together.
const QString kUnread
    = QStringLiteral(R"(SELECT COUNT(*) AS ChatMsgCount FROM %1 WHERE isViewed = 0)");
const QString kClear = QStringLiteral(R"(DELETE FROM %1)");
// %2 becomes one placeholder per id. Rows whose isSynced is not 0 stay, even when their GMID is in
// the list.
const QString kDeleteSelected
    = QStringLiteral(R"(DELETE FROM %1 WHERE isSynced = 0 AND GMID IN (%2))");
// There is no IF EXISTS, so dropping a table that was never created fails and is reported through
// fail().
const QString kDrop = QStringLiteral(R"(DROP TABLE %1)");
const QString kMsgStatus = QStringLiteral(R"(UPDATE %1 SET MsgStatus = ? WHERE GMID = ?)");
// GMIDs are random and give no order. GMID is not an INTEGER PRIMARY KEY, so SQLite keeps a
// separate rowid that grows with each insert, and the highest one marks the newest row.
const QString kLastRow = QStringLiteral(R"(SELECT GMID FROM %1 ORDER BY rowid DESC LIMIT 1)");

// The toast carries the prefix, but the broadcast carries the bare text, so listeners get the
// error exactly as it was raised.
void fail(const QString &text)
{
    ToastNotification::ShowToastMessage(QString(GroupDAO::TOAST_PREFIX) + text);
    TovraEvent::getInstance().broadcast(TovraEvent::ON_ERROR, ErrorDataClass { text });
}

// The held alert connection as it is (a closed one fails its statements);
// opened only when nothing opened it yet this run.
std::shared_ptr<SqliteConnection> heldConnection()
{
    auto *manager = DatabaseConnectionManager::getInstance();
    if (!manager)
        return nullptr;
    if (manager->sqlSyncAlertConnecton)
        return manager->sqlSyncAlertConnecton;
    return manager->openSyncAlertDatabaseConnection();
}

// Opened again when it was closed: only the creation of a message table.
std::shared_ptr<SqliteConnection> reopenedConnection()
{
    auto *manager = DatabaseConnectionManager::getInstance();
    return manager ? manager->openSyncAlertDatabaseConnection() : nullptr;
}

// Runs one statement; a failure is reported and yields nothing.
std::optional<SqliteResult> run(
    const std::shared_ptr<SqliteConnection> &db, const QString &sql, const QVariantList &params)
{
    // A missing manager, a failed opening and a closed connection all end here with the same
    // message, so the functions that supply the connection need not report anything themselves.
    if (!db || !db->isOpen()) {
        fail(kNotOpen);
        return std::nullopt;
    }
    SqliteResult result;
    if (!db->run(sql, params, &result)) {
        fail(db->errorText());
        return std::nullopt;
    }
    // An empty result still counts as success: callers test the optional for failure and the rows
    // for "nothing found".
    return result;
}

std::optional<SqliteResult> run(const QString &sql, const QVariantList &params = {})
{
    return run(heldConnection(), sql, params);
}

// The message table's name inside a statement: only digits follow "GRP_",
// quoted all the same.
QString quotedTable(const QString &table)
{
    return QLatin1Char('"') + table + QLatin1Char('"');
}

// The server id of a group id text; nothing unless messageTable() takes it.
std::optional<qint64> groupNumber(const QString &groupID)
{
    // messageTable() has already proved 1 to 18 digits, so the conversion below cannot fail or
    // overflow and needs no check of its own.
    if (GroupDAO::messageTable(groupID).isEmpty())
        return std::nullopt;
    return groupID.toLongLong();
}

// 36 characters, without the device prefix of record ids.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// A user id text as the whole number stored in GroupUser (0 when it is not one).
qint64 userNumber(const QString &userID)
{
    bool ok = false;
    const qint64 id = userID.toLongLong(&ok);
    return ok ? id : 0;
}

bool isChatActive()
{
    const Stage *stage = Stage::current();
    // Without a stage or a screen stack the chat counts as inactive, so inserting a message works
    // before any screen exists.
    return stage && stage->screens()
        && stage->screens()->activeScreenName() == GroupDAO::USER_CHAT_VIEW;
}

// One row of the group's message table from the signed-in user; the GMID,
// or empty when the insert failed.
QString insertMessage(const QString &table, const QString &message, const QString &messageType,
    const QString &noteID, const QString &noteTitle, const QString &dbName,
    const QString &shareType, const QString &fileName, const QString &filePath, qint64 fileSize)
{
    const AppModel &model = AppModel::getInstance();
    const QString gmid = newId();
    // The four numbers are isViewed 1, then isSynced, isDeleted and isNoteDeleted 0. Because the
    // user's own rows start as viewed, they never raise the count that getMsgCount() reads.
    const QVariantList params { gmid, model.gcmRegisteredUsername, model.gcmRegisteredEmailID,
        message, messageType, shareType, noteID, noteTitle, dbName, 1, 0, 0, 0, fileName, filePath,
        fileSize, DataAccess::stampNow() };
    if (!run(kInsertMessage.arg(quotedTable(table)), params))
        return {};
    // Broadcast only after the blocking insert has finished, so a listener that reads the table
    // again finds the new row.
    if (isChatActive()) {
        OptionDataClass refresh;
        refresh.Action = DataAccess::REFRESH_DATA;
        refresh.Mode = DataAccess::ITEM_DELETED_UPDATED;
        refresh.resultArrUnset = true;
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, refresh);
    }
    return gmid;
}

bool insertMember(
    qint64 group, const QString &userID, const QString &name, const QString &email, bool isAdmin)
{
    // The 1 marks the member active, and the empty QVariant leaves RemovedOn without a value until
    // updateGroupOnUserExit() stamps it.
    return run(kInsertMember,
        { newId(), group, userNumber(userID), name, email, isAdmin ? 1 : 0, 1,
            DataAccess::stampNow(), QVariant() })
        .has_value();
}

} // namespace

// The limit of 18 digits keeps the largest accepted id, 999999999999999999, below the qint64
// maximum of about 9.2e18.
QString GroupDAO::messageTable(const QString &groupId)
{
    // Only the number itself goes into the name: digits, nothing else.
    if (groupId.isEmpty() || groupId.size() > 18)
        return {};
    // Compared with '0' and '9' because QChar::isDigit() would also accept digits of other
    // scripts. Signs and spaces are refused here as well.
    for (const QChar c : groupId)
        if (c < u'0' || c > u'9')
            return {};
    bool ok = false;
    const qlonglong id = groupId.toLongLong(&ok);
    // The name is built from the parsed number, so leading zeros vanish: "007" and "7" both give
    // GRP_7, matching the number groupNumber() returns for them.
    return ok ? QStringLiteral("GRP_") + QString::number(id) : QString();
}

// Goes through the text overload so that both accept the same ids: 42 gives GRP_42, while a
// negative or 19-digit value gives an empty name.
QString GroupDAO::messageTable(qint64 serverGroupID)
{
    return serverGroupID < 0 ? QString() : messageTable(QString::number(serverGroupID));
}

QString GroupDAO::addedLine(const QString &name, const QString &email)
{
    return name + QStringLiteral(" ( ") + email + QStringLiteral(" )  added");
}

// What the member timers of one creation share. Each timer writes the next
// pending member, so the rows follow the list order whatever order the
// timers fire in.
struct GroupDAO::Creation
{
    qint64 serverGroupID = 0;
    QString table;
    QStringList userIDs;
    QStringList emailIDs;
    QStringList names;
    int next = 0; // the next listed member a timer writes
    // Starts at -1 so that the creator's row brings it to 0; from then on it equals the number of
    // listed members stored so far. With three listed members it goes from -1 to 0 at once and
    // reaches 3 after the timers.
    int userCount = -1;

    // A member's row, then its information line; false when either failed.
    bool addMember(const QString &userID, const QString &name, const QString &email, bool isAdmin)
    {
        if (!insertMember(serverGroupID, userID, name, email, isAdmin))
            return false;
        // Counted as soon as the member's row is stored, so a failing information line does not
        // take the member out of the count.
        ++userCount;
        return !insertMessage(table, addedLine(name, email), QString(INFO), QString(), QString(),
            QString(), QString(kText), QString(), QString(), 0)
                    .isEmpty();
    }

    void addNextMember()
    {
        // The index moves on before the write, so a member whose insert fails is skipped and the
        // next timer takes the following one.
        const int i = next++;
        // value() yields an empty string past the end, so a names or emails list shorter than the
        // ids list leaves blanks instead of failing.
        if (i < userIDs.size())
            addMember(userIDs.at(i), names.value(i), emailIDs.value(i), false);
    }
};

GroupDAO::GroupDAO() = default;
GroupDAO::~GroupDAO() = default;

// -1 means either that this object has created no group or that the creator's row has not been
// stored.
int GroupDAO::userCount() const
{
    return m_creation ? m_creation->userCount : -1;
}

void GroupDAO::createNewGroup(qint64 serverGroupID, const QString &title, const QString &groupType,
    const QString &picName, const QString &createdByID, const QString &createdByName,
    const QString &lastMessage, const QString &lastMessageType, const QString &timeText,
    const QString &userIDs, const QString &emailIDs, const QString &names)
{
    const QString table = messageTable(serverGroupID);
    if (table.isEmpty())
        return;
    const auto split = [](const QString &joined) {
        return joined.isEmpty() ? QStringList() : joined.split(u';');
    };
    m_serverGroupID = serverGroupID;
    m_groupType = groupType;
    m_arrUserID = split(userIDs);
    m_arrEmailID = split(emailIDs);
    m_arrName = split(names);
    m_creation = std::make_shared<Creation>();
    Creation &creation = *m_creation;
    creation.serverGroupID = serverGroupID;
    creation.table = table;
    creation.userIDs = m_arrUserID;
    creation.emailIDs = m_arrEmailID;
    creation.names = m_arrName;

    if (!run(kInsertGroup,
            { newId(), serverGroupID, title, groupType, picName, createdByID, createdByName,
                lastMessage, lastMessageType, timeText, createdByName, 0, QString(kSent), 0,
                timeText }))
        return;
    if (!run(reopenedConnection(), kCreateMessages.arg(quotedTable(table)), {}))
        return;
    // Only the badge's count is slower without it: a failure stops nothing.
    if (const auto db = heldConnection())
        db->exec(AlertSchema::groupUnreadIndex(table));

    const AppModel &model = AppModel::getInstance();
    if (!creation.addMember(model.gcmRegisteredUserID, model.gcmRegisteredUsername,
            model.gcmRegisteredEmailID, true))
        return;

    // The timers hold the creation, not this object: they may outlive it.
    for (qsizetype i = 0; i < m_arrUserID.size(); ++i)
        QTimer::singleShot(MEMBER_DELAY_MS, Qt::PreciseTimer,
            [pending = m_creation] { pending->addNextMember(); });

    const qsizetype last = m_arrUserID.size() - 1;
    const QString summary = last < 0 ? QString(NEW_GROUP_CREATED)
                                     : addedLine(m_arrName.value(last), m_arrEmailID.value(last));
    updateGroupLastMessage(summary, QString(INFO), createdByName);
}

QString GroupDAO::insertGroupMessage(qint64 serverGroupID, const QString &message,
    const QString &messageType, const QString &noteID, const QString &noteTitle,
    const QString &dbName, const QString &shareType, const QString &fileName,
    const QString &filePath, qint64 fileSize)
{
    const QString table = messageTable(serverGroupID);
    if (table.isEmpty())
        return {};
    return insertMessage(table, message, messageType, noteID, noteTitle, dbName, shareType,
        fileName, filePath, fileSize);
}

void GroupDAO::updateGroupLastMessage(const QString &message, const QString &messageType,
    const QString &sentByName, const QString &groupID)
{
    qint64 group = 0;
    // m_creation is tested rather than the id, because 0 is an id messageTable() accepts and so
    // cannot stand for "no group".
    if (groupID.isEmpty()) {
        // The group of the last createNewGroup; an object that created none
        // has no row to change.
        if (!m_creation)
            return;
        group = m_serverGroupID;
    } else if (const auto number = groupNumber(groupID)) {
        group = *number;
    } else {
        return;
    }
    run(kLastMessage,
        { message, messageType, DataAccess::stampNow(), sentByName, QString(kSent), group });
}

void GroupDAO::getMsgCount(const QString &groupId)
{
    const QString table = messageTable(groupId);
    if (table.isEmpty())
        return;
    const auto result = run(kUnread.arg(quotedTable(table)));
    // A failed count sends no answer, so a listener cannot mistake an error for zero unread
    // messages.
    if (!result)
        return;
    OptionDataClass answer;
    answer.Action = QString();
    answer.Mode = GRP_CHAT_MSG_COUNT;
    const int count = result->rows.isEmpty()
        ? 0
        : result->rows.first().value(QStringLiteral("ChatMsgCount")).toInt();
    answer.resultArr = { QVariantMap { { QStringLiteral("ChatMsgCount"), count } } };
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, answer);
}

// Empties the table whatever the rows' sync state, but keeps the table itself and the last message
// shown in the group row.
void GroupDAO::clearGroupConversation(const QString &groupID)
{
    const QString table = messageTable(groupID);
    if (!table.isEmpty())
        run(kClear.arg(quotedTable(table)));
}

void GroupDAO::deleteSelectedChatData(const QStringList &gmids, const QString &groupID)
{
    const QString table = messageTable(groupID);
    if (table.isEmpty() || gmids.isEmpty())
        return;
    QVariantList params;
    params.reserve(gmids.size());
    for (const QString &gmid : gmids)
        params << gmid;
    // Three ids give "?,?,?", matching the three bound values. The two-argument arg() fills both
    // markers in one pass.
    const QStringList marks(gmids.size(), QStringLiteral("?"));
    run(kDeleteSelected.arg(quotedTable(table), marks.join(u',')), params);
}

// Writes the same kind of row as a creation does, but adds no information line and leaves
// userCount() alone.
void GroupDAO::addGroupNewUsers(qint64 serverGroupID, const QString &userID, const QString &name,
    const QString &email, bool isAdmin)
{
    if (!messageTable(serverGroupID).isEmpty())
        insertMember(serverGroupID, userID, name, email, isAdmin);
}

void GroupDAO::updateGroupOnUserExit(const QString &userID, const QString &groupID)
{
    if (const auto group = groupNumber(groupID))
        run(kMemberLeft, { 0, DataAccess::stampNow(), userID, *group });
}

void GroupDAO::updateGroupName(const QString &title, const QString &groupID)
{
    if (const auto group = groupNumber(groupID))
        run(kGroupTitle, { title, *group });
}

void GroupDAO::updateGroupPicName(const QString &picName, const QString &groupID)
{
    if (const auto group = groupNumber(groupID))
        run(kGroupPicture, { picName, *group });
}

// Removes the member rows only. The group row and the message table have their own calls,
// deleteFromBroadcastGroup() and dropGroupTable(), and none of the three triggers another.
void GroupDAO::deleteFromGroupUser(const QString &groupID)
{
    if (const auto group = groupNumber(groupID))
        run(kDeleteMembers, { *group });
}

void GroupDAO::deleteFromBroadcastGroup(const QString &groupID)
{
    if (const auto group = groupNumber(groupID))
        run(kDeleteGroup, { *group });
}

void GroupDAO::dropGroupTable(const QString &groupID)
{
    const QString table = messageTable(groupID);
    if (!table.isEmpty())
        run(kDrop.arg(quotedTable(table)));
}

void GroupDAO::updateMsgStatus(qint64 serverGroupID, const QString &gmid, int status)
{
    const QString table = messageTable(serverGroupID);
    if (!table.isEmpty())
        run(kMsgStatus.arg(quotedTable(table)), { status, gmid });
}

void GroupDAO::getLastMsgID(qint64 serverGroupID)
{
    const QString table = messageTable(serverGroupID);
    if (table.isEmpty())
        return;
    const auto result = run(kLastRow.arg(quotedTable(table)));
    // An empty table gives no answer at all, unlike getMsgCount(), which then answers with 0.
    if (!result || result->rows.isEmpty())
        return;
    OptionDataClass answer;
    answer.Action = SEND_GROUP_MESSAGE;
    answer.Mode = LAST_MESSAGE_ID;
    answer.resultArr = DataAccess::toVariantList(result->rows);
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, answer);
}
