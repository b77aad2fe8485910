#pragma once

#include "com/model/DataModel/DataAccess.h"

#include <QString>
#include <functional>

// Notebooks: create, rename, delete (their notes move to the built-in
// notebook), the list with note counts, the notes of one notebook by month
// in pages of 6, and the list of all notes for the note pickers.
//
// Operations return nothing; answers travel on the bus. The object may be
// dropped right after the call.
class NotebookDAO
{
public:
    static constexpr QLatin1StringView GET_ALL_NOTEBOOK { "GET_ALL_NOTEBOOK" };
    static constexpr QLatin1StringView GET_ALL_NOTES_OF_NOTEBOOK { "GET_ALL_NOTES_OF_NOTEBOOK" };
    static constexpr QLatin1StringView GET_ALL_NOTES { "GET_ALL_NOTES" };
    static constexpr QLatin1StringView NOTEBOOK_CHANGED { "NOTEBOOK_CHANGED" };
    static constexpr QLatin1StringView DEFAULT_NOTEBOOK_TITLE { "TOVRA Notebook" };
    static constexpr QLatin1StringView TOAST_PREFIX { "NotebookDAO Error..." };
    static constexpr QLatin1StringView NOTE_COUNT { "NoteCount" };

    // Note editor active: "NOTEBOOK_CHANGED" with the new id and title;
    // otherwise the notebook list.
    void createNotebook(const QString &title);
    void updateNotebook(const QString &title, const QString &notebookId);
    // Delete pair on the notebook, then its links move to the built-in
    // notebook; the list answers after that. done follows once the pair
    // succeeded.
    void deleteNotebook(const QString &notebookId, DataAccess::Then done = {});
    void updateXReference(const QString &notebookId);
    // "GET_ALL_NOTEBOOK" on "DATE_SELECTED", oldest notebook first.
    // failed runs after the toast when no answer will come.
    void getAllNotebook(std::function<void()> failed = {});
    // "GET_ALL_NOTES_OF_NOTEBOOK" on "Tovra_Event", selContextID = the notebook.
    void getMonths(const QString &notebookId, std::function<void()> failed = {});
    // A further page of a month; with the last row held, read on from it
    // (as NewNotesDAO::getAllNotes).
    void getNoteOfNotebook(const QString &notebookId, const QString &month, int offset,
        const QVariantMap &lastHeld = {});
    // "GET_ALL_NOTES" on "DATE_SELECTED": every live note but the samples.
    void getAllNotes();

    static MonthPaging::Listing listing(const QString &notebookId);
};
