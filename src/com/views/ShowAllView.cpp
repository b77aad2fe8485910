#include "com/views/ShowAllView.h"

#include "com/components/ScreenHeader.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/NavigationDropdownMenu.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/PicDisplayPopup.h"
#include "com/components/renderers/MonthRowPager.h"
#include "com/components/renderers/NoteScrollRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/EventReminderDAO.h"
#include "com/model/DataModel/NewNotesDAO.h"
#include "com/model/DataModel/NoteAttachmentDAO.h"
#include "com/model/DataModel/NotebookDAO.h"
#include "com/model/DataModel/TodoListDAO.h"
#include "com/utils/MediaFolder.h"
#include "com/utils/WebAddress.h"
#include "com/vemtik/nativeExtension/Android/CameraActivity.h"
#include "com/vemtik/nativeExtension/Android/OpenPDF.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "com/views/StoredItemOpener.h"
#include "storage/StorageLocations.h"
#include "ui/ListRenderer.h"
#include "ui/SystemBrowser.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <optional>

namespace {

using L = QLatin1StringView;

// Searched from the top on the first field, so a second row with the same Mode would not be
// reached. The screen's word and the answer's word can differ: SHOW_ALL_AUDIO accepts
// GET_ALL_VOICE. A new row also needs a branch in listingOf, or its query ends in queryFailed at
// once.
constexpr ShowAllView::ModeInfo kModes[] {
    { L("SHOW_ALL_NOTE"), L("AllNotes"), L("Notes"), L("GET_ALL_NOTES"), L("CREATE_NOTE"),
        L("NOTE") },
    { L("SHOW_ALL_PICTURE"), L("Pictures"), L("Pictures"), L("GET_ALL_PICTURE"),
        L("QUICK_ADD_PICTURE"), L("PICTURE") },
    { L("SHOW_ALL_AUDIO"), L("Audio"), L("Audio"), L("GET_ALL_VOICE"), L("QUICK_ADD_AUDIO"),
        L("AUDIO") },
    { L("SHOW_ALL_VIDEO"), L("Video"), L("Video"), L("GET_ALL_VIDEO"), L("QUICK_ADD_VIDEO"),
        L("VIDEO") },
    { L("SHOW_ALL_EVENT"), L("Events"), L("Events"), L("GET_ALL_EVENT"), L("QUICK_ADD_EVENT"),
        L("EVENT") },
    { L("SHOW_ALL_REMINDER"), L("Reminders"), L("Reminders"), L("GET_ALL_REMINDER"),
        L("QUICK_ADD_REMINDER"), L("REMINDER") },
    { L("SHOW_ALL_TODO"), L("Todo Lists"), L("Todo Lists"), L("GET_ALL_TODO"), L("QUICK_ADD_TODO"),
        L("TODO") },
    { L("SHOW_RECOMMENDATION"), L("Clues"), L("Clues"), L("GET_ALL_RECOMMENDATION"),
        L("CREATE_NOTE"), L("NOTE") },
    { L("SHOW_NOTEBOOKS_CONTENT"), L("InsideNotebook"), L(), L("GET_ALL_NOTES_OF_NOTEBOOK"),
        L("CREATE_NOTE"), L("NOTE") },
};

// The delete dialog of one item kind.
struct DeleteKind
{
    // Compared exactly, case included, with the Mode of the delete message. It is left empty in
    // kQuickText, which is reached by falling through and not by comparison.
    L mode;
    L message;
    L head; // followed by the item's name, except for a clue
    // Becomes the popup's itemType, and also decides in DeleteAttachmentItem_Handler which field
    // the item's name is taken from.
    L dialogKind;
    bool isFile; // the stored file goes too
};

// The words are those the item messages carry, not the screen Modes: a recording is "VOICE" here,
// and "Weblink" is in mixed case. A spelling that differs gets the quick text dialog.
constexpr DeleteKind kDeleteKinds[] {
    { L("PICTURE"), L("Are you sure you want to delete the picture ? "), L("Delete Picture : "),
        AlertPopup::PICTURE, true },
    { L("VOICE"), L("Are you sure you want to delete the audio ? "), L("Delete Audio : "),
        AlertPopup::AUDIO, true },
    { L("VIDEO"), L("Are you sure you want to delete the video ? "), L("Delete Video : "),
        AlertPopup::VIDEO, true },
    { L("FILE"), L("Are you sure you want to delete the file ? "), L("Delete File : "),
        AlertPopup::FILE_ITEM, true },
    { L("Weblink"), L("Are you sure you want to delete the weblink ? "), L("Delete Weblink : "),
        AlertPopup::WEBLINK, false },
    { L("RECOMMENDATION"), L("Are you sure you want to delete this clue ? "), L("Delete Clue : "),
        AlertPopup::RECOMMENDATION, false },
};

// Any other kind is a quick text.
constexpr DeleteKind kQuickText { L(), L("Are you sure you want to delete the quick text ? "),
    L("Delete Quick Text : "), AlertPopup::NOTE_ATTACHMENT, false };

// Always finds an entry, so callers need no null check. The reference is to a constant table and
// stays valid for the whole run.
const DeleteKind &deleteKindOf(const QString &mode)
{
    for (const DeleteKind &k : kDeleteKinds)
        if (mode == k.mode)
            return k;
    return kQuickText;
}

// Show-all screens built whose first answer is not in yet.
int &awaitingScreens()
{
    // Each screen adds one when built and takes it back once in stopAwaiting. If screen B replaces
    // screen A before A's answer, the count goes 1, 2, then 1 when A leaves, so A does not clear
    // the loading flag B still relies on.
    static int count = 0;
    return count;
}

// The month list of a Mode; none for a Mode of no list.
std::optional<MonthPaging::Listing> listingOf(const QString &mode, const QString &notebook)
{
    if (mode == L("SHOW_ALL_NOTE"))
        return NewNotesDAO::listing();
    if (mode == L("SHOW_ALL_PICTURE"))
        return NoteAttachmentDAO::listing(QStringLiteral("PICTURE"));
    // Recordings are listed under "VOICE", the same word the delete table uses.
    if (mode == L("SHOW_ALL_AUDIO"))
        return NoteAttachmentDAO::listing(QStringLiteral("VOICE"));
    if (mode == L("SHOW_ALL_VIDEO"))
        return NoteAttachmentDAO::listing(QStringLiteral("VIDEO"));
    if (mode == L("SHOW_ALL_EVENT"))
        return EventReminderDAO::listing(QStringLiteral("Event"));
    if (mode == L("SHOW_ALL_REMINDER"))
        return EventReminderDAO::listing(QStringLiteral("Reminder"));
    if (mode == L("SHOW_ALL_TODO"))
        return TodoListDAO::listing();
    if (mode == L("SHOW_RECOMMENDATION"))
        return NoteAttachmentDAO::recommendationListing();
    // The only Mode that uses the notebook argument; the others ignore it.
    if (mode == L("SHOW_NOTEBOOKS_CONTENT"))
        return NotebookDAO::listing(notebook);
    return std::nullopt;
}

} // namespace

