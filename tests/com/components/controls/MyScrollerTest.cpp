#include "com/components/controls/MyScroller.h"

#include <QAnimationDriver>
#include <QPointingDevice>
#include <QScroller>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QPointingDevice *touchScreen()
{
    static QPointingDevice *device = QTest::createTouchDevice();
    return device;
}

TEST(MyScrollerTest, APositionIsBroughtIntoItsRange)
{
    struct Case
    {
        qreal position;
        qreal content;
        qreal viewport;
        qreal corrected;
    };
    const Case cases[] {
        { -10, 500, 200, 0 },
        { 0, 500, 200, 0 },
        { 150.5, 500, 200, 150.5 },
        { 300, 500, 200, 300 },
        { 301, 500, 200, 300 },
        { 1e6, 500, 200, 300 },
        // Content smaller than the viewport: only 0.
        { 50, 100, 200, 0 },
        { -5, 100, 200, 0 },
        { 10, 200, 200, 0 },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MyScroller::clampPosition(c.position, c.content, c.viewport), c.corrected)
            << c.position << " of " << c.content << " in " << c.viewport;
    }
}

// Steps the animations by hand: the scroller moves the content on its
// animation ticks, so a drag shows one tick after each move of the finger.
class SteppedAnimations : public QAnimationDriver
{
public:
    qint64 elapsed() const override { return m_elapsed; }
    void step()
    {
        m_elapsed += 16;
        advance();
    }

private:
    qint64 m_elapsed = 0;
};

// A 200 × 200 view onto 600 × 600 content, in a shown window.
class MyScrollerDragTest : public testing::Test
{
protected:
    void SetUp() override
    {
        animations.install();
        window.resize(220, 220);
        scroller->setGeometry(10, 10, 200, 200);
        content->resize(600, 600);
        scroller->setWidget(content);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override
    {
        scroller->scroller()->stop();
        animations.uninstall();
    }

    // How far the content's corner lies up and left of the view's: the
    // position the user sees, overshoot included.
    QPoint shownPosition() const { return -content->mapTo(scroller, QPoint()); }

    // A finger pulled from the middle by the given amount, in steps; returns
    // every position shown on the way.
    QList<QPoint> pull(QPoint by)
    {
        QWidget *port = scroller->viewport();
        QPoint at = port->rect().center();
        QList<QPoint> shown;
        QTest::touchEvent(port, touchScreen()).press(0, at);
        for (int i = 0; i < 8; ++i) {
            at += by / 8;
            QTest::touchEvent(port, touchScreen()).move(0, at);
            animations.step();
            shown << shownPosition();
        }
        QTest::touchEvent(port, touchScreen()).release(0, at);
        animations.step();
        shown << shownPosition();
        scroller->scroller()->stop();
        return shown;
    }

    SteppedAnimations animations;
    QWidget window;
    MyScroller *scroller = new MyScroller(&window);
    QWidget *content = new QWidget;
};

struct Edge
{
    const char *name;
    QPoint start; // the scroll position at the edge
    QPoint pull; // the finger's way, past the edge
};

const Edge Edges[] {
    { "top", { 200, 0 }, { 0, 160 } },
    { "bottom", { 200, 400 }, { 0, -160 } },
    { "left", { 0, 200 }, { 160, 0 } },
    { "right", { 400, 200 }, { -160, 0 } },
};

TEST_F(MyScrollerDragTest, ADragInsideTheRangeFollowsTheFinger)
{
    scroller->scroller()->scrollTo(QPointF(200, 200), 0);
    QCoreApplication::processEvents();
    const QList<QPoint> shown = pull({ 0, -160 });
    // The first steps go to telling a drag from a tap.
    EXPECT_GT(shown.last().y(), 300);
    EXPECT_EQ(shown.last().x(), 200);
}

TEST_F(MyScrollerDragTest, ADragPastAnEdgeStaysOnTheEdge)
{
    EXPECT_FALSE(scroller->overhsootEnabled());
    EXPECT_EQ(scroller->scrollRange(), QSizeF(400, 400));
    for (const Edge &e : Edges) {
        SCOPED_TRACE(e.name);
        scroller->scroller()->scrollTo(e.start, 0);
        QCoreApplication::processEvents();
        ASSERT_EQ(shownPosition(), e.start);
        for (const QPoint &p : pull(e.pull))
            EXPECT_EQ(p, e.start);
    }
}

TEST_F(MyScrollerDragTest, WithOvershootOnADragPullsPastTheEdge)
{
    scroller->setOverhsootEnabled(true);
    for (const Edge &e : Edges) {
        SCOPED_TRACE(e.name);
        scroller->scroller()->scrollTo(e.start, 0);
        QCoreApplication::processEvents();
        const QList<QPoint> shown = pull(e.pull);
        const QPoint furthest = shown.at(shown.size() - 2);
        // Past the edge, the other way from the finger.
        EXPECT_LT(QPoint::dotProduct(furthest - e.start, e.pull), 0)
            << furthest.x() << furthest.y();
    }
}

} // namespace
