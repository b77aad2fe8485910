#pragma once

#include <QString>

// Payload of "Voice_Command_Context": a command about a contact or an app.
class VoiceCommandContext
{
public:
    QString eType = QStringLiteral("");
    QString strInput = QStringLiteral("");
    QString strMsg = QStringLiteral("");
    QString Action = QStringLiteral("");
    QString Response = QStringLiteral("");
    QString eContext = QStringLiteral("");
    QString strResult = QStringLiteral("");
    QString Mode = QStringLiteral("");
};
