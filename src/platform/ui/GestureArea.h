#pragma once

#include <QObject>
#include <QPointF>
#include <QSet>

class QGesture;
class QWidget;

// Tap, double tap, swipe and pinch on one widget, through Qt's gesture
// framework. One finger on a touch screen and the mouse on a desktop give
// the same gestures: a short press is a tap, two taps close together a
// double tap, a quick drag a swipe. Pinch takes two fingers (Qt's own
// recogniser); on a desktop Ctrl with the wheel stands in for it.
class GestureArea : public QObject
{
    Q_OBJECT
public:
    enum class Direction { Left, Right, Up, Down };
    Q_ENUM(Direction)

    // Grabs the gestures on the target; lives as long as the target.
    explicit GestureArea(QWidget *target);

    QWidget *target() const;

    // The app's multi-touch input in gesture mode, for the whole app: two
    // fingers arrive as pinches on every gesture area. Taps, double taps and
    // swipes of one finger and of the mouse are the same in either mode.
    static void setGestureMode(bool on);
    static bool gestureMode();

    // The gesture types of the app's own recognisers, registered once.
    static Qt::GestureType tapType();
    static Qt::GestureType doubleTapType();
    static Qt::GestureType swipeType();
    static Qt::GestureType wheelPinchType();

    // A press that moves less than TapSlop is a tap; a drag of at least
    // SwipeDistance that ends within SwipeMaxMs of its press is a swipe
    // (pixels, milliseconds). A slower drag is neither.
    static constexpr qreal TapSlop = 20;
    static constexpr qreal SwipeDistance = 40;
    static constexpr int SwipeMaxMs = 600;

Q_SIGNALS:
    // Positions are in the target's coordinates.
    void tapped(const QPointF &position);
    void doubleTapped(const QPointF &position);
    void swiped(GestureArea::Direction direction);
    // The same swipe with where it started, for edge swipes.
    void swipedFrom(GestureArea::Direction direction, const QPointF &start);
    // Scale relative to the previous step; above 1 spreads the fingers.
    void pinched(qreal scaleFactor, const QPointF &centre);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finished(QGesture *gesture);
    void pinchStep(QGesture *gesture);

    // Two-finger pinches that reported their steps as they went.
    QSet<QGesture *> m_pinchesUnderway;
};
