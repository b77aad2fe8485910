#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// Owners on their way out but not destroyed yet (a popped screen waiting for
// its deferred deletion): no dispatcher calls a listener tied to a retired
// owner or to any object inside one, and such listeners no longer count.
// A widget stays retired while it is destroyed: it says destroyed() before
// its children go, and they may still dispatch on their way out (a focused
// field closing the soft keyboard). UI thread only.
namespace ListenerOwners {
inline QHash<const QObject *, QPointer<const QObject>> &retiredOwners()
{
    static QHash<const QObject *, QPointer<const QObject>> owners;
    return owners;
}

// Retired owners whose destruction has begun; each goes once its guard is
// cleared (a new object may then take its address).
inline QHash<const QObject *, QPointer<const QObject>> &dyingOwners()
{
    static QHash<const QObject *, QPointer<const QObject>> owners;
    return owners;
}

inline void retire(QObject *owner)
{
    if (!owner || retiredOwners().contains(owner))
        return;
    retiredOwners().insert(owner, QPointer<const QObject>(owner));
    QObject::connect(owner, &QObject::destroyed,
        [owner] { dyingOwners().insert(owner, retiredOwners().take(owner)); });
}

inline bool isRetired(const QObject *owner)
{
    auto &dying = dyingOwners();
    for (auto it = dying.begin(); it != dying.end();)
        it = it->isNull() ? dying.erase(it) : std::next(it);
    const auto &owners = retiredOwners();
    if (owners.isEmpty() && dying.isEmpty())
        return false;
    for (const QObject *o = owner; o; o = o->parent()) {
        if (owners.contains(o) || dying.contains(o))
            return true;
    }
    return false;
}
} // namespace ListenerOwners

