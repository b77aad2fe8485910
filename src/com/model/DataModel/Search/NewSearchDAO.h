#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QVariantList>

// The search's data access: the user's choice of search scopes, kept in the
// SearchConfig row and mirrored in AppModel's scope flags, and the searches
// over every kind of item. Answers travel on the bus; each caller makes a new
// instance per operation, and it may be dropped as soon as the call returns.
//
// Failures show "New Search DAO Error..." followed by the error text.
class NewSearchDAO
{
public:
    static constexpr QLatin1StringView TOAST_PREFIX { "New Search DAO Error..." };

    // Reads SearchConfig and copies the first row's fifteen flags into
    // AppModel (a missing or null column gives false). No row leaves the
    // flags as they are. Nothing is broadcast.
    void getSearchConfig();

    // Sets the scope flags from the option rows (by position, each with a
    // Boolean Status) and stores them; broadcasts "SEARCH_OPTION_SAVED" at
    // once. 13 rows without SearchContext, 14 with it fourth.
    void updateSearchOptionSettings(const QVariantList &options);
    void updateSearchOptionSettingsLoggedIn(const QVariantList &options);
    // The keyword search over every enabled scope; answered as
    // "SHOW_SEARCH_RESULTS" with Mode = the text (or "voiceTagSearch").
    void getSearchResult(const QString &searchText);
    // Notes of the chosen colours (entries {color, status}); answered as
    // "SHOW_SEARCH_RESULTS" with Mode "ColorSearch".
    void getNotesByColor(const QVariantList &colors);
    // The number of notes of each colour, as "SET_COLOR_COUNT" on "TIME_EVENT".
    void getNotesColorInfo();
};
