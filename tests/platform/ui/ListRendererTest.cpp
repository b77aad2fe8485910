/*
 * Checks a recycling list widget in a real window, ten rows of 30 pixels over a thousand items:
 * which rows it shows, how few widgets it makes, how it follows its list and when it asks a pager
 * for more. The fixture counts the TextRow widgets made, and shown() reads back the texts in view.
 * HeldPager keeps the reply of each accepted request, so a test decides when a page arrives, fails
 * or comes too late. Results are read right after a change, so the widget has to follow without a
 * turn of the event loop.
 */
#include "ui/ListRenderer.h"

#include "ui/ListItemRenderer.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// A row as the screens draw one: a label with the item's text.
class TextRow : public ListItemRenderer
{
public:
    explicit TextRow(QWidget *parent)
        : ListItemRenderer(parent)
        , m_label(new QLabel(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_label);
    }
    void setData(const QVariant &data) override { m_label->setText(data.toString()); }

private:
    QLabel *m_label;
};

QStringList numbered(int from, int to)
{
    QStringList rows;
    for (int i = from; i <= to; ++i)
        rows << QStringLiteral("Row %1").arg(i);
    return rows;
}

QVariantList asVariants(const QStringList &texts)
{
    QVariantList out;
    for (const QString &t : texts)
        out << t;
    return out;
}

// A pager whose source holds `total` rows; it answers only when told.
class HeldPager : public ListPager
{
public:
    explicit HeldPager(int total)
        : total(total)
    {
    }
    bool hasMore(int held) const override { return total > held; }
    // A refusal leaves no trace in offsets, so the tests see accepted requests only. The two lists
    // grow together: replies[i] answers the request made at offsets[i].
    bool requestPage(int offset, const ListPageReply &reply) override
    {
        if (refuse)
            return false;
        offsets << offset;
        replies << reply;
        return true;
    }

    int total;
    bool refuse = false;
    QList<int> offsets;
    QList<ListPageReply> replies;
};

class ListRendererTest : public testing::Test
{
protected:
    static constexpr int kRow = 30;
    static constexpr int kViewRows = 10;

