#pragma once

#include "com/components/renderers/NoteTileRenderer.h"
#include "com/components/renderers/TagScrollRenderer.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>

// For lists that make their rows and cards as the user scrolls near an end.

// Lets a list go on making rows of its own accord, as the event loop turns.
inline void turnLoop()
{
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
}

// Holds the bar at its end until `done`; false when it never was.
template <typename Done> bool scrollUntil(QScrollBar *bar, Done done)
{
    for (int i = 0; i < 2000 && !done(); ++i) {
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
    }
    return done();
}

// The sideways bar of a month row's strip of cards.
inline QScrollBar *stripBar(TagScrollRenderer &group)
{
    return group.findChild<QScrollArea *>()->horizontalScrollBar();
}

// The titles of a month row's note cards, in strip order.
inline QStringList cardTitles(const TagScrollRenderer &group)
{
    QStringList out;
    for (ListItemRenderer *card : group.cards())
        if (auto *tile = qobject_cast<NoteTileRenderer *>(card))
            out << tile->titleText();
    return out;
}
