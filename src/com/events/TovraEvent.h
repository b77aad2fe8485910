#pragma once

#include "com/events/SingletonBus.h"

#include <QString>

// The app-wide bus. Delivery is synchronous and re-entrant, in priority order
// and then in the order of subscription. Every listener is tied to an owner
// object and drops out when the owner is destroyed, so nothing is kept alive
// by the bus and a dead owner is never called. Screens replace the bus as they
// open (destroyInstance, then getInstance); reach it through getInstance at
// every use rather than keeping a reference.
class TovraEvent final : public SingletonBus<TovraEvent>
{
public:
    static constexpr QLatin1StringView TOVRA_EVENT { "Tovra_Event" };
    static constexpr QLatin1StringView ON_ERROR { "ON_ERROR" };
    static constexpr QLatin1StringView DATE_SELECTED { "DATE_SELECTED" };
    static constexpr QLatin1StringView TIME_EVENT { "TIME_EVENT" };
    static constexpr QLatin1StringView WEEK_DATE_EVENT { "WEEK_DATE_EVENT" };
    static constexpr QLatin1StringView SET_HOUR { "SET_HOUR" };
    static constexpr QLatin1StringView SET_MINUTE { "SET_MINUTE" };
    static constexpr QLatin1StringView PHONEBOOK_EVENT { "PhoneBook_Event" };
    static constexpr QLatin1StringView CLUE_OPTION_SELECTED { "Clue_Option_Selected" };
    static constexpr QLatin1StringView DB_SYNC_STATUS { "DB_Sync_Status" };
    static constexpr QLatin1StringView DOWNLOAD_ITEM { "DOWNLOAD_ITEM" };
    static constexpr QLatin1StringView UPLOAD_ITEM { "UPLOAD_ITEM" };
    static constexpr QLatin1StringView SYNC_COMPLETED { "Sync_Completed" };

    // Only getInstance constructs the bus: any other construction throws
    // std::logic_error(SINGLETON_ERROR).
    explicit TovraEvent(const Token *token)
        : SingletonBus(token)
    {
    }

    using SingletonBus::broadcast;
    // A text payload travels as QString.
    bool broadcast(const QString &type, const char *text);
};
