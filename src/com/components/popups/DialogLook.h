#pragma once

#include <QLabel>
#include <QList>
#include <QSize>
#include <QString>

class QFrame;
class QPushButton;
class QWidget;

// What the app's two-button dialogs share in their look: the sizes of their
// parts by density class, a head that wraps where the dialog is too narrow
// for it, and fonts set by pixel size.
namespace DialogLook {

struct Sizes
{
    int buttonRowHeight;
    int buttonFont;
    int dividerWeight;
    int messageFont;
    int headHeight; // the least; 0: as tall as its text needs
    int headFont;
};

// The shorter side of the stage matters on "MEDIUM" and "LOW" only.
Sizes sizesFor(const QString &density, int shorterSide);

void setPixelFont(QWidget *widget, int px, bool bold = false);
// setPixelFont in the forms' family (RatingPopup::FONT_FAMILY), set on every
// control: a style sheet above stops the dialog's own font from reaching its
// children.
void setFormFont(QWidget *widget, int px, bool bold = false);
// A fixed height; 0: as tall as its contents need.
void setHeightOrFree(QWidget *widget, int height);
// The largest pixel size up to `px`, and at least `minPx`, at which the text
// fits `width` on one line in the widget's font family and weight.
int fittingPixelSize(const QWidget *widget, const QString &text, int width, int px, int minPx);

// The parts the sizes apply to.
struct Parts
{
    QWidget *buttonRow;
    QList<QWidget *> buttons;
    QWidget *divider;
    QWidget *message;
    QWidget *head;
};
void applySizes(const Parts &parts, const Sizes &sizes);

// The foot of a form dialog: two buttons that share the row's width equally
// whatever their texts, split by a divider, under a rule (BUTTON_ROW_STYLE).
void layOutButtonRow(QWidget *row, QPushButton *first, QFrame *divider, QPushButton *second);
inline constexpr const char *BUTTON_ROW_STYLE
    = "QWidget#buttonRow { border-top: 1px solid #C8CED4; }"
      "QFrame#divider { background: #C8CED4; }"
      "QWidget#buttonRow QPushButton { border: none; background: #FFFFFF; color: #1C6FB8; }"
      "QWidget#buttonRow QPushButton:pressed { background: #D5E5F4; }";

// Whether the density class or the screen's size class changed since the
// last call: setting fonts asks for another layout pass, which must come to
// rest, so the sizes are applied only on a change.
class DensityGate
{
public:
    bool changed(const QString &density, int shorterSide);

private:
    QString m_density;
    int m_shorterSide = -1;
};

// Half the stage wide in landscape, else 75% on "LOW" and 65% otherwise; as
// tall as its layout needs, at most the stage.
void fitToStage(QWidget *dialog, const QSize &stageSize, const QString &density);

// The head band: its text centred and broken over as many lines as the
// dialog's width needs, so a title is never cut.
QLabel *makeHead(QWidget *parent);

} // namespace DialogLook
