#pragma once

#include <QObject>

class QTimer;

// A single-shot timer whose time tests can step. In a normal run it is a
// QTimer; while a ManualScope lives, every StepTimer made or started in it
// waits for advance() instead, so a test can tell 999 ms from 1000 ms
// without waiting.
class StepTimer : public QObject
{
    Q_OBJECT
public:
    explicit StepTimer(int intervalMs, QObject *parent = nullptr);
    ~StepTimer() override;

    int interval() const { return m_interval; }
    // (Re)starts from zero.
    void start();
    void stop();
    bool isActive() const;
    // Milliseconds since start() in manual time; -1 when not active.
    int elapsed() const;

    // Manual time for the timers of this thread while it lives.
    class ManualScope
    {
    public:
        ManualScope();
        ~ManualScope();
        ManualScope(const ManualScope &) = delete;
        ManualScope &operator=(const ManualScope &) = delete;
    };
    // Moves manual time on; timers that come due fire, in due order.
    static void advance(int ms);
    static bool isManual();

Q_SIGNALS:
    void timeout();

private:
    int m_interval;
    QTimer *m_timer = nullptr;
    bool m_manualActive = false;
    qint64 m_manualStart = 0;
};
