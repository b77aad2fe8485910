#pragma once

#include "events/EventDispatcher.h"
#include "native/NativeCalls.h"

// An answer of the location service; `data` is the address or place found, or a failure word.
class LocationEvent : public TextEvent
{
public:
    static constexpr QLatin1StringView LOCATION_FOUND = NativeCalls::Location::LOCATION_FOUND;
    using TextEvent::TextEvent;
};
