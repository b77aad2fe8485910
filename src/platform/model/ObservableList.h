#pragma once

#include "model/ObservableNotifier.h"

#include <QList>
#include <QVariant>
#include <QVariantList>
#include <initializer_list>
#include <type_traits>

// What changed in an observable list, told after the change was made.
struct ListChange
{
    enum class Kind {
        Reset, // any item may be new: the list was assigned or cleared
        Inserted, // `count` items now start at `index` (an append inserts at the old size)
        Removed, // the `count` items that started at `index` are gone
        Replaced, // the `count` items from `index` hold new values
        Gone, // the list is being destroyed: let go of it
    };
    Kind kind = Kind::Reset;
    qsizetype index = 0;
    qsizetype count = 0;
};

// The untyped face of an observable list, for the list widgets: they bind to
// any ObservableList whose items travel in a QVariant.
class ObservableListBase
{
public:
    using Notifier = ObservableNotifier<const ListChange &>;
    using ObserverId = Notifier::ObserverId;

    // `observer` hears every change until it is removed or `owner` is gone.
    ObserverId observe(const QObject *owner, Notifier::Callback observer)
    {
        return m_notifier.add(owner, std::move(observer));
    }
    void unobserve(ObserverId id) { m_notifier.remove(id); }
    void unobserve(const QObject *owner) { m_notifier.remove(owner); }
    bool isObserved() const { return !m_notifier.isEmpty(); }

    virtual qsizetype itemCount() const = 0;
    virtual QVariant itemAt(qsizetype i) const = 0;
    // Items that do not convert to the list's type arrive default-constructed.
    virtual void appendItems(const QVariantList &items) = 0;

protected:
    ObservableListBase() = default;
    ObservableListBase(const ObservableListBase &) = default;
    ObservableListBase &operator=(const ObservableListBase &) = default;
    ~ObservableListBase() = default;

    void notify(ListChange::Kind kind, qsizetype index, qsizetype count) const
    {
        // A list widget on a screen on its way out still holds the list.
        if (kind == ListChange::Kind::Gone)
            m_notifier.farewell(ListChange { kind, index, count });
        else
            m_notifier.notify(ListChange { kind, index, count });
    }

private:
    Notifier m_notifier;
};

