#include "com/components/controls/command/voice/type/ContactSearchCommand.h"

#include "support/VoiceBusProbe.h"

#include <gtest/gtest.h>

namespace {

constexpr const char *kUnchanged = VoiceCommandTest::kUnchanged;

class ContactSearchCommandCases : public VoiceCommandTest,
                                  public ::testing::WithParamInterface<ContextCase>
{
};

// The name travels in Response; strResult stays empty.
TEST_P(ContactSearchCommandCases, AnswersWritesTheKindAndBroadcastsTheName)
{
    const ContextCase &c = GetParam();
    VoiceBusProbe probe;
    const bool answer
        = ContactSearchCommand::CheckContactSearchCommand(spoken(c.sentence), c.execute);
    expectContextOutcome(c, answer, probe, "CONTACT_SEARCH_COMMAND");
}

INSTANTIATE_TEST_SUITE_P(Sentences, ContactSearchCommandCases,
    ::testing::Values(ContextCase { "possessive_mobile_number", "what is anna's mobile number",
                          true, true, "PhoneBookMobilePhoneSearch", "anna" },
        ContextCase { "home_address", "get me the home address of sarah", true, true,
            "PhoneBookHomeAddressSearch", "sarah" },
        ContextCase {
            "contact_details", "anna's contact details", true, true, "PhoneBookSearch", "anna" },
        ContextCase { "contact_without_other_is_mobile", "contact number of anna", true, true,
            "PhoneBookMobilePhoneSearch", "anna" },
        // With " other " the contact word is no mobile word and stays in the name.
        ContextCase { "other_contact_number", "other contact number of anna", true, true,
            "PhoneBookOtherPhoneSearch", "contact anna" },
        ContextCase { "work_email", "what is the work email of anna", true, true,
            "PhoneBookWorkEmailSearch", "anna" },
        ContextCase { "find_the_email_id", "find the email id of my sister", true, true,
            "PhoneBookEmailSearch", "sister" },
        ContextCase {
            "cell", "what's sam's cell", true, true, "PhoneBookMobilePhoneSearch", "sam" },
        ContextCase { "any_number", "john's number", true, true, "PhoneBookPhoneSearch", "john" },
        // An e-mail word beats a phone word; a phone word beats " address ".
        ContextCase { "email_before_phone", "what is anna's email and phone number", true, true,
            "PhoneBookEmailSearch", "anna and phone number" },
        ContextCase { "phone_before_address", "home address phone of ben", true, true,
            "PhoneBookHomePhoneSearch", "ben" },
        // Only a detail or info word: all the details, and no kind left over
        // from an earlier command.
        ContextCase {
            "details_alone_ask_for_all", "anna's details", true, true, "PhoneBookSearch", "anna" },
        ContextCase { "info_without_name", "info", true, false, "PhoneBookSearch" },
        // The kind is written before the empty name refuses.
        ContextCase { "kind_words_only", "phone number", true, false, "PhoneBookPhoneSearch" },
        ContextCase {
            "look_up_info_refused", "look up info phone of anna", true, false, kUnchanged },
        ContextCase {
            "lookup_info_refused", "lookup info address of anna", true, false, kUnchanged },
        ContextCase { "no_look_up_word", "call anna", true, false, kUnchanged },
        ContextCase { "words_need_their_blanks", "anna's phones", true, false, kUnchanged },
        // Test mode writes the kind but broadcasts nothing.
        ContextCase { "test_mode_writes_the_kind", "what is anna's mobile number", false, true,
            "PhoneBookMobilePhoneSearch" }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
