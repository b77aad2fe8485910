/*
 * Builds the shared shell of the browse screens and wires it up in stages. A settings record,
 * looked up by screen name, decides at which stage the old event bus is dropped, when handlers are
 * added and which branches apply. The stages run in order: before the children exist, once they
 * are built, and on first activation, which also starts the first query. Bus messages then flow
 * through one handler, which navigates, re-runs the list or passes them to the subclass's virtual
 * hooks. Leaving undoes the hook-ups once, from deactivation or the destructor, whichever comes
 * first.
 */
#include "com/views/BrowseFrame.h"

#include "com/components/HeaderHeight.h"
#include "com/components/ScreenHeader.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/NavigationDropdownMenu.h"
#include "com/components/controls/TextColour.h"
#include "com/components/popups/DialogLook.h"
#include "com/components/popups/ErrorPopup.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/ReadableSize.h"
#include "com/utils/share/SharedNoteDownload.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMEvent.h"
#include "com/views/PushRouter.h"
#include "ui/AfterFirstPaint.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

namespace {

// The same string is the key to the settings and to the screen factory, and
// navigateToScreen_Handler() compares against it to decide whether the loading flag must be
// cleared, so all three uses have to agree.
const QString kShowAllView = QStringLiteral("ShowAllView");
const QString kNoteView = QStringLiteral("CreateNoteView");

BrowseFrameSettings homeSettings()
{
    BrowseFrameSettings s;
    s.screenName = QStringLiteral("Homescreen");
    // There is no navigation menu here for an outside tap to close, so the application-wide filter
    // is not installed. runStage() is not called with Never, which makes it the "off" value.
    s.outsideTapHandler = BuildStage::Never;
    s.hasNavigationMenu = false;
    s.popsToFirstScreen = false;
    s.refreshesOnAnyRefresh = true;
    using C = CoachOverlay;
    s.coach = C::Hints { QStringLiteral("Home_2"), &AppModel::coachHome,
        QStringLiteral("CoachHomeScreen"),
        {
            { { "HomeScreenHeader/drawer", "HomeScreenHeader/appIcon" },
                { "Menu: every list", "and notebook" }, C::upright(140, 379), C::turned(160, 309) },
            { { "HomeScreenHeader/Search" }, { "Search" }, C::upright(420, 278),
                C::turned(960, 258) },
            { { "HomeScreenHeader/ListenIn" }, { "ListenIn" }, C::upright(560, 448),
                C::turned(1100, 368) },
            { { "HomeScreenHeader/btnNewNote" }, { "New note" }, C::upright(660, 588),
                C::turned(1180, 468) },
        } };
    return s;
}

BrowseFrameSettings showAllSettings()
{
    BrowseFrameSettings s;
    s.screenName = kShowAllView;
    // Both steps share one stage. runStage() drops the bus before it adds handlers, so the
    // handlers land on the fresh bus and not on the one being thrown away.
    s.busDiscarded = BuildStage::CreationComplete;
    s.handlersAdded = BuildStage::CreationComplete;
    s.appliesNoDataRule = true;
    s.opensNotebookContent = true;
    return s;
}

CoachOverlay::Hints contextHints()
{
    using C = CoachOverlay;
    return { QStringLiteral("Notebook"), &AppModel::coachContext,
        QStringLiteral("CoachContextScreen"),
        {
            { { "ScreenHeader/lblNav" }, { "Tap the title", "for the menu" }, C::upright(220, 369),
                C::turned(510, 309) },
            // The locations screen has no add button: no ring there.
            { { "ScreenHeader/Done" }, { "New notebook" }, C::upright(360, 268),
                C::turned(900, 248) },
            { { "ScreenHeader/NewNote" }, { "New note" }, C::upright(540, 448),
                C::turned(1150, 358) },
        } };
}

BrowseFrameSettings notebookSettings()
{
    BrowseFrameSettings s;
    s.screenName = QStringLiteral("NotebookContextView");
    s.headerName = QStringLiteral("Notebooks");
    s.busDiscarded = BuildStage::BeforeChildren;
    s.closesMenuOnLeaving = true;
    s.appliesNoDataRule = true;
    s.coach = contextHints();
    return s;
}

BrowseFrameSettings locationsSettings()
{
    // The copy brings the coach hints along with their flag and config key. Hiding the hints on
    // the notebook screen therefore also stops them on the locations screen, and the other way
    // round.
    BrowseFrameSettings s = notebookSettings();
    s.screenName = QStringLiteral("LocationsView");
    s.headerName = QStringLiteral("Locations");
    s.navigatesToLocations = false;
    return s;
}

BrowseFrameSettings weekSettings()
{
    BrowseFrameSettings s;
    s.screenName = QStringLiteral("DayWeekView");
    s.headerName = QStringLiteral("My Schedule");
    // The bus is still dropped at the default ChildrenBuilt stage, which comes earlier, so these
    // handlers register on the new bus on first activation.
    s.handlersAdded = BuildStage::CreationComplete;
    s.listensToWeekDates = true;
    // Its header follows its own rule.
    s.setsHeaderHeight = false;
    return s;
}

// One row of the navigation table. With withData false the target screen receives an empty
// QVariant instead of an OptionDataClass carrying the Mode.
struct Target
{
    QLatin1StringView mode;
    QLatin1StringView screen;
    bool withData;
};

// Where a "NAVIGATOR_CLICKED" Mode leads; the show-all Modes are apart.
constexpr Target kTargets[] {
    { QLatin1StringView("SHOW_LOCATIONS"), QLatin1StringView("LocationsView"), true },
    { QLatin1StringView("SHOW_ALL_NOTEBOOK"), QLatin1StringView("NotebookContextView"), true },
    { QLatin1StringView("SHOW_CONTACTS"), QLatin1StringView("SharedNoteView"), true },
    { QLatin1StringView("SHOW_SHARED_NOTE"), QLatin1StringView("SharedNoteView"), true },
    { QLatin1StringView("SHOW_ALL_TAG"), QLatin1StringView("ContextClueView"), true },
    { QLatin1StringView("SHOW_WEEK_SCHEDULE"), QLatin1StringView("DayWeekView"), false },
};

// The Modes are listed one by one because the name pattern is not enough: "SHOW_ALL_NOTEBOOK" and
// "SHOW_ALL_TAG" look alike but lead to other screens, while "SHOW_RECOMMENDATION" belongs here
// without the pattern.
bool isShowAllMode(const QString &mode)
{
    static const QStringList modes { QStringLiteral("SHOW_ALL_NOTE"),
        QStringLiteral("SHOW_ALL_TODO"), QStringLiteral("SHOW_ALL_PICTURE"),
        QStringLiteral("SHOW_ALL_AUDIO"), QStringLiteral("SHOW_ALL_REMINDER"),
        QStringLiteral("SHOW_ALL_EVENT"), QStringLiteral("SHOW_RECOMMENDATION"),
        QStringLiteral("SHOW_ALL_VIDEO") };
    return modes.contains(mode);
}

} // namespace

