/*
 * Pins down how a spoken phrase becomes the dates, times, repeat flags, title and reply of a
 * VoicePhraseParser. Most tests go through parse(), which fixes the clock, hands the phrase to
 * beginPhrase and then runs CheckForRecurring; the results are read afterwards from the parser's
 * public fields. Because words such as "next week" depend on today, the phrase tables run against
 * a When with zone, date and time. The tests near the end call single readers such as getDate or
 * checkMonth directly and fill by hand the fields those readers need. Dates and replies are
 * compared as exact text.
 */
#include "com/utils/VoicePhraseParser.h"

#include "clock/Clock.h"
#include "support/QtPrinters.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// The date and time are wall-clock values in the named zone, not UTC.
struct When
{
    const char *zone;
    QDate date;
    QTime time;
};

// Wednesday 6 March 2019, mid-morning, east and west of UTC.
const When kWedKolkata { "Asia/Kolkata", QDate(2019, 3, 6), QTime(10, 0) };
const When kWedNewYork { "America/New_York", QDate(2019, 3, 6), QTime(10, 0) };

// Runs one phrase on a new parser, so nothing carries over from row to row. The clock is fixed
// only inside this function; callers get the finished parser back and just read its fields, which
// no longer depends on the time.
VoicePhraseParser parse(
    const QString &phrase, const When &when, const QString &kind = QStringLiteral("Appointments"))
{
    ScopedClock clock(QDateTime(when.date, when.time, QTimeZone(when.zone)), when.zone);
    VoicePhraseParser p;
    // This must come before CheckForRecurring, which takes no phrase of its own and works on what
    // was loaded here.
    p.beginPhrase(phrase, kind);
    p.CheckForRecurring();
    return p;
}

// Names the repeat flags that are on, in the order of the table and not in the order the parser
// set them, so "monthly bills yearly taxes" gives "Month,Year". An empty text means that no flag
// is on.
QString flags(const VoicePhraseParser &p)
{
    QStringList set;
    const std::pair<bool, const char *> all[] = {
        { p.isEveryDay, "Day" },
        { p.isEveryWeek, "Week" },
        { p.isEveryMonth, "Month" },
        { p.isEveryYear, "Year" },
        { p.isEveryXDays, "XDays" },
        { p.isEveryXWeeks, "XWeeks" },
        { p.isEveryXMonths, "XMonths" },
        { p.isEveryXYears, "XYears" },
        { p.isEveryXDayOfWeek, "XDayOfWeek" },
        { p.isEveryAltDay, "AltDay" },
        { p.isEveryAltWeek, "AltWeek" },
        { p.isEveryAltMonth, "AltMonth" },
        { p.isEveryAltYear, "AltYear" },
        { p.isEveryAltDayOfWeek, "AltDayOfWeek" },
    };
    for (const auto &[on, name] : all) {
        if (on)
            set << QString::fromLatin1(name);
    }
    return set.join(QLatin1Char(','));
}

QString startDate(const VoicePhraseParser &p)
{
    // The date and the time are parted by a space, so the piece before the first space is the
    // date: "6/10/2025 5 pm" gives "6/10/2025".
    return p.apptDateTime.section(QLatin1Char(' '), 0, 0);
}

// ---- repeat forms ----------------------------------------------------------

struct RepeatCase
{
    const char *phrase;
    When when;
    const char *flags;
    // Does not simply follow the flags: "daily standup" turns Day on, yet the option stays
    // "One-time event".
    const char *option;
    // The count after "every", 1 when there is none. A count after "next" does not land here: "for
    // the next 3 days" expects 1.
    int num;
    const char *weekDay;
    // Day numbers with Monday as 1, so Friday is "5" and Saturday "6".
    const char *weekDays;
    const char *start; // date part of the start, "" to skip
    // Unlike the start, "" is checked here and means that no end date may be set.
    const char *until;
};

