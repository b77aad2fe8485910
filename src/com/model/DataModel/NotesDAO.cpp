/*
 * Creates, saves, moves, deletes and opens notes by queuing statements whose callbacks carry the
 * work on, since no call waits for the database. An edit runs inside one transaction held by the
 * EditTransaction singleton: createNote begins it for all kinds but voice, and updateNote commits
 * it after its own write. AppModel is the shared state: it supplies the chosen notebook and the
 * voice item, and holds the id of the open note that later steps read. Deleting a note spreads to
 * tags, attachments, links, reminders, to-do lists and share history. Results leave as broadcasts,
 * toasts or a pushed screen.
 */
#include "com/model/DataModel/NotesDAO.h"

#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/NoteEventClass.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/EditTransaction.h"
#include "com/model/DataModel/EventReminderDAO.h"
#include "com/model/DataModel/Manager/AlertManager.h"
#include "com/model/DataModel/NewNotesDAO.h"
#include "com/model/DataModel/NoteItems.h"
#include "com/model/DataModel/NotebookDAO.h"
#include "com/model/DataModel/TagDAO.h"
#include "com/model/DataModel/TodoListDAO.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QObject>
#include <algorithm>
#include <memory>
#include <utility>

using namespace DataAccess;

namespace {

constexpr Dao kDao { NotesDAO::TOAST_PREFIX };

// The screens that offer to fetch a shared note again when it is gone here.
constexpr QLatin1StringView kSharedNotesScreen { "SharedNoteView" };
constexpr QLatin1StringView kChatScreen { "UserChatView" };

// Tag-link kinds of the cascade (TagDAO::linkTableFor).
constexpr QLatin1StringView kNoteTagKind { "Notes" };
// The cascade passes these kinds together with an id, and the id must be of the matching sort: a
// note id with the first, an event reminder id with this one.
constexpr QLatin1StringView kEventTagKind { "Event" };

// The stage or its screen stack may be missing by the time a delete is answered. The pop is then
// left out, and deleteNote still goes on to its done callback.
void popEditor()
{
    if (Stage *stage = Stage::current(); stage && stage->screens())
        stage->screens()->popScreen();
}

// Without a stage the name is empty, which matches neither screen above, so getNoteInfo then
// treats a missing note as nothing to do.
QString activeScreenName()
{
    const Stage *stage = Stage::current();
    return stage && stage->screens() ? stage->screens()->activeScreenName() : QString();
}

// The note summary rows of the live notes matching the condition on n.
QString summarySql(const QString &where)
{
    // The parts are joined as they stand, so the condition must bring its own leading space and
    // the word WHERE.
    return QStringLiteral("SELECT ") + NewNotesDAO::summaryColumns() + QStringLiteral(" FROM ")
        + NewNotesDAO::summaryFrom() + where;
}

} // namespace

// The owner is kept in a QPointer, which turns null when the owner is destroyed, so a later begin
// cannot pass on a dangling pointer.
NotesDAO::NotesDAO(QObject *transactionOwner)
    : m_transactionOwner(transactionOwner)
{
}

// --- The edit transaction ---

void NotesDAO::beginConnection()
{
    EditTransaction::instance().begin(m_transactionOwner);
}

void NotesDAO::commitConnection(Then then)
{
    EditTransaction::instance().end(QLatin1StringView("COMMIT"), kDao.onError(), std::move(then));
}

void NotesDAO::rollbackConnection()
{
    EditTransaction::instance().rollback();
}

bool NotesDAO::isEditing()
{
    return EditTransaction::instance().isOpen();
}

bool NotesDAO::noteBeingEdited()
{
    // Either sign is enough. After createNote has begun a transaction, for example, an edit is
    // under way even if the screen's flag is not set yet.
    return AppModel::getInstance().bNoteEditable || isEditing();
}

// --- Writes ---

