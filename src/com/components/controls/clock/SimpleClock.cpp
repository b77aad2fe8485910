#include "com/components/controls/clock/SimpleClock.h"

SimpleClock::SimpleClock(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SimpleClock"));
}

void SimpleClock::initClock(const QString &mode, int size)
{
    const int side = qMax(MIN_SIZE, size);
    auto *face = new AnalogClockFace(unsigned(side), this);
    face->init(mode);
    resize(side, side);
    face->move(0, 0);
    face->show();
    m_face = face;
}

void SimpleClock::removeClock()
{
    if (!m_face)
        return;
    // Deleted later: a rebuild may come while one of its numbers is
    // handling a tap.
    AnalogClockFace *old = m_face;
    m_face = nullptr;
    old->removeClock();
    old->hide();
    old->deleteLater();
}
