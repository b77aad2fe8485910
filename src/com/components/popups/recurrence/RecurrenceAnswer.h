#pragma once

#include <QString>

// The answers of the repeat and alert pop-ups on "TIME_EVENT": an
// OptionDataClass with Action and Mode and nothing else. Delivery is
// synchronous, so the listening editor has redrawn before the pop-up fades.
namespace RecurrenceAnswer {

void broadcast(const QString &action, const QString &mode);

} // namespace RecurrenceAnswer
