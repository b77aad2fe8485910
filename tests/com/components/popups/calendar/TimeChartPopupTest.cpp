/*
 * Drives a TimeChartPopup with simulated clicks on a stage and checks two outputs: the fields
 * written to the caller's EventTimeModel and the answers broadcast as TIME_EVENT. The pop-up holds
 * a pointer to that model, so tests read the running pick (eHrs, eMin, eTime) while it is open and
 * the start and end fields after Done. The half of the day changes through an animation, which
 * tests jump to its end instead of waiting. AppModel and TovraEvent are singletons that outlive a
 * test, so the fixture puts back the sizes it changes and removes its listener.
 */
#include "com/components/popups/calendar/TimeChartPopup.h"

#include "com/components/controls/clock/SimpleClock.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/ResolutionManager.h"
#include "ui/PopupManager.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QAbstractAnimation>
#include <QFontMetrics>
#include <QLabel>
#include <QLineF>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

class CallerScreen : public Screen
{
public:
    CallerScreen()
        : Screen(QStringLiteral("CreateNoteView"))
    {
    }
};

// Fills the start fields alone; the end fields and the composed eStartAt and eEndAt stay as the
// model's constructor leaves them, so a test that depends on those sets them itself.
EventTimeModel startAt(const QString &h, const QString &m, const QString &half)
{
    EventTimeModel t;
    t.estart_hrs = h;
    t.estart_min = m;
    t.estart_time = half;
    return t;
}

// The pop-up opened as its callers open it, over a screen of a stage bound
// to the pop-up stack, with every "TIME_EVENT" answer recorded.
class TimeChartPopupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before useProfile, which overwrites the stage width and height in the shared
        // model.
        saved = { model.deviceRes, model.stageWidth, model.stageHeight };
        model.clearPopups();
        useProfile("phone-very-high");
        TovraEvent::getInstance().addEventListener(
            TovraEvent::TIME_EVENT, &owner, [this](const TovraAbstractEvent &e) {
                // Events carrying some other data type are skipped, so the size of answers counts
                // OptionDataClass answers alone.
                if (const auto *d = e.dataAs<OptionDataClass>())
                    answers << *d;
            });
    }
    void TearDown() override
    {
        // The listener captures this fixture while the dispatcher lives on, so it has to go before
        // the fixture does; owner is the key it was registered under.
        TovraEvent::getInstance().removeEventListeners(&owner);
        stage.reset();
        model.clearPopups();
        model.deviceRes = saved.deviceRes;
        model.stageWidth = saved.stageWidth;
        model.stageHeight = saved.stageHeight;
    }

    // Replaces the stage, so it can be called again within a test to change device. The old stage
    // is destroyed before the model gets its new sizes, and those are set before the new Stage is
    // built.
    void useProfile(const char *name, Qt::Orientation orientation = Qt::Vertical)
    {
        stage.reset();
        const DeviceProfile profile = DeviceProfile::byName(QString::fromLatin1(name));
        ResolutionManager resolution(profile);
        // The model gets the shorter side as width whatever the orientation: a profile of 1024 by
        // 600 gives width 600 and height 1024. Turning is left to setOrientation.
        model.stageWidth = qMin(profile.size.width(), profile.size.height());
        model.stageHeight = qMax(profile.size.width(), profile.size.height());
        stage = std::make_unique<Stage>(profile);
        stage->setOrientation(orientation);
        PopupStackBinding::bind(*stage);
        stage->screens()->pushScreen<CallerScreen>();
        stage->show();
    }

    // Returns a pop-up that has finished creation and loaded its time. The model is kept by
    // address, so it must live as long as the pop-up can still write to it.
    TimeChartPopup *open(EventTimeModel &time, const QString &mode = TimeChartPopup::START)
    {
        auto *popup = new TimeChartPopup;
        popup->open(stage->screens()->activeScreen(), true);
        // Mode and model are set after open() but before events are processed; creation is
        // complete once processEvents returns, and the marks are then expected to show the loaded
        // time.
        popup->eTimeMode = mode;
        popup->oTime = &time;
        QCoreApplication::processEvents();
        EXPECT_TRUE(popup->isCreationComplete());
        return popup;
    }

    // Setting a running animation to its total duration makes Qt stop it and emit finished within
    // the call, so the new half can be checked on the next line. An animation that is not running
    // is left alone.
    static void finishAnimation(TimeChartPopup *popup)
    {
        QAbstractAnimation *a = popup->amPmAnimation();
        if (a->state() == QAbstractAnimation::Running)
            a->setCurrentTime(a->totalDuration());
    }
    // With no position given, QTest clicks the centre of the widget.
    static void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }
    // Takes the number on the dial, 1 to 12, and turns it into a list index from 0 to 11; 0 would
    // fall outside the list.
    static ClockNumber *hour(TimeChartPopup *p, int i)
    {
        return p->clock()->face()->hourNumbers()[i - 1];
    }
    // Takes the position on the dial, not the minutes: 1 is "05", 9 is "45" and 12 is "00".
    static ClockNumber *minute(TimeChartPopup *p, int i)
    {
        return p->clock()->face()->minuteNumbers()[i - 1];
    }
    // Gives the dial position of the marked wedge in a ring, or 0 when none is marked.
    static int marked(TimeChartPopup *p, TimeChartRings::Ring ring)
    {
        return TimeChartPopup::markedPosition(p->rings()->wedges(ring));
    }

    AppModel &model = AppModel::getInstance();
    struct
    {
        QString deviceRes;
        int stageWidth, stageHeight;
    } saved;
    std::unique_ptr<Stage> stage;
    // Identifies this fixture's listener, so TearDown can remove it without touching others.
    QObject owner;
    QList<OptionDataClass> answers;
};

