#pragma once

#include <QObject>
#include <QPointF>

class QGesture;
class QWidget;

// Tap, double tap, swipe and pinch on one widget, through Qt's gesture
// framework. Touch screens use Qt's own recognisers; on a desktop the mouse
// stands in: a click is a tap, a double click a double tap, a quick drag a
// swipe, and Ctrl with the wheel a pinch.
class GestureArea : public QObject
{
    Q_OBJECT
public:
    enum class Direction { Left, Right, Up, Down };
    Q_ENUM(Direction)

    // Grabs the gestures on the target; lives as long as the target.
    explicit GestureArea(QWidget *target);

    QWidget *target() const;

    // The gesture types of the mouse stand-ins, registered once.
    static Qt::GestureType mouseTapType();
    static Qt::GestureType mouseDoubleTapType();
    static Qt::GestureType mouseSwipeType();
    static Qt::GestureType wheelPinchType();

    // Drags shorter than this are taps, not swipes (pixels).
    static constexpr qreal SwipeDistance = 40;

Q_SIGNALS:
    // Positions are in the target's coordinates.
    void tapped(const QPointF &position);
    void doubleTapped(const QPointF &position);
    void swiped(GestureArea::Direction direction);
    // Scale relative to the previous step; above 1 spreads the fingers.
    void pinched(qreal scaleFactor, const QPointF &centre);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finished(QGesture *gesture);
};
