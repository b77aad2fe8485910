/*
 * Lets the user set a start or an end time with two rings of wedges, for hours and minutes, around
 * a clock dial and an AM/PM ball. After opening, completeCreation() subscribes to the hour and
 * minute events, and SetTime() copies the start or end into the model's working fields and
 * broadcasts them. The pop-up hears its own broadcasts, so the first marks are set by the same
 * handlers as later answers. The ball's half changes when its animation finishes. done() writes
 * the working fields back to the start or end, broadcasts the result and closes.
 */
#include "com/components/popups/calendar/TimeChartPopup.h"

#include "com/components/controls/clock/SimpleClock.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/ChartUtils.h"
#include "ui/LayoutCheck.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPushButton>
#include <QRadialGradient>
#include <QTimer>
#include <QVariantAnimation>

namespace {

// The drawing order of a ring, counter-clockwise from the wedge under 2.
constexpr int RING_ORDER[12] = { 2, 1, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3 };
// The first wedge (under 2) spans 45 to 75 degrees clockwise from the top,
// which is 15 to 45 in the painter's counter-clockwise degrees from 3 o'clock.
constexpr double FIRST_WEDGE_START = 15.0;
// Twelve wedges of 30 degrees close the circle, so the index in RING_ORDER alone gives a wedge's
// place.
constexpr double WEDGE_SWEEP = 30.0;
// Zoom and turn share this length, so both reach their resting values together.
constexpr int AMPM_DURATION_MS = 450;

bool isVeryVeryHigh(const QString &density)
{
    return density == ResolutionManager::VERY_VERY_HIGH;
}

// Whatever is not "AM" counts as PM here, so an empty half turns into "AM".
QString oppositeHalf(const QString &half)
{
    return half == QLatin1String("AM") ? QStringLiteral("PM") : QStringLiteral("AM");
}

} // namespace

// ---------------------------------------------------------------- rings

TimeChartRings::TimeChartRings(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("rings"));
    // The clock's face is drawn over the rings, the ball over both.
    LayoutCheck::markOverlay(this);
    // Both rings start with unmarked wedges, so there is a full circle to paint before the first
    // answer arrives.
    m_wedges[Hours] = TimeChartPopup::wedgeTemplate();
    m_wedges[Minutes] = TimeChartPopup::wedgeTemplate();
}

// The first two values are fractions of half the widget's usable side. The hole values are
// fractions of their own ring's radius, so a hole grows and shrinks with its ring.
void TimeChartRings::setProportions(double outer, double inner, double outerHole, double innerHole)
{
    m_outer = outer;
    m_inner = inner;
    m_outerHole = outerHole;
    m_innerHole = innerHole;
    update();
}

// The list has to be in the order of wedgeTemplate(): painting places an entry by its index and
// does not look at its eTime for that.
void TimeChartRings::setWedges(Ring ring, const QList<EventObjectClass> &wedges)
{
    m_wedges[ring] = wedges;
    update();
}

const QList<EventObjectClass> &TimeChartRings::wedges(Ring ring) const
{
    return m_wedges[ring];
}

double TimeChartRings::outerRadius(Ring ring) const
{
    // Less the edge's pen, which would be cut off at the widget's border.
    const double side = qMin(width(), height()) - 2.0;
    // In a widget 402 pixels wide and high the side is 400, so a proportion of 0.84 gives a radius
    // of 168, and a hole of 0.72 one of about 121.
    return (ring == Hours ? m_outer : m_inner) * side / 2.0;
}

double TimeChartRings::holeRadius(Ring ring) const
{
    return outerRadius(ring) * (ring == Hours ? m_outerHole : m_innerHole);
}

// Painter angles run counter-clockwise from 3 o'clock. Index 0 covers 15 to 45 degrees, centred on
// 2 o'clock; index 2 covers 75 to 105, centred on 12; index 11 covers 345 to 375, centred on 3.
QPainterPath TimeChartRings::wedgePath(Ring ring, int index) const
{
    const QPointF c(width() / 2.0, height() / 2.0);
    const double r = outerRadius(ring);
    const double hole = holeRadius(ring);
    const QRectF outerRect(c.x() - r, c.y() - r, 2 * r, 2 * r);
    const QRectF holeRect(c.x() - hole, c.y() - hole, 2 * hole, 2 * hole);
    const double start = FIRST_WEDGE_START + index * WEDGE_SWEEP;
    QPainterPath path;
    path.arcMoveTo(outerRect, start);
    path.arcTo(outerRect, start, WEDGE_SWEEP);
    // The inner arc runs backwards from where the outer one ended, so the outline goes round the
    // ring segment without crossing itself; arcTo() draws the straight side between them.
    path.arcTo(holeRect, start + WEDGE_SWEEP, -WEDGE_SWEEP);
    path.closeSubpath();
    return path;
}