TEST(VoicePhraseParserTest, RepeatFormsSetFlagsCountsAndDates)
{
    // Said on a Friday, "next friday" skips today and gives 3/15/2019; on Wednesday 6 March the
    // same words give the coming Friday, 3/8/2019.
    const When friday { "Asia/Kolkata", QDate(2019, 3, 8), QTime(10, 0) };
    // February has no 31st, so the surplus runs on into March: 31 - 28 = 3 gives 3/3/2019.
    const When jan31 { "Asia/Kolkata", QDate(2019, 1, 31), QTime(10, 0) };
    // In a leap year the surplus is one day shorter: 31 - 29 = 2 gives 3/2/2020.
    const When jan31Leap { "America/New_York", QDate(2020, 1, 31), QTime(10, 0) };
    // Said in June, "next june" must move a whole year on and keep the day, 6/12/2020.
    const When june { "Asia/Kolkata", QDate(2019, 6, 12), QTime(10, 0) };
    // A count after "next" runs from today even when a weekday sets the start: "every monday for
    // the next 3 weeks" starts on 3/11 but ends on 6 March + 21 days = 3/27. With "of june" it
    // runs inside that month, so 2 weeks end on 6/14. A fortnight adds 15 days, from 3/6 to 3/21.
    // After "every", the words "other", "morning" and a plural "days" without a number set no
    // flag, and "thurs" is known while "thu" is not.
    const RepeatCase cases[] = {
        { "remind me to pay rent every month", kWedKolkata, "Month", "Monthly", 1, "", "", "", "" },
        { "every monday at 9 am", kWedKolkata, "Week", "Weekly", 1, "Monday", "1", "3/11/2019",
            "" },
        { "every weekend", kWedKolkata, "Week", "Weekly", 1, "Saturday", "6", "", "" },
        { "every june", kWedKolkata, "Year", "Yearly", 1, "", "", "", "" },
        { "every christmas", kWedKolkata, "Year", "Yearly", 1, "", "", "", "" },
        { "every alternate friday", kWedKolkata, "AltDayOfWeek", "Alternate DayOfWeek", 1, "Friday",
            "5", "", "" },
        { "every alternate days", kWedKolkata, "AltDay", "Alternate Day", 1, "", "", "", "" },
        { "every 3 days", kWedKolkata, "XDays", "Every < x > Days", 3, "", "", "", "" },
        { "every third week", kWedKolkata, "XWeeks", "Every < x > Weeks", 3, "", "", "", "" },
        { "every 100 years", kWedKolkata, "XYears", "Every < x > Years", 100, "", "", "", "" },
        { "every 2nd monday", kWedKolkata, "XDayOfWeek", "Every < x > DayOfWeek", 2, "Monday", "1",
            "", "" },
        { "every other day", kWedKolkata, "", "One-time event", 1, "", "", "", "" },
        { "every morning", kWedKolkata, "", "One-time event", 1, "", "", "", "" },
        { "every days", kWedKolkata, "", "One-time event", 1, "", "", "", "" },
        { "every 2 hours", kWedKolkata, "", "One-time event", 2, "", "", "", "" },
        { "every thurs", kWedKolkata, "Week", "Weekly", 1, "Thursday", "4", "", "" },
        { "every thu", kWedKolkata, "", "One-time event", 1, "", "", "", "" },
        { "remind me every", kWedKolkata, "", "One-time event", 1, "", "", "", "" },
        { "next week", kWedKolkata, "", "One-time event", 1, "", "", "3/13/2019", "" },
        { "next week", kWedNewYork, "", "One-time event", 1, "", "", "3/13/2019", "" },
        { "next friday", friday, "", "One-time event", 1, "", "", "3/15/2019", "" },
        { "next friday", kWedKolkata, "", "One-time event", 1, "", "", "3/8/2019", "" },
        { "next month", jan31, "", "One-time event", 1, "", "", "3/3/2019", "" },
        { "next month", jan31Leap, "", "One-time event", 1, "", "", "3/2/2020", "" },
        { "next june", june, "", "One-time event", 1, "", "", "6/12/2020", "" },
        { "next fortnight", kWedKolkata, "", "One-time event", 1, "", "", "3/21/2019", "" },
        { "next decade", kWedKolkata, "", "One-time event", 1, "", "", "3/6/2029", "" },
        { "next century", kWedKolkata, "", "One-time event", 1, "", "", "3/6/2119", "" },
        { "15th next month", kWedKolkata, "", "One-time event", 1, "", "", "4/15/2019", "" },
        { "next 2 weeks of june", kWedKolkata, "Day", "One-time event", 1, "", "", "3/6/2019",
            "6/14/2019" },
        { "for the next 3 days", kWedKolkata, "Day", "One-time event", 1, "", "", "3/6/2019",
            "3/9/2019" },
        { "for the next 2 weeks", kWedNewYork, "Day", "One-time event", 1, "", "", "3/6/2019",
            "3/20/2019" },
        { "next 2 weekends", kWedKolkata, "Week", "One-time event", 1, "", "", "3/9/2019",
            "3/23/2019" },
        { "every monday for the next 3 weeks", kWedKolkata, "Week", "Weekly", 1, "Monday", "1",
            "3/11/2019", "3/27/2019" },
        { "schedule next meeting on friday", kWedKolkata, "", "One-time event", 1, "Friday", "5",
            "3/8/2019", "" },
        { "daily standup", kWedKolkata, "Day", "One-time event", 1, "", "", "", "" },
        { "everyday standup", kWedKolkata, "Day", "One-time event", 1, "", "", "", "" },
        { "standup every day", kWedKolkata, "Day", "One-time event", 1, "", "", "", "" },
        { "weekly review", kWedKolkata, "Week", "Weekly", 1, "", "", "", "" },
        { "monthly bills yearly taxes", kWedKolkata, "Month,Year", "Yearly", 1, "", "", "", "" },
    };
    for (const RepeatCase &c : cases) {
        SCOPED_TRACE(std::string(c.phrase) + " in " + c.when.zone);
        const VoicePhraseParser p = parse(QString::fromLatin1(c.phrase), c.when);
        EXPECT_EQ(flags(p), QString::fromLatin1(c.flags));
        EXPECT_EQ(p.strSelectedRecurrenceOption, QString::fromLatin1(c.option));
        EXPECT_EQ(p.num, c.num);
        EXPECT_EQ(p.strWeekDay, QString::fromLatin1(c.weekDay));
        EXPECT_EQ(p.strSelectedWeekDays, QString::fromLatin1(c.weekDays));
        // Looks at the first character, so "" skips the check; a row must not hold a null pointer
        // here.
        if (*c.start) {
            EXPECT_EQ(startDate(p), QString::fromLatin1(c.start));
        }
        EXPECT_EQ(p.strUntilDate, QString::fromLatin1(c.until));
    }
}

// Shows which words are cut from the title. After "every" the weekday stays, as in "monday at
// gym", but the spoken time goes. Only the first "next" phrase is cut from "next week and next
// month". In "meeting march 3rd 2030 at 5 pm" the month, year and time go, while "3rd" and "at"
// stay.
TEST(VoicePhraseParserTest, RepeatWordsLeaveTheTitleAndDateWordsStay)
{
    struct Case
    {
        const char *phrase;
        const char *title;
    };
    const Case cases[] = {
        { "remind me to pay rent every month", "remind me to pay rent" },
        { "every monday at 9 am gym", "monday at gym" },
        { "next week and next month", "and next month" },
        { "schedule next meeting on friday", "schedule friday" },
        { "every 3 days water plants", "water plants" },
        { "meeting march 3rd 2030 at 5 pm", "meeting 3rd at" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phrase);
        const VoicePhraseParser p = parse(QString::fromLatin1(c.phrase), kWedKolkata);
        // Cut words leave runs of spaces behind; simplified() folds them so that only the
        // remaining words and their order count.
        EXPECT_EQ(p.strTempInput.simplified(), QString::fromLatin1(c.title));
    }
}

TEST(VoicePhraseParserTest, EachPhraseStartsFromCleanCounts)
{
    // The clock is held here instead of through parse(), because both phrases must run on the same
    // parser and parse() makes a new one.
    ScopedClock clock(QDateTime(kWedKolkata.date, kWedKolkata.time, QTimeZone(kWedKolkata.zone)),
        kWedKolkata.zone);
    VoicePhraseParser p;
    p.beginPhrase(QStringLiteral("every 5 days for the next 3 days"), QStringLiteral("Reminders"));
    p.CheckForRecurring();
    // If the first phrase left no 3 and 5 behind, the second half would prove nothing, so the test
    // stops here.
    ASSERT_EQ(p.numbr, 3);
    ASSERT_EQ(p.num, 5);
    p.beginPhrase(QStringLiteral("next week"), QStringLiteral("Reminders"));
    p.CheckForRecurring();
    // One week after 6 March. A 3 left over as the number of weeks would give 3/27/2019 instead.
    EXPECT_EQ(startDate(p), QStringLiteral("3/13/2019"));
    EXPECT_EQ(p.num, 1);
    EXPECT_EQ(p.strUntilDate, QString());
    EXPECT_EQ(flags(p), QString());
}

