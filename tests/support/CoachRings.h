#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

// Whether the hints drawn over a screen put a ring round `control`, as a
// person sees it: on the control's middle row a white line runs through both
// of the control's side margins, where the control draws only its ground
// (its picture keeps to the middle).
inline bool ringDrawnRound(QWidget *overlay, const QWidget *control)
{
    const QWidget *screen = overlay->parentWidget();
    if (!screen || !control || !control->isVisibleTo(screen))
        return false;
    const QRect r(control->mapTo(screen, QPoint(0, 0)) - overlay->pos(), control->size());
    const QImage drawn = overlay->grab().toImage();
    const int y = r.center().y();
    const auto whiteIn = [&](int from, int to) {
        for (int x = qMax(0, from); x <= qMin(drawn.width() - 1, to); ++x)
            if (drawn.pixelColor(x, y).lightness() > 200)
                return true;
        return false;
    };
    const int margin = qMax(3, r.width() / 7);
    return whiteIn(r.left(), r.left() + margin) && whiteIn(r.right() - margin, r.right());
}
