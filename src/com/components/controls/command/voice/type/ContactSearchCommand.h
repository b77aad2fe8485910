#pragma once

#include <QString>

// "what is anna's mobile number": a phone-book look-up.
class ContactSearchCommand
{
public:
    ContactSearchCommand() = delete;

    // True when the text asks for a contact's number, e-mail, address or
    // details and a name is left. The look-up kind goes to
    // AppModel::strItemType in both modes; with execute true the name has
    // been broadcast in Response.
    static bool CheckContactSearchCommand(const QString &text, bool execute);
};
