/*
 * Shows one note on a screen and lets the user edit it. The note arrives through onDataChanged,
 * its items are asked for in onActivated, and the store answers with a broadcast that ends in
 * showItems, which sorts them and builds the rows. Tool bar words, editor answers and dialog
 * answers come over the same event bus into onTovraEvent, which hands them to the method
 * concerned. An edit runs inside an open store transaction: save commits and goes on in onSaved
 * once the store has answered, while discard rolls back. Two file lists shadow that transaction,
 * so media files on disk are removed when the outcome is known, not before.
 */
#include "com/views/NoteView.h"

#include "audio/WavWriter.h"
#include "clock/Clock.h"
#include "com/components/HeaderHeight.h"
#include "com/components/NoteItemList.h"
#include "com/components/NoteOptionHeader.h"
#include "com/components/RecordingView.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/OptionDropdownMenu.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/ErrorPopup.h"
#include "com/components/renderers/MultimediaItemRenderer.h"
#include "com/components/renderers/NotePicRenderer.h"
#include "com/components/renderers/NoteTitleRenderer.h"
#include "com/components/renderers/noteItems/EventReminderItemRenderer.h"
#include "com/components/renderers/noteItems/QuickNoteTitleRenderer.h"
#include "com/components/renderers/noteItems/ToDoListRenderer.h"
#include "com/events/SoundClipEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/Class/NoteEventClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/Class/TagClass.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/DataModel/EventReminderDAO.h"
#include "com/model/DataModel/Manager/AlertManager.h"
#include "com/model/DataModel/NoteAttachmentDAO.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/DataModel/TagDAO.h"
#include "com/model/DataModel/TodoListDAO.h"
#include "com/utils/DateClass.h"
#include "com/utils/MediaFolder.h"
#include "com/utils/TringsClass.h"
#include "com/utils/WebAddress.h"
#include "com/utils/share/SharedNoteDownload.h"
#include "com/vemtik/nativeExtension/Android/CameraActivity.h"
#include "com/vemtik/nativeExtension/Android/Contacts.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/OpenPDF.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "com/views/NoteCapture.h"
#include "com/views/NoteCoachOverlay.h"
#include "com/views/NoteLayout.h"
#include "com/views/NoteMail.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/SystemBrowser.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

const QString kType = QStringLiteral("AttachmentType");
const QString kTitle = QStringLiteral("AttachmentTitle");

// A missing key and an empty value both give an empty string, so callers cannot tell them apart.
QString field(const QVariantMap &row, const char *name)
{
    return row.value(QLatin1String(name)).toString();
}

// The order of the names is the order of preference. With { "FileName", "OriginalFileName" }, a
// row whose FileName is empty gives its OriginalFileName; with both empty the result is an empty
// string.
QString firstOf(const QVariantMap &row, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const QString text = field(row, name);
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

// Display rows have two shapes: pictures come as a list, the other items as a map. Test this
// before calling toMap(), because a list read as a map is empty and its kind would read as "".
bool isPicturePair(const QVariant &row)
{
    return row.typeId() == QMetaType::QVariantList;
}

// What the screen does with a pushed text.
enum class PushEffect {
    DropboxLinked,
    LocationName,
    GpsOff,
    // Matched in order to be dropped: "GROUP_MESSAGE" also contains "MESSAGE", so without this
    // earlier rule a group text would open a chat.
    Swallow,
    // From here down the effects leave the note for another screen, so onPushText first checks
    // that the note is in front and not being edited. The effects above apply even while the note
    // is covered.
    BuddyRequests,
    Chat,
    SharedNotes,
    OpenGroup,
};

struct PushRule
{
    bool equals; // else: contains
    QLatin1StringView text;
    PushEffect effect;
    // "^" fields the effect reads; a shorter text is ignored.
    int fields;
    // Raises "unloadListenIn" first and navigates.
    bool navigates;
};

// Tested in this order; the first match applies.
const PushRule kPushRules[] = {
    { true, QLatin1StringView("DROPBOX_LINKED"), PushEffect::DropboxLinked, 1, false },
    { false, QLatin1StringView("LATEST_LOCATION_NAME"), PushEffect::LocationName, 2, false },
    { true, QLatin1StringView("GPS_STATUS^OFF"), PushEffect::GpsOff, 1, false },
    { false, QLatin1StringView("GROUP_MESSAGE"), PushEffect::Swallow, 1, false },
    { true, QLatin1StringView("CONTACT_REQUEST"), PushEffect::BuddyRequests, 1, true },
    { false, QLatin1StringView("CONTACT_REQUEST_ACCEPTED"), PushEffect::Chat, 3, true },
    { false, QLatin1StringView("MESSAGE"), PushEffect::Chat, 3, true },
    { false, QLatin1StringView("CONTACT_UNFRIEND"), PushEffect::Chat, 3, true },
    { false, QLatin1StringView("RETRIEVE_SHARED_NOTE"), PushEffect::SharedNotes, 1, true },
    { false, QLatin1StringView("OPEN_GROUP"), PushEffect::OpenGroup, 2, true },
};

const QLatin1StringView kSharedNoteView { "SharedNoteView" };
const QLatin1StringView kUserChatView { "UserChatView" };

// The note's own tag words, read with bound values; the clue store takes
// this over.
class TagWordClues : public NoteClueSource
{
public:
    void ClearAllRecommendations() override { AppModel::getInstance().acRecommendations.clear(); }
    void getTagsForRecommendations(const QString &noteID) override
    {
        // Joins the note's tag links to their words and leaves out links marked deleted. The
        // result comes through the callback, so the caller cannot use the tags when this call
        // returns.
        DataAccess::Dao::reportingOnError().read(
            QStringLiteral("SELECT t.TagName FROM NoteTags n JOIN Tag t ON t.UTagID = n.UTagID "
                           "WHERE n.UNoteID = ? AND n.isDeleted = 0"),
            { noteID }, [](QList<QVariantMap> &rows) {
                QVariantList tags;
                for (const QVariantMap &row : rows)
                    tags.append(row.value(QStringLiteral("TagName")));
                // Stored even when no tag was found: a set but empty list tells recommendation()
                // that the tags have been read, while an unset one makes it read them.
                AppModel::getInstance().strAllRecomTags = tags;
                OptionDataClass data;
                data.Action = QStringLiteral("FETCH_RECOMMENDATIONS");
                data.Mode = QStringLiteral("RECOMMENDATIONS");
                // Sent after the tags are in the model, because this event makes the note screen
                // open the clue panel.
                TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
            });
    }
};

// A static inside a function is built at its first use, so setClueSource may be called from
// start-up code in whatever order. While the factory is empty, onDataChanged falls back to
// TagWordClues.
NoteView::ClueSourceFactory &clueSourceFactory()
{
    static NoteView::ClueSourceFactory factory;
    return factory;
}

// The kinds that own a file in the media folder. Links and clues are missing on purpose:
// deleteItem must not put an address on the list of files to delete.
bool isMediaKind(const QString &kind)
{
    return kind == QLatin1String("PICTURE") || kind == QLatin1String("VIDEO")
        || kind == QLatin1String("FILE") || kind == QLatin1String("VOICE");
}

} // namespace

// Takes effect for notes opened afterwards, since an open screen keeps the source it made in
// onDataChanged. An empty factory brings TagWordClues back.
void NoteView::setClueSource(ClueSourceFactory factory)
{
    clueSourceFactory() = std::move(factory);
}

void NoteView::registerWithUi()
{
    UiRegistry::registerScreen(NAME, [] { return new NoteView; });
    // A popup already registered under this name stays in place.
    if (!UiRegistry::hasPopup(ErrorPopup::NAME)) {
        UiRegistry::registerPopup(ErrorPopup::NAME, [](const QVariant &data) {
            auto *popup = new ErrorPopup;
            // The key must match the one onError fills in, or the popup opens without its text.
            popup->setErrorMessage(data.toMap().value(QStringLiteral("strErrorMsg")).toString());
            return popup;
        });
    }
}

