/*
 * Checks how EmailCommand::CheckEmailCommand answers a sentence, picks the item type and
 * broadcasts the contact. Unlike a call, an e-mail request needs no name: the trigger is enough,
 * and the contact may go out empty.
 */
#include "com/components/controls/command/voice/type/EmailCommand.h"

#include "support/VoiceBusProbe.h"

#include <gtest/gtest.h>

namespace {

// Marks rows where the item type must stay as it was: refused sentences and test mode.
constexpr const char *kUnchanged = VoiceCommandTest::kUnchanged;

class EmailCommandCases : public VoiceCommandTest, public ::testing::WithParamInterface<ContextCase>
{
};

TEST_P(EmailCommandCases, AnswersAndBroadcastsTheContact)
{
    const ContextCase &c = GetParam();
    // Must exist before the command runs, or its broadcast would go unheard.
    VoiceBusProbe probe;
    const bool answer = EmailCommand::CheckEmailCommand(spoken(c.sentence), c.execute);
    expectContextOutcome(c, answer, probe, "EMAIL_COMMAND_RESPONSE");
}

// The kind word changes the item type but not the message: "send mail to sarah at work" gives
// SendEmailAtWork, yet the message is just "Sending email to sarah". Filler words leave the
// contact while other words stay, so "email anna about the party" gives "anna party". Refusals
// come from a question, a text message, or "mail" inside a longer word such as "mailbox".
INSTANTIATE_TEST_SUITE_P(Sentences, EmailCommandCases,
    ::testing::Values(ContextCase { "about_and_the_go", "email anna about the party", true, true,
                          "SendEmail", "Sending email to anna party", "anna party" },
        ContextCase { "two_names_joined_by_a_comma", "email anna and ben", true, true, "SendEmail",
            "Sending email to anna,ben", "anna,ben" },
        ContextCase { "send_mail_to_at_work", "send mail to sarah at work", true, true,
            "SendEmailAtWork", "Sending email to sarah", "sarah" },
        ContextCase { "home_word_leaves_the_name", "email mom at home", true, true,
            "SendEmailAtHome", "Sending email to mom", "mom" },
        ContextCase { "brother_selects_other_and_stays", "email my brother", true, true,
            "SendEmailAtOther", "Sending email to my brother", "my brother" },
        // " to " is framed: tom keeps its letters.
        ContextCase {
            "notify_tom", "notify tom", true, true, "SendEmail", "Sending email to tom", "tom" },
        // The dialogue asks for the contact later.
        ContextCase { "no_name_still_broadcasts", "send an email", true, true, "SendEmail",
            "Sending email to ", "" },
        ContextCase {
            "question_is_a_look_up", "what is the email address of anna", true, false, kUnchanged },
        ContextCase {
            "text_is_a_text_message", "text anna an email saying hi", true, false, kUnchanged },
        ContextCase { "mail_needs_its_blanks", "check my mailbox", true, false, kUnchanged },
        // Test mode answers on the trigger alone and writes nothing.
        ContextCase { "test_mode_without_name", "send an email", false, true, kUnchanged },
        ContextCase { "test_mode_refused", "read my email", false, false, kUnchanged }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