// The records are built on the first call and live until the program ends, so the returned pointer
// stays valid and the caller must not delete it. The name must match exactly, case included.
const BrowseFrameSettings *BrowseFrameSettings::of(const QString &screenName)
{
    static const BrowseFrameSettings all[] { homeSettings(), showAllSettings(), notebookSettings(),
        locationsSettings(), weekSettings() };
    for (const BrowseFrameSettings &s : all)
        if (s.screenName == screenName)
            return &s;
    return nullptr;
}

BrowseScreen::BrowseScreen(const BrowseFrameSettings &settings, QWidget *parent)
    : Screen(settings.screenName, parent)
    , m_settings(settings)
{
    // A screen whose children listen on the bus from their own creation
    // drops the old bus before any of them is made.
    runStage(BuildStage::BeforeChildren);

    setAttribute(Qt::WA_StyledBackground);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The home screen gets no common header, so m_scrHead stays null there and code that uses it
    // has to check first.
    if (m_settings.screenName != QLatin1StringView("Homescreen")) {
        m_scrHead = new ScreenHeader(this);
        m_scrHead->screenName = headerName();
        m_column->addWidget(m_scrHead);
    }
    m_labNoData = new QLabel(tr("No items to show"), this);
    m_labNoData->setObjectName(QStringLiteral("labNoData"));
    m_labNoData->setAlignment(Qt::AlignCenter);
    // Most screens never show it (the home screen's list always has its
    // banner): a sheet would polish it through the sheet machinery anyway.
    TextColour::keep(m_labNoData, QColor::fromRgb(0x7A8590));
    DialogLook::setPixelFont(
        m_labNoData, ReadableSize::textPxFor(AppModel::getInstance().deviceRes));
    m_labNoData->hide();
    m_column->addWidget(m_labNoData);
    m_hgLoading = new BusyIndicator(this);
    m_hgLoading->hide();
    // The menu comes after the header because it is handed m_scrHead as its host. Both are given
    // the same headerName(), which keeps the two configured alike.
    if (m_settings.hasNavigationMenu) {
        m_navigationDdMenu = new NavigationDropdownMenu(this);
        m_navigationDdMenu->screenName = headerName();
        m_navigationDdMenu->setHostHeader(m_scrHead);
    }
}

