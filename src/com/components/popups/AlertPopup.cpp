/*
 * Asks the user to confirm an action and then carries it out according to itemType. applyFields
 * takes the kind, the texts and the ids; labelsFor picks the captions; buttonTapped leads to
 * confirm or broadcasts a discard, and then closes. Most deletes go to a DAO with a follow-up step
 * for the toast and any media files, and since the dialog may be gone when that step runs, the
 * step holds copies and not the dialog. Creation ends one event loop turn after the constructor,
 * which gives the opener time to set the fields.
 */
#include "com/components/popups/AlertPopup.h"

#include "com/components/popups/DialogLook.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/DataModel/EventReminderDAO.h"
#include "com/model/DataModel/LocationDAO.h"
#include "com/model/DataModel/NoteAttachmentDAO.h"
#include "com/model/DataModel/NotebookDAO.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/DataModel/TodoListDAO.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/SystemBrowser.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr QLatin1StringView DELETE_TEXT { "Delete" };
constexpr QLatin1StringView YES { "Yes" };
constexpr QLatin1StringView NO { "No" };
constexpr QLatin1StringView INSTALL { "Install" };
constexpr QLatin1StringView DEFAULT_NOTEBOOK_ID { "1" };
constexpr QLatin1StringView CONFIG_NOTEBOOK_ID { "NotebookID" };
constexpr QLatin1StringView CONFIG_NOTEBOOK_TITLE { "NotebookTitle" };
// Shown when a caller sets no head of its own.
constexpr QLatin1StringView DEFAULT_HEAD { "Confirm" };
constexpr QLatin1StringView UNSAVED_HEAD { "Unsaved Note" };

// Decides which kinds get "Delete" and "Cancel". A new kind of delete needs an entry here and a
// branch in confirm; without them it would show "Save" and "Discard" and broadcast ON_SAVE.
bool isDeleteKind(const QString &kind)
{
    static const QStringList kinds { AlertPopup::NOTE, AlertPopup::REMINDER, AlertPopup::EVENT,
        AlertPopup::TODO, AlertPopup::LOCATION, AlertPopup::NOTEBOOK, AlertPopup::RECOMMENDATION,
        AlertPopup::PICTURE, AlertPopup::AUDIO, AlertPopup::VIDEO, AlertPopup::FILE_ITEM,
        AlertPopup::WEBLINK, AlertPopup::QUICK_NOTE, AlertPopup::NOTE_ATTACHMENT };
    return kinds.contains(kind);
}

// Sends the user's choice to the note screen. Only Action differs between saving and discarding;
// Mode marks both as a note edit.
void broadcastNoteEdit(QLatin1StringView action)
{
    OptionDataClass data;
    data.Action = action;
    data.Mode = AlertPopup::NOTE_EDIT;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

// The step after a delete succeeded: the dialog's notice, then whatever
// else waits for it. The dialog may be gone by then.
DataAccess::Then noticeThen(const QString &toast, std::function<void()> after = {})
{
    // Both values are captured by copy or move, as the step runs after the caller has returned. An
    // empty toast shows nothing, and an empty function is skipped.
    return [toast, after = std::move(after)] {
        if (!toast.isEmpty())
            ToastNotification::ShowToastMessage(toast);
        if (after)
            after();
    };
}

// The media of a deleted note's items; a thumbnail goes only with its file.
void removeNoteMedia(const QVariantList &items)
{
    static const QStringList mediaTypes { AlertPopup::PICTURE, AlertPopup::VIDEO,
        QStringLiteral("VOICE"), AlertPopup::FILE_ITEM };
    for (const QVariant &item : items) {
        const QVariantMap row = item.toMap();
        // Items of other types are passed over, so no file is looked up for them.
        if (mediaTypes.contains(row.value(QStringLiteral("AttachmentType")).toString()))
            MediaFolder::removeRowFile(row.value(QStringLiteral("FileName")).toString());
    }
}

// Pictures and videos name their kind of thumbnail so that it goes along with the file; audio and
// other files pass None.
void removeItemMedia(const QString &kind, const QString &name)
{
    MediaFolder::remove(name,
        kind == AlertPopup::PICTURE     ? MediaFolder::Thumbnail::Picture
            : kind == AlertPopup::VIDEO ? MediaFolder::Thumbnail::Video
                                        : MediaFolder::Thumbnail::None);
}

void deleteNotebook(const QString &id)
{
    NotebookDAO().deleteNotebook(id, noticeThen(AlertPopup::deleteToast(AlertPopup::NOTEBOOK)));
}

} // namespace

