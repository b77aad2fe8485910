#pragma once

#include <QLabel>

class QTimer;

// A short notice near the bottom of the stage (or, for alarms, near its
// top, as a phone's heads-up notice), above everything else, gone after a
// while; taps go through it.
class ToastView : public QLabel
{
    Q_OBJECT
public:
    enum class Anchor { Bottom, Top };

    explicit ToastView(QWidget *stage, Anchor anchor = Anchor::Bottom);

    // "" takes the notice down at once.
    void showText(const QString &text, int durationMs);
    // Keeps the notice at the bottom centre of the stage.
    void place();

private:
    QTimer *m_timer;
    Anchor m_anchor;
};
