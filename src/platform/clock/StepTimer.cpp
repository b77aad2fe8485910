// Being written.
#include "clock/StepTimer.h"

StepTimer::StepTimer(int intervalMs, QObject *parent)
    : QObject(parent)
    , m_interval(intervalMs)
{
}

StepTimer::~StepTimer() = default;
void StepTimer::start() { }
void StepTimer::stop() { }
bool StepTimer::isActive() const { return false; }
int StepTimer::elapsed() const { return -1; }
StepTimer::ManualScope::ManualScope() = default;
StepTimer::ManualScope::~ManualScope() = default;
void StepTimer::advance(int) { }
bool StepTimer::isManual() { return false; }