// ---- until phrases ---------------------------------------------------------

struct UntilCase
{
    const char *phrase;
    When when;
    const char *until;
    const char *flags;
    // In this table it is 1 where "till" is followed directly by a weekday or by "tomorrow", and 0
    // for months, day numbers, holidays and "next" phrases.
    int asa;
};

TEST(VoicePhraseParserTest, UntilPhrasesGiveTheirDates)
{
    // June is over by 20 August, so "till june" must go to the next year's, 6/30/2020.
    const When aug20 { "Asia/Kolkata", QDate(2019, 8, 20), QTime(10, 0) };
    // A month that is still running counts as this year's: "till december" on 5 December is
    // 12/31/2019.
    const When dec5 { "America/New_York", QDate(2019, 12, 5), QTime(10, 0) };
    // An end in "next month" stays inside February, 2/28/2019, whereas the same words as a start
    // run on to 3/3/2019. The middle of that month is 28 / 2 = 14.
    const When jan31 { "Asia/Kolkata", QDate(2019, 1, 31), QTime(10, 0) };
    // Said on a Monday, "till next monday" gives that same day, unlike "next friday" as a start,
    // which skips today.
    const When monday { "Asia/Kolkata", QDate(2019, 3, 11), QTime(10, 0) };
    // "till next june" during June 2019 means the end of June 2020.
    const When june { "Asia/Kolkata", QDate(2019, 6, 12), QTime(10, 0) };
    // The end of this month is the 29th, and a year later there is no 29 February, so "till next
    // year" runs on to 3/1/2021.
    const When leapDay { "America/New_York", QDate(2020, 2, 29), QTime(10, 0) };
    // The month after December lies in the next year, so "3rd next month" must raise the year too:
    // 1/3/2020.
    const When december { "Asia/Kolkata", QDate(2019, 12, 10), QTime(10, 0) };
    // A month named alone ends on its last day. "Mid" is half the month's length rounded down: 30
    // / 2 = 15 for June, 29 / 2 = 14 for February 2020. A day past the month's end runs on: "31st
    // june" is 7/1, and "till 100" is the hundredth day counted from 1 March, 6/8. A day already
    // gone moves to the next month, so "3rd" is 4/3. "2050" is not taken as a year. "every monday"
    // before "till" keeps its Week flag; after "till june" the flag is Day.
    const UntilCase cases[] = {
        { "remind me to take pills till friday", kWedKolkata, "3/8/2019", "Day", 1 },
        { "take pills till wednesday", kWedKolkata, "3/6/2019", "Day", 1 },
        { "take pills till tomorrow", kWedNewYork, "3/7/2019", "Day", 1 },
        { "gym every monday till june", kWedKolkata, "6/30/2019", "Week", 0 },
        { "till june", aug20, "6/30/2020", "Day", 0 },
        { "till december", dec5, "12/31/2019", "Day", 0 },
        { "till june 2021", kWedKolkata, "6/30/2021", "Day", 0 },
        { "till june 2050", kWedKolkata, "6/30/2019", "Day", 0 },
        { "till june 15th", kWedKolkata, "6/15/2019", "Day", 0 },
        { "till christmas", kWedKolkata, "12/25/2019", "Day", 0 },
        { "till thanksgiving", kWedKolkata, "11/28/2019", "Day", 0 },
        { "till labor day", kWedKolkata, "9/2/2019", "Day", 0 },
        { "till labor", kWedKolkata, "9/2/2019", "Day", 0 },
        { "till independence", kWedKolkata, "7/4/2019", "Day", 0 },
        { "till summer", kWedKolkata, "6/30/2019", "Day", 0 },
        { "till 15th august", kWedKolkata, "8/15/2019", "Day", 0 },
        { "till 3rd", kWedKolkata, "4/3/2019", "Day", 0 },
        { "till 20th", kWedNewYork, "3/20/2019", "Day", 0 },
        { "till 31st june", kWedKolkata, "7/1/2019", "Day", 0 },
        { "till 3rd next month", december, "1/3/2020", "Day", 0 },
        { "till 2020", kWedKolkata, "12/31/2020", "Day", 0 },
        { "till the end of the month", kWedKolkata, "3/31/2019", "Day", 0 },
        { "till end of month at 5 pm", kWedKolkata, "3/31/2019", "Day", 0 },
        { "till end of month", leapDay, "2/29/2020", "Day", 0 },
        { "till end of next week", kWedKolkata, "3/16/2019", "Day", 0 },
        { "till end of year", kWedKolkata, "12/31/2019", "Day", 0 },
        { "till weekend", kWedKolkata, "3/9/2019", "Day", 0 },
        { "till mid june", kWedKolkata, "6/15/2019", "Day", 0 },
        { "till mid february 2020", kWedKolkata, "2/14/2020", "Day", 0 },
        { "till mid next year", kWedKolkata, "6/30/2020", "Day", 0 },
        { "till mid next week", kWedKolkata, "3/13/2019", "Day", 0 },
        { "till the beginning of next month", kWedKolkata, "4/1/2019", "Day", 0 },
        { "till beginning of month", kWedKolkata, "4/1/2019", "Day", 0 },
        { "till beginning of april", kWedKolkata, "4/1/2019", "Day", 0 },
        { "till beginning of march", kWedKolkata, "3/1/2020", "Day", 0 },
        { "till next week", kWedKolkata, "3/13/2019", "Day", 0 },
        { "till next 2 weeks", kWedKolkata, "3/20/2019", "Day", 0 },
        { "till next month", kWedKolkata, "4/30/2019", "Day", 0 },
        { "till next 3 months", kWedKolkata, "6/30/2019", "Day", 0 },
        { "till next fortnight", kWedKolkata, "3/21/2019", "Day", 0 },
        { "till next june", june, "6/30/2020", "Day", 0 },
        { "till next 15 days of june", kWedKolkata, "6/15/2019", "Day", 0 },
        { "till next year", leapDay, "3/1/2021", "Day", 0 },
        { "till next month", jan31, "2/28/2019", "Day", 0 },
        { "till mid next month", jan31, "2/14/2019", "Day", 0 },
        { "till the day after tomorrow", kWedKolkata, "3/8/2019", "Day", 0 },
        { "till the day of christmas", kWedKolkata, "12/25/2019", "Day", 0 },
        { "till i return", kWedKolkata, "3/6/2019", "Day", 0 },
        { "till june every monday", kWedKolkata, "6/30/2019", "Day", 0 },
        { "remind me till", kWedKolkata, "", "Day", 0 },
        { "meeting from 3 pm till 5 pm", kWedKolkata, "4/5/2019", "Day", 0 },
        { "till the end of this month", kWedKolkata, "", "Day", 0 },
        { "till next monday", kWedKolkata, "3/11/2019", "Day", 0 },
        { "till next monday", monday, "3/11/2019", "Day", 0 },
        { "till 100", kWedKolkata, "6/8/2019", "Day", 0 },
    };
    for (const UntilCase &c : cases) {
        // The date is part of the trace because phrases such as "till next month" appear with more
        // than one today.
        SCOPED_TRACE(
            std::string(c.phrase) + " on " + c.when.date.toString(Qt::ISODate).toStdString());
        const VoicePhraseParser p = parse(QString::fromLatin1(c.phrase), c.when);
        EXPECT_EQ(p.strUntilDate, QString::fromLatin1(c.until));
        EXPECT_EQ(flags(p), QString::fromLatin1(c.flags));
        EXPECT_EQ(p.asa, c.asa);
    }
}