void NotesDAO::createNote(const QString &kind, const QString &title, Then done)
{
    AppModel &model = AppModel::getInstance();
    const bool voice = kind == VOICE;
    // Begun before the inserts are queued, so that they fall inside the transaction. 0 means that
    // this create began none, as with voice, and the checks below then neither roll back nor give
    // up.
    const quint64 began = voice ? 0 : EditTransaction::instance().begin(m_transactionOwner);
    const QString noteID = newRecordId();
    // getNoteItems takes no argument and works on this id, so it has to be in place before the
    // last step asks for the items.
    model.noteID = noteID;

    // One toast for the create; a create that fails takes back the
    // transaction it began, so no half-made note is left open for nobody.
    const Report report = kDao.report();
    // Shared by the three inserts of a create. The isCurrent test matters because the failure
    // arrives late: by then another edit may be open, and rolling that back would lose someone
    // else's work. The rollback itself is unreported, so the user sees the first error and not a
    // second one.
    const ErrorHandler failed = [report, began](const SqliteError &error) {
        report(error);
        if (began && EditTransaction::instance().isCurrent(began))
            EditTransaction::instance().end(QLatin1StringView("ROLLBACK"), unreported());
    };

    // A transaction the create began that has ended meanwhile (its owner
    // went) takes the rest of the create with it.
    const auto ended = [began] { return began && !EditTransaction::instance().isCurrent(began); };

    // Written first but run last: the note row is inserted, then its notebook link, then this.
    // done is reached by one path per kind: after the placeholder insert, through attachVoiceNote,
    // or at once for other kinds. It is not called when the transaction has ended meanwhile.
    const Then linked = [kind, noteID, failed, ended, done] {
        if (ended())
            return;
        if (kind == CREATE_NOTE) {
            const QDateTime now = stampNow();
            // deleteDefaultQuickNote finds this row again by its type and title, so both must be
            // written from the same constants it matches on.
            kDao.write(R"(
                    INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, AttachmentType,
                        AttachmentTitle, OriginalFileName, FileName, ItemSize,
                        LastModifiedDateTime, CreatedDateTime, isSynced, isDeleted)
                    VALUES (?, ?, ?, ?, '', '', 0, ?, ?, 0, 0)
                )",
                { newRecordId(), noteID, QString(QUICK_NOTE), QString(QUICK_TEXT_PLACEHOLDER), now,
                    now },
                [done] {
                    NotesDAO().getNoteItems();
                    if (done)
                        done();
                },
                failed);
        } else if (kind == VOICE) {
            AppModel &m = AppModel::getInstance();
            if (m.voiceItemType == TodoListDAO::ITEM_TYPE)
                TodoListDAO().attachVoiceNote(m.voiceItemID, noteID, done);
            else
                EventReminderDAO().attachVoiceNote(m.voiceItemID, noteID, done);
            m.voiceItemType.clear();
            m.noteID.clear();
            m.voiceItemID.clear();
        } else if (done) {
            done();
        }
    };

    // Copied now, because the user may choose another notebook before the link insert runs. An
    // empty id, "1" or "2" leads to the search by default title, while an id such as "abc" is
    // looked up as it is. If two live notebooks bear the default title, with ids 7 and 1, the
    // comparison with '1' gives 0 and 1, and descending order picks notebook 1.
    const QString chosen = model.notebookID;
    const bool byTitle
        = chosen.isEmpty() || chosen == QLatin1String("1") || chosen == QLatin1String("2");
    const QDateTime now = stampNow();
    // ?4 is used twice, so a new note's created and modified stamps are equal. An empty title is
    // stored as the untitled text, not as an empty string.
    kDao.write(R"(
            INSERT INTO Notes (UNoteID, NoteTitle, PDFName, ColorCode, CreatedDateTime, isSynced,
                isDeleted, LastModifiedDateTime)
            VALUES (?1, ?2, '', ?3, ?4, 0, 0, ?4)
        )",
        { noteID, title.isEmpty() ? QString(UNTITLED_NOTE) : title, DEFAULT_COLOR, now },
        [noteID, byTitle, chosen, linked, failed, ended] {
            // Checked before each further write: once the transaction is gone, the note row went
            // with it, and a link written now would point to no note.
            if (ended())
                return;
            // A built-in or no notebook: the default one, found by its title;
            // a notebook that is gone gives a null link.
            kDao.write(R"(
                    INSERT INTO NotebookXReference (UXReferenceID, UBookID, UNoteID, isSynced,
                        isDeleted, LastModifiedDateTime)
                    VALUES (?1,
                        CASE WHEN ?2 THEN
                            (SELECT UBookID FROM Notebook WHERE NotebookTitle = ?3 AND isDeleted = 0
                                ORDER BY UBookID = '1' DESC LIMIT 1)
                        ELSE
                            (SELECT UBookID FROM Notebook WHERE UBookID = ?4 AND isDeleted = 0)
                        END,
                        ?5, 0, 0, ?6)
                )",
                { newRecordId(), byTitle, QString(NotebookDAO::DEFAULT_NOTEBOOK_TITLE), chosen,
                    noteID, stampNow() },
                linked, failed);
        },
        failed);
}

