/*
 * Drives DesktopVoiceService through its public calls and compares the (code, text) notices it
 * emits with the exact list expected. Commands and replies enter through response() and
 * readMessage(); microphone control enters through listen(). The recogniser and synthesiser get
 * test-made microphones and sinks, so clips replace a person and recorded samples replace the
 * loudspeaker. Notices arrive through the event loop as well as inside calls, so the tests wait on
 * a later notice before they check that something did not happen.
 */
#include "native/DesktopVoiceService.h"

#include "audio/Microphone.h"
#include "native/DesktopNativeBridge.h"
#include "speech/SpeechSink.h"
#include "support/QtPrinters.h"
#include "support/SpeechClips.h"
#include "support/TempAppDir.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using Notice = std::pair<QString, QString>;

// The notices of a service, as the "VoiceInput" context would carry them.
class Notices
{
public:
    // The connection uses m_guard as its context, so it ends with this object and the lambda
    // cannot run on a dead `this`. A Notices object has to be declared after its service and
    // before the first call, or early notices are lost.
    explicit Notices(DesktopVoiceService &service)
    {
        QObject::connect(&service, &DesktopVoiceService::notice, &m_guard,
            [this](const QString &code, const QString &text) {
                heard.append({ code, text });
            });
    }

    // Waits for `count` notices of the code; false after the timeout.
    bool waitFor(const QString &code, const QString &text, int count = 1, int ms = 20000)
    {
        return QTest::qWaitFor(
            [&] {
                // Compares with >=, so notices that came before the wait count too, and extra ones
                // do not make it fail. A test that needs an exact number compares `heard`
                // afterwards.
                return std::count(heard.begin(), heard.end(), Notice { code, text }) >= count;
            },
            ms);
    }

    // In order of arrival, with no notice filtered out, so comparing the whole list also shows
    // unexpected ones.
    QList<Notice> heard;

private:
    // Declared after `heard` and therefore destroyed before it: the connection is cut while the
    // list still exists.
    QObject m_guard;
};

const QString Conversation = QStringLiteral("VOICE_CONVERSATION");
const QString TtsCompleted = QStringLiteral("TTS_COMPLETED");

// One command with its expected answer. Of the ten fields, 0 is the command, 1 the name, 8 the
// message of a text and 9 the sentence for the user; 2 to 7 stay empty, which gives nine "^" in
// total.
struct ContactCase
{
    const char *name;
    QString command;
    // The ten fields answered, joined by "^"; empty: no answer at all.
    QString answer;
};

// GoogleTest finds this overload through the argument's type and prints the case by name instead
// of dumping the bytes of the struct.
void PrintTo(const ContactCase &c, std::ostream *os)
{
    *os << c.name;
}

class ContactAnswers : public ::testing::TestWithParam<ContactCase>
{
};

// A desktop knows nobody: every contact command is answered as a contact not
// found, in the fields the dialogue reads by position.
TEST_P(ContactAnswers, AnswerTheTenFieldsOfAContactNotFound)
{
    const ContactCase &c = GetParam();
    DesktopVoiceService service;
    Notices notices(service);
    // Records the text of each utterance as argument 0 of `started`, which is how a command
    // wrongly read aloud would show up.
    QSignalSpy said(&service.synthesizer(), &SpeechSynthesizer::started);

    service.response(c.command);
    // A text read after it: whatever the command answers comes first.
    service.readMessage(QStringLiteral("done"));
    // The completion of "done" marks the end of the wait for both kinds of case. A command without
    // an answer sends no notice of its own to wait for.
    ASSERT_TRUE(notices.waitFor(Conversation, TtsCompleted));

    QList<Notice> expected;
    if (!c.answer.isEmpty())
        expected.append({ Conversation, c.answer });
    expected.append({ Conversation, TtsCompleted });
    EXPECT_EQ(notices.heard, expected);
    // Commands are never read out.
    ASSERT_EQ(said.count(), 1);
    EXPECT_EQ(said.at(0).at(0).toString(), QStringLiteral("done"));
}

