#pragma once

#include <QColor>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

class QPainter;

// Something that reports how far a transfer has come: bytes loaded of bytes
// in total.
class ProgressEventSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void progress(qint64 bytesLoaded, qint64 bytesTotal);
};

// Draws a progress bar as a track over its whole length and a bar for the
// share of the value within the range.
class ProgressBarSkin
{
public:
    static constexpr QSize SIZE { 300, 5 };
    static const QColor TRACK_COLOR;
    static const QColor BAR_COLOR;

    // The bar starts at the track's left end; an empty range shows no bar.
    static QRect barRect(const QRect &track, double value, double minimum, double maximum);
    static void paint(
        QPainter &painter, const QRect &track, double value, double minimum, double maximum);

private:
    ProgressBarSkin() = delete;
};

// A range control: value kept between minimum and maximum, taken unchanged
// anywhere inside (no step). Optionally follows a progress source, which it
// holds weakly: the source may go at any time.
class ProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressBar(QWidget *parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    double minimum() const { return m_minimum; }
    // A bound moved past the other one takes it along.
    void setMinimum(double minimum);
    double maximum() const { return m_maximum; }
    void setMaximum(double maximum);

    ProgressEventSource *eventSource() const { return m_source; }
    // Listens to one source at a time; nullptr stops listening. Each event
    // sets maximum to the bytes in total and value to the bytes loaded.
    void setEventSource(ProgressEventSource *source);

    QSize sizeHint() const override { return ProgressBarSkin::SIZE; }

Q_SIGNALS:
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onProgress(qint64 bytesLoaded, qint64 bytesTotal);
    void keepValueInRange();

    double m_minimum = 0;
    double m_maximum = 1;
    double m_value = 0;
    QPointer<ProgressEventSource> m_source;
    QMetaObject::Connection m_listening;
};
