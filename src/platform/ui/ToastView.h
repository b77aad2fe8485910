#pragma once

#include <QLabel>

class QTimer;

// A short notice near the bottom of the stage, above everything else, gone
// after a while; taps go through it.
class ToastView : public QLabel
{
    Q_OBJECT
public:
    explicit ToastView(QWidget *stage);

    // "" takes the notice down at once.
    void showText(const QString &text, int durationMs);
    // Keeps the notice at the bottom centre of the stage.
    void place();

private:
    QTimer *m_timer;
};
