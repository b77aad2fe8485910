#pragma once

#include "com/vemtik/nativeExtension/Android/NativeServiceWrapper.h"
#include "com/vemtik/nativeExtension/Android/voiceToTextEvent.h"
#include "events/EventDispatcher.h"
#include "native/NativeCalls.h"

#include <QStringList>
#include <optional>

// Speech recognition, spoken replies and the device description, over the one
// "VoiceInput" context that every VoiceInput shares.
//
// listen(), response() and getDeviceInfo() subscribe this wrapper, and it
// stays subscribed until removeListener(): every notice then reaches its own
// listeners as a voiceToTextEvent. readMessage() speaks without subscribing.
//
// Texts to speak and the fields of the native commands carry user text (note
// titles, contact names, messages); build the commands with the helpers
// below, which keep a "^" typed by the user from splitting a field.
class VoiceInput : public NativeServiceWrapper, public EventDispatcher<voiceToTextEvent>
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView ContextType = NativeCalls::VoiceInput::Context;

    // Options of listen().
    static constexpr QLatin1StringView RestartListening { "restartListening" };
    static constexpr QLatin1StringView StopListening { "false" };
    static constexpr QLatin1StringView AudioMute { "audioMuteTrue" };

    // Native commands of response().
    static constexpr QLatin1StringView PhoneBookCommand { "PhoneBookResponse^ANECall" };
    static constexpr QLatin1StringView SendEmailResponseCommand { "SendEmailResponse^ANECall" };

    // Texts of "VOICE_CONVERSATION" other than a contact command.
    static constexpr QLatin1StringView PhoneBookResponse { "PhoneBookResponse" };
    static constexpr QLatin1StringView SendEmailResponse { "SendEmailResponse" };
    static constexpr QLatin1StringView TTS_COMPLETED { "TTS_COMPLETED" };
    static constexpr qsizetype ContactCommandFieldCount = 10;

    explicit VoiceInput(QObject *parent = nullptr);

    // Whether the device has speech services; answered at once.
    bool isSupported() const;

    void listen(const QString &option);
    // A reply to speak, or one of the native commands.
    void response(const QString &text);
    // A text to speak; does not subscribe.
    void readMessage(const QString &text);
    // Answered by "DEVICE_INFO" with the device description.
    void getDeviceInfo();
    void removeListener();

    // "SendEmail^address^subject^message" for response().
    static QString sendEmailCommand(
        const QString &address, const QString &subject, const QString &message);
    // "SendSMS^name^number^text" for response().
    static QString sendSmsCommand(const QString &name, const QString &number, const QString &text);
    // A text for readMessage() after which a spoken answer is expected.
    static QString awaitingAnswer(const QString &text);

    // The ten fields of a contact command in a "VOICE_CONVERSATION" text, in
    // the order of the voice command record (command word, contact name,
    // number, number type, e-mail, e-mail type, address, address type,
    // message content, text to speak). Any other number of fields is not a
    // contact command that can be read by position: none.
    static std::optional<QStringList> contactCommandFields(const QString &data);

protected:
    void handleStatus(const QString &code, const QString &level) override;
};
