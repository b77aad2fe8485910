/*
 * Maps Back and Escape to BackKey and both Enter keys to EnterKey; other codes pass through, and
 * qtKey keeps the original.
 */
#include "ui/KeyDownEvent.h"

KeyDownEvent KeyDownEvent::fromQtKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    int code = qtKey;
    switch (qtKey) {
    case Qt::Key_Back:
    case Qt::Key_Escape:
        code = BackKey;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        code = EnterKey;
        break;
    default:
        break;
    }
    return KeyDownEvent(code, static_cast<Qt::Key>(qtKey), modifiers);
}
