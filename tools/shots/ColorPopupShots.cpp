// The note colour picker, with the note's colour ringed.

#include "Shots.h"
#include "com/components/popups/note/ColorPopup.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QPushButton>

namespace {

// The same value in hexadecimal is 0xFFD200.
constexpr int kOrange = 16765440; // palette colour 10

// Sets the colour before opening, and returns the popup so that a shot can go on to change its
// controls.
ColorPopup *openPicker(Stage &s, int selColor)
{
    auto *popup = new ColorPopup;
    popup->selColor = selColor;
    popup->open(s.screens()->activeScreen(), true);
    return popup;
}

// setDown() draws the button pressed without emitting a click, so no click handler runs.
const ShotRegistration registration { [] {
    return QList<Shot> {
        { "color-popup", Qt::Vertical, [](Stage &s) { openPicker(s, kOrange); } },
        { "color-popup-landscape", Qt::Horizontal, [](Stage &s) { openPicker(s, kOrange); } },
        { "color-popup-done-pressed", Qt::Vertical,
            [](Stage &s) { openPicker(s, 14079702)->btnDone()->setDown(true); } },
    };
} };

} // namespace
