#pragma once

#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/EditTransaction.h"
#include "com/model/DataModel/NoteItems.h"
#include "com/model/DataModel/NoteShareHistory.h"

#include <QLatin1StringView>
#include <QPointer>
#include <QString>
#include <functional>

class NoteEventClass;
class QObject;

// Notes: creating one with its notebook link and placeholder quick text,
// saving title and colour, moving it to another notebook, deleting it with
// everything that hangs off it, and the one transaction of the asynchronous
// main connection inside which a note is edited. Then the reads: one note's
// summary (which opens it in the editor), every note for the share screen,
// and the items of the open note for the editor.
//
// The edit transaction belongs to the connection, not to an object: any
// instance may end what another began. begin, commit and rollback may each
// be called twice: a begin while one is open (or already asked for) joins
// it, a commit or rollback with none open does nothing. A transaction begun
// with an owner (the editor hands itself in) is rolled back by the
// connection when the owner is destroyed while it is open.
//
// Operations return nothing; answers travel on "Tovra_Event", failures show
// "A - Notes DAO Err - " with the error text, once per operation. Callers
// other than the editor may drop the object right after the call.
class NotesDAO
{
public:
    static constexpr QLatin1StringView TOAST_PREFIX = EditTransaction::TOAST_PREFIX;

    // createNote kinds.
    static constexpr QLatin1StringView CREATE_NOTE { "CREATE_NOTE" };
    static constexpr QLatin1StringView VOICE { "VOICE" };

    static constexpr QLatin1StringView QUICK_NOTE { "QuickNote" };
    static constexpr QLatin1StringView QUICK_TEXT_PLACEHOLDER { "Add Quick Text" };
    static constexpr QLatin1StringView UNTITLED_NOTE { "Untitled note" };
    static constexpr int DEFAULT_COLOR = 14079702; // 0xD6D6D6

    // Answers.
    static constexpr QLatin1StringView POP_VIEW { "POP_VIEW" };
    static constexpr QLatin1StringView ON_NOTE_SAVE { "ON_NOTE_SAVE" };
    static constexpr QLatin1StringView NOTE_SAVED { "Note Saved..." };
    static constexpr QLatin1StringView NOTE_DELETED { "Note has been deleted..." };
    static constexpr QLatin1StringView SHOW_ALL_ITEMS = NoteItems::SHOW_ALL_ITEMS;
    static constexpr QLatin1StringView NOTE_VIEW = NoteItems::NOTE_VIEW;
    static constexpr QLatin1StringView GET_ALL_NOTES { "GET_ALL_NOTES" };
    static constexpr QLatin1StringView DOWNLOAD_DELETED_SHARED_NOTE {
        "DOWNLOAD_DELETED_SHARED_NOTE"
    };
    static constexpr QLatin1StringView START_SHARE_DOWNLOAD { "START_SHARE_DOWNLOAD" };
    static constexpr QLatin1StringView OPEN_NOTE { "OPEN_NOTE" };
    static constexpr QLatin1StringView OLD_NOTE { "OLD_NOTE" };

    // Item kinds of getNoteItems' rows (AttachmentType) that are not a table's
    // own.
    static constexpr QLatin1StringView TODO_KIND = NoteItems::TODO_KIND;
    static constexpr QLatin1StringView RECOMMENDATION_KIND = NoteItems::RECOMMENDATION_KIND;

    // The pause between the events read and the rest of getNoteItems, in
    // which the editor may draw.
    static constexpr int NOTE_ITEMS_PAUSE_MS = NoteItems::PAUSE_MS;

    // transactionOwner: the edit transaction this object begins is rolled
    // back when it is destroyed while open (the editor passes itself).
    explicit NotesDAO(QObject *transactionOwner = nullptr);

    // --- The edit transaction ---
    void beginConnection();
    // then follows once the commit is stored, at once when none is open; a
    // failed commit toasts and skips it.
    void commitConnection(DataAccess::Then then = {});
    void rollbackConnection();
    // A transaction is open, or asked for, after every statement issued.
    static bool isEditing();
    // A note is being edited: its screen is in edit state, or its edit's
    // transaction is open. What would write on the main connection then runs
    // inside that edit.
    static bool noteBeingEdited();

