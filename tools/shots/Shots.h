#pragma once

#include <QList>
#include <QString>
#include <Qt>
#include <functional>

class Stage;

// One picture of the tour: the stage starts on the home screen at the
// profile's size; arrange() opens what the picture shows.
struct Shot
{
    const char *name;
    Qt::Orientation orientation;
    std::function<void(Stage &)> arrange;
};

// A file of shots registers its list once, at start:
//   const ShotRegistration registration { [] { return QList<Shot> { ... }; } };
struct ShotRegistration
{
    explicit ShotRegistration(std::function<QList<Shot>()> shots);
};

// Every registered shot; the order of files is the linker's.
QList<Shot> allShots();
