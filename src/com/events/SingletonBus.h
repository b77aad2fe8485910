#pragma once

#include "com/events/TovraAbstractEvent.h"
#include "events/EventDispatcher.h"

#include <QString>
#include <any>
#include <memory>
#include <stdexcept>

// What the app's buses share: one bus of each kind at a time, made on first
// use and forgotten with all its listeners by destroyInstance; synchronous
// delivery of a TovraAbstractEvent. A bus is `class X final : public
// SingletonBus<X>` with a public `explicit X(const Token *token)` that hands
// the token on.
template <typename Bus>
class SingletonBus : public EventDispatcher<TovraAbstractEvent>,
                     public std::enable_shared_from_this<Bus>
{
public:
    static constexpr QLatin1StringView SINGLETON_ERROR { "singleton Exception has occurred" };

    // Only the bus's own code can make one.
    class Token
    {
        friend class SingletonBus;
        Token() = default;
    };

    SingletonBus(const SingletonBus &) = delete;
    SingletonBus &operator=(const SingletonBus &) = delete;

    // The current bus; a new empty one at first use and after destroyInstance.
    static Bus &getInstance()
    {
        auto &bus = current();
        if (!bus)
            bus = std::make_shared<Bus>(&ownToken());
        return *bus;
    }

    // Forgets the current bus with all its listeners. Safe inside a handler:
    // the rest of that broadcast reaches none of the old listeners.
    static void destroyInstance()
    {
        auto &bus = current();
        if (!bus)
            return;
        bus->removeAllListeners();
        bus.reset();
    }

    // Wraps the payload in a TovraAbstractEvent of that type and delivers it
    // before returning. True: the event cannot be cancelled.
    bool broadcast(const QString &type, std::any payload = {})
    {
        // A handler may call destroyInstance; the bus must outlive this call.
        const auto keepAlive = this->shared_from_this();
        return dispatchEvent(TovraAbstractEvent(type, std::move(payload)));
    }

protected:
    // Any token but the bus's own throws std::logic_error(SINGLETON_ERROR),
    // before any part of the bus is built. It guards against a programming
    // error; no component catches it.
    explicit SingletonBus(const Token *token)
        : SingletonBus(checkConstruction(token))
    {
    }

private:
    struct Checked
    {
    };
    explicit SingletonBus(Checked) { }

    static Checked checkConstruction(const Token *token)
    {
        if (token != &ownToken())
            throw std::logic_error(SINGLETON_ERROR.data());
        return {};
    }

    static const Token &ownToken()
    {
        static const Token token;
        return token;
    }

    static std::shared_ptr<Bus> &current()
    {
        static std::shared_ptr<Bus> bus;
        return bus;
    }
};