    // --- Writes ---
    // kind "CREATE_NOTE" (with the placeholder quick text), a "QUICK_ADD_..."
    // kind, or "VOICE" (joins an open transaction, begins none, and moves the
    // voice item AppModel.voiceItemID into the new note). The note's id goes
    // to AppModel.noteID before the insert runs. A create that fails rolls
    // back the transaction it began. done follows once everything the kind
    // writes is stored (for "VOICE": the note and the item's move).
    void createNote(
        const QString &kind, const QString &title = QString(), DataAccess::Then done = {});
    // Title and colour; then commits an open transaction, and once that is
    // stored "POP_VIEW" / "ON_NOTE_SAVE" and the toast "Note Saved...". A
    // failure toasts as the store's others do, then failed(editLost):
    // editLost when SQLite took the whole edit back with its transaction (a
    // full disk), else the edit is still open for another try.
    using SaveFailed = std::function<void(bool editLost)>;
    void updateNote(
        const QString &noteID, const NoteEventClass &values, SaveFailed failed = {});
    // Moves note AppModel.noteID into the notebook. No answer.
    void updateNotebook(const QString &bookID);
    // ColorCode alone: neither isSynced nor LastModifiedDateTime changes.
    // notify: "REFRESH_DATA" / "ITEM_DELETED_UPDATED" once written.
    void updateNoteColor(double colour, const QString &noteID, bool notify);
    // Removes every placeholder quick text never typed into, in all notes.
    void deleteDefaultQuickNote();
    // The note by the caller's flag; its tag links, attachments, clues,
    // notebook link, events and reminders with their alarms and tag links,
    // to-do lists with their entries and tag links, each row by its own sync
    // flag; one alarm refresh at the end. Toast "Note has been deleted..."
    // and the editor popped once the note row is gone, then done.
    void deleteNote(const QString &noteID, int isSynced, DataAccess::Then done = {});
    // Steps of deleteNote: an item's alarms (EventReminderDAO::DeleteAlert),
    // a list's entries (delete pair).
    void DeleteAlert(const QString &eventReminderID);
    void DeleteListItems(const QString &todoID);

    // --- Reads ---
    // Opens the note in the editor; a note that is gone, on "SharedNoteView"
    // or "UserChatView": "DOWNLOAD_DELETED_SHARED_NOTE" /
    // "START_SHARE_DOWNLOAD"; elsewhere nothing.
    void getNoteInfo(const QString &noteID);
    // The stored isSynced of the note's row (0 when the row is gone).
    void getNoteSyncFlag(const QString &noteID, std::function<void(int isSynced)> answer);
    // "GET_ALL_NOTES": every live note as a note summary row with Selected
    // false, newest first; an empty list when there is none.
    void getAllNotes();
    // The items of note AppModel.noteID for the editor (NoteItems::read).
    void getNoteItems();

    // --- Share history (rows of the alert database; see NoteShareHistory) ---
    QString insertShareIntoHistory(int shareID, const QString &title, const QString &toEmail,
        const QString &toName, const QString &dbName, const QString &notificationType,
        const QString &fileName = QString(), int fileSize = 0)
    {
        return NoteShareHistory().insertShareIntoHistory(
            shareID, title, toEmail, toName, dbName, notificationType, fileName, fileSize);
    }
    void updateShareIntoHistory(const QString &shareHistoryID, const QString &shareID)
    {
        NoteShareHistory().updateShareIntoHistory(shareHistoryID, shareID);
    }
    void updateShareHistoryStatus(const QString &noteID)
    {
        NoteShareHistory().updateShareHistoryStatus(noteID);
    }
    void updateIsNoteDeletedStatus(const QString &noteID)
    {
        NoteShareHistory().updateIsNoteDeletedStatus(noteID);
    }
    void getDbToMerge(const QString &shareID) { NoteShareHistory().getDbToMerge(shareID); }

private:
    QPointer<QObject> m_transactionOwner;
};