QString BrowseScreen::headerName() const
{
    // "LocationsView" gives "Locations", while "ShowAllView" has no header name and gives
    // "ShowAllView" itself.
    return m_settings.headerName.isEmpty() ? m_settings.screenName : m_settings.headerName;
}

BrowseScreen::~BrowseScreen()
{
    // The subclass part is already destroyed here, so onLeaving() resolves to the empty base
    // version. A subclass's own onLeaving() runs only when leave() is reached through
    // onDeactivated().
    leave();
}

void BrowseScreen::childrenBuilt()
{
    // The screen calls this itself and onActivated() calls it again, so the flag keeps the push
    // wrapper from being renewed and the bus from being dropped a second time.
    if (m_childrenBuilt)
        return;
    m_childrenBuilt = true;
    runStage(BuildStage::ChildrenBuilt);
}

// Runs whatever the settings tie to this stage. The order inside matters: dropping the bus must
// precede addHandlers(), or a screen with both at one stage would lose its handlers at once. With
// the defaults, ChildrenBuilt renews the push wrapper, drops the bus and then registers on the new
// one.
void BrowseScreen::runStage(BuildStage stage)
{
    if (stage == BuildStage::ChildrenBuilt) {
        m_gcm = AppModel::getInstance().renewGcmLib();
        if (m_gcm)
            m_gcm->addEventListener(GCMEvent::RETRIEVE, this, &BrowseScreen::onGcmRetrieve);
    }
    if (m_settings.busDiscarded == stage)
        TovraEvent::destroyInstance();
    if (m_settings.handlersAdded == stage)
        addHandlers();
    // The filter goes on the application because taps elsewhere on the screen are delivered to
    // other widgets. m_outsideTaps records the installation, so it happens once and leave() knows
    // to remove it.
    if (m_settings.outsideTapHandler == stage && m_navigationDdMenu && !m_outsideTaps) {
        m_outsideTaps = true;
        qApp->installEventFilter(this);
    }
    // The hints' picture and captions would hold up the first screen's
    // content: at start-up they come once it is on screen.
    if (stage == BuildStage::CreationComplete && m_settings.coach)
        AfterFirstPaint::run(this, [this] {
            // This runs later, so the user may have left by then. Hints that appear after leaving
            // let touches through instead of swallowing them, as leave() does for hints already
            // up. The result is null when they are not due.
            m_coach = CoachOverlay::showIfDue(this, *m_settings.coach);
            if (m_coach && m_left)
                m_coach->setAttribute(Qt::WA_TransparentForMouseEvents);
        });
}

