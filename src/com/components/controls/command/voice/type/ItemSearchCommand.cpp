#include "com/components/controls/command/voice/type/ItemSearchCommand.h"

// Stand-in until the recogniser lands.
bool ItemSearchCommand::SearchItemCommands(const QString &, bool)
{
    return false;
}
