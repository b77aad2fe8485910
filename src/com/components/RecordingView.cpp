/*
 * Records a voice note: startRecording opens the microphone, onSamples gathers float samples in
 * m_soundClip and moves the meter, and a one-second timer counts the time shown. Done and Discard
 * both end in endRecording, which hands the clip out with an event and then broadcasts STOP_AUDIO.
 * Two pieces of state steer this. A timer that exists, even a stopped one, blocks a new start
 * until ResetControl removes it, and a hidden hint label means that a recording was started.
 */
#include "com/components/RecordingView.h"

#include "audio/DefaultMicrophone.h"
#include "com/components/controls/ButtonBar.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/icon/CardIconModel.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/Stage.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Sized in pixels, not points, so that the text keeps its proportion to the fixed pixel heights in
// applyDensity.
QFont calibri(int pixels)
{
    QFont font(QStringLiteral("calibri"));
    font.setPixelSize(pixels);
    return font;
}

} // namespace

RecordCircle::RecordCircle(QWidget *parent)
    : QAbstractButton(parent)
    , m_fill(RecordingView::RED)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

// The fill doubles as the state of the control: paintEvent draws the stop square only for
// RecordingView::WHITE.
void RecordCircle::setFill(int rgb)
{
    if (m_fill == rgb)
        return;
    m_fill = rgb;
    update();
}

QSize RecordCircle::sizeHint() const
{
    // applyDensity fixes the size, which sets the minimum too; 84 by 84 counts only before that.
    return minimumSize().isEmpty() ? QSize(84, 84) : minimumSize();
}

void RecordCircle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Four pixels less than the shorter side leaves 2 on each edge, enough for the half of the 3
    // pixel outline that falls outside the circle. A control of 84 gives a circle of 80 and a stop
    // square of 24.
    const int side = std::min(width(), height()) - 4;
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    p.setPen(QPen(QColor(0x9A9A9A), 3));
    p.setBrush(QColor::fromRgb(QRgb(m_fill)));
    p.drawEllipse(circle);
    // While recording, a small red square says "tap Done to stop".
    if (m_fill == RecordingView::WHITE) {
        const qreal dot = side * 0.3;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFF0000));
        p.drawRoundedRect(
            QRectF(circle.center().x() - dot / 2, circle.center().y() - dot / 2, dot, dot), 3, 3);
    }
}

LevelMeter::LevelMeter(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// A fraction of the width from 0 to 1, the range that gradient stops accept.
void LevelMeter::setPosition(double position)
{
    if (qFuzzyCompare(m_position, position))
        return;
    m_position = position;
    update();
}

QSize LevelMeter::sizeHint() const
{
    return QSize(120, 14);
}

void LevelMeter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, QColor(0x2E9E3F));
    gradient.setColorAt(m_position, QColor(0xB5E61D));
    // Grey starts just 0.02 after the level, so the bar seems to end there: a position of 0.25
    // turns grey at 0.27. The cap keeps the stop within 1.
    gradient.setColorAt(std::min(1.0, m_position + 0.02), QColor(0xDDDDDD));
    gradient.setColorAt(1, QColor(0xDDDDDD));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
}

