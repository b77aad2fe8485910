#include "com/utils/EventUtils.h"

#include <gtest/gtest.h>

namespace {

struct TitleCase
{
    const char *name;
    const char *phrase;
    const char *title;
};

void PrintTo(const TitleCase &c, std::ostream *os)
{
    *os << c.name << " \"" << c.phrase << "\"";
}

class EventUtilsTitle : public ::testing::TestWithParam<TitleCase>
{
};

TEST_P(EventUtilsTitle, KeepsWhatIsNotCommandDateOrTime)
{
    EXPECT_EQ(EventUtils().GetTitle(QString::fromUtf8(GetParam().phrase)),
        QString::fromUtf8(GetParam().title));
}

INSTANTIATE_TEST_SUITE_P(Phrases, EventUtilsTitle,
    ::testing::Values(TitleCase { "remind_me_to", "remind me to buy milk", "buy milk" },
        // Digits become blanks; the ordinal ending and " on " go.
        TitleCase { "ordinal_date", "meeting with anna on 21st", "meeting with anna" },
        TitleCase { "clock_time", "dentist at 10 30", "dentist" },
        TitleCase { "weekday_and_morning", "yoga every monday at 7 am", "yoga" },
        TitleCase { "nothing_left", "create an event tomorrow", "" },
        // " set " acts before " set up ".
        TitleCase { "setup_becomes_set_up", "setup meeting with anna", "meeting with anna" },
        TitleCase { "set_up_loses_set_only", "set up meeting with anna", "up meeting with anna" },
        // Each word of the list goes once.
        TitleCase { "second_occurrence_stays", "every day every week", "every week" },
        TitleCase { "and_between_names", "lunch with anna and ben", "lunch with anna ben" },
        // The first "and" goes with the fillers, the second on its own,
        // leaving two blanks.
        TitleCase { "second_and", "call mom and dad and sister", "call mom dad  sister" },
        TitleCase { "second_for", "gift for mom for birthday", "gift mom  birthday" },
        TitleCase { "and_inside_a_word", "band practice and dinner", "band practice dinner" },
        TitleCase { "for_inside_a_word", "fortune telling for fun", "fortune telling fun" },
        // Adjacent twins: only the first goes.
        TitleCase { "the_the", "the the party", "the party" },
        // Runs of blanks shrink in one pass.
        TitleCase { "three_blanks", "buy   milk", "buy  milk" },
        TitleCase { "four_blanks", "buy    milk", "buy  milk" },
        // Only " of ", " on ", " at " and " the " ignore letter case.
        TitleCase { "upper_case_words_stay", "Remind ME to buy milk", "Remind ME buy milk" },
        TitleCase {
            "upper_case_of_on_at_the_go", "Party AT The Club AND Bar", "Party Club AND Bar" },
        TitleCase { "empty_phrase", "", "" }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