// There is no field for the end's minute, because moving one hour on keeps the minute of the
// start.
struct StartCase
{
    const char *h, *m, *half;
    const char *startAt, *endHour, *endHalf, *endAt;
};

// The half of the day flips only when the end reaches 12: 11:30 PM gives 12:30 AM, while 12:15 PM
// gives 1:15 PM and keeps its half. An hour of "00" counts on to 1 in the same half.
TEST_F(TimeChartPopupTest, DoneOnAStartMovesTheEndToOneHourAfter)
{
    const StartCase cases[] = {
        { "11", "30", "AM", "11:30 AM", "12", "PM", "12:30 PM" },
        { "11", "30", "PM", "11:30 PM", "12", "AM", "12:30 AM" },
        { "12", "15", "PM", "12:15 PM", "1", "PM", "1:15 PM" },
        { "12", "15", "AM", "12:15 AM", "1", "AM", "1:15 AM" },
        { "9", "05", "PM", "9:05 PM", "10", "PM", "10:05 PM" },
        // A midnight start as the edit control loads it: no dial hour.
        { "00", "00", "AM", "00:00 AM", "1", "AM", "1:00 AM" },
    };
    for (const StartCase &c : cases) {
        SCOPED_TRACE(c.startAt);
        // The list would otherwise still hold the answer of the previous case, and the check for
        // exactly one would fail.
        answers.clear();
        EventTimeModel time = startAt(c.h, c.m, c.half);
        // A later end picked before moves all the same.
        time.eend_hrs = "8";
        time.eend_min = "45";
        time.eend_time = "PM";
        TimeChartPopup *popup = open(time);
        finishAnimation(popup);
        tap(popup->btnDone());

        EXPECT_EQ(time.estart_hrs, c.h);
        EXPECT_EQ(time.estart_min, c.m);
        EXPECT_EQ(time.estart_sec, "00");
        EXPECT_EQ(time.estart_time, c.half);
        EXPECT_EQ(time.eStartAt, c.startAt);
        EXPECT_EQ(time.eend_hrs, c.endHour);
        EXPECT_EQ(time.eend_min, c.m);
        EXPECT_EQ(time.eend_sec, "00");
        EXPECT_EQ(time.eend_time, c.endHalf);
        // After Done the running half follows the end, not the start: for 11:30 AM it reads "PM".
        EXPECT_EQ(time.eTime, c.endHalf);
        EXPECT_EQ(time.eEndAt, c.endAt);

        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers[0].Action, "TIME_CHANGED");
        EXPECT_EQ(answers[0].Mode, "CALENDAR");
        EXPECT_EQ(answers[0].SelectedTime.eStartAt, c.startAt);
        EXPECT_EQ(answers[0].SelectedTime.eEndAt, c.endAt);
        // The pop-up is read after Done has closed it, so closing must not delete the object at
        // once.
        EXPECT_FALSE(popup->isOpen());
    }
}

