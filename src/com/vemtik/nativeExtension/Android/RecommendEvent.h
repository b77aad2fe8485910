#pragma once

#include "events/EventDispatcher.h"
#include "native/NativeCalls.h"

// A finished web look-up; `data` is the number of result rows written, as text.
class RecommendEvent : public TextEvent
{
public:
    static constexpr QLatin1StringView RESULT_FOUND = NativeCalls::Recommendations::RESULT_FOUND;
    using TextEvent::TextEvent;
};
