/*
 * Drives a month strip through its scroll bar and checks when its pager asks for more rows and
 * where the answer ends up. Scrolling to the end calls the reader, which the main fixture merely
 * records; the test then plays the store by filling Moredata, dispatching LOAD_MORE and clearing
 * loadingData. The two loading flags and the month list live in the one AppModel shared by the
 * tests, so the main fixture's setup resets them. Later tests swap in the real notes reader, or
 * tag rows with a probe to learn which thread frees them.
 */
#include "com/components/renderers/MonthRowPager.h"

#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/DataModel/NewNotesDAO.h"
#include "support/FreedOnProbe.h"
#include "support/MainDbFixture.h"
#include "ui/ListItemRenderer.h"
#include "ui/ListRenderer.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

AppModel &model()
{
    return AppModel::getInstance();
}

// A tile showing its row's id.
class IdTile : public ListItemRenderer
{
public:
    explicit IdTile(QWidget *parent)
        : ListItemRenderer(parent)
        , m_label(new QLabel(this))
    {
        (new QVBoxLayout(this))->addWidget(m_label);
    }
    void setData(const QVariant &data) override
    {
        m_label->setText(data.toMap().value(QStringLiteral("UNoteID")).toString());
    }

private:
    QLabel *m_label;
};

// Both ends are inclusive, and each row carries the same Count, the total its month claims to
// have. So rows("m", 1, 8, 20) gives m1 to m8 of a month of 20, which leaves 12 still to be paged
// in.
QVariantList rows(const QString &prefix, int from, int to, int count)
{
    QVariantList out;
    for (int i = from; i <= to; ++i) {
        out << QVariantMap { { "UNoteID", QStringLiteral("%1%2").arg(prefix).arg(i) },
            { "Count", count } };
    }
    return out;
}

QVariantMap monthRecord(const QString &month, const QString &year, const QVariantList &data)
{
    return { { "Month", month }, { "Year", year }, { "Data", data } };
}

QStringList ids(const QVariantList &list)
{
    QStringList out;
    for (const QVariant &r : list)
        out << r.toMap().value("UNoteID").toString();
    return out;
}

// One month row as a browse screen shows it: a strip of tiles, three in view.
struct MonthRow
{
    explicit MonthRow(MonthRowPager::PageReader reader)
    {
        // A width of 300 with tiles of 100 puts three in view, so a month of 8 rows overflows and
        // has an end to scroll to, while one of 2 rows does not.
        strip.resize(300, 80);
        strip.setItemExtent(100);
        strip.setItemRenderer([](QWidget *parent) { return new IdTile(parent); });
        pager = MonthRowPager::install(&strip, std::move(reader));
        strip.show();
    }

    void scrollToEnd() { strip.scrollBar()->setValue(strip.scrollBar()->maximum()); }
    // A scroll bar signals only a change of value. Once it rests at its maximum, setting the
    // maximum again does nothing, so a second arrival at the end needs the trip to 0 first.
    void scrollBackAndToEnd()
    {
        strip.scrollBar()->setValue(0);
        scrollToEnd();
    }
    // The tile ids a user sees, left to right.
    QStringList shown() const
    {
        QStringList out;
        for (ListItemRenderer *tile : strip.visibleRenderers())
            out << tile->findChild<QLabel *>()->text();
        return out;
    }

    ListRenderer strip { Qt::Horizontal };
    // Not deleted here: the pager is installed on the strip, and tests reach it through this
    // pointer while the row lives.
    MonthRowPager *pager = nullptr;
};

struct ReaderCall
{
    QString month;
    int offset;
    bool operator==(const ReaderCall &) const = default;
    friend void PrintTo(const ReaderCall &c, std::ostream *os)
    {
        *os << c.month.toStdString() << "@" << c.offset;
    }
};

