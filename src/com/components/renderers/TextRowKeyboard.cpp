/*
 * Measures wrapped text for an editable row and translates soft keyboard notices into scroll
 * messages on the application's event bus. A press first records a touch position, which lets the
 * keyboard open; the opened notice then compares that position with the keyboard's top and
 * broadcasts how far to scroll. After that, afterChange reports growth against the row height
 * remembered at opening, and a closed notice or a focus loss sends the keyboard's last top. The
 * listeners follow the row from stage to stage through attach until detach ends them for good.
 */
#include "com/components/renderers/TextRowKeyboard.h"

#include "com/events/TovraEvent.h"
#include "com/model/Class/OptionDataClass.h"
#include "ui/SoftKeyboardEvent.h"
#include "ui/Stage.h"

#include <QApplication>
#include <QCursor>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <cmath>

namespace {

// Room below the last line so the field never scrolls its first line away.
constexpr int FieldSlack = 2;

} // namespace

// Being a child of the row, the helper is destroyed with it. The height comes as a callback
// because it changes with the text and is asked for anew at each use.
TextRowKeyboard::TextRowKeyboard(
    QWidget *row, QPlainTextEdit *field, std::function<int()> rowHeight)
    : QObject(row)
    , m_row(row)
    , m_field(field)
    , m_rowHeight(std::move(rowHeight))
{
}

Stage *TextRowKeyboard::stage() const
{
    Stage *own = Stage::containing(m_row);
    return own ? own : Stage::current();
}

void TextRowKeyboard::attach()
{
    if (!m_attached)
        return;
    Stage *s = stage();
    // Rows call this whenever they show, so an unchanged stage must return here or the listeners
    // would be registered again.
    if (s == m_stage)
        return;
    if (m_stage)
        m_stage->softKeyboardNotice().removeEventListeners(this);
    m_stage = s;
    if (!s)
        return;
    for (const QLatin1StringView type :
        { SoftKeyboardEvent::OPENING, SoftKeyboardEvent::OPENED, SoftKeyboardEvent::CLOSED })
        s->softKeyboardNotice().addEventListener(type, this, &TextRowKeyboard::onKeyboard);
}

void TextRowKeyboard::detach()
{
    // Clearing the flag makes any later attach, such as one from a show event, do nothing.
    m_attached = false;
    if (m_stage)
        m_stage->softKeyboardNotice().removeEventListeners(this);
    m_stage = nullptr;
}

void TextRowKeyboard::touchAtPointer()
{
    if (Stage *s = stage())
        m_touchY = s->mapFromGlobal(QCursor::pos()).y();
}

void TextRowKeyboard::afterChange(int lines)
{
    if (lines > 3)
        broadcast(QStringLiteral("REDRAW_ALL_ITEMS"), QStringLiteral("NOTE_EDIT"), 0);
    const int h = m_rowHeight();
    Stage *s = stage();
    // The remembered height moves only while the keyboard is up. Growing from 48 to 72 sends a
    // distance of 24, while shrinking stores the new height without a message, so that later
    // growth is measured from there.
    if (h != m_labelHeight && s && s->softKeyboardHeight() > 0) {
        if (h > m_labelHeight)
            broadcast(QStringLiteral("KEYBOARD_UP"), QString(), h - m_labelHeight);
        m_labelHeight = h;
    }
}

void TextRowKeyboard::focusLeft()
{
    // Where the focus leaves text entry the stage's keyboard goes down with
    // this loss and the stage's own notice names the field; else the notice
    // is raised here.
    Stage *s = stage();
    const QWidget *next = QApplication::focusWidget();
    // True when the keyboard is open and the focus goes nowhere, to another window or to a widget
    // that takes no text. Raising the notice here as well would then send the closing message
    // twice.
    const bool stageTells = s && s->isSoftKeyboardOpen()
        && (!next || next->window() != s->window() || !Stage::needsSoftKeyboard(next));
    // For a row listening on this stage the notice comes back through onKeyboard, which broadcasts
    // the message. Without a stage nothing would carry it, so it is sent directly.
    if (s && !stageTells) {
        s->softKeyboardNotice().dispatchEvent(
            SoftKeyboardEvent(SoftKeyboardEvent::CLOSED, m_field, QRect()));
    } else if (!s) {
        sendKeyboardDown(m_keyboardTop);
    }
}

