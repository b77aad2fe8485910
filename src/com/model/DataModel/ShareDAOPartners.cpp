#include "com/model/DataModel/GroupDAO.h"
#include "com/model/DataModel/ShareDAO.h"

// Stand-ins until the chat partner look-ups land.
std::optional<QList<QVariantMap>> ShareDAO::recentPartnerRows(bool, bool, QString *)
{
    return QList<QVariantMap>();
}
void ShareDAO::getRecentContactsChat(bool) { }
void ShareDAO::getGroups() { }
void ShareDAO::searchContacts(const QString &) { }
void ShareDAO::getGroupOutsideUsers(const QString &) { }
void ShareDAO::searchGroupOutsideUsers(const QString &, const QString &) { }
void ShareDAO::getusersFriendStatus(const QString &) { }
void ShareDAO::getUsersGroupActiveStatus(const QString &, const QString &) { }
void ShareDAO::getGroupDetails(const QString &) { }

void GroupDAO::getRecentContactsChat(bool) { }
