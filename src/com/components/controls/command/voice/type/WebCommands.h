#pragma once

#include <QString>

// Encyclopedia, web, image and news searches; broadcasts a VoiceCommandSearch.
class WebCommands
{
public:
    WebCommands() = delete;

    static bool CheckWebCommands(const QString &text, bool execute);
};
