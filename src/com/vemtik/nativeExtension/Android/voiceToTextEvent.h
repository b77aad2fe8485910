/*
 * Names the speech notices as compile-time Latin-1 strings and gives them an event type that takes
 * its constructors and its text from TextEvent. The type adds no state or behaviour: a listener
 * tells notices apart by these words.
 */
#pragma once

#include "events/EventDispatcher.h"
#include "native/NativeCalls.h"

// A notice of the speech context; `data` is the notice's text.
class voiceToTextEvent : public TextEvent
{
public:
    static constexpr QLatin1StringView VOICE_RESPONSE { "VOICE_RESPONSE" };
    static constexpr QLatin1StringView VOICE_RECOGNIZED { "VOICE_RECOGNIZED" };
    static constexpr QLatin1StringView VOICE_NOT_RECOGNIZED { "VOICE_NOT_RECOGNIZED" };
    static constexpr QLatin1StringView VOICE_ERROR { "VOICE_ERROR" };
    static constexpr QLatin1StringView VOICE_READY { "VOICE_READY" };
    static constexpr QLatin1StringView VOICE_LISTENING { "VOICE_LISTENING" };
    static constexpr QLatin1StringView VOICE_PROCESSING { "VOICE_PROCESSING" };
    static constexpr QLatin1StringView VOICE_CONVERSATION { "VOICE_CONVERSATION" };
    static constexpr QLatin1StringView VOICE_RMS_CHANGED { "VOICE_RMS_CHANGED" };
    // Taken from NativeCalls rather than spelled again, so both sides keep one word.
    static constexpr QLatin1StringView DEVICE_INFO = NativeCalls::VoiceInput::DEVICE_INFO;

    using TextEvent::TextEvent;
};
