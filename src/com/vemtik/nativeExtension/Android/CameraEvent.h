#pragma once

#include "events/EventDispatcher.h"
#include "native/NativeCalls.h"

// A capture, pick or app start; `data` is "NOT_CAPTURED" or the item's fields joined by "@".
class CameraEvent : public TextEvent
{
public:
    static constexpr QLatin1StringView ITEM_CAPTURED = NativeCalls::Camera::ITEM_CAPTURED;
    using TextEvent::TextEvent;
};
