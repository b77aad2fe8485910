#include "com/components/SearchBar.h"

#include "com/components/HomeScreenHeader.h"
#include "com/components/controls/NativeSearchInput.h"
#include "com/components/controls/NativeTextField.h"
#include "com/components/popups/ErrorPopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/popups/SyncPopupName.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/ResolutionManager.h"
#include "com/views/Homescreen.h"
#include "native/ScriptedNativeBridge.h"
#include "support/FingerTarget.h"
#include "support/HomeStandIn.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A stage over the home screen, with a header of the test's own placed on
// the stage itself, so that it stays whatever screen is active.
class SearchBarFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.clearPopups();
        const DeviceProfile profile = DeviceProfile::byName("phone-low");
        stage = std::make_unique<Stage>(profile);
        PopupStackBinding::bind(*stage);
        ResolutionManager resolution(profile);
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
        // Focus moves only inside the active window.
        QApplication::setActiveWindow(stage.get());
        header = new HomeScreenHeader(stage.get());
        header->setGeometry(0, 0, stage->width(), 60);
        header->show();
        header->raise();
        TovraEvent::getInstance().addEventListener(
            QString(TovraEvent::TOVRA_EVENT), &listener, [this](const TovraAbstractEvent &e) {
                // Kept as "Action/Mode/Type". Type carries the searched text, so a search on the
                // results screen reads "SEARCH_TEXT/NOTE_EDIT/weekend trip".
                if (const auto *o = e.dataAs<OptionDataClass>())
                    heard << o->Action + "/" + o->Mode + "/" + o->Type;
            });
    }

    void TearDown() override
    {
        // The listener captures this fixture, but the stage goes while the fixture's members still
        // exist, so events sent during its destruction find a valid list.
        stage.reset();
        model.clearPopups();
    }

    // The text is set after opening because each opening empties the field. The bar is reached
    // through the model, and the returned pointer does not pass ownership.
    SearchBar *openSearch(const QString &text)
    {
        header->searchTapped();
        SearchBar *bar = model.ctrlSearch;
        bar->srchText->setText(text);
        return bar;
    }

    // Needs a bar to exist already, so call it only after openSearch().
    bool fieldHasFocus() const { return model.ctrlSearch->srchText->field()->hasFocus(); }

    // Names are read at the time of the call, in list order, and null entries are skipped. An
    // empty result therefore means that no popup is left.
    QStringList stackNames() const
    {
        QStringList names;
        for (const auto &p : model.popupArray) {
            if (p)
                names << p->objectName();
        }
        return names;
    }

    // Not modal, so that a tap can reach the bar's icons beside it.
    void openPopup(const QString &name)
    {
        auto *popup = new ErrorPopup;
        popup->open(stage->screens()->activeScreen(), false);
        popup->setObjectName(name);
    }

    // The deferred search runs on the next turn of the loop.
    static void nextTurn() { QCoreApplication::processEvents(); }

    AppModel &model = AppModel::getInstance();
    ScriptedNativeBridge bridge;
    std::unique_ptr<Stage> stage;
    HomeScreenHeader *header = nullptr;
    QObject listener;
    QStringList heard;
};

// EnterUnfocused sends the same event as Enter but after the field has lost the focus, when the
// bar must not react.
enum class Start { Enter, EnterUnfocused, SearchIcon };
enum class Screen_ { Home, NoteView, SearchView };

// One search attempt: the state before it, how it is started and everything that may be seen
// afterwards. Empty strings mean that nothing of that sort is expected, so an unwanted toast or
// event fails the case too.
struct SearchCase
{
    const char *name;
    const char *text;
    Start start;
    Screen_ screen;
    const char *popup; // "" for none
    // Expected:
    const char *toast; // "" for none
    const char *activeAfter;
    // A negative value means that the stack must be as long as it was before the search, for when
    // the results screen is already active.
    int stackLength;
    const char *broadcast; // "" for none
    const char *popupsAfter; // names joined by ","
    bool barShown;
    const char *textAfter;
};

// GoogleTest finds this by argument lookup and prints the case name in a failure, instead of the
// raw bytes of the struct.
void PrintTo(const SearchCase &c, std::ostream *os)
{
    *os << c.name;
}

