#pragma once

#include "audio/Microphone.h"
#include "speech/SpeechModel.h"

#include <QObject>
#include <QString>
#include <memory>

// Continuous recognition of what the default microphone hears.
//
// The microphone delivers at the capture rate; blocks are converted to
// 16 kHz mono (libsoxr) and decoded on a worker thread, which loads the
// model on first use. Voice detection cuts the stream into phrases: a phrase
// begins when speech begins (speechStarted) and ends after the end-pointing
// window of silence (recognized with its words, when there are any), and
// the recogniser is then ready again.
//
// Nothing heard is kept: the decoder's log is off, and no audio or text is
// written anywhere.
//
// UI thread only; the signals come on the UI thread.
class SpeechRecognizer : public QObject
{
    Q_OBJECT
public:
    explicit SpeechRecognizer(QObject *parent = nullptr);
    ~SpeechRecognizer() override;

    // Takes effect at the next start(); the default is SpeechModel::fromSettings().
    void setModel(const SpeechModel &model);
    const SpeechModel &model() const;
    // The rate asked of the microphone; 0 (the default) takes the default
    // input device's preferred rate.
    void setCaptureRate(int rate);
    // The microphone is made with this at each start(); empty:
    // DefaultMicrophone::make().
    void setMicrophoneFactory(Microphone::Factory factory);

    // Starts, or resumes, listening: ready() once the model is loaded and the
    // microphone delivers; failed() when either cannot be had.
    void start();
    // Stops hearing until the next start(); the phrase in progress is
    // dropped. The microphone stays open.
    void pause();
    // Closes the microphone; the phrase in progress is dropped.
    void stop();
    // While deaf (the app is speaking) delivered samples are thrown away.
    void setDeaf(bool deaf);

    bool isListening() const;
    bool isDeaf() const;

Q_SIGNALS:
    void ready();
    void speechStarted();
    void recognized(const QString &words);
    // No microphone, or a model that does not load or decode.
    void failed(const QString &reason);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
