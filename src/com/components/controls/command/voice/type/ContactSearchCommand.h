#pragma once

#include <QString>

// "what is anna's mobile number": a phone-book look-up.
class ContactSearchCommand
{
public:
    ContactSearchCommand() = delete;

    static bool CheckContactSearchCommand(const QString &text, bool execute);
};