void NotesDAO::updateNote(const QString &noteID, const NoteEventClass &values, SaveFailed failed)
{
    const Report report = kDao.report();
    // Serves both the update and the commit. The commit is issued only after the update succeeded,
    // so at most one of them fails and the caller's failed runs at most once. The flag passed on
    // tells the caller whether the edit is still open.
    const ErrorHandler onError = [report, failed](const SqliteError &error) {
        report(error);
        if (failed)
            failed(error.transactionRolledBack);
    };
    const Then saved = [] {
        OptionDataClass data;
        data.Action = POP_VIEW;
        data.Mode = ON_NOTE_SAVE;
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
        ToastNotification::ShowToastMessage(NOTE_SAVED);
    };
    // When no transaction is open the update stands by itself, and end still leads on to the saved
    // message.
    kDao.write(R"(
            UPDATE Notes SET isSynced = 0, NoteTitle = ?, ColorCode = ?, LastModifiedDateTime = ?
            WHERE UNoteID = ?
        )",
        { values.noteTitle, values.noteColor, stampNow(), noteID },
        [onError, saved] {
            // Saved only once the commit is: a full disk fails the commit,
            // and SQLite then takes the whole edit back.
            EditTransaction::instance().end(QLatin1StringView("COMMIT"), onError, saved);
        },
        onError);
}

void NotesDAO::updateNotebook(const QString &bookID)
{
    // A move is no edit of the note's link: its stamp stays.
    kDao.write(R"(
            UPDATE NotebookXReference SET UBookID = ?, isSynced = 0 WHERE UNoteID = ?
        )",
        { bookID, AppModel::getInstance().noteID });
}

void NotesDAO::updateNoteColor(double colour, const QString &noteID, bool notify)
{
    // Unlike updateNote, this ends no transaction, so a colour can be changed in the middle of an
    // edit without closing it.
    kDao.write(R"(
            UPDATE Notes SET ColorCode = ? WHERE UNoteID = ?
        )",
        { colour, noteID }, notify ? Then(answerChanged) : Then());
}

// A quick text whose title differs from the placeholder no longer matches and is kept. The search
// is not limited to one note, so a placeholder just created in an open note goes as well.
void NotesDAO::deleteDefaultQuickNote()
{
    // A delete pair: the mark clears isSynced too, so a synced placeholder's
    // removal reaches the sync.
    kDao.deletePair(QStringLiteral("NoteAttachment"),
        { { QStringLiteral("AttachmentTitle"), QString(QUICK_TEXT_PLACEHOLDER) },
            { QStringLiteral("AttachmentType"), QString(QUICK_NOTE) },
            { QStringLiteral("isDeleted"), 0 } });
}

void NotesDAO::deleteNote(const QString &noteID, int isSynced, Then done)
{
    // Every pair matches live rows only: a row marked earlier and not synced
    // yet keeps its mark, where a second pair would remove it outright and
    // the sync would never learn of the deletion.
    const auto live = [](const QString &column, const QString &id) {
        return Match { { column, id }, { QStringLiteral("isDeleted"), 0 } };
    };
    // One report is copied into the Dao steps below, so several failing statements show one error
    // between them. The steps are queued side by side: a failure in one does not hold back the
    // others.
    const Report report = kDao.report();
    // The caller's flag decides how the note row goes; getNoteSyncFlag reads the stored one.
    // Toast, pop and done hang on this row alone, so done does not mean that attachments,
    // reminders and lists are gone too.
    kDao.callerFlagDelete(
        QStringLiteral("Notes"), QStringLiteral("UNoteID"), noteID, isSynced,
        [done = std::move(done)] {
            ToastNotification::ShowToastMessage(NOTE_DELETED);
            popEditor();
            if (done)
                done();
        },
        report);
    NoteShareHistory().markNoteDeleted(noteID);
    TagDAO().deleteTagReference(noteID, kNoteTagKind);
    kDao.deletePair(
        QStringLiteral("NoteAttachment"), live(QStringLiteral("UNoteID"), noteID), {}, report);
    kDao.deletePair(
        QStringLiteral("NoteRecommendation"), live(QStringLiteral("UNoteID"), noteID), {}, report);
    kDao.deletePair(
        QStringLiteral("NotebookXReference"), live(QStringLiteral("UNoteID"), noteID), {}, report);
    // Reminders have to be read first, because their tag links and alarms are keyed by the
    // reminder's id and not by the note's. The callback captures copies of live and report, since
    // deleteNote has returned by the time the rows arrive.
    kDao.read(R"(
            SELECT UEventReminderID, EventReminderType FROM EventReminder
            WHERE UNoteID = ? AND isDeleted = 0
        )",
        { noteID },
        [live, report](QList<QVariantMap> &rows) {
            for (const QVariantMap &row : rows) {
                const QString id = row.value(QStringLiteral("UEventReminderID")).toString();
                kDao.deletePair(QStringLiteral("EventReminder"),
                    live(QStringLiteral("UEventReminderID"), id), {}, report);
                TagDAO().deleteTagReference(id, kEventTagKind);
                EventReminderDAO().DeleteAlert(id);
            }
        },
        report);
    // The refresh runs once, behind every deletion, whatever the reads found.
    const auto refresh = [] { AlertManager().getAlerts(); };
    kDao.read(R"(
            SELECT UTodoID FROM Todo WHERE UNoteID = ? AND isDeleted = 0
        )",
        { noteID },
        [live, report, refresh](QList<QVariantMap> &rows) {
            for (const QVariantMap &row : rows) {
                const QString id = row.value(QStringLiteral("UTodoID")).toString();
                kDao.deletePair(
                    QStringLiteral("Todo"), live(QStringLiteral("UTodoID"), id), {}, report);
                TagDAO().deleteTagReference(id, TodoListDAO::ITEM_TYPE);
                // A fresh object and not this one, which the caller may have dropped long before
                // the rows arrive.
                NotesDAO().DeleteListItems(id);
            }
            // Outside the loop, so it also runs when the note has no lists. The error handler
            // below calls it for the case where the read fails, so one of the two paths gets
            // there.
            refresh();
        },
        [report, refresh](const SqliteError &error) {
            report(error);
            refresh();
        });
}

