/*
 * Turns mouse, touch and wheel events on a widget into the signals of GestureArea by way of Qt's
 * gesture framework. pointerStep() first reduces mouse and touch events to one kind of step, which
 * the tap, double tap and swipe recognisers read separately, each keeping its state in its own
 * QGesture object; the wheel recogniser reads its events directly. Qt then sends the results to
 * the target as gesture events, where eventFilter() catches them. Pinches in progress go to
 * pinchStep() and completed gestures to finished(), which emit the signals.
 */
#include "ui/GestureArea.h"

#include <QGesture>
#include <QGestureRecognizer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWidget>
#include <cmath>

namespace {

qreal distance(const QPointF &a, const QPointF &b)
{
    const QPointF d = a - b;
    return std::hypot(d.x(), d.y());
}

// button() is the button that caused the event. For a move it is NoButton, so moves pass here and
// pointerStep() checks the held buttons itself.
bool fromMouse(const QMouseEvent *e)
{
    // Mouse events made up from touches: the touches themselves are the
    // gesture, the copies must not make it twice.
    return e->source() == Qt::MouseEventNotSynthesized && e->button() != Qt::RightButton;
}

// Without a widget to map to, the global position is returned unchanged.
QPointF localTo(QObject *watched, const QPointF &global)
{
    if (watched && watched->isWidgetType())
        return static_cast<QWidget *>(watched)->mapFromGlobal(global);
    return global;
}

// One step of a single pointer, from the mouse or from one finger, which the
// tap, double tap and swipe recognisers read alike.
struct PointerStep
{
    // None, the default, means the event is to be ignored; Cancel ends whatever is underway.
    enum Kind { None, Press, Move, Release, Cancel };
    Kind kind = None;
    QPointF global;
    ulong time = 0;
    bool touch = false;
};

PointerStep pointerStep(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        const auto *e = static_cast<const QMouseEvent *>(event);
        if (!fromMouse(e))
            return {};
        // A move without the left button held is mere hovering.
        if (event->type() == QEvent::MouseMove && !(e->buttons() & Qt::LeftButton))
            return {};
        const PointerStep::Kind kind = event->type() == QEvent::MouseButtonPress
            ? PointerStep::Press
            : event->type() == QEvent::MouseMove ? PointerStep::Move
                                                 : PointerStep::Release;
        return { kind, e->globalPosition(), e->timestamp(), false };
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        const auto *e = static_cast<const QTouchEvent *>(event);
        // A second finger makes it a pinch, which is not ours.
        if (e->points().size() != 1)
            return { PointerStep::Cancel, {}, e->timestamp(), true };
        const PointerStep::Kind kind = event->type() == QEvent::TouchBegin ? PointerStep::Press
            : event->type() == QEvent::TouchUpdate                         ? PointerStep::Move
                                                                           : PointerStep::Release;
        return { kind, e->points().first().globalPosition(), e->timestamp(), true };
    }
    case QEvent::TouchCancel:
        // Position and time stay zero here, and no recogniser reads them on a Cancel.
        return { PointerStep::Cancel, {}, 0, true };
    default:
        return {};
    }
}

// The last finished touch tap: a tap close to it and soon after it is the
// second of a double tap. A mouse says so itself (a double click).
struct TapHistory
{
    bool valid = false;
    QPointF at;
    ulong releasedAt = 0;

    // With an interval of 400 ms, a tap released at 1000 is continued by a touch at 1300 that
    // lands 12 pixels away, but not by one at 1500, nor by one exactly TapSlop (20 pixels) away.
    // Both places are where the finger went down, not where it lifted.
    bool continuedBy(const PointerStep &press) const
    {
        const auto interval = ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        return valid && press.touch && press.time - releasedAt <= interval
            && distance(press.global, at) < GestureArea::TapSlop;
    }
};

// The app's own gesture kinds: Qt's QTapGesture and QSwipeGesture carry Qt's
// types, and Qt's own recognisers of those types would then run beside these.
class TapGesture : public QGesture
{
public:
    using QGesture::QGesture;
    QPointF position;
    // A press is down and has not yet moved as far as TapSlop.
    bool tracking = false;
    TapHistory last;
};

class DoubleTapGesture : public QGesture
{
public:
    using QGesture::QGesture;
    QPointF position;
    // The second press is down; its release completes the double tap.
    bool second = false;
    // A touch press that may become the first tap.
    bool firstLive = false;
    // The first press returns Ignore and sets no hot spot, so its place is kept here.
    QPointF firstAt;
    TapHistory last;
};

class SwipeGesture : public QGesture
{
public:
    using QGesture::QGesture;
    GestureArea::Direction direction = GestureArea::Direction::Right;
    bool tracking = false;
    ulong pressedAt = 0;
};

