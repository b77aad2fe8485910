#pragma once

#include "bitmap/PictureFormat.h"
#include "com/views/CoachOverlay.h"

#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QLineF>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <QtMath>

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

// What a person reading the hints would find tangled: a caption over
// another, an arrow drawn through another mark's caption, or either over
// what the packaged picture draws itself. Each clash names the captions by
// their first lines.
inline QStringList coachClashes(const CoachOverlay *coach)
{
    QStringList clashes;
    const QList<CoachOverlay::Mark> &marks = coach->hints().marks;
    const auto name = [&](int i) { return marks.at(i).caption.value(0); };
    const auto crosses = [](const QLineF &line, const QRectF &box) {
        if (box.contains(line.p1()) || box.contains(line.p2()))
            return true;
        const QLineF edges[] { { box.topLeft(), box.topRight() },
            { box.topRight(), box.bottomRight() }, { box.bottomRight(), box.bottomLeft() },
            { box.bottomLeft(), box.topLeft() } };
        for (const QLineF &edge : edges)
            if (line.intersects(edge, nullptr) == QLineF::BoundedIntersection)
                return true;
        return false;
    };
    // The arrows' pen is a few pixels wide; a stroke that grazes a letter
    // counts.
    const qreal pen = qMax<qreal>(3, 5.0 * qMin(coach->width(), coach->height()) / 720);
    for (int i = 0; i < marks.size(); ++i) {
        if (coach->ringOf(i).isNull())
            continue;
        const QLineF arrow = coach->arrowOf(i);
        for (int j = 0; j < marks.size(); ++j) {
            if (j == i || coach->ringOf(j).isNull())
                continue;
            const QRectF caption = QRectF(coach->captionOf(j)).adjusted(-pen, -pen, pen, pen);
            if (j > i && caption.intersects(QRectF(coach->captionOf(i))))
                clashes << QStringLiteral("caption '%1' over '%2'").arg(name(i), name(j));
            if (!arrow.isNull() && crosses(arrow, caption))
                clashes << QStringLiteral("arrow of '%1' through '%2'").arg(name(i), name(j));
        }
    }
    // The packaged picture as the layer stretches it over the screen: its own
    // drawings (texts, arrows) are its bright, opaque pixels.
    // Read as the layer reads it, which wakes no other image plugin.
    QImageReader reader(coach->picture());
    PictureFormat::choose(reader);
    reader.setScaledSize(coach->size());
    const QImage picture = reader.read().convertToFormat(QImage::Format_ARGB32);
    const auto drawn = [&](int x, int y) {
        if (!picture.valid(x, y))
            return false;
        const QColor c = picture.pixelColor(x, y);
        return c.alpha() > 128 && c.lightness() > 200;
    };
    const int reach = qCeil(pen);
    for (int i = 0; i < marks.size(); ++i) {
        if (coach->ringOf(i).isNull())
            continue;
        const QRect caption = coach->captionOf(i).adjusted(-reach, -reach, reach, reach);
        bool overDrawing = false;
        for (int y = caption.top(); y <= caption.bottom() && !overDrawing; ++y)
            for (int x = caption.left(); x <= caption.right() && !overDrawing; ++x)
                overDrawing = drawn(x, y);
        if (overDrawing)
            clashes << QStringLiteral("caption '%1' over the picture").arg(name(i));
        const QLineF arrow = coach->arrowOf(i);
        bool throughDrawing = false;
        for (int step = 0; step <= int(arrow.length()) && !throughDrawing; ++step) {
            const QPoint at = arrow.pointAt(step / qMax<qreal>(1, arrow.length())).toPoint();
            for (int dy = -reach; dy <= reach && !throughDrawing; ++dy)
                for (int dx = -reach; dx <= reach && !throughDrawing; ++dx)
                    throughDrawing = drawn(at.x() + dx, at.y() + dy);
        }
        if (throughDrawing)
            clashes << QStringLiteral("arrow of '%1' through the picture").arg(name(i));
    }
    return clashes;
}
