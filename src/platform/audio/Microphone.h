#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <span>

// The device's default microphone, delivering mono 32-bit float samples at
// the rate asked for. One listener at a time; it is called on the UI thread
// with each delivery, and no more once stop() returned.
class Microphone
{
public:
    // What the recorder asks of the microphone. Only the rate and the gain
    // act on the desktop; silence level, echo suppression and the duplex
    // options have no counterpart there and are kept for the phone.
    struct Settings
    {
        int rate = 44100;
        int gain = 100; // 0..100, 100 = the samples as captured
        int silenceLevel = 0;
        bool echoSuppression = true;
        bool fullDuplex = true;
        int echoPath = 128;
        bool nonLinearProcessing = true;
    };

    using SampleListener = std::function<void(std::span<const float>)>;
    using Factory = std::function<std::unique_ptr<Microphone>()>;

    virtual ~Microphone() = default;

    // False when there is no input device or it cannot be opened; then
    // nothing is delivered.
    bool start(const Settings &settings, SampleListener listener);
    void stop();
    bool isActive() const { return static_cast<bool>(m_listener); }
    const Settings &settings() const { return m_settings; }
    // 0..100: the peak of the last delivery after gain.
    int activityLevel() const { return m_activity; }

protected:
    virtual bool open(const Settings &settings) = 0;
    virtual void close() = 0;
    // Implementations hand every converted block in here.
    void deliver(std::span<float> samples);

private:
    Settings m_settings;
    SampleListener m_listener;
    int m_activity = 0;
};

// A microphone fed by hand: tests and tours push the samples a device would
// deliver. With available false it behaves as a device without input.
class FeederMicrophone : public Microphone
{
public:
    explicit FeederMicrophone(bool available = true)
        : m_available(available)
    {
    }

    // Delivered only while started, as from a device.
    void push(std::span<const float> samples);

protected:
    bool open(const Settings &) override { return m_available; }
    void close() override { }

private:
    bool m_available;
};
