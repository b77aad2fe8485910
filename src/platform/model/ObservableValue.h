#pragma once

#include "model/ObservableNotifier.h"

// A value that tells its observers when it changes: a shared flag or field
// that views or a protocol follow (AppModel.loadingData).
//
// It stands where a plain T stood: it is assigned from a T and converts to a
// const T&, so `flag = true`, `if (flag)` and `while (flag)` read as before.
// Observers hear the new value after it was stored, and only when it differs
// from the old one. They are tied to an owner object (ObservableNotifier); a
// copy takes the value, never the observers.
template <typename T> class ObservableValue
{
public:
    using ObserverId = typename ObservableNotifier<const T &>::ObserverId;

    ObservableValue() = default;
    ObservableValue(const T &value)
        : m_value(value)
    {
    }
    ObservableValue(const ObservableValue &other)
        : m_value(other.m_value)
    {
    }
    ObservableValue &operator=(const ObservableValue &other)
    {
        set(other.m_value);
        return *this;
    }
    ObservableValue &operator=(const T &value)
    {
        set(value);
        return *this;
    }

    operator const T &() const { return m_value; }
    const T &value() const { return m_value; }

    void set(const T &value)
    {
        if (m_value == value)
            return;
        m_value = value;
        // A copy: an observer may set the value again meanwhile.
        const T told = m_value;
        m_notifier.notify(told);
    }

    ObserverId observe(const QObject *owner, std::function<void(const T &)> observer)
    {
        return m_notifier.add(owner, std::move(observer));
    }
    void unobserve(ObserverId id) { m_notifier.remove(id); }
    void unobserve(const QObject *owner) { m_notifier.remove(owner); }

private:
    T m_value {};
    ObservableNotifier<const T &> m_notifier;
};
