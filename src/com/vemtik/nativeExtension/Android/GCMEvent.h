#pragma once

#include "events/EventDispatcher.h"

// Answers to requests (and transfer progress) arrive as "Register", notices
// pushed by the server as "Retrieve"; `data` is the notice's text.
class GCMEvent : public TextEvent
{
public:
    static constexpr QLatin1StringView REGISTER { "Register" };
    static constexpr QLatin1StringView RETRIEVE { "Retrieve" };
    using TextEvent::TextEvent;
};
