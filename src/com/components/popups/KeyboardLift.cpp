/*
 * Remembers the keyboard's top edge from the stage's notices and applies it again whenever the
 * dialog moves, since a centring pass could otherwise put the dialog back behind the keyboard.
 */
#include "com/components/popups/KeyboardLift.h"

#include "ui/Popup.h"
#include "ui/PopupManager.h"
#include "ui/SoftKeyboardEvent.h"
#include "ui/Stage.h"

#include <QEvent>

KeyboardLift::KeyboardLift(Popup *popup, QWidget *field)
    : QObject(popup)
    , m_popup(popup)
    , m_field(field)
{
    popup->installEventFilter(this);
}

void KeyboardLift::start()
{
    Stage *s = m_popup->stage();
    if (!s)
        return;
    // start() may run again while already listening; the flag keeps each notice from being handled
    // twice.
    if (!m_listening) {
        s->softKeyboardNotice().addEventListener(
            SoftKeyboardEvent::OPENED, this, &KeyboardLift::onKeyboard);
        s->softKeyboardNotice().addEventListener(
            SoftKeyboardEvent::CLOSED, this, &KeyboardLift::onKeyboard);
        m_listening = true;
    }
    s->popups()->layoutPopup(m_popup);
}

void KeyboardLift::stop()
{
    if (Stage *s = m_popup->stage()) {
        if (m_listening)
            s->softKeyboardNotice().removeEventListeners(this);
        s->clearKeyboardFocus();
    }
    m_listening = false;
    m_keyboardTop = -1;
}

bool KeyboardLift::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popup && event->type() == QEvent::Move)
        keepAbove();
    return QObject::eventFilter(watched, event);
}

void KeyboardLift::onKeyboard(const SoftKeyboardEvent &event)
{
    if (!event.isInside(m_popup))
        return;
    if (event.type() == SoftKeyboardEvent::OPENED) {
        m_keyboardTop = event.keyboardArea.isEmpty() ? -1 : event.keyboardArea.top();
        keepAbove();
        return;
    }
    m_keyboardTop = -1;
    if (QWidget *focused = m_field ? m_field : m_popup->focusWidget())
        focused->clearFocus();
    if (Stage *s = m_popup->stage())
        s->popups()->layoutPopup(m_popup);
}

void KeyboardLift::keepAbove()
{
    if (m_keyboardTop < 0 || !m_popup->isOpen())
        return;
    // With the keyboard's top at 500 and a dialog 300 high the limit is 200: a dialog at 350 moves
    // up, one at 150 stays. A dialog taller than the room stops at 0. The move brings another Move
    // event, which finds y equal to the limit and ends there.
    const int top = qMax(0, m_keyboardTop - m_popup->height());
    if (m_popup->y() > top)
        m_popup->move(m_popup->x(), top);
}
