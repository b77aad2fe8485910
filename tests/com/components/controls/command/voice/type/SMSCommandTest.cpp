/*
 * Checks how SMSCommand splits a sentence into contact and message at "saying" or "that". The part
 * in front yields the item type and the contact name, the part behind is the message, and both are
 * broadcast as one text joined by "@". The table drives the whole command through CheckSMSCommand;
 * a second test calls the stages getPhoneType and getContactName directly.
 */
#include "com/components/controls/command/voice/type/SMSCommand.h"

#include "support/VoiceBusProbe.h"

#include <gtest/gtest.h>

namespace {

// Item type of sentences refused before any kind is written. A sentence refused later, for want of
// a name, expects SendTextMessage instead.
constexpr const char *kUnchanged = VoiceCommandTest::kUnchanged;

class SMSCommandCases : public VoiceCommandTest, public ::testing::WithParamInterface<ContextCase>
{
};

TEST_P(SMSCommandCases, AnswersAndBroadcastsContactAndMessage)
{
    const ContextCase &c = GetParam();
    // Listens from before the call, so that a broadcast made during it is caught.
    VoiceBusProbe probe;
    const bool answer = SMSCommand::CheckSMSCommand(spoken(c.sentence), c.execute);
    expectContextOutcome(c, answer, probe, "SMS_COMMAND_RESPONSE");
}

// "text anna and ben saying running late" is cut at "saying": "anna and ben" becomes "anna,ben",
// and the response is "anna,ben@running late". The "@" stays when the message is empty, as in
// "anna@". A contact is required in test mode as well, but an empty message is not. The kind word
// shows in the item type only, not in the message shown to the user.
INSTANTIATE_TEST_SUITE_P(Sentences, SMSCommandCases,
    ::testing::Values(
        ContextCase { "two_names_joined_by_a_comma", "text anna and ben saying running late", true,
            true, "SendTextMessage", "Sending text message to anna,ben", "anna,ben@running late" },
        ContextCase { "send_a_message_to", "send a message to john saying i will be late", true,
            true, "SendTextMessage", "Sending text message to john", "john@i will be late" },
        // Each rewrite acts once: "text" inside the message stays.
        ContextCase { "command_word_in_the_message_stays", "text anna saying text me later", true,
            true, "SendTextMessage", "Sending text message to anna", "anna@text me later" },
        ContextCase { "saying_that_is_one_keyword", "text anna saying that she is late", true, true,
            "SendTextMessage", "Sending text message to anna", "anna@she is late" },
        ContextCase { "write_to", "write to anna saying hello", true, true, "SendTextMessage",
            "Sending text message to anna", "anna@hello" },
        ContextCase { "empty_message", "tell anna that", true, true, "SendTextMessage",
            "Sending text message to anna", "anna@" },
        ContextCase { "mobile_words_leave_the_name", "text anna on her mobile saying hi", true,
            true, "SendTextMessageAtMobile", "Sending text message to anna", "anna@hi" },
        // Home is tested before phone.
        ContextCase { "home_phone_is_home", "text ben home phone saying hi", true, true,
            "SendTextMessageAtHome", "Sending text message to ben", "ben@hi" },
        ContextCase { "brother_selects_other_and_stays", "text my brother saying hi", true, true,
            "SendTextMessageAtOther", "Sending text message to my brother", "my brother@hi" },
        // Kind words count in the contact part only.
        ContextCase { "home_in_the_message_does_not_count", "sms tom that i am home", true, true,
            "SendTextMessage", "Sending text message to tom", "tom@i am home" },
        // "thats" holds the trigger but is no keyword: no contact, no name. The
        // kind is written all the same.
        ContextCase {
            "thats_is_no_keyword", "text anna thats fine", true, false, "SendTextMessage" },
        ContextCase {
            "keyword_first_leaves_no_name", "text saying hi", true, false, "SendTextMessage" },
        ContextCase { "context_excludes", "text anna context saying hi", true, false, kUnchanged },
        ContextCase { "needs_saying_or_that", "text anna hi", true, false, kUnchanged },
        // Test mode writes the kind but broadcasts nothing.
        ContextCase { "test_mode_writes_the_kind", "text anna on mobile saying hi", false, true,
            "SendTextMessageAtMobile" },
        ContextCase {
            "test_mode_without_name", "text anna thats fine", false, false, "SendTextMessage" }),
    [](const auto &info) { return std::string(info.param.name); });

// Calls the stages without the bus. The name "anna,ben at" comes about because "work", "home" and
// the first "at" are taken out, while the second "at" stays behind.
TEST(SMSCommandStages, PhoneTypeAndNameOfAContactPart)
{
    EXPECT_EQ(SMSCommand::getPhoneType("anna cell phone"), "SendTextMessageAtMobile");
    // Work wins over phone; the next line shows that "phone" with no other kind word means mobile.
    EXPECT_EQ(SMSCommand::getPhoneType("anna work phone"), "SendTextMessageAtWork");
    EXPECT_EQ(SMSCommand::getPhoneType("anna phone"), "SendTextMessageAtMobile");
    // An empty contact part still gives the plain kind, so the kind alone does not show that a
    // contact was found.
    EXPECT_EQ(SMSCommand::getPhoneType(""), "SendTextMessage");
    // Each kind word goes once; the first " and " joins two names.
    EXPECT_EQ(SMSCommand::getContactName(" anna at work and ben at home "), "anna,ben at");
    // A lone article leaves an empty name, the result on which the whole command refuses.
    EXPECT_EQ(SMSCommand::getContactName(" the "), "");
}

} // namespace
