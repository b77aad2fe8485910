#pragma once

#include "ui/DeviceProfile.h"

#include <QString>
#include <QStringList>

// Which device profile the desktop window opens at: the one named by
// --profile NAME, else by the setting "window/profile", else the default
// desktop profile. A name that is no profile's is refused, with the names.
class WindowProfile
{
public:
    static constexpr QLatin1StringView SETTING { "window/profile" };

    struct Choice
    {
        DeviceProfile profile; // invalid when refused
        QString error; // why, for the user; empty when chosen
        bool helpAsked = false;
    };

    // arguments as QCoreApplication::arguments() gives them (program first);
    // setting is the stored name, empty when none.
    static Choice choose(const QStringList &arguments, const QString &setting);
    // The stored name from the app's settings.
    static QString storedName();
    static QString usage();
};