GestureArea::Direction directionOf(const QPointF &movement)
{
    // Counter-clockwise from the right, with the screen's y pointing down.
    qreal a = std::atan2(-movement.y(), movement.x()) * 180.0 / M_PI;
    // atan2 gives -180 to 180 degrees, shifted here to 0 to 360. A movement of (-50, 10) gives
    // about -169, so 191, which is Left. An exact diagonal goes to the sector that starts there:
    // (30, -30) is 45 degrees, so Up.
    if (a < 0)
        a += 360;
    if (a >= 45 && a < 135)
        return GestureArea::Direction::Up;
    if (a >= 135 && a < 225)
        return GestureArea::Direction::Left;
    if (a >= 225 && a < 315)
        return GestureArea::Direction::Down;
    // Right is the sector that spans zero: below 45 or from 315 up.
    return GestureArea::Direction::Right;
}

class TapRecognizer : public QGestureRecognizer
{
public:
    QGesture *create(QObject *target) override { return new TapGesture(target); }

    Result recognize(QGesture *state, QObject *watched, QEvent *event) override
    {
        auto *tap = static_cast<TapGesture *>(state);
        const PointerStep step = pointerStep(event);
        switch (step.kind) {
        case PointerStep::Press:
            // The second touch of a double tap must not be a tap as well. Clearing the history
            // also lets a third quick touch start a fresh tap instead of being swallowed like the
            // second.
            if (tap->last.continuedBy(step)) {
                // The double tap recogniser's.
                tap->last.valid = false;
                tap->tracking = false;
                return Ignore;
            }
            // Like a touch tap, in the coordinates of the widget with the gesture.
            tap->position = localTo(watched, step.global);
            tap->setHotSpot(step.global);
            tap->tracking = true;
            return MayBeGesture;
        case PointerStep::Move:
            // Measured from the press, not from the previous move, so a slow drift adds up. Once
            // the slop is passed, tracking is off and moving back does not revive the tap.
            if (!tap->tracking || distance(step.global, tap->hotSpot()) < GestureArea::TapSlop)
                return Ignore;
            tap->tracking = false;
            return CancelGesture;
        case PointerStep::Release:
            if (!tap->tracking)
                return Ignore;
            tap->tracking = false;
            // The first member, valid, is true for touch only. A mouse tap leaves no history,
            // because its second click arrives as a MouseButtonDblClick, which pointerStep() does
            // not translate.
            tap->last = { step.touch, tap->hotSpot(), step.time };
            // The tap is reported at once, without waiting for a second one, so a double tap is
            // preceded by the tap that began it.
            return FinishGesture;
        case PointerStep::Cancel:
            // Dropped even when no press is tracked: a pinch between two taps keeps them from
            // pairing.
            tap->last.valid = false;
            if (!tap->tracking)
                return Ignore;
            tap->tracking = false;
            return CancelGesture;
        case PointerStep::None:
            break;
        }
        return Ignore;
    }

    void reset(QGesture *state) override
    {
        // The history stays: it spans gestures.
        static_cast<TapGesture *>(state)->tracking = false;
        QGestureRecognizer::reset(state);
    }
};

class DoubleTapRecognizer : public QGestureRecognizer
{
public:
    QGesture *create(QObject *target) override { return new DoubleTapGesture(target); }

    // Works from two sources. A mouse double click is announced by Qt and goes straight to the
    // second press; for touch, the first tap is followed silently with Ignore and remembered in
    // last, and a press that continues it starts the gesture. From there both share the same path
    // to the release.
    Result recognize(QGesture *state, QObject *watched, QEvent *event) override
    {
        auto *tap = static_cast<DoubleTapGesture *>(state);
        if (event->type() == QEvent::MouseButtonDblClick) {
            const auto *e = static_cast<QMouseEvent *>(event);
            if (!fromMouse(e))
                return Ignore;
            return beginSecond(tap, watched, e->globalPosition());
        }
        const PointerStep step = pointerStep(event);
        switch (step.kind) {
        case PointerStep::Press:
            // A mouse press alone says nothing here; only Qt's double click event counts.
            if (!step.touch)
                return Ignore;
            if (tap->last.continuedBy(step))
                return beginSecond(tap, watched, step.global);
            tap->firstLive = true;
            tap->firstAt = step.global;
            return Ignore;
        case PointerStep::Move:
            // A second press that turns into a drag ends the gesture and forgets the first tap, so
            // the next touch has to start over.
            if (tap->second && distance(step.global, tap->hotSpot()) >= GestureArea::TapSlop) {
                tap->second = false;
                tap->last.valid = false;
                return CancelGesture;
            }
            if (tap->firstLive && distance(step.global, tap->firstAt) >= GestureArea::TapSlop)
                tap->firstLive = false;
            return Ignore;
        case PointerStep::Release:
            if (tap->second) {
                tap->second = false;
                tap->last.valid = false;
                return FinishGesture;
            }
            // Only a touch press that stayed within the slop reaches this with firstLive set, so a
            // drag never counts as the first tap.
            if (tap->firstLive)
                tap->last = { true, tap->firstAt, step.time };
            tap->firstLive = false;
            return Ignore;
        case PointerStep::Cancel:
            tap->firstLive = false;
            tap->last.valid = false;
            if (!tap->second)
                return Ignore;
            tap->second = false;
            return CancelGesture;
        case PointerStep::None:
            break;
        }
        return Ignore;
    }

