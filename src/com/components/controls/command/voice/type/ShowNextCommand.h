#pragma once

#include <QString>

// "show next": kept for the family of recognisers; it claims no sentence.
class ShowNextCommand
{
public:
    ShowNextCommand() = delete;

    static bool CheckShowNextCommand(const QString &text);
};
