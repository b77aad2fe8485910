#include "native/DesktopVoiceService.h"

#include "native/DesktopNativeBridge.h"
#include "support/QtPrinters.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using Notice = std::pair<QString, QString>;

// The notices of a service, as the "VoiceInput" context would carry them.
class Notices
{
public:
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
                return std::count(heard.begin(), heard.end(), Notice { code, text }) >= count;
            },
            ms);
    }

    QList<Notice> heard;

private:
    QObject m_guard;
};

const QString Conversation = QStringLiteral("VOICE_CONVERSATION");
const QString TtsCompleted = QStringLiteral("TTS_COMPLETED");

struct ContactCase
{
    const char *name;
    QString command;
    // The ten fields answered, joined by "^"; empty: no answer at all.
    QString answer;
};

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
    QSignalSpy said(&service.synthesizer(), &SpeechSynthesizer::started);

    service.response(c.command);
    // A text read after it: whatever the command answers comes first.
    service.readMessage(QStringLiteral("done"));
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
    ASSERT_TRUE(notices.waitFor(Conversation, TtsCompleted));
    ASSERT_EQ(said.count(), 1);
    EXPECT_EQ(said.at(0).at(0).toString(), c.said);
}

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
    service.readMessage(QString());
    ASSERT_TRUE(notices.waitFor(Conversation, TtsCompleted, 3));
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
    EXPECT_EQ(
        first->call(QStringLiteral("isSupported")), QVariant(bridge.voiceService().isSupported()));
    EXPECT_EQ(
        bridge.createContext(QStringLiteral("Camera"))->call("isCameraSupported"), QVariant(false));

    // The answer goes to whichever context is current when it comes.
    NativeContext *current = bridge.createContext(QStringLiteral("VoiceInput"));
    QSignalSpy onFirst(first, &NativeContext::status);
    QSignalSpy onCurrent(current, &NativeContext::status);
    first->call(QStringLiteral("voiceResponse"), { QStringLiteral("PhoneBookResponse^ANECall") });
    EXPECT_EQ(onCurrent.count(), 0); // never inside the call
    ASSERT_TRUE(onCurrent.wait(5000));
    EXPECT_EQ(onCurrent.at(0).at(0).toString(), Conversation);
    EXPECT_EQ(onCurrent.at(0).at(1).toString(), QStringLiteral("PhoneBookResponse"));
    EXPECT_EQ(onFirst.count(), 0);

    current->call(QStringLiteral("readMessage"), { QStringLiteral("hello^Notify") });
    ASSERT_TRUE(QTest::qWaitFor([&] { return onCurrent.count() >= 2; }, 20000));
    EXPECT_EQ(onCurrent.at(1).at(0).toString(), Conversation);
    EXPECT_EQ(onCurrent.at(1).at(1).toString(), TtsCompleted);
}

} // namespace
