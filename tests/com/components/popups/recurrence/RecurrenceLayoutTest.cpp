/*
 * Checks how big the recurrence pop-ups are, where they sit and how their lists start. One table
 * tests the size formulas alone; the other tests open real pop-ups on the fixture's stage. Opening
 * spreads over the event loop, and the fixture's open() runs it to the end, so tests that look at
 * an early state open the pop-up by hand and step the loop themselves.
 */
#include "RecurrencePopupsFixture.h"
#include "com/components/popups/recurrence/EveryAlternatePopup.h"
#include "com/components/popups/recurrence/RemindAtPopup.h"
#include "com/components/popups/recurrence/RepeatPopup.h"
#include "com/components/popups/recurrence/WeekdaysPopup.h"

#include <QLineEdit>

namespace {

// The height is 85 % of the stage up to maxHeight: 1024 gives 870, held to 850. The start size is
// the full size held to 600 by 700, so 680 by 612 starts as 600 by 612.
TEST(RecurrencePopupSizeTest, TheStageGivesTheSize)
{
    struct Case
    {
        QSize stage;
        int maxHeight;
        QSize full;
        QSize start;
    };
    const Case cases[] {
        // 75 % below 410 px: 410, but never wider than the stage.
        { { 480, 800 }, 850, { 410, 680 }, { 410, 680 } },
        { { 360, 640 }, 850, { 360, 544 }, { 360, 544 } },
        { { 600, 1024 }, 850, { 450, 850 }, { 450, 700 } },
        // 75 % of 820 is 615: still 75 %; of 828, 621: 680.
        { { 820, 1280 }, 850, { 615, 850 }, { 600, 700 } },
        { { 828, 1280 }, 820, { 680, 820 }, { 600, 700 } },
        { { 1080, 1920 }, 800, { 680, 800 }, { 600, 700 } },
        // Landscape: 85 % of a short stage.
        { { 1280, 720 }, 850, { 680, 612 }, { 600, 612 } },
        { { 800, 480 }, 850, { 600, 408 }, { 600, 408 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.stage.width() << "x" << c.stage.height());
        EXPECT_EQ(RecurrencePopupFrame::fullSize(c.stage, c.maxHeight), c.full);
        EXPECT_EQ(RecurrencePopupFrame::startSize(c.stage), c.start);
    }
}

class RecurrenceLayoutTest : public RecurrencePopupsTest
{
};

TEST_F(RecurrenceLayoutTest, PopupsFollowTheStageWhenItTurns)
{
    const DeviceProfile profile = DeviceProfile::byName("phone-very-high");
    struct Case
    {
        const char *name;
        // Takes the fixture as a parameter because the count pop-up needs its option put into the
        // model before it is built.
        std::function<RecurrencePopupFrame *(RecurrenceLayoutTest &)> make;
        int maxHeight;
    };
    const Case cases[] {
        { "repeat", [](RecurrenceLayoutTest &t) { return t.open<RepeatPopup>(); }, 850 },
        { "alert", [](RecurrenceLayoutTest &t) { return t.open<RemindAtPopup>(); }, 820 },
        { "weekdays", [](RecurrenceLayoutTest &t) { return t.open<WeekdaysPopup>(); }, 850 },
        { "weekday count",
            [](RecurrenceLayoutTest &t) {
                t.model.tempSelectedRecurrenceOption = "Every < x > DayOfWeek";
                return t.open<EveryAlternatePopup>();
            },
            800 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        useProfile(profile);
        RecurrencePopupFrame *popup = c.make(*this);
        // Each case starts on a new portrait stage, so the first turn is a real change. Turning
        // back checks that the pop-up also regains its former size.
        for (Qt::Orientation turn : { Qt::Horizontal, Qt::Vertical }) {
            stage->setOrientation(turn);
            QCoreApplication::processEvents();
            EXPECT_EQ(popup->size(), RecurrencePopupFrame::fullSize(stage->size(), c.maxHeight));
            EXPECT_EQ(popup->geometry().center(), stage->rect().center());
        }
        popup->close();
        settle();
    }
}

// Opened by hand, as open() would settle at once and hide the first size. Nothing may run the
// event loop before the first two checks: creation completes there, and the pop-up then takes its
// full size.
TEST_F(RecurrenceLayoutTest, TheRepeatPopupStartsAtItsStartSize)
{
    useProfile(DeviceProfile::byName("phone-very-very-high"));
    auto *popup = new RepeatPopup;
    popup->open(stage.get(), true);
    EXPECT_FALSE(popup->isCreationComplete());
    EXPECT_EQ(popup->size(), RecurrencePopupFrame::startSize(stage->size()));
    settle();
    EXPECT_EQ(popup->size(), RecurrencePopupFrame::fullSize(stage->size(), 850));
}

TEST_F(RecurrenceLayoutTest, TheNumberRowAloneSitsAboveTheCentreAndAboveTheKeyboard)
{
    useProfile(DeviceProfile::byName("phone-high"));
    model.tempSelectedRecurrenceOption = "Every < x > Days";
    auto *popup = open<EveryAlternatePopup>();
    const int centred = (stage->height() - popup->height()) / 2;
    // Guards the premise: the lift applies when the space above the centred pop-up exceeds
    // LIFT_ROOM. With less room the check of y() below would be testing the other case.
    ASSERT_GT(centred, EveryAlternatePopup::LIFT_ROOM);
    EXPECT_LT(popup->height(), RecurrencePopupFrame::fullSize(stage->size(), 850).height())
        << "as tall as its content";
    EXPECT_EQ(popup->y(), centred - EveryAlternatePopup::LIFT);

    // A keyboard over the lower half: the pop-up moves up; closing it
    // brings the pop-up back and takes the focus away.
    const QRect keyboard(0, stage->height() / 2 - 40, stage->width(), stage->height() / 2 + 40);
    stage->setSoftKeyboardGeometryForTesting(keyboard);
    QApplication::setActiveWindow(stage.get());
    // Qt gives keyboard focus to a widget only in the active window, so this wait has to come
    // before the focus is set and checked.
    ASSERT_TRUE(QTest::qWaitForWindowActive(stage.get()));
    popup->rptNum()->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(stage->isSoftKeyboardOpen());
    EXPECT_LE(popup->geometry().bottom(), keyboard.top());
    stage->clearKeyboardFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(popup->rptNum()->hasFocus());
    EXPECT_EQ(popup->y(), centred - EveryAlternatePopup::LIFT);
    popup->close();
    settle();

    // A short landscape stage leaves too little room: centred.
    useProfile(DeviceProfile::byName("phone-low"), Qt::Horizontal);
    auto *turned = open<EveryAlternatePopup>();
    const int centredTurned = (stage->height() - turned->height()) / 2;
    ASSERT_LE(centredTurned, EveryAlternatePopup::LIFT_ROOM);
    EXPECT_EQ(turned->y(), centredTurned);
}

} // namespace

namespace {

// The glide is caught midway, so the pop-up is opened by hand: the settle() inside open() would
// already have run it to its end. One pass of the loop is enough to build the list and create the
// animation.
TEST_F(RecurrenceLayoutTest, ListsGlideBackToTheTopOnceBuilt)
{
    const std::function<RecurrencePopupFrame *()> makers[] {
        [] { return new RepeatPopup; },
        [] { return new RemindAtPopup; },
    };
    useProfile(DeviceProfile::byName("phone-low"));
    for (const auto &make : makers) {
        RecurrencePopupFrame *popup = make();
        SCOPED_TRACE(popup->popupName().toStdString());
        popup->open(stage.get(), true);
        QCoreApplication::processEvents();
        auto *list = popup->findChild<ListRenderer *>();
        ASSERT_TRUE(list);
        QVariantAnimation *hint = popup->scrollHintAnimation();
        ASSERT_TRUE(hint);
        EXPECT_GT(list->scrollBar()->value(), 0) << "starts further down";
        // Setting the animation's time directly checks the glide without waiting for it: still off
        // the top at half time, at 0 at the end.
        hint->setCurrentTime(hint->totalDuration() / 2);
        const int halfway = list->scrollBar()->value();
        EXPECT_GT(halfway, 0);
        hint->setCurrentTime(hint->totalDuration());
        EXPECT_EQ(list->scrollBar()->value(), 0);
        popup->close();
        settle();
    }
}

} // namespace
