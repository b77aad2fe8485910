#pragma once

#include <QString>

// Payload of "Voice_Command_Location": a map, weather or route request.
class VoiceCommandLocation
{
public:
    QString EventType = QStringLiteral("");
    QString strMapLocation = QStringLiteral("");
    QString strWeatherLocation = QStringLiteral("");
    QString fromDirection = QStringLiteral("");
    QString toDirection = QStringLiteral("");
    QString Mode = QStringLiteral("");
};
