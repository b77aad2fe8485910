/*
 * Keeps a value within a range and paints its share of that range as a bar. Every change of a
 * bound or of the value ends in setValue(), which clamps it and emits the signal only on a real
 * change.
 */
#include "com/components/controls/ProgressBar.h"

#include <QPainter>
#include <algorithm>

const QColor ProgressBarSkin::TRACK_COLOR { 0xD5, 0xDB, 0xE1 };
const QColor ProgressBarSkin::BAR_COLOR { 0x1C, 0x6F, 0xB8 };

QRect ProgressBarSkin::barRect(const QRect &track, double value, double minimum, double maximum)
{
    // Written as a negation so that NaN bounds also give an empty bar, and the division below
    // never meets a zero range.
    if (!(maximum > minimum))
        return QRect(track.topLeft(), QSize(0, track.height()));
    // On a track 300 wide, 0.25 in a range of 0 to 1 gives 75 pixels.
    const double share = std::clamp((value - minimum) / (maximum - minimum), 0.0, 1.0);
    return QRect(track.topLeft(), QSize(qRound(share * track.width()), track.height()));
}

void ProgressBarSkin::paint(
    QPainter &painter, const QRect &track, double value, double minimum, double maximum)
{
    painter.fillRect(track, TRACK_COLOR);
    painter.fillRect(barRect(track, value, minimum, maximum), BAR_COLOR);
}

ProgressBar::ProgressBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("progressBar"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ProgressBar::setValue(double value)
{
    // std::clamp needs minimum <= maximum, which both bound setters maintain.
    const double kept = std::clamp(value, m_minimum, m_maximum);
    if (kept == m_value)
        return;
    m_value = kept;
    update();
    Q_EMIT valueChanged(m_value);
}

void ProgressBar::setMinimum(double minimum)
{
    m_minimum = minimum;
    m_maximum = qMax(m_maximum, minimum);
    keepValueInRange();
}

void ProgressBar::setMaximum(double maximum)
{
    m_maximum = maximum;
    m_minimum = qMin(m_minimum, maximum);
    keepValueInRange();
}

void ProgressBar::keepValueInRange()
{
    // setValue() returns early if the value stays the same, yet its share of the range may have
    // changed, so the repaint is requested here.
    update();
    setValue(m_value);
}

void ProgressBar::setEventSource(ProgressEventSource *source)
{
    if (source == m_source)
        return;
    disconnect(m_listening);
    m_source = source;
    if (source)
        m_listening
            = connect(source, &ProgressEventSource::progress, this, &ProgressBar::onProgress);
}

void ProgressBar::onProgress(qint64 bytesLoaded, qint64 bytesTotal)
{
    // The new end first: the value is kept inside the range it is set in.
    setMaximum(double(bytesTotal));
    // For 50 of 200 bytes on the initial range, setting the value first would have cut it to 1.
    setValue(double(bytesLoaded));
}

void ProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    ProgressBarSkin::paint(painter, rect(), m_value, m_minimum, m_maximum);
}