void NotesDAO::DeleteAlert(const QString &eventReminderID)
{
    EventReminderDAO().DeleteAlert(eventReminderID);
}

void NotesDAO::DeleteListItems(const QString &todoID)
{
    // One pair keyed by the list covers all its live entries. Entries already marked are left out
    // for the reason given in deleteNote.
    kDao.deletePair(QStringLiteral("ToDoItems"),
        { { QStringLiteral("UTodoID"), todoID }, { QStringLiteral("isDeleted"), 0 } });
}

// --- Reads ---

void NotesDAO::getNoteSyncFlag(const QString &noteID, std::function<void(int)> answer)
{
    kDao.read(QStringLiteral("SELECT isSynced FROM Notes WHERE UNoteID = ?"), { noteID },
        [answer = std::move(answer)](QList<QVariantMap> &rows) {
            // A missing row and a NULL flag both come out as 0, so a caller cannot tell a note
            // that is gone from one that is not synced.
            if (answer)
                answer(rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("isSynced")).toInt());
        });
}

void NotesDAO::getNoteInfo(const QString &noteID)
{
    kDao.read(summarySql(QStringLiteral(" WHERE n.UNoteID = ? AND n.isDeleted = 0")), { noteID },
        [](QList<QVariantMap> &rows) {
            // The query asks for live notes, so a note marked deleted lands here just like one
            // that was not stored at all.
            if (rows.isEmpty()) {
                const QString screen = activeScreenName();
                if (screen == kSharedNotesScreen || screen == kChatScreen) {
                    OptionDataClass data;
                    data.Action = DOWNLOAD_DELETED_SHARED_NOTE;
                    data.Mode = START_SHARE_DOWNLOAD;
                    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
                }
                return;
            }
            // Must come before the fields are read, or the editor would be given the stored stamps
            // instead of local ones.
            toLocalStamps(rows);
            const QVariantMap &row = rows.first();
            NoteNavigationDataClass nav;
            nav.Action = OPEN_NOTE;
            nav.Type = OLD_NOTE;
            nav.noteColorCode = row.value(QStringLiteral("ColorCode")).toDouble();
            nav.noteID = row.value(QStringLiteral("UNoteID")).toString();
            nav.noteTitle = row.value(QStringLiteral("NoteTitle")).toString();
            nav.notebookID = row.value(QStringLiteral("NotebookID")).toString();
            nav.notebookName = row.value(QStringLiteral("NotebookName")).toString();
            nav.createDate = row.value(QStringLiteral("CreatedDateTime")).toDateTime();
            nav.modifiedDate = row.value(QStringLiteral("LastModifiedDateTime")).toDateTime();
            // Looked up when the answer arrives, since the stage may have gone while the read was
            // waiting.
            Stage *stage = Stage::current();
            if (!stage || !stage->screens())
                return; // nowhere to open it
            stage->screens()->pushScreen(
                UiRegistry::screen(NOTE_EDITOR_SCREEN), QVariant::fromValue(nav));
        });
}

void NotesDAO::getAllNotes()
{
    // NotebookDAO sends an action of the same name, but on DATE_SELECTED and with other columns,
    // so a listener must go by the event as well as the action. Selected is no column: it is added
    // to the rows in memory, for the screen to tick.
    kDao.answer(
        summarySql(QStringLiteral(" WHERE n.isDeleted = 0 ORDER BY n.CreatedDateTime DESC")), {},
        Answer(TovraEvent::TOVRA_EVENT, GET_ALL_NOTES).finishing([](QList<QVariantMap> &rows) {
            for (QVariantMap &row : rows)
                row.insert(QStringLiteral("Selected"), false);
        }));
}

void NotesDAO::getNoteItems()
{
    // Which note is read depends on AppModel.noteID, so callers set that first, as createNote
    // does.
    NoteItems::read();
}