    void reset(QGesture *state) override
    {
        // Only the second press is cleared; the first tap's fields have to outlast the reset to be
        // paired later.
        static_cast<DoubleTapGesture *>(state)->second = false;
        QGestureRecognizer::reset(state);
    }

private:
    static Result beginSecond(DoubleTapGesture *tap, QObject *watched, const QPointF &global)
    {
        tap->position = localTo(watched, global);
        tap->setHotSpot(global);
        tap->second = true;
        tap->firstLive = false;
        return MayBeGesture;
    }
};

class SwipeRecognizer : public QGestureRecognizer
{
public:
    QGesture *create(QObject *target) override { return new SwipeGesture(target); }

    // Judges a swipe on its release alone, from the straight line between press and release. The
    // path between them does not matter, so moves are ignored.
    Result recognize(QGesture *state, QObject *, QEvent *event) override
    {
        auto *swipe = static_cast<SwipeGesture *>(state);
        const PointerStep step = pointerStep(event);
        switch (step.kind) {
        case PointerStep::Press:
            swipe->setHotSpot(step.global);
            swipe->pressedAt = step.time;
            swipe->tracking = true;
            return MayBeGesture;
        case PointerStep::Release: {
            if (!swipe->tracking)
                return Ignore;
            swipe->tracking = false;
            // A drag of 50 pixels right and 10 up within 300 ms is a swipe to the Right. One of 30
            // pixels is too short, and one of 50 pixels that takes 700 ms is too slow; exactly 40
            // pixels in exactly 600 ms still counts.
            const QPointF d = step.global - swipe->hotSpot();
            if (std::hypot(d.x(), d.y()) < GestureArea::SwipeDistance
                || step.time - swipe->pressedAt > ulong(GestureArea::SwipeMaxMs))
                return CancelGesture;
            swipe->direction = directionOf(d);
            return FinishGesture;
        }
        case PointerStep::Cancel:
            if (!swipe->tracking)
                return Ignore;
            swipe->tracking = false;
            return CancelGesture;
        case PointerStep::Move:
        case PointerStep::None:
            break;
        }
        return Ignore;
    }

    void reset(QGesture *state) override
    {
        static_cast<SwipeGesture *>(state)->tracking = false;
        QGestureRecognizer::reset(state);
    }
};

// Each wheel event is a whole pinch by itself: it finishes at once, with no state carried to the
// next. Using QPinchGesture lets finished() treat it like a pinch of two fingers.
class WheelPinchRecognizer : public QGestureRecognizer
{
public:
    QGesture *create(QObject *target) override { return new QPinchGesture(target); }

    Result recognize(QGesture *state, QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return Ignore;
        auto *e = static_cast<QWheelEvent *>(event);
        // Without Ctrl, or with sideways movement only, the wheel event is left to scroll as
        // usual.
        if (!(e->modifiers() & Qt::ControlModifier) || e->angleDelta().y() == 0)
            return Ignore;
        auto *pinch = static_cast<QPinchGesture *>(state);
        // One notch of the wheel is a tenth more or less.
        const qreal factor = std::pow(1.1, e->angleDelta().y() / 120.0);
        // Two notches in one event (240) give 1.21, one notch back (-120) about 0.909, so equal
        // turns up and down cancel out. The total equals the step because the pinch has only this
        // one.
        pinch->setScaleFactor(factor);
        pinch->setTotalScaleFactor(factor);
        pinch->setCenterPoint(e->globalPosition());
        pinch->setHotSpot(e->globalPosition());
        pinch->setChangeFlags(QPinchGesture::ScaleFactorChanged);
        // The hint makes Qt consume the event, so that the widget does not scroll while it zooms.
        return FinishGesture | ConsumeEventHint;
    }
};

} // namespace

// The target becomes the parent: it owns this object, and target() and eventFilter() both find it
// through parent().
GestureArea::GestureArea(QWidget *target)
    : QObject(target)
{
    Q_ASSERT(target);
    // Qt's own tap and swipe are left out: its swipe takes three fingers,
    // and the app's recognisers cover one finger as they cover the mouse.
    for (Qt::GestureType type :
        { Qt::PinchGesture, tapType(), doubleTapType(), swipeType(), wheelPinchType() })
        target->grabGesture(type);
    // Without this attribute Qt turns touches into synthesized mouse events, which fromMouse()
    // rejects, and one finger would give no gestures.
    target->setAttribute(Qt::WA_AcceptTouchEvents);
    target->installEventFilter(this);
}

