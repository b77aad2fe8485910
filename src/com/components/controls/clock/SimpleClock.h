#pragma once

#include "com/components/controls/clock/AnalogClockFace.h"

#include <QPointer>
#include <QWidget>

// Holds the current clock face; the owner rebuilds it whenever its size
// changes, clearing the old one first.
class SimpleClock : public QWidget
{
    Q_OBJECT
public:
    static constexpr int DEFAULT_SIZE = 200;
    static constexpr int MIN_SIZE = 20;

    explicit SimpleClock(QWidget *parent = nullptr);

    // A new face of max(20, size), initialised with the mode.
    void initClock(const QString &mode, int size = DEFAULT_SIZE);
    void removeClock();

    AnalogClockFace *face() const { return m_face; }

private:
    QPointer<AnalogClockFace> m_face;
};
