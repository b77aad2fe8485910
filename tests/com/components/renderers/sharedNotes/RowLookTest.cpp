/*
 * Feeds hand-made mouse events to RowTap and checks which press and release pairs count as a tap
 * on a 100 by 20 row. A press is remembered until a release or clear() forgets it.
 */
#include "com/components/renderers/sharedNotes/RowLook.h"

#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QMouseEvent mouse(QEvent::Type type, QPointF at, Qt::MouseButton button)
{
    // As in real Qt events, the held buttons include the button on a press and no longer do on its
    // release.
    return QMouseEvent(type, at, at, button,
        type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
}

} // namespace

// Only a left-button press released inside the row is a tap; the row takes
// both events either way, and a release never counts twice.
TEST(RowTapTest, ALeftPressReleasedInsideTheRowIsATap)
{
    struct Case
    {
        const char *what;
        Qt::MouseButton button;
        QPointF releaseAt;
        bool tap;
    };
    // The row covers x from 0 to 99 and y from 0 to 19, so (99, 19) is still inside and x = 100 is
    // just outside.
    const Case cases[] {
        { "left, released inside", Qt::LeftButton, { 50, 10 }, true },
        { "left, released on the last pixel", Qt::LeftButton, { 99, 19 }, true },
        { "left, slid off to the right", Qt::LeftButton, { 100, 10 }, false },
        { "left, slid off below", Qt::LeftButton, { 50, 25 }, false },
        { "right button", Qt::RightButton, { 50, 10 }, false },
    };
    QWidget row;
    row.resize(100, 20);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RowTap tap;
        QMouseEvent press = mouse(QEvent::MouseButtonPress, { 5, 5 }, c.button);
        // Events start out accepted, so they are ignored first to prove that RowTap accepts them.
        press.ignore();
        tap.press(&press);
        EXPECT_TRUE(press.isAccepted());
        EXPECT_EQ(tap.isPressed(), c.button == Qt::LeftButton);
        QMouseEvent release = mouse(QEvent::MouseButtonRelease, c.releaseAt, c.button);
        release.ignore();
        EXPECT_EQ(tap.release(&row, &release), c.tap);
        EXPECT_TRUE(release.isAccepted());
        EXPECT_FALSE(tap.isPressed());
        EXPECT_FALSE(tap.release(&row, &release)) << "a second release is no tap";
    }

    // A row hidden between press and release forgets the press.
    RowTap tap;
    QMouseEvent press = mouse(QEvent::MouseButtonPress, { 5, 5 }, Qt::LeftButton);
    tap.press(&press);
    tap.clear();
    QMouseEvent release = mouse(QEvent::MouseButtonRelease, { 5, 5 }, Qt::LeftButton);
    EXPECT_FALSE(tap.release(&row, &release));
}
