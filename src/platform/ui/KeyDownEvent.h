#pragma once

#include <QString>
#include <Qt>

// A key-down of the stage as the phone reports it. Listeners run in priority
// order; one that handles the key calls preventDefault(), and the stage's own
// default (back pops the screen stack) then does not run.
class KeyDownEvent
{
public:
    static constexpr int BackKey = Qt::Key_Back;
    static constexpr int EnterKey = 13;

    KeyDownEvent(int keyCode, Qt::Key qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
        : keyCode(keyCode)
        , qtKey(qtKey)
        , modifiers(modifiers)
    {
    }

    // Android back and, on a desktop, Escape both arrive as BackKey; Return
    // and the keypad's Enter as 13.
    static KeyDownEvent fromQtKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    QString type() const { return QStringLiteral("keyDown"); }
    bool isBack() const { return keyCode == BackKey; }

    void preventDefault() const { m_defaultPrevented = true; }
    bool isDefaultPrevented() const { return m_defaultPrevented; }

    int keyCode;
    Qt::Key qtKey;
    Qt::KeyboardModifiers modifiers;

private:
    mutable bool m_defaultPrevented = false;
};
