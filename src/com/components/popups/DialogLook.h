#pragma once

#include <QLabel>
#include <QString>

class QWidget;

// What the app's two-button dialogs share in their look: the sizes of their
// parts by density class, a one-line head that ends in "..." where the
// dialog is too narrow, and fonts set by pixel size.
namespace DialogLook {

struct Sizes
{
    int buttonRowHeight;
    int buttonFont;
    int dividerWeight;
    int messageFont;
    int headHeight; // 0: as tall as its text needs
    int headFont;
};

// The shorter side of the stage matters on "MEDIUM" and "LOW" only.
Sizes sizesFor(const QString &density, int shorterSide);

void setPixelFont(QWidget *widget, int px, bool bold = false);

class ElidedHeadLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace DialogLook
