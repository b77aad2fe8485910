#pragma once

#include <QObject>
#include <QScrollBar>

// Lists that make their rows a few at a time grow as the user nears the
// end: grow() runs whenever the bar is within a page of its end, as it
// moves and once its range has changed (queued, so the layout that changed
// it has settled).
template <typename Grow> void growNearScrollEnd(QScrollBar *bar, QObject *context, Grow grow)
{
    auto nearEnd = [bar, grow] {
        if (bar->value() >= bar->maximum() - bar->pageStep())
            grow();
    };
    QObject::connect(bar, &QScrollBar::valueChanged, context, nearEnd);
    QObject::connect(bar, &QScrollBar::rangeChanged, context, nearEnd, Qt::QueuedConnection);
}