// The end is sought after the start, not after today: on Wednesday 6 March "from monday till
// friday" starts on 3/11 and ends on 3/15, although 3/8 is the nearer Friday.
TEST(VoicePhraseParserTest, FromWeekdayTillWeekdaySetsBothEnds)
{
    struct Case
    {
        When when;
        const char *phrase;
        const char *start;
        const char *until;
    };
    const When monday { "Asia/Kolkata", QDate(2019, 3, 11), QTime(10, 0) };
    const Case cases[] = {
        { kWedKolkata, "gym from monday till friday", "3/11/2019", "3/15/2019" },
        { kWedNewYork, "gym from friday till monday", "3/8/2019", "3/11/2019" },
        { monday, "gym from monday till friday", "3/11/2019", "3/22/2019" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phrase);
        const VoicePhraseParser p = parse(QString::fromLatin1(c.phrase), c.when);
        EXPECT_EQ(startDate(p), QString::fromLatin1(c.start));
        EXPECT_EQ(p.strUntilDate, QString::fromLatin1(c.until));
        // Both weekday names leave the title, while "from" and "till" stay.
        EXPECT_EQ(p.strTempInput.simplified(), QStringLiteral("gym from till"));
    }
}

// ---- date and time ---------------------------------------------------------

struct TimeCase
{
    const char *phrase;
    When when;
    // The text comes in several shapes, such as "5 pm", "4:20:00 pm", "09:00:00 pm" or a bare hour
    // like "9", so a change in zero padding or in the meridiem breaks rows.
    const char *dateTime;
};

