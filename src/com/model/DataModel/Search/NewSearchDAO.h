#pragma once

#include <QLatin1StringView>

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
};
