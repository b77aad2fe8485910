/*
 * Drives a real ScreenHeader on a stage with simulated taps and checks three things: what the
 * header shows, which events it puts on the bus, and who holds the shared search bar. The fixture
 * builds the stage, pushes a home screen and records bus events in `heard`, so a test makes a
 * header, taps it and compares the list. The AppModel singleton carries the density, the popup
 * list and the one search bar from test to test, so setup and teardown reset what they can. A
 * header reads its name and the density when it is first shown, so both must be set before that.
 */
#include "com/components/ScreenHeader.h"

#include "com/components/SearchBar.h"
#include "com/components/controls/ListenInController.h"
#include "com/components/controls/NativeSearchInput.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "native/ScriptedNativeBridge.h"
#include "support/HomeStandIn.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A stage whose top screen holds the header under test; the bus answers the
// header sends are kept as "Action Mode Option".
class ScreenHeaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A bus left by an earlier test could still hold that test's listeners, so each test
        // starts with a new one before it registers its own.
        TovraEvent::destroyInstance();
        model.clearPopups();
        // The voice control starts listening at once.
        model.bShowListenInPrompt = false;
        stage = std::make_unique<Stage>(DeviceProfile::byName("phone-low"));
        PopupStackBinding::bind(*stage);
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
        QApplication::setActiveWindow(stage.get());
        // Focus needs an active window, and the search tests depend on the field gaining and
        // losing it. A fatal failure here skips the test body, so a window that never activates is
        // reported as such and not as a wrong look.
        ASSERT_TRUE(QTest::qWaitForWindowActive(stage.get()));
        TovraEvent::getInstance().addEventListener(
            TovraEvent::TOVRA_EVENT, &listener, [this](const TovraAbstractEvent &e) {
                // Events whose data is not an OptionDataClass give null and are left out. A tap on
                // the done button is kept as "OPTION_CLICKED NOTE_EDIT Done".
                if (const auto *o = e.dataAs<OptionDataClass>())
                    heard << o->Action + ' ' + o->Mode + ' ' + o->Option;
            });
    }

    void TearDown() override
    {
        // The stage goes first and takes its screens and their headers with it, while the model
        // and the bus they use are still in place. The bus goes last, because its listener
        // captures this fixture and must not be called once the fixture is gone.
        stage.reset();
        model.clearPopups();
        // The density lives in a singleton, so a value set by one test would otherwise choose
        // titles and sizes in the next.
        model.deviceRes = savedRes;
        model.bShowListenInPrompt = true;
        TovraEvent::destroyInstance();
    }

    // A second screen, so that back has somewhere to go.
    void pushSecondScreen()
    {
        stage->screens()->pushScreen(UiRegistry::screen(QStringLiteral("NotebookContextView")));
    }

    // Made as a hosting screen makes it: the name set, then shown.
    ScreenHeader *makeHeader(const QString &screenName, QWidget *on = nullptr)
    {
        // Without `on` the header becomes a child of the active screen and is deleted with it. The
        // returned pointer therefore does not own the header, though a test may delete it earlier.
        // The name is set before show() because the first show fixes the title and buttons.
        auto *header = new ScreenHeader(on ? on : stage->screens()->activeScreen());
        header->screenName = screenName;
        header->setGeometry(0, 0, 480, 60);
        header->show();
        return header;
    }

    // Modeless and kept on outside taps, so that taps reach the header.
    Popup *openPopup()
    {
        Popup *popup = UiRegistry::createPopup(QStringLiteral("SearchOptionsPopup"));
        popup->setClosesOnOutsideTap(false);
        popup->open(stage->screens()->activeScreen(), false);
        return popup;
    }

    static void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }

    static QString shownKey(const QToolButton *b)
    {
        // isHidden() reads the widget's own flag, so the answer does not depend on whether its
        // parents are on screen.
        return b->isHidden() ? QStringLiteral("-") : HeaderBase::iconKeyOf(b);
    }

    // Members are initialised in the order they are declared: `model` must stand before
    // `savedRes`, which copies the density before a test changes it.
    AppModel &model = AppModel::getInstance();
    const QString savedRes = model.deviceRes;
    // Recogniser calls stay in the test.
    ScriptedNativeBridge native;
    // Declared after the model reference and the bridge, so the stage is destroyed before the
    // bridge even when TearDown has not run.
    std::unique_ptr<Stage> stage;
    QObject listener;
    QStringList heard;
};

