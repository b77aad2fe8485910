/*
 * Builds repeatable test rows: addresses, names and times are computed from row numbers, and the
 * remaining choices come from one seeded generator, so each fill produces the same data.
 * fillAlertRows runs the parts in order and hands one Dice first to the history, then to the
 * groups; the contacts draw nothing from it. Partner numbers tie the tables together: number p
 * gives the same address and name in all of them, and p % 20 == 3 marks the unfriended ones in
 * both the history and the buddies.
 */
#pragma once

// The alert database of a heavy social user, as the app's DAOs write it:
// 100,000 ShareHistory rows over 1,000 partners (one of them, the heavy one,
// in every tenth row; sent and received, every kind, one row in 20 deleted,
// one received row in ten unread, the partners of unfriended buddies
// flagged), 5,000 phone-book rows (500 addresses twice), 1,000 buddies (one
// in 20 unfriended), 3,000 requests and invitations, 200 groups of five
// members, and one group table (GRP_5001) of 100,000 rows. The rows only:
// the tables and indexes are the caller's.

#include "BenchDatabase.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <iterator>
#include <sqlite3.h>

namespace SocialFixture {

using BenchDatabase::Inserter;
using BenchDatabase::run;

constexpr int kHistoryRows = 100000;
constexpr int kPartners = 1000;
constexpr int kPhoneBookRows = 5000;
constexpr int kPhoneBookPartners = 800; // the first rows are partners' addresses
constexpr int kPhoneBookTwice = 500; // the last rows repeat addresses
constexpr int kRequestRows = 3000;
constexpr int kGroups = 200;
constexpr int kMembersPerGroup = 5;
constexpr int kGroupRows = 100000;
// Group g has the server ID kFirstGroup + g. Only group 0 gets a message table, and its name,
// GRP_5001, is spelled out in kGroupTable and in the INSERT of fillGroups, so a new value here has
// to be carried into both.
constexpr qint64 kFirstGroup = 5001;
constexpr qint64 kFirstStamp = 1700000000; // seconds since the epoch, UTC

inline const QString kMe = QStringLiteral("me@tovra.test");

// Leading zeros to four digits keep text order equal to number order up to 9999: 7 gives
// "partner0007".
inline QByteArray partner(int i)
{
    return QByteArray("partner") + QByteArray::number(i).rightJustified(4, '0')
        + QByteArray("@mail.test");
}

// The numbers overlap those of partner(), but the prefix keeps the addresses apart: contact 800
// and partner 800 are different people.
inline QByteArray contact(int i)
{
    return QByteArray("contact") + QByteArray::number(i).rightJustified(4, '0')
        + QByteArray("@mail.test");
}

// The stored form of a UTC time: "YYYY-MM-DD HH:MM:SS".
inline QByteArray stamp(qint64 step)
{
    // Steps are 37 seconds apart, so step 50 lies 1,850 seconds after step 0. Fixed-width fields,
    // largest unit first, make text order the order in time.
    return QDateTime::fromSecsSinceEpoch(kFirstStamp + 37 * step, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toLatin1();
}

// One deterministic stream of numbers for the whole fixture.
struct Dice
{
    quint32 x = 12345;
    quint32 next()
    {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. Its lowest bits
        // repeat after a few steps, so the lower eight are dropped; the result is 0 to 8388607 and
        // fits an int. From the seed, x becomes 3554416254 and the first draw is 5495830.
        x = x * 1103515245u + 12345u;
        return (x >> 8) & 0x7fffff;
    }
};

// The group table as GroupDAO creates it.
inline const char *const kGroupTable
    = R"(CREATE TABLE IF NOT EXISTS GRP_5001 (GMID NOT NULL PRIMARY KEY,
    ServerGroupID INTEGER, SentByName VARCHAR(100), SentByEmail VARCHAR(100), Message TEXT,
    MessageType VARCHAR(10), ShareType VARCHAR(10), NoteID VARCHAR(100), NoteTitle TEXT,
    DbName VARCHAR(255), isViewed BOOLEAN, isSynced INTEGER, isDeleted BOOLEAN,
    isNoteDeleted BOOLEAN, MsgStatus INTEGER, FileName VARCHAR(100), FilePath VARCHAR(100),
    FileSize NUMBER, SharedOn VARCHAR(36)))";

