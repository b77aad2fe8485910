#include "com/components/controls/MyScroller.h"

#include <QScrollEvent>
#include <QScroller>
#include <QScrollerProperties>
#include <algorithm>

MyScroller::MyScroller(QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(viewport(), QScroller::TouchGesture);
    applyOvershootPolicy();
}

QScroller *MyScroller::scroller() const
{
    return QScroller::scroller(viewport());
}

void MyScroller::setOverhsootEnabled(bool enabled)
{
    if (enabled == m_overhsootEnabled)
        return;
    m_overhsootEnabled = enabled;
    applyOvershootPolicy();
}

// Off, the platform's scroller never computes a position past an edge, for
// drags and for the throw's path alike; a throw that stays inside runs as it
// would anyway. On, the platform's own policy holds.
void MyScroller::applyOvershootPolicy()
{
    QScroller *s = scroller();
    QScrollerProperties properties = s->scrollerProperties();
    const QScrollerProperties platform;
    for (const auto policy : { QScrollerProperties::HorizontalOvershootPolicy,
             QScrollerProperties::VerticalOvershootPolicy }) {
        properties.setScrollMetric(policy,
            m_overhsootEnabled ? platform.scrollMetric(policy)
                               : QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    }
    s->setScrollerProperties(properties);
}

qreal MyScroller::clampPosition(qreal position, qreal contentExtent, qreal viewportExtent)
{
    const qreal upper = std::max<qreal>(0, contentExtent - viewportExtent);
    return std::clamp<qreal>(position, 0, upper);
}

QSizeF MyScroller::scrollRange() const
{
    const QSizeF content = widget() ? QSizeF(widget()->size()) : QSizeF(0, 0);
    const QSizeF port = viewport()->size();
    return { std::max<qreal>(0, content.width() - port.width()),
        std::max<qreal>(0, content.height() - port.height()) };
}

QPointF MyScroller::correctedPosition(const QPointF &position) const
{
    const QSizeF content = widget() ? QSizeF(widget()->size()) : QSizeF(0, 0);
    const QSizeF port = viewport()->size();
    return { clampPosition(position.x(), content.width(), port.width()),
        clampPosition(position.y(), content.height(), port.height()) };
}

bool MyScroller::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Scroll && !m_overhsootEnabled) {
        // Whatever reaches the viewport lands inside the range, and an
        // overshoot left over from before the switch is taken back.
        const auto *scroll = static_cast<QScrollEvent *>(event);
        QScrollEvent corrected(
            correctedPosition(scroll->contentPos()), QPointF(0, 0), scroll->scrollState());
        return QScrollArea::viewportEvent(&corrected);
    }
    return QScrollArea::viewportEvent(event);
}