// Without a spoken time the start is two hours ahead: 14:20 gives 4:20 pm. Late in the day the
// step shrinks so that the date holds: 22:10 gets one hour, 23:50 gets three minutes, and 23:57
// stays as it is. The "12:00:00 pm" in rows said at 10:00 comes from this rule and is no fixed
// midday; date rows said at 14:00 give 4:00:00 pm.
TEST(VoicePhraseParserTest, StartDateAndTimeFollowTheClockRules)
{
    // Rows that leave out the zone run in Asia/Kolkata.
    const auto at = [](int y, int mo, int d, int h, int mi, const char *zone = "Asia/Kolkata") {
        return When { zone, QDate(y, mo, d), QTime(h, mi) };
    };
    // A bare "5" still means today's 5 pm at 18:00 and moves to the next day at 18:01, while "5
    // pm" has already moved on at 17:30. A month without a day takes today's day number: "june
    // 2025" said on 20 May is 6/20. A day the month lacks runs on, so "june 31" is 7/1 and
    // "february 29" is 3/1 in 2025 but itself in 2024. "Before" a holiday is one day earlier:
    // Labor Day 2025 is 9/1, so the start is 8/31.
    const TimeCase cases[] = {
        { "remind me to buy milk", at(2025, 6, 10, 14, 20), "6/10/2025 4:20:00 pm" },
        { "remind me to buy milk", at(2025, 6, 10, 23, 50, "America/New_York"),
            "6/10/2025 11:53:00 pm" },
        { "remind me to buy milk", at(2025, 6, 10, 23, 57), "6/10/2025 11:57:00 pm" },
        { "remind me to buy milk", at(2025, 6, 10, 22, 10), "6/10/2025 11:10:00 pm" },
        { "remind me to buy milk", at(2025, 6, 10, 9, 5), "6/10/2025 11:05:00 am" },
        // Two hours on the clock across the spring-forward gap.
        { "remind me to buy milk", at(2025, 3, 9, 0, 30, "America/New_York"),
            "3/9/2025 3:30:00 am" },
        { "meeting at 5", at(2025, 6, 10, 14, 0), "6/10/2025 5 pm" },
        { "meeting at 5", at(2025, 6, 10, 18, 0), "6/10/2025 5 pm" },
        { "meeting at 5", at(2025, 6, 10, 18, 1), "6/11/2025 5 pm" },
        { "meeting at 5", at(2025, 6, 30, 18, 1, "America/New_York"), "7/1/2025 5 pm" },
        { "meeting at 7", at(2025, 6, 10, 8, 0), "6/10/2025 7 pm" },
        { "meeting at 1", at(2025, 6, 10, 8, 0), "6/11/2025 1 am" },
        { "meeting at 9:30", at(2025, 6, 10, 9, 45), "6/10/2025 9:30 pm" },
        { "meeting at 5:30", at(2025, 6, 10, 17, 40), "6/11/2025 5:30 am" },
        { "meeting at 5 pm", at(2025, 6, 10, 17, 30), "6/11/2025 5 pm" },
        { "meeting at 5:30 pm", at(2025, 6, 10, 17, 20), "6/10/2025 5:30 pm" },
        { "meeting at 5:30 pm", at(2025, 6, 10, 17, 45), "6/11/2025 5:30 pm" },
        { "meeting at 5:30pm", at(2025, 12, 31, 17, 45), "1/1/2026 5:30 pm" },
        { "meeting at 17:30", at(2025, 6, 10, 9, 0), "6/10/2025 5:30 pm" },
        { "meeting at 10.15 am", at(2025, 6, 10, 9, 0), "6/10/2025 10:15 am" },
        { "meeting monday at 5 pm", at(2025, 6, 9, 18, 0), "6/16/2025 5 pm" },
        { "meeting monday at 5 pm", at(2025, 6, 9, 10, 0), "6/9/2025 5 pm" },
        { "meeting friday at 9 am", at(2025, 6, 11, 10, 0), "6/13/2025 9" },
        { "meeting from 5 pm to 7 pm", at(2025, 6, 10, 10, 0), "6/10/2025 5 pm" },
        { "lunch at 12 noon", at(2025, 6, 10, 10, 0), "6/10/2025 12 pm" },
        { "remind me at midnight", at(2025, 6, 10, 10, 0), "6/10/2025 11:59:59 pm" },
        { "remind me to pay rent tonight", at(2025, 6, 10, 10, 0), "6/10/2025 09:00:00 pm" },
        { "call mom in the morning", at(2025, 6, 10, 7, 0), "6/10/2025 09:00:00 am" },
        { "meeting today at 9 am", at(2025, 6, 10, 10, 0), "6/10/2025 9" },
        { "remind me about the christmas party", at(2025, 12, 26, 10, 0),
            "12/25/2026 12:00:00 pm" },
        { "remind me about the christmas party", at(2025, 6, 10, 10, 0), "12/25/2025 12:00:00 pm" },
        { "gift before christmas", at(2025, 6, 10, 10, 0), "12/24/2025 12:00:00 pm" },
        { "december 20 christmas party", at(2025, 6, 10, 10, 0), "12/20/2025 12:00:00 pm" },
        { "thanksgiving dinner", at(2025, 6, 10, 10, 0), "11/27/2025 12:00:00 pm" },
        { "dinner before thanksgiving", at(2025, 6, 10, 10, 0), "11/26/2025 12:00:00 pm" },
        { "meeting on labor day", at(2025, 6, 10, 10, 0), "9/1/2025 12:00:00 pm" },
        { "meeting before labor day", at(2025, 6, 10, 10, 0), "8/31/2025 12:00:00 pm" },
        { "meeting first weekend of june", at(2025, 5, 14, 10, 0), "6/7/2025 12:00:00 pm" },
        { "meeting last weekend of june", at(2025, 5, 14, 10, 0), "6/28/2025 12:00:00 pm" },
        { "meeting march 3rd", at(2025, 6, 10, 10, 0), "3/3/2026 12:00:00 pm" },
        { "meeting march 3rd 2030", at(2025, 6, 10, 10, 0), "3/3/2030 12:00:00 pm" },
        { "meeting march 3rd 2050", at(2025, 6, 10, 10, 0), "3/3/2026 12:00:00 pm" },
        { "meeting june 5", at(2025, 6, 10, 14, 0), "6/5/2026 4:00:00 pm" },
        { "meeting june 31", at(2025, 5, 10, 14, 0), "7/1/2025 4:00:00 pm" },
        { "meeting february 29", at(2024, 1, 10, 14, 0, "America/New_York"),
            "2/29/2024 4:00:00 pm" },
        { "meeting february 29", at(2025, 1, 10, 14, 0), "3/1/2025 4:00:00 pm" },
        { "meeting june 2025 at 5 pm", at(2025, 5, 20, 10, 0), "6/20/2025 5 pm" },
        { "meeting in summer", at(2025, 8, 12, 10, 0), "6/12/2026 12:00:00 pm" },
        { "meeting day after tomorrow at 10 am", at(2025, 6, 10, 10, 0), "6/12/2025 10" },
    };
    for (const TimeCase &c : cases) {
        // Phrase, clock time and zone are all traced, because "meeting at 5" and others are
        // repeated with different clocks.
        SCOPED_TRACE(std::string(c.phrase) + " at "
            + QDateTime(c.when.date, c.when.time).toString(Qt::ISODate).toStdString() + " "
            + c.when.zone);
        const VoicePhraseParser p = parse(QString::fromLatin1(c.phrase), c.when);
        EXPECT_EQ(p.apptDateTime, QString::fromLatin1(c.dateTime));
    }
}

TEST(VoicePhraseParserTest, SpokenRangeGivesStartAndEnd)
{
    const When morning { "Asia/Kolkata", QDate(2025, 6, 10), QTime(10, 0) };
    VoicePhraseParser p = parse(QStringLiteral("meeting from 5 pm to 7 pm"), morning);
    // The start keeps the spoken form "5", while the end is filled out to "7:00:00".
    EXPECT_EQ(p.apptStartTime, QStringLiteral("5"));
    EXPECT_EQ(p.ttStart, QStringLiteral("pm"));
    EXPECT_EQ(p.apptEndTime, QStringLiteral("7:00:00"));
    EXPECT_EQ(p.ttEnd, QStringLiteral("pm"));
    EXPECT_EQ(p.apptEndDateTime, QStringLiteral("6/10/2025 7:00:00 pm"));

    // Two times without "from" and "to" make no range: the first is the start and the end stays
    // empty.
    p = parse(QStringLiteral("meeting at 5 pm with john at 6 pm"), morning);
    EXPECT_EQ(p.apptStartTime, QStringLiteral("5"));
    EXPECT_EQ(p.apptEndTime, QString());

    // No meridiem: no range and no start of its own.
    p = parse(QStringLiteral("meeting from 5 to 7"), morning);
    EXPECT_EQ(p.apptStartTime, QStringLiteral("12:00:00"));
    EXPECT_EQ(p.apptEndTime, QString());

    // The number goes together with the word "noon", so no stray 12 is left in the title.
    p = parse(QStringLiteral("lunch at 12 noon"), morning);
    EXPECT_EQ(p.strTempInput.simplified(), QStringLiteral("lunch at"));
}

TEST(VoicePhraseParserTest, NamedDaysMakeAWeeklyItem)
{
    // From a Sunday the three named days all lie in the coming days: the start is Monday 6/9 and
    // the end is the last named day, Friday 6/13.
    const When sunday { "Asia/Kolkata", QDate(2025, 6, 8), QTime(10, 0) };
    const VoicePhraseParser p
        = parse(QStringLiteral("meeting monday wednesday and friday at 6 pm"), sunday);
    EXPECT_TRUE(p.isEveryWeek);
    EXPECT_EQ(p.strSelectedRecurrenceOption, QStringLiteral("Weekly"));
    EXPECT_EQ(p.strSelectedWeekDays, QStringLiteral("1,3,5"));
    // Holds only the first of the named days; the whole set is in strSelectedWeekDays.
    EXPECT_EQ(p.strWeekDay, QStringLiteral("Monday"));
    EXPECT_EQ(p.strUntilDate, QStringLiteral("6/13/2025"));
    EXPECT_EQ(p.apptDateTime, QStringLiteral("6/9/2025 6"));
}