void TimeChartRings::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x8F, 0xA3, 0xB7), 1.2));
    for (Ring ring : { Hours, Minutes }) {
        const QList<EventObjectClass> &list = m_wedges[ring];
        for (int i = 0; i < list.size(); ++i) {
            const ChartUtils::Fill fill
                = ChartUtils::pieChartSeries_fillFunc(list[i], i, TimeChartPopup::MARK_COLOR,
                    TimeChartPopup::MARK_COLOR, TimeChartPopup::EMPTY_COLOR);
            p.setBrush(fill.toColor());
            p.drawPath(wedgePath(ring, i));
        }
    }
}

// ---------------------------------------------------------------- ball

TimeChartBall::TimeChartBall(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("ball"));
    LayoutCheck::markOverlay(this);
    setCursor(Qt::PointingHandCursor);
    m_label->setObjectName(QStringLiteral("lblAmPm"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setTextFormat(Qt::PlainText);
}

// Scale and rotation affect the painted ball alone. The widget's geometry stays, so the label and
// the area that takes taps do not move during the animation.
void TimeChartBall::setScale(double scale)
{
    m_scale = scale;
    update();
}

void TimeChartBall::setRotation(double degrees)
{
    m_rotation = degrees;
    update();
}

void TimeChartBall::resizeEvent(QResizeEvent *)
{
    // The label covers the whole ball. As plain text it leaves mouse events unhandled, and they
    // pass on to the ball below.
    m_label->setGeometry(rect());
}

void TimeChartBall::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = qMin(width(), height()) / 2.0 - 1;
    // The origin moves to the centre before scaling and turning, so the ball shrinks and spins in
    // place and not about the widget's corner.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(m_scale, m_scale);
    p.rotate(m_rotation);
    // The highlight sits off centre, so the turn shows.
    QRadialGradient shade(QPointF(-r * 0.35, -r * 0.35), r * 1.5);
    shade.setColorAt(0.0, QColor(0xC9, 0xDD, 0xEE));
    shade.setColorAt(0.45, QColor(0x6C, 0x8E, 0xAD));
    shade.setColorAt(1.0, QColor(0x2E, 0x46, 0x5E));
    p.setPen(QPen(QColor(0x24, 0x36, 0x48), 1.5));
    p.setBrush(shade);
    p.drawEllipse(QPointF(0, 0), r, r);
}

void TimeChartBall::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    // Accepting the event keeps the press from travelling on to the pop-up underneath.
    event->accept();
}

void TimeChartBall::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap needs a left press on the ball and a release still within its bounds; dragging off
    // before letting go cancels it. The pressed state is cleared before the signal, so a receiver
    // finds the ball at rest.
    const bool tap = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (tap)
        Q_EMIT tapped();
}

// ---------------------------------------------------------------- pop-up

