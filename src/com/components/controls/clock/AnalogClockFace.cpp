/*
 * Builds a dial of hour and minute numbers, places them by angle and turns taps into broadcasts of
 * the picked time. init leads to drawLabelsForTime, which creates the numbers and connects each
 * one to the face. A tap restyles the number, restores the one picked before it on the same
 * circle, updates the face's time and sends it. removeClock drops the numbers but keeps that time.
 */
#include "com/components/controls/clock/AnalogClockFace.h"

#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"
#include "ui/LayoutCheck.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QtMath>

namespace {
constexpr double NUMBER_CIRCLE = 0.9;
}

ClockNumber::ClockNumber(const QString &text, const QPointF &point, QWidget *parent)
    : QLabel(text, parent)
    , m_point(point)
{
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
}

// Each change of look resizes the square about the stored point, so growing from 20 to 32 pixels
// leaves the centre in place.
void ClockNumber::setLook(int pixelSize, bool bold)
{
    QFont f = font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    setFont(f);
    // Room for the emphasised form, centred on the number's point.
    const QFontMetrics metrics(f);
    const int side = qMax(metrics.horizontalAdvance(QStringLiteral("00")), metrics.height()) + 8;
    setGeometry(qRound(m_point.x() - side / 2.0), qRound(m_point.y() - side / 2.0), side, side);
    // The picked number stands out over its neighbours.
    LayoutCheck::markOverlay(this, bold);
    if (bold)
        raise();
}

void ClockNumber::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ClockNumber::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tap = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (tap)
        Q_EMIT tapped();
}

AnalogClockFace::AnalogClockFace(unsigned size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_radius(int((size + 1) / 2)) // half the size, halves up
{
    setObjectName(QStringLiteral("AnalogClockFace"));
    resize(int(size), int(size));
}

bool AnalogClockFace::veryVeryHigh() const
{
    return AppModel::getInstance().deviceRes == ResolutionManager::VERY_VERY_HIGH;
}

void AnalogClockFace::init(const QString &mode)
{
    // Another mode leaves the face as it is and adds no numbers.
    if (mode == MODE_TIME)
        drawLabelsForTime();
}

double AnalogClockFace::minuteRadius() const
{
    int inset = 100;
    if (veryVeryHigh())
        inset = 125;
    else if (m_size < 360)
        inset = 75;
    // A face of 400 below the top density has radius 200 and inset 100, so its minutes lie 90 from
    // the centre, against 180 for the hours.
    return NUMBER_CIRCLE * (m_radius - inset);
}

QPointF AnalogClockFace::hourPoint(int i) const
{
    const double a = qDegreesToRadians(i * 30.0);
    const double r = NUMBER_CIRCLE * m_radius;
    // Angles run clockwise from the top: sine gives x, and the cosine term is subtracted because y
    // grows downwards. On a face of 400, i = 3 gives 90 degrees and the point (380, 200).
    return { centerX() + r * qSin(a), centerY() - r * qCos(a) };
}

QPointF AnalogClockFace::minutePoint(int i) const
{
    const double a = qDegreesToRadians(i * 30.0);
    const double r = minuteRadius();
    return { centerX() + r * qSin(a), centerY() - r * qCos(a) };
}

int AnalogClockFace::hourPixelSize(bool emphasised) const
{
    if (emphasised)
        return m_size < 360 ? 30 : 32;
    return veryVeryHigh() ? 28 : 20;
}

int AnalogClockFace::minutePixelSize(bool emphasised) const
{
    if (emphasised)
        return veryVeryHigh() ? 32 : 30;
    return veryVeryHigh() ? 24 : 18;
}

void AnalogClockFace::drawLabelsForTime()
{
    // Clearing first lets a repeated call replace the numbers instead of stacking a second set.
    removeClock();
    for (int i = 1; i <= 12; ++i) {
        auto *hour = new ClockNumber(QString::number(i), hourPoint(i), this);
        hour->setObjectName(HOUR_NAME);
        hour->setLook(hourPixelSize(false), false);
        connect(hour, &ClockNumber::tapped, this, [this, hour] { hourTapped(hour); });
        hour->show();
        m_hours << hour;

        auto *minute = new ClockNumber(
            i == 12 ? QStringLiteral("00") : QString::number(i * 5), minutePoint(i), this);
        minute->setObjectName(MINUTE_NAME);
        minute->setLook(minutePixelSize(false), false);
        connect(minute, &ClockNumber::tapped, this, [this, minute] { minuteTapped(minute); });
        minute->show();
        m_minutes << minute;
    }
}

void AnalogClockFace::removeClock()
{
    for (const auto &n : std::as_const(m_hours) + m_minutes) {
        if (n) {
            // Deletion waits for the event loop because this may run inside a number's own tap;
            // disconnecting and hiding take effect at once, so no late tap reaches the face.
            n->disconnect(this);
            n->hide();
            n->deleteLater();
        }
    }
    m_hours.clear();
    m_minutes.clear();
    // Numbers awaiting deletion still exist, so the guarded pointers are not null yet; left set,
    // they would make the next tap restyle an old number.
    m_lastHour = nullptr;
    m_lastMinute = nullptr;
}

QList<ClockNumber *> AnalogClockFace::hourNumbers() const
{
    QList<ClockNumber *> out;
    for (const auto &n : m_hours)
        out << n.data();
    return out;
}

QList<ClockNumber *> AnalogClockFace::minuteNumbers() const
{
    QList<ClockNumber *> out;
    for (const auto &n : m_minutes)
        out << n.data();
    return out;
}

void AnalogClockFace::hourTapped(ClockNumber *number)
{
    // Tapping the emphasised number again skips this reset but still broadcasts.
    if (m_lastHour && m_lastHour != number)
        m_lastHour->setLook(hourPixelSize(false), false);
    number->setLook(hourPixelSize(true), true);
    m_lastHour = number;
    m_time.eHrs = number->text();
    TovraEvent::getInstance().broadcast(TovraEvent::SET_HOUR, m_time);
}

void AnalogClockFace::minuteTapped(ClockNumber *number)
{
    if (m_lastMinute && m_lastMinute != number)
        m_lastMinute->setLook(minutePixelSize(false), false);
    number->setLook(minutePixelSize(true), true);
    m_lastMinute = number;
    // Minutes travel as two digits.
    m_time.eMin = number->text().rightJustified(2, QLatin1Char('0'));
    // The dial's 5 has become 05 by now. The time sent also holds the hour last tapped, as both
    // handlers fill the same record.
    TovraEvent::getInstance().broadcast(TovraEvent::SET_MINUTE, m_time);
}