// A command has the name first and the command word last, while the answer turns them round. A
// text splits at its first "@" alone: "john@see you at 5@home" gives the name "john" and the
// message "see you at 5@home". A blank or empty name gets no answer, and neither do SendSMS and
// SendEmail. The names become part of the test names, so they must be unique and hold nothing but
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Commands, ContactAnswers,
    ::testing::Values(ContactCase { "Call", "john^CallContact",
                          "CallContact^john^^^^^^^^I do not find any contact named john" },
        ContactCase { "CallAtWork", "anna smith^CallContactAtWork",
            "CallContactAtWork^anna smith^^^^^^^^I do not find any contact named anna smith" },
        ContactCase { "TextWithMessage", "john@see you at 5@home^SendTextMessageAtMobile",
            "SendTextMessageAtMobile^john^^^^^^^see you at 5@home^I do not find any contact "
            "named john" },
        ContactCase { "TextWithoutMessage", "mary@^SendTextMessage",
            "SendTextMessage^mary^^^^^^^^I do not find any contact named mary" },
        ContactCase { "Mail", "bob^SendEmailAtHome",
            "SendEmailAtHome^bob^^^^^^^^I do not find any contact named bob" },
        ContactCase { "PhoneBook", "anna^PhoneBookHomePhoneSearch",
            "PhoneBookHomePhoneSearch^anna^^^^^^^^I do not find any contact named anna" },
        ContactCase { "TwoNames", "john,mary^PhoneBookSearch",
            "PhoneBookSearch^john,mary^^^^^^^^I do not find any contact named john,mary" },
        ContactCase { "NoName", " ^CallContact", "" },
        ContactCase { "TextWithoutName", "@hello^SendTextMessage", "" },
        ContactCase { "SendSms", "SendSMS^john^0123^hello", "" },
        ContactCase { "SendEmail", "SendEmail^a@x.org^Lunch^at noon", "" }),
    [](const auto &info) { return std::string(info.param.name); });

// Checks without a wait: both echoes have been emitted by the time response() returns. The field
// after "^" is left out of the echo.
TEST(DesktopVoiceService, EchoesTheDialogueStepsItIsReadyFor)
{
    DesktopVoiceService service;
    Notices notices(service);
    service.response(QStringLiteral("PhoneBookResponse^ANECall"));
    service.response(QStringLiteral("SendEmailResponse^ANECall"));
    EXPECT_EQ(notices.heard,
        (QList<Notice> { { Conversation, QStringLiteral("PhoneBookResponse") },
            { Conversation, QStringLiteral("SendEmailResponse") } }));
}

// A reply as it is sent and the words that should reach the synthesiser.
struct SaidCase
{
    const char *name;
    QString text;
    QString said;
};

void PrintTo(const SaidCase &c, std::ostream *os)
{
    *os << c.name;
}

class WhatIsSaid : public ::testing::TestWithParam<SaidCase>
{
};

// The reply texts the controller sends, as the synthesiser gets them.
TEST_P(WhatIsSaid, IsTheReplyWithoutItsFields)
{
    const SaidCase &c = GetParam();
    DesktopVoiceService service;
    Notices notices(service);
    QSignalSpy said(&service.synthesizer(), &SpeechSynthesizer::started);
    service.response(c.text);
    // Waiting for the completion first means that `started` has been emitted by the time the spy
    // is read.
    ASSERT_TRUE(notices.waitFor(Conversation, TtsCompleted));
    ASSERT_EQ(said.count(), 1);
    EXPECT_EQ(said.at(0).at(0).toString(), c.said);
}

