#pragma once

#include <QLatin1StringView>
#include <QPointer>
#include <QRect>
#include <QString>

class QWidget;

// A notice of the stage's soft keyboard. "Opening" comes first and can be
// cancelled with preventDefault(): the field keeps the focus, but no
// keyboard shows. "Opened" and "closed" follow what the keyboard did. The
// notice names the text field the keyboard is (or was) for, so a container
// hears the keyboard closing inside it through isInside(this).
class SoftKeyboardEvent
{
public:
    static constexpr QLatin1StringView OPENING { "softKeyboardOpening" };
    static constexpr QLatin1StringView OPENED { "softKeyboardOpened" };
    static constexpr QLatin1StringView CLOSED { "softKeyboardClosed" };

    SoftKeyboardEvent(QLatin1StringView type, QWidget *field, const QRect &keyboardArea)
        : keyboardArea(keyboardArea)
        , m_type(type)
        , m_field(field)
    {
    }

    QString type() const { return m_type; }
    // Null once the field is gone.
    QWidget *field() const { return m_field; }
    // Whether the field is the container or lies inside it.
    bool isInside(const QWidget *container) const;

    void preventDefault() const { m_defaultPrevented = true; }
    bool isDefaultPrevented() const { return m_defaultPrevented; }

    // Where the keyboard is, in stage coordinates; empty when none shows
    // (always on a desktop). Opening: where it would show.
    QRect keyboardArea;

private:
    QString m_type;
    QPointer<QWidget> m_field;
    mutable bool m_defaultPrevented = false;
};
