#pragma once

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>

// The marks on the ends of a row that scrolls sideways (ScrollEdgeHint).
struct EdgeMarks
{
    explicit EdgeMarks(const QAbstractScrollArea *row)
        : left(row->findChild<QWidget *>(QStringLiteral("scrollHintLeft")))
        , right(row->findChild<QWidget *>(QStringLiteral("scrollHintRight")))
    {
    }

    QWidget *left;
    QWidget *right;
};

// As a user sees them: a row that fits shows neither mark; a row whose end
// is cut shows the right one over the viewport's right end and no left one,
// and once scrolled to its end (where it is left) the left one only.
inline void expectEndMarks(QAbstractScrollArea *row, bool cut)
{
    const EdgeMarks marks(row);
    ASSERT_TRUE(marks.left && marks.right);
    EXPECT_FALSE(marks.left->isVisible());
    EXPECT_EQ(marks.right->isVisible(), cut);
    if (!cut)
        return;
    const QRect viewport = row->viewport()->geometry();
    EXPECT_EQ(marks.right->geometry().right(), viewport.right());
    EXPECT_EQ(marks.right->height(), viewport.height());
    row->horizontalScrollBar()->setValue(row->horizontalScrollBar()->maximum());
    EXPECT_FALSE(marks.right->isVisible());
    EXPECT_TRUE(marks.left->isVisible());
}
