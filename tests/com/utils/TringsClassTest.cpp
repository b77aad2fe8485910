/*
 * Tests the keyword extraction and the character count of TringsClass. The text goes into
 * Activity; DecodeString splits it, lower-cases the words, drops stop words, plain numbers and
 * words over twenty visible characters, and returns the rest in order of first appearance. An
 * extractor keeps its keywords between calls, so the table test makes a fresh one for each row.
 * visibleLength is checked on its own because the length limit counts characters in the same way.
 */
#include "com/utils/TringsClass.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Joins copies of a piece end to end so that rows can sit exactly on the length limit; a count of
// 0 gives an empty string.
QString repeated(const QString &piece, int times)
{
    QString s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

const QString kAcute = QString::fromUtf8("e\u0301"); // e + combining acute
const QString kFlag = QString::fromUtf8("\U0001F1EF\U0001F1F5"); // two regional indicators
// Three emoji tied by two zero-width joiners: eight UTF-16 units, yet one character to a reader.
const QString kFamily = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");

struct ExtractCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char *name;
    QString text;
    // Compared as given with the lower-cased word: "The" here does not remove "the", while "plan"
    // does remove "Plan".
    QStringList stopWords;
    QStringList keywords;
};

class Keywords : public ::testing::TestWithParam<ExtractCase>
{
};

TEST_P(Keywords, Extracted)
{
    const ExtractCase &c = GetParam();
    TringsClass extractor;
    // The text is not an argument: DecodeString reads it from this field, so it must be set before
    // the call.
    extractor.Activity = c.text;
    EXPECT_EQ(extractor.DecodeString(c.stopWords), c.keywords);
}

const QStringList kStop = { "the", "of", "a", "to" };

