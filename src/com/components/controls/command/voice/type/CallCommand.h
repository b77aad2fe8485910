#pragma once

#include <QString>

// "call anna on mobile": a call to a contact.
class CallCommand
{
public:
    CallCommand() = delete;

    // True when the text asks for a call and a name is left. With execute
    // true the number kind is in AppModel::strItemType and the contact has
    // been broadcast (and handled); with execute false nothing is written.
    static bool CheckCallCommand(const QString &text, bool execute);
    // What follows the trigger test: the name, the kind, the broadcast.
    static bool CallContact(const QString &text, bool execute);
};
