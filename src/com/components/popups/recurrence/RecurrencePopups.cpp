/*
 * Gathers the registration of the four pop-ups in one call; each class adds itself to the UI
 * registry, so a further pop-up needs its line here.
 */
#include "com/components/popups/recurrence/RecurrencePopups.h"

#include "com/components/popups/recurrence/EveryAlternatePopup.h"
#include "com/components/popups/recurrence/RemindAtPopup.h"
#include "com/components/popups/recurrence/RepeatPopup.h"
#include "com/components/popups/recurrence/WeekdaysPopup.h"

void RecurrencePopups::registerWithUi()
{
    RepeatPopup::registerWithUi();
    WeekdaysPopup::registerWithUi();
    EveryAlternatePopup::registerWithUi();
    RemindAtPopup::registerWithUi();
}
