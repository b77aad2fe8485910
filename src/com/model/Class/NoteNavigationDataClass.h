#pragma once

#include <QDateTime>
#include <QString>

// What opens the note editor.
class NoteNavigationDataClass
{
public:
    QString Action; // "CREATE_NOTE", "OPEN_NOTE" or a "QUICK_ADD_..." action
    QString Type; // "NOTE" or the quick-added item kind
    QString noteID; // empty for a new note
    QString noteTitle;
    QString notebookID;
    QString notebookName;
    QDateTime createDate;
    QDateTime modifiedDate;
    double noteColorCode = 0; // 24-bit RGB
};