TimeChartPopup::TimeChartPopup(QWidget *parent)
    : Popup(NAME, parent)
    , m_heading(new QLabel(HEADING, this))
    , m_rings(new TimeChartRings(this))
    , m_clock(new SimpleClock(this))
    , m_ball(new TimeChartBall(this))
    , m_buttonRow(new QWidget(this))
    , m_btnDone(new QPushButton(DONE, m_buttonRow))
    , m_divider(new QFrame(m_buttonRow))
    , m_btnCancel(new QPushButton(CANCEL, m_buttonRow))
    , m_zoom(new QVariantAnimation(this))
    , m_turn(new QVariantAnimation(this))
    , m_amPm(new QParallelAnimationGroup(this))
{
    // The buttons, the ball and both animations are wired here, but no time is read yet: that
    // waits for completeCreation(). Heading, rings, clock and ball are in no layout and get their
    // places in updateLayout().
    setClosesOnOutsideTap(true);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(
        QStringLiteral("TimeChartPopup { background: #33475B; }"
                       "QLabel#heading { color: #FFFFFF; }"
                       "QLabel#hh, QLabel#mm { color: #1E2B38; }"
                       "QWidget#buttonRow { background: #FFFFFF; border-top: 1px solid #C8CED4; }"
                       "QFrame#divider { background: #C8CED4; }"
                       "QPushButton { border: none; background: #FFFFFF; color: #1C6FB8; }"
                       "QPushButton:pressed { background: #D5E5F4; }"));

    m_heading->setObjectName(QStringLiteral("heading"));
    m_heading->setAlignment(Qt::AlignCenter);
    m_buttonRow->setObjectName(QStringLiteral("buttonRow"));
    m_buttonRow->setAttribute(Qt::WA_StyledBackground);
    m_divider->setObjectName(QStringLiteral("divider"));
    m_divider->setFrameShape(QFrame::NoFrame);
    m_divider->setFixedWidth(1);
    m_divider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_btnDone->setObjectName(DONE);
    m_btnCancel->setObjectName(CANCEL);
    for (QPushButton *b : { m_btnDone, m_btnCancel }) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Without focus the buttons cannot be set off by the keyboard and do not take the focus
        // from another widget.
        b->setFocusPolicy(Qt::NoFocus);
    }
    auto *row = new QHBoxLayout(m_buttonRow);
    // The one pixel at the top leaves the row's border line visible, which the buttons' own
    // background would cover.
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_btnDone, 1);
    row->addWidget(m_divider);
    row->addWidget(m_btnCancel, 1);

    connect(m_btnDone, &QPushButton::clicked, this, &TimeChartPopup::done);
    connect(m_btnCancel, &QPushButton::clicked, this, &Popup::close);
    connect(m_ball, &TimeChartBall::tapped, this, [this] { playAmPm(true); });

    m_zoom->setDuration(AMPM_DURATION_MS);
    m_zoom->setStartValue(1.0);
    // The ball shrinks to 0.6 at half time and grows back while it makes one full turn. Both ends
    // look alike, so nothing jumps when a run starts or finishes from rest.
    m_zoom->setKeyValueAt(0.5, 0.6);
    m_zoom->setEndValue(1.0);
    m_turn->setDuration(AMPM_DURATION_MS);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    connect(m_zoom, &QVariantAnimation::valueChanged, m_ball,
        [this](const QVariant &v) { m_ball->setScale(v.toDouble()); });
    connect(m_turn, &QVariantAnimation::valueChanged, m_ball,
        [this](const QVariant &v) { m_ball->setRotation(v.toDouble()); });
    m_amPm->addAnimation(m_zoom);
    m_amPm->addAnimation(m_turn);
    connect(m_amPm, &QAbstractAnimation::finished, this, &TimeChartPopup::amPmAnimationEnded);

    // The caller sets the mode and the model after opening, in this turn of
    // the loop.
    QTimer::singleShot(0, this, &TimeChartPopup::completeCreation);
}

void TimeChartPopup::registerWithUi()
{
    UiRegistry::registerPopup(NAME, [](const QVariant &data) {
        auto *popup = new TimeChartPopup;
        const QVariantMap fields = data.toMap();
        // The mode is replaced just when the data names one; otherwise the member's initial value
        // stands.
        if (fields.contains(QStringLiteral("eTimeMode")))
            popup->eTimeMode = fields.value(QStringLiteral("eTimeMode")).toString();
        return popup;
    });
}

QLabel *TimeChartPopup::amPmLabel() const
{
    return m_ball->label();
}

QAbstractAnimation *TimeChartPopup::amPmAnimation() const
{
    return m_amPm;
}

// Ask for the model anew in each method and do not keep the reference, since the caller may set
// oTime after opening. With oTime set, the caller's model is edited in place: its working fields
// change while the pop-up is open, its start and end fields not before done().
EventTimeModel &TimeChartPopup::time()
{
    return oTime ? *oTime : m_ownTime;
}

