#pragma once

#include <QObject>
#include <QScrollArea>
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

// Rows that leave the view unfilled change no range, so nothing above sees
// them: called after rows were added, grow() runs on the next turn while the
// area's content reaches no further than its view along `along`.
template <typename Grow>
void growWhileUnfilled(QScrollArea *area, Qt::Orientation along, QObject *context, Grow grow)
{
    QMetaObject::invokeMethod(
        context,
        [area, along, grow] {
            const QWidget *content = area->widget();
            if (!content)
                return;
            const QSize made = content->sizeHint();
            const QSize view = area->viewport()->size();
            if (along == Qt::Vertical ? made.height() <= view.height()
                                      : made.width() <= view.width())
                grow();
        },
        Qt::QueuedConnection);
}
