#pragma once

#include <QImage>
#include <QLatin1StringView>

class QSvgRenderer;

// The packaged drawings (":/icons/<file>") made into pictures: the
// catalogues' pictures and the few that the model and the controls draw
// themselves.
namespace IconDrawing {

// A drawing of ":/icons/" rendered at that width (height 0: keep its
// proportions); null when the file is missing or unreadable.
QImage render(QLatin1StringView file, int width, int height = 0);
// The same for a drawing already parsed, so its sizes share one parse.
QImage renderAt(QSvgRenderer &drawing, int width, int height = 0);

} // namespace IconDrawing