// Builds the widgets and their layout but shows no note yet; that waits for onDataChanged. The
// outer column holds the two headers and the content, the inner one (m_vvg) the title and the
// list. openRecorder inserts into the outer column and openInlineEditor into the inner one, so
// both depend on this nesting.
NoteView::NoteView(QWidget *parent)
    : Screen(NAME, parent)
    , m_dao(std::make_unique<NotesDAO>(this))
    , m_scrHead(new NoteScreenHeader(this, this))
    , m_optionHead(new NoteOptionHeader(this))
    , m_title(new NoteTitleRenderer(this))
    , m_leftDg(new NoteItemList(this))
    , m_biLoading(new BusyIndicator(this))
    , m_vvg(new QVBoxLayout)
    , m_attachDdMenu(new AttachDropdownMenu(this))
    , m_cnDdMenu(new CreateNoteDropdownMenu(this))
{
    // Covered by a screen opened over the note, it keeps the open note.
    setDestructionPolicy(DestructionPolicy::Never);
    setStyleSheet(QStringLiteral("NoteView { background: #FFFFFF; }"));
    // Qt paints a style sheet background on a QWidget subclass only when this attribute is set.
    setAttribute(Qt::WA_StyledBackground);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_scrHead);
    column->addWidget(m_optionHead);
    m_vvg->setContentsMargins(0, NoteLayout::CONTENT_GAP, 0, 0);
    m_vvg->setSpacing(0);
    m_vvg->addWidget(m_title);
    m_vvg->addWidget(m_leftDg, 1);
    column->addLayout(m_vvg, 1);
    m_attachDdMenu->setAnchor(m_optionHead->btnAttach());
    m_cnDdMenu->setAnchor(m_optionHead->btnMenu());

    m_leftDg->setFrameShape(QFrame::NoFrame);
    // The list calls makeRow to get a widget for a row, so a new kind of item needs its case
    // there.
    m_leftDg->setRowFactory(&NoteView::makeRow);
    // The screen's white shows through the list.
    m_leftDg->viewport()->setAutoFillBackground(false);
    // The busy sign is in no layout: resizeEvent centres it, and onDataChanged raises it above the
    // list.
    m_biLoading->setSide(NoteLayout::busyIndicatorSize(AppModel::getInstance().deviceRes));
    m_biLoading->hide();

    // Registered before a note is known, so broadcasts can arrive early; onTovraEvent drops them
    // until m_opened is set.
    TovraEvent::getInstance().addEventListener(
        TovraEvent::TOVRA_EVENT, this, &NoteView::onTovraEvent);
    TovraEvent::getInstance().addEventListener(TovraEvent::ON_ERROR, this, &NoteView::onError);
}

// The model is shared and outlives the screen, so what belongs to this note is cleared from it
// here. The notebook ID is left as it is.
NoteView::~NoteView()
{
    AppModel &model = AppModel::getInstance();
    model.noteID.clear();
    model.notePics.clear();
    model.popupArray.clear();
    model.strRecommendationTag.clear();
    model.strRecommendationType.clear();
    // Null when the screen goes without having been given a note.
    if (m_gcm)
        m_gcm->removeEventListeners(this);
    // Queued behind the last commit or rollback of this note.
    NotesDAO().deleteDefaultQuickNote();
}

void NoteView::onDataChanged()
{
    // The first usable data wins. Later data, or data of another type, is ignored, so one screen
    // object stands for one note during its whole life.
    if (m_opened || !data().canConvert<NoteNavigationDataClass>())
        return;
    m_opened = true;
    m_nav = data().value<NoteNavigationDataClass>();
    // The title gets the address of the member, not of a temporary, so the pointer stays valid as
    // long as the screen. It also means m_nav must be changed in place.
    m_title->setItem(&m_nav);
    AppModel &model = AppModel::getInstance();
    model.isPDFPopOpen = false;
    // Unset rather than emptied, so that the first press on the clue tool reads the tags of this
    // note instead of reporting that none were found.
    model.strAllRecomTags.reset();
    model.strRecommendationType.clear();
    model.strRecommendationTag.clear();
    m_gcm = model.renewGcmLib();
    m_gcm->addEventListener(GCMEvent::RETRIEVE, this, &NoteView::onGcmRetrieve);
    // The first pair of brackets fetches the stored factory, the second runs it to make this
    // screen's own source.
    m_recDAO = clueSourceFactory() ? clueSourceFactory()() : std::make_unique<TagWordClues>();
    m_recDAO->ClearAllRecommendations();
    // An empty ID means a new note, which starts editable. A stored note starts in view mode and
    // becomes editable in onEditClicked.
    if (m_nav.noteID.isEmpty()) {
        m_optionHead->setNoteSelColor(NotesDAO::DEFAULT_COLOR);
        model.bNoteEditable = true;
        // Without a notebook of its own, a new note leaves the model's current notebook in force.
        if (!m_nav.notebookID.isEmpty())
            model.notebookID = m_nav.notebookID;
        m_dao->createNote(m_nav.Action);
        setState(EDIT_STATE);
        m_biLoading->hide();
    } else {
        // Stays true, with the busy sign showing, until showItems has the answer of the store.
        model.isScreenLoading = true;
        m_biLoading->show();
        m_biLoading->raise();
        model.bNoteEditable = false;
        m_optionHead->setNoteSelColor(int(m_nav.noteColorCode));
        // fromRgb ignores the top byte and makes the colour opaque. A code of 16776960 is
        // 0x00FFFF00 and gives solid yellow, although its alpha byte is 0.
        m_optionHead->setNoteColor(QColor::fromRgb(QRgb(int(m_nav.noteColorCode))));
        model.noteID = m_nav.noteID;
        model.notebookID = m_nav.notebookID;
        setState(VIEW_STATE);
    }
    NoteCoachOverlay::showIfDue(this, m_nav.noteID.isEmpty());
}

// Runs its work at the first activation after the data has come. Coming back from a screen opened
// over the note does nothing here, so rows and scroll position are kept.
void NoteView::onActivated()
{
    if (m_viewLoaded || !m_opened)
        return;
    m_viewLoaded = true;
    if (m_nav.noteID.isEmpty()) {
        ToastNotification::ShowToastMessage(NEW_NOTE);
        // A quick-add action runs its word as if the tool bar had sent it.
        static const QHash<QString, QString> quickAdd {
            { QStringLiteral("QUICK_ADD_PICTURE"), QStringLiteral("Picture") },
            { QStringLiteral("QUICK_ADD_VIDEO"), QStringLiteral("Video") },
            { QStringLiteral("QUICK_ADD_AUDIO"), QStringLiteral("Audio") },
            { QStringLiteral("QUICK_ADD_REMINDER"), QStringLiteral("Reminders") },
            { QStringLiteral("QUICK_ADD_TODO"), QStringLiteral("ToDo List") },
            { QStringLiteral("QUICK_ADD_EVENT"), QStringLiteral("Event") },
        };
        // An action that is not in the table is a plain new note and opens no tool.
        // "QUICK_ADD_EVENT", for example, becomes "Event" and opens the event editor.
        if (const auto it = quickAdd.constFind(m_nav.Action); it != quickAdd.constEnd())
            applyOption(*it);
    } else {
        // Shows an empty list while the store reads; getNoteItems returns nothing here, and its
        // rows arrive later as the SHOW_ALL_ITEMS event.
        m_allNoteItems.clear();
        m_leftNoteItems.clear();
        rebuildRows();
        m_dao->getNoteItems();
    }
}

void NoteView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    const Stage *stage = Stage::current();
    // The sizes follow the stage, not this widget, which serves as the fallback when there is no
    // stage.
    const QSize stageSize = stage ? stage->size() : size();
    const NoteLayout::Metrics metrics = NoteLayout::of(stageSize);
    m_scrHead->setFixedHeight(qMax(1, metrics.headerHeight));
    m_optionHead->fitToHeader(qMax(1, metrics.headerHeight));
    m_leftDg->setSideMargins(metrics.listSideMargin, metrics.listSideMargin);
    m_leftDg->setRowSpacing(metrics.rowGap);
    m_vvg->setContentsMargins(
        metrics.scrollerSideInset, NoteLayout::CONTENT_GAP, metrics.scrollerSideInset, 0);
    // Centred by hand: a screen 400 wide with a sign 40 wide puts it at x = 180.
    m_biLoading->move((width() - m_biLoading->width()) / 2, (height() - m_biLoading->height()) / 2);
    m_title->setFixedWidth(qMax(1, stageSize.width() - 70));
    // A turn of the device draws every row anew at the new width.
    if (m_laidOut && metrics.landscape != m_landscape) {
        // Gives up the focus before the rows are replaced, so a text still being typed is not lost
        // with its old row.
        clearFocus();
        if (!m_leftNoteItems.isEmpty())
            m_leftDg->redrawAll();
    }
    // Updated after the comparison above. The first resize has no earlier orientation to compare
    // with, which is why m_laidOut is tested too.
    m_landscape = metrics.landscape;
    m_laidOut = true;
    if (openEditor())
        QTimer::singleShot(0, this, &NoteView::fitEditor);
}

