#pragma once

#include <QPointF>
#include <QScrollArea>
#include <QSizeF>

class QScroller;

// A touch scroller whose content never moves past its edges: a drag stops
// at the first and last row, a throw ends exactly on the edge with no
// bounce. With overhsootEnabled it is the platform's scroller, overshoot
// and all. Scroll bars are optional and off by default, as on a phone.
class MyScroller : public QScrollArea
{
    Q_OBJECT
    Q_PROPERTY(bool overhsootEnabled READ overhsootEnabled WRITE setOverhsootEnabled)
public:
    explicit MyScroller(QWidget *parent = nullptr);

    bool overhsootEnabled() const { return m_overhsootEnabled; }
    void setOverhsootEnabled(bool enabled);

    QScroller *scroller() const;

    // The highest position in each direction: content less viewport, never
    // below 0.
    QSizeF scrollRange() const;
    QPointF correctedPosition(const QPointF &position) const;

    // A position brought into 0 .. max(0, content - viewport).
    static qreal clampPosition(qreal position, qreal contentExtent, qreal viewportExtent);

protected:
    bool viewportEvent(QEvent *event) override;

private:
    void applyOvershootPolicy();

    bool m_overhsootEnabled = false;
};
