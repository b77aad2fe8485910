#include "com/model/DataModel/AlertSchema.h"

#include <initializer_list>

namespace {

struct Column
{
    // Both texts go into the SQL as they stand, without quoting or escaping, so a name has to be a
    // plain identifier and a type may carry constraints and defaults with it.
    const char *name;
    const char *type;
};

using Columns = std::initializer_list<Column>;

// Each column becomes "name type" and the parts are joined with commas, so PhoneBook starts
// "CREATE TABLE IF NOT EXISTS PhoneBook (RowID INTEGER PRIMARY KEY AUTOINCREMENT, ID VARCHAR(30),
// ...".
QString createTable(const char *table, Columns columns)
{
    QStringList defs;
    for (const Column &c : columns)
        defs << QLatin1String(c.name) + u' ' + QLatin1String(c.type);
    // Passing both texts in one arg() call fills the two places in a single pass, so a percent
    // sign inside a column definition would not be taken for a place to fill.
    return QStringLiteral(R"(CREATE TABLE IF NOT EXISTS %1 (%2))")
        .arg(QLatin1String(table), defs.join(QStringLiteral(", ")));
}

constexpr Columns kAdbAlerts = {
    { "AlertID", "INTEGER PRIMARY KEY AUTOINCREMENT" },
    { "EventReminderType", "VARCHAR(30)" },
    { "tovraAlertID", "VARCHAR(64)" },
    { "EventReminderID", "VARCHAR(64)" },
    { "EventReminderTitle", "VARCHAR(150)" },
    { "RemindAt", "VARCHAR(100)" },
    { "RemindDate", "VARCHAR(100)" },
    { "RemindTime", "VARCHAR(100)" },
    { "UntillDate", "VARCHAR(15)" },
    { "onTime", "INTEGER" },
    { "FrequencyID", "INTEGER" },
    { "FrequencyValue", "INTEGER" },
    { "SelectedWeekDays", "VARCHAR(20)" },
    { "isBeforeDate", "INTEGER" },
    { "Status", "VARCHAR(20)" },
    { "isDeleted", "BOOLEAN" },
};

// RowID is an ordinary column here with default 0, so in SQLite that name no longer reaches the
// built-in row id of this table; ResultID is the key that stands for it.
constexpr Columns kSearchResults = {
    { "ResultID", "INTEGER PRIMARY KEY AUTOINCREMENT" },
    { "RowID", "NUMBER DEFAULT 0" },
    { "Title", "TEXT" },
    { "Description", "TEXT" },
    { "BingUrl", "TEXT" },
    { "DisplayUrl", "TEXT" },
    { "Url", "TEXT" },
    { "MediaUrl", "TEXT" },
    { "SourceUrl", "TEXT" },
    { "Source", "TEXT" },
    { "PostedOnDate", "VARCHAR(30)" },
    { "Width", "INTEGER" },
    { "Height", "INTEGER" },
    { "ThumbMediaUrl", "TEXT" },
    { "ThumbWidth", "INTEGER" },
    { "ThumbHeight", "INTEGER" },
};

// Unlike in SearchResults, RowID is the generated key here. Neither ID nor Email is declared
// unique, so the table itself accepts several rows with the same address.
constexpr Columns kPhoneBook = {
    { "RowID", "INTEGER PRIMARY KEY AUTOINCREMENT" },
    { "ID", "VARCHAR(30)" },
    { "Name", "VARCHAR(64)" },
    { "Email", "VARCHAR(100)" },
    { "EmailType", "VARCHAR(100)" },
    { "AddedOn", "DATE DEFAULT CURRENT_TIMESTAMP" },
    { "isuser", "BOOLEAN" },
};

// PhoneNo's type is the one difference between the two forms of the table.
QString tovraContacts(const char *phoneNoType)
{
    // PhoneNo stays in the sixth place whichever type is passed, so both forms have the same
    // column order. The two date columns are filled with the current UTC time when an insert
    // leaves them out.
    return createTable("TOVRAContacts",
        {
            { "RowID", "INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL" },
            { "FriendsUserID", "INTEGER NULL" },
            { "EmailID", "VARCHAR(100) NULL" },
            { "Name", "VARCHAR(100) NULL" },
            { "Status", "INTEGER NULL" },
            { "PhoneNo", phoneNoType },
            { "ProfileMessage", "VARCHAR(150) NULL" },
            { "DateOfBirth", "VARCHAR(20) NULL" },
            { "Location", "VARCHAR(150) NULL" },
            { "ProfilePicName", "VARCHAR(150) NULL" },
            { "AddedOn", "DATE DEFAULT CURRENT_TIMESTAMP" },
            { "LastActivityOn", "DATE DEFAULT CURRENT_TIMESTAMP" },
            { "isActive", "INTEGER NULL" },
        });
}

// The sender's and the receiver's address are searched separately, which is why indexStatements()
// gives each of them an index of its own.
constexpr Columns kTovraInvitesRequests = {
    { "RowID", "INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL" },
    { "ServerRequestID", "INTEGER NULL" },
    { "FromEmailID", "VARCHAR(100) NULL" },
    { "FromUserName", "VARCHAR(45) NULL" },
    { "ToEmailID", "VARCHAR(100) NULL" },
    { "ToUserName", "VARCHAR(45) NULL" },
    { "RequestType", "VARCHAR(8) NULL" },
    { "InviteRequestType", "VARCHAR(12) NULL" },
    { "Message", "VARCHAR(150) NULL" },
    { "Status", "INTEGER NULL" },
    { "OnDateTime", "DATE DEFAULT CURRENT_TIMESTAMP" },
};

// The key is text that the database does not generate: each insert has to bring its own
// ShareHistoryID, and a repeated one is refused. Several of these columns are named again in
// indexStatements(), so renaming one means changing both places.
constexpr Columns kShareHistory = {
    { "ShareHistoryID", "VARCHAR(64) PRIMARY KEY NOT NULL" },
    { "ShareID", "INTEGER" },
    { "ByEmailID", "VARCHAR(100)" },
    { "ByName", "VARCHAR(100)" },
    { "ToEmailID", "VARCHAR(100)" },
    { "FriendsEmailID", "VARCHAR(100)" },
    { "FriendsName", "VARCHAR(100)" },
    { "ShareType", "VARCHAR(10)" },
    { "NotificationType", "VARCHAR(50)" },
    { "isViewed", "BOOLEAN" },
    { "isNoteViewed", "BOOLEAN" },
    { "NoteID", "VARCHAR(100)" },
    { "NoteTitle", "TEXT" },
    { "DbName", "VARCHAR(255)" },
    { "isSynced", "INTEGER" },
    { "isDeleted", "BOOLEAN" },
    { "isNoteDeleted", "BOOLEAN" },
    { "isContactUnfriended", "BOOLEAN" },
    { "FileName", "VARCHAR(100)" },
    { "FileSize", "NUMBER" },
    { "SharedOn", "TEXT" },
};

// The upgrade's form holds CreatedByEmailID right after CreatedByName.
QString broadcastGroup(bool withCreatorEmail)
{
    // The columns are split in two at the point where the optional one belongs, because a constant
    // list could not leave a column out by condition.
    const Column head[] = {
        { "GroupID", "VARCHAR(64) PRIMARY KEY NOT NULL" },
        { "ServerGroupID", "INTEGER" },
        { "GroupTitle", "VARCHAR(30)" },
        { "GroupType", "VARCHAR(10)" },
        { "ProfilePic", "VARCHAR(150) NULL" },
        { "CreatedByID", "INTEGER" },
        { "CreatedByName", "VARCHAR(100)" },
    };
    const Column creatorEmail = { "CreatedByEmailID", "VARCHAR(100)" };
    const Column tail[] = {
        { "LastMessage", "TEXT" },
        { "LastMessageType", "VARCHAR(10)" },
        { "LastMessageOn", "VARCHAR(20)" },
        { "LastMessageBy", "VARCHAR(100)" },
        { "NewMsgCount", "INTEGER" },
        { "ShareType", "VARCHAR(10)" },
        { "CreatedOn", "VARCHAR(20)" },
        { "IsActive", "BOOLEAN DEFAULT TRUE" },
        { "isSynced", "INTEGER" },
    };
    QStringList defs;
    auto add = [&defs](const Column &c) {
        defs << QLatin1String(c.name) + u' ' + QLatin1String(c.type);
    };
    // Order matters: seven head columns, the optional address, then nine tail columns. The table
    // has 16 columns without the address and 17 with it, so an insert that has to fit both forms
    // must name its columns.
    for (const Column &c : head)
        add(c);
    if (withCreatorEmail)
        add(creatorEmail);
    for (const Column &c : tail)
        add(c);
    return QStringLiteral(R"(CREATE TABLE IF NOT EXISTS BroadcastGroup (%1))")
        .arg(defs.join(QStringLiteral(", ")));
}

// Name is the fifth column here but the sixth in the form without GUID, so reading or inserting by
// position would mix up the two forms.
constexpr Columns kGroupUser = {
    { "GroupUserID", "VARCHAR(64) PRIMARY KEY NOT NULL" },
    { "GUID", "INTEGER" },
    { "ServerGroupID", "INTEGER" },
    { "UserID", "INTEGER" },
    { "Name", "VARCHAR(100)" },
    { "EmailID", "VARCHAR(100)" },
    { "IsAdmin", "BOOLEAN" },
    { "IsActive", "BOOLEAN" },
    { "AddedOn", "DATE" },
    { "RemovedOn", "DATE" },
};

// Older installs: no GUID, and the flags before the member's name.
constexpr Columns kGroupUserWithoutGuid = {
    { "GroupUserID", "VARCHAR(64) PRIMARY KEY NOT NULL" },
    { "ServerGroupID", "INTEGER" },
    { "UserID", "INTEGER" },
    { "IsAdmin", "BOOLEAN" },
    { "IsActive", "BOOLEAN" },
    { "Name", "VARCHAR(100)" },
    { "EmailID", "VARCHAR(100)" },
    { "AddedOn", "DATE" },
    { "RemovedOn", "DATE" },
};

QString broadcastMessage(bool withType)
{
    const Column head[] = {
        { "BroadcastID", "VARCHAR(64) PRIMARY KEY NOT NULL" },
        { "ServerGroupID", "INTEGER" },
        { "Message", "TEXT" },
    };
    QStringList defs;
    for (const Column &c : head)
        defs << QLatin1String(c.name) + u' ' + QLatin1String(c.type);
    if (withType)
        defs << QStringLiteral("MessageType VARCHAR(10)");
    // The date is added after the optional type, so BroadcastOn is the fifth column with
    // MessageType and the fourth without it.
    defs << QStringLiteral("BroadcastOn DATE");
    return QStringLiteral(R"(CREATE TABLE IF NOT EXISTS BroadcastMessage (%1))")
        .arg(defs.join(QStringLiteral(", ")));
}

} // namespace