// The bus carries events for the whole program, so this method also hears answers meant for other
// screens. Where acting on those would do harm, the branch or the method it calls checks m_state,
// isActive(), m_saving or m_componentType first. The first matching branch wins, so a new one has
// to stand ahead of a wider one.
void NoteView::onTovraEvent(const TovraAbstractEvent &event)
{
    // Null when the event carries some other type.
    const auto *data = event.dataAs<OptionDataClass>();
    // A screen pushed without a note has nothing to answer for.
    if (!data || !m_opened)
        return;
    AppModel &model = AppModel::getInstance();
    const QString &action = data->Action;
    const QString &mode = data->Mode;
    const auto is = [&](const char *text) { return action == QLatin1String(text); };
    const auto modeIs = [&](const char *text) { return mode == QLatin1String(text); };

    if (is("ATTACH_RECOMMENDATION")) {
        NoteAttachmentDAO().insertNoteRecommendation(model.noteID);
    } else if (is("SHOW_RECOMMENDATIONS") && modeIs("RECOMMENDATIONS")) {
        // The panel shows the results and hides its busy strip itself.
        if (m_clueComp && m_clueComp->metaObject()->indexOfMethod("showRecommendations()") >= 0)
            QMetaObject::invokeMethod(m_clueComp, "showRecommendations");
    } else if (is("FETCH_RECOMMENDATIONS") && modeIs("RECOMMENDATIONS")) {
        openCluePanel();
    } else if (SharedNoteDownload::isRequest(action, mode)) {
        SharedNoteDownload::open(this, data->selContextID, data->Type);
    } else if (is("SHOW_PHONEBOOK") && modeIs("CONTACTS")) {
        OptionDataClass target;
        target.Mode = QStringLiteral("SHOW_CONTACTS");
        target.Action = QStringLiteral("Phonebook");
        if (auto *stack = screenStack()) {
            // After this pop only locals are used, so the push does not depend on what has become
            // of the note screen.
            stack->popToFirstScreen();
            stack->pushScreen(UiRegistry::screen(kSharedNoteView), QVariant::fromValue(target));
        }
    } else if (is("LOCATION_CHANGED")) {
        // Nothing on this screen.
    } else if (action == NoteOptionHeader::OPTION_CLICKED && mode == NoteOptionHeader::NOTE_EDIT) {
        // The focus goes first, so a text being typed is stored before the tool acts on the note.
        clearFocus();
        applyOption(data->Option);
    } else if (is("REFRESH_DATA") && modeIs("ITEM_DELETED_UPDATED")) {
        // Reads the items again rather than patching the list, so order, pairing of pictures and
        // total size come from the store.
        m_dao->getNoteItems();
    } else if (is("WEBLINK")) {
        webLink(*data);
    } else if (is("STOP_AUDIO")) {
        closeRecorder();
    } else if (is("COLOR_CHANGED")) {
        colorChanged(*data);
    } else if (is("NOTEBOOK_CHANGED")) {
        // The model changes along with the stored note, because moveToNotebook reads the notebook
        // from it.
        model.notebookID = data->selContextID;
        m_dao->updateNotebook(data->selContextID);
    } else if (mode == AlertPopup::NOTE_EDIT && action == AlertPopup::ON_SAVE) {
        // The dialog's Save leaves the screen once the store has answered, whereas Done stays on
        // it; the argument makes that difference.
        if (m_state == EDIT_STATE)
            save(true);
    } else if (mode == AlertPopup::NOTE_EDIT && action == AlertPopup::ON_DISCARD) {
        if (m_state == EDIT_STATE)
            discard();
    } else if (is("KEYBOARD_UP")) {
        // A list at its top is not moved. From position 50 a size of 200 scrolls to 250 and
        // KEYBOARD_DOWN returns to 50; from 0 nothing happens here, and the later step back is
        // held at 0 by scrollBy.
        if (m_leftDg->verticalPosition() > 0)
            scrollBy(data->totalScrollSize);
    } else if (is("KEYBOARD_DOWN")) {
        scrollBy(-data->totalScrollSize);
    } else if (action == NotesDAO::SHOW_ALL_ITEMS) {
        showItems(data->resultArrAll, data->totalNoteSize);
    } else if (is("REDRAW_ALL_ITEMS")) {
        m_leftDg->updateRowHeights();
    } else if (is("BACK_CLICKED")) {
        // Kept alive under a screen opened over it, the note is not the one
        // the key goes back from.
        if (isActive())
            onBackClicked();
    } else if (is("NEW_REMINDER") || is("NEW_EVENT")) {
        // A mode other than the two save modes counts as a cancel: the editor closes and nothing
        // is stored.
        onEditorAnswer(*data, modeIs("SAVE_REMINDER") || modeIs("SAVE_EVENT"), false);
    } else if (is("NEW_TODO")) {
        onEditorAnswer(*data, modeIs("SAVE_TODO"), true);
    } else if (action == NotesDAO::POP_VIEW && mode == NotesDAO::ON_NOTE_SAVE) {
        onSaved();
    } else if (is("SHOW_ATTACHMENT_ITEM")) {
        showItem(*data);
    } else if (is("DELETE_ATTACHMENT_ITEM")) {
        deleteItem(*data);
    } else if (is("DELETE_RECOMMENDATION") && modeIs("RECOMMENDATION")) {
        // Said once the store has deleted it: a failed delete shows only its error.
        NoteAttachmentDAO().deleteRecommendation(data->selContextID, data->isSynced,
            [] { ToastNotification::ShowToastMessage(QStringLiteral("Clue has been deleted...")); });
    }
}

// Accepts two payloads, an error object or a bare string. Anything else still opens the popup,
// with an empty text.
void NoteView::onError(const TovraAbstractEvent &event)
{
    QString text;
    if (const auto *error = event.dataAs<ErrorDataClass>())
        text = error->strErrorMsg;
    else if (const auto *plain = event.dataAs<QString>())
        text = *plain;
    openPopup(ErrorPopup::NAME, { { QStringLiteral("strErrorMsg"), text } });
}

void NoteView::applyOption(const QString &word)
{
    AppModel &model = AppModel::getInstance();
    // Choices left over from an earlier editor are cleared for whatever word comes, so a new
    // reminder or event does not start with them.
    model.tempSelectedReminderOption.clear();
    model.tempSelectedRecurrenceOption.clear();
    const auto is = [&](const char *text) { return word == QLatin1String(text); };
    if (is("Recommendation")) {
        recommendation();
    } else if (is("Done")) {
        onDoneClicked();
    } else if (is("Cancel")) {
        onCancelPress();
    } else if (is("Edit")) {
        onEditClicked();
    } else if (is("Reminders")) {
        openInlineEditor(QStringLiteral("Reminder"));
    } else if (is("Event")) {
        openInlineEditor(QStringLiteral("Event"));
    } else if (is("ToDo List")) {
        // Emptied before the editor is made, so it does not begin with the entries of the last
        // list.
        model.arrTodoListItems.clear();
        openInlineEditor(QStringLiteral("Todo List"));
    } else if (is("Attach")) {
        QWidget *button = m_optionHead->btnAttach();
        // The button lies inside the header, so its position is translated to this screen's
        // coordinates before the menu is placed.
        placeMenu(m_attachDdMenu, button->mapTo(this, QPoint(0, 0)).x());
    } else if (is("Delete_Note")) {
        deleteNote();
    } else if (is("PDF")) {
        exportPdf();
    } else if (is("Email")) {
        if (m_allNoteItems.isEmpty())
            ToastNotification::ShowToastMessage(
                QStringLiteral("There are no note items to email...."));
        else
            mailNote();
    } else if (is("MoveToNotebook")) {
        moveToNotebook();
    } else if (is("WebLink")) {
        openPopup(QStringLiteral("AddWebLinkPopup"), {});
    } else if (is("Menu")) {
        // The menu is set against the right edge, so its width has to be known here. placeMenu
        // measures again after filling in the options and corrects the position.
        m_cnDdMenu->adjustSize();
        placeMenu(m_cnDdMenu, width() - m_cnDdMenu->width());
    } else if (is("QuickNote")) {
        // Set ahead of the insert, so that the showItems call that follows scrolls to the new
        // item.
        m_xAdded = true;
        NoteAttachmentDAO().insertQuickNote(model.noteID, NoteAttachmentDAO::QUICK_NOTE);
    } else if (is("Audio")) {
        openRecorder();
    } else if (is("Picture") || is("Video") || is("Attach Picture") || is("Attach Video")
        || is("Attach Audio") || is("Attach File")) {
        requestCapture(word);
    } else if (is("Share_Note")) {
        shareNote();
    }
}

