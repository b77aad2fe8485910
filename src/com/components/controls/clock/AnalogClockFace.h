#pragma once

#include "com/model/Class/EventTimeModel.h"

#include <QLabel>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QWidget>

// One number of the dial; a tap on it is reported, nothing else.
class ClockNumber : public QLabel
{
    Q_OBJECT
public:
    ClockNumber(const QString &text, const QPointF &point, QWidget *parent);
    // The point the number is centred on, in the face's coordinates.
    QPointF point() const { return m_point; }
    void setLook(int pixelSize, bool bold);

Q_SIGNALS:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointF m_point;
    bool m_pressed = false;
};

// The square layer of tappable numbers over the time chart's rings: hours
// on an outer circle, minutes in fives on an inner one. A tap emphasises the
// number and sends "SET_HOUR" or "SET_MINUTE" with the face's own time.
class AnalogClockFace : public QWidget
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView MODE_TIME { "TIME" };
    static constexpr QLatin1StringView HOUR_NAME { "hh" };
    static constexpr QLatin1StringView MINUTE_NAME { "mm" };

    explicit AnalogClockFace(unsigned size, QWidget *parent = nullptr);

    void init(const QString &mode);
    void drawLabelsForTime();
    // Takes the numbers away; the face answers no more taps.
    void removeClock();

    unsigned w() const { return m_size; }
    unsigned h() const { return m_size; }
    int radius() const { return m_radius; }
    int centerX() const { return m_radius; }
    int centerY() const { return m_radius; }
    // The radius of the circle of minute numbers, which depends on the
    // face's size and the density class.
    double minuteRadius() const;

    // Where number i (1 to 12) of either circle is centred.
    QPointF hourPoint(int i) const;
    QPointF minutePoint(int i) const;

    // In clock order, 1 to 12; empty once cleared.
    QList<ClockNumber *> hourNumbers() const;
    QList<ClockNumber *> minuteNumbers() const;
    ClockNumber *emphasisedHour() const { return m_lastHour; }
    ClockNumber *emphasisedMinute() const { return m_lastMinute; }

    const EventTimeModel &time() const { return m_time; }

    // Text sizes by state, for the face's size and the density class.
    int hourPixelSize(bool emphasised) const;
    int minutePixelSize(bool emphasised) const;

private:
    void hourTapped(ClockNumber *number);
    void minuteTapped(ClockNumber *number);
    bool veryVeryHigh() const;

    unsigned m_size;
    int m_radius;
    EventTimeModel m_time;
    QList<QPointer<ClockNumber>> m_hours;
    QList<QPointer<ClockNumber>> m_minutes;
    QPointer<ClockNumber> m_lastHour;
    QPointer<ClockNumber> m_lastMinute;
};
