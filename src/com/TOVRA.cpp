#include "com/TOVRA.h"

#include "com/components/HomeScreenHeader.h"
#include "com/components/controls/AddEventReminder.h"
#include "com/components/controls/AddTodoList.h"
#include "com/components/controls/context/ClueComponent.h"
#include "com/components/popups/AddWebLinkPopup.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/AttachCommentPopup.h"
#include "com/components/popups/ErrorPopup.h"
#include "com/components/popups/GCM_Share/AddContactsPopUp.h"
#include "com/components/popups/GCM_Share/AddInviteUserPopup.h"
#include "com/components/popups/GCM_Share/AttachChatItemPopup.h"
#include "com/components/popups/GCM_Share/DownloadingServerFilesPopup.h"
#include "com/components/popups/GCM_Share/DownloadingSharedNotePopup.h"
#include "com/components/popups/GCM_Share/FindUserPopup.h"
#include "com/components/popups/GCM_Share/GCM_Register_SharePopup.h"
#include "com/components/popups/GCM_Share/NoteShareSend.h"
#include "com/components/popups/GCM_Share/ShareNotePopup.h"
#include "com/components/popups/GCM_Share/TakeMorePopup.h"
#include "com/components/popups/InputPopup.h"
#include "com/components/popups/ItemOptionPopup.h"
#include "com/components/popups/LocationPopup.h"
#include "com/components/popups/PicDisplayPopup.h"
#include "com/components/popups/RatingPopup.h"
#include "com/components/popups/ShowNotebookPopup.h"
#include "com/components/popups/Sync.h"
#include "com/components/popups/SyncPopupName.h"
#include "com/components/popups/TodoSuggestions.h"
#include "com/components/popups/WebLinkEditReceiver.h"
#include "com/components/popups/calendar/QuickCalendar.h"
#include "com/components/popups/calendar/TimeChartPopup.h"
#include "com/components/popups/context/TagsDeletePopup.h"
#include "com/components/popups/edit/EventReminderPopup.h"
#include "com/components/popups/edit/TodoPopup.h"
#include "com/components/popups/group/AddUserToGroupPopup.h"
#include "com/components/popups/note/ColorPopup.h"
#include "com/components/popups/note/PdfExportPopup.h"
#include "com/components/popups/profile/EditProfileInfoPopup.h"
#include "com/components/popups/recurrence/RecurrencePopups.h"
#include "com/components/popups/search/SearchColorPopup.h"
#include "com/components/popups/search/SearchOptionsPopup.h"
#include "com/components/popups/voice/ListenInSearchPopup.h"
#include "com/components/popups/voice/SelectNotePopup.h"
#include "com/components/renderers/MultimediaItemRenderer.h"
#include "com/components/renderers/NotebookRenderer.h"
#include "com/components/renderers/TagScrollRenderer.h"
#include "com/components/renderers/home/RecentItemsRenderer.h"
#include "com/components/renderers/noteItems/PictureItemRenderer.h"
#include "com/components/renderers/voice/VoiceCommandRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/DatabaseDAO.h"
#include "com/model/DataModel/Manager/AlarmHandOff.h"
#include "com/model/DataModel/Manager/AlertManager.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/DataModel/Manager/DatabaseManager.h"
#include "com/model/DataModel/NoteShareHistory.h"
#include "com/model/DataModel/Search/NewSearchDAO.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/CardIconModel.h"
#include "com/model/icon/DDIconModel.h"
#include "com/model/icon/HeaderIconModel.h"
#include "com/model/icon/IconCatalogue.h"
#include "com/model/icon/IconModel.h"
#include "com/utils/DateUtils.h"
#include "com/utils/share/MergeSharedDatabase.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "com/vemtik/nativeExtension/Android/VoiceInput.h"
#include "com/views/BroadcastListView.h"
#include "com/views/ContextClueView.h"
#include "com/views/DayWeekView.h"
#include "com/views/GroupInfoView.h"
#include "com/views/Homescreen.h"
#include "com/views/LocationsView.h"
#include "com/views/NoteView.h"
#include "com/views/NotebookContextView.h"
#include "com/views/SearchResultsView.h"
#include "com/views/SharedNoteView.h"
#include "com/views/ShowAllView.h"
#include "com/views/UserChatView.h"
#include "com/views/profile/ProfileView.h"
#include "network/NetworkChangeNotice.h"
#include "storage/StorageLocations.h"
#include "thread/ThreadPlacement.h"
#include "ui/AfterFirstPaint.h"
#include "ui/FirstPaintProbe.h"
#include "ui/KeyDownEvent.h"
#include "ui/NextPaint.h"
#include "ui/Popup.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <functional>
#include <latch>
#include <utility>

