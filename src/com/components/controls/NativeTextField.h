#pragma once

#include <QPlainTextEdit>

// The text field inside the text inputs. It holds plain text on one line
// (no wrap, no line breaks: enter goes on to the containers, and pasted or
// composed line breaks become spaces) or on several wrapped lines, and keeps
// what the user types within a character limit. Text set by the host is
// never cut: the limit only stops typing, pasting and composing.
class NativeTextField : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit NativeTextField(QWidget *parent = nullptr);

    bool isMultiline() const { return m_multiline; }
    void setMultiline(bool multiline);

    // The most characters the user can bring the text to; 0 for no limit.
    int maxChar() const { return m_maxChar; }
    void setMaxChar(int maxChar) { m_maxChar = qMax(0, maxChar); }

    // The host's padding around the text. A one-line field that does not
    // wrap also centres its line in the height left, as a phone's does.
    void setPadding(int left, int top, int right, int bottom);

    // Puts in a rewrite of the field's text (automatic capitals): only the
    // stretch that differs is replaced, inside the user's own undo step, and
    // the caret goes where the rewrite puts it.
    void replaceChangedStretch(const QString &rewritten, qsizetype caret);
    QMargins padding() const { return m_padding; }

    // The field's own background and border; the input can switch them off
    // and draw its own.
    void setOwnChrome(bool on);
    bool hasOwnChrome() const { return m_ownChrome; }

    // The length of the text in characters, line breaks counted once.
    qsizetype length() const;

Q_SIGNALS:
    void focusGained(Qt::FocusReason reason);
    void focusLost(Qt::FocusReason reason);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // What of `typed` fits in place of the selection: line breaks made spaces
    // on one line, cut to the room the limit leaves.
    QString fitted(const QString &typed) const;
    void placeText();
    // No scrolling while every line shows but for the blank under the last,
    // and none sideways while the lines wrap.
    void dropBlankScroll();

    bool m_multiline = false;
    bool m_ownChrome = true;
    int m_maxChar = 0;
    QMargins m_padding;
};
