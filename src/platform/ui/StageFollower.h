#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

// Calls back whenever the stage a widget sits on is resized (the device
// turned), for as long as the widget is shown: a row taken off the display
// stops following, and follows again when it comes back.
class StageFollower : public QObject
{
    Q_OBJECT
public:
    StageFollower(QWidget *widget, std::function<void()> onStageResized);

    bool isFollowing() const { return !m_stage.isNull(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void stop();

    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_stage;
    std::function<void()> m_onStageResized;
};
