/*
 * Checks how CallCommand::CheckCallCommand turns a spoken sentence into a call request. Each row
 * runs once: the command answers, writes the item type that names the kind of number, and
 * broadcasts a message with the contact name. The rows cover which words select the kind, which
 * words leave the name, and which sentences are refused.
 */
#include "com/components/controls/command/voice/type/CallCommand.h"

#include "support/VoiceBusProbe.h"

#include <gtest/gtest.h>

namespace {

// Item type expected of rows whose command must leave the type alone.
constexpr const char *kUnchanged = VoiceCommandTest::kUnchanged;

class CallCommandCases : public VoiceCommandTest, public ::testing::WithParamInterface<ContextCase>
{
};

TEST_P(CallCommandCases, AnswersAndBroadcastsTheContact)
{
    const ContextCase &c = GetParam();
    // Has to be listening before the command runs, since the outcome is judged right after the
    // call returns.
    VoiceBusProbe probe;
    const bool answer = CallCommand::CheckCallCommand(spoken(c.sentence), c.execute);
    expectContextOutcome(c, answer, probe, "CALL_COMMAND_RESPONSE");
}

// Sentence, execute flag and answer come first, then item type, message and contact. "connect to
// john on cell" loses trigger and kind words, leaving "john"; "cell" selects CallContactAtMobile
// and makes the message end in "on mobile". Without a kind word the message stops after the name,
// as in "Calling tom". A missing name refuses in test mode too, so "call" answers false either
// way.
INSTANTIATE_TEST_SUITE_P(Sentences, CallCommandCases,
    ::testing::Values(ContextCase { "mobile_words_leave_the_name", "call anna on her mobile", true,
                          true, "CallContactAtMobile", "Calling anna on mobile", "anna" },
        // The name equal to the kind word stays a name.
        ContextCase { "name_home_kept", "call home", true, true, "CallContactAtHome",
            "Calling home on home number", "home" },
        ContextCase {
            "framed_to_spares_tom", "call tom", true, true, "CallContact", "Calling tom", "tom" },
        ContextCase { "hit_needs_its_blank", "call whitney", true, true, "CallContact",
            "Calling whitney", "whitney" },
        ContextCase {
            "please_goes", "call anna please", true, true, "CallContact", "Calling anna", "anna" },
        ContextCase {
            "holla_and_at_go", "holla at anna", true, true, "CallContact", "Calling anna", "anna" },
        ContextCase { "connect_to_on_cell", "connect to john on cell", true, true,
            "CallContactAtMobile", "Calling john on mobile", "john" },
        ContextCase { "work_word_leaves_the_name", "call sarah at work", true, true,
            "CallContactAtWork", "Calling sarah on work number", "sarah" },
        // "other" is found inside the word, but only whole words leave the name.
        ContextCase { "mother_selects_other", "call mother", true, true, "CallContactAtOther",
            "Calling mother on other number", "mother" },
        // Home is tested before other, though "brother" holds other.
        ContextCase { "home_before_other", "call brother at home", true, true, "CallContactAtHome",
            "Calling brother on home number", "brother" },
        ContextCase { "contact_without_other_is_mobile", "call anna contact", true, true,
            "CallContactAtMobile", "Calling anna on mobile", "anna" },
        ContextCase { "call_alone_has_no_name", "call", true, false, kUnchanged },
        ContextCase { "make_excludes", "make a call to anna", true, false, kUnchanged },
        ContextCase { "reminder_excludes", "remind me to call anna", true, false, kUnchanged },
        ContextCase { "no_trigger", "ring anna", true, false, kUnchanged },
        // Test mode: the answer only; nothing is written or broadcast.
        ContextCase { "test_mode_with_name", "call anna on her mobile", false, true, kUnchanged },
        ContextCase { "test_mode_without_name", "call", false, false, kUnchanged }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
