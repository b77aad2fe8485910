#pragma once

#include "sqlite/SqliteStatement.h"

#include <QDateTime>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class SqliteConnection;
class SharePackageWork;

// Data access for the social tables of the alert database: the device phone
// book, the buddies, buddy requests and invitations, the one-to-one
// conversation history and the group look-ups.
//
// Every statement runs on the blocking alert connection: it has finished,
// and its answer has been broadcast, before the call returns, so a listener
// may call the same object again from inside the broadcast. An answer is
// always an operation's last step. The one exception is the phone-book
// search (getSearchContacts), read off this thread: its answer comes from
// the event loop. Operations noted "reopening" take the connection through
// openSyncAlertDatabaseConnection(), which opens it again after a close;
// the others use the held one as it is.
//
// Answers are OptionDataClass broadcasts. No row matched: resultArr is left
// unset (resultArrUnset), never an empty list, except for the merged recent
// chats, which always carry a list.
//
// A failing statement shows "ShareDAO Error... " followed by the database's
// text, and the operation stops there with no answer (clearPhoneBookTable
// reports nothing). The object stays usable.
class ShareDAO
{
public:
    static constexpr QLatin1StringView TOAST_PREFIX { "ShareDAO Error... " };
    static constexpr QLatin1StringView GCM_SHARE_POPUP { "GCMSharePopup" };

    // Actions and modes of the answers.
    static constexpr QLatin1StringView PHONEBOOK { "PHONEBOOK" };
    static constexpr QLatin1StringView CONTACTS { "CONTACTS" };
    static constexpr QLatin1StringView GET_CONTACTS { "GET_CONTACTS" };
    static constexpr QLatin1StringView GET_ALL_CONTACTS { "GET_ALL_CONTACTS" };
    static constexpr QLatin1StringView GET_PHONEBOOK_CONTACTS { "GET_PHONEBOOK_CONTACTS" };
    static constexpr QLatin1StringView GET_TOVRA_CONTACTS { "GET_TOVRA_CONTACTS" };
    static constexpr QLatin1StringView GET_TOVRA_REQUESTS { "GET_TOVRA_REQUESTS" };
    static constexpr QLatin1StringView FRIEND_PROFILE_DETAILS { "FRIEND_PROFILE_DETAILS" };
    static constexpr QLatin1StringView REFRESH_INVITATION { "REFRESH_INVITATION" };
    static constexpr QLatin1StringView REFRESH_DATA { "REFRESH_DATA" };
    static constexpr QLatin1StringView ITEM_DELETED_UPDATED { "ITEM_DELETED_UPDATED" };
    static constexpr QLatin1StringView GET_CHAT_HISTORY { "GET_CHAT_HISTORY" };
    static constexpr QLatin1StringView REFRESH_CHAT_HISTORY { "REFRESH_CHAT_HISTORY" };
    static constexpr QLatin1StringView GET_GROUP_TITLE { "GET_GROUP_TITLE" };
    static constexpr QLatin1StringView CONVERSATION_CLEARED { "CONVERSATION_CLEARED" };
    static constexpr QLatin1StringView NAVIGATE_BACK { "NAVIGATE_BACK" };
    static constexpr QLatin1StringView CONTACT_REMOVED { "CONTACT_REMOVED" };
    static constexpr QLatin1StringView USER_IS_FRIEND { "USER_IS_FRIEND" };
    static constexpr QLatin1StringView USER_IS_NOT_FRIEND { "USER_IS_NOT_FRIEND" };
    static constexpr QLatin1StringView GROUP_DETAILS { "GROUP_DETAILS" };

    // Plain AppModel events of the address test.
    static constexpr QLatin1StringView IS_IN_CONTACT { "isInContact" };
    static constexpr QLatin1StringView IS_INVITED_OR_REQUESTED { "isInvitedOrRequested" };
    static constexpr QLatin1StringView IS_NOT_IN_CONTACT { "isNotInContact" };

    // Rows per conversation page.
    static constexpr int PAGE_SIZE = 25;
    // A list of at least this many rows is freed on a helper, not by the
    // (UI) thread that lets it go.
    static constexpr qsizetype ROWS_FREED_ON_A_HELPER = 200;

    ShareDAO();
    ~ShareDAO();
    ShareDAO(ShareDAO &&) noexcept;
    ShareDAO &operator=(ShareDAO &&) noexcept;

    // --- Phone book ---
    void clearPhoneBookTable(); // reopening; reports no failure
    void getAllContacts(bool plain); // reopening
    // Reopening. The rows are read and made off this thread (readOffThread);
    // the answer comes from the event loop after the call returns, its
    // Option the tag given (as a number), so a caller can tell its own
    // answer, and its newest, from any other. A failure shows the toast and
    // then calls failed, from inside the call when the alert file is not
    // open, else from the event loop.
    void getSearchContacts(const QString &text, quint64 tag = 0, std::function<void()> failed = {});
    // A tag for getSearchContacts that no search of this run has carried.
    static quint64 newSearchTag();
    // Marks the phone-book rows of exactly that address as a user registered
    // under that name.
    void updatePhonebookTable(const QString &email, const QString &registeredName);
    // The same for every (address, name) pair, in one transaction: all or
    // none. A phone book of thousands is marked in one commit.
    void updatePhonebookTable(const QList<std::pair<QString, QString>> &users);

