/*
 * Checks VoiceInput from both sides: the native call each operation sends, and the event each
 * notice code becomes. A recorder listens to the event types in AllTypes, so a test sees both the
 * type and the text that came out. Operations that expect an answer subscribe the wrapper, and the
 * notices only reach wrappers that are subscribed. The remaining tests cover the caret-separated
 * commands and replies, which are plain strings and need no bridge.
 */
#include "com/vemtik/nativeExtension/Android/VoiceInput.h"

#include "caret/CaretCodec.h"
#include "native/ScriptedNativeBridge.h"
#include "support/EventRecorder.h"
#include "support/QtPrinters.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Listening to the whole list lets a code that became the wrong event show up under that type
// instead of going unheard.
const QStringList AllTypes {
    voiceToTextEvent::VOICE_RESPONSE,
    voiceToTextEvent::VOICE_RECOGNIZED,
    voiceToTextEvent::VOICE_NOT_RECOGNIZED,
    voiceToTextEvent::VOICE_ERROR,
    voiceToTextEvent::VOICE_READY,
    voiceToTextEvent::VOICE_LISTENING,
    voiceToTextEvent::VOICE_PROCESSING,
    voiceToTextEvent::VOICE_CONVERSATION,
    voiceToTextEvent::VOICE_RMS_CHANGED,
    voiceToTextEvent::DEVICE_INFO,
};

class VoiceInputTest : public ::testing::Test
{
protected:
    ScriptedNativeBridge bridge;
};

struct OperationCase
{
    const char *name;
    std::function<void(VoiceInput &)> run;
    QString function;
    QVariantList args;
    // Whether the operation must leave the wrapper subscribed, which the test finds out by sending
    // a notice afterwards.
    bool subscribes;
};

class VoiceInputOperations : public VoiceInputTest,
                             public ::testing::WithParamInterface<OperationCase>
{
};

// Runs one operation on a fresh wrapper and compares context, function and arguments with the
// case.
TEST_P(VoiceInputOperations, SendTheirCallAndSubscribeAsTheyShould)
{
    const OperationCase &c = GetParam();
    VoiceInput voice;
    EventRecorder<voiceToTextEvent> heard;
    heard.listenTo(voice, AllTypes);
    c.run(voice);

    // Exactly one call: subscribing must not add a native call of its own. The assertion also
    // stops the test before first() could run on an empty list.
    ASSERT_EQ(bridge.calls().size(), 1);
    EXPECT_EQ(bridge.calls().first().contextType, QStringLiteral("VoiceInput"));
    EXPECT_EQ(bridge.calls().first().function, c.function);
    EXPECT_EQ(bridge.calls().first().args, c.args);

    // A probe that does not depend on the operation: a subscribed wrapper reports one event, an
    // unsubscribed one none.
    bridge.notify("VoiceInput", "VOICE_READY", "");
    EXPECT_EQ(heard.heard.size(), c.subscribes ? 1 : 0);
}

// Stopping is also a voiceInputListen call, with the string "false" as its argument, and it
// subscribes like starting does. readMessage() stays unsubscribed even when awaitingAnswer() has
// appended "^Notify" to the text.
INSTANTIATE_TEST_SUITE_P(Operations, VoiceInputOperations,
    ::testing::Values(
        OperationCase { "Listen", [](VoiceInput &v) { v.listen(VoiceInput::RestartListening); },
            "voiceInputListen", { "restartListening" }, true },
        OperationCase { "StopListening", [](VoiceInput &v) { v.listen(VoiceInput::StopListening); },
            "voiceInputListen", { "false" }, true },
        OperationCase { "Response", [](VoiceInput &v) { v.response("Hello there"); },
            "voiceResponse", { "Hello there" }, true },
        OperationCase { "PhoneBookCommand",
            [](VoiceInput &v) { v.response(VoiceInput::PhoneBookCommand); }, "voiceResponse",
            { "PhoneBookResponse^ANECall" }, true },
        OperationCase { "ReadMessageDoesNotSubscribe",
            [](VoiceInput &v) { v.readMessage(VoiceInput::awaitingAnswer("Which one?")); },
            "readMessage", { "Which one?^Notify" }, false },
        OperationCase {
            "DeviceInfo", [](VoiceInput &v) { v.getDeviceInfo(); }, "getDeviceInfo", {}, true },
        OperationCase { "IsSupported", [](VoiceInput &v) { (void)v.isSupported(); }, "isSupported",
            {}, false }),
    [](const auto &info) { return std::string(info.param.name); });

struct CodeCase
{
    const char *name;
    QString code;
    QString heard;
};

class VoiceInputCodes : public VoiceInputTest, public ::testing::WithParamInterface<CodeCase>
{
};

TEST_P(VoiceInputCodes, BecomeTheirEventOrNotRecognized)
{
    VoiceInput voice;
    EventRecorder<voiceToTextEvent> heard;
    heard.listenTo(voice, AllTypes);
    // Needed only to subscribe the wrapper; without it the notice below would not be heard.
    voice.listen(VoiceInput::RestartListening);
    bridge.notify("VoiceInput", GetParam().code, "text");
    EXPECT_EQ(heard.heard, QStringList { GetParam().heard });
}