void NoteView::placeMenu(QWidget *menu, int x)
{
    // The cast is unchecked: callers must pass an OptionDropdownMenu, as the attach menu and the
    // note menu are.
    auto *dropdown = static_cast<OptionDropdownMenu *>(menu);
    // The options are filled in before the size is taken, since the size depends on them.
    dropdown->setMenuOptions();
    dropdown->adjustSize();
    // bottom() is the last pixel row inside the header: one at y = 50 and 40 high gives 89, so the
    // menu starts at 90.
    const int y = m_optionHead->geometry().bottom() + 1;
    // Keeps the menu on the screen: 360 wide with a menu of 200, a wished x of 300 becomes 160. A
    // menu wider than the screen starts at 0.
    dropdown->move(qBound(0, x, qMax(0, width() - dropdown->width())), y);
    dropdown->open();
    dropdown->raise();
}

void NoteView::openPopup(const QString &name, const QVariantMap &fields)
{
    // A name for which no popup can be made gives null, and the request is dropped silently.
    if (Popup *popup = UiRegistry::createPopup(name, fields))
        popup->open(this, true);
}

// --- Inline editors ---

void NoteView::openInlineEditor(const QString &componentType)
{
    if (openEditor())
        return; // one editor at a time
    QWidget *editor = nullptr;
    if (componentType == QLatin1String("Todo List")) {
        editor = UiRegistry::createWidget(TODO_EDITOR);
        m_addTodo = editor;
    } else {
        const QString kind = componentType == QLatin1String("Event") ? QStringLiteral("EVENT")
                                                                     : QStringLiteral("REMINDER");
        editor = UiRegistry::createWidget(
            EVENT_REMINDER_EDITOR, QVariantMap { { QStringLiteral("kind"), kind } });
        m_addEvtRem = editor;
    }
    // Marks the editor as opened by this note. onEditorAnswer ignores answers while it is empty,
    // and removeEditor uses it to decide whether the headers have to be restored.
    m_componentType = componentType;
    enterReminderState();
    m_leftDg->setVerticalPosition(0);
    // The editor sits in a scroll area of fixed height, so a tall one scrolls inside its share
    // instead of pushing the title and the list off the screen.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("editorScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    scroll->setWidget(editor);
    m_editorScroll = scroll;
    // Watches for layout requests, which tell fitEditor that the editor wants another height.
    editor->installEventFilter(this);
    // Index 0 puts the editor above the title.
    m_vvg->insertWidget(0, scroll);
    fitEditor();
    scroll->show();
}

// Gives the editor its wished height, but no more than is left beside the title and the smallest
// list. With a column of 600, a top margin of 10, a title of 50 and a list minimum of 80, the room
// is 460: a wish of 300 is granted, one of 700 is cut to 460 and scrolls.
void NoteView::fitEditor()
{
    QWidget *editor = openEditor();
    if (!editor || !m_editorScroll)
        return;
    const QMargins margins = m_vvg->contentsMargins();
    // Before the first layout pass the column has no valid geometry, so the height below the
    // header stands in for it.
    const int column = m_vvg->geometry().isValid() ? m_vvg->geometry().height()
                                                    : height() - m_scrHead->height();
    const int room = column - margins.top() - margins.bottom() - m_title->sizeHint().height()
        - m_leftDg->minimumSizeHint().height();
    const int wanted = editor->sizeHint().height();
    // The lower bound of 1 matters on a very small screen, where the room can come out negative.
    m_editorScroll->setFixedHeight(qMax(1, qMin(wanted, room)));
}

bool NoteView::eventFilter(QObject *watched, QEvent *event)
{
    // A row shown or hidden changes what the editor needs.
    if (watched == openEditor() && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, &NoteView::fitEditor);
    // The event is watched, not taken, so the editor still receives it.
    return Screen::eventFilter(watched, event);
}

// At most one of the two pointers is set, because openInlineEditor refuses a second editor. With
// neither set the result is null.
QWidget *NoteView::openEditor() const
{
    return m_addEvtRem ? m_addEvtRem.data() : m_addTodo.data();
}

void NoteView::onEditorAnswer(const OptionDataClass &data, bool saved, bool todo)
{
    // Answers of an editor another screen opened are not this note's.
    if (m_componentType.isEmpty())
        return;
    // A to-do has its own store. A reminder or event goes the location way when it carries a
    // ContextID and the plain way when it does not. Saved or cancelled, the editor is closed
    // below.
    if (saved) {
        m_xAdded = true;
        if (todo)
            TodoListDAO().createTodo(data);
        else if (data.evtRemDetails.ContextID.isEmpty())
            EventReminderDAO().createEventReminder(data);
        else
            EventReminderDAO().createLocationEventReminder(data.evtRemDetails);
    }
    removeEditor();
}

// May be called with no editor open, as save() does. Deletion is deferred because the call can
// come from the editor's own answer, while its code is still running.
void NoteView::removeEditor()
{
    if (QWidget *editor = openEditor()) {
        editor->removeEventFilter(this);
        editor->hide();
        editor->deleteLater();
    }
    if (m_editorScroll) {
        m_vvg->removeWidget(m_editorScroll);
        m_editorScroll->hide();
        m_editorScroll->deleteLater();
    }
    // Cleared at once: the widgets live on until the event loop deletes them, and openEditor()
    // would otherwise still report an open editor.
    m_addEvtRem.clear();
    m_addTodo.clear();
    if (!m_componentType.isEmpty()) {
        m_componentType.clear();
        leaveReminderState();
    }
}

// Shared by the inline editors and the recorder. It locks the title and the list and switches the
// headers but leaves m_state alone, since leaveReminderState needs it to put the headers back.
void NoteView::enterReminderState()
{
    m_title->setEnabled(false);
    m_leftDg->setEnabled(false);
    m_scrHead->setCurrentState(REMINDER_STATE);
    m_optionHead->setCurrentState(REMINDER_STATE);
}

void NoteView::leaveReminderState()
{
    m_title->setEnabled(true);
    m_leftDg->setEnabled(true);
    m_scrHead->setCurrentState(m_state);
    m_optionHead->setCurrentState(m_state);
}

// --- Recorder, capture and mail hooks ---

RecordingView *NoteView::recordComponent() const
{
    return m_recordComponent;
}

// The recorder is made at its first use and kept afterwards, so later calls reset it instead of
// building another.
void NoteView::openRecorder()
{
    if (!m_recordComponent) {
        // Between the tool bar and the content column; hidden it takes no
        // room.
        m_recordComponent = new RecordingView(this);
        m_recordComponent->hide();
        if (auto *column = qobject_cast<QVBoxLayout *>(layout()))
            column->insertWidget(column->indexOf(m_optionHead) + 1, m_recordComponent);
        m_recordComponent->addEventListener(
            SoundClipEvent::RECORDING_END, this, &NoteView::onRecordingEnd);
    }
    m_recorderShown = true;
    enterReminderState();
    m_recordComponent->ResetControl();
    // The recorder needs the note's current size to work out how much may still be added.
    m_recordComponent->setNoteSize(m_totalNoteSize);
    m_recordComponent->show();
}

// STOP_AUDIO can arrive with no recorder showing. Without this test it would unlock the title and
// the list beneath an open inline editor.
void NoteView::closeRecorder()
{
    if (!m_recorderShown)
        return;
    m_recorderShown = false;
    if (m_recordComponent)
        m_recordComponent->hide();
    leaveReminderState();
}

void NoteView::onRecordingEnd(const SoundClipEvent &event)
{
    const QByteArray &clip = event.soundClip;
    // The clip holds 32-bit float samples and the file 16-bit ones, so half the bytes are counted:
    // 44100 samples are 176400 bytes here and add 88200.
    const double newTotal = m_totalNoteSize + double(clip.size()) / 2;
    if (newTotal > double(RecordingView::MAX_NOTE_SIZE)) {
        ToastNotification::ShowToastMessage(RecordingView::SIZE_EXCEEDED);
        // Nothing has been written or counted at this point, so a refused clip leaves no trace in
        // the note.
        return;
    }
    m_totalNoteSize = newTotal;
    const QString title = QStringLiteral("AUDIO_") + MediaFolder::titleTime();
    const QString fileName
        = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".wav");
    const QString path = MediaFolder::pathForNew(fileName);
    // Noted before anything is written, so that a discard also removes a file that was only partly
    // written.
    m_newFiles.append(fileName);
    if (!path.isEmpty())
        QDir().mkpath(QFileInfo(path).absolutePath());
    WavWriter writer;
    writer.numChannels = 1;
    writer.bitsPerSample = 16;
    writer.samplingRate = RecordingView::SAMPLE_RATE;
    // A view onto the clip's bytes without a copy, usable while the event lives. The division
    // drops an incomplete last sample: 4002 bytes give 1000 samples.
    const std::span<const float> samples(
        reinterpret_cast<const float *>(clip.constData()), size_t(clip.size()) / sizeof(float));
    if (path.isEmpty() || !writer.writeFile(path, samples, RecordingView::SAMPLE_RATE, 1)) {
        const QString message
            = path.isEmpty() ? QStringLiteral("no media folder") : writer.errorString();
        ToastNotification::ShowToastMessage(QStringLiteral("Audio Error ") + message
            + QStringLiteral(" - ") + QString::number(writer.error())
            + QStringLiteral(">> totalNoteSize : ") + QString::number(qint64(m_totalNoteSize)));
        return;
    }
    NoteAttachmentDAO::AttachmentRecord record;
    // The real size on disk, with the file header, which the estimate above leaves out.
    record.ItemSize = double(QFileInfo(path).size());
    record.FileName = fileName;
    record.OriginalFileName = title + QStringLiteral(".wav");
    m_xAdded = true;
    NoteAttachmentDAO().insertNoteAttachment(
        AppModel::getInstance().noteID, NotesDAO::VOICE, record);
}

