#include "com/model/DataModel/ShareDAO.h"

#include "clock/Clock.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/DataAccess.h"
#include "sqlite/SqliteConnection.h"

#include <cmath>
#include <limits>

namespace {

// A server id as the server sends it, read as a whole number: a fraction is
// cut, a text that is not a number (or none) gives 0.
qint64 wholeNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qint64 exact = trimmed.toLongLong(&ok);
    if (ok)
        return exact;
    const double value = trimmed.toDouble(&ok);
    constexpr double kLimit = 9.2e18; // inside qint64 either way
    if (!ok || !std::isfinite(value) || std::fabs(value) >= kLimit)
        return 0;
    return static_cast<qint64>(std::trunc(value));
}

// A text the server left out is stored as NULL, not as an empty text.
QVariant nullable(const QString &text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}

// What a phone-book row knows of requests and buddies. p is the PhoneBook
// row. RequestMessage (and ServerRequestID) come from the first request row
// in stored order that names the address either way; the status is the
// first test that holds, addresses compared exactly, neither the request's
// Status nor its RequestType looked at.
constexpr QLatin1StringView kRequestStatus { R"(
    CASE
        WHEN EXISTS (SELECT 1 FROM TOVRAInvitesRequests r
                     WHERE r.ToEmailID = p.Email AND r.InviteRequestType = 'REQUEST') THEN 'SENT'
        WHEN EXISTS (SELECT 1 FROM TOVRAInvitesRequests r
                     WHERE r.FromEmailID = p.Email AND r.InviteRequestType = 'REQUEST') THEN 'RECEIVED'
        WHEN EXISTS (SELECT 1 FROM TOVRAContacts c
                     WHERE c.EmailID = p.Email AND c.Status = 1) THEN 'FRIEND'
        WHEN EXISTS (SELECT 1 FROM TOVRAInvitesRequests r
                     WHERE r.ToEmailID = p.Email AND r.InviteRequestType = 'INVITATION') THEN 'INVITED'
        ELSE 'NO'
    END AS RequestStatus)" };

// The first request row naming the address, joined as fr.
constexpr QLatin1StringView kFirstRequestJoin { R"(
    LEFT JOIN TOVRAInvitesRequests fr ON fr.RowID = (
        SELECT MIN(r.RowID) FROM TOVRAInvitesRequests r
        WHERE r.ToEmailID = p.Email OR r.FromEmailID = p.Email))" };

} // namespace

// --- Phone book ---

void ShareDAO::clearPhoneBookTable()
{
    // The native side fills the table again right after; a failure here
    // only leaves stale rows it overwrites.
    run(reopenedConnection(), QStringLiteral("DELETE FROM PhoneBook"), {}, false);
}

void ShareDAO::getAllContacts(bool plain)
{
    m_plain = plain;
    const auto db = reopenedConnection();
    if (m_plain) {
        auto rows = run(db, QStringLiteral("SELECT * FROM PhoneBook ORDER BY isuser DESC, RowID"));
        if (rows)
            answer(TovraEvent::TOVRA_EVENT, GET_CONTACTS, PHONEBOOK, std::move(*rows));
        return;
    }
    // One row per Email: its last stored row among those left after the own
    // address and the active buddies are taken out.
    const QString sql = QStringLiteral(R"(
        SELECT p.*, 'ALL_CONTACTS' AS TYPE, fr.Message AS RequestMessage,
               fr.ServerRequestID AS ServerRequestID, %1
        FROM PhoneBook p
        JOIN (SELECT MAX(b.RowID) AS lastRow FROM PhoneBook b
              WHERE b.Email <> ?1
                AND NOT EXISTS (SELECT 1 FROM TOVRAContacts c
                                WHERE c.Status = 1 AND c.EmailID = b.Email)
              GROUP BY b.Email) kept ON p.RowID = kept.lastRow
        %2
        ORDER BY p.isuser DESC, RequestStatus ASC, p.RowID)")
                            .arg(kRequestStatus, kFirstRequestJoin);
    auto rows = run(db, sql, { AppModel::getInstance().gcmRegisteredEmailID });
    if (rows)
        answer(TovraEvent::TOVRA_EVENT, GET_ALL_CONTACTS, PHONEBOOK, std::move(*rows));
}

void ShareDAO::getSearchContacts(const QString &text, quint64 tag, std::function<void()> failed)
{
    // The pattern is made in SQL so both sides go through the same UPPER();
    // "%" and "_" typed by the user stay wildcards.
    static const QString sql = QStringLiteral(R"(
        SELECT p.*, 'SEARCH_PHONEBOOK' AS TYPE, fr.Message AS RequestMessage, %1
        FROM PhoneBook p
        %2
        WHERE (UPPER(p.Name) LIKE '%' || UPPER(?1) || '%'
               OR UPPER(p.Email) LIKE '%' || UPPER(?1) || '%')
          AND UPPER(p.Email) <> UPPER(?2)
        ORDER BY UPPER(p.Name), p.RowID)")
                                   .arg(kRequestStatus, kFirstRequestJoin);
    // A whole phone book takes tens of milliseconds to step and make: none
    // of it on this thread.
    readOffThread(
        reopenedConnection(), sql, { text, AppModel::getInstance().gcmRegisteredEmailID },
        [tag](QList<QVariantMap> &rows) {
            answer(TovraEvent::PHONEBOOK_EVENT, GET_PHONEBOOK_CONTACTS, PHONEBOOK, std::move(rows),
                QString::number(tag));
        },
        std::move(failed));
}