// A code outside the known ones becomes VOICE_NOT_RECOGNIZED with its text kept. Matching is
// case-sensitive, so "voice_ready" takes that path too.
INSTANTIATE_TEST_SUITE_P(Codes, VoiceInputCodes,
    ::testing::Values(CodeCase { "Recognized", "VOICE_RECOGNIZED", "VOICE_RECOGNIZED: text" },
        CodeCase { "Response", "VOICE_RESPONSE", "VOICE_RESPONSE: text" },
        CodeCase { "Error", "VOICE_ERROR", "VOICE_ERROR: text" },
        CodeCase { "Ready", "VOICE_READY", "VOICE_READY: text" },
        CodeCase { "Listening", "VOICE_LISTENING", "VOICE_LISTENING: text" },
        CodeCase { "Processing", "VOICE_PROCESSING", "VOICE_PROCESSING: text" },
        CodeCase { "Conversation", "VOICE_CONVERSATION", "VOICE_CONVERSATION: text" },
        CodeCase { "Rms", "VOICE_RMS_CHANGED", "VOICE_RMS_CHANGED: text" },
        CodeCase { "DeviceInfo", "DEVICE_INFO", "DEVICE_INFO: text" },
        CodeCase { "Unlisted", "SPEECH_TIMEOUT", "VOICE_NOT_RECOGNIZED: text" },
        CodeCase { "NotRecognizedItself", "VOICE_NOT_RECOGNIZED", "VOICE_NOT_RECOGNIZED: text" },
        CodeCase { "LowerCaseIsUnlisted", "voice_ready", "VOICE_NOT_RECOGNIZED: text" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(VoiceInputTest, WrappersShareOneContextAndEachDispatchesToItsOwnListeners)
{
    VoiceInput assistant, report;
    EXPECT_EQ(bridge.calls().size(), 0); // no initialisation call for this context
    EventRecorder<voiceToTextEvent> assistantHeard, reportHeard;
    assistantHeard.listenTo(assistant, AllTypes);
    reportHeard.listenTo(report, AllTypes);

    // Two different operations, each of which subscribes its own wrapper. The equal serials below
    // show that both calls went through the same native context.
    assistant.listen(VoiceInput::RestartListening);
    report.getDeviceInfo();
    EXPECT_EQ(bridge.calls().at(0).contextSerial, bridge.calls().at(1).contextSerial);

    // One notice reaches both wrappers, including the assistant, which never asked for device
    // information.
    bridge.notify("VoiceInput", "DEVICE_INFO", "Pixel 7");
    EXPECT_EQ(assistantHeard.heard, QStringList { "DEVICE_INFO: Pixel 7" });
    EXPECT_EQ(reportHeard.heard, QStringList { "DEVICE_INFO: Pixel 7" });

    // Unsubscribing one wrapper must leave the shared context working for the other: the assistant
    // goes from one event to two while the report stays at one.
    report.removeListener();
    bridge.notify("VoiceInput", "VOICE_RECOGNIZED", "call ann");
    EXPECT_EQ(assistantHeard.heard.size(), 2);
    EXPECT_EQ(reportHeard.heard.size(), 1);
    EXPECT_FALSE(report.isSubscribed());
}

// The answer is the return value of the native call, not a later notice. With no result set it
// reads as false, and a later call sees the new result, so the first answer is not kept.
TEST_F(VoiceInputTest, IsSupportedAnswersAtOnceAndFalseWhenTheDeviceSaysNothing)
{
    VoiceInput voice;
    EXPECT_FALSE(voice.isSupported());
    bridge.setResult("VoiceInput", "isSupported", true);
    EXPECT_TRUE(voice.isSupported());
}

TEST(VoiceInputCommands, UserTextNeverSplitsAField)
{
    const QString sms = VoiceInput::sendSmsCommand("Ann^B", "555", "see you at 5^6");
    EXPECT_EQ(CaretCodec::split(sms),
        (QStringList { "SendSMS", "Ann\u02C6B", "555", "see you at 5\u02C66" }));
    const QString mail = VoiceInput::sendEmailCommand("ann@x", "Re: a^b", "hi");
    EXPECT_EQ(
        CaretCodec::split(mail), (QStringList { "SendEmail", "ann@x", "Re: a\u02C6b", "hi" }));
}

struct ConversationCase
{
    const char *name;
    QString data;
    bool isContactCommand;
};

class VoiceConversation : public ::testing::TestWithParam<ConversationCase>
{
};

// The count has to match exactly, so a reply with one field too many is refused just like one with
// too few.
TEST_P(VoiceConversation, ContactCommandNeedsExactlyTenFields)
{
    const auto fields = VoiceInput::contactCommandFields(GetParam().data);
    EXPECT_EQ(fields.has_value(), GetParam().isContactCommand);
    if (fields) {
        EXPECT_EQ(fields->size(), 10);
    }
}

// Empty fields count: "TenEmpty" has nine carets and so ten fields. In "Eleven" a caret inside
// "h^i" splits the text once more, which is enough to reject the reply.
INSTANTIATE_TEST_SUITE_P(Replies, VoiceConversation,
    ::testing::Values(ConversationCase { "Ten",
                          "SendTextMessage^Ann^555^mobile^a@x^home^St 1^home^hi^Say it", true },
        ConversationCase { "TenEmpty", "CallContact^Ann^^^^^^^^", true },
        ConversationCase { "Nine", "SendTextMessage^Ann^555^mobile^a@x^home^St 1^home^hi", false },
        ConversationCase {
            "Eleven", "SendTextMessage^Ann^555^mobile^a@x^home^St 1^home^h^i^Say", false },
        ConversationCase { "SpokenReplyEnded", "TTS_COMPLETED", false },
        ConversationCase { "Empty", "", false }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
