#include "com/model/DataModel/ShareDAO.h"

// Stand-ins until the conversation history lands.
void ShareDAO::getUserChatHistory(const QString &, const QString &, int) { }
void ShareDAO::refreshUserChatHistory(const QString &, const QString &, qint64) { }
void ShareDAO::getGroupChatHistory(const QString &, int) { }
void ShareDAO::refreshGrpChatHistory(const QString &, qint64) { }
void ShareDAO::getGroupTitle(const QString &) { }
void ShareDAO::updateChatViewedStatus(const QString &) { }
void ShareDAO::deleteSelectedChatData(const QStringList &) { }
void ShareDAO::clearConversation(const QString &, const QString &, bool) { }
void ShareDAO::deleteUserChatHistory(const QString &, const QString &) { }