// The data store's side, played by the test: calls are recorded and
// answered later, in the order the readers of the data store use.
class MonthRowPagerTest : public testing::Test
{
protected:
    // Both months start incomplete, March with 8 of 20 rows and February with 8 of 9, so either
    // may ask for a page. The flags are cleared because a test that ends with a request unanswered
    // leaves them set in the shared model.
    void SetUp() override
    {
        model().loadingData = false;
        model().loadingMoreData = false;
        model().acMonthWiseData = QVariantList {
            monthRecord("03", "2024", rows("m", 1, 8, 20)),
            monthRecord("02", "2024", rows("f", 1, 8, 9)),
        };
    }

    MonthRowPager::PageReader reader()
    {
        // Recording the call answers nothing, so a request stays pending until the test calls
        // answer() or answerNothing(). The lambda captures the fixture, which outlives the rows
        // because they are locals of the test body.
        return [this](const QString &month, int offset) { calls << ReaderCall { month, offset }; };
    }

    std::unique_ptr<MonthRow> rowFor(int index)
    {
        auto row = std::make_unique<MonthRow>(reader());
        row->pager->setRecord(model().acMonthWiseData.at(index));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&row->strip));
        return row;
    }

    static void answer(const QVariantList &page)
    {
        // The page has to be in Moredata before the event goes out, as the event itself carries no
        // rows. loadingData is cleared last, so it is still set while listeners handle LOAD_MORE.
        model().Moredata = page;
        model().dispatchEvent(AppModelEvent::LOAD_MORE);
        model().loadingData = false;
    }
    // A failed read sends no LOAD_MORE; the fall of loadingData is the one sign that the request
    // is over.
    static void answerNothing() { model().loadingData = false; }

    static QStringList recordIds(int index)
    {
        return ids(model().acMonthWiseData.at(index).toMap().value("Data").toList());
    }

    QList<ReaderCall> calls;
};

TEST_F(MonthRowPagerTest, AsksForItsMonthFromTheRowsHeldAndAppendsTheAnswer)
{
    auto march = rowFor(0);
    march->scrollToEnd();
    // The month key is year first, "2024-03", and the offset is the number of rows already held,
    // 8.
    ASSERT_EQ(calls, QList<ReaderCall>({ { "2024-03", 8 } }));
    EXPECT_TRUE(model().loadingData);
    EXPECT_TRUE(model().loadingMoreData);

    answer(rows("m", 9, 16, 20));
    EXPECT_FALSE(model().loadingData);
    EXPECT_FALSE(model().loadingMoreData);
    EXPECT_EQ(march->pager->rows().size(), 16);
    EXPECT_EQ(recordIds(0), ids(rows("m", 1, 16, 20))) << "the screen's list has the page";
    EXPECT_EQ(recordIds(1), ids(rows("f", 1, 8, 9)));
    march->scrollToEnd();
    EXPECT_EQ(march->shown(), QStringList({ "m14", "m15", "m16" }));
    // With 16 of 20 rows held, reaching the new end asks again, now from offset 16.
    EXPECT_EQ(calls.last(), (ReaderCall { "2024-03", 16 }));
}

// A month paged far holds tens of thousands of rows: a page appended to the
// screen's record must not copy them, and a holder of the list from before
// keeps the rows it had.
TEST_F(MonthRowPagerTest, APageGrowsTheScreensRecordInPlaceAndAnEarlierCopyKeepsItsRows)
{
    {
        QVariantList held = rows("m", 1, 8, 40);
        // Room for 64 lets two pages of 8 be appended without reallocating. Without it the buffer
        // could move for lack of capacity, and the pointer check below would fail even though no
        // shared copy was made.
        held.reserve(64);
        model().acMonthWiseData = QVariantList { monthRecord("03", "2024", held) };
    }
    // toMap() and toList() hand out implicitly shared copies, so constData() yields the address of
    // the buffer the model itself holds. The pointer is compared but not dereferenced.
    const auto storage
        = [] { return model().acMonthWiseData.at(0).toMap().value("Data").toList().constData(); };
    auto march = rowFor(0);
    const QVariant *before = storage();
    march->scrollToEnd();
    answer(rows("m", 9, 16, 40));
    ASSERT_EQ(recordIds(0), ids(rows("m", 1, 16, 40)));
    EXPECT_EQ(storage(), before) << "the rows held were copied";
    // The strip and the record share the page's rows.
    const QVariantList record = model().acMonthWiseData.at(0).toMap().value("Data").toList();
    for (int i = 8; i < 16; ++i)
        EXPECT_TRUE(ItemRow::of(record.at(i)).sameRecord(ItemRow::of(march->pager->rows().at(i))))
            << i;

    // This second reference to the list forces the next append to detach: the model's record grows
    // to 24 rows while this copy stays at 16.
    const QVariantList earlier = model().acMonthWiseData.items();
    march->scrollToEnd();
    answer(rows("m", 17, 24, 40));
    EXPECT_EQ(recordIds(0), ids(rows("m", 1, 24, 40)));
    EXPECT_EQ(ids(earlier.at(0).toMap().value("Data").toList()), ids(rows("m", 1, 16, 40)));
    EXPECT_EQ(march->pager->rows().size(), 24);
}