// Follows a whole pick from 9:05 AM to 3:05 PM. The label and the ball both act as the toggle, and
// three toggles from AM end on PM.
TEST_F(TimeChartPopupTest, TapsPickHourMinuteAndHalfOfTheDay)
{
    EventTimeModel time = startAt("9", "05", "AM");
    TimeChartPopup *popup = open(time);
    finishAnimation(popup);
    EXPECT_EQ(popup->amPmLabel()->text(), "AM");

    tap(hour(popup, 3));
    tap(minute(popup, 1));
    EXPECT_EQ(marked(popup, TimeChartRings::Hours), 3);
    EXPECT_EQ(marked(popup, TimeChartRings::Minutes), 1);
    // The pick lands in the caller's model as it goes.
    EXPECT_EQ(time.eHrs, "3");
    EXPECT_EQ(time.eMin, "05");

    tap(popup->amPmLabel());
    // Nothing counts before the animation ends.
    EXPECT_EQ(time.eTime, "AM");
    finishAnimation(popup);
    EXPECT_EQ(time.eTime, "PM");
    EXPECT_EQ(popup->amPmLabel()->text(), "PM");
    // The label's colour goes with the half: black text for PM, light text for AM.
    EXPECT_EQ(popup->amPmLabel()->palette().color(QPalette::WindowText), QColor(Qt::black));
    tap(popup->ball());
    finishAnimation(popup);
    EXPECT_EQ(time.eTime, "AM");
    EXPECT_EQ(popup->amPmLabel()->palette().color(QPalette::WindowText), QColor(0xF5F5F5));
    tap(popup->ball());
    finishAnimation(popup);

    tap(popup->btnDone());
    EXPECT_EQ(time.eStartAt, "3:05 PM");
    EXPECT_EQ(time.eEndAt, "4:05 PM");
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].SelectedTime.estart_hrs, "3");
    EXPECT_EQ(answers[0].SelectedTime.eend_time, "PM");
}

// In end mode the marks come from the end fields, and Done writes those alone. No hour is added,
// unlike in start mode.
TEST_F(TimeChartPopupTest, DoneInEndModeLeavesTheStart)
{
    EventTimeModel time = startAt("10", "00", "AM");
    // Set by hand so that the check after Done can tell an untouched start text from a rewritten
    // one.
    time.eStartAt = "10:00 AM";
    time.eend_hrs = "11";
    time.eend_min = "00";
    time.eend_time = "AM";
    TimeChartPopup *popup = open(time, TimeChartPopup::END);
    EXPECT_EQ(marked(popup, TimeChartRings::Hours), 11);
    // Minute "00" is marked at position 12, not at 0, which stands for no mark.
    EXPECT_EQ(marked(popup, TimeChartRings::Minutes), 12);
    finishAnimation(popup);
    tap(hour(popup, 8));
    tap(minute(popup, 9));
    tap(popup->ball());
    finishAnimation(popup);
    tap(popup->btnDone());

    EXPECT_EQ(time.eend_hrs, "8");
    EXPECT_EQ(time.eend_min, "45");
    EXPECT_EQ(time.eend_time, "PM");
    EXPECT_EQ(time.eEndAt, "8:45 PM");
    EXPECT_EQ(time.estart_hrs, "10");
    EXPECT_EQ(time.estart_time, "AM");
    EXPECT_EQ(time.eStartAt, "10:00 AM");
    ASSERT_EQ(answers.size(), 1);
}

// Done does not wait for a running toggle and does not count it: 7:30 PM with a toggle under way
// still answers 7:30 PM, with an end of 8:30 PM.
TEST_F(TimeChartPopupTest, DoneDuringAToggleAnswersTheValueBeforeIt)
{
    EventTimeModel time = startAt("7", "30", "PM");
    TimeChartPopup *popup = open(time);
    finishAnimation(popup);
    tap(popup->ball());
    // Without a running animation the test would only repeat the plain Done case.
    ASSERT_EQ(popup->amPmAnimation()->state(), QAbstractAnimation::Running);
    tap(popup->btnDone());
    EXPECT_EQ(time.estart_time, "PM");
    EXPECT_EQ(time.eEndAt, "8:30 PM");
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].SelectedTime.estart_time, "PM");
    // The stopped toggle never lands in the caller's model later.
    EXPECT_NE(popup->amPmAnimation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(time.eTime, "PM");
}

