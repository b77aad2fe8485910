#pragma once

#include <QString>

// "search milk": the keyword search over the app's own items.
class ItemSearchCommand
{
public:
    ItemSearchCommand() = delete;

    // True when the text asks to search (not the web) and words are left;
    // with execute true they have been broadcast as the search string.
    static bool SearchItemCommands(const QString &text, bool execute);
};
