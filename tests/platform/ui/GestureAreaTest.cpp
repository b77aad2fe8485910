/*
 * Sends mouse, touch and wheel events to a widget watched by a GestureArea and counts the signals
 * that come out: taps, double taps, swipes and pinches. Mouse results are checked at once, while
 * touch results are waited for with qWaitFor, which keeps the event loop running. Several tests
 * also watch the signals that must stay silent, because one movement should be reported as one
 * kind of gesture. The fixture's helpers build the movements, and timedTouch serves where the
 * length of a gesture matters.
 */
#include "ui/GestureArea.h"

#include <QApplication>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The device is created once and shared by all tests here, so the events of one gesture come from
// the same device.
QPointingDevice *touchScreen()
{
    static QPointingDevice *device = QTest::createTouchDevice();
    return device;
}

// The area's widget sits inside a window, as on a stage.
class GestureAreaTest : public testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(320, 320);
        // The offset of 10 makes widget and window coordinates differ, so a position reported in
        // the wrong system shows up in the checks.
        widget.setGeometry(10, 10, 300, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Moves by way of the midpoint, so the area sees movement before the end point: from (250,
    // 150) to (50, 160) it passes (150, 155).
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(&widget, Qt::LeftButton, {}, from);
        QTest::mouseMove(&widget, (from + to) / 2);
        QTest::mouseMove(&widget, to);
        QTest::mouseRelease(&widget, Qt::LeftButton, {}, to);
    }

    void touchTap(QPoint at)
    {
        // QTest sends the collected touch points when the temporary object ends, at the semicolon.
        // Press and release therefore need separate statements to arrive as separate events.
        QTest::touchEvent(&widget, touchScreen()).press(0, at);
        QTest::touchEvent(&widget, touchScreen()).release(0, at);
    }

    void touchDrag(QPoint from, QPoint to)
    {
        QTest::touchEvent(&widget, touchScreen()).press(0, from);
        QTest::touchEvent(&widget, touchScreen()).move(0, (from + to) / 2);
        QTest::touchEvent(&widget, touchScreen()).move(0, to);
        QTest::touchEvent(&widget, touchScreen()).release(0, to);
    }

    // A finger at the given moments; QTest's touches carry the real time,
    // which a test cannot stretch without waiting.
    void timedTouch(QEvent::Type type, QEventPoint::State state, QPoint at, ulong time)
    {
        QEventPoint point(0, state, QPointF(at), widget.mapToGlobal(QPointF(at)));
        QTouchEvent e(type, touchScreen(), Qt::NoModifier, { point });
        // The timestamp is what makes the gesture slow or quick; the events themselves are sent
        // one after the other without a pause.
        e.setTimestamp(time);
        QApplication::sendEvent(&widget, &e);
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // area goes before its widget, and the widget leaves its parent before the window ends, which
    // would otherwise delete a child it does not own.
    QWidget window;
    QWidget widget { &window };
    GestureArea area { &widget };
};

TEST_F(GestureAreaTest, AClickIsATapAtItsPlace)
{
    QSignalSpy taps(&area, &GestureArea::tapped);
    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(40, 50));
    ASSERT_EQ(taps.count(), 1);
    EXPECT_EQ(taps.at(0).at(0).toPointF(), QPointF(40, 50));
}

TEST_F(GestureAreaTest, ADoubleClickIsADoubleTap)
{
    QSignalSpy doubles(&area, &GestureArea::doubleTapped);
    // As a mouse reports it: a click, then a double click and its release.
    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(60, 70));
    QTest::mouseDClick(&widget, Qt::LeftButton, {}, QPoint(60, 70));
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(60, 70));
    // The whole sequence of click, double click and release must give a single double tap.
    ASSERT_EQ(doubles.count(), 1);
    EXPECT_EQ(doubles.at(0).at(0).toPointF(), QPointF(60, 70));
}

TEST_F(GestureAreaTest, ADragFarEnoughIsASwipeInItsDirectionAndNoTap)
{
    QSignalSpy swipes(&area, &GestureArea::swiped);
    QSignalSpy taps(&area, &GestureArea::tapped);
    // The larger axis decides: 200 to the left and 10 down is Left, and 200 straight down is Down.
    // The third drag covers only 10 each way and still counts as a tap.
    drag({ 250, 150 }, { 50, 160 });
    drag({ 150, 50 }, { 150, 250 });
    drag({ 150, 150 }, { 160, 160 }); // too short
    ASSERT_EQ(swipes.count(), 2);
    EXPECT_EQ(swipes.at(0).at(0).value<GestureArea::Direction>(), GestureArea::Direction::Left);
    EXPECT_EQ(swipes.at(1).at(0).value<GestureArea::Direction>(), GestureArea::Direction::Down);
    EXPECT_EQ(taps.count(), 1) << "only the short drag is a tap";
}