void NoteView::requestCapture(const QString &word)
{
    m_captureRequests.append(word);
    const QString kind = NoteCapture::requestKind(word);
    // A word that stands for no capture asks for nothing and leaves no listener behind.
    if (kind.isEmpty())
        return;
    CameraActivity &cam = camera();
    // Listening for the one reply; a second request before it comes keeps
    // the one listener.
    m_captureListener
        = cam.addEventListener(CameraEvent::ITEM_CAPTURED, this, &NoteView::onCaptured);
    const QString text = NoteCapture::request(kind, m_totalNoteSize);
    // Picking an existing file works without a camera, so the camera is asked about only for the
    // other kinds.
    if (!NoteCapture::usesCamera(kind)) {
        cam.captureFromAttachment(text);
    } else if (cam.isSupported()) {
        cam.captureFromCamera(text);
    } else {
        // A device without a camera: the tool does nothing.
        cam.removeEventListener(m_captureListener);
        m_captureListener = 0;
    }
}

void NoteView::onCaptured(const CameraEvent &event)
{
    // Removed whatever the outcome, so the next request starts with a fresh listener and one reply
    // is not handled twice.
    if (m_cam && m_captureListener) {
        m_cam->removeEventListener(m_captureListener);
        m_captureListener = 0;
    }
    const NoteCapture::Reply reply = NoteCapture::read(event.data);
    using Outcome = NoteCapture::Reply::Outcome;
    switch (reply.outcome) {
    case Outcome::Ignored:
        return;
    case Outcome::NotCaptured:
        ToastNotification::ShowToastMessage(NoteCapture::NOT_ATTACHED);
        return;
    case Outcome::SizeExceeded:
        // Done deletes whatever the native side may have left of it.
        m_deletedFiles.append(reply.refusedName);
        ToastNotification::ShowToastMessage(NoteCapture::LIMIT_EXCEEDED);
        return;
    case Outcome::Captured:
        break;
    }
    const QString noteID = AppModel::getInstance().noteID;
    if (noteID.isEmpty())
        return;
    // Noted before the rows are stored, so a discard finds the files even when an insert fails.
    for (const QString &name : reply.newFiles)
        m_newFiles.append(name);
    // The reply carries the new total for the note, so the row sizes are not added up again here.
    m_totalNoteSize = reply.totalNoteSize;
    NoteAttachmentDAO dao;
    // One reply can bring several rows, each stored as an item of its own.
    for (const NoteCapture::Row &row : reply.rows) {
        m_xAdded = true;
        NoteAttachmentDAO::AttachmentRecord record;
        record.ItemSize = row.itemSize;
        record.FileName = row.fileName;
        record.OriginalFileName = row.originalFileName;
        dao.insertNoteAttachment(noteID, row.kind, record);
    }
}

void NoteView::mailNote()
{
    ++m_mailRequests;
    Contacts().htmlEmail(NoteMail::mailText(m_nav.noteTitle, m_allNoteItems));
}

CameraActivity &NoteView::camera()
{
    // Made at the first request with this screen as parent, so a note without captures or playback
    // creates none.
    if (!m_cam)
        m_cam = new CameraActivity(this);
    return *m_cam;
}

// --- Items ---

void NoteView::webLink(const OptionDataClass &data)
{
    clearFocus();
    // The mode tells a changed link from a new one; any other mode adds a link.
    if (data.Mode == QLatin1String("SAVE_OLD_WEBLINK")) {
        // Edited under another screen: WebLinkEditReceiver stores it there.
        if (!isActive())
            return;
        // A changed link keeps its place, so the list must not jump to its end.
        m_xAdded = false;
        NoteAttachmentDAO().updateWeblink(
            data.selContextID, data.EvtRemName, data.selContextName, data.acTags);
        return;
    }
    m_xAdded = true;
    NoteAttachmentDAO::AttachmentRecord record;
    // A link has no file and adds nothing to the note's size.
    record.ItemSize = 0;
    record.FileName = data.EvtRemName;
    record.OriginalFileName = data.selContextName;
    record.acTags = data.acTags;
    NoteAttachmentDAO().insertNoteAttachment(
        AppModel::getInstance().noteID, NoteAttachmentDAO::WEBLINK, record);
}

void NoteView::colorChanged(const OptionDataClass &data)
{
    const int color = int(data.noteColor);
    // The header has to hold the new colour too, because save() reads it from there and would
    // write the old one back.
    m_optionHead->setNoteSelColor(color);
    m_optionHead->setNoteColor(QColor::fromRgb(QRgb(color)));
    m_dao->updateNoteColor(data.noteColor, AppModel::getInstance().noteID, false);
}

void NoteView::scrollBy(double delta)
{
    // Only the top is bounded here. At position 30 a delta of -50.7 is cut to -50 and gives -20,
    // which becomes 0.
    m_leftDg->setVerticalPosition(qMax(0, m_leftDg->verticalPosition() + int(delta)));
}

QUrl NoteView::browserUrl(const QString &address)
{
    return WebAddress::browserUrl(address);
}

// Both names pass through mediaNameOf, so they are compared in the same form. The first match
// counts; with none the result is the size of the list (3 for three pictures), which is not a
// valid index.
int NoteView::pictureIndex(const QVariantList &notePics, const QString &fileName)
{
    const QString wanted = MediaFolder::mediaNameOf(fileName);
    for (int i = 0; i < notePics.size(); ++i) {
        const QString name = notePics.at(i).toMap().value(QStringLiteral("FileName")).toString();
        if (MediaFolder::mediaNameOf(name) == wanted)
            return i;
    }
    return int(notePics.size());
}

void NoteView::showItem(const OptionDataClass &data)
{
    const QString &kind = data.Mode;
    // Links and clues are handled ahead of the name check, since an address would not pass as a
    // file name.
    if (kind == QLatin1String("Weblink") || kind == QLatin1String("RECOMMENDATION")) {
        openAddress(data.FileName);
        return;
    }
    // Names come from rows: one plain base name inside its folder, or nothing.
    const QString name = MediaFolder::mediaNameOf(data.FileName);
    if (!MediaFolder::isSafeName(name))
        return;
    if (kind == QLatin1String("PICTURE")) {
        // Sample pictures are looked up in a place of their own and shown singly, not as part of
        // the note's pictures.
        const bool sample = data.Type == QLatin1String("Sample");
        const QVariantList &pics = AppModel::getInstance().notePics;
        QString path = sample ? MediaFolder::samplePath(name) : MediaFolder::find(name);
        // Doubles each slash for the popup: "/a/b.jpg" is handed over as "//a//b.jpg".
        path.replace(QLatin1Char('/'), QLatin1String("//"));
        openPopup(QStringLiteral("PicDisplayPopup"),
            { { QStringLiteral("xPic"), pictureIndex(pics, name) },
                { QStringLiteral("isSinglePicView"), sample },
                { QStringLiteral("picPath"), path } });
        return;
    }
    // The remaining kinds need a file that is really there; with none found the tap does nothing.
    if (MediaFolder::find(name).isEmpty())
        return;
    if (kind == QLatin1String("VIDEO")) {
        camera().playVideo(name);
    } else if (kind == NotesDAO::VOICE) {
        camera().playAudio(name);
    } else if (kind == QLatin1String("FILE")) {
        // The viewer's request is split at "^".
        if (name.contains(QLatin1Char('^')))
            return;
        if (!m_openPdf)
            m_openPdf = new OpenPDF(this);
        m_openPdf->open(OpenPDF::openRequest(name, OpenPDF::FILE));
    }
}

