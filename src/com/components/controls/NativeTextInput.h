#pragma once

#include "com/components/controls/NativeInput.h"

// The general text input: single-line name and location fields with
// automatic capitals. While the prompt shows after a focus loss it is grey;
// the focus brings back the normal text colour and a border in the focus
// colour, and empties an untitled note's "[no title]".
class NativeTextInput : public NativeInput
{
    Q_OBJECT
public:
    static constexpr int DEFAULT_MAX_CHAR = 100;
    static constexpr QLatin1StringView NO_TITLE { "[no title]" };
    static const QColor TEXT_COLOR;
    static const QColor PROMPT_COLOR;
    static const QColor WHITE_TEXT;
    static const QColor FOCUS_COLOR;

    // Sizes by the density class of AppModel.deviceRes as it is now.
    explicit NativeTextInput(QWidget *parent = nullptr);

    // "WHITE" makes the text 0xFEFEFE; any other word is ignored.
    void setFontColor(const QString &color);
    // Also makes the background opaque: light grey with dark text for 0,
    // the accent with white text otherwise.
    void removeBorder(int kind) override;

protected:
    void onFocusGained() override;
    void onFocusLost() override;
};
