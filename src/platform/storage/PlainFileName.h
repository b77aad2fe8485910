#pragma once

#include <QString>
#include <QStringView>

// The one rule for a file name taken from outside (a row, a push, a package,
// the cloud copy, the media folder): a name that stays inside its folder and
// that every reader opens alike. Not empty, not ".", no ".." anywhere, no
// folder separator of either kind, no control character (C0, DEL or C1, NUL
// included), at most maxLength characters, and none of the callers' own
// refused characters (a request field's "^", a drive's ":").
constexpr qsizetype MaxPlainFileName = 255;

inline bool isPlainFileName(
    const QString &name, qsizetype maxLength = MaxPlainFileName, QStringView alsoRefused = {})
{
    if (name.isEmpty() || name.size() > maxLength || name == QLatin1String(".")
        || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control
            || alsoRefused.contains(c))
            return false;
    }
    return true;
}
