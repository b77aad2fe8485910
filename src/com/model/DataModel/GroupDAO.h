#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <memory>

// Data access for chat groups in the alert database: the group list
// (BroadcastGroup), the members (GroupUser) and one message table per group,
// "GRP_" followed by the group's server id. Made per use; the chat screen
// keeps one while it is open.
//
// Every statement runs on the blocking alert connection and is done when the
// call returns. A group id reaches a table name only as 1 to 18 ASCII digits
// (messageTable()); any other id runs no statement and reports nothing.
// Values are always bound.
//
// A failing statement shows "A - Group DAO Err - " followed by the error's
// text, then broadcasts "ON_ERROR" with the same text; the operation goes no
// further and answers nothing.
class GroupDAO
{
public:
    static constexpr QLatin1StringView TOAST_PREFIX { "A - Group DAO Err - " };
    static constexpr QLatin1StringView GRP_CHAT_MSG_COUNT { "GRP_CHAT_MSG_COUNT" };
    static constexpr QLatin1StringView USER_CHAT_VIEW { "UserChatView" };
    static constexpr QLatin1StringView NEW_GROUP_CREATED { "New group created" };
    static constexpr QLatin1StringView INFO { "INFO" };
    static constexpr QLatin1StringView SEND_GROUP_MESSAGE { "SEND_GROUP_MESSAGE" };
    static constexpr QLatin1StringView LAST_MESSAGE_ID { "LAST_MESSAGE_ID" };
    // The delay of each member's row after a group is created.
    static constexpr int MEMBER_DELAY_MS = 100;

    GroupDAO();
    ~GroupDAO();
    GroupDAO(const GroupDAO &) = delete;
    GroupDAO &operator=(const GroupDAO &) = delete;

    // The group row, its message table, the creator's row and line and the
    // summary at once; each listed member 100 ms later, in list order. The
    // three lists are ";"-joined and matched by position. Pending members
    // are written even when this object is gone by then.
    void createNewGroup(qint64 serverGroupID, const QString &title, const QString &groupType,
        const QString &picName, const QString &createdByID, const QString &createdByName,
        const QString &lastMessage, const QString &lastMessageType, const QString &timeText,
        const QString &userIDs, const QString &emailIDs, const QString &names);

    // The new row's GMID (empty when nothing was stored). Refreshes the chat
    // screen ("REFRESH_DATA" / "ITEM_DELETED_UPDATED") only while
    // "UserChatView" is the active screen.
    QString insertGroupMessage(qint64 serverGroupID, const QString &message,
        const QString &messageType, const QString &noteID, const QString &noteTitle,
        const QString &dbName, const QString &shareType, const QString &fileName = {},
        const QString &filePath = {}, qint64 fileSize = 0);

    // An empty group id means the group of this object's last createNewGroup.
    void updateGroupLastMessage(const QString &message, const QString &messageType,
        const QString &sentByName, const QString &groupID = {});

    // The rows with isViewed 0 of the group's table; broadcasts "Tovra_Event"
    // (Action "", Mode "GRP_CHAT_MSG_COUNT", resultArr [{ChatMsgCount}]).
    void getMsgCount(const QString &groupId);

    // The recent one-to-one partners with their FriendsUserID, no groups;
    // "GET_TOVRA_CONTACTS" / "PHONEBOOK" by the top-pop-up rule.
    void getRecentContactsChat(bool picker = false);

    void clearGroupConversation(const QString &groupID);
    void deleteSelectedChatData(const QStringList &gmids, const QString &groupID);
    void addGroupNewUsers(qint64 serverGroupID, const QString &userID, const QString &name,
        const QString &email, bool isAdmin);
    void updateGroupOnUserExit(const QString &userID, const QString &groupID);
    void updateGroupName(const QString &title, const QString &groupID);
    void updateGroupPicName(const QString &picName, const QString &groupID);
    void deleteFromGroupUser(const QString &groupID);
    void deleteFromBroadcastGroup(const QString &groupID);
    void dropGroupTable(const QString &groupID);
    void updateMsgStatus(qint64 serverGroupID, const QString &gmid, int status);
    void getLastMsgID(qint64 serverGroupID);

    // "GRP_" followed by the id's decimal digits; empty when the id is not
    // 1 to 18 ASCII digits.
    static QString messageTable(const QString &groupId);
    static QString messageTable(qint64 serverGroupID);

    // The member information line: "name ( email )  added".
    static QString addedLine(const QString &name, const QString &email);

    // What createNewGroup keeps.
    qint64 serverGroupID() const { return m_serverGroupID; }
    QString groupType() const { return m_groupType; }
    QStringList arrUserID() const { return m_arrUserID; }
    QStringList arrEmailID() const { return m_arrEmailID; }
    QStringList arrName() const { return m_arrName; }
    int userCount() const;

private:
    // The state createNewGroup's member timers share with this object, so
    // they may outlive it.
    struct Creation;
    std::shared_ptr<Creation> m_creation;
    qint64 m_serverGroupID = 0;
    QString m_groupType;
    QStringList m_arrUserID;
    QStringList m_arrEmailID;
    QStringList m_arrName;
};
