#pragma once

#include "com/events/TovraAbstractEvent.h"
#include "events/EventDispatcher.h"

#include <QString>
#include <any>
#include <memory>

// The bus of the voice assistant: a recogniser that claims a spoken command
// broadcasts its payload here and the voice controller's handler carries it
// out inside that broadcast. Same form as TovraEvent: one bus at a time,
// made on first use; listeners are tied to owner objects, so the bus keeps
// nothing alive; delivery is synchronous.
class VoiceCommandEvent : public EventDispatcher<TovraAbstractEvent>,
                          public std::enable_shared_from_this<VoiceCommandEvent>
{
public:
    static constexpr QLatin1StringView VOICE_COMMAND_CONTEXT { "Voice_Command_Context" };
    static constexpr QLatin1StringView VOICE_COMMAND_SEARCH { "Voice_Command_Search" };
    static constexpr QLatin1StringView VOICE_COMMAND_LOCATION { "Voice_Command_Location" };
    // Declared for completeness; nothing broadcasts it.
    static constexpr QLatin1StringView DELETE_COMMAND { "Delete_Command" };

    static constexpr QLatin1StringView SINGLETON_ERROR { "singleton Exception has occurred" };

    class Token
    {
        friend class VoiceCommandEvent;
        Token() = default;
    };

    // Only getInstance constructs the bus; any other construction throws
    // std::logic_error(SINGLETON_ERROR).
    explicit VoiceCommandEvent(const Token *token);
    VoiceCommandEvent(const VoiceCommandEvent &) = delete;
    VoiceCommandEvent &operator=(const VoiceCommandEvent &) = delete;

    static VoiceCommandEvent &getInstance();
    // Forgets the bus with all its listeners; the next getInstance makes a
    // fresh one.
    static void destroyInstance();

    // Wraps the payload (a VoiceCommandContext, VoiceCommandSearch or
    // VoiceCommandLocation by value) in a TovraAbstractEvent of that type and
    // delivers it before returning. True: the event cannot be cancelled.
    bool broadcast(const QString &type, std::any payload = {});

private:
    struct Checked
    {
    };
    explicit VoiceCommandEvent(Checked) { }
    static Checked checkConstruction(const Token *token);
    static const Token &ownToken();
};
