#pragma once

#include "audio/Microphone.h"
#include "com/events/SoundClipEvent.h"
#include "events/EventDispatcher.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QDateTime>
#include <QWidget>
#include <memory>

class ButtonBar;
class QLabel;
class QTimer;

// The record button: a circle filled with the recorder's colour.
class RecordCircle : public QAbstractButton
{
    Q_OBJECT
public:
    explicit RecordCircle(QWidget *parent = nullptr);
    int fill() const { return m_fill; }
    void setFill(int rgb);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_fill;
};

// The input level: a bar whose gradient's second stop sits at the level.
// It takes the hint's line once a recording has started.
class LevelMeter : public QWidget
{
    Q_OBJECT
public:
    explicit LevelMeter(QWidget *parent = nullptr);
    double position() const { return m_position; }
    void setPosition(double position);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_position = 0.25;
};

// The note screen's inline voice recorder. A tap on the record button starts
// recording from the default microphone into memory; the one-second tick
// counts the time shown; "Done" hands the clip over as "recordingEnd", the
// discard button drops it ("cancelRecording"); both then broadcast
// "STOP_AUDIO" for the screen to close the recorder.
//
// The clip may not take the note past MAX_NOTE_SIZE as a 16-bit WAV file:
// the recorder is told the note's size when it opens and stops by itself at
// the edge, keeping what it has for Done.
class RecordingView : public QWidget, public EventDispatcher<SoundClipEvent>
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView DONE { "Done" };
    static constexpr QLatin1StringView DISCARD { "Discard" };
    static constexpr QLatin1StringView NOT_STARTED { "Recording not started" };
    static constexpr QLatin1StringView NO_MICROPHONE { "No microphone found..." };
    static constexpr QLatin1StringView SIZE_EXCEEDED {
        "Oops... Sorry the max note size of 100 MB is exceeded..."
    };
    static constexpr QLatin1StringView HINT { "Tap the red button to start recording" };
    static constexpr qint64 MAX_NOTE_SIZE = 104857600;
    static constexpr int SAMPLE_RATE = 44100;
    static constexpr int WAV_HEADER_SIZE = 44;
    static constexpr int RED = 16711680;
    static constexpr int WHITE = 16777215;

    explicit RecordingView(QWidget *parent = nullptr);
    ~RecordingView() override;

    // Back to ready: "00:00:00", no timer, red button, hint shown. A running
    // recording is dropped without an answer.
    void ResetControl();
    // The note's stored media in bytes; the clip may add up to the rest.
    void setNoteSize(double totalNoteSize);

    // A tap on the record button: starts unless a timer exists.
    void startRecording();
    // A tap on a button of the bar, by its name.
    void endRecording(const QString &buttonName);
    // What the timer's tick does; tests step it instead of waiting.
    void stepTick();

    // The hint's visibility is the "not started" flag.
    bool isStarted() const;
    bool isRecording() const;
    QString timeText() const;
    int recordColor() const { return m_record->fill(); }
    double meterPosition() const;
    const QByteArray &soundClip() const { return m_soundClip; }
    Microphone *microphone() const { return m_microphone.get(); }
    QTimer *minuteTimer() const { return m_minuteTimer; }

    RecordCircle *record() const { return m_record; }
    ButtonBar *btnBar() const { return m_btnBar; }
    QLabel *lab() const { return m_lab; }
    QLabel *labTime() const { return m_labTime; }

private:
    void onSamples(std::span<const float> samples);
    void stopCapture();
    void forgetTimer();
    void applyDensity();

    QByteArray m_soundClip;
    std::unique_ptr<Microphone> m_microphone;
    QTimer *m_minuteTimer = nullptr;
    QDateTime m_dtTimer;
    qint64 m_clipAllowance = MAX_NOTE_SIZE; // bytes of 16-bit samples

    QWidget *m_row = nullptr;
    RecordCircle *m_record = nullptr;
    QLabel *m_lab = nullptr;
    QLabel *m_labTime = nullptr;
    QLabel *m_labRec = nullptr;
    QLabel *m_imgAudio = nullptr;
    LevelMeter *m_meter = nullptr;
    ButtonBar *m_btnBar = nullptr;
};
