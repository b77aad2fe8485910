#pragma once

class QWidget;
class Stage;

// Keeps AppModel.popupArray in step with the pop-ups of a stage: a pop-up is
// pushed as it opens and its own entry is taken off as it goes, for whatever
// reason, even when another pop-up lies above it. Every stage the app shows
// is bound once.
class PopupStackBinding
{
public:
    static void bind(Stage &stage);

    // A pop-up marked so before it opens never goes on the stack: the back
    // key, which closes the top entry, leaves it alone.
    static void keepOffStack(QWidget *popup);
    static bool isKeptOffStack(const QWidget *popup);
};