class SearchDecisions : public SearchBarFixture, public ::testing::WithParamInterface<SearchCase>
{
};

TEST_P(SearchDecisions, FollowTextPopupAndScreen)
{
    const SearchCase &c = GetParam();
    if (c.screen == Screen_::NoteView)
        stage->screens()->pushScreen(UiRegistry::screen("CreateNoteView"));
    if (c.screen == Screen_::SearchView)
        stage->screens()->pushScreen(UiRegistry::screen("SearchView"));
    // Taken after the extra screen is pushed, so it is the right base for the cases with a
    // negative length.
    const int lengthBefore = stage->screens()->length();
    SearchBar *bar = openSearch(QString::fromUtf8(c.text));
    ASSERT_TRUE(fieldHasFocus());
    if (*c.popup)
        openPopup(QString::fromUtf8(c.popup));
    // Clearing the focus also hides the bar, which is why the EnterWithoutFocus case expects it
    // not to be shown although no search ran.
    if (c.start == Start::EnterUnfocused)
        stage->clearKeyboardFocus();
    // Enter reaches the bar only while the field has the focus.
    if (c.start == Start::Enter)
        bar->srchText->OpenKeyboard();
    // Checks the starting condition, since a wrong focus would let a case pass or fail for another
    // reason. The icon needs no focus, so it is left out.
    if (c.start != Start::SearchIcon) {
        ASSERT_EQ(fieldHasFocus(), c.start == Start::Enter);
    }

    // The icon gets a real mouse click, while Enter goes through the model event that the bar
    // listens for.
    if (c.start == Start::SearchIcon)
        QTest::mouseClick(bar->btnSearch(), Qt::LeftButton);
    else
        model.dispatchEvent(QString(AppModelEvent::ENTER_PRESS));
    nextTurn();

    EXPECT_EQ(bridge.toasts(), *c.toast ? QStringList { c.toast } : QStringList());
    EXPECT_EQ(stage->screens()->activeScreenName(), c.activeAfter);
    EXPECT_EQ(stage->screens()->length(), c.stackLength < 0 ? lengthBefore : c.stackLength);
    EXPECT_EQ(heard, *c.broadcast ? QStringList { c.broadcast } : QStringList());
    EXPECT_EQ(stackNames().join(","), c.popupsAfter);
    EXPECT_EQ(!bar->isHidden(), c.barShown);
    EXPECT_EQ(bar->srchText->text(), c.textAfter);
    // Only a newly opened results screen carries the text as its data. When that screen was
    // already active, the text arrives as a bus event instead, which `heard` has checked.
    if (QString(c.activeAfter) == "SearchView" && c.stackLength == 2) {
        const auto data = stage->screens()->activeScreen()->data().value<OptionDataClass>();
        // The Type field holds the trimmed text: "  weekend trip " from the EnterFromHome case
        // arrives without its outer blanks.
        EXPECT_EQ(data.Type, "weekend trip");
        EXPECT_TRUE(model.isScreenLoading);
    }
    if (QString(c.toast).size()) {
        EXPECT_TRUE(fieldHasFocus()) << "the bar keeps the focus";
    }
}

// Compared as a C string in the table, so the characters behind it have to end with a null.
const char *const EMPTY = SearchBar::EMPTY_TOAST.data();
const char *const SEARCHED = "SEARCH_TEXT/NOTE_EDIT/weekend trip";