// One row per screen name and density. The three button fields hold a picture key, because a
// button can stay in place and change only its picture: the done button shows AddTodo on one
// screen and Done on another.
struct ConfigCase
{
    const char *screenName;
    const char *deviceRes;
    const char *title;
    const char *done; // picture key, "-" when hidden
    const char *newNote;
    const char *addContact;
};

// Density matters to the title of just two names here: "Clues" becomes "Clue" and "My Schedule"
// becomes "Schedule" on LOW, while "Chats" reads the same on both. The last three rows cover
// unlisted names: the name itself is the title and the done button shows Done. "notebooks" is
// among them, which proves that matching is case-sensitive, and an empty name gives an empty
// title.
const ConfigCase CONFIG_CASES[] {
    { "Notebooks", "HIGH", "Notebooks", "AddNotebook", "AddNote", "-" },
    { "Locations", "HIGH", "Locations", "-", "AddNote", "-" },
    { "Reminders", "HIGH", "Reminders", "AddReminder", "AddNote", "-" },
    { "Pictures", "HIGH", "Pictures", "AddPicture", "AddNote", "-" },
    { "Audio", "HIGH", "Audio", "AddAudio", "AddNote", "-" },
    { "Video", "HIGH", "Video", "AddVideo", "AddNote", "-" },
    { "Events", "HIGH", "Events", "AddEvent", "AddNote", "-" },
    { "Todo Lists", "HIGH", "Todo Lists", "AddTodo", "AddNote", "-" },
    { "AllNotes", "HIGH", "Notes", "AddNote", "-", "-" },
    { "InsideNotebook", "HIGH", "Notebook", "AddNote", "AddNote", "-" },
    { "Clues", "HIGH", "Clues", "AddNote", "-", "-" },
    { "Clues", "LOW", "Clue", "AddNote", "-", "-" },
    { "Tags", "HIGH", "Tags", "AddNote", "-", "-" },
    { "Search", "HIGH", "Search", "AddNote", "-", "-" },
    { "My Schedule", "VERY_VERY_HIGH", "My Schedule", "AddNote", "-", "-" },
    { "My Schedule", "LOW", "Schedule", "AddNote", "-", "-" },
    { "Share Central", "HIGH", "Share Central", "AddNote", "-", "-" },
    { "Chats", "HIGH", "Buddy Chat", "AddNote", "-", "AddContact" },
    { "Chats", "LOW", "Buddy Chat", "AddNote", "-", "AddContact" },
    { "New Group", "HIGH", "New Group", "Done", "AddNote", "-" },
    { "notebooks", "HIGH", "notebooks", "Done", "AddNote", "-" },
    { "", "MEDIUM", "", "Done", "AddNote", "-" },
};

TEST_F(ScreenHeaderTest, TheScreenNameChoosesTitleAndButtons)
{
    for (const ConfigCase &c : CONFIG_CASES) {
        // Must come before the header is made and shown, since the title is chosen then.
        model.deviceRes = QString::fromLatin1(c.deviceRes);
        ScreenHeader *h = makeHeader(QString::fromLatin1(c.screenName));
        const QString where = QStringLiteral("%1 on %2").arg(c.screenName, c.deviceRes);
        EXPECT_EQ(h->label1()->text(), c.title) << qPrintable(where);
        EXPECT_EQ(shownKey(h->btnDone()), c.done) << qPrintable(where);
        EXPECT_EQ(shownKey(h->btnNewNote()), c.newNote) << qPrintable(where);
        EXPECT_EQ(shownKey(h->btnAddContact()), c.addContact) << qPrintable(where);
        EXPECT_EQ(shownKey(h->btnSearch()), "Search") << qPrintable(where);
        EXPECT_EQ(shownKey(h->btnListenIn()), "ListenIn") << qPrintable(where);
        EXPECT_TRUE(h->lblNav()->isVisible()) << qPrintable(where);
        // Removed at once so that headers do not pile up on the one screen at the same position.
        delete h;
    }
}