// Opening runs the same animation as a toggle, so Done can be tapped before it has written the
// half. The loaded "PM" must still be used, giving 4:10 PM and 5:10 PM.
TEST_F(TimeChartPopupTest, DoneBeforeTheOpeningAnimationEndsKeepsTheLoadedHalf)
{
    EventTimeModel time = startAt("4", "10", "PM");
    TimeChartPopup *popup = open(time);
    ASSERT_EQ(popup->amPmAnimation()->state(), QAbstractAnimation::Running);
    tap(popup->btnDone());
    EXPECT_EQ(time.eStartAt, "4:10 PM");
    EXPECT_EQ(time.eEndAt, "5:10 PM");
}

// A second tap during the animation starts it over instead of queuing another flip, so two quick
// taps turn AM into PM and not back to AM.
TEST_F(TimeChartPopupTest, QuickSecondTapRestartsTheToggleAndFlipsOnce)
{
    EventTimeModel time = startAt("4", "10", "AM");
    TimeChartPopup *popup = open(time);
    finishAnimation(popup);
    tap(popup->ball());
    // Moves the animation off its start; otherwise the check for time 0 below would pass without
    // any restart.
    popup->amPmAnimation()->setCurrentTime(popup->amPmAnimation()->totalDuration() / 2);
    tap(popup->ball());
    EXPECT_EQ(popup->amPmAnimation()->currentTime(), 0);
    finishAnimation(popup);
    EXPECT_EQ(time.eTime, "PM");
}

// A mark of 0 means that no wedge of that ring is marked; shown is the label's text once the
// opening animation has ended.
struct LoadCase
{
    const char *h, *m, *half;
    int hourMark, minuteMark;
    const char *shown;
};

// A minute is marked at its five-minute step rounded down: "07" gives 7 / 5 = 1, while "03" gives
// 0 and so no mark, although "00" is marked at 12. An empty half comes out as PM, both on the
// label and in eTime.
TEST_F(TimeChartPopupTest, OpeningMarksTheLoadedTime)
{
    const LoadCase cases[] = {
        { "9", "05", "AM", 9, 1, "AM" },
        { "12", "00", "PM", 12, 12, "PM" },
        { "1", "55", "PM", 1, 11, "PM" },
        // Minutes off the five-minute steps, hours off the dial.
        { "3", "07", "AM", 3, 1, "AM" },
        { "3", "03", "AM", 3, 0, "AM" },
        { "00", "30", "AM", 0, 6, "AM" },
        { "", "", "", 0, 0, "PM" },
    };
    for (const LoadCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << " " << c.half);
        EventTimeModel time = startAt(c.h, c.m, c.half);
        TimeChartPopup *popup = open(time);
        EXPECT_EQ(marked(popup, TimeChartRings::Hours), c.hourMark);
        EXPECT_EQ(marked(popup, TimeChartRings::Minutes), c.minuteMark);
        // The loaded text is taken over as it stands, so "00" or "07" is not changed to fit the
        // marks.
        EXPECT_EQ(time.eHrs, c.h);
        EXPECT_EQ(time.eMin, c.m);
        finishAnimation(popup);
        EXPECT_EQ(popup->amPmLabel()->text(), c.shown);
        EXPECT_EQ(time.eTime, c.shown);
        // At most one wedge of a ring is marked.
        for (auto ring : { TimeChartRings::Hours, TimeChartRings::Minutes }) {
            int count = 0;
            for (const EventObjectClass &e : popup->rings()->wedges(ring))
                count += e.eTitle == "selected";
            EXPECT_LE(count, 1);
        }
        popup->close();
    }
}

