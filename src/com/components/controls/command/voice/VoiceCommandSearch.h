#pragma once

#include "clock/Clock.h"

#include <QDateTime>
#include <QString>

// Payload of "Voice_Command_Search": an in-app or a web search.
class VoiceCommandSearch
{
public:
    QString SearchType = QStringLiteral("");
    QString SearchString = QStringLiteral("");
    QString strToDoListName = QStringLiteral("");
    QString strResult = QStringLiteral("");
    QString Mode = QStringLiteral("");
    QDateTime dtEventSearchDate = Clock::now();
};
