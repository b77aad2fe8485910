#pragma once

#include <QImage>
#include <QPixmap>

class QLabel;
class QPushButton;
class QWidget;

// Small parts the full-screen list pop-ups (share, add participants) build
// their headers from.
namespace ListPopupParts {

// A label that shows its text as typed, never as markup.
QLabel *plainLabel(const char *name, QWidget *parent);
// A highlight under a button's picture while a finger is down on it; it goes
// when the finger lifts or slides off.
QWidget *pressedHighlight(QPushButton *button, const char *name);
// The picture scaled down to the height, never up.
QPixmap fitted(const QImage &image, int height);

} // namespace ListPopupParts
