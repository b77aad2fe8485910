#pragma once

#include <QLatin1StringView>
#include <QString>

// Data access for chat groups in the alert database. For now only the unread
// count of one group's message table, which the home screen adds to its chat
// badge.
class GroupDAO
{
public:
    static constexpr QLatin1StringView TOAST_PREFIX { "A - Group DAO Err - " };
    static constexpr QLatin1StringView GRP_CHAT_MSG_COUNT { "GRP_CHAT_MSG_COUNT" };

    // The rows with isViewed 0 of the table "GRP_" + groupId, counted on the
    // blocking alert connection; broadcasts "Tovra_Event" (Action "", Mode
    // "GRP_CHAT_MSG_COUNT", resultArr [{ChatMsgCount}]) before it returns.
    // An id that is not a whole number runs nothing and reports nothing; a
    // failure (no such table) shows the toast prefix with the error text and
    // broadcasts "ON_ERROR".
    void getMsgCount(const QString &groupId);

    // "GRP_" followed by the id's decimal digits; empty when the id is not a
    // whole number.
    static QString messageTable(const QString &groupId);
};
