#include "com/components/HomeScreenHeader.h"

#include "com/components/SearchBar.h"
#include "com/components/controls/ListenInController.h"
#include "com/components/controls/NativeSearchInput.h"
#include "com/components/controls/NativeTextField.h"
#include "com/components/popups/ErrorPopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/model/AppModel.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/ResolutionManager.h"
#include "native/ScriptedNativeBridge.h"
#include "support/HomeStandIn.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The home screen's part: a drawer that only counts its toggles.
class RecordingHome : public QWidget, public HomeMenuHost
{
public:
    // The layout makes the header a child of this widget, so it is deleted along with it and the
    // plain pointer needs no delete.
    explicit RecordingHome(QWidget *parent)
        : QWidget(parent)
        , header(new HomeScreenHeader(this))
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(header);
        column->addStretch(1);
        header->setFixedHeight(60);
    }
    void menuClick_Handler() override { ++menuClicks; }

    HomeScreenHeader *header;
    int menuClicks = 0;
};

class HomeHeaderFixture : public ::testing::Test
{
protected:
    // Pop-ups left in the shared model are cleared first, because the header ignores taps while
    // one is open. The pop-up stack is bound before a screen is pushed. The home widget is a child
    // of the stage and is raised last, so it lies above the pushed screen.
    void start(const char *profileName)
    {
        model.clearPopups();
        // The voice control starts listening at once.
        model.bShowListenInPrompt = false;
        const DeviceProfile profile = DeviceProfile::byName(profileName);
        stage = std::make_unique<Stage>(profile);
        PopupStackBinding::bind(*stage);
        ResolutionManager resolution(profile);
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
        // Focus moves only inside the active window.
        QApplication::setActiveWindow(stage.get());
        home = new RecordingHome(stage.get());
        home->setGeometry(0, 0, stage->width(), 200);
        home->show();
        home->raise();
        header = home->header;
    }

    void SetUp() override { start("phone-low"); }

    // Destroying the stage destroys home and header too, so neither pointer may be used after
    // this.
    void TearDown() override
    {
        stage.reset();
        model.clearPopups();
        model.bShowListenInPrompt = true;
    }

    // The options the recogniser was given, in order.
    QStringList listens() const
    {
        QStringList out;
        for (const auto &c : native.callsTo(QStringLiteral("VoiceInput")))
            if (c.function == QLatin1String("voiceInputListen"))
                out << c.text();
        return out;
    }

    // isHidden() looks at the widget's own state, unlike isVisible(), which is also false when an
    // ancestor is not shown.
    bool normalLook() const
    {
        return !header->titleLabel()->isHidden() && !header->buttonRow()->isHidden();
    }

    AppModel &model = AppModel::getInstance();
    ScriptedNativeBridge native;
    std::unique_ptr<Stage> stage;
    RecordingHome *home = nullptr;
    HomeScreenHeader *header = nullptr;
};

struct LookCase
{
    const char *profile;
    int titleFont;
    int buttonWidth;
    int drawerWidth;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LookCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LookCase &c, std::ostream *os)
{
    *os << c.profile;
}

class HomeHeaderLooks : public HomeHeaderFixture, public ::testing::WithParamInterface<LookCase>
{
protected:
    // Replaces the fixture's SetUp instead of extending it, so only the stage of the parameter's
    // profile is built.
    void SetUp() override { start(GetParam().profile); }
};

TEST_P(HomeHeaderLooks, FollowTheDensityClass)
{
    const LookCase &c = GetParam();
    EXPECT_EQ(header->titleLabel()->font().pixelSize(), c.titleFont);
    for (QPushButton *b : { header->btnSearch(), header->btnListenIn(), header->btnNewNote() })
        EXPECT_EQ(b->width(), c.buttonWidth) << b->objectName().toStdString();
    EXPECT_EQ(header->imgBack()->pixmap().width(), c.drawerWidth);
    EXPECT_FALSE(header->appIcon()->pixmap().isNull());
    EXPECT_TRUE(normalLook());
    EXPECT_EQ(header->btnSearch()->objectName(), "Search");
    EXPECT_EQ(header->btnListenIn()->objectName(), "ListenIn");
}

INSTANTIATE_TEST_SUITE_P(Profiles, HomeHeaderLooks,
    ::testing::Values(LookCase { "phone-low", 21, 65, 16 },
        LookCase { "tablet-medium", 24, 75, 16 }, LookCase { "phone-high", 28, 80, 24 },
        LookCase { "phone-very-high", 32, 90, 32 },
        LookCase { "phone-very-very-high", 42, 120, 32 }),
    [](const auto &info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so
        // "phone-very-high" becomes "phoneveryhigh".
        std::string name = info.param.profile;
        std::erase(name, '-');
        return name;
    });

// With a pop-up open every tap is ignored; once it closes each one acts.
TEST_F(HomeHeaderFixture, TapsDoNothingUnderAPopup)
{
    auto *popup = new ErrorPopup;
    popup->open(stage->screens()->activeScreen());
    // Without an open pop-up the checks below would say nothing about blocking, so the test stops
    // here if there is none.
    ASSERT_TRUE(model.hasPopups());

    // QTest sends the click straight to the given button. A pop-up lying over it on the screen is
    // therefore not what keeps the tap from acting.
    for (QPushButton *b :
        { header->drawer(), header->btnSearch(), header->btnListenIn(), header->btnNewNote() })
        QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(home->menuClicks, 0);
    // The model outlives the tests, so null here also means that no search bar of an earlier test
    // is still registered.
    EXPECT_EQ(model.ctrlSearch, nullptr);
    EXPECT_EQ(header->ctrlListenIn(), nullptr);
    EXPECT_EQ(stage->screens()->activeScreenName(), "Homescreen");
    EXPECT_TRUE(normalLook());

    popup->close();
    QTest::mouseClick(header->drawer(), Qt::LeftButton);
    EXPECT_EQ(home->menuClicks, 1);
    QTest::mouseClick(header->btnNewNote(), Qt::LeftButton);
    EXPECT_EQ(stage->screens()->activeScreenName(), "CreateNoteView");
}

