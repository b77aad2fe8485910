/*
 * Checks that LookUpCommand::CheckLookUpCommand claims look-up phrases and answers them with an
 * alert that the context is invalid.
 */
#include "com/components/controls/command/voice/type/LookUpCommand.h"

#include "support/VoiceBusProbe.h"

#include <gtest/gtest.h>

using LookUpCommandTest = VoiceCommandTest;

TEST_F(LookUpCommandTest, LookUpPhrasesGoOnAsAnInvalidContext)
{
    for (const char *text : { "look up info paris", "lookup info on tom", "show tags" }) {
        SCOPED_TRACE(text);
        // A new probe for each text, so the count of one below covers this text alone.
        VoiceBusProbe probe;
        EXPECT_TRUE(LookUpCommand::CheckLookUpCommand(QString::fromUtf8(text), { "paris" }));
        ASSERT_EQ(probe.heard.size(), 1);
        EXPECT_EQ(probe.heard.at(0).type, VoiceCommandEvent::VOICE_COMMAND_CONTEXT);
        const VoiceCommandContext *context = probe.context();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->strMsg, "Alert");
        // The spoken text travels in Action, while strInput stays empty.
        EXPECT_EQ(context->Action, QString::fromUtf8(text));
        EXPECT_EQ(context->Response, "Invalid context. Context does not exists. Please try again");
        EXPECT_EQ(context->Mode, "INVALID_COMMAND");
        EXPECT_EQ(context->strInput, "");
    }
    // Half a trigger is not enough: "look up" without "info", "info" alone, or "show" without
    // "tags" is refused silently.
    for (const char *text : { "look up paris", "show my notes", "info" }) {
        SCOPED_TRACE(text);
        VoiceBusProbe probe;
        EXPECT_FALSE(LookUpCommand::CheckLookUpCommand(QString::fromUtf8(text)));
        EXPECT_TRUE(probe.heard.isEmpty());
    }
}