// The mark for "07" sits at position 1, which stands for "05", but that rounding must not reach
// the value: Done without a minute tap keeps 3:07.
TEST_F(TimeChartPopupTest, OffStepMinuteStaysUntilAMinuteIsTapped)
{
    EventTimeModel time = startAt("3", "07", "AM");
    TimeChartPopup *popup = open(time);
    finishAnimation(popup);
    tap(popup->btnDone());
    EXPECT_EQ(time.eStartAt, "3:07 AM");

    // Opens on the same model, so it loads the 3:07 AM just confirmed; tapping position 12 then
    // replaces the minute with "00".
    TimeChartPopup *again = open(time);
    finishAnimation(again);
    tap(minute(again, 12));
    EXPECT_EQ(marked(again, TimeChartRings::Minutes), 12);
    tap(again->btnDone());
    EXPECT_EQ(time.eStartAt, "3:00 AM");
}

// Wedges are listed from 2 backwards round the dial, so a list index is not a dial position: index
// 0 is 2 and index 8 is 6. Code that needs the position has to read it from eTime.
TEST_F(TimeChartPopupTest, RingsKeepTheirOrderAndEachWedgeLiesUnderItsNumber)
{
    QStringList order;
    for (const EventObjectClass &e : TimeChartPopup::wedgeTemplate()) {
        order << e.eTime;
        EXPECT_EQ(e.eDuration, 60);
        EXPECT_EQ(e.eRefID, 0);
        EXPECT_TRUE(e.eTitle.isEmpty());
        EXPECT_TRUE(e.eLocation.isEmpty());
    }
    EXPECT_EQ(order.join(","), "2,1,12,11,10,9,8,7,6,5,4,3");

    const struct
    {
        const char *profile;
        Qt::Orientation orientation;
    } cases[] = { { "phone-low", Qt::Vertical }, { "phone-high", Qt::Horizontal },
        { "phone-very-high", Qt::Vertical }, { "phone-very-very-high", Qt::Vertical },
        { "tablet-medium", Qt::Horizontal } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.profile);
        useProfile(c.profile, c.orientation);
        EventTimeModel time = startAt("1", "05", "AM");
        TimeChartPopup *popup = open(time);
        TimeChartRings *rings = popup->rings();
        const QList<EventObjectClass> list = rings->wedges(TimeChartRings::Hours);
        for (int index = 0; index < 12; ++index) {
            // wedgePath takes the list index, while hour and minute take the dial position, so
            // both are needed here.
            const int position = list[index].eTime.toInt();
            const auto under = [&](ClockNumber *n) {
                // Going through global coordinates gives the right point wherever the number and
                // the rings sit in the widget tree.
                return rings->mapFromGlobal(n->mapToGlobal(n->rect().center()));
            };
            EXPECT_TRUE(rings->wedgePath(TimeChartRings::Hours, index)
                            .contains(QPointF(under(hour(popup, position)))))
                << "hour " << position;
            EXPECT_TRUE(rings->wedgePath(TimeChartRings::Minutes, index)
                            .contains(QPointF(under(minute(popup, position)))))
                << "minute " << position;
        }
        // The ball sits in the middle, inside the inner ring's hole.
        EXPECT_EQ(rings->mapFromGlobal(popup->ball()->mapToGlobal(popup->ball()->rect().center())),
            rings->rect().center());
        // Half the ball's width is its radius, and it must be smaller than the hole or the ball
        // would cover part of the minute ring.
        EXPECT_LT(popup->ball()->width() / 2.0, rings->holeRadius(TimeChartRings::Minutes));
    }
}

// Wedges only display the marks; a pick is made by tapping a number. A tap beside the number 6
// must therefore leave 9 marked and picked.
TEST_F(TimeChartPopupTest, WedgeTapsSelectNothing)
{
    EventTimeModel time = startAt("9", "05", "AM");
    TimeChartPopup *popup = open(time);
    TimeChartRings *rings = popup->rings();
    // The wedge under 6 of the hour ring, away from its number.
    const int index = 8;
    ASSERT_EQ(rings->wedges(TimeChartRings::Hours)[index].eTime, "6");
    const QRectF box = rings->wedgePath(TimeChartRings::Hours, index).boundingRect();
    // Where a finger lands: whatever lies on top at that point.
    const QPoint inPopup = rings->mapTo(popup, box.bottomLeft().toPoint() + QPoint(8, -4));
    QWidget *target = popup->childAt(inPopup);
    ASSERT_NE(target, nullptr);
    // If the point hit a number, the click would rightly pick an hour and the test would prove
    // nothing about wedges.
    EXPECT_EQ(qobject_cast<ClockNumber *>(target), nullptr);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(popup, inPopup));
    EXPECT_EQ(marked(popup, TimeChartRings::Hours), 9);
    EXPECT_EQ(time.eHrs, "9");
}

