#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <gtest/gtest.h>

// Whether a label shows its whole text inside its own box, as a user reads
// it: each line within its width and, where it wraps, every line within
// its height. Widgets that paint their own elided text are not asked here.
inline testing::AssertionResult readsWhole(const QLabel *label)
{
    const QRect room = label->contentsRect();
    const QFontMetrics metrics(label->font());
    const QString text = label->text();
    // Its widest line and all its lines, broken where it wraps.
    const QRect need = metrics.boundingRect(
        QRect(0, 0, room.width(), 1 << 20), label->wordWrap() ? Qt::TextWordWrap : 0, text);
    if (!label->isVisible())
        return testing::AssertionFailure() << '"' << qPrintable(text) << "\" is not shown";
    // As the layout check: a line's box is a pixel higher than its ink.
    if (need.width() <= room.width() && need.height() <= room.height() + 1)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
        << '"' << qPrintable(text) << "\" needs " << need.width() << 'x' << need.height()
        << " px, has " << room.width() << 'x' << room.height();
}
