#pragma once

#include <QString>

// The title of a spoken event, reminder or to-do list: the phrase without its
// digits and its command, kind, date, time and repeat words.
class EventUtils
{
public:
    // "remind me to buy milk" gives "buy milk"; empty when nothing is left.
    // Expects lower case: the word removals compare exactly, only " of ",
    // " on ", " at " and " the " go whatever their case.
    QString GetTitle(const QString &phrase) const;
};
