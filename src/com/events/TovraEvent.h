#pragma once

#include "com/events/TovraAbstractEvent.h"
#include "events/EventDispatcher.h"

#include <QString>
#include <any>
#include <memory>

// The app-wide bus. Delivery is synchronous and re-entrant, in priority order
// and then in the order of subscription. Every listener is tied to an owner
// object and drops out when the owner is destroyed, so nothing is kept alive
// by the bus and a dead owner is never called. Screens replace the bus as they
// open (destroyInstance, then getInstance); reach it through getInstance at
// every use rather than keeping a reference.
class TovraEvent : public EventDispatcher<TovraAbstractEvent>,
                   public std::enable_shared_from_this<TovraEvent>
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

    static constexpr QLatin1StringView SINGLETON_ERROR { "singleton Exception has occurred" };

    // Only the bus's own code can make one.
    class Token
    {
        friend class TovraEvent;
        Token() = default;
    };

    // Only getInstance constructs the bus: any other construction throws
    // std::logic_error(SINGLETON_ERROR). It guards against a programming
    // error; no component catches it.
    explicit TovraEvent(const Token *token);
    TovraEvent(const TovraEvent &) = delete;
    TovraEvent &operator=(const TovraEvent &) = delete;

    // The current bus; a new empty one at first use and after destroyInstance.
    static TovraEvent &getInstance();
    // Forgets the current bus with all its listeners. Safe inside a handler:
    // the rest of that broadcast reaches none of the old listeners.
    static void destroyInstance();

    // Wraps the payload in a TovraAbstractEvent of that type and delivers it
    // before returning. True: the event cannot be cancelled.
    bool broadcast(const QString &type, std::any payload = {});
    // A text payload travels as QString.
    bool broadcast(const QString &type, const char *text);

private:
    struct Checked
    {
    };
    explicit TovraEvent(Checked) { }
    static Checked checkConstruction(const Token *token);
    static const Token &ownToken();
};