// Listeners per event type, called in priority order (higher first), then in
// the order they subscribed. A listener belongs to an owner object and drops
// out when the owner is destroyed: a handler is never called on a dead
// object. Delivery is synchronous and re-entrant: a handler may dispatch, and
// that event is delivered before the outer dispatch returns. A listener added
// during a dispatch hears the next event, not the current one; a listener
// removed during a dispatch is not called any more.
//
// A handler may destroy the dispatcher whose dispatch is running (a screen
// resetting the wrapper that is delivering its answer): the rest of that
// dispatch, and of every dispatch of it further out, is abandoned, since the
// dispatcher's listeners went with it, and nothing of it is touched again.
// A copy is a dispatcher of its own in this respect.
//
// Event must offer `QString type() const`.
template <typename Event> class EventDispatcher
{
public:
    using Handler = std::function<void(const Event &)>;
    using ListenerId = quint64;

    // A handler bound to an owner; identity for removal is the returned id.
    ListenerId addEventListener(
        const QString &type, const QObject *owner, Handler handler, int priority = 0)
    {
        return add(type, owner, QByteArray(), std::move(handler), priority);
    }

    // A member function as handler; identity is (owner, function), and a second
    // subscription of the same pair has no effect.
    template <typename Owner>
    ListenerId addEventListener(
        const QString &type, Owner *owner, void (Owner::*method)(const Event &), int priority = 0)
    {
        const QByteArray key = methodKey(method);
        // A dead owner's listener does not count: a new object may live at the
        // same address and must get a subscription of its own.
        for (const auto &l : m_listeners) {
            if (isLive(*l) && l->type == type && l->owner == owner && l->key == key)
                return l->id;
        }
        return add(
            type, owner, key, [owner, method](const Event &e) { (owner->*method)(e); }, priority);
    }

    void removeEventListener(ListenerId id)
    {
        eraseIf([id](const Listener &l) { return l.id == id; });
    }

    template <typename Owner>
    void removeEventListener(
        const QString &type, Owner *owner, void (Owner::*method)(const Event &))
    {
        const QByteArray key = methodKey(method);
        eraseIf(
            [&](const Listener &l) { return l.type == type && l.owner == owner && l.key == key; });
    }

    // Every listener of this owner, of every type.
    void removeEventListeners(const QObject *owner)
    {
        eraseIf([owner](const Listener &l) { return l.owner == owner; });
    }

    bool hasEventListener(const QString &type) const
    {
        return std::any_of(m_listeners.begin(), m_listeners.end(),
            [&](const auto &l) { return isLive(*l) && l->type == type; });
    }

    // Whether anything listens at all, of any type.
    bool hasEventListeners() const
    {
        return std::any_of(
            m_listeners.begin(), m_listeners.end(), [](const auto &l) { return isLive(*l); });
    }

    void removeAllListeners()
    {
        for (auto &l : m_listeners)
            l->active = false;
        m_listeners.clear();
    }

    // Always true: these events cannot be cancelled.
    bool dispatchEvent(const Event &event)
    {
        const std::weak_ptr<const bool> alive = m_lifetime.token;
        const QString type = event.type();
        std::vector<std::shared_ptr<Listener>> targets;
        for (const auto &l : m_listeners) {
            if (l->type == type)
                targets.push_back(l);
        }
        std::stable_sort(targets.begin(), targets.end(),
            [](const auto &a, const auto &b) { return a->priority > b->priority; });
        // The targets are held here, so a handler that destroys the
        // dispatcher leaves them intact; only the dispatcher's own members go.
        for (const auto &l : targets) {
            if (alive.expired())
                return true;
            if (isLive(*l))
                l->handler(event);
        }
        if (alive.expired())
            return true;
        prune();
        return true;
    }

private:
    struct Listener
    {
        ListenerId id = 0;
        QString type;
        const QObject *owner = nullptr;
        QPointer<const QObject> ownerGuard;
        QByteArray key;
        Handler handler;
        int priority = 0;
        bool active = true;
    };

    static bool isLive(const Listener &l)
    {
        return l.active && l.ownerGuard && !ListenerOwners::isRetired(l.ownerGuard);
    }

    template <typename M> static QByteArray methodKey(M method)
    {
        return QByteArray(reinterpret_cast<const char *>(&method), sizeof(method));
    }

    ListenerId add(const QString &type, const QObject *owner, const QByteArray &key,
        Handler handler, int priority)
    {
        Q_ASSERT(owner);
        auto l = std::make_shared<Listener>();
        l->id = ++m_nextId;
        l->type = type;
        l->owner = owner;
        l->ownerGuard = owner;
        l->key = key;
        l->handler = std::move(handler);
        l->priority = priority;
        m_listeners.push_back(std::move(l));
        return m_nextId;
    }

    template <typename Pred> void eraseIf(Pred pred)
    {
        auto it = std::remove_if(m_listeners.begin(), m_listeners.end(), [&](const auto &l) {
            if (!pred(*l))
                return false;
            l->active = false;
            return true;
        });
        m_listeners.erase(it, m_listeners.end());
    }

    // Listeners whose owner is gone.
    void prune()
    {
        eraseIf([](const Listener &l) { return !l.ownerGuard; });
    }

    // Expires with the dispatcher. A copy gets a token of its own, so one
    // that is still alive does not keep a destroyed original's dispatch going.
    struct Lifetime
    {
        Lifetime() = default;
        Lifetime(const Lifetime &) { }
        Lifetime &operator=(const Lifetime &) { return *this; }
        std::shared_ptr<const bool> token = std::make_shared<const bool>(true);
    };

    std::vector<std::shared_ptr<Listener>> m_listeners;
    ListenerId m_nextId = 0;
    Lifetime m_lifetime;
};

// The event of wrappers and buses that carry a single text: a type and `data`.
// It neither bubbles nor can be cancelled; a copy keeps type and text.
class TextEvent
{
public:
    TextEvent() = default;
    TextEvent(const QString &type, const QString &data = QString())
        : m_type(type)
        , data(data)
    {
    }
    QString type() const { return m_type; }

private:
    QString m_type;

public:
    QString data;
};
