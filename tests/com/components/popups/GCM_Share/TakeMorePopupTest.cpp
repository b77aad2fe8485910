/*
 * Opens a confirmation pop-up on a stage, leaves it by button, close or outside tap, and checks
 * what each way out raises. Results arrive by two routes: events on the shared AppModel, gathered
 * in appEvents, and broadcasts, read from answers. A behaviour test picks a mode, opens the
 * pop-up, acts, waits for it to close and compares whole lists, so an extra event fails as surely
 * as a missing one. The layout tests rebuild the stage for several device profiles and measure
 * where the parts land. AppModel outlives each test, so its pop-up list and prompt flag are reset
 * before and after.
 */
#include "com/components/popups/GCM_Share/TakeMorePopup.h"

#include "com/components/controls/ListenInController.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/ResolutionManager.h"
#include "support/FingerTarget.h"
#include "support/LayoutPasses.h"
#include "support/MainDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <memory>

namespace {

// Holds one stage at a time, which useStage may replace in mid-test. Pop-ups are handed out as
// QPointer, which turns null once the object is deleted, so a test can ask whether one still
// exists.
class TakeMorePopupTest : public MainDbFixture
{
protected:
    void SetUp() override
    {
        MainDbFixture::SetUp();
        model.clearPopups();
        model.bShowListenInPrompt = true;
        useStage("phone-high");
        // Added after the stage is built, so nothing raised during that work reaches appEvents.
        for (const char *name : { "deleteSelectedChats", "ActivateListening", "unloadListenIn" })
            model.addEventListener(QString(name), &listener,
                [this](const AppModelEvent &e) { appEvents << e.type(); });
    }