TEST_F(ScreenHeaderTest, DensityPicksLogoTitleSizeButtonWidthAndArrow)
{
    struct Case
    {
        const char *res;
        const char *logo;
        int font;
        int width;
        int arrow;
    };
    // An unknown density gets the same values as LOW, so the last two rows agree. MEDIUM is the
    // one density with its own logo, and the arrow is 32 wide for both of the highest densities
    // although their fonts and widths differ.
    const Case cases[] {
        { "VERY_VERY_HIGH", "TovraIcon", 42, 120, 32 },
        { "VERY_HIGH", "TovraIcon", 32, 90, 32 },
        { "HIGH", "TovraIcon", 28, 80, 24 },
        { "MEDIUM", "TovraIconMed", 24, 75, 20 },
        { "LOW", "TovraIcon", 21, 65, 16 },
        { "SOMETHING_ELSE", "TovraIcon", 21, 65, 16 },
    };
    for (const Case &c : cases) {
        // Each density needs a new header, because one already shown does not follow a later
        // change.
        model.deviceRes = QString::fromLatin1(c.res);
        ScreenHeader *h = makeHeader(QStringLiteral("Tags"));
        EXPECT_EQ(HeaderBase::iconKeyOf(h->backControl()), c.logo) << c.res;
        EXPECT_EQ(h->label1()->font().pixelSize(), c.font) << c.res;
        EXPECT_EQ(h->label1()->font().family(), "calibri") << c.res;
        EXPECT_EQ(h->btnSearch()->width(), c.width) << c.res;
        // The arrow is measured by the width of its picture, not of the label that shows it.
        EXPECT_EQ(h->shownDrop().width(), c.arrow) << c.res;
        delete h;
    }
}

TEST_F(ScreenHeaderTest, ConfiguredOnceWhenCreated)
{
    // Built without makeHeader(), which would show it at once and hide the state before
    // configuration.
    auto *h = new ScreenHeader(stage->screens()->activeScreen());
    // Before the header is created the add and new-note buttons show.
    EXPECT_FALSE(h->btnDone()->isHidden());
    EXPECT_FALSE(h->btnNewNote()->isHidden());
    EXPECT_TRUE(h->btnAddContact()->isHidden());

    h->screenName = QStringLiteral("Chats");
    h->show();
    EXPECT_EQ(h->label1()->text(), "Buddy Chat");
    h->screenName = QStringLiteral("SharedNote");
    // Hiding and showing again delivers a second show event. If configuring ran on each show, the
    // title would turn into "SharedNote" and the add-contact button would go.
    h->hide();
    h->show();
    EXPECT_EQ(h->label1()->text(), "Buddy Chat") << "a later name changes nothing shown";
    EXPECT_FALSE(h->btnAddContact()->isHidden());

    tap(h->btnListenIn());
    ASSERT_TRUE(h->ctrlListenIn());
    // The name is read again when the voice control is made, which happens on the first tap and
    // not with the header. Title and voice control can therefore carry different names: "Buddy
    // Chat" and "SharedNote" here.
    EXPECT_EQ(h->ctrlListenIn()->screenName, "SharedNote")
        << "the voice control made afterwards gets the new name";
}

TEST_F(ScreenHeaderTest, TapsReportTheButtonsName)
{
    model.deviceRes = QStringLiteral("HIGH");
    ScreenHeader *h = makeHeader(QStringLiteral("Chats"));
    // "Chats" is used because it is the one name in the table that shows the add-contact button.
    tap(h->btnDone());
    tap(h->btnAddContact());
    tap(h->lblNav());
    EXPECT_EQ(heard,
        QStringList({ "OPTION_CLICKED NOTE_EDIT Done", "OPTION_CLICKED NOTE_EDIT AddContact",
            "OPTION_CLICKED NOTE_EDIT NavigationMenu" }));
    delete h;

    heard.clear();
    // "Chats" hides the new-note button, so a second header is needed to tap it.
    h = makeHeader(QStringLiteral("Reminders"));
    tap(h->btnNewNote());
    tap(h->btnSearch());
    // Closes the search look, so that the voice control is opened from the normal header.
    h->unLoadSearch();
    tap(h->btnListenIn());
    EXPECT_EQ(heard, QStringList { "OPTION_CLICKED NOTE_EDIT NewNote" })
        << "search and the voice control are the header's own";
}

