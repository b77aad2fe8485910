#pragma once

#include "com/events/SingletonBus.h"

#include <QString>

// The bus of the voice assistant: a recogniser that claims a spoken command
// broadcasts its payload here and the voice controller's handler carries it
// out inside that broadcast. Same form as TovraEvent: one bus at a time,
// made on first use; listeners are tied to owner objects, so the bus keeps
// nothing alive; a member-function listener subscribed twice for one type is
// called once; delivery is synchronous.
class VoiceCommandEvent final : public SingletonBus<VoiceCommandEvent>
{
public:
    static constexpr QLatin1StringView VOICE_COMMAND_CONTEXT { "Voice_Command_Context" };
    static constexpr QLatin1StringView VOICE_COMMAND_SEARCH { "Voice_Command_Search" };
    static constexpr QLatin1StringView VOICE_COMMAND_LOCATION { "Voice_Command_Location" };
    // Declared for completeness; nothing broadcasts it.
    static constexpr QLatin1StringView DELETE_COMMAND { "Delete_Command" };

    // Only getInstance constructs the bus; any other construction throws
    // std::logic_error(SINGLETON_ERROR).
    explicit VoiceCommandEvent(const Token *token)
        : SingletonBus(token)
    {
    }

    // broadcast(type, payload) takes a VoiceCommandContext, VoiceCommandSearch
    // or VoiceCommandLocation by value.
};