    // --- Requests and invitations ---
    void insertContactRequestSentInfo(const QString &fromEmail, const QString &fromName,
        const QString &message, const QString &toEmail, const QString &toName,
        const QString &serverRequestID); // reopening
    void insertTovraInvitationData(int serverRequestID, const QString &message,
        const QString &toEmail, const QString &toName); // reopening
    void getTovraRequests(); // reopening
    void deleteTovraRequest(const QString &fromEmail, const QString &toEmail); // reopening
    void updateTovraRequest(int serverRequestID); // reopening

    // --- Buddies ---
    // The old row and the new one change in one savepoint: a failed insert
    // keeps the old row.
    void insertTovraContact(const QString &friendUserID, const QString &email, const QString &name,
        const QString &phone, const QString &profileMessage, const QString &dateOfBirth,
        const QString &location,
        const QString &picName); // reopening
    void updateChatHistoryOnFriendAccept(const QString &friendEmail);
    void getTovraContacts(); // reopening
    void getFriendProfileDetails(const QString &email); // reopening

    // --- Address test: exactly one of the three AppModel events ---
    void checkUserIsFriend(const QString &email); // reopening
    void checkUserIsInvitedOrRequested(const QString &email); // reopening

    // --- Conversation history ---
    void getUserChatHistory(const QString &myEmail, const QString &friendEmail, int offset);
    void refreshUserChatHistory(
        const QString &myEmail, const QString &friendEmail, qint64 lastRowId);
    void getGroupChatHistory(const QString &groupID, int offset);
    void refreshGrpChatHistory(const QString &groupID, qint64 lastRowId);
    void getGroupTitle(const QString &serverGroupID);
    // The 25 rows just below beforeRowId, newest first (beforeRowId 0: the
    // newest 25), answered as the offset forms are. Paging by row id holds
    // exactly the next older rows whatever was added or deleted meanwhile.
    // False when no answer came: the statement failed (its toast shown), or
    // the group id is not one (nothing run, nothing shown).
    bool getUserChatHistoryBefore(
        const QString &myEmail, const QString &friendEmail, qint64 beforeRowId);
    bool getGroupChatHistoryBefore(const QString &groupID, qint64 beforeRowId);
    void updateChatViewedStatus(const QString &friendEmail);
    void deleteSelectedChatData(const QStringList &shareHistoryIDs);
    void clearConversation(const QString &myEmail, const QString &friendEmail, bool all = false);
    void deleteUserChatHistory(const QString &myEmail, const QString &friendEmail);

    // --- Chat partners and group look-ups ---
    void getRecentContactsChat(bool picker = false);
    void getGroups();
    void searchContacts(const QString &text);
    void getGroupOutsideUsers(const QString &memberEmails);
    void searchGroupOutsideUsers(const QString &text, const QString &memberEmails);
    void getusersFriendStatus(const QString &email); // reopening
    void getUsersGroupActiveStatus(
        const QString &userID, const QString &serverGroupID); // reopening
    void getGroupDetails(const QString &serverGroupID); // reopening

    // --- Share package: build and upload (one note at a time) ---
    // The package half runs on connections of its own and answers only
    // through plain AppModel events ("showProgressStatus",
    // "shareUploadStatus", "shareDBnUpload", "shareCancelled", and
    // "shareFailed" when a statement, an open, a copy or the compaction
    // failed: after its toast the package files are gone and the share dialog
    // ends sharing). Its handlers and timers belong to this object: dropping
    // it stops a running share silently.
    static constexpr QLatin1StringView SHARE_PACKAGE_FILE { "tovraShareDB.sqlite" };
    static constexpr QLatin1StringView SHARE_FAILED { "shareFailed" };
    static constexpr QLatin1StringView SHARE_CANCELLED { "shareCancelled" };
    static constexpr QLatin1StringView SHARING_CANCELLED_TOAST { "Note Sharing cancelled..." };
    static constexpr QLatin1StringView SHARED_NOTES { "SHARED_NOTES" };
    static constexpr QLatin1StringView GET_ALL_SHARED_NOTES { "GET_ALL_SHARED_NOTES" };
    static constexpr QLatin1StringView OPEN_DOWNLOAD_POPUP { "OPEN_DOWNLOAD_POPUP" };
    static constexpr QLatin1StringView START_SHARE_DOWNLOAD { "START_SHARE_DOWNLOAD" };

    // tovraShareDB.sqlite in the application storage directory.
    static QString sharePackagePath();

