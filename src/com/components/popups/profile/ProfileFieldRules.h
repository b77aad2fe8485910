#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// The checks and corrections of the profile's one-field editor, apart from
// its widgets: each takes the inputs' texts (and today's date where it
// matters) and says what the inputs should read next, which notice to show
// and what the answer is. Notices are given without their framing line
// breaks; framed() adds them.
namespace ProfileFieldRules {

inline constexpr QLatin1StringView NO_NAME { "Please enter a name..." };
inline constexpr QLatin1StringView NO_STATUS { "Please enter a status..." };
inline constexpr QLatin1StringView NO_PHONE { "Please enter your phone no..." };
inline constexpr QLatin1StringView NO_ISD { "Please enter your ISD(country) code..." };
inline constexpr QLatin1StringView SHORT_PHONE { "Please enter a valid phone no..." };
inline constexpr QLatin1StringView NO_LOCATION { "Please enter a location name..." };
inline constexpr QLatin1StringView NO_DAY { "Please enter the day value..." };
inline constexpr QLatin1StringView ZERO_DAY { "Please enter a day value greater than 0..." };
inline constexpr QLatin1StringView NO_MONTH { "Please enter a month value..." };
inline constexpr QLatin1StringView ZERO_MONTH { "Please enter a month value greater than 0..." };
inline constexpr QLatin1StringView NO_YEAR { "Please enter the year value..." };
inline constexpr QLatin1StringView EARLY_YEAR { "Please enter a year greater than 1920..." };
inline constexpr QLatin1StringView FUTURE_DATE {
    "Please enter a date less than the current date..."
};
inline constexpr QLatin1StringView MONTH_TOO_HIGH { "Month cannot be greater than 12..." };
inline constexpr QLatin1StringView YEAR_AFTER_NOW {
    "Year of birth cannot be after the current year ..."
};
inline constexpr QLatin1StringView YEAR_BEFORE_1920 {
    "Year of birth before 1920 is not allowed..."
};
inline constexpr QLatin1StringView FEBRUARY_28 { "February has only 28 days in this year..." };

inline constexpr int FIRST_YEAR = 1920;
inline constexpr int SHORTEST_PHONE = 6;

// A notice as the toast shows it: on lines of its own.
QString framed(const QString &notice);

// A whole number as the inputs are read; anything else counts as 0.
int wholeNumber(const QString &text);

// "Date cannot be greater than <cap> in the month of <MONTH>..."
QString dayCapNotice(int cap, int month);

// The highest day of a month, February by the year's divisibility by 4 (an
// empty year is 0 and so allows the 29th); none outside 1 to 12.
std::optional<int> dayCap(int month, int year);

struct PhoneParts
{
    QString code;
    QString number;
};
// A stored "code - number" apart again: cut at every "-", the first two
// pieces trimmed; what follows a further "-" is dropped.
PhoneParts splitPhone(const QString &text);

struct DateParts
{
    QString month;
    QString day;
    QString year;
};
// A stored "month/day/year" apart again, each piece trimmed; a text holding
// "date" in any case (the placeholder) leaves all three empty.
DateParts splitDate(const QString &text);

// What confirming leads to: either a notice (the editor stays open) or the
// answer; `inputs` are the texts the inputs read afterwards, in the order
// the check takes them (each is trimmed only once its own check is reached).
struct Verdict
{
    QString notice; // empty: valid
    QString answer;
    QStringList inputs;

    bool valid() const { return notice.isEmpty(); }
};

Verdict checkName(const QString &text);
Verdict checkStatus(const QString &text);
Verdict checkLocation(const QString &text);
// inputs: {code, number}.
Verdict checkPhone(const QString &code, const QString &number);
// Read as they stand; inputs: {month, day, year}. A date later than today
// is refused; today passes.
Verdict checkDate(const DateParts &date, const QDate &today);

// The inputs after the user changed one date input, and the notice of the
// correction, if any.
struct DateFix
{
    DateParts date;
    QString notice;
};
DateFix monthEdited(const DateParts &date);
DateFix dayEdited(const DateParts &date);
DateFix yearEdited(const DateParts &date, int currentYear);

} // namespace ProfileFieldRules
