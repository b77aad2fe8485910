/*
 * Fills each instance's option lists from the constant name tables and maps repeat names to stored
 * numbers and back. The mapping rests on the order of FREQUENCY_OPTION_NAMES alone: "Weekly" is at
 * position 2 and so has FrequencyID 3, and moving a name would change the meaning of numbers
 * already stored.
 */
#include "com/model/Class/RecurrenceClass.h"

#include "clock/Clock.h"

RecurrenceClass::RecurrenceClass()
{
    for (const char *name : FREQUENCY_OPTION_NAMES)
        arrFrequencyOptionsNew.append({ QString::fromLatin1(name) });
    for (const char *name : REMIND_AT_NAMES)
        arrRemindAt.append({ QString::fromLatin1(name) });
    for (const char *name : REMINDER_TYPE_NAMES)
        arrReminderType.append(QString::fromLatin1(name));
    for (const char *name : DAY_NAMES)
        arrDays.append({ QString::fromLatin1(name) });
}

QDateTime RecurrenceClass::getUntilDate(const QString &, const QDateTime &)
{
    return QDateTime(QDate(2100, 1, 1), QTime(0, 0), Clock::zone());
}

int RecurrenceClass::positionOf(const QString &repeatName)
{
    for (int i = 0; i < int(FREQUENCY_OPTION_NAMES.size()); ++i) {
        if (repeatName == QLatin1String(FREQUENCY_OPTION_NAMES[i]))
            return i;
    }
    return -1;
}

int RecurrenceClass::frequencyIdOf(const QString &repeatName)
{
    const int position = positionOf(repeatName);
    return position < 0 ? 0 : frequencyIdOfPosition(position);
}

QString RecurrenceClass::nameOfFrequencyId(int frequencyId)
{
    // FrequencyID 0 becomes position -1 and 16 becomes 15, both outside the 15 names, hence the
    // check at both ends.
    const int position = alarmFrequencyOf(frequencyId);
    if (position < 0 || position >= int(FREQUENCY_OPTION_NAMES.size()))
        return QString();
    return QString::fromLatin1(FREQUENCY_OPTION_NAMES[position]);
}
