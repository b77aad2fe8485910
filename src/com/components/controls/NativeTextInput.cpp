/*
 * Takes a text field's sizes from the device density at construction, then recolours and rewrites
 * it as focus comes and goes. Gaining focus clears the prompt or the untitled mark and selects
 * what is left. Losing focus trims the text and, if nothing remains, writes the prompt back in
 * grey. The prompt is thus real text in the field, which is why the focus handlers compare and
 * rewrite the text itself.
 */
#include "com/components/controls/NativeTextInput.h"

#include "com/components/controls/NativeTextField.h"
#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"

namespace {

const QColor OpaqueFill(0xED, 0xEB, 0xEB);
const QColor AccentFill(0x07, 0xC4, 0xD0);
const QColor HalfWhite(255, 255, 255, 128);

} // namespace

const QColor NativeTextInput::TEXT_COLOR(0x46, 0x46, 0x46);
const QColor NativeTextInput::PROMPT_COLOR(0x9C, 0x9C, 0x9C);
const QColor NativeTextInput::WHITE_TEXT(0xFE, 0xFE, 0xFE);
const QColor NativeTextInput::FOCUS_COLOR(0x07, 0xC4, 0xD0);

// Densities other than the two named share the last set of sizes.
static NativeInput::Look textInputLook()
{
    const QString density = AppModel::getInstance().deviceRes;
    if (density == ResolutionManager::LOW)
        return { NativeTextInput::DEFAULT_MAX_CHAR, NativeTextInput::TEXT_COLOR, 26, 48, 12 };
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { NativeTextInput::DEFAULT_MAX_CHAR, NativeTextInput::TEXT_COLOR, 36, 70, 25 };
    return { NativeTextInput::DEFAULT_MAX_CHAR, NativeTextInput::TEXT_COLOR, 30, 50, 20 };
}

NativeTextInput::NativeTextInput(QWidget *parent)
    : NativeInput(textInputLook(), parent)
{
}

void NativeTextInput::setFontColor(const QString &color)
{
    if (color == QLatin1String("WHITE"))
        setTextColor(WHITE_TEXT);
}

void NativeTextInput::removeBorder(int kind)
{
    NativeInput::removeBorder(kind);
    setBackgroundColor(kind == 0 ? OpaqueFill : AccentFill);
    setTextColor(kind == 0 ? TEXT_COLOR : WHITE_TEXT);
}

void NativeTextInput::onFocusGained()
{
    if (!isEnable())
        return;
    // Only a field that showed its prompt gets the dark colour back; text made white stays white
    // on focus.
    if (text().trimmed() == prompt()) {
        writeText(QString());
        setTextColor(TEXT_COLOR);
    }
    if (text() == NO_TITLE)
        writeText(QString());
    setBorderColor(FOCUS_COLOR);
    field()->selectAll();
}

void NativeTextInput::onFocusLost()
{
    // Trimming comes before the empty test, so a field holding only blanks gets its prompt back.
    writeText(text().trimmed());
    // Only the field being typed in wears the focus colour.
    setBorderColor(BORDER_COLOR);
    setBackgroundColor(HalfWhite);
    announceKeyboardClosed(stageWillTell());
    if (text().isEmpty()) {
        setTextColor(PROMPT_COLOR);
        writeText(prompt());
    }
}
