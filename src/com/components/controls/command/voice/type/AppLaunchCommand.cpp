#include "com/components/controls/command/voice/type/AppLaunchCommand.h"

// Stand-in until the recogniser lands.
bool AppLaunchCommand::CheckAppLaunch(const QString &, bool)
{
    return false;
}
