#include "com/components/controls/NativeTextField.h"

#include "skins/SkinStyleSheet.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace {

bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// Backspace and Escape can carry a control character as their text. Rejecting those here sends
// them to the base class, so deleting still works in a full field.
bool isTyped(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (!c.isPrint() && c != u'\t')
            return false;
    }
    return true;
}

} // namespace

NativeTextField::NativeTextField(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("txtField"));
    // The input around it draws the frame and background; no skin on top.
    setProperty("styleName", QString::fromLatin1(SkinStyleSheet::OWN_DRAWING));
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(2);
    document()->setDocumentMargin(2);
    setOwnChrome(true);
    setMultiline(false);
    // Checked after the edit has set its own ranges for a new size or text.
    for (QScrollBar *bar : { verticalScrollBar(), horizontalScrollBar() })
        connect(bar, &QScrollBar::rangeChanged, this, &NativeTextField::dropBlankScroll);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
        &NativeTextField::dropBlankScroll);
}

void NativeTextField::dropBlankScroll()
{
    // Lines wrapped to the width leave nothing to the side; the edit still
    // counts the document's margin beside the widest as width to scroll to.
    QScrollBar *across = horizontalScrollBar();
    if (across->maximum() > 0 && lineWrapMode() != QPlainTextEdit::NoWrap)
        across->setRange(0, 0);
    // The range counts lines: more than one is text out of view.
    QScrollBar *bar = verticalScrollBar();
    if (bar->maximum() != 1)
        return;
    // The edit scrolls once its lines, each with the leading under it, and a
    // spare pixel are taller than the view; the leading under the last line
    // is blank, and a wheel over a field whose lines all show would roll them
    // out of sight for nothing.
    const QTextDocument *doc = document();
    qreal need = doc->documentMargin();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        need += doc->documentLayout()->blockBoundingRect(block).height();
    if (const QTextLayout *last = doc->lastBlock().layout(); last && last->lineCount() > 0)
        need -= last->lineAt(last->lineCount() - 1).leading();
    if (need <= viewport()->height())
        bar->setRange(0, 0);
}