AlertPopup::AlertPopup(QWidget *parent)
    : Popup(NAME, parent)
    , m_labHead(DialogLook::makeHead(this))
    , m_labMessage(new QLabel(this))
    , m_buttonRow(new QWidget(this))
    , m_btnSave(new QPushButton(SAVE, m_buttonRow))
    , m_divider(new QFrame(m_buttonRow))
    , m_btnCancel(new QPushButton(DISCARD, m_buttonRow))
{
    setClosesOnOutsideTap(true);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(
        QStringLiteral("AlertPopup { background: #FFFFFF; }"
                       "QLabel#labHead { background: #33475B; color: #FFFFFF; }"
                       "QLabel#labMessage { color: #222222; padding: 20px 18px; }"
                       "QWidget#buttonRow { border-top: 1px solid #C8CED4; }"
                       "QFrame#divider { background: #C8CED4; }"
                       "QPushButton { border: none; background: #FFFFFF; color: #1C6FB8; }"
                       "QPushButton:pressed { background: #D5E5F4; }"));

    m_labMessage->setObjectName(QStringLiteral("labMessage"));
    m_labMessage->setAlignment(Qt::AlignCenter);
    m_labMessage->setWordWrap(true);
    m_labMessage->setTextFormat(Qt::PlainText);
    m_buttonRow->setObjectName(QStringLiteral("buttonRow"));
    m_buttonRow->setAttribute(Qt::WA_StyledBackground);
    // The buttons go by their names, which the kind sets: the first is
    // always "Save".
    m_btnSave->setObjectName(SAVE);
    m_btnCancel->setObjectName(DISCARD);
    m_divider->setObjectName(QStringLiteral("divider"));
    m_divider->setFrameShape(QFrame::NoFrame);
    m_divider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    for (QPushButton *b : { m_btnSave, m_btnCancel }) {
        // Both buttons expand equally and fill the row, whose height is set from outside by the
        // size table.
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Tapping a button leaves the keyboard focus where it was; onClosed is what clears it.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, b] { buttonTapped(b); });
    }

    auto *row = new QHBoxLayout(m_buttonRow);
    // The 1 pixel at the top keeps the white buttons from covering the row's border line.
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_btnSave, 1);
    row->addWidget(m_divider);
    row->addWidget(m_btnCancel, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_labHead);
    column->addWidget(m_labMessage);
    column->addWidget(m_buttonRow);

    // The caller sets the kind and texts after opening, in this turn of the
    // loop; the labels follow them on the next.
    QTimer::singleShot(0, this, &AlertPopup::completeCreation);
}

void AlertPopup::registerWithUi()
{
    UiRegistry::registerPopup(NAME, [](const QVariant &data) {
        auto *popup = new AlertPopup;
        // Applied right after construction, so a dialog opened by name has its kind and texts
        // before it is shown.
        popup->applyFields(data.toMap());
        return popup;
    });
}

// Takes over only the keys that are present. A caller can therefore apply fields in several calls,
// and a key left out keeps its earlier value.
void AlertPopup::applyFields(const QVariantMap &fields)
{
    const auto has = [&](const char *key) { return fields.contains(QLatin1String(key)); };
    const auto text = [&](const char *key) { return fields.value(QLatin1String(key)).toString(); };
    if (has("labHead"))
        m_labHead->setText(text("labHead"));
    if (has("labMessage"))
        m_labMessage->setText(text("labMessage"));
    if (has("itemType")) {
        itemType = text("itemType");
        // Known before the dialog shows: its first paint has the right
        // buttons, not "Save" and "Discard" until the next turn.
        showLabelsOfKind();
    }
    if (has("itemID"))
        itemID = text("itemID");
    if (has("isSynced"))
        isSynced = fields.value(QStringLiteral("isSynced")).toInt();
    if (has("isSelected"))
        isSelected = fields.value(QStringLiteral("isSelected")).toInt();
    if (has("isDefaultNoteBook"))
        isDefaultNoteBook = fields.value(QStringLiteral("isDefaultNoteBook")).toBool();
    if (has("fileName"))
        fileName = text("fileName");
    if (has("noteItemsArr"))
        noteItemsArr = fields.value(QStringLiteral("noteItemsArr")).toList();
}

