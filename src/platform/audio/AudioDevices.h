#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class SpeechSink;

// What the audio module gives the app: the desktop's default input and
// output through Qt Multimedia. The module carries Qt Multimedia and the
// sound server's and codecs' libraries behind it, so they are loaded only
// when the app first records, listens or speaks (AudioDevices::get()),
// never at start-up.
//
// The app and the module are built from this header together; VERSION
// changes with any change to it.
class AudioDevices
{
public:
    static constexpr int VERSION = 1;
    static constexpr const char *NAME = "audio";
    // The module's one exported symbol: AudioDevices *(int version), null
    // for a version it was not built for.
    static constexpr const char *ENTRY = "tovra_audio_devices";
    using Entry = AudioDevices *(*)(int);
    // Where the build put the module (the app's side only).
    static QString builtPath();
    // The module, loaded on the first call (LoadedModule); null with the
    // reason in `error` when it does not load.
    static AudioDevices *get(QString *error = nullptr);
    static bool isLoaded();

    // A device's sample format: interleaved frames of `channels` samples,
    // little-endian as the machine is.
    struct Format
    {
        enum class Sample { Unknown, UInt8, Int16, Int32, Float };
        int rate = 0;
        int channels = 0;
        Sample sample = Sample::Unknown;

        int bytesPerSample() const
        {
            switch (sample) {
            case Sample::UInt8:
                return 1;
            case Sample::Int16:
                return 2;
            case Sample::Int32:
            case Sample::Float:
                return 4;
            case Sample::Unknown:
                break;
            }
            return 0;
        }
        int bytesPerFrame() const { return bytesPerSample() * channels; }
    };

    // The default input, capturing from its opening until it is destroyed;
    // its blocks come on the UI thread, each as the device gave it (not
    // necessarily whole frames), and no more once it is destroyed.
    class Input
    {
    public:
        virtual ~Input() = default;
        virtual Format format() const = 0;
    };
    using Blocks = std::function<void(const QByteArray &)>;

    // The default input in `wanted` where it takes that, else in the
    // format it prefers; null without an input device or when it does not
    // start.
    virtual std::unique_ptr<Input> openInput(const Format &wanted, Blocks blocks) = 0;
    // The rate the default input prefers; 0 without one.
    virtual int preferredInputRate() = 0;
    // Speech to the default output (see SpeechSink::desktop()).
    virtual std::unique_ptr<SpeechSink> speechOutput() = 0;

protected:
    ~AudioDevices() = default;
};