TEST_F(HomeHeaderFixture, NewNoteOpensAnEmptyNoteInTheEditor)
{
    QTest::mouseClick(header->btnNewNote(), Qt::LeftButton);
    ASSERT_EQ(stage->screens()->activeScreenName(), "CreateNoteView");
    const QVariant data = stage->screens()->activeScreen()->data();
    // value() returns a default-constructed object when the conversion fails, and the empty id
    // checks below would pass on that. Hence the ASSERT first.
    ASSERT_TRUE(data.canConvert<NoteNavigationDataClass>());
    const auto nav = data.value<NoteNavigationDataClass>();
    EXPECT_EQ(nav.Action, "CREATE_NOTE");
    EXPECT_EQ(nav.Type, "NOTE");
    EXPECT_TRUE(nav.noteID.isEmpty());
    EXPECT_TRUE(nav.notebookID.isEmpty()) << "the selected notebook takes it";
}

TEST_F(HomeHeaderFixture, DrawerFirstClosesTheSearch)
{
    QTest::mouseClick(header->btnSearch(), Qt::LeftButton);
    ASSERT_TRUE(header->isSearching());
    EXPECT_TRUE(model.ctrlSearch->srchText->field()->hasFocus()) << "the keyboard opens";

    // This tap is used up by closing the search, so the home's count stays at 0. Only the next
    // tap, with the normal look back, raises it to 1.
    QTest::mouseClick(header->drawer(), Qt::LeftButton);
    EXPECT_EQ(home->menuClicks, 0);
    EXPECT_FALSE(header->isSearching());
    EXPECT_TRUE(normalLook());

    QTest::mouseClick(header->drawer(), Qt::LeftButton);
    EXPECT_EQ(home->menuClicks, 1);
}

TEST_F(HomeHeaderFixture, DrawerLeavesTheVoiceControlRunning)
{
    QTest::mouseClick(header->btnListenIn(), Qt::LeftButton);
    ASSERT_TRUE(header->isListening());
    // Unlike an open search, a running voice control does not use up the tap: the drawer toggles
    // at once and listening goes on.
    QTest::mouseClick(header->drawer(), Qt::LeftButton);
    EXPECT_EQ(home->menuClicks, 1);
    EXPECT_TRUE(header->isListening());
    EXPECT_TRUE(header->ctrlListenIn()->isListening());
}

TEST_F(HomeHeaderFixture, ListenInReusesItsOneVoiceControl)
{
    QTest::mouseClick(header->btnSearch(), Qt::LeftButton);
    model.ctrlSearch->srchText->setText("weekend");
    // Unloading the search empties its text at once. Losing the keyboard, tested further down,
    // hides the bar but leaves the text until the bar is opened again.
    header->unLoadSearch();
    EXPECT_EQ(model.ctrlSearch->srchText->text(), "");

    QTest::mouseClick(header->btnListenIn(), Qt::LeftButton);
    ListenInController *voice = header->ctrlListenIn();
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->screenName, "Homescreen");
    // The control takes over the whole header area, so its size has to match the header's, not
    // that of a button.
    EXPECT_EQ(voice->ctrlWidth, header->width());
    EXPECT_EQ(voice->ctrlHeight, header->height());
    EXPECT_TRUE(header->titleLabel()->isHidden());
    EXPECT_TRUE(header->buttonRow()->isHidden());
    EXPECT_TRUE(model.ctrlSearch->isHidden());

    // A tap on the control stops listening and gives the header its look back.
    QTest::mouseClick(voice, Qt::LeftButton);
    EXPECT_TRUE(normalLook());
    EXPECT_TRUE(voice->isHidden());

    EXPECT_FALSE(voice->isListening());
    EXPECT_FALSE(voice->isVoiceActive()) << "the header let go of the recogniser";

    QTest::mouseClick(header->btnListenIn(), Qt::LeftButton);
    // The same pointer shows that the control was only hidden by the tap and is shown again, not
    // built anew.
    EXPECT_EQ(header->ctrlListenIn(), voice);
    EXPECT_TRUE(header->isListening());
    EXPECT_TRUE(voice->isVoiceActive());
    // The three entries belong to the first tap on the button, the tap on the control that stopped
    // it, and the second tap on the button.
    EXPECT_EQ(listens(), QStringList({ "restartListening", "false", "restartListening" }));
}

TEST_F(HomeHeaderFixture, KeyboardClosingHidesTheBarAndKeepsItsText)
{
    QTest::mouseClick(header->btnSearch(), Qt::LeftButton);
    SearchBar *bar = model.ctrlSearch;
    QTest::keyClicks(bar->srchText->field(), "weekend");
    // Taking the focus away stands for the user closing the keyboard; no header button is tapped.
    stage->clearKeyboardFocus();
    EXPECT_TRUE(normalLook());
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->srchText->text(), "weekend");

    QTest::mouseClick(header->btnSearch(), Qt::LeftButton);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->srchText->text(), "");
}

} // namespace
