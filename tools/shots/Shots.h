#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>

class QVBoxLayout;
class QWidget;
class Stage;

// One picture of the tour: the stage starts on the home screen at the
// profile's size, on a fresh copy of the packaged databases; arrange() opens
// what the picture shows.
//
// A toast shown or an error dialog opened while the shot is arranged is a
// fault the picture would hide or show as if a user saw it: the tour fails
// on it unless the shot names it among its subjects (a toast by a part of
// its text, a pop-up by its name).
struct Shot
{
    const char *name;
    Qt::Orientation orientation;
    std::function<void(Stage &)> arrange;
    QStringList subjects = {};
};

// A file of shots registers its list once, at start:
//   const ShotRegistration registration { [] { return QList<Shot> { ... }; } };
struct ShotRegistration
{
    explicit ShotRegistration(std::function<QList<Shot>()> shots);
};

// Every registered shot; the order of files is the linker's.
QList<Shot> allShots();

// A list filling `screen` as the screens hold theirs: its rows keep their
// height and what does not fit is a scroll away. Rows go into the returned
// layout, as children of its parentWidget().
QVBoxLayout *scrollingColumn(QWidget *screen);

// Lets the screens' queries on the shot's databases answer, and what those
// answers post arrive.
void settleAnswers();
