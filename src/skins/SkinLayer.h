#pragma once

#include <QRect>
#include <functional>

class QPainter;

// Draws what `paint` draws as one layer at `opacity`, so a skin dimmed as a
// whole dims like one picture: its overlapping parts do not show through
// each other. At full opacity it paints straight onto the painter.
void paintAsLayer(QPainter &painter, const QRect &bounds, qreal opacity,
    const std::function<void(QPainter &)> &paint);