// A list that tells its observers of every change: the shared lists of the
// application state (month rows, stop words, clue results) and whatever a
// list widget shows.
//
// It stands where a QList<T> stood: it is assigned from one, converts to a
// const one without a copy, and reads like one (size, at, iteration). Every
// change goes through a member that notifies: assignment and clear (Reset),
// append, prepend and insert (Inserted), removeAt and remove (Removed),
// replace and modify (Replaced). There is no writable operator[]: a change
// nobody hears of would leave the views behind.
//
// Observers are tied to an owner object (ObservableNotifier). Copying a list
// copies its items, never its observers; assigning one list to another is a
// Reset of the target, whose observers stay. A list being destroyed tells
// its observers Gone first.
template <typename T> class ObservableList final : public ObservableListBase
{
public:
    using value_type = T;
    using const_iterator = typename QList<T>::const_iterator;
    using iterator = const_iterator;

    ObservableList() = default;
    ObservableList(const QList<T> &items)
        : m_items(items)
    {
    }
    ObservableList(QList<T> &&items)
        : m_items(std::move(items))
    {
    }
    ObservableList(std::initializer_list<T> items)
        : m_items(items)
    {
    }
    ObservableList(const ObservableList &other)
        : ObservableListBase()
        , m_items(other.m_items)
    {
    }
    ~ObservableList() { notify(ListChange::Kind::Gone, 0, m_items.size()); }

    ObservableList &operator=(const ObservableList &other)
    {
        if (this != &other)
            assign(other.m_items);
        return *this;
    }
    ObservableList &operator=(const QList<T> &items)
    {
        assign(items);
        return *this;
    }
    ObservableList &operator=(QList<T> &&items)
    {
        assign(std::move(items));
        return *this;
    }
    ObservableList &operator=(std::initializer_list<T> items)
    {
        assign(QList<T>(items));
        return *this;
    }

    operator const QList<T> &() const { return m_items; }
    const QList<T> &items() const { return m_items; }

    qsizetype size() const { return m_items.size(); }
    qsizetype count() const { return m_items.size(); }
    qsizetype length() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    bool empty() const { return m_items.isEmpty(); }
    const T &at(qsizetype i) const { return m_items.at(i); }
    const T &operator[](qsizetype i) const { return m_items.at(i); }
    T value(qsizetype i, const T &fallback = T()) const { return m_items.value(i, fallback); }
    const T &first() const { return m_items.first(); }
    const T &last() const { return m_items.last(); }
    const T &constFirst() const { return m_items.constFirst(); }
    const T &constLast() const { return m_items.constLast(); }
    bool contains(const T &item) const { return m_items.contains(item); }
    qsizetype indexOf(const T &item, qsizetype from = 0) const
    {
        return m_items.indexOf(item, from);
    }
    const_iterator begin() const { return m_items.cbegin(); }
    const_iterator end() const { return m_items.cend(); }
    const_iterator cbegin() const { return m_items.cbegin(); }
    const_iterator cend() const { return m_items.cend(); }

    bool operator==(const ObservableList &other) const { return m_items == other.m_items; }
    bool operator==(const QList<T> &other) const { return m_items == other; }

    void assign(const QList<T> &items)
    {
        m_items = items;
        notify(ListChange::Kind::Reset, 0, m_items.size());
    }
    void assign(QList<T> &&items)
    {
        m_items = std::move(items);
        notify(ListChange::Kind::Reset, 0, m_items.size());
    }
    void clear() { assign(QList<T>()); }

    void append(const T &item) { insert(m_items.size(), item); }
    void append(const QList<T> &items)
    {
        if (items.isEmpty())
            return;
        const qsizetype at = m_items.size();
        m_items.append(items);
        notify(ListChange::Kind::Inserted, at, items.size());
    }
    void prepend(const T &item) { insert(0, item); }
    void insert(qsizetype i, const T &item)
    {
        m_items.insert(i, item);
        notify(ListChange::Kind::Inserted, i, 1);
    }
    ObservableList &operator<<(const T &item)
    {
        append(item);
        return *this;
    }
    ObservableList &operator<<(const QList<T> &items)
    {
        append(items);
        return *this;
    }
    ObservableList &operator+=(const T &item) { return *this << item; }
    ObservableList &operator+=(const QList<T> &items) { return *this << items; }

    void removeAt(qsizetype i) { remove(i, 1); }
    void remove(qsizetype i, qsizetype n = 1)
    {
        if (n <= 0)
            return;
        m_items.remove(i, n);
        notify(ListChange::Kind::Removed, i, n);
    }
    void replace(qsizetype i, const T &item)
    {
        m_items.replace(i, item);
        notify(ListChange::Kind::Replaced, i, 1);
    }
    // Hands item i to `change` to be changed in place, then tells Replaced:
    // what the item holds need not be copied, and a holder of a copy of the
    // list keeps the item as it was.
    template <typename Change> void modify(qsizetype i, Change &&change)
    {
        change(m_items[i]);
        notify(ListChange::Kind::Replaced, i, 1);
    }

    qsizetype itemCount() const override { return m_items.size(); }
    QVariant itemAt(qsizetype i) const override
    {
        if constexpr (std::is_same_v<T, QVariant>)
            return m_items.at(i);
        else
            return QVariant::fromValue(m_items.at(i));
    }
    void appendItems(const QVariantList &items) override
    {
        if constexpr (std::is_same_v<T, QVariant>) {
            append(items);
        } else {
            QList<T> typed;
            typed.reserve(items.size());
            for (const QVariant &v : items)
                typed.append(qvariant_cast<T>(v));
            append(typed);
        }
    }

private:
    QList<T> m_items;
};
