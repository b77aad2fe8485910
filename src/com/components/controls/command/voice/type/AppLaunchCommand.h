#pragma once

#include <QString>

// "open calculator": another app started by its spoken name.
class AppLaunchCommand
{
public:
    AppLaunchCommand() = delete;

    static bool CheckAppLaunch(const QString &text, bool execute);
};