// The shorter side is given apart from the stage size, so a case can combine sides that no single
// device would have.
struct SizeCase
{
    const char *density;
    int shorter;
    QSize stage;
    QSize size;
    bool compact;
    double outer, inner, outerHole, innerHole;
    int dial;
};

// The height comes from the rounded width: 75 % of 669 is 501.75, so 502, and 1.3 times 502 is
// 652.6, so 653. From the unrounded width it would be 652. The lower bound also applies before the
// height is taken: 75 % of 500 is 375, raised to 410, and 1.3 times 410 is 533. At VERY_VERY_HIGH
// the dial stays 600 even when the pop-up is compact.
TEST_F(TimeChartPopupTest, SizeAndDialFollowStageAndDensity)
{
    const SizeCase cases[] = {
        // Shorter side at most 600: compact.
        { "LOW", 480, { 480, 800 }, { 450, 500 }, true, 0.84, 0.54, 0.72, 0.56, 345 },
        { "HIGH", 600, { 600, 1024 }, { 450, 500 }, true, 0.84, 0.54, 0.72, 0.56, 345 },
        { "HIGH", 600, { 1024, 600 }, { 450, 500 }, true, 0.84, 0.54, 0.72, 0.56, 345 },
        // A turned small phone: the compact size keeps to the stage's height.
        { "LOW", 480, { 800, 480 }, { 450, 480 }, true, 0.84, 0.54, 0.72, 0.56, 345 },
        // 75 % of 720 is 540, 1.3 times that 702.
        { "HIGH", 720, { 720, 1280 }, { 540, 702 }, false, 1.0, 0.62, 0.7, 0.56, 475 },
        // Past 600 the width is 540; turned, the height keeps to the stage.
        { "HIGH", 720, { 1280, 720 }, { 540, 702 }, false, 1.0, 0.62, 0.7, 0.56, 475 },
        // 75 % of 800 is 600, 1.3 times that 780; the width then keeps to 540.
        { "MEDIUM", 800, { 800, 1280 }, { 540, 780 }, false, 1.0, 0.62, 0.7, 0.56, 475 },
        { "HIGH", 640, { 640, 1000 }, { 480, 624 }, false, 1.0, 0.62, 0.7, 0.56, 413 },
        { "HIGH", 669, { 669, 900 }, { 502, 653 }, false, 1.0, 0.62, 0.7, 0.56, 413 },
        // At least 410 wide, at most the stage high.
        { "HIGH", 640, { 500, 640 }, { 410, 533 }, false, 1.0, 0.62, 0.7, 0.56, 413 },
        { "HIGH", 700, { 700, 520 }, { 525, 520 }, false, 1.0, 0.62, 0.7, 0.56, 475 },
        // 540 wide and 500 high comes out compact.
        { "HIGH", 800, { 1280, 500 }, { 450, 500 }, true, 0.84, 0.54, 0.72, 0.56, 345 },
        { "VERY_VERY_HIGH", 1080, { 1080, 1920 }, { 660, 858 }, false, 1.0, 0.62, 0.7, 0.58, 600 },
        { "VERY_VERY_HIGH", 1080, { 1920, 1080 }, { 660, 858 }, false, 1.0, 0.62, 0.7, 0.58, 600 },
        { "VERY_VERY_HIGH", 480, { 480, 800 }, { 450, 500 }, true, 0.84, 0.54, 0.72, 0.56, 600 },
    };
    for (const SizeCase &c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.density << " " << c.shorter << " " << c.stage.width() << "x" << c.stage.height());
        const TimeChartPopup::Sizes s = TimeChartPopup::sizesFor(c.density, c.shorter, c.stage);
        EXPECT_EQ(s.size, c.size);
        EXPECT_EQ(s.compact, c.compact);
        EXPECT_DOUBLE_EQ(s.outerRing, c.outer);
        EXPECT_DOUBLE_EQ(s.innerRing, c.inner);
        EXPECT_DOUBLE_EQ(s.outerHole, c.outerHole);
        EXPECT_DOUBLE_EQ(s.innerHole, c.innerHole);
        EXPECT_EQ(s.dialSize, c.dial);
    }
}