struct ReplyCase
{
    const char *phrase;
    When when;
    // Chooses the noun of the reply: "Appointments" and "Reminders" lose their last letter there,
    // "Tasks" keeps it.
    const char *kind;
    // Compared without trimming, so the space at the end of "at 4:20 pm " is part of what is
    // expected.
    const char *reply;
    const char *flags;
    const char *until;
};

TEST(VoicePhraseParserTest, RepliesNameDatesTimesAndRepeats)
{
    // At 14:20 a phrase without a time starts two hours later, hence the 4:20 pm in these replies.
    const When tue { "Asia/Kolkata", QDate(2025, 6, 10), QTime(14, 20) };
    // At 10:00 the default start is noon, written "12:00 pm", "12:00:00 pm" or plain "12:00:00"
    // depending on the sentence.
    const When wed { "America/New_York", QDate(2019, 3, 6), QTime(10, 0) };
    // The wording follows the form of the phrase, so rows that look alike are separate cases. Near
    // days are called "today" and "tomorrow", and later ones are mostly spelled out as "June 12
    // 2025", but "take pills till friday" and "swim today and friday" expect the numeric form. The
    // flags can differ as well: "today and tomorrow" gives Day and Week, "tomorrow and day after
    // tomorrow" only Day.
    const ReplyCase cases[] = {
        { "remind me to buy milk", tue, "Reminders",
            "Reminder is created for you on today at 4:20 pm ", "", "" },
        { "meeting today and tomorrow at 9 am", tue, "Appointments",
            "Appointment is created for today 9 am and tomorrow", "Day,Week", "6/11/2025" },
        { "meeting today and day after tomorrow", tue, "Appointments",
            "Appointment is created for today 4:20 pm and June 12 2025", "Week", "6/12/2025" },
        { "meeting tomorrow and day after tomorrow", tue, "Appointments",
            "Appointment is created for tomorrow 4:20 pm till June 12 2025 This is every day event",
            "Day", "6/12/2025" },
        { "call john tomorrow at 9 am", tue, "Tasks",
            "Tasks is created for you on tomorrow at 9 am ", "", "" },
        { "call john today at 5 pm", tue, "Reminders",
            "Reminder is created for you on today at 5 pm ", "", "" },
        { "gym every monday at 6 pm", tue, "Appointments",
            "Appointment is created for you on June 16 2025 at 6 pm . This is every week event",
            "Week", "" },
        { "water plants every 3 days", tue, "Reminders",
            "Reminder is created for you on today at 4:20 pm . This event is repeated every 3 days",
            "XDays", "" },
        { "meeting every alternate friday at 9 am", tue, "Appointments",
            "Appointment is created for you on June 13 2025 at 9 am . This event is repeated "
            "every alternate "
            "Friday",
            "AltDayOfWeek", "" },
        { "take pills till friday", wed, "Reminders",
            "Reminder is created for today 12:00:00 till 3/8/2019", "Day", "3/8/2019" },
        { "gym from monday till friday", wed, "Appointments",
            "Appointment is created for you on March 11 2019 12:00 pm till March 15 2019", "Day",
            "3/15/2019" },
        { "stretch till june", wed, "Reminders",
            "Reminder is created from today 12:00 pm till June 30 2019. This is every day event",
            "Day", "6/30/2019" },
        { "yoga next week till 20th", wed, "Appointments",
            "Appointment is created for you on March 13 2019 12:00:00 pm till March 20 2019. This "
            "is every day "
            "event",
            "Day", "3/20/2019" },
        // Three places after "next" a month word names the month of the week count.
        { "yoga next week till june", wed, "Appointments",
            "Appointment is created for you on June 7 2019 12:00:00 pm till June 30 2019. This is "
            "every day event",
            "Day", "6/30/2019" },
        { "swim today till friday", tue, "Reminders",
            "Reminder is created from today 4:20 pm till June 13 2025", "Day", "6/13/2025" },
        // The short sentence is made before the named days turn the item weekly.
        { "swim today and friday", tue, "Reminders",
            "Reminder is created for you on today and 6/13/2025 at 4:20 pm ", "Week", "6/13/2025" },
        { "gym still open", wed, "Appointments", "Appointment is created from today 12:00 pm", "",
            "" },
        { "for the next 3 days run", wed, "Reminders",
            "Reminder is created for you on today at 12:00 pm  till March 9 2019. This is every "
            "day event",
            "Day", "3/9/2019" },
    };
    for (const ReplyCase &c : cases) {
        SCOPED_TRACE(c.phrase);
        const VoicePhraseParser p
            = parse(QString::fromLatin1(c.phrase), c.when, QString::fromLatin1(c.kind));
        EXPECT_EQ(p.strResult, QString::fromLatin1(c.reply));
        EXPECT_EQ(flags(p), QString::fromLatin1(c.flags));
        EXPECT_EQ(p.strUntilDate, QString::fromLatin1(c.until));
    }
}

// ---- what may not come out --------------------------------------------------

