/*
 * Checks that ItemSearchCommand::SearchItemCommands claims sentences with the separate word
 * "search" and broadcasts the remaining words. Sentences naming the web or Google are refused
 * here, as they belong to the web search.
 */
#include "com/components/controls/command/voice/type/ItemSearchCommand.h"

#include "support/VoiceBusProbe.h"

#include <gtest/gtest.h>

namespace {

// One sentence with its expected answer. A null searchString also fits an answer of true: in test
// mode "search milk" is claimed but nothing is sent.
struct SearchCase
{
    const char *name;
    const char *sentence;
    bool execute;
    bool answer;
    const char *searchString = nullptr; // null: nothing is broadcast
};

void PrintTo(const SearchCase &c, std::ostream *os)
{
    *os << c.name << " \"" << c.sentence << "\" execute=" << c.execute;
}

class ItemSearchCommandCases : public VoiceCommandTest,
                               public ::testing::WithParamInterface<SearchCase>
{
};

TEST_P(ItemSearchCommandCases, AnswersAndBroadcastsTheSearchWords)
{
    const SearchCase &c = GetParam();
    VoiceBusProbe probe;
    EXPECT_EQ(ItemSearchCommand::SearchItemCommands(spoken(c.sentence), c.execute), c.answer);
    // Holds for every row, executed or not: this command leaves the item type alone.
    EXPECT_EQ(AppModel::getInstance().strItemType, kUnchanged);
    if (!c.searchString) {
        EXPECT_TRUE(probe.heard.isEmpty());
        return;
    }
    // ASSERT, because at(0) below needs an entry.
    ASSERT_EQ(probe.heard.size(), 1);
    EXPECT_EQ(probe.heard.at(0).type, VoiceCommandEvent::VOICE_COMMAND_SEARCH);
    const VoiceCommandSearch *search = probe.search();
    // Stops the test before the pointer is used if the payload is of another kind.
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->SearchType, "ITEM_SEARCH");
    // Only the word itself is cut out, so in "please search milk" the blanks on both sides remain
    // and two stand before "milk". Blanks at the ends are gone.
    EXPECT_EQ(search->SearchString, QString::fromUtf8(c.searchString));
    // To-do list and web searches travel on the same bus type, so Mode tells the receiver which
    // request this is.
    EXPECT_EQ(search->Mode, "ITEM_SEARCH_COMMAND");
    EXPECT_EQ(search->strToDoListName, "");
    EXPECT_EQ(search->strResult, "");
}

INSTANTIATE_TEST_SUITE_P(Sentences, ItemSearchCommandCases,
    ::testing::Values(
        // Only the word search goes; the rest of the sentence is searched.
        SearchCase { "search_for_pizza", "search for pizza", true, true, "for pizza" },
        SearchCase { "first_search_only", "please search milk and search bread", true, true,
            "please  milk and search bread" },
        SearchCase { "web_is_for_the_web_search", "search the web for pizza", true, false },
        SearchCase { "google_is_for_the_web_search", "search google for pizza", true, false },
        SearchCase { "search_must_stand_as_a_word", "research notes", true, false },
        SearchCase { "search_alone", "search", true, false },
        SearchCase { "test_mode", "search milk", false, true }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