namespace {
bool s_gestureMode = false;
} // namespace

void GestureArea::setGestureMode(bool on)
{
    if (on) {
        // Every recogniser is there before the first pinch arrives.
        tapType();
        doubleTapType();
        swipeType();
        wheelPinchType();
    }
    s_gestureMode = on;
}

bool GestureArea::gestureMode()
{
    return s_gestureMode;
}

// The cast relies on the parent set by the constructor, so an area must not be moved to a parent
// that is not a widget.
QWidget *GestureArea::target() const
{
    return static_cast<QWidget *>(parent());
}

Qt::GestureType GestureArea::tapType()
{
    // Each registration of a custom recogniser yields a new type, so the static keeps the one that
    // widgets grab. Qt takes ownership of the recogniser. The other type functions work alike.
    static const Qt::GestureType type = QGestureRecognizer::registerRecognizer(new TapRecognizer);
    return type;
}

Qt::GestureType GestureArea::doubleTapType()
{
    static const Qt::GestureType type
        = QGestureRecognizer::registerRecognizer(new DoubleTapRecognizer);
    return type;
}

Qt::GestureType GestureArea::swipeType()
{
    static const Qt::GestureType type = QGestureRecognizer::registerRecognizer(new SwipeRecognizer);
    return type;
}

Qt::GestureType GestureArea::wheelPinchType()
{
    static const Qt::GestureType type
        = QGestureRecognizer::registerRecognizer(new WheelPinchRecognizer);
    return type;
}

bool GestureArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != parent() || event->type() != QEvent::Gesture)
        return QObject::eventFilter(watched, event);
    auto *ge = static_cast<QGestureEvent *>(event);
    for (QGesture *g : ge->gestures()) {
        // An accepted gesture does not go on to a parent widget that grabbed the same type.
        ge->accept(g);
        switch (g->state()) {
        case Qt::GestureStarted:
        case Qt::GestureUpdated:
            pinchStep(g);
            break;
        case Qt::GestureFinished:
            // remove() is true for a pinch that has already reported its steps. Its finish repeats
            // the last factor: after steps of 1.1 and 1.2, emitting again would scale by 1.584
            // instead of 1.32. Taps, swipes and wheel pinches are not in the set and go to
            // finished().
            if (!m_pinchesUnderway.remove(g))
                finished(g);
            break;
        case Qt::GestureCanceled:
            // A pointer left in the set would silence the finish of a later gesture that uses the
            // same object.
            m_pinchesUnderway.remove(g);
            break;
        case Qt::NoGesture:
            break;
        }
    }
    return true;
}

void GestureArea::pinchStep(QGesture *gesture)
{
    // Two fingers report each step as they move; the finish repeats the last.
    auto *pinch = qobject_cast<QPinchGesture *>(gesture);
    if (!pinch)
        return;
    // Noted even when this step emits nothing, so that the finish stays silent too.
    m_pinchesUnderway.insert(gesture);
    // Steps that only turn or shift the fingers leave the scale alone and are skipped.
    if ((pinch->changeFlags() & QPinchGesture::ScaleFactorChanged) && pinch->scaleFactor() != 1.0)
        Q_EMIT pinched(
            pinch->scaleFactor(), QPointF(target()->mapFromGlobal(pinch->centerPoint().toPoint())));
}

void GestureArea::finished(QGesture *gesture)
{
    QWidget *w = target();
    // The app's gesture classes carry no Q_OBJECT, so qobject_cast cannot tell them apart and
    // dynamic_cast is needed.
    if (auto *doubleTap = dynamic_cast<DoubleTapGesture *>(gesture)) {
        Q_EMIT doubleTapped(doubleTap->position);
    } else if (auto *tap = dynamic_cast<TapGesture *>(gesture)) {
        Q_EMIT tapped(tap->position);
    } else if (auto *swipe = dynamic_cast<SwipeGesture *>(gesture)) {
        // One swipe raises both signals; a receiver connected to both hears it twice. The hot spot
        // was set at the press, so it gives the start.
        Q_EMIT swiped(swipe->direction);
        Q_EMIT swipedFrom(swipe->direction, QPointF(w->mapFromGlobal(swipe->hotSpot())));
    } else if (auto *pinch = qobject_cast<QPinchGesture *>(gesture)) {
        Q_EMIT pinched(
            pinch->scaleFactor(), QPointF(w->mapFromGlobal(pinch->centerPoint().toPoint())));
    }
}