// Renames the second button but never the first: buttonTapped recognises the confirming button by
// the name SAVE, whatever its caption says.
AlertPopup::Labels AlertPopup::showLabelsOfKind()
{
    const Labels labels = labelsFor(itemType);
    m_btnSave->setText(labels.first);
    m_btnCancel->setText(labels.second);
    m_btnCancel->setObjectName(labels.secondName);
    return labels;
}

// Gives the first caption, the second caption and the second button's object name. Caption and
// name can differ: the kind for a deleted shared note shows "No" on a button named CANCEL. A kind
// not matched here, including an unset one, counts as an unsaved note.
AlertPopup::Labels AlertPopup::labelsFor(const QString &kind)
{
    if (isDeleteKind(kind))
        return { DELETE_TEXT, CANCEL, CANCEL };
    if (kind == DOWNLOAD_DELETED_SHARED_NOTE)
        return { YES, NO, CANCEL };
    if (kind == PLAY_SERVICE)
        return { INSTALL, CANCEL, CANCEL };
    return { SAVE, DISCARD, DISCARD };
}

// An empty result makes noticeThen stay silent.
QString AlertPopup::deleteToast(const QString &kind)
{
    if (kind == REMINDER)
        return QStringLiteral("Reminder deleted...");
    if (kind == EVENT)
        return QStringLiteral("Event deleted...");
    if (kind == TODO)
        return QStringLiteral("Todo List deleted...");
    if (kind == LOCATION)
        return QStringLiteral("Location deleted...");
    if (kind == NOTEBOOK)
        return QStringLiteral("Notebook deleted...");
    if (kind == RECOMMENDATION)
        return QStringLiteral("Clue has been deleted...");
    if (kind == PICTURE)
        return QStringLiteral("Picture has been deleted...");
    if (kind == AUDIO)
        return QStringLiteral("Audio has been deleted...");
    if (kind == VIDEO)
        return QStringLiteral("Video has been deleted...");
    if (kind == FILE_ITEM)
        return QStringLiteral("File has been deleted...");
    if (kind == QUICK_NOTE)
        return QStringLiteral("Quick text has been deleted...");
    // For these two the kind's own text becomes the first word of the message, so changing those
    // constants changes what the user reads.
    if (kind == WEBLINK || kind == NOTE_ATTACHMENT)
        return kind + QStringLiteral(" has been deleted...");
    // A note's own notice comes from the store.
    return QString();
}

bool AlertPopup::isPlainBaseName(const QString &name)
{
    return MediaFolder::isSafeName(name);
}

QString AlertPopup::existingFileIn(const QString &folder, const QString &name)
{
    return MediaFolder::existingFileIn(folder, name);
}

// Settles captions and head once the opener has had its turn. The flag keeps a second call from
// shortening an already shortened head.
void AlertPopup::completeCreation()
{
    if (m_creationComplete)
        return;
    m_creationComplete = true;
    const Labels labels = showLabelsOfKind();

    QString head = m_labHead->text();
    // The default follows the captions: the save case reads "Unsaved Note", all others "Confirm".
    if (head.isEmpty())
        head = labels.first == SAVE ? QString(UNSAVED_HEAD) : QString(DEFAULT_HEAD);
    // The dots are added after the cut, so a shortened head is three characters longer than
    // HEAD_MAX_LENGTH.
    if (head.size() > HEAD_MAX_LENGTH)
        head = head.left(HEAD_MAX_LENGTH) + QStringLiteral("...");
    m_labHead->setText(head);
}

void AlertPopup::buttonTapped(QPushButton *button)
{
    // The name decides, not the caption, so "Delete", "Yes" and "Install" all lead to confirm. The
    // other button broadcasts ON_DISCARD for every kind, a cancelled delete included.
    if (button->objectName() == SAVE)
        confirm();
    else
        broadcastNoteEdit(ON_DISCARD);
    close();
}

