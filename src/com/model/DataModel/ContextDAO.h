#pragma once

#include <QString>
#include <QStringList>

// Reads for the tag screen: the tag list, the saved items linked to one tag,
// and the items whose titles or file names hold a word. Each request runs its
// statements on the shared asynchronous main connection and answers once on
// "Tovra_Event"; its state lives with the handlers in flight, so the object
// may go out of scope as soon as a call returns.
//
// Rows come back as stored: CreatedDateTime and LastModifiedDateTime are UTC
// QDateTimes (the tag screen groups by the stored month). A failed statement
// shows "ContextDAO Error..." with the error text and leaves its request
// unanswered.
class ContextDAO
{
public:
    static constexpr QLatin1StringView TOAST_PREFIX { "ContextDAO Error..." };

    static constexpr QLatin1StringView ALL_TAGS { "ALL_TAGS" };
    static constexpr QLatin1StringView GET_CONTEXTS_TAG { "GET_CONTEXTS_TAG" };
    static constexpr QLatin1StringView CONTEXT_VIEW { "CONTEXT_VIEW" };
    static constexpr QLatin1StringView SHOW_TAG_RELATED_ITEMS { "SHOW_TAG_RELATED_ITEMS" };

    // Filters of the tag screen.
    static constexpr QLatin1StringView FILTER_ALL { "All" };
    static constexpr QLatin1StringView FILTER_EVENTS { "Events" };
    static constexpr QLatin1StringView FILTER_REMINDERS { "Reminders" };
    static constexpr QLatin1StringView FILTER_TODO_LISTS { "Todo Lists" };

    // One row per tag name not marked deleted, names of kind 0 left out, in
    // name order; answers "ALL_TAGS" / "GET_CONTEXTS_TAG" with the rows in
    // acTags.
    void getAllTags();
    // The live items linked to the tag, by filter: events and reminders, then
    // to-do lists with their items, then notes, then attachments. Answers
    // "CONTEXT_VIEW" / "SHOW_TAG_RELATED_ITEMS".
    void getTagsRelatedItem(const QString &tagId, const QString &filter);
    // The live items whose title (attachments: title, original or stored file
    // name) holds the word as a whole, space-delimited word, in any letter
    // case; to-do lists only while AppModel.srchTodo is on. An unknown filter
    // starts nothing and is never answered. Same answer as above.
    void getTagSearchResult(const QString &word, const QString &filter);

    // The four LIKE patterns a column is matched against, for the ESCAPE
    // character '\': between spaces, last word, first word, the whole text.
    // The word is upper-cased the way SQLite's UPPER() does it (ASCII only),
    // and its "%", "_" and "\" stand for themselves.
    static QStringList wordPatterns(const QString &word);
};
