/*
 * Taps the header of a note screen on a live stage and checks what comes out: calls on the host,
 * toasts on the native bridge, and the header's own look and state. RecordingNoteScreen takes the
 * place of the screen behind the header and writes each call down without acting on it, so the
 * state moves when a test sets it and not as the result of a tap. The note id, the popup stack,
 * the search bar and the listen-in prompt flag are shared through AppModel. Set-up clears the
 * popups and the flag before it builds the header.
 */
#include "com/components/NoteScreenHeader.h"

#include "com/components/SearchBar.h"
#include "com/components/controls/ListenInController.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "native/ScriptedNativeBridge.h"
#include "support/HomeStandIn.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Keeps the note screen operations the header calls, in order.
class RecordingNoteScreen : public NoteHeaderHost
{
public:
    void onBackClicked() override { calls << "back"; }
    void onEditClicked() override { calls << "edit"; }
    void onCancelPress() override { calls << "cancel"; }
    void onDoneClicked() override { calls << "done"; }
    QStringList calls;
};

// The header on a second screen of a stage (so back has somewhere to go).
class NoteScreenHeaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TovraEvent::destroyInstance();
        model.clearPopups();
        // The voice control starts listening at once.
        model.bShowListenInPrompt = false;
        stage = std::make_unique<Stage>(DeviceProfile::byName("phone-low"));
        PopupStackBinding::bind(*stage);
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->screens()->pushScreen(UiRegistry::screen(QStringLiteral("CreateNoteView")));
        stage->show();
        // The header calls the host through this pointer, so host has to outlive it. It does:
        // TearDown destroys the stage, and the header with it, while the fixture's members still
        // exist.
        header = new NoteScreenHeader(&host, stage->screens()->activeScreen());
        header->setGeometry(0, 0, 480, 60);
        header->show();
    }

    void TearDown() override
    {
        stage.reset();
        model.clearPopups();
        model.noteID = savedNoteID;
        model.bShowListenInPrompt = true;
        TovraEvent::destroyInstance();
    }

    static void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }

    AppModel &model = AppModel::getInstance();
    const QString savedNoteID = model.noteID;
    ScriptedNativeBridge native;
    std::unique_ptr<Stage> stage;
    RecordingNoteScreen host;
    NoteScreenHeader *header = nullptr;
};

TEST_F(NoteScreenHeaderTest, EachStateShowsItsButtons)
{
    struct Case
    {
        const char *state;
        bool edit, cancel, done, search, rowEnabled;
    };
    // The rows run in order on one header, so the unknown state in the last row keeps the view
    // buttons of the row before. In reminder, Cancel and Done stay visible but their row is
    // disabled.
    const Case cases[] {
        { "view", true, false, false, true, true },
        { "reminder", false, true, true, false, false },
        { "edit", false, true, true, false, true },
        { "view", true, false, false, true, true },
        { "no such state", true, false, false, true, true },
    };
    // SetUp sets no state, so this is the one the constructor chose.
    EXPECT_EQ(header->currentState(), "edit") << "a new header edits";
    EXPECT_FALSE(header->btnEdit()->isVisible());
    EXPECT_TRUE(header->btnCancel()->isVisible());
    EXPECT_FALSE(header->btnSearch()->isVisible());
    for (const Case &c : cases) {
        header->setCurrentState(QString::fromLatin1(c.state));
        EXPECT_EQ(header->btnEdit()->isVisible(), c.edit) << c.state;
        EXPECT_EQ(header->btnCancel()->isVisible(), c.cancel) << c.state;
        EXPECT_EQ(header->btnDone()->isVisible(), c.done) << c.state;
        EXPECT_EQ(header->btnSearch()->isVisible(), c.search) << c.state;
        EXPECT_TRUE(header->btnListenIn()->isVisible()) << c.state;
        EXPECT_EQ(header->hg()->isEnabled(), c.rowEnabled) << c.state;
        // Disabling a widget in Qt disables its children too, so the back control has to sit
        // outside hg() to stay usable in reminder.
        EXPECT_TRUE(header->backControl()->isEnabled()) << c.state;
    }
    EXPECT_EQ(header->currentState(), "view") << "an unknown state is ignored";
    EXPECT_EQ(HeaderBase::iconKeyOf(header->btnEdit()), "Edit");
    EXPECT_EQ(HeaderBase::iconKeyOf(header->btnCancel()), "Cancel");
    EXPECT_EQ(HeaderBase::iconKeyOf(header->btnDone()), "Done");
    EXPECT_EQ(HeaderBase::iconKeyOf(header->btnListenIn()), "ListenIn");
}

