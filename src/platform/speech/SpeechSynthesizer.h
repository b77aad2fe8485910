#pragma once

#include "speech/SpeechSink.h"

#include <QObject>
#include <QString>
#include <memory>

// Speaks texts one after another, in the order given, into a sink. The
// engine (EspeakEngine) renders on a worker thread and starts there on first
// use; the samples go to the sink on the UI thread as they come.
//
// UI thread only; the signals come on the UI thread.
class SpeechSynthesizer : public QObject
{
    Q_OBJECT
public:
    explicit SpeechSynthesizer(QObject *parent = nullptr);
    ~SpeechSynthesizer() override;

    // Made at first use; empty: SpeechSink::desktop(). Set while speaking,
    // the new kind of sink takes over from the next text.
    void setSinkFactory(SpeechSink::Factory factory);
    // Whether the engine starts (blocking on first call).
    static bool isAvailable();

    // Queues a text; finished() follows once it was heard (as soon as the
    // event loop turns for a text with nothing to say, or when the engine
    // does not start; then the sink gets nothing). Never inside say().
    void say(const QString &text);
    // Something is queued or being heard.
    bool isSpeaking() const;

Q_SIGNALS:
    // Once per say(), in order: started() when the text's turn comes (inside
    // say() when nothing else is queued), finished() after its samples.
    void started(const QString &text);
    void finished(const QString &text);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