// Blanks trim to nothing, so Enter warns, empties the field and keeps the bar open, while the icon
// on an empty field closes it without a toast. Under a popup no search runs: an ordinary popup is
// closed, the one named SYNC_POPUP_NAME stays, and the bar hides in both cases. The results screen
// is second on the stack whether the search began on the home screen or on a note. Each name
// becomes part of a test name, so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SearchDecisions,
    ::testing::Values(SearchCase { "EnterOnBlanks", "   ", Start::Enter, Screen_::Home, "", EMPTY,
                          "Homescreen", 1, "", "", true, "" },
        SearchCase { "IconOnEmptyClosesWithoutToast", "", Start::SearchIcon, Screen_::Home, "", "",
            "Homescreen", 1, "", "", false, "" },
        SearchCase { "EnterFromHome", "  weekend trip ", Start::Enter, Screen_::Home, "", "",
            "SearchView", 2, "", "", false, "weekend trip" },
        SearchCase { "IconFromNoteScreen", "weekend trip", Start::SearchIcon, Screen_::NoteView, "",
            "", "SearchView", 2, "", "", false, "weekend trip" },
        SearchCase { "EnterOnResults", " weekend trip", Start::Enter, Screen_::SearchView, "", "",
            "SearchView", -1, SEARCHED, "", false, "weekend trip" },
        SearchCase { "EnterUnderPopupClosesIt", "weekend trip", Start::Enter, Screen_::Home,
            "ErrorPopup", "", "Homescreen", 1, "", "", false, "weekend trip" },
        SearchCase { "IconUnderPopupClosesIt", "weekend trip", Start::SearchIcon, Screen_::Home,
            "ErrorPopup", "", "Homescreen", 1, "", "", false, "weekend trip" },
        SearchCase { "EnterUnderSyncPopup", "weekend trip", Start::Enter, Screen_::Home,
            SYNC_POPUP_NAME, "", "Homescreen", 1, "", SYNC_POPUP_NAME, false, "weekend trip" },
        SearchCase { "IconUnderSyncPopup", "weekend trip", Start::SearchIcon, Screen_::Home,
            SYNC_POPUP_NAME, "", "Homescreen", 1, "", SYNC_POPUP_NAME, false, "weekend trip" },
        SearchCase { "EnterWithoutFocus", "weekend trip", Start::EnterUnfocused, Screen_::Home, "",
            "", "Homescreen", 1, "", "", false, "weekend trip" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SearchBarFixture, EnterIsHeardOnceHoweverOftenTheFieldTakesTheFocus)
{
    stage->screens()->pushScreen(UiRegistry::screen("SearchView"));
    SearchBar *bar = openSearch("weekend trip");
    // Losing the focus hides the bar, so it is shown again before the field can take the focus
    // once more.
    stage->clearKeyboardFocus();
    bar->show();
    bar->srchText->OpenKeyboard();
    // If each focus added another Enter listener without removing the last, one press would search
    // several times. The list compared below would then hold more than one entry.
    bar->srchText->OpenKeyboard();
    ASSERT_TRUE(fieldHasFocus());

    model.dispatchEvent(QString(AppModelEvent::ENTER_PRESS));
    nextTurn();
    EXPECT_EQ(heard, QStringList { SEARCHED });
}

TEST_F(SearchBarFixture, EnterKeyNeverBreaksTheLine)
{
    SearchBar *bar = openSearch("weekend");
    // Return and the keypad's Enter are different keys in Qt, so both must be kept from adding a
    // line break.
    QTest::keyClick(bar->srchText->field(), Qt::Key_Return);
    QTest::keyClick(bar->srchText->field(), Qt::Key_Enter);
    EXPECT_EQ(bar->srchText->text(), "weekend");
}

TEST_F(SearchBarFixture, CancelClearsTextThenCloses)
{
    SearchBar *bar = openSearch("weekend");
    // Cancel works in two steps: with text it empties the field and the header stays in its search
    // look, and only on an empty field does it close the bar and restore the title and buttons.
    QTest::mouseClick(bar->btnCancel(), Qt::LeftButton);
    EXPECT_EQ(bar->srchText->text(), "");
    EXPECT_FALSE(bar->isHidden()) << "a cancel on text only empties the field";
    EXPECT_TRUE(header->titleLabel()->isHidden());

    QTest::mouseClick(bar->btnCancel(), Qt::LeftButton);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(header->titleLabel()->isHidden()) << "the header is back to normal";
    EXPECT_FALSE(header->buttonRow()->isHidden());
}

// On the smallest phone both icons are a finger's target inside the header,
// and a tap at an icon's edge, off its picture, acts once.
TEST_F(SearchBarFixture, BothIconsAreFingersTargetsAndTheirEdgesTakeTheTap)
{
    SearchBar *bar = openSearch("weekend trip");
    QCoreApplication::processEvents();
    for (QPushButton *icon : { bar->btnSearch(), bar->btnCancel() }) {
        EXPECT_TRUE(FingerTarget::isAFingersTarget(icon));
        EXPECT_TRUE(header->rect().contains(QRect(icon->mapTo(header, QPoint()), icon->size())))
            << icon->objectName().toStdString() << " leaves the header";
    }

    EXPECT_EQ(FingerTarget::clicksOffTheContent(bar->btnCancel()), 1);
    EXPECT_EQ(bar->srchText->text(), "");
    EXPECT_FALSE(bar->isHidden()) << "one cancel only empties the field";

    bar->srchText->setText("weekend trip");
    EXPECT_EQ(FingerTarget::clicksOffTheContent(bar->btnSearch()), 1);
    nextTurn();
    EXPECT_EQ(stage->screens()->activeScreenName(), "SearchView");
    EXPECT_EQ(stage->screens()->length(), 2);
}

TEST_F(SearchBarFixture, TakesAtMostThirtyCharacters)
{
    SearchBar *bar = openSearch("");
    // Typed key by key, so the limit is tested on real input: of 40 letters the first 30 stay and
    // the rest are dropped.
    QTest::keyClicks(bar->srchText->field(), QString(40, QLatin1Char('a')));
    EXPECT_EQ(bar->srchText->text().size(), 30);
}

// The one bar moves between headers and outlives each of them.
TEST_F(SearchBarFixture, MovesBetweenHeadersAndOutlivesThem)
{
    SearchBar *bar = openSearch("weekend");
    // Both headers sit on the stage at different heights, so the bar has two living owners to move
    // between.
    auto *other = new HomeScreenHeader(stage.get());
    other->setGeometry(0, 100, stage->width(), 60);
    other->show();

    other->searchTapped();
    EXPECT_EQ(model.ctrlSearch, bar) << "never a second bar";
    EXPECT_TRUE(other->isAncestorOf(bar));
    EXPECT_FALSE(header->isAncestorOf(bar));
    EXPECT_EQ(bar->srchText->text(), "") << "each header opens it empty";
    EXPECT_TRUE(other->isSearching());
    // The header that loses the bar must leave its search look as well, or it would keep its title
    // hidden with no bar to show.
    EXPECT_FALSE(header->isSearching());

    // Cancel on the empty field reaches the header that holds it now.
    QTest::mouseClick(bar->btnCancel(), Qt::LeftButton);
    EXPECT_FALSE(other->titleLabel()->isHidden());

    other->searchTapped();
    // Deleted while it still holds the bar, the hardest moment for the bar to survive.
    delete other;
    ASSERT_EQ(model.ctrlSearch, bar);
    EXPECT_EQ(bar->parentWidget(), nullptr);
    EXPECT_TRUE(bar->isHidden());

    // The bar has no parent now, and opening it from the older header must adopt the same object
    // again.
    header->searchTapped();
    EXPECT_TRUE(header->isAncestorOf(bar));
    EXPECT_TRUE(header->isSearching());
}

TEST_F(SearchBarFixture, SurvivesTheHomeScreenGoing)
{
    model.coachHome = true;
    stage->screens()->pushScreen<Homescreen>();
    auto *home = qobject_cast<Homescreen *>(stage->screens()->activeScreen());
    ASSERT_TRUE(home);
    // Uses the home screen's own header, so the bar sits deep inside a screen that is about to be
    // destroyed.
    home->header()->searchTapped();
    SearchBar *bar = model.ctrlSearch;
    ASSERT_TRUE(home->isAncestorOf(bar));

    // A covered screen is destroyed.
    stage->screens()->pushScreen(UiRegistry::screen("CreateNoteView"));
    // Deferred deletes normally wait for the event loop. Sending them now makes sure that the old
    // screen is really gone before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(model.ctrlSearch, bar);
    EXPECT_EQ(bar->parentWidget(), nullptr);
    header->searchTapped();
    EXPECT_TRUE(header->isSearching());
}

} // namespace
