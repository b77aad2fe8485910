#pragma once

#include "events/EventDispatcher.h"

// A capture, pick or app start; `data` is "NOT_CAPTURED" or the item's fields joined by "@".
class CameraEvent : public TextEvent
{
public:
    static constexpr QLatin1StringView ITEM_CAPTURED { "ITEM_CAPTURED" };
    using TextEvent::TextEvent;
};
