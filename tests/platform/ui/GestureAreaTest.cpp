#include "ui/GestureArea.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class GestureAreaTest : public testing::Test
{
protected:
    void SetUp() override
    {
        widget.resize(300, 300);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }

    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(&widget, Qt::LeftButton, {}, from);
        QTest::mouseMove(&widget, (from + to) / 2);
        QTest::mouseMove(&widget, to);
        QTest::mouseRelease(&widget, Qt::LeftButton, {}, to);
    }

    QWidget widget;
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
    ASSERT_EQ(doubles.count(), 1);
    EXPECT_EQ(doubles.at(0).at(0).toPointF(), QPointF(60, 70));
}

TEST_F(GestureAreaTest, ADragFarEnoughIsASwipeInItsDirectionAndNoTap)
{
    QSignalSpy swipes(&area, &GestureArea::swiped);
    QSignalSpy taps(&area, &GestureArea::tapped);
    drag({ 250, 150 }, { 50, 160 });
    drag({ 150, 50 }, { 150, 250 });
    drag({ 150, 150 }, { 160, 160 }); // too short
    ASSERT_EQ(swipes.count(), 2);
    EXPECT_EQ(swipes.at(0).at(0).value<GestureArea::Direction>(), GestureArea::Direction::Left);
    EXPECT_EQ(swipes.at(1).at(0).value<GestureArea::Direction>(), GestureArea::Direction::Down);
    EXPECT_EQ(taps.count(), 1) << "only the short drag is a tap";
}

TEST_F(GestureAreaTest, CtrlWheelPinches)
{
    QSignalSpy pinches(&area, &GestureArea::pinched);
    const QPointF at(100, 100);
    QWheelEvent spread(at, widget.mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton,
        Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &spread);
    ASSERT_EQ(pinches.count(), 1);
    EXPECT_GT(pinches.at(0).at(0).toReal(), 1.0);
}

} // namespace
