#pragma once

#include <QString>

// What the note editor hands to the note store when it saves a note's head.
class NoteEventClass
{
public:
    QString noteTitle; // trimmed; "[no title]" when empty
    QString selectedNotebookID; // sent empty, not read by the store
    double noteColor = 0; // 24-bit RGB
};