namespace {

// Indexes into m_ran, in the order start() goes through the steps; m_ran needs a slot for each
// value.
enum Moment { Preinitialize, Initialize, AddedToStage, CreationComplete };

// The line feed some keyboards report for enter, besides 13.
constexpr int LineFeedKey = 10;

// Names the pop-ups that back may not close. handleBack() asks this of the topmost pop-up only,
// and still uses up the key press when the answer is yes.
bool isBackProof(const QString &popupName)
{
    return popupName == QLatin1String(SYNC_POPUP_NAME) || popupName == TOVRA::RATING_POPUP
        || popupName == TOVRA::GCM_REGISTER_POPUP || popupName == TOVRA::ATTACH_CHAT_ITEM_POPUP
        || popupName == NoteShareHistory::DOWNLOADING_SHARED_NOTE_POPUP;
}

// Screens that are told about back by a broadcast and choose for themselves what to do;
// handleBack() then stops the default action.
bool decidesOwnBack(const QString &screenName)
{
    return screenName == TOVRA::CONTEXT_CLUE_VIEW || screenName == DataAccess::NOTE_EDITOR_SCREEN
        || screenName == NoteShareHistory::USER_CHAT_VIEW || screenName == TOVRA::PROFILE_VIEW;
}

// Serves both the screens of decidesOwnBack() and an open home menu. Mode is NOTE_EDIT in either
// case, so a receiver cannot tell the active screen from it.
void broadcastBackClicked()
{
    OptionDataClass data;
    data.Action = TOVRA::BACK_CLICKED;
    data.Mode = TOVRA::NOTE_EDIT;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

// Closes one pop-up per key press, the topmost; with none there it does nothing.
void closeTopPopup(AppModel &model)
{
    QWidget *top = model.topPopup();
    if (auto *popup = qobject_cast<Popup *>(top)) {
        popup->close();
    } else if (top) {
        // A plain widget's close() knows nothing of the model's list, so the entry is taken out
        // here. Otherwise hasPopups() would go on counting it and back would stay caught by a
        // pop-up that is gone.
        model.removePopup(top);
        top->close();
    }
}

// Qt hands a translucent fill of many lines (the list's scroll bar, a
// picture's shading) to painting threads of its own, started at their first
// use. A fill of its own here, off the UI thread, starts them before the
// first screen's paint waits on their starts.
void startFillThreads()
{
    QImage scratch(4, 1024, QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::white);
    QPainter(&scratch).fillRect(scratch.rect(), QColor(0, 0, 0, 40));
}

// The catalogues of the pictures the home screen shows first, made off the
// UI thread while the databases are set up (made counts down then), and then
// the fallback picture and those pictures at this density class. The screen
// asking for one still being drawn waits for that one alone; every other
// picture is drawn at its first use or once the first screen is out. A
// catalogue keeps the pictures of the density class it was made for: the
// class must be set, and stay, until they are made.
void makeFirstScreenPictures(const QString &deviceRes, std::latch &made)
{
    const IconCatalogue &header = HeaderIconModel::getInstance();
    const IconCatalogue &icons = IconModel::getInstance();
    const IconCatalogue &menus = DDIconModel::getInstance();
    const IconCatalogue &cards = CardIconModel::getInstance();
    made.count_down();
    HomeScreenHeader::drawerPicture(deviceRes);
    // Every lookup passes the fallback.
    AppModel::getInstance().otherIcon();
    // In the order the home screen asks for them: header, banner, user card,
    // the event and to-do cards, then the menu and the sample note's marks
    // a first launch shows.
    const std::pair<const IconCatalogue *, const char *> shown[] { { &header, "TovraIcon" },
        { &header, "Search" }, { &header, "ListenIn" }, { &header, "AddNote" },
        { &header, "Cancel" }, { &cards, "User_Pic" }, { &icons, "HomeBanner" },
        { &cards, "Card_Event" }, { &cards, "Card_TodoList" }, { &menus, "Delete_TodoItem" },
        { &menus, "Notebook" }, { &menus, "Note" }, { &menus, "Productivity" },
        { &menus, "ToDolist" }, { &menus, "Reminder" }, { &menus, "Event" }, { &menus, "Chat" },
        { &menus, "Share_Note" }, { &menus, "Week_Schedule" }, { &menus, "Tag" },
        { &menus, "Recommendation" }, { &menus, "Location_Dark" }, { &menus, "Multimedia" },
        { &menus, "Picture" }, { &menus, "Audio" }, { &menus, "Video" }, { &icons, "Note_Event" },
        { &icons, "Note_Todo" } };
    const QImage none;
    for (const auto &[catalogue, key] : shown)
        catalogue->icon(QLatin1StringView(key), deviceRes, none);
    startFillThreads();
}

// A folder that cannot be made is left to the caller to notice.
void makeFolder(const QString &path)
{
    // An empty path stands for a folder that does not exist on this device. The result of mkpath()
    // is dropped, which is why initialize() tests the external folder itself afterwards.
    if (!path.isEmpty())
        QDir().mkpath(path);
}

} // namespace

TOVRA::TOVRA(Stage &stage, QObject *parent)
    : TOVRA(stage, Parts(), parent)
{
}

TOVRA::TOVRA(Stage &stage, Parts parts, QObject *parent)
    : QObject(parent)
    , m_stage(stage)
    , m_network(parts.interfaces ? NetworkManager(parts.interfaces) : NetworkManager())
    , m_networkNotice(parts.networkNotice)
{
    if (!m_networkNotice)
        m_networkNotice = new NetworkChangeNotice(NetworkChangeNotice::Source::System, this);
    registerUi();
    WebLinkEditReceiver::install();
    MergeSharedDatabase::install();
    NoteShareSend::installAbortHook();
}

// Defined here, where VoiceInput is a complete type, as deleting m_voice requires.
TOVRA::~TOVRA() = default;

void TOVRA::registerUi()
{
    UiRegistry::registerScreen(Homescreen::NAME, [] { return new Homescreen; });
    AlertPopup::registerWithUi();
    ShowAllView::registerWithUi();
    TodoPopup::registerWithUi();
    TimeChartPopup::registerWithUi();
    RatingPopup::registerWithUi();
    InputPopup::registerWithUi();
    RecurrencePopups::registerWithUi();
    AttachCommentPopup::registerWithUi();
    NoteView::registerWithUi();
    ClueComponent::registerWithUi();
    // The note editor asks the clue store for a note's tags.
    NoteView::setClueSource(&ClueComponent::clueStore);
    LocationsView::registerWithUi();
    DayWeekView::registerWithUi();
    MultimediaItemRenderer::registerWithUi();
    RecentItemsRenderer::registerWithUi();
    QuickCalendar::registerWithUi();
    ColorPopup::registerWithUi();
    PdfExportPopup::registerWithUi();
    PictureItemRenderer::registerWithUi();
    PicDisplayPopup::registerWithUi();
    ShowNotebookPopup::registerWithUi();
    LocationPopup::registerWithUi();
    AddWebLinkPopup::registerWithUi();
    TodoSuggestions::registerWithUi();
    AddTodoList::registerWithUi();
    AddEventReminder::registerWithUi();
    EventReminderPopup::registerWithUi();
    NotebookContextView::registerWithUi();
    SearchResultsView::registerWithUi();
    SearchOptionsPopup::registerWithUi();
    SearchColorPopup::registerWithUi();
    NotebookRenderer::registerWithUi();
    ItemOptionPopup::registerWithUi();
    TagScrollRenderer::registerWithUi();
    ContextClueView::registerWithUi();
    ProfileView::registerWithUi();
    GroupInfoView::registerWithUi();
    UserChatView::registerWithUi();
    TagsDeletePopup::registerWithUi();
    TakeMorePopup::registerWithUi();
    GCM_Register_SharePopup::registerWithUi();
    Sync::registerWithUi();
    DownloadingSharedNotePopup::registerWithUi();
    ShareNotePopup::registerWithUi();
    AddContactsPopUp::registerWithUi();
    FindUserPopup::registerWithUi();
    DownloadingServerFilesPopup::registerWithUi();
    AttachChatItemPopup::registerWithUi();
    AddInviteUserPopup::registerWithUi();
    VoiceCommandRenderer::registerWithUi();
    ListenInSearchPopup::registerWithUi();
    SelectNotePopup::registerWithUi();
    EditProfileInfoPopup::registerWithUi();
    AddUserToGroupPopup::registerWithUi();
    SharedNoteView::registerWithUi();
    BroadcastListView::registerWithUi();
}

void TOVRA::start()
{
    // Until the first screen has its lists on screen (or the time limit).
    AfterFirstPaint::hold();
    IconCatalogue::holdHelpers();
    // A file a start found current reads as current again: its stamp and
    // schema are read beside the window's and the folders' set-up, which
    // need none of it.
    if (!m_ran[Initialize] && !m_stampedCheck.valid())
        m_stampedCheck = std::async(std::launch::async, &DatabaseManager::checkStamped);
    preinitialize();
    initialize();
    addedToStage();
    if (m_ran[CreationComplete])
        return;
    // Any paint inside the stage counts: a first screen that covers the
    // stage with opaque paint before its first paint (its configuration read
    // before the window was exposed) leaves the stage itself nothing to
    // paint. Runs from the event loop, once that paint has been delivered.
    NextPaint::after(&m_stage, [self = QPointer<TOVRA>(this)] {
        if (self)
            self->creationComplete();
    });
}

void TOVRA::preinitialize()
{
    // exchange() sets the mark and returns its old value in one go, so even a call made from
    // within this step returns here. The other steps use the same guard.
    if (std::exchange(m_ran[Preinitialize], true))
        return;
    m_stage.setResizesForSoftKeyboard(true);
    connect(m_networkNotice, &NetworkChangeNotice::networkChanged, this,
        [this] { m_network.updateDateNetworkConnection(); });
    // The notice reports changes only, so the state at launch has to be read once directly.
    m_network.updateDateNetworkConnection();
}

void TOVRA::initialize()
{
    if (std::exchange(m_ran[Initialize], true))
        return;
    AppModel &model = AppModel::getInstance();

    ErrorPopup::openOnErrors(this, &m_stage);
    const QString externalMedia = StorageLocations::externalMediaFolder();
    makeFolder(externalMedia);

    const ResolutionManager resolution(m_stage.profile());
    model.deviceType = resolution.getDeviceType();
    // Display texts drop the weekday on the two smallest density classes.
    DateUtils::setDensityClassProvider([] { return AppModel::getInstance().deviceRes; });
    if (!m_firstPictures.joinable())
        m_firstPictures = ThreadPlacement::startOffCallersCpu(
            [deviceRes = model.deviceRes, &made = m_picturesMade] {
                makeFirstScreenPictures(deviceRes, made);
            });

    // No shared storage to write to: the private folder serves instead.
    if (externalMedia.isEmpty() || !QFileInfo(externalMedia).isDir())
        makeFolder(StorageLocations::internalMediaFolder());
    m_mainDatabaseExisted
        = DatabaseManager::checkDBCreated(DatabaseConnectionManager::mainDatabasePath());
    m_alertDatabaseExisted
        = DatabaseManager::checkDBCreated(DatabaseConnectionManager::alertDatabasePath());
    model.deviceMACAddress = m_network.getMACAddress();

    setUpDatabases();

    if (!m_databaseReady) {
        showFirstScreen();
        ErrorPopup::showError(m_databaseError, &m_stage);
    }
}

void TOVRA::showFirstScreen()
{
    FirstPaintProbe::stage("config loaded");
    // The screen reads the catalogues; nothing writes the density class
    // while they are made.
    if (m_firstPictures.joinable())
        m_picturesMade.wait();
    FirstPaintProbe::stage("pictures made");
    if (!m_stage.screens()->activeScreen())
        m_stage.screens()->pushScreen(UiRegistry::screen(Homescreen::NAME));
    FirstPaintProbe::stage("home pushed");
}

void TOVRA::setUpDatabases()
{
    AppModel &model = AppModel::getInstance();
    DatabaseConnectionManager *connections = DatabaseConnectionManager::getInstance();
    {
        DatabaseManager manager;
        bool ready = false;
        // Nothing writes the file while the thread still reads it.
        auto stamped = [this] {
            return m_stampedCheck.valid() ? m_stampedCheck.get() : DatabaseManager::StampedCheck();
        };
        QString faulty;
        if (!m_mainDatabaseExisted) {
            stamped();
            model.isNewBuild = true;
            ready = manager.setUpMainDatabase();
        } else {
            // The worker opens its connection, reading the schema, while the
            // file is checked; the first statement through it comes after.
            // An empty file is replaced by the check: not opened.
            if (QFileInfo(DatabaseConnectionManager::mainDatabasePath()).size() > 0)
                connections->openAsyncMainDatabaseConnection();
            const DatabaseManager::StampedCheck check = stamped();
            if (check.outcome == DatabaseManager::StampedCheck::Current)
                ready = true;
            else if (check.outcome == DatabaseManager::StampedCheck::Faulty)
                faulty = check.error;
            else
                ready = manager.AlterTable();
        }
        if (!ready) {
            // The file stays as it was: nothing of this run may open it, or
            // create one in its place, again.
            m_databaseError = faulty.isEmpty() ? manager.errorText() : faulty;
            connections->shutdown();
            return;
        }
    }
    m_databaseReady = true;
    if (!m_alertDatabaseExisted) {
        DatabaseManager().setUpAlertDatabase();
    } else {
        // The indexes a file of an earlier build lacks serve the social lists
        // and the chats, none of them on the first screen; the alarms that
        // wait for it too come after.
        AfterFirstPaint::run(this, [] { DatabaseDAO().indexTovraAlertDB(); });
    }

    // The blocking connections open at their first use: the first screen
    // reads through this one alone.
    connections->openAsyncMainDatabaseConnection();

    if (!model.hasEventListener(AppModelEvent::GET_ALERTS))
        model.addEventListener(AppModelEvent::GET_ALERTS, this, &TOVRA::onGetAlerts);
    if (!model.hasEventListener(AppModelEvent::INSERT_LAUNCH_INFO))
        model.addEventListener(AppModelEvent::INSERT_LAUNCH_INFO, this, &TOVRA::onInsertLaunchInfo);

    // The home screen reads what was stored: its hints, the signed-in user,
    // the launch count. It waits for the load, loaded or failed.
    DatabaseDAO().ManageConfig([self = QPointer<TOVRA>(this)] {
        if (self)
            self->showFirstScreen();
    });
}

void TOVRA::addedToStage()
{
    if (std::exchange(m_ran[AddedToStage], true))
        return;
    // Ahead of the listeners at the default priority.
    m_stage.keyDownNotice().addEventListener(QStringLiteral("keyDown"), this, &TOVRA::onKeyDown, 1);
}

void TOVRA::creationComplete()
{
    if (std::exchange(m_ran[CreationComplete], true))
        return;
    writeStageSize();
    // A desktop window resized by hand is laid out as a turned phone is,
    // whichever screen is on top; the density class stays the profile's.
    connect(&m_stage, &Stage::stageResized, this, &TOVRA::writeStageSize);
    // The alarms, the search settings and the Dropbox state wait, in their
    // order, for the home lists on screen: the refresh's select and hand-off
    // would otherwise queue in front of the home's queries on the one main
    // connection. The system's network notices, subscribed since the first
    // moment, flow from then on too, as loading their backend would hold the
    // first screen up.
    AfterFirstPaint::run(this, [this] {
        if (m_databaseReady) {
            AlertManager().getAlerts();
            NewSearchDAO().getSearchConfig();
        }
        ConfigDAO().getDropboxLinkedStatus();
        if (m_networkNotice)
            m_networkNotice->start();
        IconCatalogue::releaseHelpers();
    });
}

void TOVRA::writeStageSize()
{
    AppModel &model = AppModel::getInstance();
    model.stageHeight = qMax(m_stage.stageWidth(), m_stage.stageHeight());
    model.stageWidth = qMin(m_stage.stageWidth(), m_stage.stageHeight());
}

void TOVRA::onGetAlerts(const AppModelEvent &)
{
    // The alarms come from the model and not from the event, so arrAlerts must be filled before
    // GET_ALERTS is dispatched. Each such event hands over the whole list again.
    AlarmHandOff::handOver(AppModel::getInstance().arrAlerts);
}

void TOVRA::onInsertLaunchInfo(const AppModelEvent &)
{
    AppModel &model = AppModel::getInstance();
    // Later loads of the configuration (after a sign-in) report nothing.
    model.removeEventListener(AppModelEvent::INSERT_LAUNCH_INFO, this, &TOVRA::onInsertLaunchInfo);
    // An existing m_voice means the device query has already been made; m_launchReported means it
    // has been answered.
    if (m_voice || m_launchReported)
        return;
    // The listener is already removed at this point, so being offline now means no report for this
    // run, even if a connection comes up later.
    if (!model.bWIFIConnected && !model.bNetConnected)
        return;
    // Held as a member because the answer comes back as an event. The listener is added before the
    // query so that an immediate answer is not missed.
    m_voice = std::make_unique<VoiceInput>();
    m_voice->addEventListener(voiceToTextEvent::DEVICE_INFO, this, &TOVRA::onDeviceInfo);
    m_voice->getDeviceInfo();
}

// Builds the launch message from four fields joined by carets. For address 02:00:00:00:00:00,
// description "Phone A" and no registered user, the verb is followed by ^02:00:00:00:00:00^Phone
// A^0.
std::optional<QString> TOVRA::launchInfoText(const QString &description)
{
    // A caret inside the description would add a field and shift the user ID out of its place.
    // Blank descriptions and ones with line breaks are refused too, and the caller then sends
    // nothing.
    if (description.trimmed().isEmpty() || description.contains(u'^') || description.contains(u'\n')
        || description.contains(u'\r'))
        return std::nullopt;
    const AppModel &model = AppModel::getInstance();
    const QString user
        = model.gcmRegisteredUserID.isEmpty() ? QStringLiteral("0") : model.gcmRegisteredUserID;
    return QStringList { LAUNCH_INFO_VERB, model.deviceMACAddress, description, user }.join(u'^');
}

void TOVRA::onDeviceInfo(const voiceToTextEvent &event)
{
    // The first answer decides, whatever it holds.
    m_voice->removeEventListener(voiceToTextEvent::DEVICE_INFO, this, &TOVRA::onDeviceInfo);
    m_voice->removeListener();
    // Marked before the text is examined, so an unusable description also uses up the one report
    // of this run.
    if (std::exchange(m_launchReported, true))
        return;
    const std::optional<QString> text = launchInfoText(event.data);
    if (!text)
        return;
    AppModel &model = AppModel::getInstance();
    // An existing library object is reused; renewGcmLib() is called only when there is none, and
    // it has to leave gcmLib set for the call below.
    if (!model.gcmLib)
        model.renewGcmLib();
    model.gcmLib->RegisterGCM(*text);
    // Reached only with a usable description; a refused one leaves deviceName as it was.
    model.deviceName = event.data;
}

void TOVRA::onKeyDown(const KeyDownEvent &event)
{
    // A true result from handleBack() means the press has been dealt with and the default action
    // is stopped; false lets that action go ahead.
    if (event.isBack()) {
        if (handleBack())
            event.preventDefault();
        return;
    }
    // Codes 13 and 10 raise the same event. The default action is not prevented, so enter keeps
    // its usual effect as well.
    if (event.keyCode == KeyDownEvent::EnterKey || event.keyCode == LineFeedKey)
        AppModel::getInstance().dispatchEvent(AppModelEvent::ENTER_PRESS);
}

// Works from the top layer down: pop-ups, a loading screen, an empty stack, screens that decide
// for themselves, the home menu, and last the plain screens. The first layer that applies settles
// the press, so moving a check changes which one wins. Returns true to stop the default action.
bool TOVRA::handleBack()
{
    AppModel &model = AppModel::getInstance();
    ScreenStack *screens = m_stage.screens();
    // Done on each back press, before it is known whether anything else will happen.
    m_stage.clearKeyboardFocus();

    if (model.hasPopups()) {
        // The progress pop-up is looked for at the bottom of the stack, so one opened above it
        // cannot be closed by back during the export either.
        if (screens->activeScreenName() == DataAccess::NOTE_EDITOR_SCREEN
            && model.bottomPopupName() == PDF_PROGRESS_POPUP) {
            ToastNotification::ShowToastMessage(PDF_EXPORT_RUNNING);
        } else if (!isBackProof(model.topPopupName()) && !model.isSharingNote) {
            closeTopPopup(model);
        }
        // Also returned when the pop-up stays open, so the screen underneath does not react to
        // back while any pop-up is showing.
        return true;
    }
    if (model.isScreenLoading) {
        ToastNotification::ShowToastMessage(VIEW_LOADING);
        return true;
    }
    // Can happen while the configuration load that opens the first screen is still running;
    // showFirstScreen() later finds this screen and adds none.
    if (!screens->activeScreen()) {
        screens->pushScreen(UiRegistry::screen(Homescreen::NAME));
        return false;
    }
    // Sent only once pop-ups and loading have been ruled out, and ahead of the broadcast, so
    // listeners hear it before the screen acts on back.
    model.dispatchEvent(AppModelEvent::UNLOAD_LISTEN_IN);

    const QString active = screens->activeScreenName();
    if (decidesOwnBack(active)) {
        broadcastBackClicked();
        return true;
    }
    const bool home = active == Homescreen::NAME;
    // With the menu open, back goes to the home screen as a broadcast and the default action is
    // stopped, so the press does not also leave the screen.
    if (home && model.isHomeMenuOpen) {
        broadcastBackClicked();
        return true;
    }
    // A screen other than home that stands alone has nothing beneath it to return to, so the press
    // is absorbed.
    if (!home && screens->length() == 1)
        return true;
    // What remains is the home screen with its menu closed, or another screen with at least one
    // below it; both are left to the default action.
    return false;
}
