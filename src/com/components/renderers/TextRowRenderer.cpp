/*
 * Wires a text field, its keyboard helper and the subclass's hooks into one list row. Once the
 * subclass has set itself up it calls startListening, and from then on focus, text and press
 * events reach its virtual methods. Presses are caught on the field's viewport before the field
 * sees them, so that the touch position is known by the time the keyboard asks for it. Losing its
 * parent detaches the row permanently.
 */
#include "com/components/renderers/TextRowRenderer.h"

#include "com/components/controls/NativeTextField.h"
#include "com/components/renderers/TextRowKeyboard.h"
#include "ui/Stage.h"

#include <QMouseEvent>
#include <QTextCursor>

namespace {

// Switching windows or opening a popup moves the focus without the user leaving the text, so such
// changes are not passed on to the subclass.
bool isWindowFocusChange(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

} // namespace

// The helper needs the field, which is therefore created first. The lambda reaches heightForWidth,
// so it must not run before the subclass is able to answer.
TextRowRenderer::TextRowRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , m_field(new NativeTextField(this))
    , m_keyboard(new TextRowKeyboard(this, m_field, [this] { return rowHeight(); }))
{
}

TextRowRenderer::~TextRowRenderer()
{
    // The field goes with the row; its last focus loss is nobody's. The
    // stage's listeners drop out with the row by themselves (the stage may be
    // halfway gone already).
    disconnect(m_field, nullptr, this, nullptr);
}

// Calls the pure virtual relayout, so it belongs at the end of the subclass's constructor and not
// in this class's own.
void TextRowRenderer::startListening()
{
    connect(m_field, &NativeTextField::focusGained, this, [this](Qt::FocusReason reason) {
        if (!isWindowFocusChange(reason))
            onFocusGained();
    });
    connect(m_field, &NativeTextField::focusLost, this, [this](Qt::FocusReason reason) {
        // A loss is reported only while m_havingFocus is set, so one without a recorded gain is
        // ignored.
        if (!isWindowFocusChange(reason) && m_havingFocus)
            onFocusLost();
    });
    connect(m_field, &QPlainTextEdit::textChanged, this, &TextRowRenderer::onTextChanged);
    // A QPlainTextEdit receives its mouse presses on the viewport; a filter on the field itself
    // would miss them.
    m_field->viewport()->installEventFilter(this);
    m_attached = true;
    m_keyboard->attach();
    relayout();
}

QString TextRowRenderer::text() const
{
    return m_field->toPlainText();
}

QColor TextRowRenderer::textColor() const
{
    return m_field->palette().color(QPalette::Text);
}

int TextRowRenderer::lineCount() const
{
    return TextRowKeyboard::wrappedLines(m_field, m_field->width());
}

int TextRowRenderer::rowHeight() const
{
    return heightForWidth(width());
}

int TextRowRenderer::scrollPos() const
{
    return m_keyboard->touchY();
}

int TextRowRenderer::labelHeight() const
{
    return m_keyboard->labelHeight();
}

QSize TextRowRenderer::sizeHint() const
{
    return { 320, heightForWidth(320) };
}

void TextRowRenderer::writeText(const QString &text)
{
    // The former value is restored rather than cleared, so a nested call doesn't end the outer
    // one's protection. The field still emits textChanged, and onTextChanged has to look at
    // m_writing to tell such a write from typing.
    const bool was = m_writing;
    m_writing = true;
    // Setting equal text again would needlessly reset the document and its undo history.
    if (text != m_field->toPlainText())
        m_field->setPlainText(text);
    m_field->moveCursor(QTextCursor::End);
    m_writing = was;
}

void TextRowRenderer::dropFocus()
{
    if (Stage *s = stage())
        s->clearKeyboardFocus();
    else
        m_field->clearFocus();
}

Stage *TextRowRenderer::stage() const
{
    return m_keyboard->stage();
}

bool TextRowRenderer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field->viewport() && event->type() == QEvent::MouseButtonPress) {
        switch (pressOnField()) {
        case Press::Refuse:
            dropFocus();
            // Swallows the press, so the field neither takes the focus nor moves its caret.
            return true;
        case Press::Track: {
            const auto *press = static_cast<QMouseEvent *>(event);
            Stage *s = stage();
            // Keyboard geometry is compared in stage coordinates, hence the mapping. Without a
            // stage the position within the viewport has to do.
            m_keyboard->setTouchY(s ? s->mapFromGlobal(press->globalPosition().toPoint()).y()
                                    : int(press->position().y()));
            break;
        }
        case Press::Pass:
            break;
        }
    }
    return ListItemRenderer::eventFilter(watched, event);
}

bool TextRowRenderer::event(QEvent *event)
{
    // A row taken off its list is not used again.
    if (event->type() == QEvent::ParentChange && !parent())
        detach();
    return ListItemRenderer::event(event);
}

void TextRowRenderer::resizeEvent(QResizeEvent *)
{
    relayout();
}

void TextRowRenderer::showEvent(QShowEvent *)
{
    // The row may now show on another stage, so the listeners move first. onShown comes before
    // relayout so that the layout uses what it read.
    m_keyboard->attach();
    onShown();
    relayout();
}

void TextRowRenderer::detach()
{
    // The flag is set by startListening, so this does nothing before that call and nothing on a
    // second run.
    if (!m_attached)
        return;
    m_attached = false;
    disconnect(m_field, nullptr, this, nullptr);
    m_field->viewport()->removeEventFilter(this);
    m_keyboard->detach();
}