// A last "^" or "^Notify" is cut off once, and a "^" left over turns into a space. "Notify
// me^Notify^Notify" loses its final "^Notify", and the rest is said as "Notify me Notify".
// "john^CallSomebody" does not end in a known command, so it is read out instead of being
// answered. Markup passes through unchanged.
INSTANTIATE_TEST_SUITE_P(Replies, WhatIsSaid,
    ::testing::Values(
        SaidCase { "ReplyWithoutItemType", "Showing map of paris^", "Showing map of paris" },
        SaidCase { "AwaitingAnswer", "Would you like me to read again?^Notify",
            "Would you like me to read again?" },
        SaidCase { "CaretInside", "left^right", "left right" },
        SaidCase { "NotifyInside", "Notify me^Notify^Notify", "Notify me Notify" },
        SaidCase { "UnknownItemType", "john^CallSomebody", "john CallSomebody" },
        SaidCase { "Markup", "<speak>hi</speak> [[h@l'oU]]", "<speak>hi</speak> [[h@l'oU]]" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DesktopVoiceService, SaysEachTextInOrderWithOneCompletionEach)
{
    DesktopVoiceService service;
    Notices notices(service);
    QSignalSpy said(&service.synthesizer(), &SpeechSynthesizer::started);
    service.readMessage(QStringLiteral("first^Notify"));
    service.response(QStringLiteral("second^"));
    // A null text still has to start and complete like the others; if it were skipped, a caller
    // waiting for its completion would hang.
    service.readMessage(QString());
    ASSERT_TRUE(notices.waitFor(Conversation, TtsCompleted, 3));
    // The wait above accepts three or more completions; this rules out a fourth notice of any
    // kind.
    EXPECT_EQ(notices.heard.size(), 3);
    ASSERT_EQ(said.count(), 3);
    EXPECT_EQ(said.at(0).at(0).toString(), QStringLiteral("first"));
    EXPECT_EQ(said.at(1).at(0).toString(), QStringLiteral("second"));
    EXPECT_EQ(said.at(2).at(0).toString(), QString());
}

TEST(DesktopNativeBridge, RoutesVoiceInputToTheServiceAndPostsOnTheCurrentContext)
{
    DesktopNativeBridge bridge;
    NativeContext *first = bridge.createContext(QStringLiteral("VoiceInput"));
    // Compared with the service's own answer and not with true, because support depends on the
    // engine and model present where the test runs.
    EXPECT_EQ(
        first->call(QStringLiteral("isSupported")), QVariant(bridge.voiceService().isSupported()));
    EXPECT_EQ(
        bridge.createContext(QStringLiteral("Camera"))->call("isCameraSupported"), QVariant(false));

    // The answer goes to whichever context is current when it comes.
    NativeContext *current = bridge.createContext(QStringLiteral("VoiceInput"));
    // Both contexts are watched, so an answer posted on the older one would be seen as well as one
    // missing from the newer.
    QSignalSpy onFirst(first, &NativeContext::status);
    QSignalSpy onCurrent(current, &NativeContext::status);
    // Called on the first context on purpose: the answer must still come out on the second, which
    // was created later under the same name.
    first->call(QStringLiteral("voiceResponse"), { QStringLiteral("PhoneBookResponse^ANECall") });
    EXPECT_EQ(onCurrent.count(), 0); // never inside the call
    // The service emits this echo inside response(), yet the bridge delivers it from the event
    // loop, so the status appears only once events are processed.
    ASSERT_TRUE(onCurrent.wait(5000));
    EXPECT_EQ(onCurrent.at(0).at(0).toString(), Conversation);
    EXPECT_EQ(onCurrent.at(0).at(1).toString(), QStringLiteral("PhoneBookResponse"));
    EXPECT_EQ(onFirst.count(), 0);

    current->call(QStringLiteral("readMessage"), { QStringLiteral("hello^Notify") });
    // Two, because the spy still holds the echo from above; the completion is the entry at index
    // 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return onCurrent.count() >= 2; }, 20000));
    EXPECT_EQ(onCurrent.at(1).at(0).toString(), Conversation);
    EXPECT_EQ(onCurrent.at(1).at(1).toString(), TtsCompleted);
}

// Clips go through a microphone the test feeds; speech into a recording sink.
class ClipFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Built once for the suite and shared by its tests. The phrases are what the clips below
        // say, so a test with a new phrase needs it added here. Times are listed in words, "seven
        // thirty pm".
        grammar = new SpeechGrammarFolder({ QStringLiteral("show me the map of paris"),
            QStringLiteral("call john"), QStringLiteral("yes"), QStringLiteral("no"),
            QStringLiteral("remind me at seven thirty pm") });
    }
    static void TearDownTestSuite()
    {
        delete grammar;
        grammar = nullptr;
    }

    ClipFixture()
    {
        service.recognizer().setModel(grammar->model());
        service.recognizer().setCaptureRate(22050);
        // The feeder is handed the address of `mic`, the one route by which that pointer gets set.
        // Until the recogniser asks for a microphone it stays null.
        service.recognizer().setMicrophoneFactory(
            [this]() -> std::unique_ptr<Microphone> { return std::make_unique<SlotFeeder>(&mic); });
        service.synthesizer().setSinkFactory([this]() -> std::unique_ptr<SpeechSink> {
            // The synthesiser receives ownership; `sink` is a borrowed pointer for reading the
            // recording and must not be deleted here.
            auto made = std::make_unique<RecordingSink>();
            sink = made.get();
            return made;
        });
    }

    // Sits in SetUp and not in the constructor because ASSERT macros need a function returning
    // void. A failure here also keeps the test body from running without a model.
    void SetUp() override { ASSERT_TRUE(grammar->isValid()); }

    // Said into the microphone, with room for the end-pointing after it.
    void say(const QString &phrase)
    {
        // With no microphone open there is nobody to speak to, and the phrase is dropped. Tests
        // that speak after a stop rely on this check.
        if (mic)
            SpeechClips::speak(phrase).padded(0.3, 1.0).feed(*mic);
    }

    bool startListening()
    {
        // Counted before the call, so a VOICE_READY from an earlier start cannot satisfy the wait.
        // On a second start with one already heard, it waits until there are two.
        const int before = ready();
        service.listen(QStringLiteral("restartListening"));
        return QTest::qWaitFor([&] { return ready() > before; }, 30000);
    }

    int ready() const
    {
        return int(std::count(notices.heard.begin(), notices.heard.end(),
            Notice { QStringLiteral("VOICE_READY"), {} }));
    }

    // Drops the ready and processing notices, whose number depends on how often listening
    // restarted, and keeps the recognised words in order.
    QStringList recognized() const
    {
        QStringList words;
        for (const Notice &n : notices.heard) {
            if (n.first == QLatin1String("VOICE_RECOGNIZED"))
                words.append(n.second);
        }
        return words;
    }

    static SpeechGrammarFolder *grammar;
    // `service` comes before `notices`, which connects to it while being constructed and is
    // destroyed first.
    DesktopVoiceService service;
    Notices notices { service };
    SlotFeeder *mic = nullptr;
    RecordingSink *sink = nullptr;
};

