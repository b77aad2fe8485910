#pragma once

#include <QString>

// A time being picked, and the start and end of an event, on the 12-hour clock.
class EventTimeModel
{
public:
    // The pick in progress.
    QString eHrs; // "1" to "12"
    QString eMin; // two digits
    QString eSec = QStringLiteral("00");
    QString eTime = QStringLiteral("AM/PM"); // "AM" or "PM"; the default means not chosen yet

    QString estart_hrs;
    QString estart_min;
    QString estart_sec = QStringLiteral("00");
    QString estart_time;

    QString eend_hrs;
    QString eend_min;
    QString eend_sec = QStringLiteral("00");
    QString eend_time;

    // Display texts: hour, ":", minute, a blank and "AM" or "PM".
    QString eStartAt;
    QString eEndAt;
};
