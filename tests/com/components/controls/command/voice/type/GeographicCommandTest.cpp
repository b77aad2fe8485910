/*
 * Checks how GeographicCommand::CheckGeographicCommand sorts phrases into map, weather and
 * direction requests. Every phrase in the table runs twice, once in test mode and once executing,
 * and both runs must reach the same verdict. A recorder on the event bus collects what is
 * broadcast, while a scripted native bridge collects the toasts. Each phrase is first put through
 * the parser, because the command expects its blanks and lower case.
 */
#include "com/components/controls/command/voice/type/GeographicCommand.h"

#include "com/components/controls/command/voice/VoiceCommandEvent.h"
#include "com/components/controls/command/voice/VoiceCommandLocation.h"
#include "com/utils/VoicePhraseParser.h"
#include "native/ScriptedNativeBridge.h"

#include <QObject>
#include <gtest/gtest.h>

namespace {

// Expected when a phrase asks for a route but its places cannot be told apart, as in "navigate to
// a from b from c".
const QString routeToast = QStringLiteral("Improper command format, Locations not found...");

// The command text as the voice controller hands it on: lower case, one
// blank in front, two behind.
QString commandText(const QString &phrase)
{
    // Lower case is applied before the split, which is why "Paris" in a phrase is expected back as
    // "paris". The parser leaves its result in strInput.
    VoicePhraseParser parser;
    parser.SplitData(phrase.toLower() + QLatin1Char(' '));
    return parser.strInput;
}

// Everything broadcast on any of the three bus types.
class BusRecorder : public QObject
{
public:
    // The handler captures this, so the recorder has to outlive the broadcasts it listens for. As
    // a local of the test body it is gone before TearDown destroys the bus.
    BusRecorder()
    {
        // Listening on all three types lets a test notice a broadcast on the wrong one, not just a
        // missing one.
        for (const QLatin1StringView type :
            { VoiceCommandEvent::VOICE_COMMAND_LOCATION, VoiceCommandEvent::VOICE_COMMAND_SEARCH,
                VoiceCommandEvent::VOICE_COMMAND_CONTEXT })
            VoiceCommandEvent::getInstance().addEventListener(
                QString(type), this, [this](const TovraAbstractEvent &e) {
                    types.append(e.type());
                    // An event with another payload adds to types only, so the two lists can
                    // differ in length; the tests check both sizes.
                    if (const auto *payload = e.dataAs<VoiceCommandLocation>())
                        locations.append(*payload);
                });
    }

    QStringList types;
    QList<VoiceCommandLocation> locations;
};

// One phrase with its expected outcome. Map and weather rows fill place, direction rows fill from
// and to, and refused rows leave all three empty.
struct GeoCase
{
    const char *name;
    const char *phrase;
    const char *eventType; // nullptr: not claimed
    const char *place = ""; // map or weather place
    const char *from = "";
    const char *to = "";
    // Set only on rows that are refused, so a toast never goes together with a broadcast.
    bool toast = false;
};

// googletest finds this by its name and prints the phrase when a row fails.
void PrintTo(const GeoCase &c, std::ostream *os)
{
    *os << c.phrase;
}

class GeographicCommandPhrases : public ::testing::TestWithParam<GeoCase>
{
protected:
    // The bus is a singleton, so it is destroyed after each test to keep listeners and state from
    // reaching the next one.
    void TearDown() override { VoiceCommandEvent::destroyInstance(); }