TEST_F(ScreenHeaderTest, UnderAPopupOnlyTheTitleActs)
{
    // Back on a lone screen sends nothing anyway. With a second screen, the empty list below
    // proves that the popup stopped the tap.
    pushSecondScreen();
    ScreenHeader *h = makeHeader(QStringLiteral("Chats"));
    openPopup();
    ASSERT_TRUE(model.hasPopups());
    for (QToolButton *b :
        { h->btnDone(), h->btnAddContact(), h->btnSearch(), h->btnListenIn(), h->backControl() })
        tap(b);
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_EQ(h->look(), HeaderBase::Look::Normal);
    // The bar is kept in the singleton and may remain from an earlier test, so both no bar and a
    // hidden bar count as not opened.
    EXPECT_EQ(model.ctrlSearch == nullptr || model.ctrlSearch->isHidden(), true);
    // The voice control belongs to the header, so here null is the only right answer: the tap did
    // not even create it.
    EXPECT_EQ(h->ctrlListenIn(), nullptr);

    // The same header still answers on its title, which shows that the silence above comes from
    // the popup check and not from taps that miss the header.
    tap(h->lblNav());
    EXPECT_EQ(heard, QStringList { "OPTION_CLICKED NOTE_EDIT NavigationMenu" });
}

TEST_F(ScreenHeaderTest, BackLeavesUnlessItIsTheOnlyScreen)
{
    ScreenHeader *onFirst = makeHeader(QStringLiteral("Tags"));
    tap(onFirst->backControl());
    EXPECT_TRUE(heard.isEmpty()) << "one screen: swallowed";

    // A covered screen is destroyed together with the headers on it, so `onFirst` must not be used
    // after this push. The next header is made on the new active screen.
    pushSecondScreen();
    ScreenHeader *h = makeHeader(QStringLiteral("Tags"));
    tap(h->backControl());
    EXPECT_EQ(heard, QStringList { "BACK_CLICKED NOTE_EDIT btnBack" });
}

TEST_F(ScreenHeaderTest, BackWithTheSearchBarShownOnlyClosesIt)
{
    pushSecondScreen();
    ScreenHeader *h = makeHeader(QStringLiteral("Tags"));
    tap(h->btnSearch());
    ASSERT_EQ(h->look(), HeaderBase::Look::Searching);
    // Back has two stages: while the bar is shown it only restores the title and buttons, and the
    // next tap reports BACK_CLICKED. The second screen is needed for that later tap to have an
    // effect.
    tap(h->backControl());
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_EQ(h->look(), HeaderBase::Look::Normal);
    EXPECT_TRUE(h->lblNav()->isVisible());
    EXPECT_TRUE(h->hg()->isVisible());

    tap(h->backControl());
    EXPECT_EQ(heard, QStringList { "BACK_CLICKED NOTE_EDIT btnBack" });
}

TEST_F(ScreenHeaderTest, KeyboardClosingHidesTheBarAndKeepsItsText)
{
    pushSecondScreen();
    ScreenHeader *h = makeHeader(QStringLiteral("Tags"));
    tap(h->btnSearch());
    SearchBar *bar = model.ctrlSearch;
    ASSERT_TRUE(bar);
    EXPECT_FALSE(h->lblNav()->isVisible());
    EXPECT_FALSE(h->hg()->isVisible());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(stage->isSoftKeyboardOpen()) << "the field takes the focus";
    bar->srchText->setText("lunch");

    // Losing the focus closes the keyboard, and that hides the bar. The text stays, unlike when
    // another header opens the bar or the voice control takes over, where it is emptied.
    stage->clearKeyboardFocus();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->srchText->text(), "lunch");
    EXPECT_TRUE(h->lblNav()->isVisible());
    EXPECT_TRUE(h->hg()->isVisible());

    tap(h->backControl());
    EXPECT_EQ(heard, QStringList { "BACK_CLICKED NOTE_EDIT btnBack" })
        << "with the bar hidden, back leaves";
}

TEST_F(ScreenHeaderTest, TheOneSearchBarMovesToTheHeaderThatOpensSearch)
{
    ScreenHeader *first = makeHeader(QStringLiteral("Tags"));
    ScreenHeader *second = makeHeader(QStringLiteral("Notebooks"));
    tap(first->btnSearch());
    SearchBar *bar = model.ctrlSearch;
    ASSERT_TRUE(bar);
    bar->srchText->setText("trip");
    // Puts the first header back to normal before the second one takes the bar. "trip" is still in
    // the hidden field at this point, so the empty text checked below must come from the second
    // opening.
    stage->clearKeyboardFocus();

    tap(second->btnSearch());
    EXPECT_EQ(model.ctrlSearch, bar) << "made once";
    // Being made once is not enough: the bar must also be reparented, or it would appear inside
    // the wrong header.
    EXPECT_TRUE(second->isAncestorOf(bar));
    EXPECT_FALSE(first->isAncestorOf(bar));
    EXPECT_EQ(bar->srchText->text(), "");
    EXPECT_EQ(second->look(), HeaderBase::Look::Searching);
    EXPECT_EQ(first->look(), HeaderBase::Look::Normal);
}

