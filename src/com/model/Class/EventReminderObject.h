#pragma once

#include "com/model/Class/TagClass.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One event or reminder as the editors and the voice assistant hand it to the
// event store. Texts and dates without a value are null/invalid.
class EventReminderObject
{
public:
    QString UEventReminderID; // set when an existing item is edited
    // "Event" or "Reminder"; the voice assistant sends "Appointments" or "Reminders".
    QString EventReminderType;
    QString EventReminderTitle;
    QDateTime StartDt; // local
    QDateTime EndDt; // local
    QDateTime UntillDt; // last day of the series
    QDateTime ReminderDate; // moment of the alarm; set only when Alert is true
    QString StartTime; // "h:mm:ss AM"
    QString EndTime;
    QString AlertBeforeType; // one of RecurrenceClass::arrRemindAt
    QString FrequencyName; // one of RecurrenceClass::arrFrequencyOptionsNew
    int FrequencyValue = 0; // N of the every-N options, else 0
    QString WeekDays; // full name of the first chosen weekday, else empty
    int WeekNo = 0;
    QString MonthWeekDay; // full weekday name of the start for "Monthly"
    QString SelectedWeekDays; // weekday numbers joined by ",", or a location's text
    bool Alert = false;
    QString ContextID = QStringLiteral(""); // location the item is bound to; empty when none
    QList<TagClass> acTags;
};
