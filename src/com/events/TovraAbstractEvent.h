#pragma once

#include <QString>
#include <any>

// A message of the app bus: its type and one payload of any type, carried by
// value. It neither bubbles nor can be cancelled; a handler knows the payload's
// type from the event type (and, on "Tovra_Event", from Action and Mode).
class TovraAbstractEvent
{
public:
    TovraAbstractEvent() = default;
    explicit TovraAbstractEvent(const QString &type, std::any data = {})
        : m_type(type)
        , data(std::move(data))
    {
    }

    QString type() const { return m_type; }

    // The payload when it is a T, else nullptr.
    template <typename T> const T *dataAs() const { return std::any_cast<T>(&data); }
    bool hasData() const { return data.has_value(); }

private:
    QString m_type;

public:
    std::any data;
};
