/*
 * Plays both sides of a spoken dialogue: texts from the native side arrive as bridge notifications
 * and turn into the next sentence to read, and the user's answers go to onDialogueAnswer. The two
 * halves meet in one shared record in AppModel, whose vPromptMsg holds the open question and so
 * helps decide how the next echo or answer is taken. A core hears conversation texts after a
 * promptVoiceResponse has added its listener, so that call has to come before a notification. The
 * last test covers the number check on its own.
 */
#include "VoiceCoreFixture.h"
#include "com/vemtik/nativeExtension/Android/VoiceInput.h"

namespace {

const QString Conversation = QString(voiceToTextEvent::VOICE_CONVERSATION);

class ListenInDialogue : public VoiceCoreFixture
{
protected:
    // The native side answers a voice response with a conversation text.
    void converse(const QString &text)
    {
        // Without this call no listener would be there to take the text. It records a
        // voiceResponse of its own, which is cleared so that a test sees the reaction to the text
        // alone. The contact named here does not matter to what follows.
        core->promptVoiceResponse(QStringLiteral("anna^CallContact"));
        bridge.clearCalls();
        bridge.notify(QStringLiteral("VoiceInput"), Conversation, text);
    }

    // A reference into the AppModel singleton: assigning to it changes what the core reads, and
    // the contents last from one step of a test to the next.
    VoiceCommandAttributes &record() { return AppModel::getInstance().vcValues; }
};

// ---- conversation texts ----

struct SpokenCase
{
    const char *name;
    // Ten fields split at carets. Counted from zero, they hold the action word, the contact's
    // name, the number and its kind, the e-mail address and its kind, two left empty in these
    // cases, the message at 8 and the native sentence at 9.
    const char *conversation;
    // A trailing "^Notify" goes with a question in these cases; sentences that ask nothing are
    // sent without it.
    const char *spoken; // readMessage text; "" for nothing
    // Can be shorter than what was spoken: the call question is read as "Do you want to make call
    // on this number?" but stored from "want" on.
    const char *question; // vPromptMsg afterwards
};

void PrintTo(const SpokenCase &c, std::ostream *os)
{
    *os << c.name;
}

class ListenInDialogueSpoken : public ListenInDialogue,
                               public ::testing::WithParamInterface<SpokenCase>
{
};

TEST_P(ListenInDialogueSpoken, TextAndQuestionFollowTheActionWord)
{
    const SpokenCase &c = GetParam();
    converse(QString::fromUtf8(c.conversation));
    EXPECT_EQ(callsTo("VoiceInput"),
        *c.spoken ? QStringList { QStringLiteral("readMessage ") + QString::fromUtf8(c.spoken) }
                  : QStringList());
    EXPECT_EQ(record().vPromptMsg, QString::fromUtf8(c.question));
}

// The sentence is built from pieces joined by ". ": "Texting anna", then "Message is - running
// late", then the question. A piece that already ends in a full stop therefore shows two, as in
// "Please try again.. ". An empty name replaces the native sentence with an apology, even when a
// number is present as in SmsWithoutName.
INSTANTIATE_TEST_SUITE_P(Conversations, ListenInDialogueSpoken,
    ::testing::Values(
        SpokenCase { "CallFound", "CallContactAtMobile^anna^5551234^mobile^^^^^^Calling anna",
            "Calling anna. ", "" },
        SpokenCase { "CallWithoutContact", "CallContact^^^^^^^^^Calling",
            "Sorry, I am unable to understand to whom you want to call. Please try again.. ", "" },
        SpokenCase { "CallOnAnotherNumber",
            "CallContactAtWork^anna^555^mobile^^^^^^I don't have a work number of anna",
            "I don't have a work number of anna. Do you want to make call on this "
            "number?^Notify",
            "want to make call on this number?" },
        SpokenCase { "PhoneBookFound",
            "PhoneBookPhoneSearch^anna^555^mobile^^^^^^The number of anna is 555",
            "The number of anna is 555. Would you like me to read again?^Notify",
            "Would you like me to read again?" },
        SpokenCase { "PhoneBookNotFound", "PhoneBookSearch^bob^^^^^^^^I do not find any bob",
            "I do not find any bob. ", "" },
        SpokenCase { "PhoneBookOtherKind",
            "PhoneBookWorkPhoneSearch^anna^555^mobile^^^^^^No work number but having mobile",
            "No work number but having mobile. Do you want me to read that?^Notify",
            "Do you want me to read that?" },
        SpokenCase { "Sms", "SendTextMessage^anna^5551234^mobile^^^^^running late^Texting anna",
            "Texting anna. Message is - running late. Would you like to send?^Notify",
            "Would you like to send?" },
        SpokenCase { "SmsWithoutName", "SendTextMessage^^555^mobile^^^^^hi^Texting",
            "Sorry, I am unable to understand to whom you want to send message. Please try "
            "again.. ",
            "" },
        SpokenCase { "SmsOnAnotherNumber",
            "SendTextMessageAtWork^anna^^^^^^^hi^I don't have a work number of anna",
            "I don't have a work number of anna. Message is - hi. Do you want to text on this "
            "number?^Notify",
            "Do you want to text on this number?" },
        SpokenCase { "SmsNotFound", "SendTextMessage^anna^^^^^^^hi^I do not find any anna",
            "I do not find any anna. Message is - hi. ", "" },
        SpokenCase { "Email", "SendEmail^anna^^^anna@x.org^home^^^^Mailing anna",
            "Mailing anna. What is the subject?^Notify", "What is the subject?" },
        SpokenCase { "EmailOtherKind",
            "SendEmail^anna^^^anna@x.org^work^^^^No home email but having work",
            "No home email but having work. Do you want to send mail on this email address? "
            "anna@x.org^Notify",
            "Do you want to send mail on this email address? anna@x.org" },
        SpokenCase { "EmailNotFound", "SendEmail^anna^^^^^^^^Email address not found",
            "Email address not found. ", "" },
        SpokenCase { "EmailWithoutName", "SendEmail^^^^^^^^^Mailing",
            "Sorry, I am unable to understand to whom you want to email. Please try again.. ", "" },
        // Only the plain action word asks for a subject.
        SpokenCase { "EmailAtWork", "SendEmailAtWork^anna^^^a@x.org^work^^^^Mailing anna",
            "Mailing anna", "" },
        SpokenCase { "OtherAction", "Weather^^^^^^^^^It is sunny", "It is sunny", "" },
        // Fields are read by position only from a text of exactly ten.
        SpokenCase { "NotTenFields", "CallContact^anna^Calling anna", "", "" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ListenInDialogue, TheConversationHandlerBelongsToTheFirstCore)
{
    QObject otherOwner;
    RecordingCore other(&otherOwner);
    core->promptVoiceResponse(QStringLiteral("anna^CallContact"));
    // The second core sends its response but adds no second listener, so the notification below
    // yields one "readMessage Hi" and not two.
    other.promptVoiceResponse(QStringLiteral("bob^CallContact"));
    EXPECT_EQ(callsTo("VoiceInput"),
        (QStringList { "voiceResponse anna^CallContact", "voiceResponse bob^CallContact" }));

    bridge.clearCalls();
    bridge.notify(QStringLiteral("VoiceInput"), Conversation, QStringLiteral("Weather^^^^^^^^^Hi"));
    EXPECT_EQ(callsTo("VoiceInput"), QStringList { "readMessage Hi" });

    // Gone with its core: the next core to start a dialogue hears it.
    core.reset();
    // The second core has to prompt again: its first prompt left the listener with the other core.
    other.promptVoiceResponse(QStringLiteral("bob^CallContact"));
    bridge.clearCalls();
    bridge.notify(QStringLiteral("VoiceInput"), Conversation, QStringLiteral("Weather^^^^^^^^^Hi"));
    EXPECT_EQ(callsTo("VoiceInput"), QStringList { "readMessage Hi" });
}

// ---- the contact read out again, the e-mail's next question ----

struct EchoCase
{
    const char *name;
    const char *echo;
    // State of the shared record when the echo arrives. The echo is a bare word without fields, so
    // names, numbers and questions come from here.
    VoiceCommandAttributes before;
    const char *spoken; // "" for nothing
    const char *question;
};

void PrintTo(const EchoCase &c, std::ostream *os)
{
    *os << c.name;
}

// The name and the address kind are fixed. What varies decides the echo: the wording of the text,
// and which of number, e-mail and postal address are filled.
VoiceCommandAttributes contact(const char *text, const char *question, const char *number,
    const char *email, const char *address = "")
{
    VoiceCommandAttributes vc;
    vc.vAction = QStringLiteral("PhoneBookSearch");
    vc.vMsgContactName = QStringLiteral("anna");
    vc.vMsgContactNumber = QString::fromUtf8(number);
    vc.vMsgContactEmail = QString::fromUtf8(email);
    vc.vMsgContactAddress = QString::fromUtf8(address);
    vc.vMsgContactAddressType = QStringLiteral("home");
    vc.vMsgText = QString::fromUtf8(text);
    vc.vPromptMsg = QString::fromUtf8(question);
    return vc;
}

VoiceCommandAttributes mail(const char *question)
{
    VoiceCommandAttributes vc;
    vc.vAction = QStringLiteral("SendEmail");
    vc.vMsgText = QStringLiteral("Mailing anna");
    vc.vPromptMsg = QString::fromUtf8(question);
    return vc;
}

class ListenInDialogueEcho : public ListenInDialogue, public ::testing::WithParamInterface<EchoCase>
{
};

TEST_P(ListenInDialogueEcho, NativeEchoesLeadToTheNextSentence)
{
    const EchoCase &c = GetParam();
    record() = c.before;
    converse(QString::fromUtf8(c.echo));
    EXPECT_EQ(callsTo("VoiceInput"),
        *c.spoken ? QStringList { QStringLiteral("readMessage ") + QString::fromUtf8(c.spoken) }
                  : QStringList());
    EXPECT_EQ(record().vPromptMsg, QString::fromUtf8(c.question));
}

constexpr const char *ReadAgain = "Would you like me to read again?";

// The wording of vMsgText selects what is read: with both number and e-mail filled, "Found anna"
// gives the number, "having email" the address, and "email and number" both. Mail echoes go by the
// question: "OK" leads to the subject, the subject to the message, and an empty question to
// nothing.
INSTANTIATE_TEST_SUITE_P(Echoes, ListenInDialogueEcho,
    ::testing::Values(
        EchoCase { "PostalAddress", "PhoneBookResponse",
            contact("The postal address of anna", ReadAgain, "555", "a@x.org", "1 Main St"),
            "The home postal address of anna is 1 Main St. Would you like me to read "
            "again?^Notify",
            ReadAgain },
        EchoCase { "Number", "PhoneBookResponse",
            contact("Found anna", ReadAgain, "555", "a@x.org"),
            "The phone number of anna is 555. Would you like me to read again?^Notify", ReadAgain },
        EchoCase { "Email", "PhoneBookResponse",
            contact("No phone but having email", "", "555", "a@x.org"),
            "The email address of anna is a@x.org. Would you like me to read again?^Notify",
            ReadAgain },
        EchoCase { "NumberAndEmail", "PhoneBookResponse",
            contact("The email and number of anna", ReadAgain, "555", "a@x.org"),
            "The phone number of anna is 555, and the email address of anna is a@x.org. Would "
            "you like me to read again?^Notify",
            ReadAgain },
        EchoCase { "NothingToReadAgain", "PhoneBookResponse",
            contact("I do not find any anna", "", "", ""), "", "" },
        EchoCase { "MailAddressConfirmed", "SendEmailResponse", mail("OK"),
            "What is the subject?^Notify", "What is the subject?" },
        EchoCase { "SubjectGiven", "SendEmailResponse", mail("What is the subject?"),
            "What is the message of this mail?^Notify", "What is the message of this mail?" },
        EchoCase { "NoEmailQuestion", "SendEmailResponse", mail(""), "", "" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ListenInDialogue, SpeechEndRestartsRecognitionOnlyInADialogue)
{
    core->voiceCommandInput = QStringLiteral("call anna");
    converse(QString(VoiceInput::TTS_COMPLETED));
    // The user may have stopped ListenIn: the microphone stays off.
    EXPECT_TRUE(callsTo("VoiceInput").isEmpty());
    EXPECT_EQ(core->voiceCommandInput, "call anna");

    // With a question open, the same end of speech turns listening on again, and the old input
    // "call anna" is emptied before the answer comes.
    record() = mail("What is the subject?");
    converse(QString(VoiceInput::TTS_COMPLETED));
    EXPECT_EQ(callsTo("VoiceInput"), QStringList { "voiceInputListen restartListening" });
    EXPECT_TRUE(core->voiceCommandInput.isEmpty());
}

// ---- answers ----

struct AnswerCase
{
    const char *name;
    const char *action;
    const char *text; // vMsgText
    const char *question;
    const char *answer;
    const char *sent; // response text; "" for none
    // Compared with the opposite of isDialogueInProgress() after the answer. A dialogue can go on
    // without anything being sent, as PhoneBookNothingFoundYes shows.
    bool ends;
};

void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

class ListenInDialogueAnswers : public ListenInDialogue,
                                public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(ListenInDialogueAnswers, AnswerSendsAndEndsAsAsked)
{
    const AnswerCase &c = GetParam();
    VoiceCommandAttributes &vc = record();
    vc.vAction = QString::fromUtf8(c.action);
    vc.vMsgContactName = QStringLiteral("anna");
    vc.vMsgContactNumber = QStringLiteral("5551234");
    vc.vMsgContactEmail = QStringLiteral("anna@x.org");
    // Outer blanks and a caret, none of which may reach the text sent: the blanks are trimmed and
    // the caret is replaced by its look-alike.
    vc.vMsgContent = QStringLiteral(" running ^ late ");
    vc.vMsgText = QString::fromUtf8(c.text);
    vc.vPromptMsg = QString::fromUtf8(c.question);

    core->onDialogueAnswer(QString::fromUtf8(c.answer));
    EXPECT_EQ(callsTo("VoiceInput"),
        *c.sent ? QStringList { QStringLiteral("voiceResponse ") + QString::fromUtf8(c.sent) }
                : QStringList());
    EXPECT_EQ(ListenInCore::isDialogueInProgress(), !c.ends);
    // The answer is kept in its own case with a blank added at both ends, so the first and last
    // words are bounded by blanks too: "no" is stored as " no ".
    EXPECT_EQ(core->vResponse, QStringLiteral(" ") + QString::fromUtf8(c.answer) + " ");
}

constexpr const char *AskSend = "Would you like to send?";
const char *const Sms = "SendSMS^anna^5551234^running \u02C6 late";

// A refusal wins over a yes word: "ok cancel" sends nothing and ends. A yes to a mail address or
// to reading again sends the short response and keeps the dialogue open, since a further sentence
// follows. A yes to the call question ends it with nothing sent.
INSTANTIATE_TEST_SUITE_P(Answers, ListenInDialogueAnswers,
    ::testing::Values(
        AnswerCase { "SmsYes", "SendTextMessage", "Texting anna", AskSend, "yes", Sms, true },
        // Recognisers capitalise freely: case does not decide.
        AnswerCase {
            "SmsCapitalYes", "SendTextMessage", "Texting anna", AskSend, "Yes please", Sms, true },
        AnswerCase { "SmsOtherNumber", "SendTextMessageAtWork", "Texting anna",
            "Do you want to text on this number?", "go ahead", Sms, true },
        AnswerCase { "SmsNo", "SendTextMessage", "Texting anna", AskSend, "no", "", true },
        AnswerCase { "SmsCapitalNo", "SendTextMessage", "Texting anna", AskSend, "No", "", true },
        AnswerCase {
            "SmsShoutedNo", "SendTextMessage", "Texting anna", AskSend, "NO thanks", "", true },
        // A no word anywhere refuses, whatever yes word came first.
        AnswerCase { "SmsYesThenNo", "SendTextMessage", "Texting anna", AskSend,
            "no, yes I mean no", "", true },
        AnswerCase {
            "SmsCancel", "SendTextMessage", "Texting anna", AskSend, "ok cancel", "", true },
        AnswerCase { "CallYes", "CallContact", "Calling", "want to make call on this number?",
            "yes", "", true },
        AnswerCase { "PhoneBookYes", "PhoneBookSearch", "Found anna",
            "Would you like me to read again?", "sure", "PhoneBookResponse^ANECall", false },
        AnswerCase { "PhoneBookOtherKindYes", "PhoneBookWorkPhoneSearch",
            "No work number but having mobile", "Do you want me to read that?", "yeah",
            "PhoneBookResponse^ANECall", false },
        AnswerCase { "PhoneBookNothingFoundYes", "PhoneBookSearch", "I do not find any anna", "",
            "yes", "", false },
        AnswerCase { "MailAddressYes", "SendEmail", "No home email but having work",
            "Do you want to send mail on this email address? anna@x.org", "okay",
            "SendEmailResponse^ANECall", false },
        AnswerCase { "MailAddressNo", "SendEmail", "No home email but having work",
            "Do you want to send mail on this email address? anna@x.org", "nope", "", true },
        AnswerCase { "Subject", "SendEmail", "Mailing anna", "What is the subject?", " Party ",
            "SendEmailResponse^ANECall", false },
        // Dictation takes any words, also a no word.
        AnswerCase { "SubjectOfNoWords", "SendEmail", "Mailing anna", "What is the subject?",
            "no idea", "SendEmailResponse^ANECall", false },
        AnswerCase {
            "UnknownMailQuestion", "SendEmail", "Mailing anna", "Anything else?", "yes", "", true },
        AnswerCase { "SpeechError", "SendTextMessage", "Texting anna", AskSend, "Speech Error...",
            "", true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ListenInDialogue, AnyOtherAnswerRunsAsANewPhrase)
{
    // A mail question under a text message action fits none of the SMS questions, so the answer is
    // not taken as a yes or a no. It goes through the phrase entry instead.
    record() = mail("What is the subject?");
    record().vAction = QStringLiteral("SendTextMessage");
    core->onDialogueAnswer(QStringLiteral("Search for pizza"));
    EXPECT_FALSE(ListenInCore::isDialogueInProgress());
    EXPECT_EQ(core->voiceCommandInput, "Search for pizza");
    EXPECT_EQ(AppModel::getInstance().strVoiceInput, "Search for pizza");
    EXPECT_EQ(core->strInput, " search for pizza  ");
    EXPECT_EQ(core->searches, QStringList { "for pizza" });

    // "Speech Error..." ends the dialogue and runs nothing.
    RecordingCore fresh(&owner);
    record() = mail("What is the subject?");
    record().vAction = QStringLiteral("SendTextMessage");
    // A second core is used because strInput of the first still holds the pizza phrase; an empty
    // strInput here shows that the error text was not run.
    fresh.onDialogueAnswer(QStringLiteral("Speech Error..."));
    EXPECT_FALSE(ListenInCore::isDialogueInProgress());
    EXPECT_TRUE(fresh.strInput.isEmpty());
}

// ---- the e-mail dictation round trip ----

TEST_F(ListenInDialogue, AMailIsDictatedToTheContactOfThisDialogue)
{
    // First a mail whose address had to be confirmed ...
    converse(QStringLiteral("SendEmail^ben^^^ben@y.org^work^^^^No home email but having work"));
    // Confirming the address sets the question to "OK", a marker and not a sentence to be spoken;
    // the next echo reads it and moves on to the subject.
    core->onDialogueAnswer(QStringLiteral("yes"));
    EXPECT_EQ(record().vPromptMsg, "OK");
    // Stands for the native side's echo. converse clears the earlier records, so the voiceResponse
    // caused by "yes" is not in the list below.
    converse(QString(VoiceInput::SendEmailResponse));
    EXPECT_EQ(callsTo("VoiceInput"), QStringList { "readMessage What is the subject?^Notify" });
    bridge.clearCalls();
    core->onDialogueAnswer(QStringLiteral("Hello"));
    converse(QString(VoiceInput::SendEmailResponse));
    bridge.clearCalls();
    // The last answer completes the mail, which goes out as address, subject and message, and the
    // dialogue ends.
    core->onDialogueAnswer(QStringLiteral("Hi ben"));
    EXPECT_EQ(
        callsTo("VoiceInput"), QStringList { "voiceResponse SendEmail^ben@y.org^Hello^Hi ben" });
    EXPECT_FALSE(ListenInCore::isDialogueInProgress());

    // ... then one straight to its subject: ben's address must not be reused.
    converse(QStringLiteral("SendEmail^anna^^^anna@x.org^home^^^^Mailing anna"));
    EXPECT_EQ(callsTo("VoiceInput"),
        QStringList { "readMessage Mailing anna. What is the subject?^Notify" });
    bridge.clearCalls();
    core->onDialogueAnswer(QStringLiteral("Party plans"));
    // The subject is not sent yet: it is held in the core, and the native side just gets the short
    // response that brings the next echo.
    EXPECT_EQ(callsTo("VoiceInput"), QStringList { "voiceResponse SendEmailResponse^ANECall" });
    EXPECT_TRUE(ListenInCore::isDialogueInProgress());

    converse(QString(VoiceInput::SendEmailResponse));
    EXPECT_EQ(callsTo("VoiceInput"),
        QStringList { "readMessage What is the message of this mail?^Notify" });
    bridge.clearCalls();
    core->onDialogueAnswer(QStringLiteral("See you at 8 ^ bring cake"));
    EXPECT_EQ(callsTo("VoiceInput"),
        QStringList {
            "voiceResponse SendEmail^anna@x.org^Party plans^See you at 8 \u02C6 bring cake" });
    EXPECT_FALSE(ListenInCore::isDialogueInProgress());
    EXPECT_EQ(core->sMailSubject, "Party plans");
    // The core keeps the message with its real caret; the replacement is made in the text sent.
    EXPECT_EQ(core->sMailMessage, "See you at 8 ^ bring cake");
}

// ---- numbers ----

TEST(ListenInDialogueNumbers, ARunOfDigitsWithAtMostOneSeparator)
{
    // The separator may be a single character of another kind, as in "1a2", with digits on both
    // sides of it, and a value needs at least two digits, so "5" fails. The value must match from
    // start to end: a leading plus, a trailing blank and a trailing newline are refused. The
    // newline has its own case because a pattern closed with "$" would accept it.
    const struct
    {
        const char *value;
        bool numeric;
    } cases[] = {
        { "5551234", true },
        { "55", true },
        { "555-1234", true },
        { "555 1234", true },
        { "1a2", true },
        { "5", false },
        { "", false },
        { "+1 5551234", false },
        { "555--1234", false },
        { "5551234 ", false },
        { "5551234\n", false },
        { "12a", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ListenInCore::isNumeric(QString::fromUtf8(c.value)), c.numeric) << c.value;
}

} // namespace