void BrowseScreen::addHandlers()
{
    TovraEvent &bus = TovraEvent::getInstance();
    // Removing first leaves a single registration of the main handler, so one message is not acted
    // on twice.
    bus.removeEventListener(TovraEvent::TOVRA_EVENT, this, &BrowseScreen::Tovra_Event_Handler);
    bus.addEventListener(TovraEvent::TOVRA_EVENT, this, &BrowseScreen::Tovra_Event_Handler);
    bus.addEventListener(TovraEvent::ON_ERROR, this, &BrowseScreen::onError_Handler);
    if (m_settings.listensToWeekDates)
        bus.addEventListener(TovraEvent::WEEK_DATE_EVENT, this, &BrowseScreen::onWeekDateEvent);
}

void BrowseScreen::onActivated()
{
    // A fallback for a screen that has not called childrenBuilt() itself. It also guarantees that
    // the ChildrenBuilt stage comes before CreationComplete.
    childrenBuilt();
    if (!m_creationComplete) {
        m_creationComplete = true;
        runStage(BuildStage::CreationComplete);
    }
    if (!m_bViewLoaded) {
        // Set before the query starts, so an activation that arrives while it runs does not start
        // another.
        m_bViewLoaded = true;
        runFirstQuery();
    }
}

void BrowseScreen::onDeactivated()
{
    leave();
}

void BrowseScreen::leave()
{
    // Before the children are built there is nothing to undo, and after the first pass m_left
    // blocks a repeat from the destructor.
    if (m_left || !m_childrenBuilt)
        return;
    m_left = true;
    if (m_settings.raisesUnloadListenIn)
        AppModel::getInstance().dispatchEvent(QString(UNLOAD_LISTEN_IN));
    if (m_gcm)
        m_gcm->removeEventListeners(this);
    // One call drops every bus listener of this object, including the week-date one that only some
    // settings add.
    TovraEvent::getInstance().removeEventListeners(this);
    if (m_outsideTaps) {
        m_outsideTaps = false;
        qApp->removeEventFilter(this);
    }
    if (m_coach)
        m_coach->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_settings.closesMenuOnLeaving && m_navigationDdMenu)
        m_navigationDdMenu->onChange();
    onLeaving();
}

bool BrowseScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Watches mouse presses throughout the application while the menu is open. The press is only
    // observed: the base class's answer is returned, so the tapped control still gets it.
    if (m_outsideTaps && event->type() == QEvent::MouseButtonPress && m_navigationDdMenu
        && m_navigationDdMenu->isOpen()) {
        // Qt offers a press to the native window object first. That is no QWidget, so the cast
        // yields null and the press is judged when it reaches the actual widget.
        auto *target = qobject_cast<QWidget *>(watched);
        const bool onMenu
            = target && (target == m_navigationDdMenu || m_navigationDdMenu->isAncestorOf(target));
        // A press in another window, such as a separate dialog, does not close the menu.
        if (target && target != this && !onMenu && target->window() == window())
            m_navigationDdMenu->onChange();
    }
    return Screen::eventFilter(watched, event);
}

void BrowseScreen::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    if (!m_settings.setsHeaderHeight || !m_scrHead)
        return;
    const AppModel &model = AppModel::getInstance();
    const Stage *stage = Stage::current();
    // Outside a running stage the screen's own size stands in, with a dpi of 0 passed below. The
    // qMax keeps the header at least one pixel high.
    const QSize stageSize = stage ? stage->size() : size();
    m_scrHead->setFixedHeight(qMax(1,
        HeaderHeight::of(stageSize, model.deviceType, model.deviceRes, stage ? stage->dpi() : 0)));
}

