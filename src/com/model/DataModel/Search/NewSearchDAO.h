#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QVariantList>
#include <memory>

// The search's data access: the user's choice of search scopes, kept in the
// SearchConfig row and mirrored in AppModel's scope flags, and the searches
// over every kind of item. Answers travel on the bus; each caller makes a new
// instance per operation, and it may be dropped as soon as the call returns
// (the state of a search lives with its statements in flight).
//
// Failures show "New Search DAO Error..." followed by the error text. A
// keyword or colour search that fails then ends with "ON_ERROR" (an
// ErrorDataClass with the database's text), once per search, so the screen
// that waits for it can stop waiting; it delivers no rows.
//
// Rows are QVariantMaps: every column read, the computed columns, Status =
// false, CreatedDateTime and LastModifiedDateTime as QDateTimes (the stored
// UTC instants in Clock::zone(); a clue's LastModifiedDateTime as a UTC
// QDateTime). A to-do list carries its live items in TodoItems, as stored
// (their own Status is the done mark) with ItemType, the category name.
class NewSearchDAO
{
public:
    static constexpr QLatin1StringView TOAST_PREFIX { "New Search DAO Error..." };

    static constexpr QLatin1StringView SHOW_SEARCH_RESULTS { "SHOW_SEARCH_RESULTS" };
    static constexpr QLatin1StringView COLOR_SEARCH { "ColorSearch" };
    static constexpr QLatin1StringView SET_COLOR_COUNT { "SET_COLOR_COUNT" };
    static constexpr QLatin1StringView SEARCH_COLOR { "SEARCH_COLOR" };
    static constexpr QLatin1StringView SEARCH_OPTION_SAVED { "SEARCH_OPTION_SAVED" };
    // The kind argument of the attachment and event scopes for every kind.
    static constexpr QLatin1StringView ALL_KINDS { "ALL" };

    // The option rows of the two saves, in their order (column names).
    static const QStringList &optionColumns();
    static const QStringList &optionColumnsLoggedIn();

    NewSearchDAO();

    // Reads SearchConfig and copies the first row's fifteen flags into
    // AppModel (a missing or null column gives false). No row leaves the
    // flags as they are. Nothing is broadcast.
    void getSearchConfig();

    // Sets the scope flags from the option rows (by position, each a map with
    // a Boolean Status) and stores them in the row of UserID 1; broadcasts
    // "REFRESH_DATA" / "ITEM_DELETED_UPDATED" / "SEARCH_OPTION_SAVED" right
    // after the update is issued, before it has run. 13 rows without
    // SearchContext, 14 with it fourth; rows past those are ignored, and
    // missing ones leave their flag and column as they are.
    void updateSearchOptionSettings(const QVariantList &options);
    void updateSearchOptionSettingsLoggedIn(const QVariantList &options);

    // The keyword search over every scope the flags enable; answered once,
    // when every scope has answered: the rows go to AppModel.voiceTagSearchArr
    // with the AppModel event "voiceTagSearch" while anything listens for it,
    // else "SHOW_SEARCH_RESULTS" on "Tovra_Event" with Mode = the text. Rows
    // in the order: contacts, attachments, events and reminders, notes,
    // notebooks, clues newest first, to-do lists. The text is used as given;
    // "%" and "_" in it keep their pattern meaning, A-Z match either case.
    // A search that enables no scope is never answered.
    void getSearchResult(const QString &searchText);

    // The single scopes and the join of the keyword search. getSearchResult
    // runs them; called on their own, each counts as one more scope of this
    // instance's search (pattern empty unless a search set it) and the join
    // delivers once all of them have answered. kind: ALL_KINDS or one
    // AttachmentType / EventReminderType value.
    void getSearchNoteAttachment(const QString &kind);
    void getSearchEventReminder(const QString &kind);
    // PhoneBook of the alert database, on its blocking connection: answers
    // before the call returns. Rows without a valid AddedOn are dropped.
    void getSearchContacts();
    void getSearchNote();
    void getSearchNotebook();
    // The lists, then the items of them all in one more statement, so a
    // common word costs two statements, not one per list found.
    void getSearchTodo();
    // The items of every list the to-do scope finds (getSearchTodo issues it
    // right behind the lists).
    void getTodoItem();
    void getSearchRecommendation();
    void getTotalSearchResult();

    // Live notes of the chosen colours (entries {color, status}, bound in
    // their order); answered as "SHOW_SEARCH_RESULTS" with Mode
    // "ColorSearch". No chosen entry fails without running a statement.
    void getNotesByColor(const QVariantList &colors);
    // Rows {color, count, status: false} of the live notes, most notes first,
    // as "SET_COLOR_COUNT" / "SEARCH_COLOR" on "TIME_EVENT"; an empty
    // resultArr when there are no notes.
    void getNotesColorInfo();

    struct Search;

private:
    std::shared_ptr<Search> m_search;
};
