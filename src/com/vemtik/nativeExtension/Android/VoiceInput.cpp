/*
 * Sends speech requests to the native side and turns the notices that come back into
 * voiceToTextEvents. Requests that expect notices subscribe before calling, and repeating them
 * adds no second subscription on the same context. The static helpers build command texts for
 * response() and readMessage(), and split the contact commands that arrive.
 */
#include "com/vemtik/nativeExtension/Android/VoiceInput.h"

#include "caret/CaretCodec.h"

#include <array>

namespace {

// Codes that become the event of the same name; any other code is
// "VOICE_NOT_RECOGNIZED".
constexpr std::array ListedCodes {
    voiceToTextEvent::VOICE_RECOGNIZED,
    voiceToTextEvent::VOICE_RESPONSE,
    voiceToTextEvent::VOICE_ERROR,
    voiceToTextEvent::VOICE_READY,
    voiceToTextEvent::VOICE_LISTENING,
    voiceToTextEvent::VOICE_PROCESSING,
    voiceToTextEvent::VOICE_CONVERSATION,
    voiceToTextEvent::VOICE_RMS_CHANGED,
    voiceToTextEvent::DEVICE_INFO,
};

} // namespace

VoiceInput::VoiceInput(QObject *parent)
    : NativeServiceWrapper(ContextType, QString(), parent)
{
    context();
}

// callNative() is not const because it may open a context, hence the cast. An invalid QVariant
// converts to false, so a call without a result counts as unsupported.
bool VoiceInput::isSupported() const
{
    // The context is opened on construction; the query itself changes nothing.
    return const_cast<VoiceInput *>(this)
        ->callNative(NativeCalls::VoiceInput::isSupported)
        .toBool();
}

void VoiceInput::listen(const QString &option)
{
    subscribe();
    callNative(NativeCalls::VoiceInput::voiceInputListen, { option });
}

void VoiceInput::response(const QString &text)
{
    subscribe();
    callNative(NativeCalls::VoiceInput::voiceResponse, { text });
}

void VoiceInput::readMessage(const QString &text)
{
    callNative(NativeCalls::VoiceInput::readMessage, { text });
}

void VoiceInput::getDeviceInfo()
{
    subscribe();
    callNative(NativeCalls::VoiceInput::getDeviceInfo);
}

void VoiceInput::removeListener()
{
    unsubscribe();
}

QString VoiceInput::sendEmailCommand(
    const QString &address, const QString &subject, const QString &message)
{
    return CaretCodec::join({ QStringLiteral("SendEmail"), CaretCodec::userField(address),
        CaretCodec::userField(subject), CaretCodec::userField(message) });
}

QString VoiceInput::sendSmsCommand(const QString &name, const QString &number, const QString &text)
{
    return CaretCodec::join({ QStringLiteral("SendSMS"), CaretCodec::userField(name),
        CaretCodec::userField(number), CaretCodec::userField(text) });
}

// Only the text is escaped: the caret before "Notify" must remain a separator for it to be a field
// of its own.
QString VoiceInput::awaitingAnswer(const QString &text)
{
    return CaretCodec::join({ CaretCodec::userField(text), QStringLiteral("Notify") });
}

std::optional<QStringList> VoiceInput::contactCommandFields(const QString &data)
{
    const QStringList fields = CaretCodec::split(data);
    // A plain word such as "TTS_COMPLETED" splits into one field and gives none, so callers may
    // index all ten fields of a returned list.
    if (fields.size() != ContactCommandFieldCount)
        return std::nullopt;
    return fields;
}

// Does not unsubscribe, since one request can bring several notices, such as ready, listening and
// then recognized.
void VoiceInput::handleStatus(const QString &code, const QString &level)
{
    // Stays in place when no listed code matches, so an unknown code still produces an event, with
    // its text kept.
    QLatin1StringView type = voiceToTextEvent::VOICE_NOT_RECOGNIZED;
    for (QLatin1StringView listed : ListedCodes) {
        if (code == listed) {
            type = listed;
            break;
        }
    }
    dispatchEvent(voiceToTextEvent(type, level));
}