QStringList AlertSchema::createStatements()
{
    // Four of these tables also have an upgrade form. A new file gets the longer PhoneNo, no
    // CreatedByEmailID, GroupUser with its GUID and BroadcastMessage with its type.
    return {
        createTable("ADBAlerts", kAdbAlerts),
        createTable("SearchResults", kSearchResults),
        phoneBook(),
        tovraContacts("VARCHAR(15) NULL"),
        tovraInvitesRequests(),
        createTable("ShareHistory", kShareHistory),
        broadcastGroup(false),
        createTable("GroupUser", kGroupUser),
        broadcastMessage(true),
    };
}

QStringList AlertSchema::indexStatements()
{
    return {
        // Each partner's unread count on the recent chats as one range of
        // it. Only the unread received rows: the walk over every partner
        // reads a few pages of it, where an index of every row took about
        // one page a partner, and a row read or written elsewhere costs it
        // nothing.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idxShareHistoryFriendUnread ON ShareHistory "
                       "(FriendsEmailID, ShareType, isViewed) "
                       "WHERE ShareType = 'RECEIVED' AND isViewed = 0"),
        // The recent chats: the partners one seek each, and a partner's
        // rows that are not deleted newest first, so that the last passing
        // one is found without reading the whole history.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idxShareHistoryLast ON ShareHistory "
                       "(FriendsEmailID, isDeleted)"),
        // The searches by name: each partner's names one seek each, and the
        // rows of one name newest first.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idxShareHistoryName ON ShareHistory "
                       "(FriendsEmailID, FriendsName, isDeleted)"),
        // A conversation's pages and refreshes, and the read mark. With
        // isDeleted too, a page's row ids come from the index alone.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idxShareHistoryPair ON ShareHistory "
                       "(ByEmailID, ToEmailID, isDeleted)"),
        // The read mark of a chat finds the partner's unread rows alone; the
        // index holds only rows not yet read, so it stays small.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idxShareHistoryFromUnread ON ShareHistory "
                       "(ByEmailID) WHERE isViewed IS NOT 1"),
        // The home screen's unread counts, at each return to it, as ranges.
        // Only the unread rows: a chat marked read leaves it, where an index
        // of every row moved each of them to another of its pages, about as
        // many pages as the rows themselves take, journalled and synced.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idxShareHistoryUnreadOnly ON ShareHistory "
                       "(ShareType, isViewed, NotificationType) WHERE isViewed = 0"),
        // The shared-notes list: each note's last row from its own range.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idxShareHistoryNotes ON ShareHistory "
                       "(ShareType, NotificationType, isDeleted, NoteID)"),
        // A note's rows: its read and deleted marks and whether it was seen.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idxShareHistoryNote ON ShareHistory (NoteID)"),
        // The request status and message of every phone-book row.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idxInvitesRequestsTo ON TOVRAInvitesRequests "
                       "(ToEmailID)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idxInvitesRequestsFrom ON "
                       "TOVRAInvitesRequests (FromEmailID)"),
        // A partner's buddy row.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idxTovraContactsEmail ON TOVRAContacts "
                       "(EmailID)"),
        // The phone-book check marks each user by address.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idxPhoneBookEmail ON PhoneBook (Email)"),
        // A group's row by its server id: its title on every chat page, its
        // renames and its removal.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idxBroadcastGroupServer ON BroadcastGroup "
                       "(ServerGroupID)"),
    };
}