TEST_F(ScreenHeaderTest, AHeaderThatGoesLetsTheBarGo)
{
    ScreenHeader *h = makeHeader(QStringLiteral("Tags"));
    tap(h->btnSearch());
    // A QPointer turns null when its object is destroyed, so the check after the delete really
    // tests that the bar lives. A plain pointer would stay non-null and dangle.
    QPointer<SearchBar> bar = model.ctrlSearch;
    delete h;
    ASSERT_TRUE(bar) << "the bar outlives the header";
    // A widget deletes its children, so the header has to release the bar before it goes. The bar
    // then has no parent and must be hidden, or it would stand as a window of its own.
    EXPECT_EQ(bar->parentWidget(), nullptr);
    EXPECT_TRUE(bar->isHidden());

    ScreenHeader *next = makeHeader(QStringLiteral("Search"));
    tap(next->btnSearch());
    EXPECT_EQ(model.ctrlSearch, bar.data());
    EXPECT_TRUE(next->isAncestorOf(bar));
}

} // namespace

namespace {

TEST_F(ScreenHeaderTest, ListenInTakesTheHeaderAndIsReused)
{
    pushSecondScreen();
    ScreenHeader *h = makeHeader(QStringLiteral("Tags"));
    // Starts from an open search with text, to show that the voice control replaces the search
    // look and does not lie over it.
    tap(h->btnSearch());
    model.ctrlSearch->srchText->setText("park");

    tap(h->btnListenIn());
    ListenInController *voice = h->ctrlListenIn();
    ASSERT_TRUE(voice);
    EXPECT_EQ(h->look(), HeaderBase::Look::Listening);
    EXPECT_TRUE(h->leftPart()->isAncestorOf(voice));
    EXPECT_EQ(voice->screenName, "Tags");
    // The control is told the size of the whole header, not that of the left part it is placed in.
    EXPECT_EQ(QSize(voice->ctrlWidth, voice->ctrlHeight), h->size());
    EXPECT_TRUE(voice->isListening());
    EXPECT_TRUE(voice->isVoiceActive());
    EXPECT_FALSE(h->lblNav()->isVisible());
    EXPECT_FALSE(h->hg()->isVisible());
    EXPECT_TRUE(model.ctrlSearch->isHidden());
    EXPECT_EQ(model.ctrlSearch->srchText->text(), "") << "the search text goes";

    tap(h->backControl());
    EXPECT_EQ(heard, QStringList { "BACK_CLICKED NOTE_EDIT btnBack" })
        << "back leaves while listening";
    // Back only reports the tap here. The header does not leave the listening look by itself,
    // because that needs the unload event or a tap on the control.
    EXPECT_EQ(h->look(), HeaderBase::Look::Listening);

    // The end of listening arrives as a model event, so code without a pointer to the header can
    // trigger it. Control, title and button row are all put back in this one step.
    model.dispatchEvent(QString(AppModelEvent::UNLOAD_LISTEN_IN));
    EXPECT_EQ(h->look(), HeaderBase::Look::Normal);
    EXPECT_TRUE(voice->isHidden());
    EXPECT_TRUE(h->lblNav()->isVisible());
    EXPECT_TRUE(h->hg()->isVisible());
    EXPECT_FALSE(voice->isListening());
    EXPECT_FALSE(voice->isVoiceActive());

    // A new size shows that a reused control is measured again at each opening: it must report 400
    // x 50, not the 480 x 60 of the first time.
    h->setFixedSize(400, 50);
    tap(h->btnListenIn());
    EXPECT_EQ(h->ctrlListenIn(), voice) << "one control per header";
    EXPECT_TRUE(voice->isListening());
    EXPECT_TRUE(voice->isVoiceActive());
    EXPECT_EQ(QSize(voice->ctrlWidth, voice->ctrlHeight), QSize(400, 50));

    tap(voice);
    EXPECT_EQ(h->look(), HeaderBase::Look::Normal) << "a tap on the control ends listening";
}

} // namespace
