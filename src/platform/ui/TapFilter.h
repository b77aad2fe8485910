#pragma once

#include <QObject>
#include <functional>

class QWidget;

// A widget that acts on a plain tap: a press, then a release inside it.
// The press and the release go no further, so a tap inside a scrolled list
// neither scrolls it nor reaches the widgets underneath. A release outside
// (the finger slid off) is no tap.
class TapFilter : public QObject
{
public:
    using Handler = std::function<void()>;

    // Lives as long as the target.
    static TapFilter *install(QWidget *target, Handler onTap);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TapFilter(QWidget *target, Handler onTap);

    QWidget *m_target;
    Handler m_onTap;
    bool m_pressed = false;
};