QList<EventObjectClass> TimeChartPopup::wedgeTemplate()
{
    QList<EventObjectClass> list;
    for (int position : RING_ORDER) {
        EventObjectClass entry;
        // Here eTime holds the position on the dial, "1" to "12", and not a time. The empty eTitle
        // means unmarked.
        entry.eTime = QString::number(position);
        list << entry;
    }
    return list;
}

int TimeChartPopup::markedPosition(const QList<EventObjectClass> &wedges)
{
    for (const EventObjectClass &entry : wedges) {
        if (entry.eTitle == SELECTED)
            return entry.eTime.toInt();
    }
    // Positions run from 1 to 12, so 0 can stand for no mark.
    return 0;
}

// A stage 720 wide and 1280 high, with a shorter side of 720 and a density below the highest,
// gives a width of 540, a height of 702 and a dial of 475. At the highest density the same stage
// gives 660 by 858 with a dial of 600.
TimeChartPopup::Sizes TimeChartPopup::sizesFor(
    const QString &density, int shorterSide, const QSize &stageSize)
{
    const bool vvh = isVeryVeryHigh(density);
    const int threeQuarters = qRound(stageSize.width() * 0.75);
    int width = qMax(410, threeQuarters);
    if (threeQuarters > 600)
        width = 540;
    if (vvh)
        width = 660;
    int height = qMin(qRound(width * 1.3), stageSize.height());

    Sizes s {};
    // The compact form replaces the width and height worked out above, so it has to be settled
    // before the size is stored and the dial chosen.
    s.compact = shorterSide <= 600 || (width == 540 && height == 500);
    if (s.compact) {
        width = 450;
        // Turned, a small phone is lower than that: the buttons must stay on it.
        height = qMin(COMPACT_HEIGHT, stageSize.height());
        s.outerRing = 0.84;
        s.innerRing = 0.54;
        s.outerHole = 0.72;
        s.innerHole = 0.56;
    } else {
        if (!vvh)
            width = qMin(width, 540);
        s.outerRing = 1.0;
        s.innerRing = 0.62;
        s.outerHole = 0.7;
        s.innerHole = vvh ? 0.58 : 0.56;
    }
    s.size = QSize(width, height);

    if (vvh)
        s.dialSize = 600;
    else if (shorterSide <= 480 || s.compact)
        s.dialSize = 345;
    else if (shorterSide <= 669)
        s.dialSize = 413;
    else
        s.dialSize = 475;
    return s;
}

void TimeChartPopup::updateLayout(const QSize &stageSize)
{
    const AppModel &model = AppModel::getInstance();
    const bool vvh = isVeryVeryHigh(model.deviceRes);
    const Sizes s = sizesFor(model.deviceRes, model.stageWidth, stageSize);
    resize(s.size);

    const int headHeight = vvh ? 64 : 44;
    const int barHeight = vvh ? 80 : 52;
    // Fonts only on a change: setting them asks for another layout pass.
    if (m_densityGate.changed(model.deviceRes, model.stageWidth)) {
        DialogLook::setPixelFont(m_heading, vvh ? 34 : 22, true);
        DialogLook::setPixelFont(m_btnDone, vvh ? 32 : 20);
        DialogLook::setPixelFont(m_btnCancel, vvh ? 32 : 20);
        DialogLook::setPixelFont(m_ball->label(), vvh ? 40 : 26, true);
    }
    const int w = s.size.width();
    const int h = s.size.height();
    m_heading->setGeometry(0, 0, w, headHeight);
    m_buttonRow->setGeometry(0, h - barHeight, w, barHeight);

    const int room = h - headHeight - barHeight;
    // The rings take the largest square that leaves 10 pixels on either side and 5 above and
    // below. In a pop-up of 540 by 702 the room is 606, so the side is 520 and the square starts
    // at 10, 87.
    const int side = qMax(0, qMin(w - 20, room - 10));
    const QRect area((w - side) / 2, headHeight + (room - side) / 2, side, side);
    m_rings->setGeometry(area);
    // A compact pop-up kept to a turned phone's height has a smaller area:
    // the rings keep the size the full height gives them, as the dial over
    // them does, or its numbers run off their edge.
    double grow = 1.0;
    if (s.compact && h < COMPACT_HEIGHT && side > 0) {
        const int fullSide = qMin(w - 20, COMPACT_HEIGHT - headHeight - barHeight - 10);
        // The second bound keeps the outer proportion at 1 or less: with 0.84 the growth stops at
        // about 1.19, where the ring fills its widget. The holes are not multiplied below because
        // they already follow their ring.
        grow = qMin(double(fullSide) / side, 1.0 / s.outerRing);
    }
    m_rings->setProportions(s.outerRing * grow, s.innerRing * grow, s.outerHole, s.innerHole);

    // The dial is built anew for the size; its emphasis goes with it, the
    // marks of the rings stay.
    m_clock->removeClock();
    // The face has to exist before its radius is read for centring, so building comes before
    // moving.
    m_clock->initClock(QStringLiteral("TIME"), s.dialSize);
    // The face's centre is its rounded radius from its corner.
    const int dialRadius = m_clock->face()->radius();
    m_clock->move(qRound(area.left() + side / 2.0 - dialRadius),
        qRound(area.top() + side / 2.0 - dialRadius));

    // One and a half hole radii make the ball three quarters as wide as the hole. With a side of
    // 520 the inner hole's radius is about 90 and the ball 135 across, which leaves a gap to the
    // ring.
    const int ballSide = qRound(m_rings->holeRadius(TimeChartRings::Minutes) * 1.5);
    m_ball->setGeometry(area.left() + (side - ballSide) / 2, area.top() + (side - ballSide) / 2,
        ballSide, ballSide);
    // Keeps the ball on top after the dial has been rebuilt, so that it stays visible and can be
    // tapped.
    m_ball->raise();
}

