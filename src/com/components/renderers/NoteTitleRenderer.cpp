/*
 * Shows a note's title as wrapped bold text and copies what is typed into the bound item. Binding
 * an item shows its trimmed title or the placeholder; gaining focus on an editable note unlocks
 * the field, each change runs through onTextChanged(), and losing focus trims the text and locks
 * the field again. showTrimmed() and onTextChanged() keep text, colour and row height in step, and
 * relayout() must reach the same height as heightForWidth().
 */
#include "com/components/renderers/NoteTitleRenderer.h"

#include "com/components/controls/AutoCapitals.h"
#include "com/components/controls/NativeTextField.h"
#include "com/components/renderers/TextRowKeyboard.h"
#include "com/model/AppModel.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/ResolutionManager.h"
#include "ui/Stage.h"

#include <QApplication>
#include <QTextCursor>

const QColor NoteTitleRenderer::TITLE_COLOR(0x46, 0x46, 0x46);
const QColor NoteTitleRenderer::PLACEHOLDER_COLOR(0x89, 0x89, 0x89);

namespace {

// The list rows' own top margin, where the density class names none.
constexpr int RowMargin = 5;

struct Sizes
{
    int fontSize;
    int top;
    int bottom;
};

// A density class not named here falls through to the last set: 27 pixel type with margins of 5
// above and below.
Sizes sizesFor(const QString &density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 38, 25, 10 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 32, 20, 5 };
    if (density == ResolutionManager::LOW)
        return { 23, RowMargin, 5 };
    return { 27, RowMargin, 5 };
}

// Asked anew at every focus change and press, so a switch of the flag takes effect on a row that
// already exists.
bool noteEditable()
{
    return AppModel::getInstance().bNoteEditable;
}

} // namespace

NoteTitleRenderer::NoteTitleRenderer(QWidget *parent)
    : TextRowRenderer(parent)
{
    const Sizes sizes = sizesFor(AppModel::getInstance().deviceRes);
    m_fontSize = sizes.fontSize;
    m_topMargin = sizes.top;
    m_bottomMargin = sizes.bottom;

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont font(QStringLiteral("calibri"));
    font.setPixelSize(m_fontSize);
    font.setBold(true);
    m_field->setFont(font);
    m_field->setMaxChar(MAX_CHARS);
    m_field->setOwnChrome(false);
    // Typed on one line (enter and pasted breaks never get in), shown wrapped.
    m_field->setMultiline(false);
    m_field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_field->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_field->setReadOnly(true);
    writeText(QString(PLACEHOLDER));
    setTextColor(PLACEHOLDER_COLOR);
    startListening();
    m_field->installEventFilter(this);
}

void NoteTitleRenderer::setData(const QVariant &data)
{
    if (data.canConvert<NoteNavigationDataClass *>())
        setItem(data.value<NoteNavigationDataClass *>());
}

void NoteTitleRenderer::setItem(NoteNavigationDataClass *item)
{
    // A null item leaves the former item and its text in place.
    if (!item)
        return;
    m_item = item;
    showTrimmed(item->noteTitle);
    m_field->setReadOnly(true);
}

// Measures with the same side margins as relayout(). At a width of 480 the text wraps at 460; one
// field height plus both margins is the result. The floor of 1 keeps the wrap width positive on a
// row narrower than its margins.
int NoteTitleRenderer::heightForWidth(int width) const
{
    const int lines = TextRowKeyboard::wrappedLines(m_field, qMax(1, width - 2 * SIDE_MARGIN));
    return m_topMargin + TextRowKeyboard::fieldHeight(m_field, lines) + m_bottomMargin;
}

void NoteTitleRenderer::relayout()
{
    const int fieldWidth = qMax(1, width() - 2 * SIDE_MARGIN);
    const int h
        = TextRowKeyboard::fieldHeight(m_field, TextRowKeyboard::wrappedLines(m_field, fieldWidth));
    m_field->setGeometry(SIDE_MARGIN, m_topMargin, fieldWidth, h);
    const int row = m_topMargin + h + m_bottomMargin;
    // The height is set only when it differs, so repeated calls cause no further layout passes.
    // The minimum is compared too, because a row can have the right height by chance without being
    // fixed to it.
    if (height() != row || minimumHeight() != row)
        setFixedHeight(row);
}

