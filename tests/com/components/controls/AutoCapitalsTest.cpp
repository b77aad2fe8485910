/*
 * Checks the rewriting of typed text so that sentences start with a capital, with one table of
 * cases for the text alone and another that also follows the caret. Each table feeds a single
 * parameterised test, so a new rule needs only a new row.
 */
#include "com/components/controls/AutoCapitals.h"

#include <gtest/gtest.h>

namespace {

struct CapitalsCase
{
    const char *name;
    QString typed;
    QString expected;
    QLocale::Language language = QLocale::English;
};

// GoogleTest prints a parameter through this operator when a case fails; without it the struct
// would be shown as raw bytes.
std::ostream &operator<<(std::ostream &os, const CapitalsCase &c)
{
    return os << c.name;
}

class AutoCapitalsTest : public testing::TestWithParam<CapitalsCase>
{
};

TEST_P(AutoCapitalsTest, RewritesTheWholeText)
{
    const CapitalsCase &c = GetParam();
    EXPECT_EQ(AutoCapitals::capitalised(c.typed, QLocale(c.language)), c.expected);
}

// One blank may stand between a mark and its letter: "hello. w" gets its capital, while "hello.
// w" does not. A blank at the very end is dropped after mark and letter, as in "x.y ", but kept
// after a mark, as in "abc. ". The names become test names, so they must be unique and free of
// blanks.
INSTANTIATE_TEST_SUITE_P(Cases, AutoCapitalsTest,
    testing::Values(CapitalsCase { "OneLetter", "a", "A" }, CapitalsCase { "Nothing", "", "" },
        CapitalsCase { "WordAfterFullStopAndSpace", "hello. w", "Hello. W" },
        CapitalsCase { "TwoSpacesLeaveItSmall", "hello.  w", "Hello.  w" },
        CapitalsCase { "LetterRightAfterAFullStop", "see site.com", "See site.Com" },
        CapitalsCase { "ShortEndLosesItsSpace", "x.y ", "X.Y" },
        CapitalsCase { "SpaceAfterSentenceStays", "abc. ", "Abc. " },
        CapitalsCase { "TwoFullStopsAtTheEndKeepTheSpace", "x.. ", "X.. " },
        CapitalsCase { "QuestionAndExclamation", "what? yes! ok", "What? Yes! Ok" },
        // The scan goes on after a pair: the "b" follows a pair, not a mark.
        CapitalsCase { "MarksPairUp", "a..b", "A..b" },
        CapitalsCase { "NewLine", "first\nsecond", "First\nSecond" },
        CapitalsCase { "CarriageReturnAndLineFeed", "one\r\ntwo", "One\r\nTwo" },
        CapitalsCase { "MarkBeforeALineBreak", "end.\nnext", "End.\nNext" },
        CapitalsCase { "BlankLineThenText", "a\n\nb", "A\n\nB" },
        CapitalsCase { "SharpSUpperCasesToTwoLetters", "ß", "SS" },
        CapitalsCase { "OutsideTheBasicPlane", "😀. ok", "😀. Ok" },
        CapitalsCase { "DigitsStay", "1. 2. x", "1. 2. X" },
        // Sentences take the language's own capitals; pairs the neutral ones.
        CapitalsCase { "LanguageCapitals", "istanbul. izmir", "İstanbul. İzmir", QLocale::Turkish },
        CapitalsCase { "PairsAreNeutral", "a.i", "A.I", QLocale::Turkish }),
    [](const auto &info) { return std::string(info.param.name); });

struct CaretCase
{
    const char *name;
    QString text;
    qsizetype caret;
    QString expected;
    qsizetype expectedCaret;
};

std::ostream &operator<<(std::ostream &os, const CaretCase &c)
{
    return os << c.name;
}

class AutoCapitalsCaretTest : public testing::TestWithParam<CaretCase>
{
};

TEST_P(AutoCapitalsCaretTest, TheCaretStaysWithTheCharacterItStoodBefore)
{
    const CaretCase &c = GetParam();
    const AutoCapitals::Result r = AutoCapitals::rewrite(c.text, c.caret, QLocale::English);
    EXPECT_EQ(r.text, c.expected);
    EXPECT_EQ(r.caret, c.expectedCaret);
}

// The caret shifts by the change in length before it: "x.y " loses a blank, so 4 becomes 3, and "ß
// x" gains a letter, so 3 becomes 4. A caret of 9 in a text of two letters ends at 2.
INSTANTIATE_TEST_SUITE_P(Cases, AutoCapitalsCaretTest,
    testing::Values(CaretCase { "AtTheEnd", "hello. w", 8, "Hello. W", 8 },
        CaretCase { "InTheMiddle", "abc. xdef", 6, "Abc. Xdef", 6 },
        CaretCase { "AtTheStart", "abc", 0, "Abc", 0 },
        CaretCase { "AfterARemovedSpace", "x.y ", 4, "X.Y", 3 },
        CaretCase { "AfterACapitalOfTwoLetters", "ß x", 3, "SS x", 4 },
        CaretCase { "OutOfRangeIsTheEnd", "ab", 9, "Ab", 2 }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