void BrowseScreen::Tovra_Event_Handler(const TovraAbstractEvent &event)
{
    // The first matching branch takes the message, so the order counts. What none of them takes
    // goes to onScreenMessage(): for example "OPTION_CLICKED" with a Mode other than "NOTE_EDIT",
    // or "REFRESH_DATA" without "ITEM_DELETED_UPDATED" on any screen but home.
    const auto *data = event.dataAs<OptionDataClass>();
    if (data) {
        const QString &action = data->Action;
        const QString &mode = data->Mode;
        if (action == QLatin1StringView("OPTION_CLICKED")
            && mode == QLatin1StringView("NOTE_EDIT")) {
            // Taking the focus away first lets a field being edited handle its focus loss before
            // the option acts.
            if (QWidget *focused = QApplication::focusWidget())
                focused->clearFocus();
            Option_clickHandler(*data);
        } else if (action == QLatin1StringView("BACK_CLICKED")) {
            onBackClicked();
        } else if (action == QLatin1StringView("REFRESH_DATA")
            && (m_settings.refreshesOnAnyRefresh
                || mode == QLatin1StringView("ITEM_DELETED_UPDATED"))) {
            runListQuery();
        } else if (action == NavigationDropdownMenu::NAVIGATOR_CLICKED) {
            navigateByMode(mode);
        } else if (SharedNoteDownload::isRequest(action, mode)) {
            // Several screens may hear the same request, and only the one on top opens the
            // download. On the others the message ends here and does not reach onScreenMessage().
            if (ScreenStack *stack = screenStack(); stack && stack->activeScreen() == this)
                SharedNoteDownload::open(this, data->selContextID, data->Type);
        } else if (m_settings.opensNotebookContent
            && mode == QLatin1StringView("SHOW_NOTEBOOKS_CONTENT")) {
            // Raised before navigating, because the back key does not act while it is set.
            // navigateToScreen_Handler() lowers it again if the screen cannot be shown.
            AppModel::getInstance().isScreenLoading = true;
            OptionDataClass target;
            target.Mode = mode;
            target.selContextID = data->selContextID;
            target.selContextName = data->selContextName;
            navigateToScreen_Handler(kShowAllView, QVariant::fromValue(target));
        } else {
            onScreenMessage(*data);
        }
    }
    // Runs after every message, even one without option data, since any of the branches may have
    // changed the rows.
    applyNoDataRule();
}

void BrowseScreen::applyNoDataRule()
{
    if (!m_settings.appliesNoDataRule)
        return;
    // hasListRows() answers false unless overridden, so a screen that turns this rule on must
    // override it or the label shows permanently.
    m_labNoData->setVisible(!hasListRows());
}

void BrowseScreen::onBackClicked()
{
    // Without the test for the top screen, each listening screen in the stack would pop one entry
    // for a single back key.
    if (ScreenStack *stack = screenStack(); stack && stack->activeScreen() == this)
        stack->popScreen();
}

void BrowseScreen::onError_Handler(const TovraAbstractEvent &event)
{
    onQueryError();
    // The payload may be an error record or a plain string. With neither, the popup opens with an
    // empty text.
    QString text;
    if (const auto *error = event.dataAs<ErrorDataClass>())
        text = error->strErrorMsg;
    else if (const auto *plain = event.dataAs<QString>())
        text = *plain;
    auto *popup = new ErrorPopup;
    popup->setErrorMessage(text);
    popup->open(this, true);
}

void BrowseScreen::onGcmRetrieve(const GCMEvent &event)
{
    // The wrapper is given this fixed method, and the virtual call behind it lets a subclass
    // replace the routing without touching the registration.
    onGcmRetrieveHandler(event);
}

void BrowseScreen::onGcmRetrieveHandler(const GCMEvent &event)
{
    StackPushHost host(screenStack());
    try {
        PushRouter::deliver(PushRouter::genericTable(), event.data, host);
    } catch (const std::exception &) {
        // A text the screen cannot route is dropped; so is a screen that
        // fails to build, leaving the stack as it is.
    }
}

void BrowseScreen::Option_clickHandler(const OptionDataClass &data)
{
    if (data.Option == ScreenHeader::NAVIGATION_MENU) {
        if (!m_navigationDdMenu || !m_scrHead)
            return;
        // The label sits inside the header, so its corner is converted to this screen's
        // coordinates. The menu then opens flush with the title wherever the header places it.
        const QPoint title = m_scrHead->lblNav()->mapTo(this, QPoint(0, 0));
        m_navigationDdMenu->setLeftEdge(title.x());
        m_navigationDdMenu->open();
        // The list is added after the menu was created and would otherwise be stacked above it.
        m_navigationDdMenu->raise();
    } else if (data.Option == ScreenHeader::DONE) {
        onDoneOption();
    } else if (data.Option == ScreenHeader::NEW_NOTE) {
        onNewNoteOption();
    }
}