TEST(VoicePhraseParserTest, NoStartIsEverAnInvalidTimeOfDay)
{
    // At 10:00 the default start is 12:00:00 pm, which is what shows up when a spoken time is
    // rejected.
    const When morning { "Asia/Kolkata", QDate(2025, 6, 10), QTime(10, 0) };
    struct Case
    {
        const char *phrase;
        // "06:00:00" comes from "in the evening", which still counts after 30 pm is rejected. In
        // the range row the good start "5" stays and only the end, 31 pm, is dropped.
        const char *start;
        const char *meridiem;
    };
    // 30 pm reads as hour 42, 5:99 has no such minute, 5:30:99 no such
    // second: the default start holds.
    const Case cases[] = {
        { "meeting at 30 pm", "12:00:00", "pm" },
        { "meeting at 5:99", "12:00:00", "pm" },
        { "meeting at 99", "12:00:00", "pm" },
        { "meeting at 5:30:99", "12:00:00", "pm" },
        { "meeting at 30 pm in the evening", "06:00:00", "pm" },
        { "meeting from 5 pm to 31 pm", "5", "pm" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phrase);
        const VoicePhraseParser p = parse(QString::fromLatin1(c.phrase), morning);
        EXPECT_EQ(p.apptStartTime, QString::fromLatin1(c.start));
        EXPECT_EQ(p.ttStart, QString::fromLatin1(c.meridiem));
        // Ties the combined text to its parts: the date, the start and the meridiem, with single
        // spaces between.
        EXPECT_EQ(p.apptDateTime,
            QStringLiteral("6/10/2025 ") + QString::fromLatin1(c.start) + QStringLiteral(" ")
                + QString::fromLatin1(c.meridiem));
        EXPECT_EQ(p.apptEndTime, QString());
        // Read as the save reads it: hours, minutes and seconds at ":", a
        // missing piece 0 ("5" is 5:00:00).
        const QStringList hms = p.apptDateTime.section(QLatin1Char(' '), 1, 1).split(u':');
        int v[3] = { 0, 0, 0 };
        // A fourth piece would be written past the end of v, so the number of pieces is checked
        // before the loop.
        bool readable = hms.size() <= 3;
        // toInt clears readable when a piece is no number, which also ends the loop and fails the
        // check below.
        for (qsizetype i = 0; readable && i < hms.size(); ++i)
            v[i] = hms[i].toInt(&readable);
        // This format reads months and days without leading zeros; text that does not fit gives an
        // invalid date, which the next check catches.
        const QDate day = QDate::fromString(
            p.apptDateTime.section(QLatin1Char(' '), 0, 0), QStringLiteral("M/d/yyyy"));
        EXPECT_TRUE(readable && day.isValid() && QTime(v[0], v[1], v[2]).isValid())
            << p.apptDateTime.toStdString();
    }
}

TEST(VoicePhraseParserTest, CountsNeitherOverflowNorPassTheLastDate)
{
    const When wed = kWedKolkata;
    struct Case
    {
        const char *phrase;
        // Only the count after "every": 0 is raised to 1 and a number too big for int is held at
        // INT_MAX. Counts after "next" or "till" do not land here, hence the 1 in those rows.
        int num;
        const char *until;
    };
    // 2019 + 7980 = 9999 is the last year that still fits and gives 3/6/9999; with 7981 the end is
    // held at 12/31/9999. The other large counts reach the same limit through days, weeks,
    // fortnights, months and centuries, where multiplying in plain int could overflow before the
    // date is even built.
    const Case cases[] = {
        { "every 0 days", 1, "" },
        { "every 00 weeks", 1, "" },
        { "every 99999999999999999999 days", INT_MAX, "" },
        { "for the next 99999999999 days", 1, "12/31/9999" },
        { "for the next 2147483647 centuries", 1, "12/31/9999" },
        { "for the next 7980 years", 1, "3/6/9999" },
        { "for the next 7981 years", 1, "12/31/9999" },
        { "for the next 99999999 weeks of june", 1, "12/31/9999" },
        { "till next 99999999 fortnights", 1, "12/31/9999" },
        { "till next 2147483647 months", 1, "12/31/9999" },
        { "till 99999999999", 1, "12/31/9999" },
        { "till end of year 99999", 1, "12/31/9999" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phrase);
        const VoicePhraseParser p = parse(QString::fromLatin1(c.phrase), wed);
        EXPECT_EQ(p.num, c.num);
        EXPECT_EQ(p.strUntilDate, QString::fromLatin1(c.until));
        // A count at the limit may cap the end, but the item must still get a start.
        EXPECT_FALSE(p.apptDateTime.isEmpty());
    }
}

TEST(VoicePhraseParserTest, UntilNumberThatIsNoPlainNumberGivesNoDate)
{
    // A slash, colon or hyphen keeps the word from being read as a day or a count, so the end
    // stays empty. The Day flag is still on, as it is for "remind me till" with nothing after it.
    for (const char *phrase : { "swim till 6/15", "swim till 5:30", "swim till 12-30" }) {
        SCOPED_TRACE(phrase);
        const VoicePhraseParser p = parse(QString::fromLatin1(phrase), kWedKolkata);
        EXPECT_EQ(p.strUntilDate, QString());
        EXPECT_TRUE(p.isEveryDay);
    }
}

// ---- readers -----------------------------------------------------------------

TEST(VoicePhraseParserTest, GetDateReadsOrdinalsAndShortNumbers)
{
    // The result is text, and "0" means that no day was found. An ordinal needs the right suffix
    // and a day up to 31: "22nd" passes, "11st" and "32nd" do not. Plain digits are not held to
    // 31: "45" comes back as it is, "05" keeps its zero, and three digits give "0". "twenty" fails
    // because it is no ordinal, unlike "twentieth".
    const std::pair<const char *, const char *> cases[] = {
        { "first", "1" },
        { "twentieth", "20" },
        { "thirtieth", "30" },
        { "twenty", "0" },
        { "31st", "31" },
        { "5th", "5" },
        { "22nd", "22" },
        { "13th", "13" },
        { "11st", "0" },
        { "32nd", "0" },
        { "5", "5" },
        { "05", "05" },
        { "45", "45" },
        { "0", "0" },
        { "100", "0" },
        { "", "0" },
        { "-1", "0" },
        { "ab", "0" },
    };
    for (const auto &[word, day] : cases) {
        SCOPED_TRACE(word);
        EXPECT_EQ(VoicePhraseParser::getDate(QString::fromLatin1(word)), QString::fromLatin1(day));
    }
}

