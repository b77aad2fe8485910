/*
 * Shows and edits one title as a single wrapped paragraph, with a grey placeholder standing in
 * while there is no title. setData takes the shared row and reads its label first, because the
 * label decides both the placeholder and the length limit, then shows the trimmed title. Gaining
 * focus unlocks the field and takes the placeholder away, committed changes are written through to
 * the row, and losing focus trims the shown text and locks the field again. showTrimmed and
 * onTextChanged both end in relayout, which fits the row's height to the wrapped lines.
 */
#include "com/components/renderers/noteItems/ItemTitleRenderer.h"

#include "com/components/controls/AutoCapitals.h"
#include "com/components/controls/NativeTextField.h"
#include "com/components/renderers/TextRowKeyboard.h"
#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"

#include <QTextCursor>

const QColor ItemTitleRenderer::TITLE_COLOR(0x46, 0x46, 0x46);
const QColor ItemTitleRenderer::PLACEHOLDER_COLOR(0x89, 0x89, 0x89);

namespace {

struct Sizes
{
    int fontSize;
    int margin;
};

// A density that matches none of the four named classes gets the last pair, 26 pixel text with a
// margin of 10.
Sizes sizesFor(const QString &density)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 36, 14 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 30, 12 };
    if (density == ResolutionManager::LOW)
        return { 20, 6 };
    if (density == ResolutionManager::MEDIUM)
        return { 22, 8 };
    return { 26, 10 };
}

} // namespace

QString ItemTitleRenderer::placeholderFor(const QString &label)
{
    if (label == TODO_LABEL)
        return QString(LIST_PLACEHOLDER);
    if (label == REMINDER_LABEL)
        return QString(REMINDER_PLACEHOLDER);
    return QString(EVENT_PLACEHOLDER);
}

int ItemTitleRenderer::maxCharsFor(const QString &label)
{
    return label == TODO_LABEL ? LIST_MAX_CHARS : MAX_CHARS;
}

// Compares with all three texts whatever the row's own kind is, so a reminder called "Event title"
// counts as untitled too.
bool ItemTitleRenderer::isPlaceholder(const QString &text)
{
    return text == EVENT_PLACEHOLDER || text == REMINDER_PLACEHOLDER || text == LIST_PLACEHOLDER;
}

ItemRow ItemTitleRenderer::titleItem(const QString &label, const QString &title)
{
    return ItemRow(
        QVariantMap { { QStringLiteral("label"), label }, { QStringLiteral("title"), title } });
}

ItemTitleRenderer::ItemTitleRenderer(QWidget *parent)
    : TextRowRenderer(parent)
{
    const Sizes sizes = sizesFor(AppModel::getInstance().deviceRes);
    m_fontSize = sizes.fontSize;
    m_margin = sizes.margin;

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont font(QStringLiteral("calibri"));
    font.setPixelSize(m_fontSize);
    m_field->setFont(font);
    m_field->setOwnChrome(false);
    // One paragraph: typed on one line (no line breaks get in), shown wrapped.
    m_field->setMultiline(false);
    m_field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_field->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_field->setReadOnly(true);
    m_field->setMaxChar(maxCharsFor(m_label));
    // No row is set yet and m_label is empty, so this shows the event placeholder and the limit
    // above is MAX_CHARS.
    showTrimmed(QString());
    startListening();
}

void ItemTitleRenderer::setData(const QVariant &data)
{
    if (!ItemRow::holdsRow(data) && !data.canConvert<QVariantMap>())
        return;
    m_item = ItemRow::of(data);
    if (m_item.isNull())
        return;
    // Stored before showTrimmed runs, because placeholder() reads it: in the other order an
    // untitled row would show the placeholder of the row before it.
    m_label = m_item.value(QStringLiteral("label")).toString();
    m_field->setMaxChar(maxCharsFor(m_label));
    showTrimmed(m_item.value(QStringLiteral("title")).toString());
    m_field->setReadOnly(true);
}

QString ItemTitleRenderer::placeholder() const
{
    return placeholderFor(m_label);
}

// Must stay the same sum as in relayout. At a width of 300 the field gets 300 - 2 * 10 = 280, and
// the row is as high as the lines wrapped at 280 plus the margin above and below.
int ItemTitleRenderer::heightForWidth(int width) const
{
    const int lines = TextRowKeyboard::wrappedLines(m_field, qMax(1, width - 2 * SIDE_MARGIN));
    return 2 * m_margin + TextRowKeyboard::fieldHeight(m_field, lines);
}

void ItemTitleRenderer::relayout()
{
    const int fieldWidth = qMax(1, width() - 2 * SIDE_MARGIN);
    const int h
        = TextRowKeyboard::fieldHeight(m_field, TextRowKeyboard::wrappedLines(m_field, fieldWidth));
    m_field->setGeometry(SIDE_MARGIN, m_margin, fieldWidth, h);
    const int row = 2 * m_margin + h;
    // Fixing the height only on a real change keeps the resize it causes from starting the next
    // one. The minimum is compared as well, since a layout can have given the row the right height
    // without its being fixed.
    if (height() != row || minimumHeight() != row)
        setFixedHeight(row);
}

void ItemTitleRenderer::showTrimmed(const QString &title)
{
    const QString trimmed = title.trimmed();
    writeText(trimmed.isEmpty() ? placeholder() : trimmed);
    TextRowKeyboard::setTextColor(
        m_field, trimmed.isEmpty() || isPlaceholder(trimmed) ? PLACEHOLDER_COLOR : TITLE_COLOR);
    relayout();
}

void ItemTitleRenderer::onFocusGained()
{
    m_havingFocus = true;
    // Editable before the stage looks at the field, so the keyboard comes.
    m_field->setReadOnly(false);
    m_keyboard->touchAtPointer();
    if (isPlaceholder(m_field->toPlainText())) {
        writeText(QString());
        TextRowKeyboard::setTextColor(m_field, TITLE_COLOR);
    }
    m_field->moveCursor(QTextCursor::End);
}

void ItemTitleRenderer::onFocusLost()
{
    m_havingFocus = false;
    showTrimmed(m_field->toPlainText());
    m_keyboard->focusLeft();
    m_field->setReadOnly(true);
}

void ItemTitleRenderer::onTextChanged()
{
    if (m_writing || TextRowKeyboard::isComposing(m_field))
        return;
    // The edits below change the field's text themselves; the flag makes the handler return at
    // once when they bring it back here.
    m_writing = true;
    TextRowKeyboard::setTextColor(m_field, TITLE_COLOR);
    if (m_field->toPlainText().trimmed().isEmpty())
        m_field->setPlainText(placeholder());
    const QString before = m_field->toPlainText();
    if (isPlaceholder(before)) {
        TextRowKeyboard::setTextColor(m_field, PLACEHOLDER_COLOR);
        // With everything selected, the next typed character replaces the placeholder instead of
        // being added to it.
        m_field->selectAll();
    } else {
        const qsizetype caret = m_field->textCursor().position();
        // The caret goes in with the text and comes back adjusted, so capitalising a word in
        // mid-text does not throw the user out of place.
        const AutoCapitals::Result after = AutoCapitals::rewrite(before, caret);
        if (after.text != before)
            m_field->replaceChangedStretch(after.text, after.caret);
    }
    m_writing = false;

    // Comes after the steps above, so the row receives the capitalised text, or the placeholder
    // when the line was emptied.
    if (!m_item.isNull())
        m_item.setValue(QStringLiteral("title"), m_field->toPlainText());

    relayout();
    m_keyboard->afterChange(lineCount());
}