// Takes exactly one draw per row and reads kind, direction, viewed and deleted from different
// shifts of it; a second draw would also change the messages of fillGroups. Row 0 draws 5495830:
// kinds[1] is "MESSAGE", bit 9 is 0 so it is received, 1341 % 10 is 1 so it is viewed, and 83 % 20
// is 3 so it is not deleted.
inline void fillHistory(sqlite3 *db, Dice &dice)
{
    // Repeats are weights: 8 of the 16 entries are "MESSAGE" and 2 are "NOTE".
    static const char *const kinds[] = { "MESSAGE", "MESSAGE", "MESSAGE", "MESSAGE", "MESSAGE",
        "MESSAGE", "MESSAGE", "MESSAGE", "NOTE", "NOTE", "PICTURE", "VIDEO", "VOICE", "FILE",
        "CONTACT_REQUEST_MESSAGE", "CONTACT_ACCEPT_MESSAGE" };
    Inserter row(db, R"(INSERT INTO ShareHistory (ShareHistoryID, ShareID, ByEmailID, ByName,
        ToEmailID, FriendsEmailID, FriendsName, ShareType, NotificationType, isViewed,
        isNoteViewed, NoteID, NoteTitle, DbName, isSynced, isDeleted, isNoteDeleted,
        isContactUnfriended, FileName, FileSize, SharedOn)
        VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 0, '', ?11, '', ?12, ?13, 0, ?14, '', 0,
        ?15))");
    const QByteArray me = kMe.toLatin1();
    for (int i = 0; i < kHistoryRows; ++i) {
        const quint32 d = dice.next();
        // Partner 0 is the heavy one; the remainder plus 1 gives 1 to 999, so the other rows never
        // add to its share.
        const int p = i % 10 == 0 ? 0 : 1 + int(d % (kPartners - 1));
        const char *kind = kinds[(d >> 4) % std::size(kinds)];
        // Replaces the drawn kind for partners 7, 57, 107 and so on, in every seventh row.
        if (p % 50 == 7 && i % 7 == 0)
            kind = "CONTACT_UNFRIEND";
        const bool sent = (d >> 9) & 1;
        const QByteArray other = partner(p);
        const QByteArray otherName = "Partner " + QByteArray::number(p);
        row.text(1, QByteArray("SH-") + QByteArray::number(i).rightJustified(33, '0'));
        row.integer(2, 100000 + i);
        row.text(3, sent ? me : other);
        row.text(4, sent ? QByteArray("Me") : otherName);
        row.text(5, sent ? other : me);
        // The other party again, whichever way the row went, so one column identifies the
        // conversation.
        row.text(6, other);
        row.text(7, otherName);
        row.text(8, sent ? "SHARED" : "RECEIVED");
        row.text(9, kind);
        row.integer(10, sent || (d >> 12) % 10 != 0 ? 1 : 0);
        row.text(11, "A message of about forty characters, #" + QByteArray::number(i));
        row.integer(12, sent ? 0 : 1);
        row.integer(13, (d >> 16) % 20 == 0 ? 1 : 0);
        // Must stay the same test as the buddy Status in fillContacts, or the two tables disagree
        // on who is unfriended.
        row.integer(14, p % 20 == 3 ? 1 : 0);
        row.text(15, stamp(i));
        row.step();
    }
}

inline void fillContacts(sqlite3 *db)
{
    Inserter phone(db, R"(INSERT INTO PhoneBook (ID, Name, Email, EmailType, AddedOn, isuser)
        VALUES (?1, ?2, ?3, 'HOME', ?4, ?5))");
    for (int i = 0; i < kPhoneBookRows; ++i) {
        // Rows 4500 to 4999 reuse the numbers 4000 to 4499, so they repeat name and address under
        // a new ID. That leaves 4,500 distinct addresses: 800 partners and 3,700 contacts.
        const bool twice = i >= kPhoneBookRows - kPhoneBookTwice;
        const int who = twice ? i - kPhoneBookTwice : i;
        phone.text(1, QByteArray::number(i));
        phone.text(
            2, (who < kPhoneBookPartners ? "Partner " : "Contact ") + QByteArray::number(who));
        phone.text(3, who < kPhoneBookPartners ? partner(who) : contact(who));
        phone.text(4, stamp(i));
        // SQLite keeps bound values across a reset, so the null is bound explicitly rather than
        // left to the previous row's "true".
        if (i < 1500)
            phone.text(5, "true");
        else
            sqlite3_bind_null(phone.st, 5);
        phone.step();
    }
    Inserter buddy(db, R"(INSERT INTO TOVRAContacts (FriendsUserID, EmailID, Name, Status,
        PhoneNo, ProfileMessage, DateOfBirth, Location, ProfilePicName, AddedOn, LastActivityOn,
        isActive) VALUES (?1, ?2, ?3, ?4, '555 0100', 'Out and about', '1990-01-01', 'Pune',
        ?5, ?6, ?7, 1))");
    for (int i = 0; i < kPartners; ++i) {
        buddy.integer(1, 1000 + i);
        buddy.text(2, partner(i));
        buddy.text(3, "Partner " + QByteArray::number(i));
        buddy.integer(4, i % 20 == 3 ? 2 : 1);
        buddy.text(5, "pic" + QByteArray::number(i) + ".jpg");
        buddy.text(6, stamp(50 * i));
        buddy.text(7, stamp(50 * i + 1));
        buddy.step();
    }
    Inserter request(db, R"(INSERT INTO TOVRAInvitesRequests (ServerRequestID, FromEmailID,
        FromUserName, ToEmailID, ToUserName, RequestType, InviteRequestType, Message, Status,
        OnDateTime) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'Let us keep in touch', ?8, ?9))");
    const QByteArray me = kMe.toLatin1();
    for (int i = 0; i < kRequestRows; ++i) {
        static const char *const types[] = { "SENT", "RECEIVED", "INVITATION" };
        const char *type = types[i % 3];
        // 7 and 1500 share no factor, so 1,500 rows visit contacts 800 to 2299 once each, and the
        // next 1,500 repeat them. As 1500 is divisible by 3, the type repeats too: rows 1 and 1501
        // are both "RECEIVED" from contact 807.
        const int who = kPhoneBookPartners + (i * 7) % 1500; // most parties twice
        const QByteArray other = contact(who);
        const QByteArray otherName = "Contact " + QByteArray::number(who);
        // Invitations, like sent requests, go from the user to the other party.
        const bool received = i % 3 == 1;
        request.integer(1, 9000 + i);
        request.text(2, received ? other : me);
        request.text(3, received ? otherName : QByteArray("Me"));
        request.text(4, received ? me : other);
        request.text(5, received ? QByteArray("Me") : otherName);
        request.text(6, type);
        request.text(7, i % 3 == 2 ? "INVITATION" : "REQUEST");
        request.integer(8, i % 11 == 0 ? 2 : 0);
        request.text(9, stamp(13 * i));
        request.step();
    }
}