// The result points into the constant table and may be kept, but must be tested first: until
// onDataChanged has run, m_mode is empty and no row matches.
const ShowAllView::ModeInfo *ShowAllView::modeInfo(const QString &mode)
{
    for (const ModeInfo &m : kModes)
        if (mode == m.mode)
            return &m;
    return nullptr;
}

ShowAllView::ShowAllView(QWidget *parent)
    : BrowseScreen(*BrowseFrameSettings::of(NAME), parent)
    , m_dg(new ListRenderer(Qt::Vertical, this))
{
    m_opener = new StoredItemOpener(this);
    ++awaitingScreens();
    setStyleSheet(QStringLiteral("ShowAllView { background: #FFFFFF; }"));
    m_dg->setObjectName(QStringLiteral("dg"));
    m_dg->setFrameShape(QFrame::NoFrame);
    m_dg->setItemExtent(NoteScrollRenderer::rowHeightFor(AppModel::getInstance().deviceRes));
    m_dg->setItemRenderer(NoteScrollRenderer::markedRowsFor(m_dg));
    column()->addWidget(m_dg, 1);
    // A page request left open elsewhere would keep these month rows from
    // paging.
    AppModel::getInstance().loadingData = false;
    childrenBuilt();
}

ShowAllView::~ShowAllView()
{
    AppModel::getInstance().acMonthWiseData.unobserve(this);
    m_dg->setList(nullptr);
    leaveUnanswered();
}