// checkMonth counts months from 1 and follows its own search order, not the order of the words: in
// "meet december then june" it finds june. Without a month word it returns the current month, 6,
// and leaves strMonthName empty.
TEST(VoicePhraseParserTest, MonthReadersKeepTheirTablesOrder)
{
    ScopedClock clock(
        QDateTime(QDate(2025, 6, 27), QTime(10, 0), QTimeZone("Asia/Kolkata")), "Asia/Kolkata");
    struct Case
    {
        const char *text;
        int month;
        const char *word;
        // Compared with its spaces: the month word is replaced by one space, so three remain
        // between "i" and "call". "christmas" and "weekend" give a month too but stay in the
        // title.
        const char *title;
    };
    const Case cases[] = {
        { "remind me that i may call", 5, "may", "remind me that i   call" },
        { "meet december then june", 6, "june", "meet december then  " },
        { "sept review", 9, "sept", "  review" },
        { "christmas party", 12, "december", "christmas party" },
        { "party weekend", 6, "June", "party weekend" },
        { "tea at noon", 6, "", "tea at noon" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        VoicePhraseParser p;
        p.strTempInput = QString::fromLatin1(c.text);
        // The argument is the parser's own field, and the month word is cut from that field during
        // the call, so the title is checked only afterwards.
        EXPECT_EQ(p.checkMonth(p.strTempInput), c.month);
        EXPECT_EQ(p.strMonthName, QString::fromLatin1(c.word));
        EXPECT_EQ(p.strTempInput, QString::fromLatin1(c.title));
    }

    VoicePhraseParser p;
    // This reader counts months from 0, so "sept" is 8 here but 9 in checkMonth, and -1 means no
    // month. The last number is the holiday's day: 25 for christmas, 4 for independence.
    // Thanksgiving and Labor Day move from year to year and give -1 and -2, which are no days of a
    // month.
    const std::tuple<const char *, int, int> words[] = {
        { "sep", 8, 0 },
        { "Sept", 8, 0 },
        { "christmas", 11, 25 },
        { "independence", 6, 4 },
        { "thanksgiving", 10, -1 },
        { "labor", 8, -2 },
        { "rainy", 8, 0 },
        { "weekend", 5, 0 },
        { "mondays", -1, 0 },
    };
    for (const auto &[w, month, holiday] : words) {
        SCOPED_TRACE(w);
        // Cleared before the call so that the value of the word before cannot be taken for this
        // word's.
        p.impDt = 0;
        EXPECT_EQ(p.checkMonthWithMonthName(QString::fromLatin1(w)), month);
        EXPECT_EQ(p.impDt, holiday);
    }
    // ScopedClock puts the real clock back, so this comes last.
    {
        // On a Saturday "weekend" is that Saturday, as the week's end is.
        ScopedClock saturday(
            QDateTime(QDate(2025, 5, 31), QTime(10, 0), QTimeZone("Asia/Kolkata")), "Asia/Kolkata");
        // May is 4 counted from 0 here and 5 counted from 1 in checkMonth below. Moving on to the
        // following Saturday, 7 June, would give 5 and 6.
        EXPECT_EQ(p.checkMonthWithMonthName(QStringLiteral("weekend")), 4);
        p.strTempInput = QStringLiteral("hike weekend");
        EXPECT_EQ(p.checkMonth(p.strTempInput), 5);
        EXPECT_EQ(p.strMonthName, QStringLiteral("May"));
    }
}

TEST(VoicePhraseParserTest, YearAndWeekdayReaders)
{
    ScopedClock clock(QDateTime(QDate(2025, 6, 14), QTime(10, 0), QTimeZone("America/New_York")),
        "America/New_York");
    VoicePhraseParser p;
    // 2049 is still taken and 2050 is not; a year outside the range falls back to the current one,
    // 2025. The first such number decides, so "2020 and 2030" does not go on to 2030.
    const std::pair<const char *, int> years[] = {
        { "trip 2049", 2049 },
        { "trip 2050", 2025 },
        { "trip 2024", 2025 },
        { "2020 and 2030", 2025 },
        { "trip 2031th", 2031 },
        { "no year", 2025 },
    };
    for (const auto &[text, year] : years) {
        SCOPED_TRACE(text);
        // checkYear takes no argument and reads the phrase as split words from Dcln, so the test
        // fills that field itself.
        p.Dcln = QString::fromLatin1(text).split(QLatin1Char(' '));
        EXPECT_EQ(p.checkYear(), year);
    }
    p.Dcln = QStringList { QStringLiteral("2030") };
    // Once an until date is set, the 2030 among the words is no longer taken as the year.
    p.strUntilDate = QStringLiteral("7/1/2025");
    EXPECT_EQ(p.checkYear(), 2025);

    // Sunday is 0 and -1 means that no weekday was found. The order of the words does not decide:
    // "friday and sunday" gives Sunday. The texts have a space at both ends, so short names such
    // as "thu" stand between spaces.
    const std::pair<const char *, int> phrases[] = {
        { " meet friday and sunday ", 0 },
        { " thu call ", 4 },
        { " gym mondays ", 1 },
        { " thurs call ", -1 },
        { " tues call ", -1 },
        { " nothing ", -1 },
    };
    for (const auto &[text, day] : phrases) {
        SCOPED_TRACE(text);
        // targetDate reads the whole phrase from this field, while targetDateInput below is handed
        // a single word.
        p.strInput = QString::fromLatin1(text);
        EXPECT_EQ(p.targetDate(), day);
    }
    // 14 June 2025 is a Saturday.
    const std::pair<const char *, int> words[] = {
        { "tues", 2 },
        { "thu", 4 },
        { "thurs", -1 },
        { "today", 6 },
        { "tomorrow", 0 },
        { "sat", 6 },
    };
    // The two weekday readers know different short forms: this one accepts "tues", which
    // targetDate does not, and "thurs" fails in both. It also works out "today" and "tomorrow"
    // from the clock, here 6 for Saturday and 0 for Sunday.
    for (const auto &[w, day] : words) {
        SCOPED_TRACE(w);
        EXPECT_EQ(p.targetDateInput(QString::fromLatin1(w)), day);
    }
}

TEST(VoicePhraseParserTest, CalendarHelpers)
{
    // A week ends on Saturday: a Saturday stays where it is, and Sunday 8 June goes six days on to
    // the 14th. From 29 December 2025 the end lies in the next year. The Saturday after 30
    // December 9999 would be 1 January 10000, so the result is held at 31 December.
    for (const auto &[from, to] : { std::pair { QDate(2025, 6, 14), QDate(2025, 6, 14) },
             std::pair { QDate(2025, 6, 8), QDate(2025, 6, 14) },
             std::pair { QDate(2025, 12, 29), QDate(2026, 1, 3) },
             std::pair { QDate(9999, 12, 30), QDate(9999, 12, 31) } }) {
        // The method changes its argument as well as returning the date, so it gets a copy and
        // both are checked.
        QDate d = from;
        EXPECT_EQ(VoicePhraseParser::gotoEndOfTheWeek(d), to);
        EXPECT_EQ(d, to);
    }
    // Months count from 0, so 1 is February and 11 is December. 1900 gives 28 days and 2000 gives
    // 29, because a century year is a leap year only when 400 divides it.
    const std::tuple<int, int, int> months[] = {
        { 2024, 1, 29 },
        { 2025, 1, 28 },
        { 1900, 1, 28 },
        { 2000, 1, 29 },
        { 2025, 11, 31 },
        { 2025, 3, 30 },
        { 9999, 11, 31 },
    };
    for (const auto &[year, month, days] : months)
        EXPECT_EQ(VoicePhraseParser::getNumberOfDays(year, month), days) << year << "/" << month;
}

} // namespace