    // Prunes the fresh copy (SharePackageCopy) to the note, then uploads.
    void extractShareDB(const QString &noteID);
    // Ends the share as cancelled; step names where it was noticed.
    void sharingCancelledHandler(const QString &step);
    void deleteDefaultQuickNote();
    void getItemsForUpload();
    // Opens the package at sharePackagePath() as a finished build leaves it
    // and uploads it, as the build's last step does on its own connection.
    void uploadSharePackage();
    void abortFileUpload();
    static void updateNoteAttachmentServerFileID(const QString &attachmentID, int serverFileID);
    void getAllSharedNotes(const QString &shareType);
    void isSharedNoteViewed(const QString &shareID, const QString &noteID);

    // The failure report of every statement: the toast, nothing else.
    static void shareDAOQuery_Error(const QString &errorText);

    // --- Shared by ShareDAO and GroupDAO ---

    // The top-pop-up rule: "PhoneBook_Event" while the share dialog
    // ("GCMSharePopup") is the top pop-up, "Tovra_Event" otherwise (also with
    // no pop-up open).
    static QString listChannel();

    // Broadcasts an OptionDataClass {action, mode, resultArr, option} on
    // channel; rows empty leaves resultArr unset. Rows moved in are freed on
    // a helper thread after the broadcast.
    static void answer(const QString &channel, const QString &action, const QString &mode,
        QList<QVariantMap> rows, const QString &option = QString());

    // The partner rows of the recent chats: one per FriendsEmailID, from the
    // partner's last stored row (highest rowid) among the rows that pass,
    // newest SharedOn first, SharedOnTime a local date. picker leaves out
    // "CONTACT_UNFRIEND" rows and unfriended rows; without it the rows also
    // carry isGroup false and isContactUnfriended. withFriendsUserId adds the
    // partner's FriendsUserID from TOVRAContacts. Runs on the held alert
    // connection; none with the error's text on failure.
    static std::optional<QList<QVariantMap>> recentPartnerRows(
        bool picker, bool withFriendsUserId, QString *errorText);

    // A stored UTC time text as the local date-time the rows carry; an
    // empty or unreadable text gives an invalid date.
    static QDateTime localDate(const QVariant &storedUtc);
    // The same in a zone taken once for many rows (Clock::zone()).
    static QDateTime localDate(const QVariant &storedUtc, const QTimeZone &zone);

    // How a list or page is read: each time column the local date of its
    // stored UTC text (as localDate() gives it) and each flag column false,
    // made as each row is; and rows read again just as the last read gave
    // them are shared with it (WhenBoundAlike: only when both reads were
    // bound to the same values, as SqliteReading::shareWhenBoundAlike says).
    // AtTheirOffset: each time the same instant and local fields at the
    // zone's offset then (DataAccess::OffsetStamps), for times that are only
    // shown. Used on one thread, for the reads it outlives.
    class ShownColumns
    {
    public:
        enum class Sharing { WithTheReadBefore, WhenBoundAlike };
        enum class Times { InTheZone, AtTheirOffset };
        ShownColumns(const QStringList &times, const QStringList &flags);
        ShownColumns(const QStringList &times, const QStringList &flags, const QTimeZone &zone,
            Sharing sharing = Sharing::WithTheReadBefore, Times made = Times::InTheZone);
        ~ShownColumns();
        ShownColumns(const ShownColumns &) = delete;
        ShownColumns &operator=(const ShownColumns &) = delete;
        const SqliteReading *reading() const { return &m_reading; }
        const QTimeZone &zone() const { return m_zone; }

    private:
        QTimeZone m_zone;
        SqliteReading m_reading;
    };

    // The search pattern: the text upper-cased as SQLite's UPPER() does
    // (A to Z only) inside "%" on both sides; an empty text stays empty (it
    // then matches only empty values).
    static QString likePattern(const QString &text);

protected:
    // The held alert connection, and the one reopened when it was closed.
    static std::shared_ptr<SqliteConnection> heldConnection();
    static std::shared_ptr<SqliteConnection> reopenedConnection();

    // Runs one statement; on failure reports it through shareDAOQuery_Error
    // (unless report is false) and returns none. The rows are made as
    // reading says.
    static std::optional<QList<QVariantMap>> run(const std::shared_ptr<SqliteConnection> &db,
        const QString &sql, const QVariantList &params = {}, bool report = true,
        const SqliteReading *reading = nullptr);

    // One statement on the alert file, stepped and its rows made (as run()
    // makes them) on the main connection's worker, through a read-only
    // connection of that thread's own, kept there while db is the same open
    // connection. onRows gets the rows on this thread. A failure shows the
    // toast, then calls failed: at once when db is not open, else from the
    // event loop.
    using RowsHandler = std::function<void(QList<QVariantMap> &rows)>;
    static void readOffThread(const std::shared_ptr<SqliteConnection> &db, const QString &sql,
        const QVariantList &params, RowsHandler onRows, std::function<void()> failed);

private:
    // What the running operation remembers until its answer.
    bool m_plain = false;
    QString m_emailUnderTest;
    QList<QVariantMap> m_partnerRows;
    QString m_buddyEmail;
    // The package half's state, made on first use.
    SharePackageWork &work();
    std::unique_ptr<SharePackageWork> m_work;
};
