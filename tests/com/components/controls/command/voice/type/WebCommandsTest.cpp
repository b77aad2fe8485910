/*
 * Checks how WebCommands::CheckWebCommands chooses a search engine for a phrase and which words
 * remain as the search text. Each phrase passes through the parser and then runs twice: in test
 * mode, where only the answer counts, and executing, where a recorder on the event bus captures
 * the search. The two answers may differ, since weather phrases are refused in test mode but
 * searched when executed.
 */
#include "com/components/controls/command/voice/type/WebCommands.h"

#include "com/components/controls/command/voice/VoiceCommandEvent.h"
#include "com/components/controls/command/voice/VoiceCommandSearch.h"
#include "com/utils/VoicePhraseParser.h"

#include <QObject>
#include <gtest/gtest.h>

namespace {

// The command text as the voice controller hands it on: lower case, one
// blank in front, two behind.
QString commandText(const QString &phrase)
{
    // The blanks matter as much as the words: a question word counts as last only if the blanks
    // behind it are there.
    VoicePhraseParser parser;
    parser.SplitData(phrase.toLower() + QLatin1Char(' '));
    return parser.strInput;
}

// Notes the type of each event heard, and a copy of each search payload.
class SearchRecorder : public QObject
{
public:
    SearchRecorder()
    {
        // The context and location types are watched as well, so that a stray broadcast there
        // fails the test.
        for (const QLatin1StringView type :
            { VoiceCommandEvent::VOICE_COMMAND_LOCATION, VoiceCommandEvent::VOICE_COMMAND_SEARCH,
                VoiceCommandEvent::VOICE_COMMAND_CONTEXT })
            VoiceCommandEvent::getInstance().addEventListener(
                QString(type), this, [this](const TovraAbstractEvent &e) {
                    types.append(e.type());
                    // Events without a search payload are counted in types but add nothing here.
                    if (const auto *payload = e.dataAs<VoiceCommandSearch>())
                        searches.append(*payload);
                });
    }

