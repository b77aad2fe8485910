#pragma once

#include <QFont>
#include <QSize>
#include <QString>

// Sizes at which a text reads whole in the room it is given.
namespace TextFit {

// The largest pixel size, from the font's own down to `least`, at which the
// text broken over lines at the room's width is no taller than the room;
// `least` when none is.
int wrappedPixelSize(const QString &text, QFont font, const QSize &room, int least);

} // namespace TextFit
