#pragma once

#include "com/components/popups/DialogLook.h"
#include "com/model/Class/EventObjectClass.h"
#include "com/model/Class/EventTimeModel.h"
#include "ui/Popup.h"

#include <QList>
#include <QPainterPath>
#include <QSize>
#include <QString>
#include <QWidget>

class QAbstractAnimation;
class QLabel;
class QParallelAnimationGroup;
class QPushButton;
class QVariantAnimation;
class SimpleClock;

// The two rings of twelve wedges under the dial: hours outside, minutes
// inside. Only draws; taps on wedges go nowhere.
class TimeChartRings : public QWidget
{
    Q_OBJECT
public:
    enum Ring { Hours, Minutes };

    explicit TimeChartRings(QWidget *parent = nullptr);

    // Diameters as parts of the widget's side, holes as parts of each radius.
    void setProportions(double outer, double inner, double outerHole, double innerHole);
    void setWedges(Ring ring, const QList<EventObjectClass> &wedges);
    const QList<EventObjectClass> &wedges(Ring ring) const;

    double outerRadius(Ring ring) const;
    double holeRadius(Ring ring) const;
    // The wedge at this place of the ring's list, in widget coordinates.
    QPainterPath wedgePath(Ring ring, int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_outer = 1.0;
    double m_inner = 0.62;
    double m_outerHole = 0.7;
    double m_innerHole = 0.56;
    QList<EventObjectClass> m_wedges[2];
};

// The ball at the centre: zooms and turns while the half of the day
// changes; a tap on it or on its text asks for the change.
class TimeChartBall : public QWidget
{
    Q_OBJECT
public:
    explicit TimeChartBall(QWidget *parent = nullptr);
    QLabel *label() const { return m_label; }
    void setScale(double scale);
    void setRotation(double degrees);

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_label = nullptr;
    double m_scale = 1.0;
    double m_rotation = 0.0;
    bool m_pressed = false;
};

// Picks a time of day on the 12-hour clock: an hour, a minute in fives and
// AM or PM. It edits the caller's time model in place; Done writes the
// start or the end (a new start moves the end to one hour after it) and
// answers "TIME_CHANGED" on "TIME_EVENT"; Cancel, a tap outside and the back
// key send nothing.
//
// The caller opens it and then, in the same turn of the loop, sets the mode
// and the model; both are read on the next turn. The model must outlive the
// pop-up; without one the pop-up works on a model of its own.
class TimeChartPopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "TimeChartPopup" };
    static constexpr QLatin1StringView START { "Start" };
    static constexpr QLatin1StringView END { "End" };
    static constexpr QLatin1StringView HEADING { "Select Time" };
    static constexpr QLatin1StringView DONE { "Done" };
    static constexpr QLatin1StringView CANCEL { "Cancel" };
    static constexpr QLatin1StringView SELECTED { "selected" };
    static constexpr QLatin1StringView TIME_CHANGED { "TIME_CHANGED" };
    static constexpr QLatin1StringView CALENDAR { "CALENDAR" };
    static constexpr quint32 MARK_COLOR = 0xFF9102;
    static constexpr quint32 EMPTY_COLOR = 0xFFFFFF;
    static constexpr quint32 AM_TEXT_COLOR = 0xF5F5F5;
    static constexpr quint32 PM_TEXT_COLOR = 0x000000;

    explicit TimeChartPopup(QWidget *parent = nullptr);

    // "TimeChartPopup" by name; the data, a map, may carry "eTimeMode". The
    // caller sets oTime on the pop-up it gets.
    static void registerWithUi();

    QString eTimeMode = QString(START);
    EventTimeModel *oTime = nullptr;

    // Loads the pick from the start or the end, shows its half of the day
    // and marks its hour and minute.
    void SetTime();

    static constexpr int COMPACT_HEIGHT = 500;
    struct Sizes
    {
        QSize size;
        bool compact;
        double outerRing; // diameter, part of the drawing area's side
        double innerRing;
        double outerHole; // part of the ring's radius
        double innerHole;
        int dialSize;
    };
    // shorterSide is AppModel.stageWidth, whatever the orientation.
    static Sizes sizesFor(const QString &density, int shorterSide, const QSize &stageSize);

    // The twelve plain wedges, in drawing order: 2, 1, 12, 11 ... 3.
    static QList<EventObjectClass> wedgeTemplate();
    // The clock position of the marked wedge; 0 when none is marked.
    static int markedPosition(const QList<EventObjectClass> &wedges);

    TimeChartRings *rings() const { return m_rings; }
    SimpleClock *clock() const { return m_clock; }
    TimeChartBall *ball() const { return m_ball; }
    QLabel *amPmLabel() const;
    QLabel *heading() const { return m_heading; }
    QPushButton *btnDone() const { return m_btnDone; }
    QPushButton *btnCancel() const { return m_btnCancel; }
    QAbstractAnimation *amPmAnimation() const;
    bool isCreationComplete() const { return m_creationComplete; }

    void updateLayout(const QSize &stageSize) override;

protected:
    void onClosed() override;

private:
    EventTimeModel &time();
    void completeCreation();
    void hourAnswer(const EventTimeModel &answer);
    void minuteAnswer(const EventTimeModel &answer);
    void playAmPm(bool flip);
    void amPmAnimationEnded();
    void done();

    QLabel *m_heading = nullptr;
    TimeChartRings *m_rings = nullptr;
    SimpleClock *m_clock = nullptr;
    TimeChartBall *m_ball = nullptr;
    QWidget *m_buttonRow = nullptr;
    QPushButton *m_btnDone = nullptr;
    QFrame *m_divider = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QVariantAnimation *m_zoom = nullptr;
    QVariantAnimation *m_turn = nullptr;
    QParallelAnimationGroup *m_amPm = nullptr;
    bool m_flipPending = false;
    bool m_creationComplete = false;
    EventTimeModel m_ownTime;
    DialogLook::DensityGate m_densityGate;
};