    QStringList types;
    QList<VoiceCommandSearch> searches;
};

// One phrase with the engine and search text expected. "Find bing images of cats" has blanks on
// both sides of "bing", so it selects BING_IMAGES and leaves "find cats". In "bing images of cats"
// the word stands first, so the phrase goes to GOOGLE_IMAGES and keeps it: "bing cats".
struct WebCase
{
    const char *name;
    const char *phrase;
    const char *searchType; // nullptr: refused when executed
    // What remains after cutting, in lower case and without outer blanks. "what is the" loses
    // "what" anywhere and "the" as its last word, leaving "is". If nothing remains, as with
    // "google" alone, the phrase is refused.
    const char *searchString = "";
    bool claimedWhenTesting = true; // ignored when refused
};

// Makes googletest name a failing row by its phrase.
void PrintTo(const WebCase &c, std::ostream *os)
{
    *os << c.phrase;
}

class WebCommandsPhrases : public ::testing::TestWithParam<WebCase>
{
protected:
    // Each test starts with a new bus; the recorder, a local of the test body, is already gone by
    // then.
    void TearDown() override { VoiceCommandEvent::destroyInstance(); }
};

TEST_P(WebCommandsPhrases, TestingAnswersWithoutBroadcasting)
{
    const WebCase &c = GetParam();
    SearchRecorder bus;
    // True only if the phrase is claimed at all and not held back in test mode. "what is the
    // weather" expects false here but a GOOGLE search below, while "weatherproof" does not count
    // as the weather.
    EXPECT_EQ(WebCommands::CheckWebCommands(commandText(c.phrase), false),
        c.searchType != nullptr && c.claimedWhenTesting);
    EXPECT_TRUE(bus.types.isEmpty());
}

TEST_P(WebCommandsPhrases, ExecutingBroadcastsTheSearchBeforeReturning)
{
    const WebCase &c = GetParam();
    SearchRecorder bus;
    // The bus must already have its recorder, as the checks below run straight after the call with
    // no event loop between.
    const bool claimed = WebCommands::CheckWebCommands(commandText(c.phrase), true);
    // A refusal must also be silent, so the type list is checked, not just the answer.
    if (!c.searchType) {
        EXPECT_FALSE(claimed);
        EXPECT_TRUE(bus.types.isEmpty());
        return;
    }
    EXPECT_TRUE(claimed);
    // Comparing the whole list catches a second broadcast as well as a wrong type. ASSERT protects
    // the call to first() below.
    ASSERT_EQ(bus.types, QStringList { QString(VoiceCommandEvent::VOICE_COMMAND_SEARCH) });
    ASSERT_EQ(bus.searches.size(), 1);
    const VoiceCommandSearch &got = bus.searches.first();
    // Shows the order of the choices: "bing news about elections" goes to BING, not NEWS, and
    // keeps "news" in its search text.
    EXPECT_EQ(got.SearchType, QString::fromLatin1(c.searchType));
    EXPECT_EQ(got.SearchString, QString::fromUtf8(c.searchString));
    // The same for every engine; the engine itself is told by SearchType.
    EXPECT_EQ(got.Mode, QStringLiteral("WEB_SEARCH_COMMAND"));
    // The voice response after the search sends it with the item type.
    EXPECT_EQ(got.strResult, QString());
}

// clang-format off
const WebCase webCases[] = {
    // Question words: " what " goes wherever it stands, the others only as
    // the last word (their patterns carry the command text's two end blanks).
    { "WhoFirstStays", "Who is the president of France",
        "GOOGLE", "who is the president of france" },
    { "WhatFirstGoes", "what is the capital of France", "GOOGLE", "is the capital of france" },
    { "WhatInsideGoes", "tell me what time it is", "GOOGLE", "tell me time it is" },
    { "WhoLastGoes", "the winner was who", "GOOGLE", "the winner was" },
    { "WhereInsideStays", "where is the station", "GOOGLE", "where is the station" },
    { "WhereLastGoes", "the station is where", "GOOGLE", "the station is" },
    { "WhatAndTheLast", "what is the", "GOOGLE", "is" },
    { "SearchLastGoes", "milk search", "GOOGLE", "milk" },
    { "SearchInsideStays", "search milk on google", "GOOGLE", "search milk on" },
    { "WebLast", "cheap flights on the web", "GOOGLE", "cheap flights on the" },
    { "WebLastForInsideStays", "look for cats web", "GOOGLE", "look for cats" },
    { "OnlyAQuestionWord", "what", nullptr },
    { "OnlyWho", "who", nullptr },
    { "OnlyGoogle", "google", nullptr },
    // Encyclopedia.
    { "SearchWikipedia", "Search wikipedia for Albert Einstein",
        "WIKI", "search for albert einstein" },
    { "WikiFirst", "wiki black holes", "WIKI", "black holes" },
    { "WikipediaAlone", "wikipedia", nullptr },
    // Images: " bing " must stand inside the trimmed text.
    { "FindBingImagesOfCats", "Find bing images of cats", "BING_IMAGES", "find cats" },
    { "ImagesOnBingLast", "show images of cats on bing", "GOOGLE_IMAGES", "show cats on bing" },
    { "BingImagesFirst", "bing images of cats", "GOOGLE_IMAGES", "bing cats" },
    { "PicturesOfTheTower", "pictures of the eiffel tower", "GOOGLE_IMAGES", "eiffel tower" },
    { "IconLast", "show me the settings icon", "GOOGLE_IMAGES", "show me settings" },
    { "IconInsideStays", "icon of a star", "GOOGLE_IMAGES", "icon a star" },
    { "ImagesAlone", "images", nullptr },
    // Engines and news.
    { "NewsAboutElections", "News about elections", "NEWS", "news about elections" },
    { "BingBeforeNews", "bing news about elections", "BING", "news about elections" },
    { "BingLast", "elections on bing", "BING", "elections on" },
    { "BingAlone", "bing", nullptr },
    // Refusals.
    { "NoTrigger", "buy milk and eggs", nullptr },
    { "RemindWord", "remind me what to buy", nullptr },
    { "TagsWord", "find tags for work", nullptr },
    { "LookUpInfo", "look up info of what john said", nullptr },
    { "SendAMessage", "how do i send a message", nullptr },
    { "SendText", "find the send text button", nullptr },
    // The weather is refused only while testing.
    { "WhatIsTheWeather", "what is the weather", "GOOGLE", "is the weather", false },
    { "WeatherInside", "how is the weather in paris",
        "GOOGLE", "how is the weather in paris", false },
    { "WeatherGlued", "find weatherproof jackets", "GOOGLE", "find weatherproof jackets" },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Phrases, WebCommandsPhrases, ::testing::ValuesIn(webCases),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