TEST_F(MonthRowPagerTest, ASlowPageIsAskedForOnceHoweverOftenTheRowIsScrolled)
{
    auto march = rowFor(0);
    // The first arrival at the end sends the request; the other five find it still pending, since
    // nothing answers here.
    for (int i = 0; i < 6; ++i)
        march->scrollBackAndToEnd();
    EXPECT_EQ(calls.size(), 1);
}

TEST_F(MonthRowPagerTest, AFailedPageAppendsNothingAndTheRowMayAskAgain)
{
    auto march = rowFor(0);
    march->scrollToEnd();
    answerNothing(); // the reader toasts its error and clears loadingData
    EXPECT_FALSE(model().loadingMoreData);
    EXPECT_EQ(march->pager->rows().size(), 8);
    EXPECT_EQ(recordIds(0).size(), 8);
    march->scrollBackAndToEnd();
    EXPECT_EQ(calls, QList<ReaderCall>({ { "2024-03", 8 }, { "2024-03", 8 } }));
}

TEST_F(MonthRowPagerTest, WhileOneRowWaitsNoOtherRowAsks)
{
    auto march = rowFor(0);
    auto feb = rowFor(1);
    march->scrollToEnd();
    feb->scrollToEnd();
    ASSERT_EQ(calls.size(), 1);

    answer(rows("m", 9, 16, 20));
    EXPECT_EQ(feb->pager->rows().size(), 8) << "only the row that asked takes the page";
    // February already stood at its end when its first attempt was turned down, so it has to leave
    // and return before it can ask.
    feb->scrollBackAndToEnd();
    EXPECT_EQ(calls.last(), (ReaderCall { "2024-02", 8 }));
}

TEST_F(MonthRowPagerTest, ALoadMoreNoRowAskedForIsDropped)
{
    auto march = rowFor(0);
    // Nobody scrolled, so no request is pending and these three rows have no taker, even though a
    // March row is listening.
    answer(rows("x", 1, 3, 20));
    EXPECT_EQ(march->pager->rows().size(), 8);
    EXPECT_EQ(recordIds(0).size(), 8);
}

TEST_F(MonthRowPagerTest, APageForAMonthListReplacedMeanwhileIsDropped)
{
    auto march = rowFor(0);
    march->scrollToEnd();
    // The new list has the same month and equal rows, so comparing contents would not reveal the
    // change. The replacement itself must end the wait: loadingMoreData falls at once, while
    // loadingData stays up until the reader finishes.
    model().acMonthWiseData = QVariantList { monthRecord("03", "2024", rows("m", 1, 8, 20)) };
    EXPECT_FALSE(model().loadingMoreData);
    EXPECT_TRUE(model().loadingData) << "the reader still owns its flag";

    answer(rows("m", 9, 16, 20));
    EXPECT_EQ(march->pager->rows().size(), 8);
    EXPECT_EQ(recordIds(0).size(), 8);
}

TEST_F(MonthRowPagerTest, ARowGivenAnotherMonthWhileWaitingTakesNoPage)
{
    auto row = rowFor(0);
    row->scrollToEnd();
    // The late March page must reach neither the February rows now shown nor the March record in
    // the model.
    row->pager->setRecord(model().acMonthWiseData.at(1));
    answer(rows("m", 9, 16, 20));
    EXPECT_EQ(ids(row->pager->rows()), ids(rows("f", 1, 8, 9)));
    EXPECT_EQ(recordIds(0).size(), 8);
}

