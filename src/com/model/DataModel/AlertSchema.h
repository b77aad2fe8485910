#pragma once

#include <QString>
#include <QStringList>

// The tables of the alert database, which the app shares with its native
// extension: their declared column types are part of the file format the
// native side reads and writes, so they are spelled here once and used both
// when the file is created and when an upgrade adds a table to an older file.
//
// Every statement is "CREATE TABLE IF NOT EXISTS": a table that exists keeps
// the columns it was created with.
class AlertSchema
{
public:
    AlertSchema() = delete;

    // The nine tables of a new file, in creation order: ADBAlerts,
    // SearchResults, PhoneBook, TOVRAContacts, TOVRAInvitesRequests,
    // ShareHistory, BroadcastGroup, GroupUser, BroadcastMessage.
    static QStringList createStatements();

    // The indexes the social lists and conversation pages need so that they
    // do not scan ShareHistory and the request and buddy tables once per row:
    // "CREATE INDEX IF NOT EXISTS <name> ON <table> (<columns>)", one per
    // index. They name only columns that every form of their table has.
    static QStringList indexStatements();
    // Indexes earlier builds made that a file no longer keeps.
    static QStringList retiredIndexes();

    // A group message table's index of its unread rows (the group's badge
    // at each message pushed), on "GRP_<digits>"; "<table>_Unread".
    static QString groupUnreadIndexName(const QString &table);
    static QString groupUnreadIndex(const QString &table);

    static QString phoneBook();
    static QString tovraInvitesRequests();

    // Older installs created these tables in the forms below; an upgrade of
    // such a file adds them in the same forms, so the native side finds the
    // columns it expects there.
    static QString tovraContactsWithShortPhoneNo(); // PhoneNo VARCHAR(12)
    static QString broadcastGroupWithCreatorEmail(); // CreatedByEmailID after CreatedByName
    static QString groupUserWithoutGuid();
    static QString broadcastMessageWithoutType();
};
