#pragma once

#include <QString>

// "open calculator": another app started by its spoken name.
class AppLaunchCommand
{
public:
    AppLaunchCommand() = delete;

    // True when the text asks to open or launch something that is no event,
    // reminder or to-do list; with execute true the app name has been
    // broadcast.
    static bool CheckAppLaunch(const QString &text, bool execute);
};
