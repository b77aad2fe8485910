#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

// The option tables of the repeat and reminder choices. Each instance has its
// own copies, so a pop-up may mark choices in its instance without touching
// another's.
//
// A repeat option is stored by number: FrequencyID (table FrequencyType and
// event rows) is its position plus one; the alarm hand-off table takes the
// position itself.
class RecurrenceClass
{
public:
    struct Option
    {
        QString OptionName;
        bool Status = false; // marked in a pop-up
    };

    struct DayOption
    {
        QString OptionName;
        bool Status = false;
        QString Message = QStringLiteral("");
    };

    // Stored and compared exactly as written, the blanks around "x" included.
    // The first is the default of every editor.
    static constexpr std::array<const char *, 15> FREQUENCY_OPTION_NAMES = {
        "One-time event",
        "Daily",
        "Weekly",
        "Monthly",
        "Yearly",
        "Every < x > Days",
        "Every < x > Weeks",
        "Every < x > Months",
        "Every < x > Years",
        "Every < x > DayOfWeek",
        "Alternate Day",
        "Alternate Week",
        "Alternate Month",
        "Alternate Year",
        "Alternate DayOfWeek",
    };

    // The reminder pop-up's offsets; the first means no alarm.
    static constexpr std::array<const char *, 8> REMIND_AT_NAMES = {
        "None",
        "On-Time",
        "5 Min before",
        "10 Min before",
        "15 Min before",
        "30 Min before",
        "1 Hr before",
        "2 Hrs before",
    };

    static constexpr std::array<const char *, 10> REMINDER_TYPE_NAMES = {
        "None",
        "On-Time",
        "5 Min",
        "10 Min",
        "15 Min",
        "30 Min",
        "1 Hr",
        "2 Hrs",
        "1 Day",
        "2 Days",
    };

    static constexpr std::array<const char *, 7> DAY_NAMES = {
        "Sunday",
        "Monday",
        "Tuesday",
        "Wednesday",
        "Thursday",
        "Friday",
        "Saturday",
    };

    RecurrenceClass();

    QList<Option> arrFrequencyOptionsNew;
    QList<Option> arrRemindAt;
    // The known offset names; an editor appends a stored name it does not know.
    QStringList arrReminderType;
    QList<DayOption> arrDays;

    // The open end of a series: 1 January 2100, 00:00 local, whatever it is
    // given. Readers take an until date in 2100 as "no end".
    static QDateTime getUntilDate(const QString &repeatName, const QDateTime &date);

    // Position 0..14 of a repeat name, -1 for a name that is not one of them.
    static int positionOf(const QString &repeatName);
    // FrequencyID 1..15 of a repeat name, 0 for an unknown name.
    static int frequencyIdOf(const QString &repeatName);
    // The name stored under FrequencyID 1..15, empty for any other number.
    static QString nameOfFrequencyId(int frequencyId);
    static int frequencyIdOfPosition(int position) { return position + 1; }
    // What the alarm hand-off table holds for a stored FrequencyID.
    static int alarmFrequencyOf(int frequencyId) { return frequencyId - 1; }
};