// The length rows come in pairs around the limit: 20 letters stay, 21 are dropped whole, not cut
// short. Twenty flags are 80 UTF-16 units and still stay, so a limit on QString::size() would fail
// here. The joined emoji row is "trip" plus 16 families, 4 + 16 = 20. In "4×4 truck" the sign
// splits the text and both halves fall away as plain numbers.
INSTANTIATE_TEST_SUITE_P(Texts, Keywords,
    ::testing::Values(ExtractCase { "empty", "", kStop, {} },
        ExtractCase { "only_stop_words_punctuation_numbers", "The, 42 !!! of -- 7.5 a", kStop, {} },
        ExtractCase { "first_appearance_order", "pick up the kids, then pick groceries", kStop,
            { "pick", "up", "kids", "then", "groceries" } },
        ExtractCase { "one_keyword_in_any_case", "Meeting MEETING meeting", kStop, { "meeting" } },
        ExtractCase {
            "hyphen_and_apostrophe_split", "e-mail don't", {}, { "e", "mail", "don", "t" } },
        ExtractCase { "numbers_alone_dropped", "Buy 2 apples", kStop, { "buy", "apples" } },
        ExtractCase { "words_with_digits_stay", "2nd floor, room 101b", kStop,
            { "2nd", "floor", "room", "101b" } },
        ExtractCase { "grouped_number_dropped", "pay 1,000 now", kStop, { "pay", "now" } },
        ExtractCase { "twenty_letters_stay", QString(20, u'x'), {}, { QString(20, u'x') } },
        ExtractCase { "twenty_one_letters_dropped", "ok " + QString(21, u'x'), {}, { "ok" } },
        ExtractCase { "accented_word_whole", QString::fromUtf8("Café Crème"), {},
            { QString::fromUtf8("café"), QString::fromUtf8("crème") } },
        ExtractCase { "latin1_capitals_lower_cased", QString::fromUtf8("ÉCOLE STRAßE"), {},
            { QString::fromUtf8("école"), QString::fromUtf8("straße") } },
        ExtractCase {
            "multiplication_sign_splits", QString::fromUtf8("4×4 truck"), {}, { "truck" } },
        ExtractCase { "latin1_symbols_split", QString::fromUtf8("price£tag ¿qué?"), {},
            { "price", "tag", QString::fromUtf8("qué") } },
        ExtractCase { "other_scripts_stay", QString::fromUtf8("東京 タワー Привет"), {},
            { QString::fromUtf8("東京"), QString::fromUtf8("タワー"),
                QString::fromUtf8("привет") } },
        ExtractCase { "tab_does_not_split", "call\tmom", {}, { "call\tmom" } },
        ExtractCase {
            "carriage_return_splits", "buy milk\rcall mom", {}, { "buy", "milk", "call", "mom" } },
        ExtractCase {
            "line_feed_splits", "buy milk\ncall mom", {}, { "buy", "milk", "call", "mom" } },
        ExtractCase { "paragraph_separator_splits", QString::fromUtf8("milk\u2029call"), {},
            { "milk", "call" } },
        ExtractCase { "stop_words_match_as_written", "The Plan", { "The", "plan" }, { "the" } },
        ExtractCase { "brackets_and_symbols_split", "[draft]{v2}|final_copy~x`y", {},
            { "draft", "v2", "final", "copy", "x", "y" } },
        ExtractCase { "web_address", "https://www.example.com/a-b?q=1", {},
            { "https", "www", "example", "com", "a", "b", "q" } },
        // Length counts characters as a reader sees them.
        ExtractCase {
            "twenty_accented_letters_stay", repeated(kAcute, 20), {}, { repeated(kAcute, 20) } },
        ExtractCase { "twenty_one_accented_letters_dropped", repeated(kAcute, 21), {}, {} },
        ExtractCase { "twenty_flags_stay", repeated(kFlag, 20), {}, { repeated(kFlag, 20) } },
        ExtractCase { "twenty_one_flags_dropped", repeated(kFlag, 21), {}, {} },
        ExtractCase { "joined_emoji_is_one_character", "trip" + repeated(kFamily, 16), {},
            { "trip" + repeated(kFamily, 16) } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TringsClass, LineBreaksInTheInputBecomeSpaces)
{
    TringsClass extractor;
    extractor.Activity = "Buy\rMilk\nnow";
    // The returned list is ignored because only the rewritten Activity matters here.
    extractor.DecodeString({});
    EXPECT_EQ(extractor.Activity, "Buy Milk now");
}

TEST(TringsClass, FurtherCallsAppendOnlyNewKeywords)
{
    TringsClass extractor;
    extractor.Activity = "dentist appointment";
    EXPECT_EQ(extractor.DecodeString({}), QStringList({ "dentist", "appointment" }));
    extractor.Activity = "Dentist at noon";
    // "Dentist" lower-cases to a known keyword and is not added again, "at" is a stop word, and
    // "noon" goes after the earlier two.
    EXPECT_EQ(extractor.DecodeString({ "at" }), QStringList({ "dentist", "appointment", "noon" }));
}

struct LengthCase
{
    const char *name;
    QString text;
    int length;
};

class VisibleLength : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P(VisibleLength, CountsWhatAReaderSees)
{
    EXPECT_EQ(TringsClass::visibleLength(GetParam().text), GetParam().length);
}

// Several code points can make one character: a thumb with a skin tone counts 1, three jamo form
// one syllable, and four regional indicators pair up into 2 flags.
INSTANTIATE_TEST_SUITE_P(Texts, VisibleLength,
    ::testing::Values(LengthCase { "empty", "", 0 }, LengthCase { "ascii", "meeting", 7 },
        LengthCase { "combining_marks", kAcute + QString::fromUtf8("a\u0308"), 2 },
        LengthCase { "emoji_outside_bmp", QString::fromUtf8("\U0001F600x"), 2 },
        LengthCase { "skin_tone", QString::fromUtf8("\U0001F44D\U0001F3FD"), 1 },
        LengthCase { "flags", kFlag + kFlag, 2 }, LengthCase { "zwj_family", kFamily, 1 },
        LengthCase { "hangul_jamo", QString::fromUtf8("\u1100\u1161\u11A8"), 1 }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
