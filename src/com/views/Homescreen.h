#pragma once

#include "ui/Screen.h"

// The first screen of the app. Empty for now: it is the screen the stack
// starts with and the one errors open over.
class Homescreen : public Screen
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "Homescreen" };

    explicit Homescreen(QWidget *parent = nullptr);
};