TEST_F(MonthRowPagerTest, ARowGoneWhileWaitingLeavesPagingFree)
{
    auto march = rowFor(0);
    march->scrollToEnd();
    // Destroying the waiting row has to release loadingMoreData, or the other rows would stay
    // blocked by a request nobody will collect.
    march.reset();
    EXPECT_FALSE(model().loadingMoreData);
    answer(rows("m", 9, 16, 20));
    EXPECT_EQ(recordIds(0).size(), 8);
}

TEST_F(MonthRowPagerTest, ACompleteMonthNeverAsks)
{
    // Count equals the 8 rows held. The tiles still overflow the strip, so the end is reached, and
    // it is the count that stops the request.
    model().acMonthWiseData.replace(0, monthRecord("03", "2024", rows("m", 1, 8, 8)));
    auto march = rowFor(0);
    for (int i = 0; i < 3; ++i)
        march->scrollBackAndToEnd();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(model().loadingData);
}

TEST_F(MonthRowPagerTest, AStripWhoseTilesAllFitNeverAsks)
{
    // Two tiles take 200 of 300, so the scroll range is empty and no arrival at an end occurs,
    // although 18 rows are missing.
    model().acMonthWiseData.replace(0, monthRecord("03", "2024", rows("m", 1, 2, 20)));
    auto march = rowFor(0);
    march->scrollToEnd();
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(MonthRowPagerTest, ARecordWithoutRowsShowsNoTiles)
{
    auto row = rowFor(0);
    row->pager->setRecord(QVariantMap { { "Month", "01" }, { "Year", "2024" } });
    EXPECT_TRUE(row->shown().isEmpty());
    row->pager->setRecord(QVariant());
    EXPECT_TRUE(row->pager->month().isEmpty());
}

// With the real paged reader of the notes: the page comes from the database.
class MonthRowPagerWithNotes : public MainDbFixture
{
protected:
    void SetUp() override
    {
        MainDbFixture::SetUp();
        // Hides the notes the base fixture brought, so the ten added below are the whole result
        // and form a single month.
        exec("UPDATE Notes SET isDeleted = 1");
        for (int i = 1; i <= 10; ++i)
            addNote(QString("n%1").arg(i, 2, 10, QChar('0')),
                QString("2025-06-%1 10:00:00.000").arg(i, 2, 10, QChar('0')));
    }
};

TEST_F(MonthRowPagerWithNotes, ScrollingToTheEndBringsTheRestOfTheMonth)
{
    NewNotesDAO().getMonths();
    const auto months = waitFor("GET_ALL_NOTES");
    ASSERT_TRUE(months.has_value());
    model().acMonthWiseData = months->data.resultArr;
    ASSERT_EQ(model().acMonthWiseData.size(), 1);

    MonthRow june(
        [](const QString &month, int offset) { NewNotesDAO().getAllNotes(month, offset); });
    june.pager->setRecord(model().acMonthWiseData.at(0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&june.strip));
    // The first read brings 8 of the ten notes; the page fetched by scrolling adds the other 2.
    // Newest come first, so the strip ends with n03, n02, n01.
    ASSERT_EQ(june.pager->rows().size(), 8);
    june.scrollToEnd();
    ASSERT_TRUE(QTest::qWaitFor([] { return !model().loadingData; }, kWaitMs));
    EXPECT_EQ(june.pager->rows().size(), 10);
    june.scrollToEnd();
    EXPECT_EQ(june.shown(), QStringList({ "n03", "n02", "n01" }));
    EXPECT_FALSE(model().loadingMoreData);
    june.scrollBackAndToEnd();
    EXPECT_FALSE(model().loadingData) << "a complete month asks no more";
}

struct LettingGo
{
    const char *name;
    // Takes the owning pointer by reference so that a case can either destroy the row or keep it
    // and change its record.
    std::function<void(std::unique_ptr<MonthRow> &)> letGo;
    friend void PrintTo(const LettingGo &c, std::ostream *os) { *os << c.name; }
};

class PagedMonthLetGo : public MonthRowPagerTest, public testing::WithParamInterface<LettingGo>
{
};

// A month paged far holds thousands of rows; freeing them on the UI thread
// froze the next screen.
TEST_P(PagedMonthLetGo, FreesItsRowsOffTheUiThread)
{
    // Atomic because the probe may be freed on another thread while this one polls. It is declared
    // outside the block so that it outlives the rows; the block drops the test's own references to
    // them.
    std::atomic<QThread *> freedOn { nullptr };
    {
        const QVariant probe = FreedOnProbe::marking(&freedOn);
        QVariantList paged = rows("m", 1, int(MonthRowPager::RELEASE_AWAY_FROM) + 50, 5000);
        for (QVariant &row : paged) {
            // toMap() returns a copy, so the tagged map has to be written back into the row.
            QVariantMap columns = row.toMap();
            columns.insert(QStringLiteral("Probe"), probe);
            row = columns;
        }
        model().acMonthWiseData = QVariantList { monthRecord("03", "2024", paged),
            monthRecord("02", "2024", rows("f", 1, 8, 9)) };
    }
    auto row = rowFor(0);
    const QVariant february = model().acMonthWiseData.at(1);
    // The screen's list lets go first; the row holds the last references.
    model().acMonthWiseData = QVariantList { february };
    // Still null although the model dropped March: the row alone keeps those rows alive, so the
    // step below is what frees them.
    ASSERT_EQ(freedOn.load(), nullptr);

    GetParam().letGo(row);
    QTRY_VERIFY_WITH_TIMEOUT(freedOn.load() != nullptr, 5000);
    EXPECT_NE(freedOn.load(), QThread::currentThread());
}

// A screen replacing its month list (all notes, a notebook, a place) lets
// a month paged far go off the UI thread, and a small one in place.
TEST_F(MonthRowPagerTest, AReplacedMonthListGoesOffTheUiThreadWhenPagedFar)
{
    // One size on each side of the threshold: above it the rows must be freed on another thread,
    // while 3 rows must go on the calling one.
    for (const int held : { int(MonthRowPager::RELEASE_AWAY_FROM) + 50, 3 }) {
        SCOPED_TRACE(held);
        std::atomic<QThread *> freedOn { nullptr };
        {
            const QVariant probe = FreedOnProbe::marking(&freedOn);
            QVariantList paged = rows("m", 1, held, 5000);
            for (QVariant &row : paged) {
                QVariantMap columns = row.toMap();
                columns.insert(QStringLiteral("Probe"), probe);
                row = columns;
            }
            model().acMonthWiseData = QVariantList { monthRecord("03", "2024", paged) };
        }
        const QVariantList next { monthRecord("02", "2024", rows("f", 1, 8, 9)) };
        MonthRowPager::replaceMonths(model().acMonthWiseData, next);
        EXPECT_EQ(model().acMonthWiseData.items(), next);
        QTRY_VERIFY_WITH_TIMEOUT(freedOn.load() != nullptr, 5000);
        if (held >= MonthRowPager::RELEASE_AWAY_FROM)
            EXPECT_NE(freedOn.load(), QThread::currentThread());
        else
            EXPECT_EQ(freedOn.load(), QThread::currentThread());
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PagedMonthLetGo,
    testing::Values(LettingGo { "RowGoes", [](std::unique_ptr<MonthRow> &row) { row.reset(); } },
        LettingGo { "RowGivenAnotherMonth",
            [](std::unique_ptr<MonthRow> &row) {
                // The test has already cut the model's list down to February, so index 0 is that
                // month and not the March the row holds.
                row->pager->setRecord(model().acMonthWiseData.at(0));
            } },
        LettingGo { "RowCleared",
            [](std::unique_ptr<MonthRow> &row) { row->pager->setRecord(QVariant()); } }),
    [](const testing::TestParamInfo<LettingGo> &info) { return std::string(info.param.name); });

} // namespace