void NoteView::openAddress(const QString &address)
{
    const AppModel &model = AppModel::getInstance();
    // Either kind of connection is enough. The check comes first, so without a network even a bad
    // address gets the network message.
    if (!model.bWIFIConnected && !model.bNetConnected) {
        ToastNotification::ShowToastMessage(NO_NETWORK);
        return;
    }
    const QUrl url = browserUrl(address);
    // An address that browserUrl turns down comes back empty or invalid, and the user is told
    // instead of a browser being opened.
    if (!url.isValid() || url.isEmpty()) {
        ToastNotification::ShowToastMessage(LINK_REFUSED);
        return;
    }
    SystemBrowser::openUrl(url);
}

void NoteView::deleteItem(const OptionDataClass &data)
{
    // Copied out of the event, because the callback below may run after the event is gone.
    const QString kind = data.Mode;
    // For a deletion this field carries the size of the item, not a scroll distance.
    const double size = data.totalScrollSize;
    const QString fileName = data.FileName;
    QPointer<NoteView> self(this);
    // The running total, the deferred file and the toast follow the
    // store's success: a failed delete keeps the item and its file.
    NoteAttachmentDAO().deleteNoteAttachment(
        data.selContextID, data.isSynced, [self, kind, size, fileName] {
            if (!self)
                return;
            self->m_totalNoteSize -= size;
            // The file is only marked here. It goes in onSaved, after the commit, because a
            // cancelled edit brings the item back and needs its file.
            if (isMediaKind(kind))
                self->m_deletedFiles.append(fileName);
            const QString shown = kind == NotesDAO::VOICE ? QStringLiteral("Audio") : kind;
            ToastNotification::ShowToastMessage(shown + QStringLiteral(" has been deleted..."));
        });
}

// Cuts long titles for the dialog. At "LOW" a title of 30 characters becomes its first 21 and
// ".."; elsewhere a title of exactly 25 stays whole and one of 26 is cut.
QString NoteView::deleteHeading(const QString &title, const QString &deviceRes)
{
    const int cut = deviceRes == QLatin1String("LOW") ? 21 : 25;
    QString shown = title.left(cut);
    if (title.size() > cut)
        shown += QStringLiteral("..");
    return QStringLiteral("Delete Note : ") + shown;
}

void NoteView::deleteNote()
{
    const AppModel &model = AppModel::getInstance();
    const QString noteID = model.noteID;
    // Everything but the sync flag is gathered now, and the dialog opens when the store has
    // delivered that flag.
    QVariantMap fields;
    fields.insert(QStringLiteral("labMessage"),
        QStringLiteral("Are you sure you want to delete this note ? "));
    fields.insert(QStringLiteral("labHead"), deleteHeading(m_nav.noteTitle, model.deviceRes));
    fields.insert(QStringLiteral("itemID"), noteID);
    fields.insert(QStringLiteral("itemType"), QString(AlertPopup::NOTE));
    fields.insert(QStringLiteral("noteItemsArr"), m_allNoteItems);
    QPointer<NoteView> self(this);
    // The row's own flag: a synced note is marked deleted, so the deletion
    // reaches the sync.
    m_dao->getNoteSyncFlag(noteID, [self, fields](int isSynced) mutable {
        if (!self)
            return;
        fields.insert(QStringLiteral("isSynced"), isSynced);
        self->openPopup(AlertPopup::NAME, fields);
    });
}

void NoteView::moveToNotebook()
{
    const AppModel &model = AppModel::getInstance();
    QString heading = QStringLiteral("Select Notebook");
    // A note opened without a notebook takes over the one in the model, and m_nav keeps it from
    // then on.
    if (m_nav.notebookID.isEmpty()) {
        if (model.notebookID.isEmpty())
            heading = QStringLiteral("Change Notebook");
        else
            m_nav.notebookID = model.notebookID;
    }
    openPopup(QStringLiteral("ShowNotebookPopup"),
        { { QStringLiteral("mode"), QStringLiteral("NOTEBOOK") },
            { QStringLiteral("strHeading"), heading } });
}

void NoteView::shareNote()
{
    // A registered address counts as signed in; without one the registration popup opens, given
    // the same title.
    const bool signedIn = !AppModel::getInstance().gcmRegisteredEmailID.isEmpty();
    openPopup(signedIn ? QStringLiteral("GCMSharePopup") : QStringLiteral("GCMRegisterPopup"),
        { { QStringLiteral("noteTitle"), m_nav.noteTitle.trimmed() } });
}

void NoteView::exportPdf()
{
    // Tests the plain item list, not the display rows, in which pictures are already grouped.
    if (m_allNoteItems.isEmpty()) {
        ToastNotification::ShowToastMessage(QStringLiteral("Empty note can not be exported..."));
        return;
    }
    openPopup(QStringLiteral("PdfExportPopup"),
        { { QStringLiteral("allNoteItems"), m_allNoteItems },
            { QStringLiteral("txtNoteTitle"), m_nav.noteTitle },
            { QStringLiteral("noteSelColor"), m_optionHead->noteSelColor() } });
}

// --- Clues ---

void NoteView::recommendation()
{
    // The tag list has three states. Unset, it is read and the answer opens the panel; filled, the
    // panel opens at once; set but empty, the user is told there is nothing.
    const AppModel &model = AppModel::getInstance();
    if (!model.strAllRecomTags)
        m_recDAO->getTagsForRecommendations(model.noteID);
    else if (!model.strAllRecomTags->isEmpty())
        openCluePanel();
    else
        ToastNotification::ShowToastMessage(QStringLiteral("No Clue found..."));
}

void NoteView::openCluePanel()
{
    // The event that opens the panel can come more than once, and a panel already showing is kept.
    if (m_clueComp)
        return;
    m_clueComp = UiRegistry::createWidget(CLUE_PANEL);
    m_clueComp->setParent(this);
    m_clueComp->setGeometry(rect());
    // setParent hides a widget, so it has to be shown explicitly afterwards.
    m_clueComp->show();
    m_clueComp->raise();
}

// The timer stops first, so closing the panel also ends an attach run in progress; rows not yet
// reached stay unattached.
void NoteView::unloadClueComp()
{
    if (m_attachTimer)
        m_attachTimer->stop();
    if (m_clueComp) {
        m_clueComp->hide();
        m_clueComp->deleteLater();
    }
    // deleteLater leaves the object alive for a moment. Clearing the pointer lets openCluePanel
    // build a new panel straight away.
    m_clueComp.clear();
}

int NoteView::headerHeight() const
{
    return m_scrHead->height();
}

// Starts a walk over the clue list, one row per timer tick, so the interface can go on working
// between the inserts. Calling it again starts the walk from the first row.
void NoteView::AttachRecommendation()
{
    if (AppModel::getInstance().noteID.contains(QLatin1String("Sample"))) {
        ToastNotification::ShowToastMessage(
            QStringLiteral("\nClue cannot be attached to Sample note\n"));
        return;
    }
    if (!m_attachTimer) {
        m_attachTimer = new QTimer(this);
        m_attachTimer->setInterval(10);
        connect(m_attachTimer, &QTimer::timeout, this, &NoteView::attachStep);
    }
    m_attachRow = 0;
    m_attached = 0;
    m_attachOutcome.emplace(QStringLiteral("\nCool.. Tovra attached the clue to your note\n"));
    m_attachTimer->start();
}

// One call handles one row, and a last call finishes. With three rows of which two are selected,
// three ticks go through the rows and a fourth stops the timer, updates the panel and reloads the
// items.
void NoteView::attachStep()
{
    AppModel &model = AppModel::getInstance();
    const QString selected = QStringLiteral("Selected");
    if (m_attachRow < model.acRecommendations.size()) {
        QVariantMap row = model.acRecommendations.at(m_attachRow).toMap();
        if (row.value(selected).toBool()) {
            ++m_attached;
            // The mark is taken off as the row is handled, so a second run does not attach the
            // same clue again.
            row.insert(selected, false);
            // Rows come out as copies, so the change reaches the model only by writing the whole
            // list back.
            QVariantList rows = model.acRecommendations.items();
            rows[m_attachRow] = row;
            model.acRecommendations = rows;
            // Put in the model before the insert, whose arguments name the note but not the clue.
            model.oRecommendationData = row;
            // A failed insert shows the store's own toast and no success.
            NoteAttachmentDAO().insertNoteRecommendation(
                model.noteID, m_attachOutcome ? m_attachOutcome->onStored() : DataAccess::Then {});
        }
        ++m_attachRow;
        return;
    }
    m_attachTimer->stop();
    // With nothing selected the run ends quietly, without a message or a reload.
    if (m_attached == 0)
        return;
    m_attachRow = 0;
    m_attached = 0;
    if (m_clueComp) {
        if (auto *button
            = m_clueComp->findChild<QWidget *>(QStringLiteral("btnRecommendationAction")))
            button->setEnabled(false);
        // The panel is known here as a plain QWidget, so the method is looked up by name and
        // skipped if the panel lacks it.
        if (m_clueComp->metaObject()->indexOfMethod("showRecommendations()") >= 0)
            QMetaObject::invokeMethod(m_clueComp, "showRecommendations");
    }
    if (m_attachOutcome)
        m_attachOutcome->end();
    m_dao->getNoteItems();
}

