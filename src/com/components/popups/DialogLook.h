#pragma once

#include <QLabel>
#include <QList>
#include <QSize>
#include <QString>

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