void ShowAllView::registerWithUi()
{
    // The factory passes no Mode; that arrives later as the screen's data.
    UiRegistry::registerScreen(NAME, [] { return new ShowAllView; });
}

QString ShowAllView::cutName(const QString &name)
{
    // A name of exactly 25 characters stays whole; one of 26 becomes its first 25 plus "...", 28
    // in all.
    if (name.size() <= NAME_MAX_LENGTH)
        return name;
    return name.left(NAME_MAX_LENGTH) + QStringLiteral("...");
}

QUrl ShowAllView::browserUrl(const QString &address)
{
    // The same rule StoredItemOpener::openAddress applies, so both agree on which addresses can be
    // opened.
    return WebAddress::browserUrl(address);
}

void ShowAllView::onDataChanged()
{
    const QVariant pushed = data();
    if (pushed.metaType() == QMetaType::fromType<OptionDataClass>()) {
        const auto option = pushed.value<OptionDataClass>();
        m_mode = option.Mode;
        m_selContextID = option.selContextID;
        m_selContextName = option.selContextName;
    } else {
        const QVariantMap map = pushed.toMap();
        m_mode = map.value(QStringLiteral("Mode")).toString();
        m_selContextID = map.value(QStringLiteral("selContextID")).toString();
        m_selContextName = map.value(QStringLiteral("selContextName")).toString();
    }
    fitRowsToTiles();
    // Before the header is first shown: it builds its title and buttons then.
    if (const ModeInfo *info = modeInfo(m_mode)) {
        if (ScreenHeader *head = scrHead())
            head->screenName = info->headerName;
        if (NavigationDropdownMenu *menu = navigationDdMenu(); menu && !info->menuName.isEmpty())
            menu->screenName = info->menuName;
    }
}

void ShowAllView::runFirstQuery()
{
    // Stays up until showAnswer or queryFailed hides it, and is raised because the list would
    // otherwise cover it.
    hgLoading()->show();
    hgLoading()->raise();
    runQuery();
}

// Unlike the first query, this one does not put up the busy indicator.
void ShowAllView::runListQuery()
{
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    runQuery();
}

void ShowAllView::runQuery()
{
    std::optional<MonthPaging::Listing> listing = listingOf(m_mode, m_selContextID);
    if (!listing) {
        // Nothing will answer.
        queryFailed();
        return;
    }
    // The failure callback may run after the screen is destroyed. The guarded pointer is null by
    // then, where a plain captured pointer would dangle.
    const QPointer<ShowAllView> self(this);
    listing->failed = [self] {
        if (self)
            self->queryFailed();
    };
    // Only failure comes back through the callback. Success arrives as a screen message that
    // isOwnAnswer has to accept.
    MonthPaging::requestMonths(*listing);
}

bool ShowAllView::isOwnAnswer(const OptionDataClass &data) const
{
    const ModeInfo *info = modeInfo(m_mode);
    if (!info || data.Mode != info->answerMode)
        return false;
    // All notebooks share one answer Mode, so the ID tells them apart: with notebook 7 open, a
    // late answer for notebook 3 is refused.
    return m_mode != L("SHOW_NOTEBOOKS_CONTENT") || data.selContextID == m_selContextID;
}

void ShowAllView::onScreenMessage(const OptionDataClass &data)
{
    // The answer is recognised by its Mode and the item requests by their Action. A message that
    // fits neither is dropped.
    if (isOwnAnswer(data)) {
        showAnswer(data);
    } else if (data.Action == L("SHOW_ATTACHMENT_ITEM")) {
        ShowAttachmentItem_Handler(data);
    } else if (data.Action == L("DELETE_ATTACHMENT_ITEM")
        || data.Action == L("DELETE_RECOMMENDATION")) {
        DeleteAttachmentItem_Handler(data);
    }
}