// --- Pushed texts ---

void NoteView::onGcmRetrieve(const GCMEvent &event)
{
    onPushText(event.data);
}

void NoteView::onPushText(const QString &text)
{
    const PushRule *rule = nullptr;
    // The order decides between overlapping texts: "GROUP_MESSAGE^7" also contains "MESSAGE", but
    // it meets the group rule first and stops there.
    for (const PushRule &candidate : kPushRules) {
        if (candidate.equals ? text == candidate.text : text.contains(candidate.text)) {
            rule = &candidate;
            break;
        }
    }
    if (!rule)
        return;
    const QStringList fields = text.split(QLatin1Char('^'));
    // Makes the fields.at() calls below stay in range. "MESSAGE^a" splits into two fields where a
    // chat needs three, so it is ignored.
    if (fields.size() < rule->fields)
        return;
    AppModel &model = AppModel::getInstance();
    // Deals with the effects that leave the screen alone. The others fall through to the checks
    // and to the second switch.
    switch (rule->effect) {
    case PushEffect::DropboxLinked:
        ConfigDAO().getDropboxLinkedStatus();
        return;
    case PushEffect::LocationName:
        model.strSelectedLocation = fields.at(1);
        model.isGpsOn = true;
        return;
    case PushEffect::GpsOff:
        model.isGpsOn = false;
        return;
    case PushEffect::Swallow:
        return;
    default:
        break;
    }
    // A note covered by another screen does not navigate from under it.
    if (!isActive())
        return;
    // Sent before the merge and edit checks, so listeners hear it even when the note then stays
    // where it is.
    if (model.hasEventListener(AppModelEvent::UNLOAD_LISTEN_IN))
        model.dispatchEvent(QString(AppModelEvent::UNLOAD_LISTEN_IN));
    if (rule->effect == PushEffect::SharedNotes && model.isMergingShareDB) {
        ToastNotification::ShowToastMessage(AlertPopup::MERGE_RUNNING);
        return;
    }
    // A pushed text must not take the user out of an unsaved edit, so it is refused with a hint to
    // save first.
    if (m_state == EDIT_STATE) {
        ToastNotification::ShowToastMessage(SAVE_FIRST);
        return;
    }
    OptionDataClass data;
    switch (rule->effect) {
    case PushEffect::BuddyRequests:
        data.Mode = QStringLiteral("SHOW_CONTACTS");
        data.Action = QStringLiteral("Buddy Requests");
        leaveFor(kSharedNoteView, data, false);
        break;
    case PushEffect::Chat:
        data.Type = fields.at(1);
        data.Action = fields.at(2);
        leaveFor(kUserChatView, data, false);
        break;
    case PushEffect::SharedNotes:
        data.Mode = QStringLiteral("SHARED_NOTES");
        leaveFor(kSharedNoteView, data, false);
        break;
    case PushEffect::OpenGroup:
        data.Mode = QStringLiteral("GROUP");
        data.Type = fields.at(1);
        data.Option = QStringLiteral("GET_GROUP_INFO");
        data.Action = QStringLiteral("GET_GROUP_INFO");
        // The group chat opens over the note, which stays beneath it; the other targets replace
        // the note.
        leaveFor(kUserChatView, data, true);
        break;
    default:
        break;
    }
}

void NoteView::leaveFor(const QString &screen, const OptionDataClass &data, bool keepNote)
{
    // Looked up before the pop, since afterwards this screen may no longer have the stack among
    // its parents.
    ScreenStack *stack = screenStack();
    if (!stack)
        return;
    if (!keepNote) {
        // Set before the pop, so that a later pop() from this screen cannot remove the screen that
        // took its place.
        m_popped = true;
        stack->popScreen();
    }
    stack->pushScreen(UiRegistry::screen(screen), QVariant::fromValue(data));
}

void NoteView::showItems(const QVariantList &items, double totalSize)
{
    m_allNoteItems = items;
    const QString created = QStringLiteral("CreatedDateTime");
    // A stable sort keeps items with the same creation time in the order the store gave them, so
    // they do not swap places between reloads.
    std::stable_sort(
        m_allNoteItems.begin(), m_allNoteItems.end(), [&](const QVariant &a, const QVariant &b) {
            return a.toMap().value(created).toDateTime() < b.toMap().value(created).toDateTime();
        });
    // The store's total replaces the running one, which ends any drift from estimates such as that
    // in onRecordingEnd.
    m_totalNoteSize = totalSize;
    // Built from the sorted list, so the sort has to come first. The result is for display;
    // mailing and exporting use m_allNoteItems.
    m_leftNoteItems = NotePicRenderer::displayRows(m_allNoteItems);
    rebuildRows();
    m_biLoading->hide();
    AppModel::getInstance().isScreenLoading = false;
    // Used up by one reload, so later refreshes leave the scroll position alone.
    if (m_xAdded) {
        m_xAdded = false;
        // The item just added in sight, at the list's end.
        if (m_leftDg->rowCount() > 1)
            m_leftDg->scrollToEnd();
    }
}

void NoteView::rebuildRows()
{
    m_leftDg->setRows(m_leftNoteItems);
}

QList<ListItemRenderer *> NoteView::itemRows() const
{
    return m_leftDg->builtRows();
}

ListItemRenderer *NoteView::makeRow(const QVariant &row, QWidget *parent)
{
    // Checked first, because a picture row is a list and has no kind to read.
    if (isPicturePair(row))
        return new NotePicRenderer(parent);
    const QString kind = row.toMap().value(kType).toString();
    if (kind == NotesDAO::QUICK_NOTE)
        return new QuickNoteTitleRenderer(parent);
    static const QStringList mediaCards { QStringLiteral("VOICE"), QStringLiteral("FILE"),
        QStringLiteral("Weblink"), QStringLiteral("RECOMMENDATION") };
    if (mediaCards.contains(kind))
        return new MultimediaItemRenderer(parent);
    if (kind == NotesDAO::TODO_KIND)
        return new ToDoListRenderer(parent);
    // The remaining kinds share this renderer, so an unknown kind is drawn as an event or reminder
    // too.
    return new EventReminderItemRenderer(parent);
}

// Switches the headers and remembers the state, but does not touch bNoteEditable; callers have to
// change that flag alongside it.
void NoteView::setState(const QString &state)
{
    m_state = state;
    m_scrHead->setCurrentState(state);
    m_optionHead->setCurrentState(state);
}

void NoteView::onBackClicked()
{
    // The back key first closes an open menu, and it takes another press to leave the note.
    if (m_attachDdMenu->isOpen() || m_cnDdMenu->isOpen()) {
        m_attachDdMenu->close();
        m_cnDdMenu->close();
        return;
    }
    clearFocus();
    if (m_state == EDIT_STATE)
        onCancelPress();
    else
        pop();
}

void NoteView::onEditClicked()
{
    // Set before the redraw, so the cards are drawn for an editable note.
    AppModel::getInstance().bNoteEditable = true;
    setState(EDIT_STATE);
    // Every card drawn again in its editable form.
    if (!m_leftNoteItems.isEmpty())
        m_leftDg->redrawAll();
    // Opens the edit in the store. It ends with the commit after save() or with the rollback in
    // discard() or onCancelPress().
    m_dao->beginConnection();
}

void NoteView::onDoneClicked()
{
    if (m_state == EDIT_STATE)
        save(false);
}

void NoteView::save(bool fromDialog)
{
    // A quick text still being typed stores itself as it loses the focus,
    // while the note is editable: ahead of the commit, inside the edit.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // An inline editor still open is closed without storing its entry.
    removeEditor();
    if (m_nav.noteTitle.isEmpty())
        m_nav.noteTitle = autoTitle(m_leftNoteItems);
    // Tells onSaved and onSaveFailed that the answer belongs to this screen; both ignore one that
    // was not asked for.
    m_saving = true;
    // Once leaving has been asked for it stays so: a Done that follows the dialog's Save does not
    // cancel it.
    m_popAfterSave = m_popAfterSave || fromDialog;
    NoteEventClass values;
    // A title of blanks is not empty, so it gets no automatic title above. Trimmed it is "", and
    // NO_TITLE is stored.
    const QString title = m_nav.noteTitle.trimmed();
    values.noteTitle = title.isEmpty() ? QString(NO_TITLE) : title;
    values.noteColor = m_optionHead->noteSelColor();
    // The store commits once the update is written and then tells the
    // screen; the rest of the save follows that answer (onSaved).
    m_dao->updateNote(AppModel::getInstance().noteID, values,
        [screen = QPointer<NoteView>(this)](bool editLost) {
            if (screen)
                screen->onSaveFailed(editLost);
        });
}

