#pragma once

// A button's tap area at "LOW": at least the smallest target a finger hits on
// each side, and a tap in it away from the drawn text or picture is the
// button's.

#include "com/model/ReadableSize.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace FingerTarget {

// Where a button centred on its text or picture draws them, from the height
// its text lines or picture take.
inline QRect drawnContent(const QAbstractButton *button)
{
    const int textHeight = button->text().isEmpty() ? 0 : button->fontMetrics().height();
    const int content = qMax(textHeight, button->icon().isNull() ? 0 : button->iconSize().height());
    QRect drawn(0, 0, button->width(), content);
    drawn.moveCenter(button->rect().center());
    return drawn;
}

// A point inside the button, just below its top edge: off its drawn text or
// picture once the button has grown round them.
inline QPoint offTheContent(const QAbstractButton *button)
{
    return { button->width() / 2, 1 };
}

inline testing::AssertionResult isAFingersTarget(const QAbstractButton *button)
{
    if (!button)
        return testing::AssertionFailure() << "no button";
    const int least = ReadableSize::LOW_TARGET_PX;
    if (button->width() >= least && button->height() >= least)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << qPrintable(button->objectName()) << " \""
                                       << qPrintable(button->text()) << "\" is "
                                       << button->width() << "x" << button->height()
                                       << ", at least " << least << " wanted";
}

// Taps the button away from its drawn text or picture; the times it acted.
inline int clicksOffTheContent(QAbstractButton *button)
{
    const QPoint at = offTheContent(button);
    EXPECT_FALSE(drawnContent(button).contains(at))
        << qPrintable(button->objectName()) << ": the tap would land on the text";
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
    return int(clicks.count());
}

} // namespace FingerTarget
