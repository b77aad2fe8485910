/*
 * Declares a fixed-size wheel that ignores the mouse and whose only state is a timer and the step
 * it advances.
 */
#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QWidget>

// A spinning wheel of spokes that turns while it is shown.
class BusyIndicator : public QWidget
{
    Q_OBJECT
public:
    static constexpr int SPOKES = 12;
    // Milliseconds per step, so a full turn takes 12 * 80 = 960 ms.
    static constexpr int STEP_MS = 80;

    explicit BusyIndicator(QWidget *parent = nullptr);

    // Both sides.
    void setSide(int pixels);
    bool isTurning() const { return m_timer.isActive(); }
    int step() const { return m_step; }

    // Applies until setSide() fixes both sides.
    QSize sizeHint() const override { return { 32, 32 }; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    QBasicTimer m_timer;
    int m_step = 0;
};
