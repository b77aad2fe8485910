#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <span>

// The one speech engine of the process. The engine keeps global state, so
// every use goes through here, one at a time (a mutex); it starts on first
// use, on whatever thread uses it first, and stays up.
//
// Text is spoken as plain text: no markup and no phoneme input reach the
// engine, whatever the text holds, and control characters are read as
// spaces (the engine would take some as commands that outlive the text).
class EspeakEngine
{
public:
    EspeakEngine() = delete;

    // Starts the engine if it is not up; false when it cannot start (no
    // voice data). Cheap once up.
    static bool start();
    // Samples per second of what render() hands out (mono, 16-bit).
    static int sampleRate();

    // Speaks the text into blocks of samples, handed to `block` as they come,
    // in order, on the calling thread. `block` answers false to stop early.
    // False when the engine is not up or failed.
    using BlockSink = std::function<bool(std::span<const qint16>)>;
    static bool render(const QString &text, const BlockSink &block);
};
