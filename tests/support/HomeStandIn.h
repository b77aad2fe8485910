#pragma once

#include "ui/UiRegistry.h"

// A bottom screen named "Homescreen" for fixtures that only need something
// under what they test. The real home screen renews the bus, runs its section
// queries and may cover the stage with its coach overlay.
namespace HomeStandIn {

inline Screen *make()
{
    return new PlaceholderScreen(QStringLiteral("Homescreen"));
}

// For code that goes back home by name.
inline void registerWithUi()
{
    UiRegistry::registerScreen(QStringLiteral("Homescreen"), make);
}

} // namespace HomeStandIn
