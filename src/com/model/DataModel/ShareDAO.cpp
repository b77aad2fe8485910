#include "com/model/DataModel/ShareDAO.h"

// Stand-ins until the phone book, buddies and requests land.
void ShareDAO::clearPhoneBookTable() { }
void ShareDAO::getAllContacts(bool) { }
void ShareDAO::getSearchContacts(const QString &) { }
void ShareDAO::updatePhonebookTable(const QString &, const QString &) { }
void ShareDAO::insertContactRequestSentInfo(const QString &, const QString &, const QString &,
    const QString &, const QString &, const QString &)
{
}
void ShareDAO::insertTovraInvitationData(int, const QString &, const QString &, const QString &) { }
void ShareDAO::getTovraRequests() { }
void ShareDAO::deleteTovraRequest(const QString &, const QString &) { }
void ShareDAO::updateTovraRequest(int) { }
void ShareDAO::insertTovraContact(const QString &, const QString &, const QString &,
    const QString &, const QString &, const QString &, const QString &, const QString &)
{
}
void ShareDAO::updateChatHistoryOnFriendAccept(const QString &) { }
void ShareDAO::getTovraContacts() { }
void ShareDAO::getFriendProfileDetails(const QString &) { }
void ShareDAO::checkUserIsFriend(const QString &) { }
void ShareDAO::checkUserIsInvitedOrRequested(const QString &) { }