SpeechGrammarFolder *ClipFixture::grammar = nullptr;

TEST_F(ClipFixture, ReportsAPhraseFromReadyToItsWordsAndReadyAgain)
{
    ASSERT_TRUE(startListening());
    say(QStringLiteral("show me the map of paris"));
    // The second VOICE_READY closes the round: the first came from startListening(), and this one
    // follows the recognised words.
    ASSERT_TRUE(notices.waitFor(QStringLiteral("VOICE_READY"), {}, 2));
    EXPECT_EQ(notices.heard,
        (QList<Notice> { { QStringLiteral("VOICE_READY"), {} },
            { QStringLiteral("VOICE_PROCESSING"), {} },
            { QStringLiteral("VOICE_RECOGNIZED"), QStringLiteral("show me the map of paris") },
            { QStringLiteral("VOICE_READY"), {} } }));
}

// The app reads times, days and counts in digits, as a phone writes them.
TEST_F(ClipFixture, ReportsSpokenNumbersInDigits)
{
    ASSERT_TRUE(startListening());
    say(QStringLiteral("remind me at 7:30 pm"));
    ASSERT_TRUE(notices.waitFor(QStringLiteral("VOICE_READY"), {}, 2));
    // The grammar got this phrase as "seven thirty pm", so the digits show a conversion between
    // the recognised words and the notice.
    EXPECT_EQ(recognized(), QStringList { QStringLiteral("remind me at 7:30 pm") });
}

TEST_F(ClipFixture, HearsNothingWhenStoppedOrMutedUntilListeningRestarts)
{
    ASSERT_TRUE(startListening());
    service.listen(QStringLiteral("false"));
    // Spoken after the stop. Whether the microphone is gone or merely ignored, the words must not
    // surface later.
    say(QStringLiteral("show me the map of paris"));
    ASSERT_TRUE(startListening());
    service.listen(QStringLiteral("audioMuteTrue"));
    say(QStringLiteral("show me the map of paris"));
    // Only the phrase said after the restart is heard.
    ASSERT_TRUE(startListening());
    say(QStringLiteral("call john"));
    ASSERT_TRUE(notices.waitFor(QStringLiteral("VOICE_RECOGNIZED"), QStringLiteral("call john")));
    // The wait for "call john" ends the test; an exact list with one entry then proves that
    // neither blocked phrase came out before it.
    EXPECT_EQ(recognized(), QStringList { QStringLiteral("call john") });
}

TEST_F(ClipFixture, DropsThePhraseInProgressOnAMute)
{
    ASSERT_TRUE(startListening());
    // Half a phrase, then the mute: its end must not come out later.
    const SpeechClip phrase = SpeechClips::speak(QStringLiteral("show me the map of paris"));
    SpeechClip half = phrase;
    // `half` is a copy, cut at the middle sample, so the clip stops inside the phrase.
    half.samples.resize(phrase.samples.size() / 2);
    // No padding after it: trailing silence could let the recogniser take the phrase as finished
    // before the mute arrives.
    half.padded(0.3, 0).feed(*mic);
    // Makes sure the recogniser is already working on the phrase; muting earlier would test no
    // more than an idle microphone.
    ASSERT_TRUE(notices.waitFor(QStringLiteral("VOICE_PROCESSING"), {}));
    service.listen(QStringLiteral("audioMuteTrue"));
    ASSERT_TRUE(startListening());
    say(QStringLiteral("yes"));
    ASSERT_TRUE(notices.waitFor(QStringLiteral("VOICE_RECOGNIZED"), QStringLiteral("yes")));
    EXPECT_EQ(recognized(), QStringList { QStringLiteral("yes") });
}