quint64 ShareDAO::newSearchTag()
{
    static quint64 last = 0; // UI thread only
    return ++last;
}

void ShareDAO::updatePhonebookTable(const QString &email, const QString &registeredName)
{
    updatePhonebookTable({ { email, registeredName } });
}

void ShareDAO::updatePhonebookTable(const QList<std::pair<QString, QString>> &users)
{
    const std::shared_ptr<SqliteConnection> db = heldConnection();
    if (users.isEmpty())
        return;
    // Inside a caller's transaction the rows join it.
    const bool own = db && db->isOpen() && !db->inTransaction();
    if (own && !run(db, QStringLiteral("BEGIN")))
        return;
    const QString sql
        = QStringLiteral("UPDATE PhoneBook SET isuser = 'true', Name = ? WHERE Email = ?");
    for (const auto &[email, name] : users) {
        if (!run(db, sql, { name, email })) {
            if (own)
                run(db, QStringLiteral("ROLLBACK"), {}, false);
            return;
        }
    }
    if (own && !run(db, QStringLiteral("COMMIT")))
        run(db, QStringLiteral("ROLLBACK"), {}, false);
}

// --- Requests and invitations ---

void ShareDAO::insertContactRequestSentInfo(const QString &fromEmail, const QString &fromName,
    const QString &message, const QString &toEmail, const QString &toName,
    const QString &serverRequestID)
{
    const auto done = run(reopenedConnection(), QStringLiteral(R"(
        INSERT INTO TOVRAInvitesRequests (ServerRequestID, FromEmailID, FromUserName, ToEmailID,
            ToUserName, RequestType, InviteRequestType, Message, Status, OnDateTime)
        VALUES (?, ?, ?, ?, ?, 'SENT', 'REQUEST', ?, 0, ?))"),
        { wholeNumber(serverRequestID), fromEmail, fromName, toEmail, toName, message,
            DataAccess::stampNow() });
    if (done)
        answer(TovraEvent::TOVRA_EVENT, REFRESH_INVITATION, ITEM_DELETED_UPDATED, {});
}

void ShareDAO::insertTovraInvitationData(
    int serverRequestID, const QString &message, const QString &toEmail, const QString &toName)
{
    const AppModel &model = AppModel::getInstance();
    const auto done = run(reopenedConnection(), QStringLiteral(R"(
        INSERT INTO TOVRAInvitesRequests (ServerRequestID, FromEmailID, FromUserName, ToEmailID,
            ToUserName, RequestType, InviteRequestType, Message, Status, OnDateTime)
        VALUES (?, ?, ?, ?, ?, 'INVITATION', 'INVITATION', ?, 0, ?))"),
        { serverRequestID, model.gcmRegisteredEmailID, model.gcmRegisteredUsername, toEmail, toName,
            message, DataAccess::stampNow() });
    if (done)
        answer(TovraEvent::TOVRA_EVENT, REFRESH_INVITATION, ITEM_DELETED_UPDATED, {});
}

void ShareDAO::getTovraRequests()
{
    // One row per other party: the addressee of what this user sent, the
    // sender of what was received.
    // Local time, as every other reader of a stored stamp shows it.
    const ShownColumns shown({ QStringLiteral("OnDateTime") }, {});
    auto rows = run(reopenedConnection(), QStringLiteral(R"(
        SELECT r.*, 'MY_REQUESTS' AS TYPE
        FROM TOVRAInvitesRequests r
        JOIN (SELECT MAX(RowID) AS lastRow FROM TOVRAInvitesRequests
              GROUP BY CASE WHEN RequestType IN ('SENT', 'INVITATION') THEN ToEmailID
                            ELSE FromEmailID END) kept ON r.RowID = kept.lastRow
        ORDER BY r.OnDateTime DESC, r.RowID DESC)"),
        {}, true, shown.reading());
    if (!rows)
        return;
    answer(TovraEvent::TOVRA_EVENT, GET_TOVRA_REQUESTS, PHONEBOOK, std::move(*rows));
}

void ShareDAO::deleteTovraRequest(const QString &fromEmail, const QString &toEmail)
{
    run(reopenedConnection(), QStringLiteral(R"(
        DELETE FROM TOVRAInvitesRequests
        WHERE LOWER(FromEmailID) = LOWER(?) AND LOWER(ToEmailID) = LOWER(?))"),
        { fromEmail, toEmail });
}