// Runs from the timer set in the constructor, once the caller has had its turn to fill in mode and
// model. A pop-up that is not open by then, or has been through here before, is left alone.
void TimeChartPopup::completeCreation()
{
    if (m_creationComplete || !isOpen())
        return;
    m_creationComplete = true;
    TovraEvent &bus = TovraEvent::getInstance();
    // Both listeners must be in place before SetTime() below: its broadcasts are what mark the
    // rings for the first time.
    bus.addEventListener(TovraEvent::SET_HOUR, this, [this](const TovraAbstractEvent &e) {
        if (const auto *answer = e.dataAs<EventTimeModel>())
            hourAnswer(*answer);
    });
    bus.addEventListener(TovraEvent::SET_MINUTE, this, [this](const TovraAbstractEvent &e) {
        if (const auto *answer = e.dataAs<EventTimeModel>())
            minuteAnswer(*answer);
    });
    // Catches the case where no layout pass has built the dial yet, so that a face exists when the
    // first time is sent out.
    if (!m_clock->face() && stage())
        updateLayout(stage()->size());
    SetTime();
}

// Any mode other than END edits the start. A start of 9, 30 and PM marks the hour wedge 9 and the
// minute wedge 6, and the ball shows PM when its first run ends.
void TimeChartPopup::SetTime()
{
    EventTimeModel &t = time();
    if (eTimeMode == END) {
        t.eHrs = t.eend_hrs;
        t.eMin = t.eend_min;
        t.eTime = t.eend_time;
    } else {
        t.eHrs = t.estart_hrs;
        t.eMin = t.estart_min;
        t.eTime = t.estart_time;
    }
    // Plays the animation without a flip, which brings the stored half onto the ball.
    playAmPm(false);
    TovraEvent::getInstance().broadcast(TovraEvent::SET_HOUR, t);
    TovraEvent::getInstance().broadcast(TovraEvent::SET_MINUTE, t);
}

// Begins with a blank ring, so the earlier mark goes without being looked for. An hour that is no
// number or lies outside 1 to 12 leaves the ring unmarked and the working hour as it was.
void TimeChartPopup::hourAnswer(const EventTimeModel &answer)
{
    QList<EventObjectClass> wedges = wedgeTemplate();
    bool ok = false;
    const int position = answer.eHrs.toInt(&ok);
    for (EventObjectClass &entry : wedges) {
        if (ok && entry.eTime.toInt() == position) {
            entry.eTitle = SELECTED;
            time().eHrs = answer.eHrs;
            break;
        }
    }
    m_rings->setWedges(TimeChartRings::Hours, wedges);
}