void TextRowKeyboard::onKeyboard(const SoftKeyboardEvent &event)
{
    if (!event.isInside(m_row))
        return;
    if (event.type() == SoftKeyboardEvent::OPENING) {
        // Zero means no touch was recorded, so a focus that arrives without one doesn't bring up
        // the keyboard.
        if (m_touchY == 0)
            event.preventDefault();
    } else if (event.type() == SoftKeyboardEvent::OPENED) {
        const int row = m_rowHeight();
        // The starting point from which afterChange measures growth.
        m_labelHeight = row;
        const QRect area = event.keyboardArea;
        // An empty area leaves the last known top in place, for the closing message to use.
        if (area.height() > 0)
            m_keyboardTop = area.top();
        // With the top at 500 and a row height of 60, a touch at 520 sends 20, and one at 600,
        // lying more than a row below the top, sends 600 + 60 - 500 = 160. A touch above the top
        // sends nothing.
        if (area.height() > 0 && m_touchY >= area.top()) {
            const int top = area.top();
            broadcast(QStringLiteral("KEYBOARD_UP"), QString(),
                m_touchY > top + row ? m_touchY + row - top : m_touchY - top);
        }
    } else if (event.type() == SoftKeyboardEvent::CLOSED) {
        sendKeyboardDown(m_keyboardTop);
    }
}

void TextRowKeyboard::broadcast(const QString &action, const QString &mode, double distance)
{
    OptionDataClass data;
    data.Action = action;
    data.Mode = mode;
    data.totalScrollSize = distance;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

void TextRowKeyboard::sendKeyboardDown(int top)
{
    broadcast(QStringLiteral("KEYBOARD_DOWN"), QString(), top);
}

int TextRowKeyboard::wrappedLines(const QPlainTextEdit *field, int fieldWidth)
{
    // Laid out as the field lays out its paragraphs.
    const qreal margin = field->document()->documentMargin();
    // Margins wider than the field would make the width negative, so at least 1 is kept for the
    // layout.
    const qreal available = qMax<qreal>(1, fieldWidth - 2 * margin);
    int lines = 0;
    const QStringList paragraphs = field->toPlainText().split(u'\n');
    for (const QString &paragraph : paragraphs) {
        QTextLayout layout(paragraph, field->font());
        layout.setTextOption(field->document()->defaultTextOption());
        int own = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(available);
            ++own;
        }
        layout.endLayout();
        // An empty paragraph still takes a line: "a", a blank line and "b" count as 3 in a field
        // wide enough.
        lines += qMax(1, own);
    }
    return qMax(1, lines);
}

int TextRowKeyboard::fieldHeight(const QPlainTextEdit *field, int lines)
{
    const QFontMetricsF metrics(field->font());
    const qreal margin = field->document()->documentMargin();
    // Rounds up so that a fractional line height isn't cut off. Three lines at a spacing of 20
    // with a margin of 4 give 60 + 8 + 2 = 70.
    return int(std::ceil(lines * metrics.lineSpacing() + 2 * margin)) + FieldSlack;
}

void TextRowKeyboard::setTextColor(QPlainTextEdit *field, const QColor &color)
{
    QPalette p = field->palette();
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::Disabled, QPalette::Text, color);
    field->setPalette(p);
}

bool TextRowKeyboard::isComposing(const QPlainTextEdit *field)
{
    const QTextBlock block = field->textCursor().block();
    return block.isValid() && block.layout() && !block.layout()->preeditAreaText().isEmpty();
}
