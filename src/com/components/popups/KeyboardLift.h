#pragma once

#include <QObject>

class Popup;
class QWidget;
class SoftKeyboardEvent;

// Keeps an open dialog with a text field above the soft keyboard, and lets
// the stage centre it again once the keyboard closes (which also takes the
// focus off the field). Owned by the dialog; start() when it opens, stop()
// when it closes.
class KeyboardLift : public QObject
{
public:
    // The field losing the focus when the keyboard closes: the given one,
    // else whichever of the dialog's fields has it.
    explicit KeyboardLift(Popup *popup, QWidget *field = nullptr);

    // Listens to the stage's keyboard notices and centres the dialog.
    void start();
    // Stops listening and takes the keyboard down.
    void stop();

protected:
    // Centring passes come while the keyboard is up, too.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onKeyboard(const SoftKeyboardEvent &event);
    void keepAbove();

    Popup *m_popup = nullptr;
    QWidget *m_field = nullptr;
    int m_keyboardTop = -1; // stage y of the open soft keyboard; -1: none
    bool m_listening = false;
};