QStringList AlertSchema::retiredIndexes()
{
    // The unread counts' indexes of every row, before idxShareHistoryUnreadOnly
    // and idxShareHistoryFriendUnread.
    return { QStringLiteral("idxShareHistoryUnread"), QStringLiteral("idxShareHistoryFriend") };
}

QString AlertSchema::groupUnreadIndexName(const QString &table)
{
    return table + QStringLiteral("_Unread");
}

QString AlertSchema::groupUnreadIndex(const QString &table)
{
    return QStringLiteral(R"(CREATE INDEX IF NOT EXISTS "%1" ON "%2" (isViewed))")
        .arg(groupUnreadIndexName(table), table);
}

QString AlertSchema::phoneBook()
{
    return createTable("PhoneBook", kPhoneBook);
}

QString AlertSchema::tovraInvitesRequests()
{
    return createTable("TOVRAInvitesRequests", kTovraInvitesRequests);
}

QString AlertSchema::tovraContactsWithShortPhoneNo()
{
    // SQLite does not enforce the declared length, so this form differs in the file's schema and
    // not in which numbers it can hold.
    return tovraContacts("VARCHAR(12)");
}

QString AlertSchema::broadcastGroupWithCreatorEmail()
{
    return broadcastGroup(true);
}

QString AlertSchema::groupUserWithoutGuid()
{
    // Both forms create a table called GroupUser, so the statement that runs first on a file
    // decides its columns and the other one then does nothing.
    return createTable("GroupUser", kGroupUserWithoutGuid);
}

QString AlertSchema::broadcastMessageWithoutType()
{
    return broadcastMessage(false);
}