// The marks belong to the rings and survive a turn, while the emphasis on a tapped number belongs
// to the face and is lost when a new face is built.
TEST_F(TimeChartPopupTest, TurningRebuildsTheDialAndKeepsTheMarks)
{
    EventTimeModel time = startAt("9", "05", "AM");
    TimeChartPopup *popup = open(time);
    EXPECT_EQ(popup->size(), QSize(540, 702));
    EXPECT_EQ(popup->clock()->face()->w(), 475u);
    tap(hour(popup, 4));
    tap(minute(popup, 7));
    // Shows that a number was emphasised before the turn; without it the null checks afterwards
    // could pass for the wrong reason.
    ASSERT_NE(popup->clock()->face()->emphasisedHour(), nullptr);
    // A QPointer becomes null if the old face is deleted, so the comparison below never uses a
    // dangling address.
    QPointer<AnalogClockFace> before = popup->clock()->face();

    stage->setOrientation(Qt::Horizontal);
    QCoreApplication::processEvents();
    EXPECT_EQ(popup->size(), QSize(540, 702));
    EXPECT_NE(popup->clock()->face(), before.data());
    EXPECT_EQ(popup->clock()->face()->emphasisedHour(), nullptr);
    EXPECT_EQ(popup->clock()->face()->emphasisedMinute(), nullptr);
    EXPECT_EQ(marked(popup, TimeChartRings::Hours), 4);
    EXPECT_EQ(marked(popup, TimeChartRings::Minutes), 7);
    // Centred on the turned stage; only the newest face shows numbers.
    EXPECT_EQ(popup->x() + popup->width() / 2, stage->width() / 2);
    // Counts numbers under the whole pop-up, so an old face still waiting there would raise the
    // total if it were visible. One face shows 12 hours and 12 minutes, which makes 24.
    int shown = 0;
    for (ClockNumber *n : popup->findChildren<ClockNumber *>())
        shown += n->isVisible();
    EXPECT_EQ(shown, 24);
    // The new face answers as the old one did.
    tap(hour(popup, 10));
    EXPECT_EQ(marked(popup, TimeChartRings::Hours), 10);
}

TEST_F(TimeChartPopupTest, CompactSizeOnSmallScreens)
{
    // Turned, the pop-up is lower than the compact height; its rings keep
    // their size under the dial.
    const struct
    {
        Qt::Orientation orientation;
        QSize size;
    } cases[] = { { Qt::Vertical, { 450, 500 } }, { Qt::Horizontal, { 450, 480 } } };
    // Set once, from hour 12 in the upright case, and kept across the loop, so the other hours and
    // the turned case are measured against that one share.
    std::optional<double> uprightShare;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.orientation == Qt::Vertical ? "upright" : "turned");
        useProfile("phone-low", c.orientation);
        EventTimeModel time = startAt("9", "05", "AM");
        TimeChartPopup *popup = open(time);
        EXPECT_EQ(popup->size(), c.size);
        EXPECT_EQ(popup->clock()->face()->w(), 345u);
        // The hour numbers keep their place on the outer ring, and the
        // outermost ones stay inside its edge.
        TimeChartRings *rings = popup->rings();
        // QRectF is needed for the exact middle: for a width of 100, QRect::center() gives 49 and
        // QRectF gives 50.
        const QPointF centre = QRectF(rings->rect()).center();
        const double edge = rings->outerRadius(TimeChartRings::Hours);
        for (int i : { 12, 3, 6, 9 }) {
            SCOPED_TRACE(i);
            ClockNumber *n = hour(popup, i);
            const QPointF at = rings->mapFromGlobal(n->mapToGlobal(QPointF(n->rect().center())));
            const double distance = QLineF(centre, at).length();
            const QRect glyphs = QFontMetrics(n->font()).tightBoundingRect(n->text());
            // Numbers 12 and 6 lie above and below the centre, so half their height points at the
            // edge; for 3 and 9 it is half their width.
            const double reach = (i % 6 == 0 ? glyphs.height() : glyphs.width()) / 2.0;
            EXPECT_LE(distance + reach, edge);
            if (!uprightShare)
                uprightShare = distance / edge;
            EXPECT_NEAR(distance / edge, *uprightShare, 0.01);
        }
        // The buttons stay on the stage.
        const QWidget *buttons = popup->findChild<QWidget *>("buttonRow");
        ASSERT_NE(buttons, nullptr);
        EXPECT_TRUE(stage->rect().contains(
            QRect(buttons->mapTo(stage.get(), QPoint(0, 0)), buttons->size())));
    }
}