    // A screen on a stage of that device profile.
    void useStage(const char *profile)
    {
        // The old stage goes before the list is emptied, so no entry from it is counted on the new
        // one.
        stage.reset();
        model.clearPopups();
        const DeviceProfile p = DeviceProfile::byName(profile);
        stage = std::make_unique<Stage>(p);
        PopupStackBinding::bind(*stage);
        ResolutionManager resolution(p);
        stage->screens()->pushScreen([] { return new PlaceholderScreen("UserChatView"); });
        stage->show();
        // ASSERT_TRUE returns without a value, so this helper has to stay void.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    }

    void TearDown() override
    {
        // Deletions queued with deleteLater wait for an event loop, and none runs between tests.
        // Sending them here finishes them while the model and the base fixture are still set up.
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The lambda holds this and the model outlives the fixture, so the listener has to be off
        // before the fixture goes.
        model.removeEventListeners(&listener);
        model.clearPopups();
        model.bShowListenInPrompt = true;
        MainDbFixture::TearDown();
    }

    // The consent prompt opened on each phone and tablet profile in turn,
    // its tick box shown; closed after check.
    template <typename Check> void onEveryProfilesPrompt(Check check)
    {
        for (const char *profile : { "phone-low", "phone-high", "phone-very-high",
                 "phone-very-very-high", "tablet-medium" }) {
            SCOPED_TRACE(profile);
            useStage(profile);
            QPointer<TakeMorePopup> popup = openPopup("PROMPT", "May Tovra listen?");
            // Runs the pending show and layout events, so that check measures final sizes.
            QCoreApplication::processEvents();
            ASSERT_TRUE(popup->cb()->isVisible());
            check(popup.data(), popup->cb());
            popup->close();
            // Carries out any deletion the close has queued before the next turn replaces the
            // stage.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Opened in the order openers follow: mode, open, message.
    QPointer<TakeMorePopup> openPopup(const QString &mode, const QString &message = {})
    {
        auto *popup = new TakeMorePopup;
        // Set before open, which acts on it: a pop-up opened as "PROMPT" reads "OK" afterwards,
        // with strListenIn at "true".
        popup->btnType = mode;
        popup->open(stage->screens()->activeScreen(), true);
        // An empty message leaves the label untouched, which is how a test gets to see the default
        // text.
        if (!message.isEmpty())
            popup->labMessage()->setText(message);
        return popup;
    }

    // Closing may take a fade, so this polls for up to two seconds and accepts a pop-up that is
    // closed or already deleted. The pointer may be null on return, so read the pop-up's fields
    // before calling this.
    void waitClosed(const QPointer<TakeMorePopup> &popup)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !popup || !popup->isOpen(); }, 2000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Turns each answer into one string so that a whole run compares as a list. Action "A" with
    // Option "7" becomes "A=7", and an empty Option adds no equals sign.
    QStringList broadcastActions() const
    {
        QStringList out;
        for (const Answer &a : answers)
            out << a.data.Action + (a.data.Option.isEmpty() ? "" : "=" + a.data.Option);
        return out;
    }

    AppModel &model = AppModel::getInstance();
    std::unique_ptr<Stage> stage;
    // Types of the listened-for events in the order raised. Tests that loop over cases clear it
    // themselves.
    QStringList appEvents;
};

// The empty mode and "OK" answer through the model, the three group modes through a broadcast.
// Each case names both lists, so an answer sent by the wrong route fails.
TEST_F(TakeMorePopupTest, FirstButtonAnswersByMode)
{
    struct Case
    {
        const char *mode;
        // Goes into strListenIn. The removal mode hands it on as the broadcast's Option.
        const char *memberText;
        QStringList events;
        QStringList broadcasts;
        const char *first;
        const char *second;
    };
    const Case cases[] {
        { "", "", { "deleteSelectedChats" }, {}, "Yes", "No" },
        { "OK", "", { "ActivateListening" }, {}, "OK", "Cancel" },
        { "EXIT_GROUP", "", {}, { "INITIATE_EXIT_GROUP" }, "Yes", "No" },
        { "DELETE_GROUP", "", {}, { "INITIATE_DELETE_GROUP" }, "Yes", "No" },
        { "REMOVE_FROM_GROUP", "7^Ann^ann@x.org", {},
            { "INITIATE_REMOVE_FROM_GROUP=7^Ann^ann@x.org" }, "Yes", "No" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        appEvents.clear();
        answers.clear();
        QPointer<TakeMorePopup> popup = openPopup(c.mode, "Sure..?");
        // Assigned after the pop-up has opened, so the value has to be read at the click, not at
        // the open.
        popup->strListenIn = c.memberText;
        EXPECT_EQ(popup->firstButton()->text(), c.first);
        EXPECT_EQ(popup->secondButton()->text(), c.second);
        // isVisibleTo asks whether the box would show if the pop-up did, so the answer doesn't
        // depend on the window being on screen yet.
        EXPECT_FALSE(popup->cb()->isVisibleTo(popup));
        EXPECT_EQ(model.topPopupName(), "TakeMorePopup");
        QTest::mouseClick(popup->firstButton(), Qt::LeftButton);
        waitClosed(popup);
        EXPECT_EQ(appEvents, c.events);
        EXPECT_EQ(broadcastActions(), c.broadcasts);
        EXPECT_FALSE(model.hasPopups());
    }
}

// The lists are not cleared between turns, so the two checks after the loop cover all five modes.
// "PROMPT" is left out because its second button does raise an event.
TEST_F(TakeMorePopupTest, SecondButtonRaisesNothingInAnyMode)
{
    for (const char *mode : { "", "OK", "EXIT_GROUP", "DELETE_GROUP", "REMOVE_FROM_GROUP" }) {
        SCOPED_TRACE(mode);
        QPointer<TakeMorePopup> popup = openPopup(mode);
        QTest::mouseClick(popup->secondButton(), Qt::LeftButton);
        waitClosed(popup);
    }
    EXPECT_TRUE(appEvents.isEmpty());
    EXPECT_TRUE(answers.isEmpty());
}

TEST_F(TakeMorePopupTest, DefaultMessageShowsWhenTheOpenerSetsNone)
{
    QPointer<TakeMorePopup> popup = openPopup("");
    EXPECT_EQ(popup->labMessage()->text(), "Delete the selected messages..?");
    popup->labMessage()->setText("Clear full conversation..?");
    EXPECT_EQ(popup->labMessage()->text(), "Clear full conversation..?");
}

TEST_F(TakeMorePopupTest, AcceptedPromptStoresTheTickOnlyWhenTicked)
{
    for (bool ticked : { false, true }) {
        SCOPED_TRACE(ticked);
        // With the row gone, an unticked turn must read back a null QVariant, and a "false" left
        // by an earlier run can't pass for a new one.
        exec("DELETE FROM Config WHERE Key = 'ShowListenInPrompt'");
        appEvents.clear();
        model.bShowListenInPrompt = true;
        QPointer<TakeMorePopup> popup = openPopup("PROMPT", "May Tovra listen?");
        EXPECT_EQ(popup->btnType, "OK");
        EXPECT_EQ(popup->strListenIn, "true");
        EXPECT_TRUE(popup->cb()->isVisibleTo(popup));
        EXPECT_FALSE(popup->cb()->isChecked());
        popup->cb()->setChecked(ticked);
        QTest::mouseClick(popup->firstButton(), Qt::LeftButton);
        // Read before waitClosed, while the pop-up object is sure to exist.
        EXPECT_EQ(popup->strListenIn, "false");
        waitClosed(popup);
        settle();
        EXPECT_EQ(appEvents, QStringList { "ActivateListening" });
        // The flag is the reverse of the tick: ticked gives false and a stored "false", unticked
        // leaves true and no row.
        EXPECT_EQ(model.bShowListenInPrompt, !ticked);
        EXPECT_EQ(scalar("SELECT Value FROM Config WHERE Key = 'ShowListenInPrompt'"),
            ticked ? QVariant("false") : QVariant());
    }
}

// A message longer than the stage leaves scrolls in its own place: the tick
// box and the buttons stay below it, whole, inside the pop-up.
TEST_F(TakeMorePopupTest, ALongMessageScrollsAboveTheTickBoxAndTheButtons)
{
    // Six copies of an 81-character sentence, 486 characters in all.
    const QString message = QString("ListenIn may listen to what is said around you and offer "
                                    "what it can do with it. ")
                                .repeated(6);
    for (const char *profile : { "desktop", "phone-low", "phone-high" }) {
        SCOPED_TRACE(profile);
        useStage(profile);
        QPointer<TakeMorePopup> popup = openPopup("PROMPT", message);
        QCoreApplication::processEvents();
        // A scroll area holds its content inside a viewport widget, so the label's grandparent is
        // the scroll area itself.
        const QWidget *scroll = popup->labMessage()->parentWidget()->parentWidget();
        const QWidget *row = popup->firstButton()->parentWidget();
        ASSERT_TRUE(popup->cb()->isVisible());
        // QRect::bottom() is top + height - 1, so a part at 0 with height 10 ends at 9 and the
        // next may start at 10. Strictly less therefore means that no pixel row is shared.
        EXPECT_LT(scroll->geometry().bottom(), popup->cb()->geometry().top());
        EXPECT_LT(popup->cb()->geometry().bottom(), row->geometry().top());
        EXPECT_LE(row->geometry().bottom(), popup->rect().bottom());
        EXPECT_GE(popup->cb()->height(), popup->cb()->sizeHint().height());
        EXPECT_LE(popup->height(), stage->height());
    }
}

// A message scrolls only where it has no room: one that fits shows whole with
// no bar over its words; one far taller than the stage scrolls, with the
// pop-up inside the stage. Either way the pop-up settles: once laid out, it
// asks for no further layout passes while it stays open.
TEST_F(TakeMorePopupTest, AMessageScrollsOnlyWhenItHasNoRoom)
{
    const QString consent = QString(ListenInController::CONSENT_TEXT) + QStringLiteral("\n\n")
        + QString(ListenInController::PRIVACY_TEXT) + QStringLiteral("\n");
    const QString tall = QString(ListenInController::CONSENT_TEXT).repeated(20);
    // Five profiles, two orientations and two texts make twenty cases, each on a new stage so that
    // a turn does not carry over to the next.
    for (const char *profile :
        { "phone-low", "phone-high", "phone-very-high", "phone-very-very-high", "tablet-medium" }) {
        for (Qt::Orientation orientation : { Qt::Vertical, Qt::Horizontal }) {
            for (const auto &[text, scrolls] : { std::pair { consent, false }, { tall, true } }) {
                SCOPED_TRACE(std::string(profile)
                    + (orientation == Qt::Vertical ? " upright" : " turned")
                    + (scrolls ? " tall" : " consent"));
                useStage(profile);
                // Turned before the pop-up opens, so its first layout already has the final stage
                // size.
                stage->setOrientation(orientation);
                QPointer<TakeMorePopup> popup = openPopup("PROMPT", text);
                QCoreApplication::processEvents();
                QLabel *message = popup->labMessage();
                auto *scroll = qobject_cast<QScrollArea *>(message->parentWidget()->parentWidget());
                ASSERT_TRUE(scroll);
                // A scroll bar's maximum is zero when the content fits its viewport, and above
                // zero by the amount that does not.
                EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, scrolls)
                    << message->width() << " wide, " << message->height() << " high in "
                    << scroll->viewport()->height();
                // heightForWidth is the height the wrapped text needs at this width. A lower label
                // would cut off lines even with the scroll area sized well.
                EXPECT_GE(message->height(), message->heightForWidth(message->width()));
                EXPECT_LE(popup->height(), stage->height());
                // Guards against a layout that feeds itself, such as a bar that narrows the text,
                // changes its wrapping and so its own need to be there.
                EXPECT_EQ(layoutPassesOnceSettled(popup), 0);
                popup->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
    }
}

// The tick box's row is a finger high on "LOW", as tall as the buttons below
// it on every density, and a tap anywhere in it ticks.
TEST_F(TakeMorePopupTest, TheTickBoxRowIsAFingersTargetOnEveryDensity)
{
    onEveryProfilesPrompt([](TakeMorePopup *popup, QCheckBox *cb) {
        EXPECT_TRUE(FingerTarget::isAFingersTarget(cb));
        const QWidget *buttons = popup->firstButton()->parentWidget();
        EXPECT_GE(cb->height(), buttons->height());
        // Exactly one click must count: the box opens unticked, and a second toggle would leave it
        // unticked again.
        EXPECT_EQ(FingerTarget::clicksOffTheContent(cb), 1);
        EXPECT_TRUE(cb->isChecked());
        EXPECT_LE(buttons->geometry().bottom(), popup->rect().bottom());
    });
}

// The tick box drawn beside "Don't show this again" is at least as tall as
// the words' capitals on every density, not the style's fixed small square.
TEST_F(TakeMorePopupTest, TheTickBoxIsDrawnAsBigAsItsWords)
{
    onEveryProfilesPrompt([](TakeMorePopup *, QCheckBox *cb) {
        // What is drawn left of the words: the box, on the row's white.
        QStyleOptionButton option;
        // initFrom copies the widget's general state but not its text, so the words are set by
        // hand before the style is asked where they go.
        option.initFrom(cb);
        option.text = cb->text();
        const QRect words = cb->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, cb);
        const QImage drawn = cb->grab().toImage();
        // The image is in device pixels and the style's rectangle in logical ones. At a ratio of
        // 2, words starting at 30 end the scan at x = 60, and 40 drawn rows make a box 20 high.
        const qreal ratio = drawn.devicePixelRatio();
        // An empty span to begin with. If no pixel is dark enough, bottom stays at -1, below top,
        // and the assertion stops the check before a height is worked out.
        int top = drawn.height(), bottom = -1;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < qMin(drawn.width(), int(words.left() * ratio)); ++x)
                if (drawn.pixelColor(x, y).lightness() < 200) {
                    top = qMin(top, y);
                    bottom = qMax(bottom, y);
                }
        ASSERT_GE(bottom, top) << "a box is drawn";
        // Both ends are drawn rows, hence the + 1: rows 4 to 23 are 20 rows.
        const int boxHeight = qRound((bottom - top + 1) / ratio);
        EXPECT_GE(boxHeight, QFontMetrics(cb->font()).capHeight());
        EXPECT_LE(boxHeight, cb->height());
    });
}

// Each way out must raise unloadListenIn exactly once, whichever path the close takes, because the
// list is compared whole.
TEST_F(TakeMorePopupTest, PromptLeftWithoutAcceptingClosesListening)
{
    enum class Way { Second, Back, Outside };
    for (Way way : { Way::Second, Way::Back, Way::Outside }) {
        SCOPED_TRACE(int(way));
        appEvents.clear();
        QPointer<TakeMorePopup> popup = openPopup("PROMPT");
        if (way == Way::Second) {
            QTest::mouseClick(popup->secondButton(), Qt::LeftButton);
        } else if (way == Way::Back) {
            popup->close();
        } else {
            stage->popups()->outsideTap();
        }
        waitClosed(popup);
        EXPECT_EQ(appEvents, QStringList { "unloadListenIn" });
    }
}

TEST_F(TakeMorePopupTest, OutsideTapUnderAnotherPopupLeavesBothOpen)
{
    QPointer<TakeMorePopup> below = openPopup("OK");
    // A plain pop-up with another name, so topPopupName can tell which of the two is on top.
    QPointer<Popup> above = new Popup("ColorPopup");
    above->setFixedSize(50, 50);
    above->open(stage->screens()->activeScreen(), true);
    ASSERT_EQ(model.topPopupName(), "ColorPopup");
    stage->popups()->outsideTap();
    // Twice the fade time, so a fade started by mistake would be over before the checks.
    QTest::qWait(TakeMorePopup::FADE_MS * 2);
    ASSERT_TRUE(below && above);
    EXPECT_TRUE(below->isOpen());
    EXPECT_TRUE(above->isOpen());
    EXPECT_TRUE(appEvents.isEmpty());

    // On top, the same touch fades it out.
    above->close();
    stage->popups()->outsideTap();
    waitClosed(below);
    // In "OK" mode an outside tap closes without an event, where the same tap on a "PROMPT" raises
    // unloadListenIn.
    EXPECT_TRUE(appEvents.isEmpty());
}

} // namespace
