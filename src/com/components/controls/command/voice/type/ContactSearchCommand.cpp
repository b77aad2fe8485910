#include "com/components/controls/command/voice/type/ContactSearchCommand.h"

// Stand-in until the recogniser lands.
bool ContactSearchCommand::CheckContactSearchCommand(const QString &, bool)
{
    return false;
}
