#pragma once

#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/views/CoachOverlay.h"
#include "ui/Screen.h"

#include <QPointer>
#include <optional>

class BusyIndicator;
class GCM;
class GCMEvent;
class NavigationDropdownMenu;
class QLabel;
class QVBoxLayout;
class ScreenHeader;
class ScreenStack;
class TovraAbstractEvent;

// The points of a screen's construction at which a hook-up step runs.
enum class BuildStage {
    BeforeChildren, // before the screen builds its child components
    ChildrenBuilt, // right after them (the screen calls childrenBuilt())
    CreationComplete, // when the built screen first becomes active
    Never,
};

// What differs between the screens that share the browse frame: when each
// hook-up step runs, what leaving does, which shared branches and header
// options apply, and the coach hints.
struct BrowseFrameSettings
{
    QString screenName;
    // What the header is configured by (its title and buttons); empty: the
    // screen sets it itself. A screen name is no title to show.
    QString headerName;
    // The push wrapper is always renewed once the children are built.
    BuildStage busDiscarded = BuildStage::ChildrenBuilt;
    BuildStage handlersAdded = BuildStage::ChildrenBuilt;
    // Taps outside the open navigation menu close it.
    BuildStage outsideTapHandler = BuildStage::CreationComplete;
    bool hasNavigationMenu = true;
    // Navigation pops back to the first screen before pushing.
    bool popsToFirstScreen = true;
    bool listensToWeekDates = false;
    bool raisesUnloadListenIn = true;
    bool closesMenuOnLeaving = false;
    bool appliesNoDataRule = false;
    bool setsHeaderHeight = true;
    // "SHOW_LOCATIONS" from the menu; off on the locations screen itself.
    bool navigatesToLocations = true;
    // "SHOW_NOTEBOOKS_CONTENT" opens the notes of a notebook.
    bool opensNotebookContent = false;
    // "REFRESH_DATA" alone re-runs the list, without "ITEM_DELETED_UPDATED".
    bool refreshesOnAnyRefresh = false;
    std::optional<CoachOverlay::Hints> coach;

    // The settings of "Homescreen", "ShowAllView", "NotebookContextView",
    // "LocationsView" and "DayWeekView"; null for any other name.
    static const BrowseFrameSettings *of(const QString &screenName);
};

// The frame of the browse screens: the header and navigation menu, the hook-up
// to the push wrapper and the bus at the build stages its settings give, the
// shared branches of the bus handler, navigation, the no-data label, the
// header height and the coach hints. A screen builds its children after this
// constructor, adds its list to column(), then calls childrenBuilt().
class BrowseScreen : public Screen
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView UNLOAD_LISTEN_IN { "unloadListenIn" };

    explicit BrowseScreen(const BrowseFrameSettings &settings, QWidget *parent = nullptr);
    ~BrowseScreen() override;

    const BrowseFrameSettings &settings() const { return m_settings; }
    // Null on a screen with its own header.
    ScreenHeader *scrHead() const { return m_scrHead; }
    NavigationDropdownMenu *navigationDdMenu() const { return m_navigationDdMenu; }
    QLabel *labNoData() const { return m_labNoData; }
    BusyIndicator *hgLoading() const { return m_hgLoading; }
    // The hints while they are up.
    CoachOverlay *coachOverlay() const { return m_coach; }
    bool viewLoaded() const { return m_bViewLoaded; }

    // Pops back to the first screen (unless the settings say push only) and
    // pushes the named screen with the data. A screen that cannot be reached
    // leaves the current one, and no show-all screen is left awaited.
    void navigateToScreen_Handler(const QString &screen, const QVariant &data);
    // Pushes the note editor over this screen.
    void navigateToNoteView_Handler(const NoteNavigationDataClass &request);

protected:
    QVBoxLayout *column() const { return m_column; }
    // Runs the hook-up steps due once the children are built.
    void childrenBuilt();

    // The screen's first query, on its first activation.
    virtual void runFirstQuery() { }
    // Re-runs the list after an item was deleted or changed.
    virtual void runListQuery() { }
    // Whether the list holds any row; the no-data rule reads it.
    virtual bool hasListRows() const { return false; }
    // A bus message no shared branch took.
    virtual void onScreenMessage(const OptionDataClass &) { }
    // The header's add button and new-note button.
    virtual void onDoneOption();
    virtual void onNewNoteOption();
    virtual void onWeekDateEvent(const TovraAbstractEvent &) { }
    // A pushed notice: by the rules the browse screens share, unless the
    // screen routes its own.
    virtual void onGcmRetrieveHandler(const GCMEvent &event);
    // What the screen adds to leaving (its shelf stops listening).
    virtual void onLeaving() { }
    // The back key on the bus; leaves the screen unless the screen says otherwise.
    virtual void onBackClicked();
    // A failed query reached the screen, before its error dialog opens.
    virtual void onQueryError() { }

    void onActivated() override;
    void onDeactivated() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    NoteNavigationDataClass noteNavDataObj;

private:
    QString headerName() const;
    void runStage(BuildStage stage);
    void addHandlers();
    void leave();
    void Tovra_Event_Handler(const TovraAbstractEvent &event);
    void onError_Handler(const TovraAbstractEvent &event);
    void onGcmRetrieve(const GCMEvent &event);
    void Option_clickHandler(const OptionDataClass &data);
    void navigateByMode(const QString &mode);
    void applyNoDataRule();
    ScreenStack *screenStack() const;

    const BrowseFrameSettings m_settings;
    ScreenHeader *m_scrHead = nullptr;
    NavigationDropdownMenu *m_navigationDdMenu = nullptr;
    QLabel *m_labNoData = nullptr;
    BusyIndicator *m_hgLoading = nullptr;
    QVBoxLayout *m_column = nullptr;
    QPointer<GCM> m_gcm;
    QPointer<CoachOverlay> m_coach;
    bool m_childrenBuilt = false;
    bool m_creationComplete = false;
    bool m_bViewLoaded = false;
    bool m_outsideTaps = false;
    bool m_left = false;
};