RecordingView::RecordingView(QWidget *parent)
    : QWidget(parent)
    , m_row(new QWidget(this))
    , m_record(new RecordCircle(m_row))
    , m_lab(new QLabel(QString(HINT), m_row))
    , m_labTime(new QLabel(QStringLiteral("00:00:00"), m_row))
    , m_labRec(new QLabel(QStringLiteral("Voice note"), m_row))
    , m_imgAudio(new QLabel(m_row))
    , m_meter(new LevelMeter(m_row))
    , m_btnBar(new ButtonBar(this))
{
    setObjectName(QStringLiteral("recordComponent"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("RecordingView { background: #F4F4F4; border-bottom: 1px solid "
                                 "#D0D0D0; } QLabel { color: #333333; }"));

    m_lab->setWordWrap(true);
    m_lab->setStyleSheet(QStringLiteral("color: #777777;"));

    auto *title = new QHBoxLayout;
    title->setSpacing(6);
    title->addWidget(m_imgAudio);
    title->addWidget(m_labRec);
    title->addStretch(1);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    text->addLayout(title);
    text->addWidget(m_labTime);
    text->addWidget(m_meter);
    text->addWidget(m_lab);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(14);
    row->addWidget(m_record, 0, Qt::AlignVCenter);
    row->addLayout(text, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_row);
    column->addWidget(m_btnBar);
    // The order fixes the indexes that the handler below tests: 0 is Done, 1 is Discard.
    m_btnBar->setItems({ { QString(DONE), {} }, { QString(DISCARD), {} } });

    connect(m_record, &QAbstractButton::clicked, this, &RecordingView::startRecording);
    // An index of -1, which endRecording sets to clear the selection, matches neither branch and
    // so does nothing.
    connect(m_btnBar, &ButtonBar::selectedIndexChanged, this, [this](int index) {
        if (index == 0)
            endRecording(DONE);
        else if (index == 1)
            endRecording(DISCARD);
    });
    applyDensity();
    ResetControl();
}

RecordingView::~RecordingView()
{
    // The microphone's callback holds a plain pointer to this view, so capture stops before the
    // members it writes to are gone.
    stopCapture();
}

void RecordingView::applyDensity()
{
    const QString res = AppModel::getInstance().deviceRes;
    const bool vvh = res == QLatin1String("VERY_VERY_HIGH");
    const bool low = res == QLatin1String("LOW");
    m_btnBar->setFixedHeight(vvh ? 75 : (low ? 50 : 60));
    m_lab->setFont(calibri(vvh ? 28 : (low ? 21 : 25)));
    // The row must hold the circle and its margins of 6 above and below: 140 leaves 128 for a
    // circle of 120, 100 leaves 88 for 70, and 116 leaves 104 for 88.
    m_row->setFixedHeight(vvh ? 140 : (low ? 100 : 116));
    const int circle = vvh ? 120 : (low ? 70 : 88);
    m_record->setFixedSize(circle, circle);
    m_labTime->setFont(calibri(vvh ? 32 : (low ? 22 : 26)));
    const int labelFont = vvh ? 28 : (low ? 18 : 22);
    m_labRec->setFont(calibri(labelFont));
    // The picture stands as high as the label's line.
    const QImage audio = CardIconModel::getInstance().getIcon("Green_Audio");
    // Read after the label has its new font, since the picture's size comes from it.
    const int side = QFontMetrics(m_labRec->font()).height();
    m_imgAudio->setPixmap(QPixmap::fromImage(
        audio.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_meter->setFixedHeight(vvh ? 18 : (low ? 10 : 14));
}

// Back to the state before a first tap. Capture stops before the clip is cleared, and showing the
// hint again makes isStarted() false.
void RecordingView::ResetControl()
{
    stopCapture();
    forgetTimer();
    m_soundClip.clear();
    m_labTime->setText(QStringLiteral("00:00:00"));
    m_record->setFill(RED);
    m_meter->setPosition(0.25);
    m_lab->show();
    m_meter->hide();
}

// The allowance is in bytes of the finished file, and onSamples reads it for each block. A note
// already at its limit gets 0, so the first samples that arrive end the recording.
void RecordingView::setNoteSize(double totalNoteSize)
{
    // The file's header counts towards the note too.
    m_clipAllowance = std::max<qint64>(
        0, MAX_NOTE_SIZE - qint64(std::llround(totalNoteSize)) - WAV_HEADER_SIZE);
}

void RecordingView::forgetTimer()
{
    if (!m_minuteTimer)
        return;
    m_minuteTimer->stop();
    // deleteLater leaves the timer alive until the event loop runs again, so it is cut off from
    // this view first. The null pointer then lets startRecording work again.
    m_minuteTimer->disconnect(this);
    m_minuteTimer->deleteLater();
    m_minuteTimer = nullptr;
}

void RecordingView::stopCapture()
{
    if (m_microphone)
        m_microphone->stop();
}

bool RecordingView::isStarted() const
{
    // isHidden() reads the label's own flag, so the answer holds even while the whole view is out
    // of sight. It stays true after the size limit has stopped capture, which lets Done deliver
    // that clip.
    return m_lab->isHidden();
}

bool RecordingView::isRecording() const
{
    return m_microphone && m_microphone->isActive();
}

QString RecordingView::timeText() const
{
    return m_labTime->text();
}

double RecordingView::meterPosition() const
{
    return m_meter->position();
}

void RecordingView::startRecording()
{
    if (m_minuteTimer)
        return;
    // Made at the first tap and kept for later recordings.
    if (!m_microphone)
        m_microphone = DefaultMicrophone::make();
    // Emptied before the start, because samples may come in as soon as the microphone runs.
    m_soundClip = QByteArray();
    const bool started = m_microphone->start(
        Microphone::Settings {}, [this](std::span<const float> samples) { onSamples(samples); });
    // Nothing else has changed yet: the hint still shows and no timer exists, so another tap
    // simply tries again.
    if (!started) {
        ToastNotification::ShowToastMessage(NO_MICROPHONE);
        return;
    }
    m_lab->hide();
    m_meter->show();
    // Made here, not at load: a local date-time reads the zone's file.
    m_dtTimer = QDateTime(QDate(2020, 1, 1), QTime(0, 0, 0));
    m_minuteTimer = new QTimer(this);
    m_minuteTimer->setInterval(1000);
    connect(m_minuteTimer, &QTimer::timeout, this, &RecordingView::stepTick);
    m_minuteTimer->start();
    m_record->setFill(WHITE);
}

void RecordingView::onSamples(std::span<const float> samples)
{
    // An activity level of 50 puts the meter at 0.4, while 20 would give 0.16 and is raised to
    // 0.25, the resting position that ResetControl sets.
    const double level = m_microphone->activityLevel() * 0.8 / 100.0;
    m_meter->setPosition(std::clamp(level, 0.25, 1.0));

    // Each float sample becomes two bytes in the file.
    const qint64 held = m_soundClip.size() / qint64(sizeof(float));
    // With 1000 bytes allowed, 500 samples fit. If 1800 bytes of floats are held, that is 450
    // samples, so room is 50 and a block of 128 is cut to its first 50.
    const qint64 room = m_clipAllowance / 2 - held;
    const qint64 taken = std::clamp<qint64>(qint64(samples.size()), 0, std::max<qint64>(room, 0));
    m_soundClip.append(
        reinterpret_cast<const char *>(samples.data()), qsizetype(taken * qint64(sizeof(float))));
    // A block that just fills the room does not stop the recording; the next one with samples
    // does.
    if (taken < qint64(samples.size())) {
        // At the note's edge: stop here and keep the clip for Done.
        stopCapture();
        // The timer is stopped but not removed, so a tap on the circle cannot start over and wipe
        // the kept clip.
        if (m_minuteTimer)
            m_minuteTimer->stop();
        m_record->setFill(RED);
        ToastNotification::ShowToastMessage(SIZE_EXCEEDED);
    }
}

void RecordingView::stepTick()
{
    if (!m_minuteTimer)
        return;
    // The clock counts ticks from midnight, and only its time of day is shown, so the date means
    // nothing and the text returns to 00:00:00 after 24 hours.
    m_dtTimer = m_dtTimer.addSecs(1);
    const QTime t = m_dtTimer.time();
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    m_labTime->setText(
        two(t.hour()) + QLatin1Char(':') + two(t.minute()) + QLatin1Char(':') + two(t.second()));
}

// Any name other than DONE is handled as a discard.
void RecordingView::endRecording(const QString &buttonName)
{
    if (m_minuteTimer)
        m_minuteTimer->stop();
    if (Stage *stage = Stage::current())
        stage->clearKeyboardFocus();

    // Sent after the clip event, so listeners already have the samples when they hear that audio
    // has stopped.
    auto stopAudio = [&] {
        m_btnBar->setSelectedIndex(-1);
        OptionDataClass data;
        data.Action = QStringLiteral("STOP_AUDIO");
        data.Mode = QStringLiteral("NOTE_EDIT");
        data.Option = buttonName;
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
    };

    // A listener may delete this view while it handles an event, so the pointer is checked after
    // each dispatch before a member is touched.
    QPointer<RecordingView> self(this);
    if (buttonName == DONE) {
        if (isStarted()) {
            stopCapture();
            // The listener writes it at once; the samples go with the event.
            dispatchEvent(SoundClipEvent(
                SoundClipEvent::RECORDING_END, std::exchange(m_soundClip, QByteArray())));
            if (!self)
                return;
            stopAudio();
        } else {
            // Done before any start only clears the selection and shows a message; no event goes
            // out.
            m_btnBar->setSelectedIndex(-1);
            ToastNotification::ShowToastMessage(NOT_STARTED);
        }
    } else {
        stopCapture();
        // Taking the clip out leaves m_soundClip empty, so a later event cannot carry the same
        // samples.
        const QByteArray clip = std::exchange(m_soundClip, QByteArray());
        dispatchEvent(SoundClipEvent(SoundClipEvent::RECORDING_CANCEL, clip));
        if (!self)
            return;
        stopAudio();
    }
    if (self) {
        // With the hint back, isStarted() is false and a second Done is answered with NOT_STARTED
        // instead of an empty clip.
        m_lab->show();
        m_meter->hide();
    }
}
