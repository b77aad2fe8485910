#pragma once

#include <QString>

// "show my shopping list": a to-do list by name. No command chain asks it.
class ToDoListCommand
{
public:
    ToDoListCommand() = delete;

    // True when the text asks to show something; then it has broadcast either
    // the list name (a VoiceCommandSearch) or, without a list word, the text
    // as an invalid command for a web search (a VoiceCommandContext).
    static bool CheckToDoListCommand(const QString &text);
};
