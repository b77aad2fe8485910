/*
 * Holds the rules for profile fields as plain functions without widgets or stored state. Split
 * functions turn a stored text into input parts, and edit functions correct a date while it is
 * being typed. Check functions judge the final input and return a verdict with a notice, an answer
 * and the texts to show again. Refusals carry a notice and an empty answer, and accepted values
 * carry an empty notice.
 */
#include "com/components/popups/profile/ProfileFieldRules.h"

#include <array>

namespace ProfileFieldRules {

namespace {

// Indexed by month minus one, so the order must stay that of the calendar.
constexpr std::array<QLatin1StringView, 12> MONTH_NAMES { QLatin1StringView("JANUARY"),
    QLatin1StringView("FEBRUARY"), QLatin1StringView("MARCH"), QLatin1StringView("APRIL"),
    QLatin1StringView("MAY"), QLatin1StringView("JUNE"), QLatin1StringView("JULY"),
    QLatin1StringView("AUGUST"), QLatin1StringView("SEPTEMBER"), QLatin1StringView("OCTOBER"),
    QLatin1StringView("NOVEMBER"), QLatin1StringView("DECEMBER") };

Verdict refused(QLatin1StringView notice, QStringList inputs)
{
    return { notice, QString(), std::move(inputs) };
}

// One trimmed text that must not be empty.
Verdict checkOneLine(const QString &text, QLatin1StringView notice)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return refused(notice, { trimmed });
    return { QString(), trimmed, { trimmed } };
}

// Holds the day to the month's cap; a 29th February of a year not divisible
// by 4 quietly becomes the 28th.
DateFix capDay(const DateParts &date)
{
    // A month of 0, which is what an empty field reads as, has no cap and leaves the date alone.
    DateFix fix { date, QString() };
    const int month = wholeNumber(date.month);
    const int year = wholeNumber(date.year);
    const std::optional<int> cap = dayCap(month, year);
    if (!cap)
        return fix;
    const int day = wholeNumber(date.day);
    // This has to come before the general cap, which would also give 28 but with a notice. 29
    // February 2023 becomes the 28th silently, while the 30th falls through to the cap and is
    // reported.
    if (month == 2 && day == 29 && year % 4 != 0) {
        fix.date.day = QStringLiteral("28");
    } else if (day > *cap) {
        fix.date.day = QString::number(*cap);
        fix.notice = dayCapNotice(*cap, month);
    }
    return fix;
}

} // namespace

QString framed(const QString &notice)
{
    return QLatin1Char('\n') + notice + QLatin1Char('\n');
}

// Empty, non-numeric and overflowing texts all give 0, which callers treat as no usable number.
// Leading zeros are harmless: "08" gives 8.
int wholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString dayCapNotice(int cap, int month)
{
    // The range test guards the array; a month outside 1 to 12 leaves the name blank.
    const QString name = month >= 1 && month <= 12 ? QString(MONTH_NAMES[month - 1]) : QString();
    return QStringLiteral("Date cannot be greater than %1 in the month of %2...")
        .arg(cap)
        .arg(name);
}

// Gives no value for a month outside 1 to 12. A year not yet entered arrives as 0, which divides
// by 4, so 29 February can be typed before its year.
std::optional<int> dayCap(int month, int year)
{
    switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return 31;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return year % 4 == 0 ? 29 : 28;
    default:
        return std::nullopt;
    }
}

// Reverses the " - " join made by checkPhone(). A text without a dash goes wholly into the code
// part, as value() gives an empty string for a missing piece.
PhoneParts splitPhone(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QStringList pieces = text.split(QLatin1Char('-'));
    return { pieces.value(0).trimmed(), pieces.value(1).trimmed() };
}

// A text containing "date" in any case counts as no date and leaves all parts empty. Otherwise the
// order is month, day, year, as checkDate() writes it.
DateParts splitDate(const QString &text)
{
    if (text.isEmpty() || text.contains(QLatin1StringView("date"), Qt::CaseInsensitive))
        return {};
    const QStringList pieces = text.split(QLatin1Char('/'));
    return { pieces.value(0).trimmed(), pieces.value(1).trimmed(), pieces.value(2).trimmed() };
}