// Picks the action by kind. The last branch is the default and means saving the note, so a kind
// without its own branch ends there.
void AlertPopup::confirm()
{
    AppModel &model = AppModel::getInstance();
    // Local copies, because the callbacks below may run when the dialog no longer exists.
    const QString kind = itemType;
    const QString id = itemID;
    const QString toast = deleteToast(kind);

    // No toast is passed here, as the store gives the notice for a note. The item list is copied
    // into the callback for the media clean-up.
    if (kind == NOTE) {
        // The files go with the note's own row, never before it is gone.
        NotesDAO().deleteNote(id, isSynced, [items = noteItemsArr] { removeNoteMedia(items); });
    } else if (kind == REMINDER || kind == EVENT) {
        EventReminderDAO().deleteEventReminder(id, isSynced, noticeThen(toast));
    } else if (kind == TODO) {
        TodoListDAO().deleteTodo(id, isSynced, noticeThen(toast));
    } else if (kind == LOCATION) {
        LocationDAO().deleteLocation(id, noticeThen(toast));
    } else if (kind == NOTEBOOK) {
        // Deleting the default notebook first moves both the current and the default notebook in
        // the model to the built-in one, so neither points at a notebook that is about to go.
        if (isDefaultNoteBook) {
            model.notebookID = DEFAULT_NOTEBOOK_ID;
            model.selectedNotebook = NotebookDAO::DEFAULT_NOTEBOOK_TITLE;
            model.defaultNotebookID = DEFAULT_NOTEBOOK_ID;
            model.defaultNotebookTitle = NotebookDAO::DEFAULT_NOTEBOOK_TITLE;
            // The stored id is written now; the stored title and the delete follow in the next
            // turn, in that order.
            ConfigDAO().UpdateConfig(DEFAULT_NOTEBOOK_ID, CONFIG_NOTEBOOK_ID);
            // Not tied to the dialog: it closes before this runs.
            QTimer::singleShot(0, QCoreApplication::instance(), [id] {
                ConfigDAO().UpdateConfig(
                    NotebookDAO::DEFAULT_NOTEBOOK_TITLE, CONFIG_NOTEBOOK_TITLE);
                deleteNotebook(id);
            });
        } else {
            // The notebook in use but not the default: only the current selection moves, and the
            // stored default stays as it is.
            if (isSelected != 0) {
                model.notebookID = DEFAULT_NOTEBOOK_ID;
                model.selectedNotebook = NotebookDAO::DEFAULT_NOTEBOOK_TITLE;
            }
            deleteNotebook(id);
        }
    } else if (kind == RECOMMENDATION) {
        NoteAttachmentDAO().deleteRecommendation(id, isSynced, noticeThen(toast));
    } else if (kind == PICTURE || kind == AUDIO || kind == VIDEO || kind == FILE_ITEM) {
        // The media file is removed in the follow-up step, so it stays in place until the row has
        // been deleted. Kind and file name travel with the step as copies.
        NoteAttachmentDAO().deleteNoteAttachment(id, isSynced,
            noticeThen(toast, [kind, name = fileName] { removeItemMedia(kind, name); }));
    } else if (kind == QUICK_NOTE || kind == WEBLINK || kind == NOTE_ATTACHMENT) {
        // The same store call as above, but these kinds have no media file to remove.
        NoteAttachmentDAO().deleteNoteAttachment(id, isSynced, noticeThen(toast));
    } else if (kind == DOWNLOAD_DELETED_SHARED_NOTE) {
        // While shares are being merged the download is refused with a toast, before any state has
        // changed. buttonTapped still closes the dialog afterwards.
        if (model.isMergingShareDB) {
            ToastNotification::ShowToastMessage(MERGE_RUNNING);
            return;
        }
        // The download pop-up takes this dialog's place on the stack.
        if (model.topPopup() == this)
            model.removePopup(this);
        // The note's deleted status is updated before the download opens. The download gets this
        // dialog's owner, not the dialog, which is about to close.
        NotesDAO().updateIsNoteDeletedStatus(model.sharedNoteID);
        SharedNoteDownload::open(owner(), model.sharedID, model.sharedNoteID);
    } else if (kind == PLAY_SERVICE) {
        SystemBrowser::openStorePage(PLAY_SERVICES_PACKAGE);
    } else {
        // The note screen saves; the store's "Note Saved..." is the notice.
        broadcastNoteEdit(ON_SAVE);
    }
}

void AlertPopup::onClosed()
{
    m_labHead->clear();
    m_labMessage->clear();
    // Whichever widget of the application has the focus loses it, not just one inside the dialog.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
}

void AlertPopup::updateLayout(const QSize &stageSize)
{
    const AppModel &model = AppModel::getInstance();
    // The size table is applied when the gate reports a change in density or width. Fitting to the
    // stage runs on every call and comes second, because it depends on the sizes just set.
    if (m_densityGate.changed(model.deviceRes, model.stageWidth)) {
        DialogLook::applySizes(
            { m_buttonRow, { m_btnSave, m_btnCancel }, m_divider, m_labMessage, m_labHead },
            DialogLook::sizesFor(model.deviceRes, model.stageWidth));
    }
    DialogLook::fitToStage(this, stageSize, model.deviceRes);
}
