/*
 * Checks, phrase by phrase, how SpokenNumbers::written turns number words in heard text into
 * digits and which words it leaves as they are. Each row of the table holds an input and the exact
 * output wanted, and the one parameterised body runs once per row. A new rule is therefore covered
 * by adding a row, with no new test code.
 */
#include "speech/SpokenNumbers.h"

#include <gtest/gtest.h>

namespace {

struct WrittenCase
{
    // Reaches the output only through PrintTo: the suite is instantiated without a name generator,
    // so gtest numbers the tests.
    const char *name;
    const char *heard;
    const char *written;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of WrittenCase;
// without it a failure would show the struct as raw bytes.
void PrintTo(const WrittenCase &c, std::ostream *os)
{
    *os << c.name;
}

class SpokenNumbersWritten : public ::testing::TestWithParam<WrittenCase>
{
};

TEST_P(SpokenNumbersWritten, AsAPhoneWritesThem)
{
    const WrittenCase &c = GetParam();
    // Both strings are decoded as Latin-1, one character per byte, so a UTF-8 literal beyond ASCII
    // would come apart here.
    EXPECT_EQ(SpokenNumbers::written(QString::fromLatin1(c.heard)), QString::fromLatin1(c.written));
}

// Several rows work as contrasts: "seven thirty" becomes 7:30 after "at" but 7 30 before "packs",
// and "one" stays a word in "no one" but becomes 1 after "every".
INSTANTIATE_TEST_SUITE_P(Phrases, SpokenNumbersWritten,
    ::testing::Values(
        // Hours with a meridiem or after "at".
        WrittenCase { "HourAm", "remind me to call mom tomorrow at seven am",
            "remind me to call mom tomorrow at 7 am" },
        WrittenCase { "HourDottedPm", "meeting at five p.m.", "meeting at 5 p.m." },
        WrittenCase { "HourAfterAt", "meeting at eleven", "meeting at 11" },
        WrittenCase { "OneOClock", "lunch at one o'clock", "lunch at 1 o'clock" },
        // Hours with minutes.
        WrittenCase { "HourMinutes", "meeting at seven thirty", "meeting at 7:30" },
        WrittenCase {
            "HourCompoundMinutes", "call john twelve forty five pm", "call john 12:45 pm" },
        WrittenCase { "HourOhMinutes", "alarm at six oh five am", "alarm at 6:05 am" },
        WrittenCase { "TwentyFourHour", "meeting at seventeen thirty", "meeting at 17:30" },
        WrittenCase { "Range", "meeting from five to seven pm", "meeting from 5 to 7 pm" },
        WrittenCase { "MinutesOutsideATime", "buy seven thirty packs", "buy 7 30 packs" },
        // Counts, days and years.
        WrittenCase {
            "Count", "water the plants every three days", "water the plants every 3 days" },
        WrittenCase { "Compound", "read twenty five pages", "read 25 pages" },
        WrittenCase { "Day", "dentist on june five", "dentist on june 5" },
        WrittenCase { "Year", "trip on march third twenty twenty six", "trip on march third 2026" },
        WrittenCase { "OldYear", "born in nineteen ninety", "born in 1990" },
        WrittenCase { "Hundreds", "three hundred five", "305" },
        WrittenCase { "Thousands", "two thousand twelve", "2012" },
        WrittenCase { "NumbersSideBySide", "seven seven", "7 7" },
        WrittenCase { "ZeroAlone", "zero two", "0 2" },
        // Words that only sound like numbers stay.
        WrittenCase { "LoneOne", "call the one i met", "call the one i met" },
        WrittenCase { "NoOne", "no one", "no one" },
        WrittenCase { "OneAfterEvery", "every one week", "every 1 week" },
        WrittenCase { "OrdinalsStay", "meeting on the fifth", "meeting on the fifth" },
        WrittenCase { "ScaleAlone", "a hundred thousand reasons", "a hundred thousand reasons" },
        WrittenCase { "AndEndsANumber", "call two and three", "call 2 and 3" },
        WrittenCase { "OhAlone", "oh no", "oh no" },
        WrittenCase { "NoNumber", "show me the map of paris", "show me the map of paris" },
        WrittenCase { "Empty", "", "" }));

} // namespace
