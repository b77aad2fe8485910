/*
 * Runs the rules of ProfileFieldRules over tables of typed text, without widgets or a clock: the
 * current date and year are passed in. The check functions return a Verdict, in which an empty
 * notice goes with an accepted answer and inputs holds the text left in the fields. The edit
 * functions return a DateFix, a corrected date with an optional notice, so they repair where the
 * checks refuse. The split functions take a stored answer apart again.
 */
#include "com/components/popups/profile/ProfileFieldRules.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

namespace R = ProfileFieldRules;

// 1 March 2024, the day after a 29 February.
const QDate Today(2024, 3, 1);

// The three checks share one signature, so a row can hold the function to call beside its input.
// Blanks at both ends are cut before the text is judged, so a string of blanks is refused like an
// empty one. The name also loses its semicolons, but just in the answer: the input still shows
// "Ann;a ;Lee;" when the answer is "Anna Lee".
TEST(ProfileFieldRulesTest, OneLineFieldsAreTrimmedAndNeedText)
{
    struct Case
    {
        const char *what;
        R::Verdict (*check)(const QString &);
        QString typed;
        QString notice;
        QString answer;
        QString shown;
    };
    const Case cases[] = {
        { "name of blanks", R::checkName, "   \t ", R::NO_NAME, "", "" },
        { "name with blanks round and semicolons inside", R::checkName, "  Ann;a ;Lee; ", "",
            "Anna Lee", "Ann;a ;Lee;" },
        { "name longer than the typing limit passes whole", R::checkName,
            "Bartholomew Fitzwilliam-Smythe", "", "Bartholomew Fitzwilliam-Smythe",
            "Bartholomew Fitzwilliam-Smythe" },
        { "status keeps inner line breaks", R::checkStatus, "\n  Busy\n\nat work  \n", "",
            "Busy\n\nat work", "Busy\n\nat work" },
        { "empty status", R::checkStatus, " \n ", R::NO_STATUS, "", "" },
        { "location keeps its semicolons", R::checkLocation, " Oslo; Norway ", "", "Oslo; Norway",
            "Oslo; Norway" },
        { "empty location", R::checkLocation, "", R::NO_LOCATION, "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const R::Verdict v = c.check(c.typed);
        EXPECT_EQ(v.notice, c.notice);
        EXPECT_EQ(v.answer, c.answer);
        EXPECT_EQ(v.inputs, QStringList { c.shown });
    }
}

// An accepted pair is joined by " - ", the form splitPhone() takes apart. With both fields empty
// the code keeps its blank, because the missing number ends the check before the code is trimmed.
TEST(ProfileFieldRulesTest, PhoneChecksTheNumberThenTheCodeThenTheLength)
{
    struct Case
    {
        const char *what;
        QString code;
        QString number;
        QString notice;
        QString answer;
        QStringList shown; // code, number after the checks
    };
    const Case cases[] = {
        { "both empty: the number first", " ", "", R::NO_PHONE, "", { " ", "" } },
        { "no code", "  ", " 5551234 ", R::NO_ISD, "", { "", "5551234" } },
        { "five digits refused", "+47", "12345", R::SHORT_PHONE, "", { "+47", "12345" } },
        { "six digits pass, joined", " +47 ", " 123456", "", "+47 - 123456", { "+47", "123456" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const R::Verdict v = R::checkPhone(c.code, c.number);
        EXPECT_EQ(v.notice, c.notice);
        EXPECT_EQ(v.answer, c.answer);
        EXPECT_EQ(v.inputs, c.shown);
    }
}

// The phone is cut at hyphens and its pieces trimmed, so "+1 - 555-1234" gives "+1" and "555",
// with the third piece left out. Text with no hyphen lands wholly in the code.
TEST(ProfileFieldRulesTest, StoredPhoneAndDateComeApart)
{
    struct PhoneCase
    {
        QString stored;
        QString code;
        QString number;
    };
    const PhoneCase phones[] = {
        { "", "", "" },
        { "+47 - 123456", "+47", "123456" },
        { "5551234", "5551234", "" },
        { "+1 - 555-1234", "+1", "555" },
        { " - 987654", "", "987654" },
    };
    for (const PhoneCase &c : phones) {
        SCOPED_TRACE(c.stored.toStdString());
        const R::PhoneParts p = R::splitPhone(c.stored);
        EXPECT_EQ(p.code, c.code);
        EXPECT_EQ(p.number, c.number);
    }

    struct DateCase
    {
        QString stored;
        QString month;
        QString day;
        QString year;
    };
    // Pieces are trimmed but keep leading zeros, and a missing one stays empty. The last two rows
    // yield nothing: both contain the word date, in different letter case, and in the final row
    // that outweighs the slashes.
    const DateCase dates[] = {
        { "", "", "", "" },
        { "2/29/1996", "2", "29", "1996" },
        { " 07 / 4/ 1980 ", "07", "4", "1980" },
        { "12/25", "12", "25", "" },
        { "Add Date of Birth", "", "", "" },
        { "no DATE/1/2000", "", "", "" },
    };
    for (const DateCase &c : dates) {
        SCOPED_TRACE(c.stored.toStdString());
        const R::DateParts d = R::splitDate(c.stored);
        EXPECT_EQ(d.month, c.month);
        EXPECT_EQ(d.day, c.day);
        EXPECT_EQ(d.year, c.year);
    }
}

// Both ends of the accepted range are included: 1/1/1920 passes, and so does the day given as
// today. The length of the month is not tested here, which lets 4/31/2023 through as typed;
// holding the day to its month is the work of dayEdited() and monthEdited().
TEST(ProfileFieldRulesTest, DateChecksRunInOrderAgainstToday)
{
    struct Case
    {
        const char *what;
        // Braces fill month, day and year in that order, so { "1", "00", "1990" } is day 0 of
        // January.
        R::DateParts date;
        QString notice;
        QString answer;
    };
    const Case cases[] = {
        { "all empty: the day first", { "", "", "" }, R::NO_DAY, "" },
        { "day 0", { "1", "00", "1990" }, R::ZERO_DAY, "" },
        { "a day that is no number counts as 0", { "1", "x", "1990" }, R::ZERO_DAY, "" },
        { "month empty", { "", "5", "1990" }, R::NO_MONTH, "" },
        { "month 0", { "0", "5", "1990" }, R::ZERO_MONTH, "" },
        { "year empty", { "5", "5", "" }, R::NO_YEAR, "" },
        { "two-digit year", { "5", "5", "19" }, R::EARLY_YEAR, "" },
        { "1919", { "12", "31", "1919" }, R::EARLY_YEAR, "" },
        { "1920 passes", { "1", "1", "1920" }, "", "1/1/1920" },
        { "today passes", { "3", "1", "2024" }, "", "3/1/2024" },
        { "tomorrow", { "3", "2", "2024" }, R::FUTURE_DATE, "" },
        { "yesterday, 29 February", { "2", "29", "2024" }, "", "2/29/2024" },
        { "as typed, zeros kept and none added", { "03", "01", "2024" }, "", "03/01/2024" },
        { "a later year", { "1", "1", "2025" }, R::FUTURE_DATE, "" },
        { "a 31st April runs over into May", { "4", "31", "2023" }, "", "4/31/2023" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const R::Verdict v = R::checkDate(c.date, Today);
        EXPECT_EQ(v.notice, c.notice);
        EXPECT_EQ(v.answer, c.answer);
        // The outer parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the commas would split the list into further macro arguments.
        EXPECT_EQ(v.inputs, (QStringList { c.date.month, c.date.day, c.date.year }));
    }
    // The same date is refused the day before it and accepted on it.
    EXPECT_EQ(R::checkDate({ "3", "1", "2024" }, Today.addDays(-1)).notice, R::FUTURE_DATE);
}

// An empty year counts as 0, which the rule treats as a leap year, so 29 February stays possible
// until a year is typed.
TEST(ProfileFieldRulesTest, DayCapsFollowTheMonthAndTheYear)
{
    struct Case
    {
        int month;
        int year;
        // Empty for a month outside 1 to 12: there is no cap to apply, which is not the same as a
        // cap of 0.
        std::optional<int> cap;
    };
    const Case cases[] = {
        { 1, 2023, 31 },
        { 3, 2023, 31 },
        { 5, 2023, 31 },
        { 7, 2023, 31 },
        { 8, 2023, 31 },
        { 10, 2023, 31 },
        { 12, 2023, 31 },
        { 4, 2024, 30 },
        { 6, 2024, 30 },
        { 9, 2024, 30 },
        { 11, 2024, 30 },
        { 2, 2024, 29 },
        { 2, 2023, 28 },
        { 2, 1920, 29 },
        { 2, 0, 29 }, // an empty year
        { 0, 2023, std::nullopt },
        { 13, 2023, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.month << "/" << c.year);
        EXPECT_EQ(R::dayCap(c.month, c.year), c.cap);
    }
    EXPECT_EQ(R::dayCapNotice(31, 1), "Date cannot be greater than 31 in the month of JANUARY...");
    EXPECT_EQ(
        R::dayCapNotice(30, 11), "Date cannot be greater than 30 in the month of NOVEMBER...");
}

// Both functions return the whole date, as editing one input may change another. After a day edit
// an empty month is filled first and the cap follows from it: day 40 alone gives 01 and 31. After
// a month edit, 13 with day 40 gives 12 with the day still 40.
TEST(ProfileFieldRulesTest, EditingMonthOrDayHoldsTheDayToTheMonth)
{
    struct Case
    {
        const char *what;
        bool dayInput; // else the month input changed
        R::DateParts before;
        R::DateParts after;
        // Empty does not mean unchanged: filling the month with 01 and turning 2/29/1990 into the
        // 28th both happen without a notice, while 2/30/1990 gets one.
        QString notice;
    };
    const Case cases[] = {
        { "day above April's cap", true, { "4", "31", "1990" }, { "4", "30", "1990" },
            "Date cannot be greater than 30 in the month of APRIL..." },
        { "a day with no month fills it with 01", true, { "", "7", "" }, { "01", "7", "" }, "" },
        { "a day of 40 with no month", true, { "", "40", "" }, { "01", "31", "" },
            "Date cannot be greater than 31 in the month of JANUARY..." },
        { "31 February, empty year: the 29th", true, { "2", "31", "" }, { "2", "29", "" },
            "Date cannot be greater than 29 in the month of FEBRUARY..." },
        { "29 February of 1990 quietly the 28th", true, { "2", "29", "1990" },
            { "2", "28", "1990" }, "" },
        { "30 February of 1990", true, { "2", "30", "1990" }, { "2", "28", "1990" },
            "Date cannot be greater than 28 in the month of FEBRUARY..." },
        { "29 February of 1996 stays", true, { "2", "29", "1996" }, { "2", "29", "1996" }, "" },
        { "month over 12 becomes 12, no day cap", false, { "13", "40", "" }, { "12", "40", "" },
            R::MONTH_TOO_HIGH },
        { "month changed to June caps the 31st", false, { "6", "31", "2000" },
            { "6", "30", "2000" }, "Date cannot be greater than 30 in the month of JUNE..." },
        { "month 0 applies no cap", false, { "0", "45", "2000" }, { "0", "45", "2000" }, "" },
        { "an empty month keeps it empty", false, { "", "45", "" }, { "", "45", "" }, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const R::DateFix fix = c.dayInput ? R::dayEdited(c.before) : R::monthEdited(c.before);
        EXPECT_EQ(fix.date.month, c.after.month);
        EXPECT_EQ(fix.date.day, c.after.day);
        EXPECT_EQ(fix.date.year, c.after.year);
        EXPECT_EQ(fix.notice, c.notice);
    }
}

// The upper limit works at any length, but the lower one and the February correction wait for four
// digits, since typing 1990 passes through 1, 19 and 199. The year is corrected before February is
// looked at: 2/29/1919 becomes 1920, a leap year, so the 29th stays and the notice is about the
// year.
TEST(ProfileFieldRulesTest, EditingTheYearKeepsItWithin1920AndNow)
{
    struct Case
    {
        const char *what;
        R::DateParts before;
        R::DateParts after;
        QString notice;
    };
    const Case cases[] = {
        { "after this year, even while short", { "1", "1", "20250" }, { "1", "1", "2024" },
            R::YEAR_AFTER_NOW },
        { "a 5 typed first passes", { "1", "1", "5" }, { "1", "1", "5" }, "" },
        { "three digits pass", { "1", "1", "191" }, { "1", "1", "191" }, "" },
        { "this year passes", { "1", "1", "2024" }, { "1", "1", "2024" }, "" },
        { "next year", { "1", "1", "2025" }, { "1", "1", "2024" }, R::YEAR_AFTER_NOW },
        { "1919 becomes 1920", { "1", "1", "1919" }, { "1", "1", "1920" }, R::YEAR_BEFORE_1920 },
        { "1920 stays", { "1", "1", "1920" }, { "1", "1", "1920" }, "" },
        { "29 February in 1990 becomes the 28th", { "2", "29", "1990" }, { "2", "28", "1990" },
            R::FEBRUARY_28 },
        { "29 February in 1992 stays", { "2", "29", "1992" }, { "2", "29", "1992" }, "" },
        { "29 February with 1919: 1920 is divisible", { "2", "29", "1919" }, { "2", "29", "1920" },
            R::YEAR_BEFORE_1920 },
        { "29 February while the year is short", { "2", "29", "199" }, { "2", "29", "199" }, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const R::DateFix fix = R::yearEdited(c.before, 2024);
        EXPECT_EQ(fix.date.month, c.after.month);
        EXPECT_EQ(fix.date.day, c.after.day);
        EXPECT_EQ(fix.date.year, c.after.year);
        EXPECT_EQ(fix.notice, c.notice);
    }
}

// Text is a number as a whole or not at all: "4x" gives 0, not 4.
TEST(ProfileFieldRulesTest, NumbersAndFraming)
{
    EXPECT_EQ(R::wholeNumber(" 42 "), 42);
    EXPECT_EQ(R::wholeNumber("4x"), 0);
    EXPECT_EQ(R::wholeNumber(""), 0);
    EXPECT_EQ(R::framed("Please enter a name..."), "\nPlease enter a name...\n");
}

} // namespace
