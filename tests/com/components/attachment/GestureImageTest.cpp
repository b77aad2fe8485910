/*
 * Checks how a picture answers pinches, drags and presses, first as plain arithmetic and then on a
 * shown widget. dampedFactor() turns a raw pinch value into a growth factor, and zoomStep()
 * decides whether to scale, go back to the fitted size or do nothing. The widget applies that step
 * about the centre of its picture box. The first press stores the box size as the fitted size, so
 * the order of zoom and press decides which lower limit holds later.
 */
#include "com/components/attachment/GestureImage.h"

#include "ui/GestureArea.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using Kind = GestureImage::ZoomStep::Kind;

TEST(GestureImageZoomRule, DampedFactorTable)
{
    struct Case
    {
        qreal s;
        qreal factor;
    };
    const Case cases[] {
        { 0.5, 0.5 },
        { 1.0, 1.0 },
        { 1.2, 1.2 },
        { 1.2001, 1.2001 / 1.2 },
        { 1.5, 1.25 },
        { 2.0, 2.0 / 1.2 },
        { 2.4, 1.6 },
        { 6.0, 4.0 },
        { 6.5, 4 / 1.5 },
        { 8.0, 4 / 1.5 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_NEAR(GestureImage::dampedFactor(c.s), c.factor, 1e-12);
    }
    EXPECT_LT(GestureImage::dampedFactor(1.2001), 1.001) << "just above 1.2 hardly grows";
}

TEST(GestureImageZoomRule, FittedSizeBoundsThePinch)
{
    const QSizeF fitted(400, 300);
    struct Case
    {
        const char *what;
        QSizeF current;
        qreal s, t;
        Kind kind;
        qreal factor;
    };
    // At or below the fitted size, a pinch with neither value above 1 is ignored. An enlarged box
    // is scaled unless a side would fall below its fitted length: 800 x 600 at 0.4 would be 320 x
    // 240, so it goes to Fit. For 800 x 300 at 0.9 the height of 270 alone is enough, although the
    // width of 720 has room. `t` can let a pinch through but never enters the factor.
    const Case cases[] {
        { "pinch in at fitted size", { 400, 300 }, 0.8, 0.8, Kind::Ignore, 1 },
        { "pinch in below fitted size", { 200, 150 }, 0.9, 1.0, Kind::Ignore, 1 },
        { "turned box counts as fitted", { 300, 400 }, 0.9, 0.9, Kind::Ignore, 1 },
        { "pinch out at fitted size", { 400, 300 }, 1.5, 1.5, Kind::Scale, 1.25 },
        { "t alone above 1 lets it through", { 400, 300 }, 1.0, 1.3, Kind::Scale, 1.0 },
        { "t never changes the zoom", { 800, 600 }, 2.4, 0.2, Kind::Scale, 1.6 },
        { "enlarged, pinch in within bounds", { 800, 600 }, 0.9, 0.9, Kind::Scale, 0.9 },
        { "enlarged, pinch in below fitted", { 800, 600 }, 0.4, 0.4, Kind::Fit, 1 },
        { "height alone would go below", { 800, 300 }, 0.9, 0.9, Kind::Fit, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto step = GestureImage::zoomStep(c.current, fitted, c.s, c.t);
        EXPECT_EQ(step.kind, c.kind);
        // Only a Scale step uses its factor, so none is compared for the other kinds.
        if (c.kind == Kind::Scale) {
            EXPECT_NEAR(step.factor, c.factor, 1e-12);
        }
    }
}

TEST(GestureImageZoomRule, WithoutFittedSizeEveryPinchScales)
{
    // 0.3 would shrink the box far below its present size, yet with no fitted size there is no
    // lower limit to stop it.
    for (const qreal s : { 0.3, 0.9, 1.5, 8.0 }) {
        SCOPED_TRACE(s);
        const auto step = GestureImage::zoomStep({ 400, 300 }, std::nullopt, s, s);
        EXPECT_EQ(step.kind, Kind::Scale);
        EXPECT_DOUBLE_EQ(step.factor, GestureImage::dampedFactor(s));
    }
}

TEST(GestureImageZoomRule, UnusableFactorsAreIgnored)
{
    // Infinity passes a plain check for being above zero, and every ordered comparison with NaN is
    // false, so each needs its own case.
    const qreal inf = std::numeric_limits<qreal>::infinity();
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    // The box used below is 40 x 30, far above the fitted 4 x 3, so an ordinary pinch would scale
    // it. Ignore can then come only from the bad value, even when that value is `t`.
    for (const std::optional<QSizeF> fitted :
        { std::optional<QSizeF>(), std::optional(QSizeF(4, 3)) }) {
        for (const auto &[s, t] : { std::pair { 0.0, 1.0 }, { 1.0, 0.0 }, { -1.5, -1.5 },
                 { 1.5, -2.0 }, { inf, 1.0 }, { 1.0, inf }, { nan, 1.0 }, { 1.5, nan } }) {
            SCOPED_TRACE(testing::Message() << s << " " << t << " fitted " << bool(fitted));
            EXPECT_EQ(GestureImage::zoomStep({ 40, 30 }, fitted, s, t).kind, Kind::Ignore);
        }
    }
}

// A 400 x 300 picture in a 400 x 600 viewer: fitted and centred at
// (0, 150) - (400, 450).
class GestureImageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // As wide as the viewer, so the picture fits at its own size and the spare 300 of height
        // is split into 150 above and 150 below.
        QImage img(400, 300, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        picture.setImage(img);
        picture.resize(400, 600);
        picture.show();
    }

    void press(QPointF at) { QTest::mousePress(&picture, Qt::LeftButton, {}, at.toPoint()); }
    void release(QPointF at) { QTest::mouseRelease(&picture, Qt::LeftButton, {}, at.toPoint()); }

    GestureImage picture;
};

TEST_F(GestureImageTest, FirstPressTakesTheFittedSizeOnce)
{
    EXPECT_EQ(picture.pictureBox(), QRectF(0, 150, 400, 300));
    EXPECT_FALSE(picture.fittedSize());
    // 2.4 is damped to 1.6, which makes 400 x 300 into 640 x 480.
    picture.zoom(2.4, 2.4);
    EXPECT_EQ(picture.pictureBox().size(), QSizeF(640, 480));
    EXPECT_EQ(picture.pictureBox().center(), QPointF(200, 300)) << "about the centre";

    press({ 200, 300 });
    release({ 200, 300 });
    ASSERT_TRUE(picture.fittedSize());
    // The fitted size is the box at the first press, not the size that fits the viewer. Zooming
    // first has therefore raised the lower limit to 640 x 480.
    EXPECT_EQ(*picture.fittedSize(), QSizeF(640, 480));

    // Enlarges the box to 800 x 600, so a second capture would show up as a different fitted size.
    picture.zoom(1.5, 1.5);
    press({ 200, 300 });
    release({ 200, 300 });
    EXPECT_EQ(*picture.fittedSize(), QSizeF(640, 480)) << "never taken again";
}

TEST_F(GestureImageTest, BeforeTheFirstPressPinchingInHasNoLowerLimit)
{
    // No press has come yet, so nothing stops the box at 400 x 300 and it halves about its centre.
    picture.zoom(0.5, 0.5);
    EXPECT_EQ(picture.pictureBox().size(), QSizeF(200, 150));
    EXPECT_EQ(picture.pictureBox().center(), QPointF(200, 300));
}

TEST_F(GestureImageTest, PinchingInStopsAtTheFittedSizeAboutTheDraggedCentre)
{
    press({ 200, 300 });
    release({ 200, 300 });
    picture.zoom(0.8, 0.8);
    EXPECT_EQ(picture.pictureBox(), QRectF(0, 150, 400, 300)) << "at fitted size: nothing";

    picture.zoom(8, 8);
    // 8 is damped to 4 / 1.5, so the width is about 1066.7 and not 3200.
    EXPECT_NEAR(picture.pictureBox().width(), 400 * 4 / 1.5, 1e-9);

    // Drag the enlarged picture away, then pinch in far.
    press({ 200, 300 });
    // The press was on the centre of the box, so the centre follows the pointer exactly and lands
    // outside the viewer.
    QTest::mouseMove(&picture, QPoint(-100, 900));
    release({ -100, 900 });
    const QPointF centre = picture.pictureBox().center();
    EXPECT_EQ(centre, QPointF(-100, 900));
    // 0.1 would leave the box about 107 wide, so the fitted size is restored instead. It is placed
    // about the dragged centre, not back in the middle of the viewer.
    picture.zoom(0.1, 0.1);
    EXPECT_EQ(picture.pictureBox().size(), QSizeF(400, 300));
    EXPECT_EQ(picture.pictureBox().center(), centre);
}

TEST_F(GestureImageTest, DragHasNoBoundsAndAPinchEndsIt)
{
    // The press is 10 right of and 10 below the corner at (0, 150). Keeping that offset, a move to
    // (900, -700) puts the corner at (890, -710).
    press({ 10, 160 });
    QTest::mouseMove(&picture, QPoint(900, -700));
    EXPECT_TRUE(picture.isDragging());
    EXPECT_EQ(picture.pictureBox().topLeft(), QPointF(890, -710)) << "keeps the finger's offset";
    picture.zoom(1.5, 1.5);
    EXPECT_FALSE(picture.isDragging());
    const QRectF afterZoom = picture.pictureBox();
    // The button is still down, but the pinch has ended the drag, so this move must not shift the
    // picture.
    QTest::mouseMove(&picture, QPoint(0, 0));
    EXPECT_EQ(picture.pictureBox(), afterZoom);
}

TEST_F(GestureImageTest, ABadUpdateOrAnEmptyBoxNeverCorruptsThePicture)
{
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    press({ 200, 300 });
    release({ 200, 300 });
    // One bad value stored in the box would spoil every later calculation, so the box has to be
    // exactly the same after all four.
    for (const qreal s : { 0.0, -2.0, nan, std::numeric_limits<qreal>::infinity() })
        picture.zoom(s, s);
    EXPECT_EQ(picture.pictureBox(), QRectF(0, 150, 400, 300));

    // Pressed before its picture had loaded: the fitted size is nothing,
    // and no later update divides by it.
    GestureImage early;
    early.resize(400, 600);
    early.show();
    QTest::mousePress(&early, Qt::LeftButton, {}, QPoint(20, 15));
    QTest::mouseRelease(&early, Qt::LeftButton, {}, QPoint(20, 15));
    ASSERT_EQ(early.fittedSize(), QSizeF(0, 0));
    // Scaling an empty box leaves it empty, and the fit step would give it the stored 0 x 0, so it
    // stays null either way.
    early.zoom(1.5, 1.5);
    EXPECT_TRUE(early.pictureBox().isNull());
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::gray);
    early.setImage(img);
    // The 40 x 30 picture is fitted to the viewer as 400 x 300. A fitted size of 0 x 0 sets no
    // real lower limit, so 0.5 halves it to 200 x 150.
    early.zoom(0.5, 0.5);
    const QRectF box = early.pictureBox();
    EXPECT_TRUE(std::isfinite(box.width()) && std::isfinite(box.height()));
    EXPECT_EQ(box.size(), QSizeF(200, 150));
}

