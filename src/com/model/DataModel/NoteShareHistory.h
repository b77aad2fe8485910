#pragma once

#include <QLatin1StringView>
#include <QString>
#include <optional>

// The share history (alert database, table ShareHistory) as note handling
// writes it: the rows of what this device sent, the server's id stamped on
// them, the fetched, seen and deleted flags of a note's rows, and the fetch
// of a received note's package for the merge.
//
// Every ShareHistory statement runs on the blocking alert connection and is
// done when the call returns. A failed statement shows "A - Notes DAO Err - "
// followed by the error text, and so do the refusals below (their texts name
// what was refused, never the values). The object may be dropped right after
// the call; a download waits for its answer on an object of its own.
class NoteShareHistory
{
public:
    static constexpr QLatin1StringView TOAST_PREFIX { "A - Notes DAO Err - " };
    static constexpr QLatin1StringView USER_CHAT_VIEW { "UserChatView" };
    static constexpr QLatin1StringView DOWNLOADING_SHARED_NOTE_POPUP {
        "DownloadingSharedNotePopup"
    };
    static constexpr QLatin1StringView SHARED { "SHARED" };
    static constexpr QLatin1StringView NOTE { "NOTE" };
    // The refusal of a second retrieval while a merge runs.
    static constexpr QLatin1StringView MERGE_RUNNING {
        "Another shared note retrieval in process.. "
    };
    // The native transfer's answer when the user stopped the download.
    static constexpr QLatin1StringView ABORT_SUCCESSFUL { "ABORT_SUCCESSFUL" };

    // AppModel.SyncStatus along a download.
    static constexpr QLatin1StringView FILE_NOT_FOUND { "File not found.." };
    static constexpr QLatin1StringView STARTING_DB_MERGE { "Starting Db merge.." };
    static constexpr QLatin1StringView DOWNLOADING_FILE { "Downloading file.." };
    static constexpr QLatin1StringView UPDATING_DATA { "Updating data..." };

    // Error texts of the refusals and of a missing alert database.
    static constexpr QLatin1StringView REFUSED_SHARE_ID {
        "refused a share id that is not a positive whole number"
    };
    static constexpr QLatin1StringView REFUSED_ROW_ID { "refused an empty share-history id" };
    static constexpr QLatin1StringView REFUSED_PACKAGE_NAME {
        "refused a package name that is not a plain file name"
    };
    static constexpr QLatin1StringView REFUSED_SENDER { "refused the sender of a package" };
    static constexpr QLatin1StringView NO_ALERT_DATABASE { "the alert database is not open" };
    static constexpr QLatin1StringView NO_MERGE { "no merge of shared notes is installed" };

    // Milliseconds between finding the package on the device and the merge.
    static constexpr int MERGE_DELAY_MS = 100;

    // The row of something this device sent (ShareType "SHARED", seen, not
    // synced, SharedOn now in UTC). Its new id goes to AppModel.ChatMessageID
    // and is returned, empty when the row could not be written; NoteID is
    // AppModel.noteID for "NOTE", otherwise a new id. Written while the chat
    // is the active screen, "REFRESH_DATA" / "ITEM_DELETED_UPDATED" follows.
    QString insertShareIntoHistory(int shareID, const QString &title, const QString &toEmail,
        const QString &toName, const QString &dbName, const QString &notificationType,
        const QString &fileName = QString(), int fileSize = 0);

    // The server's id (as its reply carries it) onto the row shareHistoryID,
    // the id insertShareIntoHistory returned for that send. Not the row
    // written last: another send may have been written while this one waited
    // for its confirmation. An id that is not a positive number is refused.
    void updateShareIntoHistory(const QString &shareHistoryID, const QString &shareID);

    // Every row of the note: fetched and seen (isSynced unchanged).
    void updateShareHistoryStatus(const QString &noteID);
    // Every row of the note: the deleted mark cleared before a new download.
    void updateIsNoteDeletedStatus(const QString &noteID);
    // Every row of the note: its copy on this device was deleted (deleteNote).
    void markNoteDeleted(const QString &noteID);

    // Finds the received package of the share and hands it to the merge
    // (SharedNoteMerge), fetching it through the native transfer first when it
    // is not on the device or empty. A share without a row, a refused id or
    // name, no data connection, a transfer error or a package that did not
    // arrive end the download: the open transaction is rolled back, the
    // download pop-up removed when it is on top and a toast tells why. A
    // download the user stopped ("ABORT_SUCCESSFUL") raises "mergeCancelled"
    // with AppModel.isMergingCancelled set, as the merge would, so the pop-up
    // rolls back; progress reports only keep the download waiting.
    void getDbToMerge(const QString &shareID);

    // A server's share id read from text: digits only, above 0, within 64 bits.
    static std::optional<qint64> serverShareId(const QString &text);
};
