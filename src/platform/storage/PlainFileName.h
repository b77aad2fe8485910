#pragma once

#include <QString>
#include <QStringView>

// A name that stays inside its folder: not empty, not "." or "..", no folder
// separator of either kind, no control character, at most maxLength
// characters, and none of the callers' own refused characters (a request
// field's "^", a drive's ":").
inline bool isPlainFileName(const QString &name, qsizetype maxLength, QStringView alsoRefused = {})
{
    if (name.isEmpty() || name.size() > maxLength || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f
            || alsoRefused.contains(c))
            return false;
    }
    return true;
}
