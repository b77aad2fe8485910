/*
 * Lays out a grid of to-do rows at a wide and a narrow width and replaces its list, reading back
 * cell sizes, records and the lifetime of the old rows.
 */
#include "com/components/renderers/noteItems/TodoItemGrid.h"

#include "com/components/popups/TodoSuggestions.h"
#include "com/components/renderers/noteItems/TodoListOptionRenderer.h"
#include "com/model/AppModel.h"
#include "ui/Stage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// Each title gets a record of its own, so sameRecord() can tell the rows apart.
QVariantList entries(const QStringList &titles)
{
    QVariantList out;
    for (const QString &title : titles) {
        ToDoListItem item;
        item.ItemTitle = title;
        item.ItemType = "Deals";
        out << TodoSuggestions::itemRow(item).toVariant();
    }
    return out;
}

TEST(TodoItemGridTest, RowsFillEqualCellsAcrossTheWidthAndAreMadeAnewForEveryList)
{
    Stage stage(DeviceProfile::byName("phone-high"));
    stage.show();
    auto *grid = new TodoItemGrid(&stage);
    grid->setGeometry(0, 0, 1000, 400);
    grid->show();
    EXPECT_FALSE(grid->hasData());

    const QVariantList items = entries({ "Tea", "Sofa", "A longer item text", "Gas", "Cake" });
    grid->setItems(items);
    ASSERT_EQ(grid->rows().size(), 5);
    EXPECT_GE(grid->columnCount(), 2) << "short rows share a line";
    const QSize cell = grid->rows().first()->size();
    int lineWidth = 0;
    for (int i = 0; i < grid->rows().size(); ++i) {
        EXPECT_EQ(grid->rows()[i]->size(), cell);
        EXPECT_TRUE(grid->rows()[i]->item().sameRecord(ItemRow::of(items[i])));
        // Adds up the cells of the first line only. Fewer than six pixels per column may stay
        // unused: with three columns the sum must exceed the viewport width less 18.
        if (i < grid->columnCount())
            lineWidth += cell.width();
    }
    EXPECT_GT(lineWidth, grid->viewport()->width() - 6 * grid->columnCount())
        << "cells fill the width";

    // A narrow list puts one row on a line.
    grid->setGeometry(0, 0, 200, 400);
    EXPECT_EQ(grid->columnCount(), 1);

    // The pointer turns null when the row is destroyed, so it can be tested after the list is
    // replaced.
    QPointer<TodoListOptionRenderer> old = grid->rows().first();
    grid->setItems(QVariantList());
    // An empty list still counts as data; hasData() was false only before the first setItems().
    EXPECT_TRUE(grid->hasData());
    EXPECT_TRUE(grid->rows().isEmpty());
    // Delivers pending deleteLater() requests, without which the old row could still exist here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull()) << "the rows of the earlier list are gone";
}

} // namespace
