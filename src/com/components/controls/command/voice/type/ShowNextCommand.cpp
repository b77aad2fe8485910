/*
 * Turns every text down, so the caller's next recogniser gets it.
 */
#include "com/components/controls/command/voice/type/ShowNextCommand.h"

bool ShowNextCommand::CheckShowNextCommand(const QString &)
{
    return false;
}
