#pragma once

#include <QString>

// One cell of the quick calendar, or one header of the week schedule.
class QuickDateClass
{
public:
    int lDate = 0; // day of the month shown
    QString lDay; // weekday label of the header row
    QString label; // the week schedule's range label
    QString Status; // "PrevDates", "NextDates", "Date", "CurrentDate", "SelectedDate" or "Days"
};
