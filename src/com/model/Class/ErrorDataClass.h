#pragma once

#include <QString>

// The payload of "ON_ERROR".
class ErrorDataClass
{
public:
    QString strErrorMsg; // the failing operation's error text
};