// The week schedule's add button makes a note outside any notebook; the
// other screens' add buttons are their own.
void BrowseScreen::onDoneOption()
{
    if (m_settings.screenName != QLatin1StringView("DayWeekView"))
        return;
    // The member is reused between requests, so it is cleared first. Here that also leaves the
    // notebook fields at their defaults, which is what keeps the note outside any notebook.
    noteNavDataObj = {};
    noteNavDataObj.Action = QStringLiteral("CREATE_NOTE");
    noteNavDataObj.Type = QStringLiteral("NOTE");
    navigateToNoteView_Handler(noteNavDataObj);
}

void BrowseScreen::onNewNoteOption()
{
    // On the week schedule notes come from the add button, so this option does nothing there.
    // Elsewhere the new note goes into the default notebook.
    if (m_settings.screenName == QLatin1StringView("DayWeekView"))
        return;
    const AppModel &model = AppModel::getInstance();
    noteNavDataObj = {};
    noteNavDataObj.Action = QStringLiteral("CREATE_NOTE");
    noteNavDataObj.Type = QStringLiteral("NOTE");
    noteNavDataObj.notebookID = model.defaultNotebookID;
    noteNavDataObj.notebookName = model.defaultNotebookTitle;
    navigateToNoteView_Handler(noteNavDataObj);
}

// Show-all Modes share one screen and are told apart by the Mode passed along; the rest go through
// the table. "SHOW_CONTACTS" and "SHOW_SHARED_NOTE" both open "SharedNoteView", again with the
// Mode as the difference. An unknown Mode does nothing.
void BrowseScreen::navigateByMode(const QString &mode)
{
    if (isShowAllMode(mode)) {
        AppModel::getInstance().isScreenLoading = true;
        OptionDataClass target;
        target.Mode = mode;
        navigateToScreen_Handler(kShowAllView, QVariant::fromValue(target));
        return;
    }
    for (const Target &t : kTargets) {
        if (mode != t.mode)
            continue;
        // The locations screen ignores its own menu entry instead of opening a second copy of
        // itself.
        if (mode == QLatin1StringView("SHOW_LOCATIONS") && !m_settings.navigatesToLocations)
            return;
        OptionDataClass target;
        target.Mode = mode;
        navigateToScreen_Handler(
            QString(t.screen), t.withData ? QVariant::fromValue(target) : QVariant());
        return;
    }
}

void BrowseScreen::navigateToScreen_Handler(const QString &screen, const QVariant &data)
{
    ScreenStack *stack = screenStack();
    // Looked up before anything is popped, so an unknown name leaves the stack untouched.
    UiRegistry::ScreenFactory factory = UiRegistry::screen(screen);
    if (!stack || !factory) {
        // Nothing was pushed: a show-all screen that never comes must not
        // leave the back key refusing to act.
        if (screen == kShowAllView)
            AppModel::getInstance().isScreenLoading = false;
        return;
    }
    try {
        // This can take the current screen off the stack, so the code after it works with locals
        // and parameters and reads no members.
        if (m_settings.popsToFirstScreen)
            stack->popToFirstScreen();
        stack->pushScreen(std::move(factory), data);
    } catch (const std::exception &) {
        // A screen that fails to build leaves the stack as it is.
        if (screen == kShowAllView)
            AppModel::getInstance().isScreenLoading = false;
    }
}

void BrowseScreen::navigateToNoteView_Handler(const NoteNavigationDataClass &request)
{
    ScreenStack *stack = screenStack();
    UiRegistry::ScreenFactory factory = UiRegistry::screen(kNoteView);
    if (stack && factory)
        stack->pushScreen(std::move(factory), QVariant::fromValue(request));
}

ScreenStack *BrowseScreen::screenStack() const
{
    // The search starts at the parent on every call, so it follows the screen when it is moved. It
    // ends in null for a screen outside any stack, which callers must check.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *stack = qobject_cast<ScreenStack *>(w))
            return stack;
    return nullptr;
}
