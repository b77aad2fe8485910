/*
 * Checks how a large list of widgets is disposed of in batches, one per turn of the event loop, so
 * that no single turn has to delete every row. Meanwhile the list waits hidden under a keeper
 * widget that owns it; without a keeper it is deleted at once.
 */
#include "ui/WidgetDisposal.h"

#include "events/EventDispatcher.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

constexpr int WaitMs = 2000;

// A shown keeper holding a list of rows, as a screen holds its list.
class WidgetDisposalTest : public testing::Test
{
protected:
    void SetUp() override
    {
        keeper = new QWidget;
        list = new QWidget(keeper);
        for (int i = 0; i < Rows; ++i)
            rows << new QWidget(list);
        keeper->show();
    }
    // Does nothing when the test has already deleted the keeper, since the pointer is null by
    // then.
    void TearDown() override { delete keeper.data(); }

    int alive() const
    {
        int n = 0;
        for (const QPointer<QWidget> &row : rows)
            n += row ? 1 : 0;
        return n;
    }

    // Two and a half batches of 100: the rows go as 100, 100 and 50, hence at least three turns.
    static constexpr int Rows = 250;
    QPointer<QWidget> keeper;
    QPointer<QWidget> list;
    QList<QPointer<QWidget>> rows;
};

TEST_F(WidgetDisposalTest, RowsGoABatchPerTurnWhileTheListWaitsHiddenUnderItsKeeper)
{
    QWidget other;
    // Moved elsewhere first, so that finding it under the keeper afterwards is the doing of the
    // call.
    list->setParent(&other);
    WidgetDisposal::inTurns(list, keeper, 100);

    ASSERT_TRUE(list);
    EXPECT_EQ(list->parentWidget(), keeper.data());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(alive(), Rows) << "nothing goes in the turn that hands the list on";
    int turns = 0;
    // The turn limit ends the loop if nothing is ever deleted.
    while (list && turns < 50) {
        const int before = alive();
        QCoreApplication::processEvents();
        EXPECT_LE(before - alive(), 100) << "turn " << turns;
        ++turns;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.isNull(); }, WaitMs));
    EXPECT_EQ(alive(), 0);
    EXPECT_GE(turns, 3);
}

TEST_F(WidgetDisposalTest, AKeeperThatGoesFirstTakesTheRestAlong)
{
    WidgetDisposal::inTurns(list, keeper, 100);
    // One turn takes at most 100 rows, so at least 150 are left for the keeper to take along.
    QCoreApplication::processEvents();
    delete keeper.data();
    EXPECT_TRUE(list.isNull());
    EXPECT_EQ(alive(), 0);
}

TEST_F(WidgetDisposalTest, WithoutAKeeperTheListGoesAtOnce)
{
    list->setParent(nullptr);
    WidgetDisposal::inTurns(list, nullptr);
    EXPECT_TRUE(list.isNull());
    EXPECT_EQ(alive(), 0);
}

TEST_F(WidgetDisposalTest, AWaitingRowHearsNoEvent)
{
    EventDispatcher<TextEvent> bus;
    int heard = 0;
    // The owner is a row inside the list, not the list itself, and the event is sent before any
    // turn has run, while the row still exists.
    bus.addEventListener("ping", rows.first().data(), [&](const TextEvent &) { ++heard; });
    WidgetDisposal::inTurns(list, keeper);
    bus.dispatchEvent(TextEvent("ping"));
    EXPECT_EQ(heard, 0);
}

} // namespace