TEST_F(GestureAreaTest, ASwipeReportsWhereItStartedInTheTargetsCoordinates)
{
    QSignalSpy swipes(&area, &GestureArea::swipedFrom);
    // The start is expected in the widget's coordinates: x = 7 would read 17 in the window's.
    drag({ 7, 150 }, { 200, 150 });
    touchDrag({ 280, 40 }, { 60, 40 });
    ASSERT_TRUE(QTest::qWaitFor([&] { return swipes.count() == 2; }, 2000));
    EXPECT_EQ(swipes.at(0).at(0).value<GestureArea::Direction>(), GestureArea::Direction::Right);
    EXPECT_EQ(swipes.at(0).at(1).toPointF(), QPointF(7, 150));
    EXPECT_EQ(swipes.at(1).at(0).value<GestureArea::Direction>(), GestureArea::Direction::Left);
    EXPECT_EQ(swipes.at(1).at(1).toPointF(), QPointF(280, 40));
}

TEST_F(GestureAreaTest, ASlowMouseDragIsNoSwipe)
{
    QSignalSpy swipes(&area, &GestureArea::swiped);
    QTest::mousePress(&widget, Qt::LeftButton, {}, { 250, 150 });
    // The two delays add up to SwipeMaxMs + 1, just over the limit. The distance of 200 would be
    // enough for a swipe, so only the time can rule it out.
    QTest::mouseMove(&widget, { 150, 150 }, GestureArea::SwipeMaxMs);
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, { 50, 150 }, 1);
    EXPECT_EQ(swipes.count(), 0);
}

TEST_F(GestureAreaTest, OneFingerTapIsATapAtItsPlace)
{
    QSignalSpy taps(&area, &GestureArea::tapped);
    QSignalSpy swipes(&area, &GestureArea::swiped);
    touchTap({ 40, 50 });
    // Touch gestures may be reported after the events were sent, so the test lets the event loop
    // run until the tap arrives or 2 seconds pass.
    ASSERT_TRUE(QTest::qWaitFor([&] { return taps.count() == 1; }, 2000));
    EXPECT_EQ(taps.at(0).at(0).toPointF(), QPointF(40, 50));
    EXPECT_EQ(swipes.count(), 0);
}

TEST_F(GestureAreaTest, TwoQuickTapsOfOneFingerAreATapThenADoubleTap)
{
    QSignalSpy taps(&area, &GestureArea::tapped);
    QSignalSpy doubles(&area, &GestureArea::doubleTapped);
    touchTap({ 60, 70 });
    // The second tap lands 2 and 1 pixels away from the first, near enough to pair with it. The
    // double tap reports the place of the second.
    touchTap({ 62, 71 });
    ASSERT_TRUE(QTest::qWaitFor([&] { return doubles.count() == 1; }, 2000));
    EXPECT_EQ(doubles.at(0).at(0).toPointF(), QPointF(62, 71));
    EXPECT_EQ(taps.count(), 1) << "as with a mouse: the second tap is the double tap's";

    // Two taps far apart are two taps.
    touchTap({ 60, 70 });
    touchTap({ 200, 200 });
    // The count goes from 1 to 3, so both distant taps are single ones, and the number of double
    // taps stays as it was.
    EXPECT_TRUE(QTest::qWaitFor([&] { return taps.count() == 3; }, 2000));
    EXPECT_EQ(doubles.count(), 1);
}

TEST_F(GestureAreaTest, AOneFingerFlickIsASwipeInItsDirectionAndNoTap)
{
    QSignalSpy swipes(&area, &GestureArea::swiped);
    QSignalSpy taps(&area, &GestureArea::tapped);
    touchDrag({ 250, 150 }, { 50, 160 });
    touchDrag({ 150, 50 }, { 150, 250 });
    ASSERT_TRUE(QTest::qWaitFor([&] { return swipes.count() == 2; }, 2000));
    EXPECT_EQ(swipes.at(0).at(0).value<GestureArea::Direction>(), GestureArea::Direction::Left);
    EXPECT_EQ(swipes.at(1).at(0).value<GestureArea::Direction>(), GestureArea::Direction::Down);
    EXPECT_EQ(taps.count(), 0);
}