    void SetUp() override
    {
        window.resize(200, kRow * kViewRows);
        list = new ListRenderer(Qt::Vertical, &window);
        list->setGeometry(window.rect());
        list->setItemExtent(kRow);
        list->setOverscan(1);
        list->setItemRenderer([this](QWidget *parent) {
            ++made;
            return new TextRow(parent);
        });
        list->setList(&items);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The texts a user sees, top to bottom.
    QStringList shown() const
    {
        QList<QLabel *> labels;
        const QRect view = list->viewport()->rect();
        // The search can also return rows kept beyond the view or hidden for reuse, hence the two
        // conditions on each label.
        for (QLabel *label : list->viewport()->findChildren<QLabel *>()) {
            const QRect at(label->mapTo(list->viewport(), QPoint(0, 0)), label->size());
            if (label->isVisibleTo(list->viewport()) && at.intersects(view))
                labels << label;
        }
        std::sort(labels.begin(), labels.end(), [this](QLabel *a, QLabel *b) {
            return a->mapTo(list->viewport(), QPoint(0, 0)).y()
                < b->mapTo(list->viewport(), QPoint(0, 0)).y();
        });
        QStringList texts;
        for (QLabel *label : std::as_const(labels))
            texts << label->text();
        return texts;
    }

    QScrollBar *bar() const { return list->scrollBar(); }

    void wheel(int notches)
    {
        const QPointF at(50, 50);
        // Qt counts 120 units to a wheel notch, and a negative y delta scrolls towards the end, so
        // wheel(3) sends -360 in a single event.
        QWheelEvent event(at, list->viewport()->mapToGlobal(at), {}, QPoint(0, -120 * notches),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list->viewport(), &event);
    }

    // The user drags the bar to the end, a little back, and to the end again.
    void scrollToEndRepeatedly(int times)
    {
        // Setting the value a bar already has signals nothing, so the bar must leave the end to
        // reach it anew. With times at 5 the end is reached six times, the last after the loop.
        // The maximum is read afresh each time because an appended page raises it.
        for (int i = 0; i < times; ++i) {
            bar()->setValue(bar()->maximum());
            bar()->setValue(bar()->maximum() - kRow);
        }
        bar()->setValue(bar()->maximum());
    }

    HeldPager *usePager(int total)
    {
        // The list takes the pager over; the raw pointer returned is good only as long as the list
        // keeps it.
        auto pager = std::make_unique<HeldPager>(total);
        HeldPager *raw = pager.get();
        list->setPager(std::move(pager));
        return raw;
    }

    QWidget window;
    // Declared after window and so destroyed before it: at the end of a test the list widget, a
    // child of window, still lives when its items go.
    ObservableList<QString> items { numbered(0, 999) };
    ListRenderer *list = nullptr;
    int made = 0;
};

// --- Recycling ------------------------------------------------------------

TEST_F(ListRendererTest, KeepsAScreenfulOfWidgetsWhileScrollingThroughAThousandRows)
{
    EXPECT_EQ(shown(), numbered(0, 9));
    // Ten rows in view, a spare one at each end and one more for a view that starts inside a row:
    // 10 + 2 + 1 = 13 widgets.
    const int bound = kViewRows + 2 * list->overscan() + 1;
    // 7 shares no factor with the row height of 30, so the steps stop at every possible offset
    // inside a row, not just at row edges.
    for (int value = 0; value <= bar()->maximum(); value += 7) {
        bar()->setValue(value);
        ASSERT_LE(made, bound) << "at " << value;
    }
    bar()->setValue(bar()->maximum());
    EXPECT_EQ(shown(), numbered(990, 999));
    EXPECT_LE(made, bound);
}

TEST_F(ListRendererTest, RowsShowTheirItemsAfterScrolling)
{
    bar()->setValue(100 * kRow);
    EXPECT_EQ(shown(), numbered(100, 109));
    bar()->setValue(100 * kRow + kRow / 2); // half a row: eleven rows in part
    EXPECT_EQ(shown(), numbered(100, 110));
    bar()->setValue(3 * kRow);
    EXPECT_EQ(shown(), numbered(3, 12));
}

TEST_F(ListRendererTest, AWheelNotchMovesOneRow)
{
    wheel(1);
    EXPECT_EQ(shown(), numbered(1, 10));
    wheel(4);
    EXPECT_EQ(shown(), numbered(5, 14));
}

TEST_F(ListRendererTest, ATallerViewMakesTheRowsItNeedsOnly)
{
    window.resize(200, kRow * 20);
    list->setGeometry(window.rect());
    EXPECT_EQ(shown(), numbered(0, 19));
    // The count still includes the rows of the smaller view. Throwing those ten or more away and
    // making twenty new ones would come to at least 30, above the bound of 23.
    EXPECT_LE(made, 20 + 2 * list->overscan() + 1);
}

TEST_F(ListRendererTest, HorizontalTilesRecycleToo)
{
    ObservableList<QString> tiles { numbered(0, 99) };
    ListRenderer strip(Qt::Horizontal);
    int tilesMade = 0;
    strip.resize(300, 60);
    strip.setItemExtent(100);
    strip.setItemRenderer([&](QWidget *parent) {
        ++tilesMade;
        return new TextRow(parent);
    });
    strip.setList(&tiles);
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    strip.scrollBar()->setValue(strip.scrollBar()->maximum());
    QStringList texts;
    for (ListItemRenderer *tile : strip.visibleRenderers())
        texts << tile->findChild<QLabel *>()->text();
    EXPECT_EQ(texts, numbered(97, 99));
    EXPECT_LE(tilesMade, 3 + 2 + 1);
}

// Rows of their own heights stand one after another, keep their heights as
// items come and go, and the last one can be scrolled fully into view.
TEST_F(ListRendererTest, RowsOfUnequalHeightsStackAndFollowTheList)
{
    items = numbered(0, 4);
    // Four heights for five rows: the 0 and the missing fifth both fall back to the item extent of
    // 30, so the tops run 0, 10, 70, 100, 145.
    list->setItemExtents({ 10, 60, 0, 45 });
    auto tops = [this] {
        QList<QPair<int, int>> out; // top, height
        for (ListItemRenderer *row : list->visibleRenderers())
            out << qMakePair(row->y(), row->height());
        return out;
    };
    using Tops = QList<QPair<int, int>>;
    EXPECT_EQ(tops(), (Tops { { 0, 10 }, { 10, 60 }, { 70, kRow }, { 100, 45 }, { 145, kRow } }));
    // The inserted row has no height of its own and takes 30, while the heights behind it move
    // along with their items: Row 1 keeps its 60 and now starts at 40.
    items.insert(1, "new");
    EXPECT_EQ(shown(), QStringList({ "Row 0", "new", "Row 1", "Row 2", "Row 3", "Row 4" }));
    EXPECT_EQ(tops(),
        (Tops { { 0, 10 }, { 10, kRow }, { 40, 60 }, { 100, kRow }, { 130, 45 }, { 175, kRow } }));
    items.removeAt(0);
    EXPECT_EQ(tops().first(), qMakePair(0, kRow));

    items = numbered(0, 99);
    QList<int> tall(100, 3 * kRow);
    list->setItemExtents(tall);
    bar()->setValue(bar()->maximum());
    // 100 rows of 90 make 9000; a viewport of 300 leaves a maximum of 8700, where the last row
    // starts at 8910 - 8700 = 210.
    EXPECT_EQ(bar()->maximum(), 100 * 3 * kRow - list->viewport()->height());
    ListItemRenderer *last = list->visibleRenderers().last();
    EXPECT_EQ(shown().last(), "Row 99");
    EXPECT_EQ(last->geometry().bottom(), list->viewport()->height() - 1);
}

// --- Following the list ---------------------------------------------------

struct FollowCase
{
    const char *name;
    std::function<void(ObservableList<QString> &)> change;
    QStringList shown; // the list starts as Row 0 .. Row 4, all in view
    friend void PrintTo(const FollowCase &c, std::ostream *os) { *os << c.name; }
};

class ListRendererFollows : public ListRendererTest, public testing::WithParamInterface<FollowCase>
{
};

TEST_P(ListRendererFollows, ShowsTheListAsChanged)
{
    items = numbered(0, 4);
    GetParam().change(items);
    EXPECT_EQ(shown(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Changes, ListRendererFollows,
    testing::Values(
        FollowCase { "Append", [](auto &l) { l.append("new"); }, numbered(0, 4) << "new" },
        FollowCase { "InsertFirst", [](auto &l) { l.insert(0, "new"); },
            QStringList { "new" } << numbered(0, 4) },
        FollowCase { "RemoveMiddle", [](auto &l) { l.removeAt(2); },
            { "Row 0", "Row 1", "Row 3", "Row 4" } },
        FollowCase { "Replace", [](auto &l) { l.replace(1, "one"); },
            { "Row 0", "one", "Row 2", "Row 3", "Row 4" } },
        FollowCase { "Assign",
            [](auto &l) {
                l = QStringList { "x", "y" };
            },
            { "x", "y" } },
        FollowCase { "Clear", [](auto &l) { l.clear(); }, {} }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(ListRendererTest, AResetScrollsBackToTheStart)
{
    bar()->setValue(500 * kRow);
    // 500 rows allow at most 14700, so a bar merely cut to its new range would go from 15000 to
    // 14700. The expected 0 asks for a real return to the start.
    items = numbered(0, 499);
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_EQ(shown(), numbered(0, 9));
}

TEST_F(ListRendererTest, RowsInsertedAboveTheViewMoveTheItemsDown)
{
    bar()->setValue(50 * kRow);
    items.insert(0, "top");
    // The position stays; what stands there moved down by one.
    EXPECT_EQ(shown(), numbered(49, 58));
}

TEST_F(ListRendererTest, ADestroyedListLeavesTheRendererEmpty)
{
    auto other = std::make_unique<ObservableList<QString>>(numbered(0, 2));
    list->setList(other.get());
    EXPECT_EQ(shown(), numbered(0, 2));
    other.reset();
    EXPECT_EQ(list->list(), nullptr);
    EXPECT_TRUE(shown().isEmpty());
}

// A list destroyed while the screen of its widget waits for its deletion
// (the widget's owner held it): the widget lets go all the same, so its own
// end touches no destroyed list.
TEST_F(ListRendererTest, ADestroyedListIsLetGoOfOnAScreenOnItsWayOut)
{
    auto other = std::make_unique<ObservableList<QString>>(numbered(0, 2));
    list->setList(other.get());
    // Retiring the window first makes the list end while the window waits for its deletion; the
    // other way round this would be the test above.
    ListenerOwners::retire(&window);
    other.reset();
    EXPECT_EQ(list->list(), nullptr);
    EXPECT_TRUE(shown().isEmpty());
}

// --- Paging ---------------------------------------------------------------

TEST_F(ListRendererTest, AsksOncePerPageHoweverOftenTheEndIsReached)
{
    HeldPager *pager = usePager(1010);
    // Six arrivals at the end, and the wheel after them, all fall into the time the first request
    // is open.
    scrollToEndRepeatedly(5);
    wheel(3);
    ASSERT_EQ(pager->offsets, QList<int>({ 1000 }));
    EXPECT_TRUE(list->isPageRequestOpen());

    EXPECT_TRUE(pager->replies[0].deliver(asVariants(numbered(1000, 1009))));
    EXPECT_FALSE(list->isPageRequestOpen());
    EXPECT_EQ(items.size(), 1010);
    bar()->setValue(bar()->maximum());
    EXPECT_EQ(shown(), numbered(1000, 1009));
    EXPECT_EQ(pager->offsets.size(), 1) << "the source has no more";
}

TEST_F(ListRendererTest, TheNextPageStartsAtTheRowsHeld)
{
    HeldPager *pager = usePager(2000);
    bar()->setValue(bar()->maximum());
    // A short page of eight: the next offset is the number of rows held, 1008, and not the old
    // offset plus some page size.
    pager->replies.last().deliver(asVariants(numbered(1000, 1007)));
    bar()->setValue(bar()->maximum());
    EXPECT_EQ(pager->offsets, QList<int>({ 1000, 1008 }));
}

TEST_F(ListRendererTest, AFailedPageAppendsNothingAndTheNextScrollAsksAgain)
{
    HeldPager *pager = usePager(1010);
    scrollToEndRepeatedly(1);
    pager->replies[0].fail();
    EXPECT_EQ(items.size(), 1000);
    EXPECT_FALSE(pager->replies[0].deliver(asVariants({ "late" })))
        << "a failed request takes no answer";
    EXPECT_EQ(items.size(), 1000);
    scrollToEndRepeatedly(1);
    EXPECT_EQ(pager->offsets, QList<int>({ 1000, 1000 }));
}

TEST_F(ListRendererTest, ARefusingSourceIsAskedAgainAtTheNextScroll)
{
    HeldPager *pager = usePager(1010);
    pager->refuse = true;
    bar()->setValue(bar()->maximum());
    EXPECT_FALSE(list->isPageRequestOpen());
    pager->refuse = false;
    bar()->setValue(0);
    bar()->setValue(bar()->maximum());
    EXPECT_EQ(pager->offsets, QList<int>({ 1000 }));
}

TEST_F(ListRendererTest, APageForAListResetMeanwhileIsDropped)
{
    HeldPager *pager = usePager(5000);
    bar()->setValue(bar()->maximum());
    ASSERT_EQ(pager->replies.size(), 1);
    // Were the open request still good after this, a page meant for offset 1000 would land behind
    // the 20 new rows.
    items = numbered(0, 19);
    EXPECT_FALSE(pager->replies[0].deliver(asVariants({ "stale" })));
    EXPECT_EQ(items.items(), numbered(0, 19));
    // The new contents page on their own.
    bar()->setValue(bar()->maximum());
    // Offset 20 shows two things: the reset also ended the old request, which would have blocked a
    // new one, and the count starts from the new rows.
    EXPECT_EQ(pager->offsets, QList<int>({ 1000, 20 }));
}

TEST_F(ListRendererTest, APageForAListReplacedMeanwhileIsDropped)
{
    HeldPager *pager = usePager(5000);
    bar()->setValue(bar()->maximum());
    ObservableList<QString> other { numbered(0, 1) };
    list->setList(&other);
    EXPECT_FALSE(pager->replies[0].deliver(asVariants({ "stale" })));
    EXPECT_EQ(items.size(), 1000);
    EXPECT_EQ(shown(), numbered(0, 1));
    // The local list ends with this scope while the widget lives on in the fixture, so the widget
    // is detached first.
    list->setList(nullptr);
}

TEST_F(ListRendererTest, AListThatFitsNeverAsks)
{
    HeldPager *pager = usePager(100);
    // With 5 rows held of 100, hasMore() is true; what keeps the pager quiet is that 150 pixels of
    // rows in a view of 300 leave nothing to scroll.
    items = numbered(0, 4);
    bar()->setValue(bar()->maximum());
    wheel(2);
    EXPECT_TRUE(pager->offsets.isEmpty());
}

TEST_F(ListRendererTest, AListThatFitsAsksWhenToldAndOnlyOnceAtATime)
{
    HeldPager *pager = usePager(100);
    items = numbered(0, 4);
    EXPECT_TRUE(list->requestNextPage());
    // True means that a request is open, not that this call made one: offsets still gets a single
    // entry.
    EXPECT_TRUE(list->requestNextPage()) << "still open";
    ASSERT_EQ(pager->offsets, QList<int>({ 5 }));
    pager->replies[0].deliver(asVariants(numbered(5, 7)));
    EXPECT_EQ(shown(), numbered(0, 7));

    // The source has more here, as 100 > 8, so the false comes from the refusal. Further down a
    // total of 8 equals the rows held, and the false comes from hasMore().
    pager->refuse = true;
    EXPECT_FALSE(list->requestNextPage());
    pager->refuse = false;
    pager->total = 8;
    EXPECT_FALSE(list->requestNextPage()) << "the source has no more";
    EXPECT_EQ(pager->offsets, QList<int>({ 5 }));
}

TEST_F(ListRendererTest, AnAnswerAfterTheRendererIsGoneIsDropped)
{
    HeldPager *pager = usePager(1010);
    bar()->setValue(bar()->maximum());
    // Copied before the delete, since the pager and the replies it holds were handed to the list.
    const ListPageReply reply = pager->replies[0];
    delete list;
    list = nullptr;
    EXPECT_FALSE(reply.deliver(asVariants({ "late" })));
    EXPECT_EQ(items.size(), 1000);
    // The items outlive the renderer here, so its end has to take its observer off them.
    EXPECT_FALSE(items.isObserved());
}

} // namespace