void ShareDAO::updateTovraRequest(int serverRequestID)
{
    const auto done = run(reopenedConnection(),
        QStringLiteral("UPDATE TOVRAInvitesRequests SET Status = 2 WHERE ServerRequestID = ?"),
        { serverRequestID });
    if (done)
        answer(TovraEvent::TOVRA_EVENT, REFRESH_DATA, ITEM_DELETED_UPDATED, {});
}

// --- Buddies ---

void ShareDAO::insertTovraContact(const QString &friendUserID, const QString &email,
    const QString &name, const QString &phone, const QString &profileMessage,
    const QString &dateOfBirth, const QString &location, const QString &picName)
{
    const auto db = reopenedConnection();
    const QString savepoint = QStringLiteral("tovra_contact");
    if (!run(db, QStringLiteral("SAVEPOINT ") + savepoint))
        return;
    const auto undo = [&] {
        // A failure SQLite answers by rolling back on its own leaves no
        // savepoint to return to.
        if (db->inTransaction()) {
            db->run(QStringLiteral("ROLLBACK TO ") + savepoint);
            db->run(QStringLiteral("RELEASE ") + savepoint);
        }
    };
    if (!run(db, QStringLiteral("DELETE FROM TOVRAContacts WHERE EmailID = ?"), { email })) {
        undo();
        return;
    }
    const QDateTime now = DataAccess::stampNow();
    const auto inserted = run(db, QStringLiteral(R"(
        INSERT INTO TOVRAContacts (FriendsUserID, EmailID, Name, Status, PhoneNo, ProfileMessage,
            DateOfBirth, Location, ProfilePicName, isActive, AddedOn, LastActivityOn)
        VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, 1, ?, ?))"),
        { wholeNumber(friendUserID), email, nullable(name), nullable(phone),
            nullable(profileMessage), nullable(dateOfBirth), nullable(location), nullable(picName),
            now, now });
    if (!inserted) {
        undo();
        return;
    }
    if (!run(db, QStringLiteral("RELEASE ") + savepoint)) {
        undo();
        return;
    }
    answer(TovraEvent::TOVRA_EVENT, REFRESH_INVITATION, ITEM_DELETED_UPDATED, {});
}

void ShareDAO::updateChatHistoryOnFriendAccept(const QString &friendEmail)
{
    run(heldConnection(),
        QStringLiteral("UPDATE ShareHistory SET isContactUnfriended = 0 WHERE FriendsEmailID = ?"),
        { friendEmail });
}

void ShareDAO::getTovraContacts()
{
    // One row per FriendsUserID (rows without one count as one id), the
    // last stored; unfriended buddies stay in. The shown times and the flag
    // are columns of the statement, made as each row is.
    const ShownColumns shown(
        { QStringLiteral("AddedOnTime"), QStringLiteral("LastActivityOnTime") },
        { QStringLiteral("Selected") });
    auto rows = run(reopenedConnection(), QStringLiteral(R"(
        SELECT c.*, 'MY_CONTACTS' AS TYPE, c.AddedOn AS AddedOnTime,
               c.LastActivityOn AS LastActivityOnTime, 0 AS Selected
        FROM TOVRAContacts c
        JOIN (SELECT MAX(RowID) AS lastRow FROM TOVRAContacts GROUP BY FriendsUserID) kept
            ON c.RowID = kept.lastRow
        ORDER BY c.LastActivityOn DESC, c.RowID DESC)"),
        {}, true, shown.reading());
    if (!rows)
        return;
    answer(listChannel(), GET_TOVRA_CONTACTS, PHONEBOOK, std::move(*rows));
}

void ShareDAO::getFriendProfileDetails(const QString &email)
{
    auto rows = run(reopenedConnection(),
        QStringLiteral("SELECT * FROM TOVRAContacts WHERE EmailID = ? ORDER BY RowID"), { email });
    if (rows)
        answer(TovraEvent::TOVRA_EVENT, FRIEND_PROFILE_DETAILS, QString(), std::move(*rows));
}

// --- Address test ---

void ShareDAO::checkUserIsFriend(const QString &email)
{
    m_emailUnderTest = email;
    const auto rows = run(reopenedConnection(),
        QStringLiteral("SELECT 1 FROM TOVRAContacts WHERE EmailID = ? AND Status = 1 LIMIT 1"),
        { m_emailUnderTest });
    if (!rows)
        return;
    if (!rows->isEmpty()) {
        AppModel::getInstance().dispatchEvent(QString(IS_IN_CONTACT));
        return;
    }
    checkUserIsInvitedOrRequested(m_emailUnderTest);
}

void ShareDAO::checkUserIsInvitedOrRequested(const QString &email)
{
    const auto rows = run(reopenedConnection(), QStringLiteral(R"(
        SELECT 1 FROM TOVRAInvitesRequests WHERE FromEmailID = ?1 OR ToEmailID = ?1 LIMIT 1)"),
        { email });
    if (!rows)
        return;
    AppModel::getInstance().dispatchEvent(
        QString(rows->isEmpty() ? IS_NOT_IN_CONTACT : IS_INVITED_OR_REQUESTED));
}
