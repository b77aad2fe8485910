#pragma once

#include "com/components/controls/NativeInput.h"

// The search text input: white text, 30 characters, and on a focus loss
// the focus leaves every control, so the keyboard goes down.
class NativeSearchInput : public NativeInput
{
    Q_OBJECT
public:
    static constexpr int DEFAULT_MAX_CHAR = 30;
    static const QColor TEXT_COLOR;

    // Sizes by the density class of AppModel.deviceRes as it is now.
    explicit NativeSearchInput(QWidget *parent = nullptr);

protected:
    void onFocusGained() override;
    void onFocusLost() override;
};