void ShowAllView::showAnswer(const OptionDataClass &data)
{
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    m_resultArr = data.resultArr;
    AppModel &model = AppModel::getInstance();
    // An empty answer empties the list too: a refresh may find nothing left.
    MonthRowPager::replaceMonths(model.acMonthWiseData, m_resultArr);
    if (!m_listBound) {
        m_listBound = true;
        measureMonths({});
        // The months' pages arrive into the list; a taller card among them
        // makes the rows taller.
        model.acMonthWiseData.observe(
            this, [this](const ListChange &change) { measureMonths(change); });
        m_dg->setList(&model.acMonthWiseData);
    }
    hgLoading()->hide();
    stopAwaiting();
    model.isScreenLoading = false;
}

// Ends the wait as an answer would, but does not touch the rows, so a failed refresh does not
// empty the list here.
void ShowAllView::queryFailed()
{
    hgLoading()->hide();
    stopAwaiting();
    AppModel::getInstance().isScreenLoading = false;
}

void ShowAllView::stopAwaiting()
{
    // Later answers and failures come through here too. Without this check they would push the
    // shared count below zero, and the test for zero in leaveUnanswered would no longer hold.
    if (!m_awaiting)
        return;
    m_awaiting = false;
    --awaitingScreens();
}

bool ShowAllView::hasListRows() const
{
    // The model's list is shared, so rows in it count as this screen's only once it has been
    // bound.
    return m_listBound && !AppModel::getInstance().acMonthWiseData.isEmpty();
}

void ShowAllView::onLeaving()
{
    AppModel::getInstance().acMonthWiseData.unobserve(this);
    m_dg->setList(nullptr);
    m_listBound = false;
    leaveUnanswered();
}

void ShowAllView::leaveUnanswered()
{
    if (!m_awaiting)
        return;
    // Counted out before the check is queued, so that the check sees only the other screens.
    stopAwaiting();
    // Going before its answer, the screen must not leave the back key
    // refused; a show-all screen pushed in its place keeps the flag set.
    QMetaObject::invokeMethod(
        qApp,
        [] {
            // Read when the event loop gets here, not when the call was queued, so a replacement
            // built in the meantime has already counted itself in. The lambda captures nothing and
            // hangs on qApp, so it still runs when this screen is gone.
            if (awaitingScreens() == 0)
                AppModel::getInstance().isScreenLoading = false;
        },
        Qt::QueuedConnection);
}

void ShowAllView::fitRowsToTiles()
{
    // Every month of the list holds tiles of the list's kind.
    using Kind = NoteScrollRenderer::Kind;
    Kind kind = Kind::EventsReminders;
    if (m_mode == L("SHOW_ALL_NOTE") || m_mode == L("SHOW_NOTEBOOKS_CONTENT"))
        kind = Kind::Notes;
    else if (m_mode == L("SHOW_ALL_PICTURE") || m_mode == L("SHOW_ALL_VIDEO"))
        kind = Kind::Pictures;
    else if (m_mode == L("SHOW_ALL_TODO"))
        kind = Kind::Todos;
    const int extent = qMax(
        NoteScrollRenderer::rowHeightFor(AppModel::getInstance().deviceRes, kind), m_tallestMonth);
    if (extent != m_dg->itemExtent())
        m_dg->setItemExtent(extent);
}

void ShowAllView::measureMonths(const ListChange &change)
{
    if (m_mode != L("SHOW_ALL_TODO"))
        return;
    using Kind = ListChange::Kind;
    const QList<QVariant> &months = AppModel::getInstance().acMonthWiseData.items();
    const QString &deviceRes = AppModel::getInstance().deviceRes;
    constexpr auto todos = NoteScrollRenderer::Kind::Todos;
    if (change.kind == Kind::Replaced || change.kind == Kind::Inserted) {
        // A page appended to a month, or a month added: only those are new.
        m_tallestMonth = qMax(m_tallestMonth,
            NoteScrollRenderer::tallestRowHeight(
                deviceRes, todos, months.mid(change.index, change.count), this));
    } else {
        m_tallestMonth = NoteScrollRenderer::tallestRowHeight(deviceRes, todos, months, this);
    }
    fitRowsToTiles();
}

