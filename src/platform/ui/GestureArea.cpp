#include "ui/GestureArea.h"

#include <QGesture>
#include <QGestureRecognizer>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <cmath>

namespace {

bool fromMouse(const QMouseEvent *e)
{
    // Mouse events made up from touches belong to the touch recognisers.
    return e->source() == Qt::MouseEventNotSynthesized && e->button() != Qt::RightButton;
}

QPointF localTo(QObject *watched, const QPointF &global)
{
    if (watched && watched->isWidgetType())
        return static_cast<QWidget *>(watched)->mapFromGlobal(global);
    return global;
}

class DoubleTapGesture : public QGesture
{
public:
    using QGesture::QGesture;
    QPointF position;
};

class MouseTapRecognizer : public QGestureRecognizer
{
public:
    QGesture *create(QObject *target) override { return new QTapGesture(target); }

    Result recognize(QGesture *state, QObject *watched, QEvent *event) override
    {
        auto *tap = static_cast<QTapGesture *>(state);
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (!fromMouse(e))
                return Ignore;
            // Like a touch tap, in the coordinates of the widget with the gesture.
            tap->setPosition(localTo(watched, e->globalPosition()));
            tap->setHotSpot(e->globalPosition());
            return MayBeGesture;
        }
        case QEvent::MouseMove: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (!(e->buttons() & Qt::LeftButton) || !tap->hasHotSpot())
                return Ignore;
            const QPointF d = e->globalPosition() - tap->hotSpot();
            return std::hypot(d.x(), d.y()) >= GestureArea::SwipeDistance / 2 ? CancelGesture
                                                                              : Ignore;
        }
        case QEvent::MouseButtonRelease:
            return tap->hasHotSpot() ? FinishGesture : CancelGesture;
        default:
            return Ignore;
        }
    }

    void reset(QGesture *state) override
    {
        state->unsetHotSpot();
        QGestureRecognizer::reset(state);
    }
};

class MouseDoubleTapRecognizer : public QGestureRecognizer
{
public:
    QGesture *create(QObject *target) override { return new DoubleTapGesture(target); }

    Result recognize(QGesture *state, QObject *watched, QEvent *event) override
    {
        auto *tap = static_cast<DoubleTapGesture *>(state);
        switch (event->type()) {
        case QEvent::MouseButtonDblClick: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (!fromMouse(e))
                return Ignore;
            tap->position = localTo(watched, e->globalPosition());
            tap->setHotSpot(e->globalPosition());
            return MayBeGesture;
        }
        case QEvent::MouseButtonRelease:
            return tap->hasHotSpot() ? FinishGesture : Ignore;
        default:
            return Ignore;
        }
    }

    void reset(QGesture *state) override
    {
        state->unsetHotSpot();
        QGestureRecognizer::reset(state);
    }
};

class MouseSwipeRecognizer : public QGestureRecognizer
{
public:
    QGesture *create(QObject *target) override { return new QSwipeGesture(target); }

    Result recognize(QGesture *state, QObject *, QEvent *event) override
    {
        auto *swipe = static_cast<QSwipeGesture *>(state);
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (!fromMouse(e))
                return Ignore;
            swipe->setHotSpot(e->globalPosition());
            return MayBeGesture;
        }
        case QEvent::MouseButtonRelease: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (!swipe->hasHotSpot())
                return Ignore;
            const QPointF d = e->globalPosition() - swipe->hotSpot();
            if (std::hypot(d.x(), d.y()) < GestureArea::SwipeDistance)
                return CancelGesture;
            // Counter-clockwise from the right, with the screen's y pointing down.
            qreal angle = std::atan2(-d.y(), d.x()) * 180.0 / M_PI;
            if (angle < 0)
                angle += 360;
            swipe->setSwipeAngle(angle);
            return FinishGesture;
        }
        default:
            return Ignore;
        }
    }

    void reset(QGesture *state) override
    {
        state->unsetHotSpot();
        QGestureRecognizer::reset(state);
    }
};

class WheelPinchRecognizer : public QGestureRecognizer
{
public:
    QGesture *create(QObject *target) override { return new QPinchGesture(target); }

    Result recognize(QGesture *state, QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return Ignore;
        auto *e = static_cast<QWheelEvent *>(event);
        if (!(e->modifiers() & Qt::ControlModifier) || e->angleDelta().y() == 0)
            return Ignore;
        auto *pinch = static_cast<QPinchGesture *>(state);
        // One notch of the wheel is a tenth more or less.
        const qreal factor = std::pow(1.1, e->angleDelta().y() / 120.0);
        pinch->setScaleFactor(factor);
        pinch->setTotalScaleFactor(factor);
        pinch->setCenterPoint(e->globalPosition());
        pinch->setHotSpot(e->globalPosition());
        pinch->setChangeFlags(QPinchGesture::ScaleFactorChanged);
        return FinishGesture | ConsumeEventHint;
    }
};

GestureArea::Direction directionOf(const QSwipeGesture *swipe)
{
    const qreal a = swipe->swipeAngle();
    if (a >= 45 && a < 135)
        return GestureArea::Direction::Up;
    if (a >= 135 && a < 225)
        return GestureArea::Direction::Left;
    if (a >= 225 && a < 315)
        return GestureArea::Direction::Down;
    return GestureArea::Direction::Right;
}

} // namespace

GestureArea::GestureArea(QWidget *target)
    : QObject(target)
{
    Q_ASSERT(target);
    for (Qt::GestureType type : { Qt::TapGesture, Qt::SwipeGesture, Qt::PinchGesture,
             mouseTapType(), mouseDoubleTapType(), mouseSwipeType(), wheelPinchType() })
        target->grabGesture(type);
    target->installEventFilter(this);
}

QWidget *GestureArea::target() const
{
    return static_cast<QWidget *>(parent());
}

Qt::GestureType GestureArea::mouseTapType()
{
    static const Qt::GestureType type
        = QGestureRecognizer::registerRecognizer(new MouseTapRecognizer);
    return type;
}

Qt::GestureType GestureArea::mouseDoubleTapType()
{
    static const Qt::GestureType type
        = QGestureRecognizer::registerRecognizer(new MouseDoubleTapRecognizer);
    return type;
}

Qt::GestureType GestureArea::mouseSwipeType()
{
    static const Qt::GestureType type
        = QGestureRecognizer::registerRecognizer(new MouseSwipeRecognizer);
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
        ge->accept(g);
        if (g->state() == Qt::GestureFinished)
            finished(g);
    }
    return true;
}

void GestureArea::finished(QGesture *gesture)
{
    // The stand-ins make Qt's own gesture objects, so the kind tells what
    // happened, whichever recogniser saw it.
    QWidget *w = target();
    if (auto *doubleTap = dynamic_cast<DoubleTapGesture *>(gesture)) {
        Q_EMIT doubleTapped(doubleTap->position);
    } else if (auto *tap = qobject_cast<QTapGesture *>(gesture)) {
        Q_EMIT tapped(tap->position());
    } else if (auto *swipe = qobject_cast<QSwipeGesture *>(gesture)) {
        Q_EMIT swiped(directionOf(swipe));
    } else if (auto *pinch = qobject_cast<QPinchGesture *>(gesture)) {
        Q_EMIT pinched(
            pinch->scaleFactor(), QPointF(w->mapFromGlobal(pinch->centerPoint().toPoint())));
    }
}
