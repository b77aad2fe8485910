#pragma once

#include "events/EventDispatcher.h"

// An answer of the location service; `data` is the address or place found, or a failure word.
class LocationEvent : public TextEvent
{
public:
    static constexpr QLatin1StringView LOCATION_FOUND { "LOCATION_FOUND" };
    using TextEvent::TextEvent;
};