    // A member, so it is in place before the test body runs, and new for each test: the toast list
    // holds only what this phrase caused.
    ScriptedNativeBridge bridge;
};

TEST_P(GeographicCommandPhrases, TestingGivesTheSameVerdictAndBroadcastsNothing)
{
    const GeoCase &c = GetParam();
    BusRecorder bus;
    EXPECT_EQ(GeographicCommand::CheckGeographicCommand(commandText(c.phrase), false),
        c.eventType != nullptr);
    EXPECT_TRUE(bus.types.isEmpty());
    // The toast is expected in test mode too; only the broadcast is held back.
    EXPECT_EQ(bridge.toasts(), c.toast ? QStringList { routeToast } : QStringList {});
}

TEST_P(GeographicCommandPhrases, ExecutingBroadcastsThePlacesBeforeReturning)
{
    const GeoCase &c = GetParam();
    BusRecorder bus;
    const bool claimed = GeographicCommand::CheckGeographicCommand(commandText(c.phrase), true);
    // Checked before the early return below, since the rows with a toast are refused ones and
    // would otherwise skip it.
    EXPECT_EQ(bridge.toasts(), c.toast ? QStringList { routeToast } : QStringList {});
    if (!c.eventType) {
        EXPECT_FALSE(claimed);
        EXPECT_TRUE(bus.types.isEmpty());
        return;
    }
    EXPECT_TRUE(claimed);
    // No event loop runs between the call and this check, so only a broadcast delivered during the
    // call passes. ASSERT stops here because first() below needs an entry.
    ASSERT_EQ(bus.types, QStringList { QString(VoiceCommandEvent::VOICE_COMMAND_LOCATION) });
    ASSERT_EQ(bus.locations.size(), 1);
    const VoiceCommandLocation &got = bus.locations.first();
    const QString type = QString::fromLatin1(c.eventType);
    EXPECT_EQ(got.EventType, type);
    // Only the field of the row's own type may be filled. "Navigate from home to the office" must
    // leave both places empty and carry "home" and "office" as its directions.
    EXPECT_EQ(got.strMapLocation, type == u"Map" ? QString::fromUtf8(c.place) : QString());
    EXPECT_EQ(got.strWeatherLocation, type == u"Weather" ? QString::fromUtf8(c.place) : QString());
    EXPECT_EQ(got.fromDirection, QString::fromUtf8(c.from));
    EXPECT_EQ(got.toDirection, QString::fromUtf8(c.to));
    // Derived from the type, with Direction as the remaining case, so the rows need no column for
    // it.
    const QString mode = type == u"Map" ? QStringLiteral("MAP_COMMAND_RESPONSE")
        : type == u"Weather"            ? QStringLiteral("WEATHER_COMMAND_RESPONSE")
                                        : QStringLiteral("DIRECTION_COMMAND_RESPONSE");
    EXPECT_EQ(got.Mode, mode);
}

// clang-format off
const GeoCase geoCases[] = {
    // Maps.
    { "MapOfParis", "Show me the map of Paris", "Map", "paris" },
    { "MapOfNewYork", "map of new york", "Map", "new york" },
    { "MapsPlural", "get maps of london", "Map", "london" },
    { "MapWithoutPlace", "Show the map", nullptr },
    // "route" sends a map phrase to the directions branch.
    { "RouteOnTheMap", "route from home to work on map", "Direction", "", "home", "work on map" },
    // Words of other commands keep the first trigger out.
    { "OpenTheMap", "open the map of paris", nullptr },
    { "MapOfTheMeeting", "map of the meeting place", nullptr },
    // Weather.
    { "WeatherInLondon", "What is the weather in London", "Weather", "london" },
    { "ForecastForRome", "what is the forecast for Rome", "Weather", "rome" },
    { "TemperatureInBerlinToday", "temperature in Berlin today", "Weather", "berlin today" },
    { "WeatherReportOfTheCity", "get me the weather report of the city", "Weather", "city" },
    { "WeatherForecastAlone", "Weather forecast", nullptr },
    { "WeatherReminder", "remind me to check the weather at 5 pm", nullptr },
    // A plain substring test: "update" holds "date".
    { "WeatherUpdate", "weather update for paris", nullptr },
    { "WeatherNews", "weather news for paris", nullptr },
    // "weather detail" passes whatever else the phrase holds.
    { "WeatherDetailsDespiteNext", "weather details for my next trip", "Weather", "my next trip" },
    // Directions.
    { "NavigateFromTo", "Navigate from home to the office", "Direction", "", "home", "office" },
    { "RouteToFrom", "route to work from home", "Direction", "", "home", "work" },
    { "NavigateMeFromTo", "navigate me from the station to the hotel",
        "Direction", "", "station", "hotel" },
    { "ToBeforeTwoFroms", "navigate to a from b from c", nullptr, "", "", "", true },
    { "FromBeforeTwoTos", "Route from a to b to c", nullptr, "", "", "", true },
    { "SecondFromStaysInStart", "navigate from a from b to c", "Direction", "", "a from b", "c" },
    { "DirectionsWithoutTrigger", "Directions from London to Paris", nullptr },
    { "NavigateWithoutStart", "navigate to the airport", nullptr },
    { "NavigationWithoutWords", "navigation", nullptr },
    // Route words let a phrase with " open " through.
    { "OpenWithNavigation", "open navigation from home to work",
        "Direction", "", "open home", "work" },
    // Trigger held, no branch takes it.
    { "DisplayOnly", "display my notes", nullptr },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Phrases, GeographicCommandPhrases, ::testing::ValuesIn(geoCases),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
