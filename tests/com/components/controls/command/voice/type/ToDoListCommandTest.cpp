#include "com/components/controls/command/voice/type/ToDoListCommand.h"

#include "support/VoiceBusProbe.h"

#include <gtest/gtest.h>

namespace {

// listName set: a list request; invalid: the text handed on for a web search.
struct ToDoCase
{
    const char *name;
    const char *text;
    // Takes precedence over invalid in the test, so a row sets one of the two or neither.
    const char *listName = nullptr;
    bool invalid = false;
};

void PrintTo(const ToDoCase &c, std::ostream *os)
{
    *os << c.name << " \"" << c.text << "\"";
}

class ToDoListCommandCases : public VoiceCommandTest, public ::testing::WithParamInterface<ToDoCase>
{
};

TEST_P(ToDoListCommandCases, BroadcastsWheneverItAnswers)
{
    const ToDoCase &c = GetParam();
    // Set up before the call, so that the broadcast finds a listener.
    VoiceBusProbe probe;
    const QString text = QString::fromUtf8(c.text);
    // Either outcome counts as claimed; a row with neither set expects false.
    EXPECT_EQ(ToDoListCommand::CheckToDoListCommand(text), c.listName || c.invalid);
    EXPECT_EQ(AppModel::getInstance().strItemType, kUnchanged);
    if (c.listName) {
        ASSERT_EQ(probe.heard.size(), 1);
        EXPECT_EQ(probe.heard.at(0).type, VoiceCommandEvent::VOICE_COMMAND_SEARCH);
        ASSERT_NE(probe.search(), nullptr);
        EXPECT_EQ(probe.search()->strToDoListName, QString::fromUtf8(c.listName));
        EXPECT_EQ(probe.search()->Mode, "TODOLIST_COMMAND_RESPONSE");
        // Left empty because the list name has its own field; an item search fills this one
        // instead.
        EXPECT_EQ(probe.search()->SearchString, "");
    } else if (c.invalid) {
        ASSERT_EQ(probe.heard.size(), 1);
        EXPECT_EQ(probe.heard.at(0).type, VoiceCommandEvent::VOICE_COMMAND_CONTEXT);
        const VoiceCommandContext *context = probe.context();
        ASSERT_NE(context, nullptr);
        // LookUpCommand sends the same Mode with an empty strInput, so the filled text is what
        // sets this case apart.
        EXPECT_EQ(context->strInput, text);
        EXPECT_EQ(context->Action, text);
        EXPECT_EQ(context->strMsg, "Error");
        EXPECT_EQ(context->Response, "Invalid Voice Command");
        EXPECT_EQ(context->Mode, "INVALID_COMMAND");
    } else {
        // Covers excluded words such as "details" and "reminders". "weather details" is the
        // exception and takes the invalid branch above.
        EXPECT_TRUE(probe.heard.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ToDoListCommandCases,
    ::testing::Values(ToDoCase { "show_a_list", " show shopping list ", "shopping list" },
        // Only the first "show" leaves the name.
        ToDoCase { "show_twice", "show my show list", "my show list" },
        ToDoCase { "get_my_todo", "get my todo", "get my todo" },
        ToDoCase { "weather_without_list", "weather in paris", nullptr, true },
        ToDoCase { "detail_excludes", "show anna's details" },
        ToDoCase { "weather_detail_overrides", "weather details of paris", nullptr, true },
        ToDoCase { "reminders_exclude", "show my reminders" },
        ToDoCase { "word_needs_a_blank", "showcase" }, ToDoCase { "no_show_word", "call anna" }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