TEST_F(NoteScreenHeaderTest, TapsCallTheNoteScreenAndTheSampleTestIsEditsOnly)
{
    struct Case
    {
        const char *noteID;
        const char *state;
        const char *button;
        QStringList calls;
        QStringList toasts;
    };
    const QString readOnly = "Sample notes are Read Only";
    // Edit is refused with a toast when the id contains "Sample", but Cancel and Done go through
    // for the same kind of id. In reminder these two give neither a call nor a toast, because a
    // disabled button does not take the click, while back still works.
    const Case cases[] {
        { "N-17", "view", "Edit", { "edit" }, {} },
        { "Sample_2", "view", "Edit", {}, { readOnly } },
        { "myNoteSampleCopy", "view", "Edit", {}, { readOnly } },
        { "Sample_2", "edit", "Cancel", { "cancel" }, {} },
        { "Sample_2", "edit", "Done", { "done" }, {} },
        { "N-17", "edit", "Cancel", { "cancel" }, {} },
        { "N-17", "reminder", "Cancel", {}, {} },
        { "N-17", "reminder", "Done", {}, {} },
        { "N-17", "reminder", "back", { "back" }, {} },
        { "N-17", "view", "back", { "back" }, {} },
    };
    for (const Case &c : cases) {
        host.calls.clear();
        native.clearCalls();
        model.noteID = QString::fromLatin1(c.noteID);
        header->setCurrentState(QString::fromLatin1(c.state));
        const QString name = QString::fromLatin1(c.button);
        // "back" is a word of this table and not a button name, so it is sent to the back control
        // instead of being looked up.
        tap(name == "back" ? header->backControl() : header->button(name));
        const QString where = QStringLiteral("%1 in %2 on %3").arg(name, c.state, c.noteID);
        EXPECT_EQ(host.calls, c.calls) << qPrintable(where);
        EXPECT_EQ(native.toasts(), c.toasts) << qPrintable(where);
        // A tap on Edit, Cancel or Done is reported and the header's state left alone; moving
        // between view and edit is up to the host.
        EXPECT_EQ(header->currentState(), c.state) << qPrintable(where);
    }
}

TEST_F(NoteScreenHeaderTest, UnderAPopupNothingActs)
{
    // View shows Edit and Search. Cancel and Done need the edit state, so the header is switched
    // halfway through while the popup stays open.
    header->setCurrentState(QStringLiteral("view"));
    // Modeless and kept on outside taps, so that taps reach the header.
    Popup *popup = UiRegistry::createPopup(QStringLiteral("PdfProgress"));
    popup->setClosesOnOutsideTap(false);
    popup->open(stage->screens()->activeScreen(), false);
    ASSERT_TRUE(model.hasPopups());
    for (QToolButton *b :
        { header->btnEdit(), header->btnSearch(), header->btnListenIn(), header->backControl() })
        tap(b);
    header->setCurrentState(QStringLiteral("edit"));
    tap(header->btnCancel());
    tap(header->btnDone());
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(header->look(), HeaderBase::Look::Normal);
    // The voice control comes into being with a tap that gets through, so null shows that the tap
    // was stopped before that point.
    EXPECT_EQ(header->ctrlListenIn(), nullptr);
}

TEST_F(NoteScreenHeaderTest, BackOnTheOnlyScreenIsSwallowed)
{
    // Popping leaves the home screen alone on the stack. A second header is built on it because
    // the one from SetUp belongs to the popped screen.
    stage->screens()->popScreen();
    auto *onFirst = new NoteScreenHeader(&host, stage->screens()->activeScreen());
    onFirst->show();
    tap(onFirst->backControl());
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(NoteScreenHeaderTest, SearchInViewAndBackOnlyClosesIt)
{
    header->setCurrentState(QStringLiteral("view"));
    tap(header->btnSearch());
    ASSERT_EQ(header->look(), HeaderBase::Look::Searching);
    EXPECT_FALSE(header->label1()->isVisible());
    EXPECT_FALSE(header->hg()->isVisible());
    // The test reaches the search bar through the model, so this makes sure that it was put into
    // this very header.
    EXPECT_TRUE(header->isAncestorOf(model.ctrlSearch));

    // Back has two meanings here. The first tap closes the search and is used up by that; the next
    // one finds the look at Normal again and goes to the host.
    tap(header->backControl());
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(header->look(), HeaderBase::Look::Normal);
    EXPECT_TRUE(header->label1()->isVisible());
    tap(header->backControl());
    EXPECT_EQ(host.calls, QStringList { "back" });
}

} // namespace

namespace {

TEST_F(NoteScreenHeaderTest, ListenInIsForNotesAndReused)
{
    // No state was set, so the header is in edit. That is why Cancel returns and Search stays
    // hidden further down.
    tap(header->btnListenIn());
    ListenInController *voice = header->ctrlListenIn();
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->screenName, "Notes");
    EXPECT_EQ(header->look(), HeaderBase::Look::Listening);
    EXPECT_FALSE(header->label1()->isVisible());

    // unLoadSearch() ends listening as well as a search.
    header->unLoadSearch();
    EXPECT_EQ(header->look(), HeaderBase::Look::Normal);
    EXPECT_TRUE(header->label1()->isVisible());
    EXPECT_TRUE(header->btnCancel()->isVisible()) << "the state's buttons come back";
    EXPECT_FALSE(header->btnSearch()->isVisible());

    // Closing switches the voice control off but does not destroy it; the pointer is still used
    // below.
    EXPECT_FALSE(voice->isVoiceActive());

    tap(header->btnListenIn());
    // The same pointer shows that the second tap reuses the control. The two checks after it show
    // that listening was started again and not just displayed.
    EXPECT_EQ(header->ctrlListenIn(), voice);
    EXPECT_TRUE(voice->isListening());
    EXPECT_TRUE(voice->isVoiceActive());
}

} // namespace
