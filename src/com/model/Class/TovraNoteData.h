#pragma once

#include <QString>

// The item the note screen has just received from the capture service: the
// stored file name (the reply's name without its first "/") and the kind,
// "PICTURE", "VIDEO", "VOICE" or "FILE".
class TovraNoteData
{
public:
    QString ItemFileName;
    QString ItemType;

    // The stored name as the capture reply gives it, its first "/" dropped.
    static QString storedName(const QString &replyName)
    {
        QString name = replyName;
        if (const qsizetype slash = name.indexOf(u'/'); slash >= 0)
            name.remove(slash, 1);
        return name;
    }
};
