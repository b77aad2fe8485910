/*
 * Feeds phrases to the core's createActivity and checks what leaves it: calls recorded on the
 * native bridge, opened addresses, in-app searches and the subscriptions left on the voice command
 * bus. Passing false tries a phrase out and leaves a subscription behind, while true carries the
 * command out through it. The later suites hand finished payloads straight to the three handlers,
 * and the launch suite also plays the camera context's answer back through the bridge. The bus,
 * the AppModel singleton and the recorded calls are shared by the steps of a test, so their order
 * matters.
 */
#include "VoiceCoreFixture.h"
#include "com/components/controls/ListenInController.h"
#include "com/components/controls/command/voice/VoiceCommandContext.h"
#include "com/components/controls/command/voice/VoiceCommandLocation.h"
#include "com/components/controls/command/voice/VoiceCommandSearch.h"
#include "com/components/controls/command/voice/VoiceWebAddress.h"
#include "com/vemtik/nativeExtension/Android/CameraActivity.h"
#include "com/vemtik/nativeExtension/Android/VoiceInput.h"

#include <functional>

namespace {

const QLatin1StringView Location = VoiceCommandEvent::VOICE_COMMAND_LOCATION;
const QLatin1StringView Context = VoiceCommandEvent::VOICE_COMMAND_CONTEXT;
const QLatin1StringView Search = VoiceCommandEvent::VOICE_COMMAND_SEARCH;

// What the recorder holds once the audio has been muted. Executing tests compare the whole
// VoiceInput list, so this entry has to stand first, ahead of a voiceResponse.
const QString Mute = QStringLiteral("voiceInputListen audioMuteTrue");

QStringList only(const QStringList &calls, const QString &function)
{
    QStringList out;
    for (const QString &c : calls) {
        // The appended blank ends the function name, so a longer name with the same beginning is
        // not taken. A record without a blank after the name is dropped too.
        if (c.startsWith(function + QLatin1Char(' ')))
            out << c;
    }
    return out;
}

// ---- the entry's normalisation ----

struct FormCase
{
    const char *text;
    // Lower-cased text with one blank in front and two behind, so the first and last words also
    // stand between blanks.
    const char *command; // strInput
    // The command without its outer blanks and with "upto" turned into "till"; the command itself
    // keeps "upto".
    const char *title; // strTempInput
    QStringList words;
};

// GoogleTest finds this overload through the namespace of the parameter type and prints its output
// with a failed case, here the phrase instead of raw bytes.
void PrintTo(const FormCase &c, std::ostream *os)
{
    *os << c.text;
}

class ListenInCoreForms : public VoiceCoreFixture, public ::testing::WithParamInterface<FormCase>
{
};

TEST_P(ListenInCoreForms, EntryFixesAndSplitGiveTheThreeForms)
{
    const FormCase &c = GetParam();
    core->createActivity(QString::fromUtf8(c.text), false);
    EXPECT_EQ(core->strInput, QString::fromUtf8(c.command));
    EXPECT_EQ(core->strTempInput, QString::fromUtf8(c.title));
    EXPECT_EQ(core->DecodeArray, c.words);
}

// In the first case "10.30am" gets a colon between the digits and a blank before "am", giving "
// team meeting at 10:30 am  ". The spellings "p.m.", "p m" and "a m" come out as a plain "pm" or
// "am".
INSTANTIATE_TEST_SUITE_P(Phrases, ListenInCoreForms,
    ::testing::Values(FormCase { "Team meeting at 10.30am", " team meeting at 10:30 am  ",
                          "team meeting at 10:30 am", { "team", "meeting", "at", "10:30", "am" } },
        // Fillers sharing a blank: the single pass takes every other one.
        FormCase { "a a a test", " a a a test  ", "a test", { "a", "test" } },
        FormCase { "Call mom at 7 p.m.", " call mom at 7 pm  ", "call mom at 7 pm",
            { "call", "mom", "at", "7", "pm" } },
        // Only the first "a.m." is fixed; the second then reads as "a:m:".
        FormCase { "meet at 7 a.m. or 8 a.m.", " meet at 7 am or 8 a:m:  ",
            "meet at 7 am or 8 a:m:", { "meet", "at", "7", "am", "or", "8", "a:m:" } },
        FormCase { "wake me at 6 a m", " wake me at 6 am  ", "wake me at 6 am",
            { "wake", "me", "at", "6", "am" } },
        FormCase { "dinner at 9 p m", " dinner at 9 pm  ", "dinner at 9 pm",
            { "dinner", "at", "9", "pm" } },
        // The first lone " m " wherever it stands.
        FormCase { "i m free at 5 m", " i am free at 5 m  ", "i am free at 5 m",
            { "i", "am", "free", "at", "5", "m" } },
        FormCase { "Lunch at 1pm upto 2pm", " lunch at 1 pm upto 2 pm  ", "lunch at 1 pm till 2 pm",
            { "lunch", "at", "1", "pm", "till", "2", "pm" } }));

// ---- the chain: subscriptions and the handler of each position ----

struct ChainCase
{
    const char *name;
    const char *phrase;
    QLatin1StringView bus;
    const char *reply; // voice response after executing; "" for none
    const char *launch; // camera request; "" for none
    const char *search; // in-app search; "" for none
    // A function instead of a finished QUrl, so the address is built while the test runs and an
    // empty function can stand for "nothing opened".
    std::function<QUrl()> address; // opened; empty for none
};

void PrintTo(const ChainCase &c, std::ostream *os)
{
    *os << c.name;
}

class ListenInCoreChain : public VoiceCoreFixture, public ::testing::WithParamInterface<ChainCase>
{
};

TEST_P(ListenInCoreChain, TestKeepsOneSubscriptionAndExecuteRunsTheHandlerOnce)
{
    const ChainCase &c = GetParam();
    const QString phrase = QString::fromUtf8(c.phrase);

    // The trial comes first because the execution below must reuse its subscription. For "open
    // calculator" the loop wants a listener for Context and none for Location or Search.
    ASSERT_TRUE(core->createActivity(phrase, false));
    for (QLatin1StringView bus : { Location, Context, Search })
        EXPECT_EQ(listens(bus), bus == c.bus) << bus.data();
    // A test sends, opens and searches nothing.
    EXPECT_TRUE(callsTo("VoiceInput").isEmpty());
    EXPECT_TRUE(only(callsTo("Camera"), QStringLiteral("captureFromAttachment")).isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(core->searches.isEmpty());
    EXPECT_TRUE(bridge.toasts().isEmpty());

    // The kept subscription and the new one are one: the handler acts once.
    ASSERT_TRUE(core->createActivity(phrase, true));
    // The trial recorded no VoiceInput calls, so the list after execution is compared whole. "Show
    // me the map of Paris" has no reply and expects the mute alone; a call adds one voiceResponse.
    QStringList voice { Mute };
    if (*c.reply)
        voice << QStringLiteral("voiceResponse ") + QString::fromUtf8(c.reply);
    EXPECT_EQ(callsTo("VoiceInput"), voice);
    EXPECT_EQ(only(callsTo("Camera"), QStringLiteral("captureFromAttachment")),
        *c.launch
            ? QStringList { QStringLiteral("captureFromAttachment ") + QString::fromUtf8(c.launch) }
            : QStringList());
    EXPECT_EQ(
        core->searches, *c.search ? QStringList { QString::fromUtf8(c.search) } : QStringList());
    EXPECT_EQ(texts(opened), texts(c.address ? QList<QUrl> { c.address() } : QList<QUrl>()));
    EXPECT_FALSE(listens(c.bus));
}

// A reply is the payload, a caret and the action word: "text anna saying running late" gives
// "anna@running late^SendTextMessage", with the contact before the @ and the message after it. "on
// her mobile" moves into the action word as CallContactAtMobile. The web search has neither result
// nor item type here, which leaves the bare caret.
INSTANTIATE_TEST_SUITE_P(Positions, ListenInCoreChain,
    ::testing::Values(ChainCase { "Map", "Show me the map of Paris", Location, "", "", "",
                          [] { return VoiceWebAddress::map(QStringLiteral("paris")); } },
        ChainCase {
            "Call", "Call anna on her mobile", Context, "anna^CallContactAtMobile", "", "", {} },
        ChainCase { "Sms", "text anna saying running late", Context,
            "anna@running late^SendTextMessage", "", "", {} },
        ChainCase {
            "Email", "email anna about the party", Context, "anna party^SendEmail", "", "", {} },
        ChainCase { "ContactSearch", "what is anna's mobile number", Context,
            "anna^PhoneBookMobilePhoneSearch", "", "", {} },
        ChainCase { "ItemSearch", "search for pizza", Search, "", "", "for pizza", {} },
        ChainCase {
            "AppLaunch", "open calculator", Context, "", "APP_LAUNCH^calculator^FN^0", "", {} },
        ChainCase { "Web", "Who is the president of France", Search, "^", "", "",
            [] {
                return VoiceWebAddress::search(
                    QStringLiteral("GOOGLE"), QStringLiteral("who is the president of france"));
            } }),
    [](const auto &info) { return std::string(info.param.name); });

class ListenInCoreEntry : public VoiceCoreFixture
{
};

TEST_F(ListenInCoreEntry, ABusMadeAnewGetsItsOwnSubscription)
{
    const QString phrase = QStringLiteral("open calculator");
    ASSERT_TRUE(core->createActivity(phrase, false));
    // The kept subscription went with the old bus.
    VoiceCommandEvent::destroyInstance();
    // The core has to notice that its subscription belonged to the destroyed bus. Were it to rely
    // on that one, nobody would hear the event and no request would be sent; a double subscription
    // would show as a second request.
    ASSERT_TRUE(core->createActivity(phrase, true));
    EXPECT_EQ(only(callsTo("Camera"), QStringLiteral("captureFromAttachment")),
        QStringList { QStringLiteral("captureFromAttachment APP_LAUNCH^calculator^FN^0") });
}

TEST_F(ListenInCoreEntry, AnUnclaimedPhraseKeepsOnlyTheContextHandler)
{
    // False means that no command claimed the phrase. Its words are still split into Dcln, and a
    // Context listener stays behind as it does after a claimed context phrase.
    EXPECT_FALSE(core->createActivity(QStringLiteral("hello there"), false));
    EXPECT_FALSE(listens(Location));
    EXPECT_FALSE(listens(Search));
    EXPECT_TRUE(listens(Context));
    EXPECT_EQ(core->Dcln, (QStringList { "hello", "there" }));
}

TEST_F(ListenInCoreEntry, AControllerTakesItsListenersWithIt)
{
    const QString conversation = QString(voiceToTextEvent::VOICE_CONVERSATION);
    VoiceInput *voice = AppModel::getInstance().voiceInput;
    {
        // The controller dies at the closing brace of this block. Both listeners must exist before
        // that, or their absence afterwards would prove nothing, hence the two ASSERTs.
        ListenInController control;
        EXPECT_FALSE(control.createActivity(QStringLiteral("hello there"), false));
        control.promptVoiceResponse(QStringLiteral("anna^CallContact"));
        ASSERT_TRUE(listens(Context));
        ASSERT_TRUE(voice->hasEventListener(conversation));
    }
    EXPECT_FALSE(listens(Context));
    EXPECT_FALSE(voice->hasEventListener(conversation));
    // Nothing calls into the gone controller.
    VoiceCommandEvent::getInstance().broadcast(QString(Context), VoiceCommandContext {});
    // A ten-field text that a live listener would answer with "readMessage Hi". The record must
    // still hold just the voiceResponse sent inside the block.
    bridge.notify(QStringLiteral("VoiceInput"), conversation, QStringLiteral("Weather^^^^^^^^^Hi"));
    EXPECT_EQ(callsTo("VoiceInput"), QStringList { "voiceResponse anna^CallContact" });
}

TEST_F(ListenInCoreEntry, ARouteThatDoesNotSplitWarnsAlsoInATest)
{
    // With two "to" words the phrase does not come apart into one start and one destination. The
    // toast appears although nothing is being executed, while no address is opened and no voice
    // call is made.
    core->createActivity(QStringLiteral("Route from a to b to c"), false);
    EXPECT_EQ(bridge.toasts(), QStringList { "Improper command format, Locations not found..." });
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(callsTo("VoiceInput").isEmpty());
}

TEST_F(ListenInCoreEntry, OnlyAnExecutedPhraseResetsTheRepeatOption)
{
    AppModel &m = AppModel::getInstance();
    m.strSelectedRecurrenceOption = QStringLiteral("Daily");
    EXPECT_TRUE(core->createActivity(QStringLiteral("Remind me to call mom at 7 p.m."), false));
    EXPECT_FALSE(core->createActivity(QStringLiteral("hello there"), false));
    EXPECT_EQ(m.strSelectedRecurrenceOption, "Daily");
    // The same unclaimed phrase, now executed: the reset depends on the flag and not on the phrase
    // being recognised.
    EXPECT_FALSE(core->createActivity(QStringLiteral("hello there"), true));
    EXPECT_EQ(m.strSelectedRecurrenceOption, "One-time event");
}

TEST_F(ListenInCoreEntry, AnItemPhraseIsOnlyCreatedWhenExecuted)
{
    const QString phrase = QStringLiteral("Remind me to call mom at 7 p.m.");
    ASSERT_TRUE(core->createActivity(phrase, false));
    EXPECT_EQ(core->saves, 0);
    EXPECT_TRUE(core->answers.isEmpty());
    EXPECT_TRUE(callsTo("VoiceInput").isEmpty());

    ASSERT_TRUE(core->createActivity(phrase, true));
    // One save after two runs shows that the second run created the item and the first did not.
    EXPECT_EQ(core->saves, 1);
    EXPECT_EQ(core->answers.size(), 1);
}

TEST_F(ListenInCoreEntry, TheItemTypeATestLeftTravelsWithAWebSearch)
{
    // The trial stores SendTextMessageAtWork as the item type in AppModel and sends nothing. The
    // web search that follows appends it to its empty result, which gives
    // "^SendTextMessageAtWork".
    ASSERT_TRUE(core->createActivity(QStringLiteral("text anna at work saying hi"), false));
    ASSERT_TRUE(core->createActivity(QStringLiteral("who is the president of france"), true));
    EXPECT_EQ(callsTo("VoiceInput"),
        (QStringList { Mute, QStringLiteral("voiceResponse ^SendTextMessageAtWork") }));
}

// ---- the handlers, by payload ----

struct HandlerCase
{
    const char *name;
    std::function<TovraAbstractEvent()> event;
    QStringList voice; // after the mute
    std::function<QList<QUrl>()> addresses;
    QStringList searches;
};

void PrintTo(const HandlerCase &c, std::ostream *os)
{
    *os << c.name;
}

// Fills both places in one payload, so a case can give the map "paris" and the weather "rome" and
// show that the handler reads the field its mode calls for.
TovraAbstractEvent locationEvent(const char *mode, const char *map, const char *weather,
    const char *from = "", const char *to = "")
{
    VoiceCommandLocation p;
    p.Mode = QString::fromUtf8(mode);
    p.strMapLocation = QString::fromUtf8(map);
    p.strWeatherLocation = QString::fromUtf8(weather);
    p.fromDirection = QString::fromUtf8(from);
    p.toDirection = QString::fromUtf8(to);
    return TovraAbstractEvent(QString(Location), p);
}

TovraAbstractEvent searchEvent(
    const char *mode, const char *type, const char *text, const char *result = "")
{
    VoiceCommandSearch p;
    p.Mode = QString::fromUtf8(mode);
    p.SearchType = QString::fromUtf8(type);
    p.SearchString = QString::fromUtf8(text);
    p.strResult = QString::fromUtf8(result);
    return TovraAbstractEvent(QString(Search), p);
}

// strResult and Response are set separately because the modes read different ones: a call replies
// with the first, a contact search with the second.
TovraAbstractEvent contextEvent(const char *mode, const char *result, const char *response = "")
{
    VoiceCommandContext p;
    p.Mode = QString::fromUtf8(mode);
    p.strResult = QString::fromUtf8(result);
    p.Response = QString::fromUtf8(response);
    return TovraAbstractEvent(QString(Context), p);
}

class ListenInCoreHandlers : public VoiceCoreFixture,
                             public ::testing::WithParamInterface<HandlerCase>
{
};

TEST_P(ListenInCoreHandlers, MuteThenActOnTheMode)
{
    const HandlerCase &c = GetParam();
    // Set by hand because no phrase is parsed here. It follows the caret in the replies, so even a
    // call payload answers "anna^SendTextMessage".
    AppModel::getInstance().strItemType = QStringLiteral("SendTextMessage");
    const TovraAbstractEvent e = c.event();
    if (e.type() == Location)
        core->Voice_Command_Location_Handler(e);
    else if (e.type() == Search)
        core->Voice_Command_Search_Handler(e);
    else
        core->Voice_Command_Context_Handler(e);
    // The mute is expected for unlisted modes as well; their empty lists demand that nothing else
    // happens.
    EXPECT_EQ(callsTo("VoiceInput"), QStringList { Mute } + c.voice);
    EXPECT_EQ(texts(opened), texts(c.addresses ? c.addresses() : QList<QUrl>()));
    EXPECT_EQ(core->searches, c.searches);
}

// The caret separates the fields of a reply, so one inside a text has to be swapped. "x^y" then
// stays one field, and the real caret before SendTextMessage remains the separator.
const QString u = QStringLiteral("\u02C6"); // the look-alike a spoken caret becomes

// An unknown search type still sends its voice reply but opens no address, while an unlisted mode
// does neither.
INSTANTIATE_TEST_SUITE_P(Payloads, ListenInCoreHandlers,
    ::testing::Values(
        HandlerCase { "Map", [] { return locationEvent("MAP_COMMAND_RESPONSE", "paris", "rome"); },
            {}, [] { return QList<QUrl> { VoiceWebAddress::map(QStringLiteral("paris")) }; }, {} },
        HandlerCase { "Weather",
            [] { return locationEvent("WEATHER_COMMAND_RESPONSE", "paris", "rome"); }, {},
            [] { return QList<QUrl> { VoiceWebAddress::weather(QStringLiteral("rome")) }; }, {} },
        HandlerCase { "Directions",
            [] { return locationEvent("DIRECTION_COMMAND_RESPONSE", "", "", "home", "office"); },
            {},
            [] {
                return QList<QUrl> { VoiceWebAddress::directions(
                    QStringLiteral("home"), QStringLiteral("office")) };
            },
            {} },
        HandlerCase { "UnlistedLocationMode",
            [] { return locationEvent("UNDO_COMMAND", "paris", "rome"); }, {}, {}, {} },
        HandlerCase { "ItemSearchTrimmed",
            [] { return searchEvent("ITEM_SEARCH_COMMAND", "ITEM_SEARCH", "  milk "); }, {}, {},
            { "milk" } },
        HandlerCase { "WebSearch",
            [] { return searchEvent("WEB_SEARCH_COMMAND", "GOOGLE", " who is he ", "x^y"); },
            { "voiceResponse x" + u + "y^SendTextMessage" },
            [] {
                return QList<QUrl> { VoiceWebAddress::search(
                    QStringLiteral("GOOGLE"), QStringLiteral("who is he")) };
            },
            {} },
        HandlerCase { "WebSearchOfOpenAlone",
            [] { return searchEvent("WEB_SEARCH_COMMAND", "WIKI", " open "); },
            { "voiceResponse ^SendTextMessage" },
            [] {
                // The word "open" standing alone is dropped, so the address is built from an empty
                // search text.
                return QList<QUrl> { VoiceWebAddress::search(QStringLiteral("WIKI"), QString()) };
            },
            {} },
        HandlerCase { "WebSearchOfUnknownType",
            [] { return searchEvent("WEB_SEARCH_COMMAND", "ASK", "cats"); },
            { "voiceResponse ^SendTextMessage" }, {}, {} },
        HandlerCase { "UnlistedSearchMode",
            [] { return searchEvent("TODOLIST_COMMAND_RESPONSE", "GOOGLE", "cats"); }, {}, {}, {} },
        HandlerCase { "Call", [] { return contextEvent("CALL_COMMAND_RESPONSE", "anna", "x"); },
            { "voiceResponse anna^SendTextMessage" }, {}, {} },
        HandlerCase { "SmsWithACaretInTheMessage",
            [] { return contextEvent("SMS_COMMAND_RESPONSE", "anna@hi ^ there^Call"); },
            { "voiceResponse anna@hi " + u + " there" + u + "Call^SendTextMessage" }, {}, {} },
        HandlerCase { "Email", [] { return contextEvent("EMAIL_COMMAND_RESPONSE", "bob"); },
            { "voiceResponse bob^SendTextMessage" }, {}, {} },
        HandlerCase { "ContactSearchReadsResponse",
            [] { return contextEvent("CONTACT_SEARCH_COMMAND", "not this", "anna"); },
            { "voiceResponse anna^SendTextMessage" }, {}, {} },
        HandlerCase { "UnlistedContextMode",
            [] { return contextEvent("INVALID_COMMAND", "anna", "anna"); }, {}, {}, {} }),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the app launch and the camera context's answer ----

struct LaunchCase
{
    const char *name;
    QStringList apps; // launched in order, the answer comes once after the last
    // Text sent back for the request. Of the two used here, NOT_CAPTURED opens a web search and
    // APP_LAUNCH does not.
    const char *answer;
    const char *request; // the last request sent
    const char *notFound; // app name of the web search opened; "" for none
};

void PrintTo(const LaunchCase &c, std::ostream *os)
{
    *os << c.name;
}

class ListenInCoreLaunch : public VoiceCoreFixture, public ::testing::WithParamInterface<LaunchCase>
{
};

TEST_P(ListenInCoreLaunch, OneAnswerEndsTheLaunch)
{
    const LaunchCase &c = GetParam();
    for (const QString &app : c.apps)
        core->Voice_Command_Context_Handler(
            contextEvent("LAUNCH_APP_RESPONSE", app.toUtf8().constData()));
    const QStringList requests = only(callsTo("Camera"), QStringLiteral("captureFromAttachment"));
    ASSERT_EQ(requests.size(), c.apps.size());
    EXPECT_EQ(
        requests.last(), QStringLiteral("captureFromAttachment ") + QString::fromUtf8(c.request));

    bridge.notify(
        QStringLiteral("Camera"), QString(CameraEvent::ITEM_CAPTURED), QString::fromUtf8(c.answer));
    // The search uses the app's name as it was given: "my^app" comes back with its real caret
    // although the request carried the replacement. After two launches a single page for "camera"
    // shows that the first launch's listener was replaced.
    EXPECT_EQ(texts(opened),
        texts(*c.notFound
                ? QList<QUrl> { VoiceWebAddress::appNotFound(QString::fromUtf8(c.notFound)) }
                : QList<QUrl>()));

    // The answer removed the subscription: a late second answer opens nothing.
    opened.clear();
    // NOT_CAPTURED is sent whatever the first answer was, as it is the one that would open a page
    // if a listener were left.
    bridge.notify(QStringLiteral("Camera"), QString(CameraEvent::ITEM_CAPTURED),
        QString(CameraActivity::NOT_CAPTURED));
    EXPECT_TRUE(opened.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Answers, ListenInCoreLaunch,
    ::testing::Values(LaunchCase { "NotCaptured", { "calculator" }, "NOT_CAPTURED",
                          "APP_LAUNCH^calculator^FN^0", "calculator" },
        LaunchCase { "Started", { "calculator" }, "APP_LAUNCH", "APP_LAUNCH^calculator^FN^0", "" },
        LaunchCase { "CaretInTheName", { "my^app" }, "NOT_CAPTURED", "APP_LAUNCH^my\u02C6app^FN^0",
            "my^app" },
        LaunchCase { "SecondLaunchReplacesTheFirst", { "calculator", "camera" }, "NOT_CAPTURED",
            "APP_LAUNCH^camera^FN^0", "camera" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ListenInCoreEntry, AnAppNotFoundOpensTheWebSearchForItsName)
{
    ASSERT_TRUE(core->createActivity(QStringLiteral("Open calculator"), true));
    bridge.notify(QStringLiteral("Camera"), QString(CameraEvent::ITEM_CAPTURED),
        QString(CameraActivity::NOT_CAPTURED));
    ASSERT_EQ(opened.size(), 1);
    // Path and query are spelled out here instead of being compared with VoiceWebAddress, so a
    // change in how that builds addresses is noticed.
    EXPECT_EQ(opened[0].path(), "/search");
    EXPECT_EQ(opened[0].query(), "q=calculator");
}

} // namespace
