#pragma once

#include "events/EventDispatcher.h"

#include <QObject>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// The callbacks of one observable value or list, each tied to an owner
// object: a callback is never called once its owner is destroyed or retired
// (ListenerOwners), and drops out then; only the farewell of the observed
// object reaches a retired owner too, which may still hold a pointer to it.
// Calls are synchronous, in the order of subscription; a callback may
// subscribe, unsubscribe or change the observed object again. A callback
// added during a notice hears the next one; one removed during a notice is
// not called any more.
//
// A copy starts without callbacks: they belong to the object they were
// added to, never to its copies. UI thread only.
template <typename... Args> class ObservableNotifier
{
public:
    using ObserverId = quint64;
    using Callback = std::function<void(Args...)>;

    ObservableNotifier() = default;
    ObservableNotifier(const ObservableNotifier &) { }
    ObservableNotifier &operator=(const ObservableNotifier &) { return *this; }
    ~ObservableNotifier()
    {
        for (auto &o : m_observers)
            o->active = false;
    }

    ObserverId add(const QObject *owner, Callback callback)
    {
        Q_ASSERT(owner);
        std::erase_if(m_observers, [](const auto &o) { return !o->owner; });
        auto o = std::make_shared<Observer>();
        o->id = ++m_nextId;
        o->owner = owner;
        o->callback = std::move(callback);
        m_observers.push_back(std::move(o));
        return m_nextId;
    }

    void remove(ObserverId id)
    {
        eraseIf([id](const Observer &o) { return o.id == id; });
    }

    // Every callback of this owner.
    void remove(const QObject *owner)
    {
        eraseIf([owner](const Observer &o) { return o.owner == owner; });
    }

    bool isEmpty() const
    {
        return std::none_of(
            m_observers.begin(), m_observers.end(), [](const auto &o) { return isLive(*o); });
    }

    // Touches nothing of this object after the first callback ran, so a
    // callback may destroy the observed object.
    void notify(Args... args) const { callEach(false, args...); }

    // As notify(), to retired owners as well: the observed object is going,
    // and every owner still alive must let go of it.
    void farewell(Args... args) const { callEach(true, args...); }

private:
    struct Observer
    {
        ObserverId id = 0;
        QPointer<const QObject> owner;
        Callback callback;
        bool active = true;
    };

    static bool isLive(const Observer &o)
    {
        return o.active && o.owner && !ListenerOwners::isRetired(o.owner);
    }

    void callEach(bool retiredToo, Args... args) const
    {
        if (m_observers.empty())
            return;
        const std::vector<std::shared_ptr<Observer>> targets = m_observers;
        for (const auto &o : targets) {
            if (retiredToo ? o->active && o->owner : isLive(*o))
                o->callback(args...);
        }
    }

    template <typename Pred> void eraseIf(Pred pred)
    {
        std::erase_if(m_observers, [&](const auto &o) {
            if (!pred(*o))
                return false;
            o->active = false;
            return true;
        });
    }

    std::vector<std::shared_ptr<Observer>> m_observers;
    ObserverId m_nextId = 0;
};