TEST(GestureImageZoomRule, AnEmptyBoxReturnsToTheFittedSize)
{
    // The fit step sets the fitted size itself rather than dividing by the
    // current width or height.
    for (const QSizeF current : { QSizeF(0, 0), QSizeF(0, 300), QSizeF(400, 0) }) {
        SCOPED_TRACE(testing::Message() << current.width() << "x" << current.height());
        // Scaling cannot enlarge a side of zero, so a spread has to restore the fitted size. A
        // pinch in has nothing to shrink and is ignored.
        EXPECT_EQ(GestureImage::zoomStep(current, QSizeF(400, 300), 1.5, 1.5).kind, Kind::Fit);
        EXPECT_EQ(GestureImage::zoomStep(current, QSizeF(400, 300), 0.5, 0.5).kind, Kind::Ignore);
    }
}

TEST_F(GestureImageTest, CtrlWheelPinchesAndTapsStillWorkInGestureMode)
{
    // The mode is asked of the class and not of one area, so it can affect areas that have nothing
    // to do with this picture.
    EXPECT_TRUE(GestureArea::gestureMode());
    const QPointF at(200, 300);
    QWheelEvent spread(at, picture.mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton,
        Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&picture, &spread);
    // One wheel step of 120 with Ctrl held acts as a pinch of 1.1. That is below 1.2, so it is not
    // damped and the width becomes 440.
    EXPECT_NEAR(picture.pictureBox().width(), 400 * 1.1, 1e-9);

    QWidget other;
    other.resize(100, 100);
    // Declared after the widget it is given, so it is destroyed first.
    GestureArea area(&other);
    other.show();
    QSignalSpy taps(&area, &GestureArea::tapped);
    QTest::mouseClick(&other, Qt::LeftButton, {}, QPoint(40, 50));
    // A plain click on an unrelated widget must still count as exactly one tap while gesture mode
    // is on.
    EXPECT_EQ(taps.count(), 1);
}

} // namespace