// The mark shows the five-minute step a minute falls in, while the model keeps the answer's own
// text: "30" marks wedge 6, and "37" marks wedge 7 but stays "37".
void TimeChartPopup::minuteAnswer(const EventTimeModel &answer)
{
    QList<EventObjectClass> wedges = wedgeTemplate();
    bool ok = false;
    const int minute = answer.eMin.toInt(&ok);
    // 00 lies under 12 with the dial's "00"; a minute that is no number
    // marks nothing.
    const int position = !ok ? 0 : minute == 0 ? 12 : minute / 5;
    for (EventObjectClass &entry : wedges) {
        if (position > 0 && entry.eTime.toInt() == position) {
            entry.eTitle = SELECTED;
            time().eMin = answer.eMin;
            break;
        }
    }
    m_rings->setWedges(TimeChartRings::Minutes, wedges);
}

void TimeChartPopup::playAmPm(bool flip)
{
    // A tap while it runs starts it over; only a finished run counts.
    m_amPm->stop();
    m_flipPending = flip;
    m_amPm->start();
}

// The one place where the ball's text changes. Without a flip the half is still normalised, and
// anything but "AM" becomes "PM", so the label shows one of the two.
void TimeChartPopup::amPmAnimationEnded()
{
    EventTimeModel &t = time();
    if (m_flipPending)
        t.eTime = oppositeHalf(t.eTime);
    else
        t.eTime = t.eTime == QLatin1String("AM") ? QStringLiteral("AM") : QStringLiteral("PM");
    const bool am = t.eTime == QLatin1String("AM");
    QLabel *label = m_ball->label();
    // The colour is a number and is written as six hex digits padded with zeros, since a shorter
    // form would be read as a different colour or none: 0xFF becomes 0000ff.
    label->setText(t.eTime);
    label->setStyleSheet(QStringLiteral("color: #%1; background: transparent;")
                             .arg(am ? AM_TEXT_COLOR : PM_TEXT_COLOR, 6, 16, QLatin1Char('0')));
}

// Setting the end leaves the start alone, but setting the start moves the end as well. The model
// is complete before the broadcast, so receivers find both times and their texts up to date.
void TimeChartPopup::done()
{
    EventTimeModel &t = time();
    if (eTimeMode == END) {
        t.eend_hrs = t.eHrs;
        t.eend_min = t.eMin;
        t.eend_sec = t.eSec;
        t.eend_time = t.eTime;
    } else {
        t.estart_hrs = t.eHrs;
        t.estart_min = t.eMin;
        t.estart_sec = t.eSec;
        t.estart_time = t.eTime;
        t.eStartAt = t.eHrs + QLatin1Char(':') + t.eMin + QLatin1Char(' ') + t.eTime;
        // The end moves to one hour after the start, on the same date.
        const int startHour = t.eHrs.toInt();
        // On the twelve-hour dial 12 is followed by 1, and the half changes on reaching 12: 11:30
        // AM ends at 12:30 PM, while 12:30 PM ends at 1:30 PM.
        t.eend_hrs = startHour < 12 ? QString::number(startHour + 1) : QStringLiteral("1");
        t.eend_min = t.estart_min;
        t.eend_sec = t.estart_sec;
        t.eend_time
            = t.eend_hrs == QLatin1String("12") ? oppositeHalf(t.estart_time) : t.estart_time;
        // The working half now belongs to the end, because eEndAt is put together from it below.
        // After a start has been set, the start's half is therefore to be read from estart_time.
        t.eTime = t.eend_time;
    }
    t.eEndAt = t.eend_hrs + QLatin1Char(':') + t.eend_min + QLatin1Char(' ') + t.eTime;

    // No toggle still under way may change the answer.
    m_amPm->stop();
    OptionDataClass data;
    data.Action = TIME_CHANGED;
    data.Mode = CALENDAR;
    data.SelectedTime = t;
    TovraEvent::getInstance().broadcast(TovraEvent::TIME_EVENT, data);
    close();
}

// Stopping the animation early sends no finished signal, so a flip still under way does not reach
// the model after closing. Removing the listeners by owner takes off both the hour and the minute
// handler.
void TimeChartPopup::onClosed()
{
    m_amPm->stop();
    TovraEvent::getInstance().removeEventListeners(this);
    // The focus is cleared wherever it lies in the application, not just inside this pop-up; with
    // nothing focused there is nothing to do.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
}
