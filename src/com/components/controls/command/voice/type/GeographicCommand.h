#pragma once

#include <QString>

// Map, weather and route requests; broadcasts a VoiceCommandLocation.
class GeographicCommand
{
public:
    GeographicCommand() = delete;

    // True when the text is a map, weather or route command with a place;
    // with execute true the payload has been broadcast and handled.
    static bool CheckGeographicCommand(const QString &text, bool execute);
};