void ShowAllView::resizeEvent(QResizeEvent *event)
{
    BrowseScreen::resizeEvent(event);
    // A turned stage gives picture and to-do tiles another size, and to-do
    // cards of another width another height.
    if (m_listBound && event->size().width() != event->oldSize().width())
        measureMonths({});
    fitRowsToTiles();
    BusyIndicator *busy = hgLoading();
    const int side = qMax(32, qMin(width(), height()) / 8);
    busy->setSide(side);
    busy->move((width() - side) / 2, (height() - side) / 2);
}

void ShowAllView::onDoneOption()
{
    if (const ModeInfo *info = modeInfo(m_mode))
        newNote(info->addAction, info->addType);
}

// Creates a plain note whatever the list shows, while onDoneOption follows the Mode: on the
// picture list that one sends QUICK_ADD_PICTURE.
void ShowAllView::onNewNoteOption()
{
    newNote(QStringLiteral("CREATE_NOTE"), QStringLiteral("NOTE"));
}

void ShowAllView::newNote(const QString &action, const QString &type)
{
    // Reset first, so that a notebook or other field left from an earlier note does not travel
    // along.
    noteNavDataObj = {};
    noteNavDataObj.Action = action;
    noteNavDataObj.Type = type;
    noteNavDataObj.noteID = QString();
    // A note made on a notebook's list goes into that notebook.
    if (!m_selContextID.isEmpty()) {
        noteNavDataObj.notebookID = m_selContextID;
        noteNavDataObj.notebookName = m_selContextName;
    }
    navigateToNoteView_Handler(noteNavDataObj);
}

void ShowAllView::ShowAttachmentItem_Handler(const OptionDataClass &data)
{
    const QString &kind = data.Mode;
    if (kind == L("Weblink") || kind == L("RECOMMENDATION")) {
        // For these two kinds FileName holds an address, not a file's name.
        m_opener->openAddress(data.FileName);
        return;
    }
    m_opener->show(kind, data.FileName, data.Type == L("Sample"));
}

// Only asks the question; nothing is deleted here. The popup is handed the kind, ID, sync mark and
// file name of the item.
void ShowAllView::DeleteAttachmentItem_Handler(const OptionDataClass &data)
{
    if (!isActive())
        return;
    const DeleteKind &kind = deleteKindOf(data.Mode);
    // Stays empty for kinds without a stored file. The name below stays empty for a clue, whose
    // head shows none.
    QString fileName;
    QString name;
    if (kind.isFile) {
        fileName = MediaFolder::mediaNameOf(data.FileName);
        // Nothing of an unsafe stored name is deleted.
        if (!MediaFolder::isSafeName(fileName))
            return;
        // A title given to the item is preferred to its stored file name.
        name = data.EvtRemName.isEmpty() ? data.FileName : data.EvtRemName;
    } else if (kind.dialogKind == AlertPopup::WEBLINK) {
        name = data.FileName;
    } else if (kind.dialogKind == AlertPopup::NOTE_ATTACHMENT) {
        name = data.EvtRemName;
    }
    auto *alert = new AlertPopup;
    alert->open(this, true);
    alert->labMessage()->setText(kind.message);
    // Only the displayed name is shortened; alert->fileName below gets the full one. A picture
    // name of 30 characters shows as "Delete Picture : ", its first 25 characters and "...".
    alert->labHead()->setText(kind.dialogKind == AlertPopup::RECOMMENDATION
            ? QString(kind.head)
            : QString(kind.head) + cutName(name));
    alert->itemType = kind.dialogKind;
    alert->itemID = data.selContextID;
    alert->isSynced = data.isSynced;
    alert->fileName = fileName;
}
