#pragma once

#include <QString>

// "search milk": the keyword search over the app's own items.
class ItemSearchCommand
{
public:
    ItemSearchCommand() = delete;

    static bool SearchItemCommands(const QString &text, bool execute);
};
