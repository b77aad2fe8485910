#pragma once

#include <QString>

// One wedge of a ring of the time chart: a clock position and, when marked,
// a title the wedge colour rule reads.
class EventObjectClass
{
public:
    QString eTime; // the clock position, "1" to "12"
    QString eTitle; // empty for a plain wedge
    QString eLocation;
    int eDuration = 60;
    int eRefID = 0;
};
