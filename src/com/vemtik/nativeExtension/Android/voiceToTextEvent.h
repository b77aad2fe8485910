#pragma once

#include "events/EventDispatcher.h"

// A notice of the speech context; `data` is the notice's text.
class voiceToTextEvent : public TextEvent
{
public:
    static constexpr auto VOICE_RESPONSE = "VOICE_RESPONSE";
    static constexpr auto VOICE_RECOGNIZED = "VOICE_RECOGNIZED";
    static constexpr auto VOICE_NOT_RECOGNIZED = "VOICE_NOT_RECOGNIZED";
    static constexpr auto VOICE_ERROR = "VOICE_ERROR";
    static constexpr auto VOICE_READY = "VOICE_READY";
    static constexpr auto VOICE_LISTENING = "VOICE_LISTENING";
    static constexpr auto VOICE_PROCESSING = "VOICE_PROCESSING";
    static constexpr auto VOICE_CONVERSATION = "VOICE_CONVERSATION";
    static constexpr auto VOICE_RMS_CHANGED = "VOICE_RMS_CHANGED";
    static constexpr auto DEVICE_INFO = "DEVICE_INFO";

    using TextEvent::TextEvent;
};