TEST_F(GestureAreaTest, AShortTouchDragIsATapAndALongerOneNeitherTapNorSwipe)
{
    QSignalSpy swipes(&area, &GestureArea::swiped);
    QSignalSpy taps(&area, &GestureArea::tapped);
    // The finger moves 8 pixels here and 30 in the next drag, which falls between the two limits
    // and should report nothing.
    touchDrag({ 150, 150 }, { 158, 150 }); // within the tap's slop
    ASSERT_TRUE(QTest::qWaitFor([&] { return taps.count() == 1; }, 2000));
    touchDrag({ 150, 150 }, { 180, 150 }); // past the slop, short of a swipe
    touchTap({ 20, 20 }); // the next gesture is heard again
    ASSERT_TRUE(QTest::qWaitFor([&] { return taps.count() == 2; }, 2000));
    // The position tells which gesture made the second tap. Had the 30-pixel drag counted as one,
    // it would stand here in place of (20, 20).
    EXPECT_EQ(taps.at(1).at(0).toPointF(), QPointF(20, 20));
    EXPECT_EQ(swipes.count(), 0);
}

TEST_F(GestureAreaTest, ASlowTouchDragIsNoSwipe)
{
    QSignalSpy swipes(&area, &GestureArea::swiped);
    // An arbitrary starting moment; only the differences between timestamps matter. The release
    // comes SwipeMaxMs + 1 after the press.
    const ulong t0 = 100000;
    timedTouch(QEvent::TouchBegin, QEventPoint::State::Pressed, { 250, 150 }, t0);
    timedTouch(QEvent::TouchUpdate, QEventPoint::State::Updated, { 150, 150 }, t0 + 300);
    timedTouch(QEvent::TouchEnd, QEventPoint::State::Released, { 50, 150 },
        t0 + GestureArea::SwipeMaxMs + 1);
    EXPECT_EQ(swipes.count(), 0);

    // The same drag, quick, is one.
    const ulong t1 = t0 + 5000;
    // Same path as before, but 100 ms from press to release. It shows that the first drag failed
    // because of its time and not its shape.
    timedTouch(QEvent::TouchBegin, QEventPoint::State::Pressed, { 250, 150 }, t1);
    timedTouch(QEvent::TouchUpdate, QEventPoint::State::Updated, { 150, 150 }, t1 + 50);
    timedTouch(QEvent::TouchEnd, QEventPoint::State::Released, { 50, 150 }, t1 + 100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return swipes.count() == 1; }, 2000));
}

TEST_F(GestureAreaTest, TwoFingersPinchAndMakeNoTapOrSwipe)
{
    QSignalSpy pinches(&area, &GestureArea::pinched);
    QSignalSpy swipes(&area, &GestureArea::swiped);
    QSignalSpy taps(&area, &GestureArea::tapped);
    QTest::touchEvent(&widget, touchScreen()).press(0, { 140, 150 });
    // A touch event lists all the fingers that are down, so the first one is included as
    // stationary while the second is pressed.
    QTest::touchEvent(&widget, touchScreen()).stationary(0).press(1, { 160, 150 });
    // Each step moves both fingers 10 outward, so the distance grows by 20: 40, 60, 80, 100 and
    // 120.
    for (int step = 1; step <= 5; ++step)
        QTest::touchEvent(&widget, touchScreen())
            .move(0, { 140 - 10 * step, 150 })
            .move(1, { 160 + 10 * step, 150 });
    QTest::touchEvent(&widget, touchScreen()).release(0, { 90, 150 }).release(1, { 210, 150 });

    ASSERT_TRUE(QTest::qWaitFor([&] { return pinches.count() > 0; }, 2000));
    // Each signal carries a factor relative to the one before, so the whole pinch is their
    // product: 60/40 × 80/60 × 100/80 × 120/100 = 3. The expected value counts from the 40 reached
    // in the first step, not from the 20 at the press.
    qreal total = 1;
    for (const auto &args : pinches)
        total *= args.at(0).toReal();
    EXPECT_NEAR(total, 120.0 / 40.0, 0.3) << "the fingers spread from 20 apart to 120";
    EXPECT_EQ(swipes.count(), 0);
    EXPECT_EQ(taps.count(), 0);
}

TEST_F(GestureAreaTest, CtrlWheelPinches)
{
    QSignalSpy pinches(&area, &GestureArea::pinched);
    const QPointF at(100, 100);
    // An angle delta of 120 is one notch of an ordinary wheel, turned away from the user. With
    // Ctrl held it has to enlarge, so the factor is above 1.
    QWheelEvent spread(at, widget.mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton,
        Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &spread);
    // sendEvent returns after the widget has handled the event, so no waiting is needed, and one
    // notch gives one signal.
    ASSERT_EQ(pinches.count(), 1);
    EXPECT_GT(pinches.at(0).at(0).toReal(), 1.0);
}

} // namespace
