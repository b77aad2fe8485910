/*
 * Wraps an action and a mode and sends them on TIME_EVENT; callers update AppModel first, as
 * listeners run before this returns.
 */
#include "com/components/popups/recurrence/RecurrenceAnswer.h"

#include "com/events/TovraEvent.h"
#include "com/model/Class/OptionDataClass.h"

void RecurrenceAnswer::broadcast(const QString &action, const QString &mode)
{
    OptionDataClass data;
    data.Action = action;
    data.Mode = mode;
    TovraEvent::getInstance().broadcast(TovraEvent::TIME_EVENT, data);
}
