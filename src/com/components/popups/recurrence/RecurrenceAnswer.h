#pragma once

#include <QLatin1StringView>
#include <QString>

// The answers of the repeat and alert pop-ups on "TIME_EVENT": an
// OptionDataClass with Action and Mode and nothing else. Delivery is
// synchronous, so the listening editor has redrawn before the pop-up fades.
namespace RecurrenceAnswer {

// The Mode of every answer that commits a repeat.
constexpr QLatin1StringView RECURRENCE { "RECURRENCE" };

void broadcast(const QString &action, const QString &mode);

} // namespace RecurrenceAnswer
