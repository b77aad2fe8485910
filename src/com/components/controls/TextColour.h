#pragma once

#include <QColor>

class QWidget;

// A widget's text colour. Where no style sheet reaches the widget it is set
// through its palette: a sheet of the widget's own would send it through the
// style-sheet machinery, several times the cost of a plain label's polish.
// Once a sheet above reaches it (its polish would give the widget a new
// palette), the widget gets the colour as a sheet of its own.
namespace TextColour {

// Once for a widget.
void keep(QWidget *widget, const QColor &colour);

} // namespace TextColour