// The store has toasted why. An edit still open stays on screen for another
// try; one SQLite took back is gone from the store, so the screen leaves it
// as a discard does.
void NoteView::onSaveFailed(bool editLost)
{
    // Tests and clears the flag in one step, so a second report of the same failure does nothing.
    if (!std::exchange(m_saving, false))
        return;
    // Otherwise the next Done would leave the screen because of the failed attempt.
    m_popAfterSave = false;
    if (editLost)
        leaveDroppedEdit();
}

void NoteView::onSaved()
{
    // The save event is broadcast, so an answer to another screen's save can arrive here as well.
    if (!m_saving)
        return;
    m_saving = false;
    AppModel &model = AppModel::getInstance();
    model.bNoteEditable = false;
    setState(VIEW_STATE);
    clearFocus();
    // A new note is stored from here on: another edit on this screen is one
    // of a stored note (its Cancel asks, its Discard keeps the note).
    if (m_nav.noteID.isEmpty())
        m_nav.noteID = model.noteID;
    // The cards lose their edit marks.
    if (!m_popAfterSave && !m_leftNoteItems.isEmpty())
        m_leftDg->redrawAll();
    QList<TagClass> tags;
    for (const QString &word : tagWords(m_nav.noteTitle, model.acStopWords.items())) {
        TagClass tag;
        tag.TagDescription = word;
        tag.ContextualTrait = TagClass::EXTRACTED_TRAIT;
        tags.append(tag);
    }
    AlertManager().getAlerts();
    // The commit is done and no rollback can bring the items back, so their files may go now.
    m_deletedFiles.deleteFiles();
    // Drops only the names. The files belong to the stored note from here on, and a later discard
    // must not delete them.
    m_newFiles.clear();
    TagDAO().deleteTagReference(model.noteID, NOTES_KIND, tags);
    if (m_popAfterSave)
        pop();
}

void NoteView::onCancelPress()
{
    if (m_state != EDIT_STATE)
        return;
    // Two cases leave without a question: a new note with no rows, and a note whose single row is
    // a quick text still holding its placeholder. The second also applies to a stored note.
    const bool nothingToKeep = (m_nav.noteID.isEmpty() && m_leftNoteItems.isEmpty())
        || (m_leftNoteItems.size() == 1 && !isPicturePair(m_leftNoteItems.first())
            && m_leftNoteItems.first().toMap().value(kTitle).toString()
                == NotesDAO::QUICK_TEXT_PLACEHOLDER);
    if (nothingToKeep) {
        AppModel::getInstance().bNoteEditable = false;
        m_dao->rollbackConnection();
        // An item deleted in the edit left the device at once; the rollback
        // brings it back, and its alarm with this refresh.
        AlertManager().getAlerts();
        // Files added in the edit are removed. Those marked for deletion are only forgotten, since
        // the rollback has restored the items that use them.
        m_newFiles.deleteFiles();
        m_deletedFiles.clear();
        pop();
        return;
    }
    // Unfinished input is dealt with before the general question, so the user is not asked about
    // the note while a recording or an editor is still open.
    if (m_recorderShown) {
        ToastNotification::ShowToastMessage(QStringLiteral("Please save or cancel the audio..."));
        return;
    }
    // The editor is known here as a plain QWidget, so its title is read as a property. A blank
    // title counts as nothing entered and does not hold the user up.
    if (m_addEvtRem && !m_addEvtRem->property("title").toString().trimmed().isEmpty()) {
        ToastNotification::ShowToastMessage(m_componentType == QLatin1String("Event")
                ? QStringLiteral("Please save or cancel the event...")
                : QStringLiteral("Please save or cancel the reminder..."));
        return;
    }
    // A list with entries but no title still counts as unfinished work.
    if (m_addTodo
        && (!m_addTodo->property("title").toString().trimmed().isEmpty()
            || m_addTodo->property("itemCount").toInt() > 0)) {
        ToastNotification::ShowToastMessage(
            QStringLiteral("Please save or cancel the Todo List..."));
        return;
    }
    QVariantMap fields;
    fields.insert(QStringLiteral("itemType"), QString());
    fields.insert(QStringLiteral("labMessage"), QString(UNSAVED_QUESTION));
    // Nothing is decided here. The answer comes back as an event, and onTovraEvent then calls
    // save(true) or discard().
    if (Popup *popup = UiRegistry::createPopup(AlertPopup::NAME, fields))
        popup->open(this, true);
}

// The rollback comes first, because leaveDroppedEdit deletes files and reads the alarms on the
// basis of what is stored afterwards.
void NoteView::discard()
{
    m_dao->rollbackConnection();
    if (m_nav.noteID.isEmpty()) {
        ToastNotification::ShowToastMessage(NOTE_DISCARDED);
    } else {
        setState(VIEW_STATE);
        clearFocus();
        ToastNotification::ShowToastMessage(CHANGES_DISCARDED);
    }
    leaveDroppedEdit();
}

// The edit is not in the store: the files it added go, the ones it removed
// stay theirs, and the alarms are read again from what is stored.
void NoteView::leaveDroppedEdit()
{
    AppModel::getInstance().bNoteEditable = false;
    m_newFiles.deleteFiles();
    m_deletedFiles.clear();
    // Makes a save answer that arrives late be ignored.
    m_saving = false;
    AlertManager().getAlerts();
    pop();
}

// Searches upwards from the parent at each call. A screen that is not inside a stack gets null,
// which the callers test for.
ScreenStack *NoteView::screenStack() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *stack = qobject_cast<ScreenStack *>(w))
            return stack;
    return nullptr;
}

// Acts once, and only while this is the top screen; otherwise popScreen would remove another one.
void NoteView::pop()
{
    if (m_popped)
        return;
    ScreenStack *stack = screenStack();
    if (stack && stack->activeScreen() == this) {
        m_popped = true;
        stack->popScreen();
    }
}

void NoteView::clearFocus()
{
    if (Stage *stage = Stage::current())
        stage->clearKeyboardFocus();
}

// Takes the title from the first row that can give one. Blank or untouched quick texts are passed
// over, but the other kinds answer at once, even with an empty string, which save() then turns
// into NO_TITLE.
QString NoteView::autoTitle(const QVariantList &displayRows)
{
    for (const QVariant &entry : displayRows) {
        if (isPicturePair(entry)) {
            const QVariantList pair = entry.toList();
            // A picture row is titled after its first picture.
            return pair.isEmpty()
                ? QString(UNTITLED)
                : firstOf(pair.first().toMap(), { "AttachmentTitle", "OriginalFileName" });
        }
        const QVariantMap row = entry.toMap();
        const QString kind = row.value(kType).toString();
        if (kind == NotesDAO::QUICK_NOTE) {
            const QString text = row.value(kTitle).toString();
            const QString trimmed = text.trimmed();
            if (trimmed.isEmpty() || trimmed == NotesDAO::QUICK_TEXT_PLACEHOLDER)
                continue;
            static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
            // The cut comes before the replacement, and a run of line breaks becomes two spaces,
            // so the result can exceed TITLE_LENGTH: "a\nb" has three characters and gives "a  b"
            // with four.
            return text.left(TITLE_LENGTH).replace(lineBreaks, QStringLiteral("  "));
        }
        if (kind == QLatin1String("Reminder") || kind == QLatin1String("Event"))
            return field(row, "EventReminderTitle");
        if (kind == NotesDAO::TODO_KIND)
            return field(row, "TodoTitle");
        if (kind == QLatin1String("Weblink"))
            return firstOf(row, { "FileName", "OriginalFileName" });
        if (kind == QLatin1String("FILE") || kind == NotesDAO::VOICE)
            return firstOf(row, { "AttachmentTitle", "OriginalFileName", "FileName" });
        return UNTITLED;
    }
    return UNTITLED;
}

// Returns the words found in the title, then the names of today's weekday and month, so even a
// title made of stop words leaves two tags.
QStringList NoteView::tagWords(const QString &title, const QStringList &stopWords)
{
    TringsClass words;
    words.Activity = title;
    QStringList out = words.DecodeString(stopWords);
    const QDate today = Clock::now().date();
    // Qt counts months from 1 and GetFullMonthName is given an index from 0: March is 3 and is
    // passed as 2.
    out << DateClass::GetWeekDay(DateClass::weekDayIndex(today))
        << DateClass::GetFullMonthName(today.month() - 1);
    return out;
}
