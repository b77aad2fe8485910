#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QColor;
class QPlainTextEdit;
class QWidget;
class SoftKeyboardEvent;
class Stage;

// What the rows holding one wrapped, editable text (the note's title, an
// editor's title line, a quick text) share: how the text is measured, and
// how the row tells the screen below how far to scroll so that the text stays
// clear of the soft keyboard.
//
// On the bus ("Tovra_Event", an OptionDataClass):
//   "KEYBOARD_UP" with totalScrollSize: the keyboard opened over the touched
//     point (touch - top, or touch + row height - top when the touch lies
//     more than a row's height below the top), or the row grew by that much
//     while the keyboard is up;
//   "KEYBOARD_DOWN" with the keyboard's top as last seen (0 when it never
//     showed): the keyboard closed, or the text lost the focus;
//   "REDRAW_ALL_ITEMS" / "NOTE_EDIT": a change left more than three lines.
// The keyboard opens only once a touch position has been recorded.
class TextRowKeyboard : public QObject
{
    Q_OBJECT
public:
    // The row owns the helper; rowHeight gives the row's height now.
    TextRowKeyboard(QWidget *row, QPlainTextEdit *field, std::function<int()> rowHeight);

    // The row's own stage, else the current one.
    Stage *stage() const;
    // Listens to the stage's keyboard; again when the row shows on another.
    void attach();
    // For good: the row is off its list.
    void detach();

    // Stage height of the last touch on the text; 0 before any.
    int touchY() const { return m_touchY; }
    void setTouchY(int stageY) { m_touchY = stageY; }
    // The pointer's stage height becomes the touch position.
    void touchAtPointer();
    // The row's height at the last keyboard notice.
    int labelHeight() const { return m_labelHeight; }

    // After every change of the text: past three lines a redraw, and growth
    // while the keyboard is up.
    void afterChange(int lines);
    // At a focus-out: the keyboard's closed notice, which sends
    // "KEYBOARD_DOWN" once, whether the keyboard was up or not.
    void focusLeft();

    static void broadcast(const QString &action, const QString &mode, double distance);
    static void sendKeyboardDown(int top);

    // Lines the field's one paragraph takes at that field width.
    static int wrappedLines(const QPlainTextEdit *field, int fieldWidth);
    // Height of the field showing that many lines, with a little room below
    // the last so the first never scrolls away.
    static int fieldHeight(const QPlainTextEdit *field, int lines);
    static void setTextColor(QPlainTextEdit *field, const QColor &color);
    // An input method is composing in the field: what it composes shows in
    // the block's layout, not in the text, and stays the method's until it
    // commits, so the change rules wait for the commit.
    static bool isComposing(const QPlainTextEdit *field);

private:
    void onKeyboard(const SoftKeyboardEvent &event);

    QWidget *m_row = nullptr;
    QPlainTextEdit *m_field = nullptr;
    std::function<int()> m_rowHeight;
    QPointer<Stage> m_stage;
    int m_touchY = 0;
    int m_labelHeight = 0;
    int m_keyboardTop = 0;
    bool m_attached = true;
};