// Taps write the running pick at once, but the start, the end and the answer wait for Done, so
// leaving any other way must keep them as they were.
TEST_F(TimeChartPopupTest, ClosingWithoutDoneSendsNothingAndKeepsStartAndEnd)
{
    const auto withCancel = [](Stage &, TimeChartPopup *p) { tap(p->btnCancel()); };
    const auto withOutsideTap = [](Stage &s, TimeChartPopup *) { s.popups()->outsideTap(); };
    const struct
    {
        const char *name;
        std::function<void(Stage &, TimeChartPopup *)> close;
    } ways[] = { { "cancel", withCancel }, { "outside tap", withOutsideTap } };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        EventTimeModel time = startAt("9", "05", "AM");
        time.eStartAt = "9:05 AM";
        time.eend_hrs = "10";
        time.eend_min = "05";
        time.eend_time = "AM";
        time.eEndAt = "10:05 AM";
        TimeChartPopup *popup = open(time);
        EXPECT_EQ(model.topPopup(), popup);
        tap(hour(popup, 2));
        // The answers are not cleared between the two ways, as neither may add one.
        way.close(*stage, popup);
        EXPECT_FALSE(popup->isOpen());
        EXPECT_FALSE(model.hasPopups());
        EXPECT_TRUE(answers.isEmpty());
        EXPECT_EQ(time.estart_hrs, "9");
        EXPECT_EQ(time.eStartAt, "9:05 AM");
        EXPECT_EQ(time.eend_hrs, "10");
        EXPECT_EQ(time.eEndAt, "10:05 AM");
        // Only the pick keeps the last tap.
        EXPECT_EQ(time.eHrs, "2");
        // No longer listening: a stray dial answer changes nothing.
        EventTimeModel stray;
        stray.eHrs = "6";
        // A closed pop-up still exists and still has its pointer to the model, so if it kept
        // listening, this broadcast would change the pick to "6".
        TovraEvent::getInstance().broadcast(TovraEvent::SET_HOUR, stray);
        EXPECT_EQ(time.eHrs, "2");
    }
}

// A tap outside concerns the top of the stack, so the pop-up beneath another stays open until the
// one above it has been closed.
TEST_F(TimeChartPopupTest, OutsideTapClosesOnlyWhenOnTop)
{
    EventTimeModel time = startAt("9", "05", "AM");
    TimeChartPopup *popup = open(time);
    auto *above = new Popup(QStringLiteral("Above"));
    above->open(popup, true);
    stage->popups()->outsideTap();
    EXPECT_TRUE(popup->isOpen());
    above->close();
    stage->popups()->outsideTap();
    EXPECT_FALSE(popup->isOpen());
}

TEST_F(TimeChartPopupTest, RegisteredByNameWithItsMode)
{
    // Registration has to come first, as createPopup looks the class up by its name.
    TimeChartPopup::registerWithUi();
    Popup *made = UiRegistry::createPopup(TimeChartPopup::NAME,
        QVariantMap { { QStringLiteral("eTimeMode"), QStringLiteral("End") } });
    auto *popup = qobject_cast<TimeChartPopup *>(made);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->eTimeMode, "End");
    EXPECT_EQ(popup->popupName(), "TimeChartPopup");
    // This pop-up was never opened on a stage, so the test deletes it itself.
    delete popup;
}

} // namespace