// The colour is recorded before it is applied: eventFilter() compares the field's palette with
// m_textColor and would otherwise put the old colour back.
void NoteTitleRenderer::setTextColor(const QColor &color)
{
    m_textColor = color;
    TextRowKeyboard::setTextColor(m_field, color);
}

// The comparison with the current palette also ends the recursion: putting the colour back changes
// the palette again, and that second event finds the colours equal.
bool NoteTitleRenderer::eventFilter(QObject *watched, QEvent *event)
{
    // A style sheet above the row puts back, when it polishes the field
    // again, the palette the field had when first styled (the placeholder's
    // grey): the shown text keeps its own colour.
    if (watched == m_field && event->type() == QEvent::PaletteChange && m_textColor.isValid()
        && m_field->palette().color(QPalette::Active, QPalette::Text) != m_textColor)
        TextRowKeyboard::setTextColor(m_field, m_textColor);
    return TextRowRenderer::eventFilter(watched, event);
}

// A title of blanks counts as empty and shows the placeholder; "  Trip " is shown as "Trip".
void NoteTitleRenderer::showTrimmed(const QString &title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty()) {
        writeText(QString(PLACEHOLDER));
        setTextColor(PLACEHOLDER_COLOR);
    } else {
        writeText(trimmed);
        setTextColor(TITLE_COLOR);
    }
    relayout();
}

void NoteTitleRenderer::onFocusGained()
{
    m_havingFocus = true;
    if (!noteEditable()) {
        dropFocus();
        return;
    }
    // Editable before the stage looks at the field, so the keyboard comes.
    m_field->setReadOnly(false);
    m_keyboard->touchAtPointer();
    // The placeholder is real text in the field, so it has to be taken out before typing starts.
    if (m_field->toPlainText() == PLACEHOLDER)
        writeText(QString());
    m_field->moveCursor(QTextCursor::End);
}

void NoteTitleRenderer::onFocusLost()
{
    m_havingFocus = false;
    if (!noteEditable()) {
        // Only where the focus went nowhere: the control that took it keeps
        // it.
        if (Stage *s = stage(); s && !QApplication::focusWidget())
            s->clearKeyboardFocus();
        m_field->setReadOnly(true);
        return;
    }
    showTrimmed(m_field->toPlainText());
    m_keyboard->focusLeft();
    m_field->setReadOnly(true);
}

void NoteTitleRenderer::onTextChanged()
{
    // m_writing shuts out the changes this method makes itself. Text still being composed by an
    // input method is left alone, since rewriting it would disturb the composition.
    if (m_writing || TextRowKeyboard::isComposing(m_field))
        return;
    m_writing = true;
    setTextColor(TITLE_COLOR);
    if (m_field->toPlainText().isEmpty())
        m_field->setPlainText(QString(PLACEHOLDER));
    // Read after the placeholder may have been put back, so an emptied field and an untouched
    // placeholder take the same branch.
    const QString before = m_field->toPlainText();
    if (before == PLACEHOLDER) {
        setTextColor(PLACEHOLDER_COLOR);
        // With the whole placeholder selected, the next typed character replaces it.
        m_field->selectAll();
    } else {
        const qsizetype caret = m_field->textCursor().position();
        const AutoCapitals::Result after = AutoCapitals::rewrite(before, caret);
        if (after.text != before)
            m_field->replaceChangedStretch(after.text, after.caret);
    }
    m_writing = false;

    // Read again because the capitals may have changed the text. The placeholder is stored as an
    // empty title, not as its words.
    const QString shown = m_field->toPlainText();
    if (m_item)
        m_item->noteTitle = shown == PLACEHOLDER ? QString() : shown;

    // The row takes its new height before the keyboard helper is given the line count.
    relayout();
    m_keyboard->afterChange(lineCount());
}

TextRowRenderer::Press NoteTitleRenderer::pressOnField()
{
    return noteEditable() ? Press::Track : Press::Refuse;
}
