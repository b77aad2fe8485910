#include "com/components/controls/command/voice/type/WebCommands.h"

// Stand-in until the recogniser lands.
bool WebCommands::CheckWebCommands(const QString &, bool)
{
    return false;
}
