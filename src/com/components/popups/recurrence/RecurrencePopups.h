#pragma once

// Registers the repeat, weekday, count and alert pop-ups with the UI
// registry by their names.
namespace RecurrencePopups {

void registerWithUi();

} // namespace RecurrencePopups
