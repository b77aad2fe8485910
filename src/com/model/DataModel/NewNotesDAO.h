#pragma once

#include "com/model/DataModel/DataAccess.h"

#include <QString>

// The month-grouped list of all live notes, and the note summary row every
// list of notes is read in.
//
// Operations return nothing: the month list answers on "Tovra_Event" with
// Mode "GET_ALL_NOTES", a further page through AppModel.Moredata and
// "LoadMore". The object may be dropped right after the call; the request
// keeps what it needs until its last answer.
class NewNotesDAO
{
public:
    static constexpr QLatin1StringView GET_ALL_NOTES { "GET_ALL_NOTES" };
    static constexpr QLatin1StringView TOAST_PREFIX { "Notes DAO Error..." };
    static constexpr QLatin1StringView NOTES_COUNT { "NotesCount" };
    static constexpr QLatin1StringView COUNT { "Count" };

    void getMonths();
    // offset 0 is the first page, which the month list already carries; asked
    // for on its own it answers like any further page. With the last row
    // held (its UNoteID), the page is read from that row on rather than
    // counted from the month's start: the same rows while the month is
    // unchanged, and after a note held was deleted none is skipped.
    void getAllNotes(const QString &month, int offset, const QVariantMap &lastHeld = {});

    // The note summary row: every column of Notes (alias n) as stored, and
    // the computed NotebookName, NotebookID, NotesCount, PicCount, PicName,
    // QNoteCount, QNoteText, AudioCount, VideoCount, FileCount, EventCount,
    // ReminderCount and TodoCount. Use with summaryFrom(), which joins the
    // note's notebook as nb; the reader turns the stamps into date-times
    // (Stamps::local() for the note lists). With `notesCount` > 0,
    // NotesCount is that parameter's value, counted only when it is null.
    static QString summaryColumns(int notesCount = 0);
    // The live notes' count as an expression: what NotesCount holds.
    static QString liveNotesCount();
    static QString summaryFrom();
    // The end of a page statement over summaryFrom() read on from a held
    // note: the live notes n after the note whose UNoteID is parameter
    // `held`, in the month from parameter `first` to `next`, newest first
    // and ties by rowid, at most parameter `limit` of them. The month's end
    // is left to the held note, which lies in the month: given both bounds,
    // SQLite seeks from the end and steps over every row held.
    static QString afterHeldNote(int first, int next, int limit, int held);
    // `count` (an expression), or with `param` > 0 parameter `param`'s value,
    // counted only when that is null.
    static QString carried(int param, const QString &count);
    // The held row's integer `column` to bind for carried(): null (counted
    // again) when the row lacks it.
    static QVariant carriedValue(const QVariantMap &held, QLatin1StringView column);

    static MonthPaging::Listing listing();
};
