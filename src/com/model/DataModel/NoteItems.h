#pragma once

#include <QLatin1StringView>

// The items of note AppModel.noteID for the editor, read again after every
// write that changes them: events and reminders (oldest first), then to-do
// lists with their entries, attachments and clues (newest first), each row
// with its AttachmentType; one answer "SHOW_ALL_ITEMS" / "NOTE_VIEW" with
// resultArrAll and totalNoteSize, and AppModel.notePics. The note is the one
// open when the reading starts; a reading whose note is no longer open stops
// unanswered. Failures toast as the notes' own do (NotesDAO).
//
// Apart from NotesDAO so that the item DAOs the notes use can read the items
// again without it.
namespace NoteItems {

constexpr QLatin1StringView SHOW_ALL_ITEMS { "SHOW_ALL_ITEMS" };
constexpr QLatin1StringView NOTE_VIEW { "NOTE_VIEW" };

// Item kinds of the rows (AttachmentType) that are not a table's own.
constexpr QLatin1StringView TODO_KIND { "TODO" };
constexpr QLatin1StringView RECOMMENDATION_KIND { "RECOMMENDATION" };

// The pause between the events read and the rest, in which the editor may
// draw.
constexpr int PAUSE_MS = 100;

void read();

} // namespace NoteItems