Verdict checkName(const QString &text)
{
    Verdict v = checkOneLine(text, NO_NAME);
    // Semicolons leave the answer but stay in the text shown again: "Ann; Lee" is answered as "Ann
    // Lee".
    if (v.valid())
        v.answer.remove(QLatin1Char(';'));
    return v;
}

Verdict checkStatus(const QString &text)
{
    return checkOneLine(text, NO_STATUS);
}

Verdict checkLocation(const QString &text)
{
    return checkOneLine(text, NO_LOCATION);
}

// Reports one problem at a time: missing number, then missing code, then a number that is too
// short.
Verdict checkPhone(const QString &code, const QString &number)
{
    const QString trimmedNumber = number.trimmed();
    if (trimmedNumber.isEmpty())
        return refused(NO_PHONE, { code, trimmedNumber });
    const QString trimmedCode = code.trimmed();
    if (trimmedCode.isEmpty())
        return refused(NO_ISD, { trimmedCode, trimmedNumber });
    if (trimmedNumber.size() < SHORTEST_PHONE)
        return refused(SHORT_PHONE, { trimmedCode, trimmedNumber });
    return { QString(), trimmedCode + QLatin1StringView(" - ") + trimmedNumber,
        { trimmedCode, trimmedNumber } };
}

// Checks day, month and year in that order, so the first problem found decides the notice. Today
// itself is accepted as a birth date.
Verdict checkDate(const DateParts &date, const QDate &today)
{
    const QStringList inputs { date.month, date.day, date.year };
    if (date.day.isEmpty())
        return refused(NO_DAY, inputs);
    const int day = wholeNumber(date.day);
    if (day == 0)
        return refused(ZERO_DAY, inputs);
    if (date.month.isEmpty())
        return refused(NO_MONTH, inputs);
    const int month = wholeNumber(date.month);
    if (month == 0)
        return refused(ZERO_MONTH, inputs);
    if (date.year.isEmpty())
        return refused(NO_YEAR, inputs);
    const int year = wholeNumber(date.year);
    if (year < FIRST_YEAR)
        return refused(EARLY_YEAR, inputs);
    // Out-of-range months and days run over into the following ones, as a
    // calendar date built from the three numbers does.
    const QDate born = QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
    if (born > today)
        return refused(FUTURE_DATE, inputs);
    const QChar slash(u'/');
    // Joins the texts as typed, without padding: "3", "7" and "1990" give "3/7/1990".
    return { QString(), date.month + slash + date.day + slash + date.year, inputs };
}

DateFix monthEdited(const DateParts &date)
{
    // Needs no day cap from this branch's new month, since December has 31 days. Otherwise
    // changing 31 January to month 4 makes the day 30, with a notice.
    if (wholeNumber(date.month) > 12) {
        DateFix fix { date, MONTH_TOO_HIGH };
        fix.date.month = QStringLiteral("12");
        return fix;
    }
    return capDay(date);
}

DateFix dayEdited(const DateParts &date)
{
    DateParts next = date;
    // A day typed before any month is taken as a day in January, which allows up to 31.
    if (next.month.isEmpty())
        next.month = QStringLiteral("01");
    return capDay(next);
}

DateFix yearEdited(const DateParts &date, int currentYear)
{
    DateFix fix { date, QString() };
    const int year = wholeNumber(date.year);
    if (year > currentYear) {
        fix.date.year = QString::number(currentYear);
        fix.notice = YEAR_AFTER_NOW;
        return fix;
    }
    // A year still being typed is left alone; testing "19" against the first year would replace it
    // before the user could finish.
    if (date.year.size() < 4)
        return fix;
    if (year < FIRST_YEAR) {
        fix.date.year = QString::number(FIRST_YEAR);
        fix.notice = YEAR_BEFORE_1920;
    }
    // Read again from the corrected date, so the leap-year test uses the year that will be shown.
    const int held = wholeNumber(fix.date.year);
    if (wholeNumber(date.month) == 2 && wholeNumber(date.day) == 29 && held % 4 != 0) {
        fix.date.day = QStringLiteral("28");
        fix.notice = FEBRUARY_28;
    }
    return fix;
}

} // namespace ProfileFieldRules
