#include "com/components/controls/command/voice/type/GeographicCommand.h"

// Stand-in until the recogniser lands.
bool GeographicCommand::CheckGeographicCommand(const QString &, bool)
{
    return false;
}