inline void fillGroups(sqlite3 *db, Dice &dice)
{
    Inserter group(db, R"(INSERT INTO BroadcastGroup (GroupID, ServerGroupID, GroupTitle,
        GroupType, ProfilePic, CreatedByID, CreatedByName, LastMessage, LastMessageType,
        LastMessageOn, LastMessageBy, NewMsgCount, ShareType, CreatedOn, IsActive, isSynced)
        VALUES (?1, ?2, ?3, 'GROUP', '', 1, 'Me', 'See you there', 'MESSAGE', ?4, 'Me', ?5,
        'SENT', ?6, ?7, 0))");
    Inserter member(db, R"(INSERT INTO GroupUser (GroupUserID, ServerGroupID, UserID, Name,
        EmailID, IsAdmin, IsActive, AddedOn) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, ?7))");
    for (int g = 0; g < kGroups; ++g) {
        const qint64 id = kFirstGroup + g;
        group.text(1, "G-" + QByteArray::number(g).rightJustified(34, '0'));
        sqlite3_bind_int64(group.st, 2, id);
        group.text(3, "Group " + QByteArray::number(g));
        group.text(4, stamp(250 * g));
        group.integer(5, g % 3);
        group.text(6, stamp(g));
        group.integer(7, g % 10 == 9 ? 0 : 1);
        group.step();
        for (int m = 0; m < kMembersPerGroup; ++m) {
            // The offsets 0, 13, 26, 39 and 52 keep the five members distinct, also past the wrap:
            // group 199 has 393, 406, 419, 432 and 445. Member 0 becomes the admin.
            const int p = (g * 7 + m * 13) % kPartners;
            member.text(
                1, "GU-" + QByteArray::number(g * kMembersPerGroup + m).rightJustified(33, '0'));
            sqlite3_bind_int64(member.st, 2, id);
            // The same user ID that fillContacts gives buddy p.
            member.integer(3, 1000 + p);
            member.text(4, "Partner " + QByteArray::number(p));
            member.text(5, partner(p));
            member.integer(6, m == 0 ? 1 : 0);
            member.text(7, stamp(g));
            member.step();
        }
    }
    // The table has to exist before the INSERT below can be prepared.
    run(db, kGroupTable);
    Inserter message(db, R"(INSERT INTO GRP_5001 (GMID, SentByName, SentByEmail, Message,
        MessageType, ShareType, NoteID, NoteTitle, DbName, isViewed, isSynced, isDeleted,
        isNoteDeleted, FileName, FilePath, FileSize, SharedOn)
        VALUES (?1, ?2, ?3, ?4, ?5, ?6, '', '', '', ?7, 1, ?8, 0, '', '', 0, ?9))");
    for (int i = 0; i < kGroupRows; ++i) {
        const quint32 d = dice.next();
        // Senders are partners 0 to 29.
        const int p = int(d % 30);
        message.text(1, "GM-" + QByteArray::number(i).rightJustified(33, '0'));
        message.text(2, "Partner " + QByteArray::number(p));
        message.text(3, partner(p));
        message.text(4, "A group message of some length, #" + QByteArray::number(i));
        message.text(5, i % 50 == 0 ? "INFO" : "TEXT");
        message.text(6, i % 9 == 0 ? "PICTURE" : "TEXT");
        message.integer(7, (d >> 10) % 20 == 0 ? 0 : 1);
        message.integer(8, (d >> 14) % 33 == 0 ? 1 : 0);
        // Messages are 74 seconds apart, twice the spacing of the history rows.
        message.text(9, stamp(2 * i));
        message.step();
    }
}

// Every row above into an alert database whose tables exist.
inline void fillAlertRows(sqlite3 *db)
{
    // One generator for both fills: a fresh one for the groups would replay the draws already used
    // by the history.
    Dice dice;
    fillHistory(db, dice);
    fillContacts(db);
    fillGroups(db, dice);
}

} // namespace SocialFixture
