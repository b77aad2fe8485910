#pragma once

#include <QString>

// What a calendar cell or an option row sends with "DATE_SELECTED".
class SelectedDateDataClass
{
public:
    QString Date; // the tapped cell's day of the month
    QString Status; // the label of the tapped option row
};
