#pragma once

class Stage;

// Keeps AppModel.popupArray in step with the pop-ups of a stage: a pop-up is
// pushed as it opens and its own entry is taken off as it goes, for whatever
// reason, even when another pop-up lies above it. Every stage the app shows
// is bound once.
class PopupStackBinding
{
public:
    static void bind(Stage &stage);
};
