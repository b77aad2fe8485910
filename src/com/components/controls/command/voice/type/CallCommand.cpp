#include "com/components/controls/command/voice/type/CallCommand.h"

// Stand-in until the recogniser lands.
bool CallCommand::CheckCallCommand(const QString &, bool)
{
    return false;
}
bool CallCommand::CallContact(const QString &, bool)
{
    return false;
}
