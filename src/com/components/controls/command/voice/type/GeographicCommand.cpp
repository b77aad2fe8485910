/*
 * Recognises map, weather and route requests by taking the command words out and treating what
 * remains as the place. CheckGeographicCommand first asks hasTrigger, then passes the text to one
 * of three parsers, each working on its own copy. Map and weather finish in claimPlace, while a
 * route is split into two places. With execute true the payload is broadcast before the parser
 * returns.
 */
#include "com/components/controls/command/voice/type/GeographicCommand.h"

#include "com/components/controls/command/voice/VoiceCommandEvent.h"
#include "com/components/controls/command/voice/VoiceCommandLocation.h"
#include "com/utils/SpokenText.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"

#include <QStringList>

namespace {

using namespace SpokenText;

bool hasTrigger(const QString &text)
{
    // Each word needs a blank on at least one side, so a text of just "map" does not trigger.
    const bool named = containsAny(text,
        { "map ", " map", "route ", " route", "display ", " display", "weather ", " weather",
            "forecast ", " forecast", "temperature ", " temperature" });
    // Item, contact and app words belong to the recognisers further down.
    const bool excluded = containsAny(text,
        { "reminders", "remind", " open ", " launch ", "item", "next", "dinner", "lunch", "event",
            "appointment", "meet", "meeting", "visit", "create", "make", "look up info",
            "lookup info", "address", "email", "phone", "number", "contact", "mobile", "detail",
            "write", "time", "date", "tag", "news" });
    if (named && !excluded)
        return true;
    // These phrases count even when an excluded word is present. "weather detail for paris" is
    // excluded by "detail" above but is let in again here.
    return containsAny(text,
        { "weather detail", "forecast detail", "temperature detail", "navigate ", "navigate to ",
            "navigate from ", "navigation " });
}

void broadcast(const VoiceCommandLocation &payload)
{
    VoiceCommandEvent::getInstance().broadcast(
        QString(VoiceCommandEvent::VOICE_COMMAND_LOCATION), payload);
}

// What is left of the text is the place; none means no command.
bool claimPlace(const QString &text, bool execute, const QString &eventType,
    QString VoiceCommandLocation::*placeField, const QString &mode)
{
    const QString place = trimmed(text);
    if (place.isEmpty())
        return false;
    if (execute) {
        VoiceCommandLocation payload;
        payload.EventType = eventType;
        // The caller's member pointer picks the field to fill, which lets map and weather share
        // this function; the other place fields stay empty.
        payload.*placeField = place;
        payload.Mode = mode;
        broadcast(payload);
    }
    return true;
}

bool mapCommand(QString text, bool execute)
{
    replaceAll(text, { "get " }, " ");
    // The linking words must go before "map " does. "show map of berlin" becomes "show map berlin"
    // and then "berlin"; with "map " removed first, "of berlin" would start the text and " of "
    // would lack its leading blank.
    replaceAll(text, { " of ", " the ", " for ", " in ", " at " }, " ");
    replaceFirstEach(text,
        { { "show ", "" }, { "display", " " }, { "details", " " }, { "detail ", " " },
            { "info ", "" }, { "information", "" }, { "map ", "" }, { "maps", "" },
            { " me ", " " } });
    return claimPlace(text, execute, QStringLiteral("Map"), &VoiceCommandLocation::strMapLocation,
        QStringLiteral("MAP_COMMAND_RESPONSE"));
}

bool weatherCommand(QString text, bool execute)
{
    // "what is the weather in paris" is down to "what weather paris" after this step, and the
    // rewrites below then leave "paris".
    replaceAll(text, { "get ", " of ", " the ", " for ", " in ", " at ", " is " }, " ");
    replaceFirstEach(text,
        { { "show ", " " }, { "display", " " }, { "details", " " }, { "detail ", " " },
            { " info", " " }, { "information", " " }, { "weather", " " }, { "forecast", " " },
            { "report ", "" }, { "what ", " " }, { "temperature", " " }, { " me ", " " } });
    return claimPlace(text, execute, QStringLiteral("Weather"),
        &VoiceCommandLocation::strWeatherLocation, QStringLiteral("WEATHER_COMMAND_RESPONSE"));
}

bool directionsCommand(QString text, bool execute)
{
    replaceAll(text, { "get ", " the " }, " ");
    replaceFirstEach(text,
        { { "show ", " " }, { "route ", "" }, { "navigation ", "" }, { "navigate ", "" },
            { "directions", " " }, { "direction ", " " }, { "display", " " }, { "details", " " },
            { "detail ", " " }, { "info", " " }, { " me ", " " } });
    // Removing "navigate " can put "from" at the very start, so the text is framed again for "
    // from " and " to " to match there.
    text = QLatin1Char(' ') + trimmed(text) + QLatin1Char(' ');
    const QLatin1String from(" from ");
    const QLatin1String to(" to ");
    const qsizetype fromAt = text.indexOf(from);
    const qsizetype toAt = text.indexOf(to);
    // A route needs both ends; with only one of the two markers the text is not claimed.
    if (fromAt < 0 || toAt < 0)
        return false;

    QString start;
    QString destination;
    QStringList pieces;
    // "to <destination> from <start>" as well as "from <start> to <destination>".
    const bool destinationFirst = toAt < fromAt;
    // The marker that comes first is blanked and the text is split at the other one. " from rome
    // to milan " has " from " at 0 and " to " at 10, becomes " rome to milan " and splits into "
    // rome" and "milan ".
    if (destinationFirst) {
        text.replace(toAt, to.size(), QLatin1String(" "));
        pieces = text.split(from);
    } else {
        text.replace(fromAt, from.size(), QLatin1String(" "));
        pieces = text.split(to);
    }
    // A repeated second marker gives more than two pieces: "from rome to milan to turin" yields
    // three, and which place is meant cannot be told.
    if (pieces.size() != 2) {
        ToastNotification::ShowToastMessage(
            QStringLiteral("Improper command format, Locations not found..."));
        return false;
    }
    // The piece before the split is whichever place was spoken first, so the roles swap with the
    // word order.
    if (destinationFirst) {
        destination = pieces.at(0);
        start = pieces.at(1);
    } else {
        start = pieces.at(0);
        destination = pieces.at(1);
    }
    if (execute) {
        VoiceCommandLocation payload;
        payload.EventType = QStringLiteral("Direction");
        payload.fromDirection = trimmed(start);
        payload.toDirection = trimmed(destination);
        payload.Mode = QStringLiteral("DIRECTION_COMMAND_RESPONSE");
        broadcast(payload);
    }
    return true;
}

} // namespace

bool GeographicCommand::CheckGeographicCommand(const QString &text, bool execute)
{
    if (!hasTrigger(text))
        return false;
    // "route" overrides "map", so "show route map from rome to milan" goes on to the directions
    // parser.
    if (text.contains(u"map") && !text.contains(u"route"))
        return mapCommand(text, execute);
    // Weather words are tested before route words, so a sentence with both is read as a weather
    // request.
    if (containsAny(text, { "weather", "forecast", "temperature" }))
        return weatherCommand(text, execute);
    if (containsAny(text, { "direction", "navigate", "route", "navigation" }))
        return directionsCommand(text, execute);
    // "display" alone passes hasTrigger but belongs to no parser, so "display settings" ends here
    // unclaimed.
    return false;
}
