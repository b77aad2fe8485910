#pragma once

#include "events/EventDispatcher.h"

// Answers to requests (and transfer progress) arrive as "Register", notices
// pushed by the server as "Retrieve"; `data` is the notice's text.
class GCMEvent : public TextEvent
{
public:
    static constexpr auto REGISTER = "Register";
    static constexpr auto RETRIEVE = "Retrieve";
    using TextEvent::TextEvent;
};