void NativeTextField::setMultiline(bool multiline)
{
    m_multiline = multiline;
    setLineWrapMode(multiline ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setWordWrapMode(multiline ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    placeText();
    dropBlankScroll();
}

void NativeTextField::setPadding(int left, int top, int right, int bottom)
{
    m_padding = QMargins(left, top, right, bottom);
    placeText();
}

void NativeTextField::placeText()
{
    int above = 0;
    // Only a field that never wraps holds exactly one line.
    if (!m_multiline && lineWrapMode() == QPlainTextEdit::NoWrap) {
        const int room = contentsRect().height() - m_padding.top() - m_padding.bottom();
        const int line = fontMetrics().height() + 2 * int(document()->documentMargin());
        above = qMax(0, (room - line) / 2);
    }
    setViewportMargins(
        m_padding.left(), m_padding.top() + above, m_padding.right(), m_padding.bottom());
}

void NativeTextField::resizeEvent(QResizeEvent *event)
{
    placeText();
    QPlainTextEdit::resizeEvent(event);
    dropBlankScroll();
}

void NativeTextField::showEvent(QShowEvent *event)
{
    QPlainTextEdit::showEvent(event);
    dropBlankScroll();
}

void NativeTextField::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        placeText();
}

void NativeTextField::setOwnChrome(bool on)
{
    m_ownChrome = on;
    setFrameShape(on ? QFrame::Box : QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    viewport()->setAutoFillBackground(on);
    // The padding around the text is the field's too: the same white.
    setAutoFillBackground(on);
    QPalette p = palette();
    const QColor fill = on ? QColor(Qt::white) : QColor(Qt::transparent);
    p.setColor(QPalette::Base, fill);
    p.setColor(QPalette::Window, fill);
    setPalette(p);
}

// An empty document counts 1 and gives 0; "ab", a line break and "c" count 5 and give 4.
qsizetype NativeTextField::length() const
{
    // The document counts one separator after the last paragraph.
    return qMax(0, document()->characterCount() - 1);
}

QString NativeTextField::fitted(const QString &typed) const
{
    QString text = typed;
    if (!m_multiline) {
        // Pairs are replaced first, so a Windows line break becomes one space and not two.
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        for (QChar &c : text) {
            if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator
                || c == QChar::LineSeparator)
                c = u' ';
        }
    }
    if (m_maxChar > 0) {
        // The selection is about to be replaced, so its characters count as free. With a limit of
        // 10, a length of 9 and 2 selected, 7 are kept and 3 fit. Host text already over the limit
        // would give a negative room, which is raised to 0.
        const qsizetype kept = length() - textCursor().selectedText().size();
        const qsizetype room = qMax<qsizetype>(0, m_maxChar - kept);
        if (text.size() > room) {
            // Never half of a surrogate pair.
            qsizetype cut = room;
            if (cut > 0 && text.at(cut - 1).isHighSurrogate())
                --cut;
            text.truncate(cut);
        }
    }
    return text;
}

void NativeTextField::keyPressEvent(QKeyEvent *event)
{
    if (isEnter(event)) {
        if (!m_multiline || isReadOnly() || fitted(QStringLiteral("\n")).isEmpty()) {
            // The application hears enter; the field keeps its one line.
            event->ignore();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const QString typed = event->text();
    // Control combinations are left to the base class as shortcuts; a paste among them still meets
    // the limit in insertFromMimeData.
    if (!isReadOnly() && isTyped(typed) && !(event->modifiers() & Qt::ControlModifier)) {
        const QString fits = fitted(typed);
        if (fits != typed) {
            if (!fits.isEmpty())
                insertPlainText(fits);
            // Accepted even when nothing fits, so a key refused for lack of room does not travel
            // on to the containers.
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

// Only committed text is measured; the text still being composed passes through untouched. A
// shortened commit needs a new event, which keeps the composition, its attributes and the
// replacement range.
void NativeTextField::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    const QString fits = commit.isEmpty() ? commit : fitted(commit);
    if (fits == commit) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(fits, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&cut);
}

// Paste and drop both arrive here, and only their plain text is used. The read-only test is needed
// because insertPlainText edits a read-only field as well.
void NativeTextField::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText() || isReadOnly())
        return;
    const QString fits = fitted(source->text());
    if (!fits.isEmpty())
        insertPlainText(fits);
}

void NativeTextField::focusInEvent(QFocusEvent *event)
{
    // The base class goes first, so listeners act on a field that has already taken the focus.
    QPlainTextEdit::focusInEvent(event);
    Q_EMIT focusGained(event->reason());
}

void NativeTextField::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    Q_EMIT focusLost(event->reason());
}

// Finds the common start and end and replaces what lies between: "hello" to "Hello" shares 0 at
// the start and 4 at the end, so only the "h" is replaced. The caret must lie within the rewritten
// text.
void NativeTextField::replaceChangedStretch(const QString &rewritten, qsizetype caret)
{
    const QString before = toPlainText();
    qsizetype head = 0;
    const qsizetype shorter = qMin(before.size(), rewritten.size());
    while (head < shorter && before.at(head) == rewritten.at(head))
        ++head;
    qsizetype tail = 0;
    // The end may not reach into the start already matched. For "aa" to "aaa" the start takes 2,
    // leaving 0 for the end, and one "a" is inserted at position 2; without the bound the range
    // would run backwards.
    while (tail < shorter - head
        && before.at(before.size() - 1 - tail) == rewritten.at(rewritten.size() - 1 - tail))
        ++tail;
    QTextCursor cursor(document());
    cursor.setPosition(int(head));
    cursor.setPosition(int(before.size() - tail), QTextCursor::KeepAnchor);
    cursor.joinPreviousEditBlock();
    cursor.insertText(rewritten.mid(head, rewritten.size() - tail - head));
    cursor.endEditBlock();
    QTextCursor caretAt = textCursor();
    caretAt.setPosition(int(caret));
    setTextCursor(caretAt);
}
