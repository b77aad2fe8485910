/*
 * Sizes a text input by the device's density and gives it focus steps: the prompt is cleared on
 * entry, and on leaving the text is trimmed, the window's focus dropped and the prompt restored if
 * nothing is left.
 */
#include "com/components/controls/NativeSearchInput.h"

#include "com/components/controls/NativeTextField.h"
#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"
#include "ui/Stage.h"

#include <QApplication>

const QColor NativeSearchInput::TEXT_COLOR(0xFF, 0xFF, 0xFF);

static NativeInput::Look searchInputLook()
{
    const QString density = AppModel::getInstance().deviceRes;
    if (density == ResolutionManager::LOW)
        return { NativeSearchInput::DEFAULT_MAX_CHAR, NativeSearchInput::TEXT_COLOR, 26, 42, 12 };
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { NativeSearchInput::DEFAULT_MAX_CHAR, NativeSearchInput::TEXT_COLOR, 36, 70, 25 };
    // Densities other than the two tested above get the middle sizes.
    return { NativeSearchInput::DEFAULT_MAX_CHAR, NativeSearchInput::TEXT_COLOR, 30, 50, 20 };
}

NativeSearchInput::NativeSearchInput(QWidget *parent)
    : NativeInput(searchInputLook(), parent)
{
}

void NativeSearchInput::onFocusGained()
{
    if (!isEnable())
        return;
    if (text().trimmed() == prompt())
        writeText(QString());
    field()->selectAll();
}

void NativeSearchInput::onFocusLost()
{
    writeText(text().trimmed());
    // Wherever the focus went, no control keeps it: the keyboard goes down,
    // and where it was up the stage tells of it.
    const Stage *on = stage();
    // Read before the focus is cleared, since clearing it can take the keyboard down. Up before
    // and down after means the stage has told of it.
    const bool wasUp = on && on->isSoftKeyboardOpen();
    if (QWidget *now = QApplication::focusWidget(); now && now->window() == window())
        now->clearFocus();
    // With no stage wasUp is false, so the null pointer is not followed.
    announceKeyboardClosed(wasUp && !on->isSoftKeyboardOpen());
    // The prompt returns after the notice, so a listener reading text() there sees what the user
    // left.
    if (text().isEmpty())
        writeText(prompt());
}
