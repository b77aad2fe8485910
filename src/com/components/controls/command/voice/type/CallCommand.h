#pragma once

#include <QString>

// "call anna on mobile": a call to a contact.
class CallCommand
{
public:
    CallCommand() = delete;

    static bool CheckCallCommand(const QString &text, bool execute);
    static bool CallContact(const QString &text, bool execute);
};