TEST_F(ClipFixture, SpeaksEachTextIntoTheSinkBeforeItsCompletion)
{
    // How many utterances had ended, with sound, at each completion.
    QList<int> heardAtCompletion;
    // Counts inside the notice itself, because by the end of the test both utterances are recorded
    // and their order against the completions could no longer be seen.
    QObject::connect(&service, &DesktopVoiceService::notice, &service,
        [&](const QString &, const QString &text) {
            if (text != TtsCompleted)
                return;
            int loud = 0;
            for (const RecordingSink::Utterance &u : sink->utterances()) {
                // Samples swing both ways around zero, so the peak is the largest absolute value:
                // -3000 beats 2500. std::abs works on int here, so even -32768 has a valid result.
                const auto peak = std::max_element(u.samples.begin(), u.samples.end(),
                    [](qint16 a, qint16 b) { return std::abs(a) < std::abs(b); });
                // An utterance without samples gives end(), which must be ruled out before the
                // dereference. The threshold keeps near-silence from counting as speech.
                if (peak != u.samples.end() && std::abs(*peak) > 2000)
                    ++loud;
            }
            heardAtCompletion.append(loud);
        });
    service.readMessage(QStringLiteral("Would you like me to read again?^Notify"));
    service.response(QStringLiteral("Showing map of paris^"));
    ASSERT_TRUE(notices.waitFor(Conversation, TtsCompleted, 2));
    // One loud utterance at the first completion and two at the second. A completion sent too
    // early would give a 0 in front, and completions held back to the end would give 2, 2.
    EXPECT_EQ(heardAtCompletion, (QList<int> { 1, 2 }));
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(sink->utterances().size(), 2u);
}

TEST_F(ClipFixture, IgnoresTheMicrophoneWhileSpeaking)
{
    ASSERT_TRUE(startListening());
    // Said while the reply is on its way: the app would hear itself.
    service.readMessage(QStringLiteral("I do not find any contact named john"));
    say(QStringLiteral("show me the map of paris"));
    ASSERT_TRUE(notices.waitFor(Conversation, TtsCompleted));
    // No listen() call in between: after the completion the service has to hear again by itself.
    say(QStringLiteral("call john"));
    ASSERT_TRUE(notices.waitFor(QStringLiteral("VOICE_RECOGNIZED"), QStringLiteral("call john")));
    EXPECT_EQ(recognized(), QStringList { QStringLiteral("call john") });
}

TEST_F(ClipFixture, ReportsAnErrorWithoutAModelOrAMicrophone)
{
    QTemporaryDir empty;
    // Replaces the fixture's working model by an empty folder; the microphone factory stays as it
    // was, so the model is what is missing.
    service.recognizer().setModel(SpeechModel::fromFolder(empty.path()));
    service.listen(QStringLiteral("restartListening"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.heard.isEmpty(); }, 30000));
    EXPECT_EQ(notices.heard.first().first, QStringLiteral("VOICE_ERROR"));

    // A separate service, since the fixture's one has already reported an error. It gets the good
    // model, which leaves the microphone as the cause.
    DesktopVoiceService noDevice;
    Notices heard(noDevice);
    noDevice.recognizer().setModel(grammar->model());
    noDevice.recognizer().setMicrophoneFactory(
        [] { return std::make_unique<FeederMicrophone>(false); });
    noDevice.listen(QStringLiteral("restartListening"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.heard.isEmpty(); }, 30000));
    EXPECT_EQ(heard.heard.first().first, QStringLiteral("VOICE_ERROR"));
}

TEST(DesktopVoiceService, IsSupportedWithTheEngineAndACompleteModel)
{
    TempAppDir home;
    QSettings settings;
    // Passes only where the speech engine and the default model are installed. Each check builds a
    // new service, after the setting has changed.
    EXPECT_TRUE(DesktopVoiceService().isSupported());
    QTemporaryDir empty;
    settings.setValue(QString::fromLatin1(SpeechModel::SETTING), empty.path());
    EXPECT_FALSE(DesktopVoiceService().isSupported());
    // Removes the setting so that it does not outlast this check and point later services at a
    // deleted folder.
    settings.remove(QString::fromLatin1(SpeechModel::SETTING));
}

} // namespace
