/*
 * Checks a scrolling list that builds widgets only for the rows near its view, reuses them and
 * estimates the heights it has not measured. Rows are variants that carry their own id and card
 * height, so a test can compute each expected position. The fixture's row factory turns them into
 * FixedCard or TextCard widgets and counts how many it makes, while the cards record the data they
 * receive. Together these show whether a reload or a scroll kept, reused or replaced a widget.
 * Most position checks rest on the fixture's fixed view size.
 */
#include "com/components/NoteItemList.h"

#include "ui/ListItemRenderer.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 640;

// An item row of the given kind whose card is `height` pixels high.
QVariant item(int id, int height, const QString &kind = QStringLiteral("QuickNote"))
{
    return QVariantMap { { "AttachmentType", kind }, { "Id", id }, { "Height", height } };
}

QVariant pictures(int id, int height)
{
    // A picture row is a list around one item, not a map, so readers of a row have to unwrap it
    // first, as idOf() and FixedCard do.
    return QVariantList { item(id, height, QStringLiteral("PICTURE")) };
}

QVariantList uniformRows(int count, int height)
{
    QVariantList rows;
    for (int i = 0; i < count; ++i)
        rows.append(item(i, height));
    return rows;
}

int idOf(const QVariant &row)
{
    // value(0) on an empty list gives an invalid variant, which ends as id 0 and does not assert.
    const QVariant one = row.typeId() == QMetaType::QVariantList ? row.toList().value(0) : row;
    return one.toMap().value("Id").toInt();
}

// A card as high as its row says; it counts what it was given.
class FixedCard : public ListItemRenderer
{
public:
    using ListItemRenderer::ListItemRenderer;
    // The call count lets a test tell a widget that was merely kept from one that was filled
    // again. updateGeometry() announces that the size hint may have changed with the data.
    void setData(const QVariant &data) override
    {
        given = data;
        ++setDataCalls;
        updateGeometry();
    }
    QSize sizeHint() const override
    {
        const QVariant one
            = given.typeId() == QMetaType::QVariantList ? given.toList().value(0) : given;
        // Only the height matters to the tests: the list stretches a row to the view's width less
        // the side margins, whatever width is hinted here.
        return { 100, one.toMap().value("Height").toInt() + extra };
    }
    QVariant given;
    int setDataCalls = 0;
    // Added to the row's height, so that a card can grow while its data stays the same.
    int extra = 0;
};

// A card whose wrapped text gets higher as the row gets narrower.
class TextCard : public ListItemRenderer
{
public:
    explicit TextCard(QWidget *parent)
        : ListItemRenderer(parent)
        , label(new QLabel(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    void setData(const QVariant &data) override
    {
        label->setText(data.toMap().value("Text").toString());
    }
    QLabel *label;
};

struct ItemListFixture : ::testing::Test
{
    // Some tests call this again for each of their cases. That replaces the list with a fresh one
    // and deletes the old list with its widgets, but made keeps counting.
    void SetUp() override
    {
        list = std::make_unique<NoteItemList>();
        list->setRowFactory([this](const QVariant &row, QWidget *parent) -> ListItemRenderer * {
            ++made;
            // toMap() on a picture row gives an empty map, so those rows fall through to FixedCard
            // like the other item kinds.
            if (row.toMap().value("AttachmentType") == QLatin1String("Text"))
                return new TextCard(parent);
            return new FixedCard(parent);
        });
        list->resize(kWidth, kHeight);
        list->show();
    }

    // Gives the id stored in the row, not its index. The two differ once a row has been put in
    // front: id 400 then sits at index 401.
    int idAtTop() const { return idOf(list->rows().at(list->firstVisibleRow())); }

    // Widgets that still exist once deferred deletes have run.
    int livingWidgets() const
    {
        // deleteLater() only posts an event, so widgets given up by the list would still be
        // counted without this. The count covers built rows as well as spares kept for reuse.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return int(list->viewport()
                       ->findChildren<ListItemRenderer *>(QString(), Qt::FindDirectChildrenOnly)
                       .size());
    }

    // Every built row is within a view's height of the view, at the place
    // its row has.
    void expectWindowed() const
    {
        const auto built = list->builtRows();
        // An empty list would pass the loop below without a single check.
        ASSERT_FALSE(built.isEmpty());
        for (ListItemRenderer *w : built) {
            // Geometry is relative to the view, so rows above it have negative positions. With a
            // view of 640, a row may end no higher than 640 above the top and start no lower than
            // 1280.
            EXPECT_GT(w->geometry().bottom(), -kHeight - 1) << w->geometry().y();
            EXPECT_LT(w->geometry().top(), 2 * kHeight + 1) << w->geometry().y();
        }
    }

    std::unique_ptr<NoteItemList> list;
    int made = 0;
};

TEST_F(ItemListFixture, aLongNoteBuildsOnlyTheRowsNearTheView)
{
    list->setRows(uniformRows(5000, 50));
    EXPECT_EQ(list->rowCount(), 5000);
    // The view and one view below it: 26 rows of 50.
    EXPECT_LE(list->builtRows().size(), 2 * kHeight / 50 + 2);
    EXPECT_EQ(idOf(static_cast<FixedCard *>(list->builtRows().first())->given), 0);
    expectWindowed();

    // Scrolled as the user does, through the bar: the rows there are built,
    // the first ones are gone, and the widgets are the same few reused.
    list->verticalScrollBar()->setValue(100000);
    // Rows of 50 put position 100000 exactly at the top of row 2000.
    EXPECT_EQ(list->verticalPosition(), 100000);
    EXPECT_EQ(idAtTop(), 2000);
    expectWindowed();
    const auto built = list->builtRows();
    // Now there is a view's height above as well: 3 * 640 / 50 is 38, and 3 more allow for rows
    // cut by an edge, so at most 41.
    EXPECT_LE(built.size(), 3 * kHeight / 50 + 3);
    for (ListItemRenderer *w : built)
        EXPECT_GT(idOf(static_cast<FixedCard *>(w)->given), 1980);
    EXPECT_LE(livingWidgets(), built.size() + NoteItemList::SPARE_PER_KIND);

    // Steps of 333 are about half a view, so each one moves some rows out of the window and others
    // in. Were widgets not reused, made would grow with every step and break the last limit.
    for (int position = 100000; position < 160000; position += 333)
        list->setVerticalPosition(position);
    EXPECT_LE(livingWidgets(), 3 * kHeight / 50 + 3 + NoteItemList::SPARE_PER_KIND);
    EXPECT_LE(made, 3 * kHeight / 50 + 3 + NoteItemList::SPARE_PER_KIND);
}

TEST_F(ItemListFixture, mixedRowsArePlacedByTheirOwnHeights)
{
    list->setSideMargins(10, 14);
    list->setRowSpacing(6);
    const QVariantList rows { item(0, 30), pictures(1, 200), item(2, 55, "VOICE"), item(3, 120) };
    list->setRows(rows);
    // Each top is the previous top plus that row's height plus the spacing of 6: 0 + 30 + 6 = 36,
    // 36 + 200 + 6 = 242, 242 + 55 + 6 = 303.
    const int tops[] = { 0, 36, 242, 303 };
    const int heights[] = { 30, 200, 55, 120 };
    ASSERT_EQ(list->builtRows().size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QRect g = list->builtRows().at(i)->geometry();
        EXPECT_EQ(g, QRect(10, tops[i], kWidth - 24, heights[i]));
        EXPECT_TRUE(list->isRowMeasured(i));
    }
    // No spacing follows the last row, so the content ends at 423.
    EXPECT_EQ(list->contentHeight(), 303 + 120);
    // The content is shorter than the view: nowhere to scroll.
    EXPECT_EQ(list->maximumPosition(), 0);
}

TEST_F(ItemListFixture, unmeasuredRowsCountAsTheAverageOfMeasuredOnes)
{
    QVariantList rows;
    for (int i = 0; i < 1000; ++i)
        rows.append(item(i, i % 2 ? 40 : 80));
    list->setRows(rows);
    // How many rows get measured is left to the list. The test adds up those that were and derives
    // the expected estimate from them.
    int measured = 0;
    int sum = 0;
    for (int i = 0; i < 1000; ++i) {
        if (list->isRowMeasured(i)) {
            ++measured;
            sum += i % 2 ? 40 : 80;
        }
    }
    ASSERT_GT(measured, 0);
    ASSERT_LT(measured, 100);
    EXPECT_FALSE(list->isRowMeasured(999));
    // The average is a whole number with the fraction dropped. If the first 21 rows were measured,
    // they would add up to 1280 and give 60, not 60.95.
    EXPECT_EQ(list->rowGeometry(999).height(), sum / measured);
    EXPECT_EQ(list->contentHeight(), sum + (1000 - measured) * (sum / measured));
}

TEST_F(ItemListFixture, thePositionStaysOnItsRowWhileEstimatesBecomeMeasures)
{
    // Rows far down are ten times as high as the first ones, so every
    // estimate below is wrong until measured.
    QVariantList rows;
    for (int i = 0; i < 1000; ++i)
        rows.append(item(i, i < 500 ? 20 : 200));
    list->setRows(rows);
    // At this point only rows of 20 have been measured, so 14000 is where row 700 is estimated to
    // start.
    const int aimed = 700 * 20;
    list->setVerticalPosition(aimed);
    EXPECT_EQ(idAtTop(), 700);
    // Measuring the rows around the target at 200 shifts the estimated positions, yet row 700 has
    // to stay at the top edge.
    EXPECT_EQ(list->rowWidget(700)->geometry().top(), 0);
    EXPECT_EQ(list->verticalPosition(), list->verticalScrollBar()->value());

    // One view up: what was at the top is one view lower, exactly.
    list->setVerticalPosition(list->verticalPosition() - kHeight);
    // The rows scrolled into view turn out to be 200 high, not the estimate. If that difference
    // were not made up for, row 700 would land somewhere other than 640 below the top.
    EXPECT_EQ(list->rowWidget(700)->geometry().top(), kHeight);
}

TEST_F(ItemListFixture, scrollToEndShowsTheLastRow)
{
    struct Case
    {
        const char *name;
        bool shownFirst;
    } cases[] = { { "shown", true }, { "laid out later", false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The last rows are much higher than the estimate the first give.
        QVariantList rows;
        // The last ten rows take 3000 pixels where the estimate allows 300, so a jump to the
        // estimated end alone would stop well short of the real one.
        for (int i = 0; i < 5000; ++i)
            rows.append(item(i, i < 4990 ? 30 : 300));
        if (!c.shownFirst)
            list->hide();
        list->setRows(rows);
        // In the second case the list is hidden at this point, so the request has to last until
        // the list is shown.
        list->scrollToEnd();
        if (!c.shownFirst)
            list->show();
        ASSERT_FALSE(list->builtRows().isEmpty());
        auto *last = static_cast<FixedCard *>(list->builtRows().last());
        EXPECT_EQ(idOf(last->given), 4999);
        // QRect::bottom() is top + height - 1, hence the 1 added to get the edge.
        EXPECT_EQ(last->geometry().bottom() + 1, list->viewport()->height());
        EXPECT_TRUE(last->isVisible());
        EXPECT_EQ(list->verticalPosition(), list->maximumPosition());
        expectWindowed();
    }
}

TEST_F(ItemListFixture, reloadKeepsTheWidgetsAndThePosition)
{
    QVariantList rows = uniformRows(1000, 50);
    list->setRows(rows);
    // Row 400 starts at 400 * 50 = 20000 and so sits exactly at the top.
    list->setVerticalPosition(20000);
    const auto before = list->builtRows();
    const int madeBefore = made;
    QList<int> calls;
    for (ListItemRenderer *w : before)
        calls.append(static_cast<FixedCard *>(w)->setDataCalls);

    // An item added at the end: the rows in view are the same rows.
    rows.append(item(1000, 50));
    list->setRows(rows);
    EXPECT_EQ(list->verticalPosition(), 20000);
    EXPECT_EQ(list->builtRows(), before);
    EXPECT_EQ(made, madeBefore);
    // Unchanged call counts mean that rows with equal data were not filled a second time.
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(static_cast<FixedCard *>(before.at(i))->setDataCalls, calls.at(i));

    // An item added before the view: the same rows stay at the top of the
    // view, on the same widgets.
    rows.prepend(item(-1, 50));
    list->setRows(rows);
    EXPECT_EQ(idAtTop(), 400);
    // The new row pushes everything down by 50. The position follows from 20000 to 20050, and the
    // former row 400 is now row 401, still at the top.
    EXPECT_EQ(list->verticalPosition(), 20050);
    EXPECT_EQ(list->rowWidget(401)->geometry().top(), 0);
    EXPECT_EQ(list->builtRows(), before);
    EXPECT_EQ(made, madeBefore);
}

TEST_F(ItemListFixture, reloadHandsAWidgetOnOnlyToARowOfItsKind)
{
    QVariantList rows = uniformRows(20, 50);
    list->setRows(rows);
    // Twenty rows of 50 make 1000 pixels, less than the view and one view below it, so all are
    // built and an index into builtRows() is also the row number.
    const auto before = list->builtRows();
    // Row 3 changes its text, row 5 becomes a picture row.
    QVariantMap changed = rows.at(3).toMap();
    changed["Height"] = 90;
    rows[3] = changed;
    rows[5] = pictures(5, 50);
    list->setRows(rows);
    const auto after = list->builtRows();
    EXPECT_EQ(after.at(3), before.at(3));
    EXPECT_EQ(static_cast<FixedCard *>(after.at(3))->given, rows.at(3));
    EXPECT_EQ(after.at(3)->height(), 90);
    EXPECT_EQ(after.at(4)->geometry().top(), 3 * 50 + 90);
    // The factory makes a FixedCard for both kinds, so what rules out reuse here is the kind in
    // the row's data, not the widget's class.
    EXPECT_NE(after.at(5), before.at(5));
    EXPECT_EQ(static_cast<FixedCard *>(after.at(5))->given, rows.at(5));
    EXPECT_EQ(after.at(6), before.at(6));
}

TEST_F(ItemListFixture, deletingRowsLeavesNoStrayWidget)
{
    struct Case
    {
        const char *name;
        int from, count; // rows taken out
        int position;
    } cases[] = { { "in view", 5, 5, 0 }, { "the first visible", 10, 3, 500 },
        { "at the end", 15, 5, 0 }, { "all", 0, 20, 0 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        QVariantList rows = uniformRows(20, 50);
        list->setRows(rows);
        list->setVerticalPosition(c.position);
        const auto before = list->builtRows();
        rows.remove(c.from, c.count);
        list->setRows(rows);

        const auto after = list->builtRows();
        EXPECT_EQ(after.size(), rows.size());
        for (int i = 0; i < after.size(); ++i)
            EXPECT_EQ(static_cast<FixedCard *>(after.at(i))->given, rows.at(i));
        // The rows after the deleted ones keep their widgets.
        for (int i = c.from; i < rows.size(); ++i)
            EXPECT_EQ(after.at(i), before.at(i + c.count));
        // Whatever shows is a row of the list.
        for (auto *w : list->viewport()->findChildren<ListItemRenderer *>()) {
            // Spare widgets may remain as hidden children of the viewport, so only visible ones
            // must belong to a row.
            if (w->isVisible()) {
                EXPECT_TRUE(after.contains(w));
            }
        }
        if (!rows.isEmpty()) {
            // Row 0 starts at the top of the content, so its place in the view is the scroll
            // position negated. With no rows left there is nothing to ask for.
            EXPECT_EQ(list->rowGeometry(0).top(), -list->verticalPosition());
        }
    }
}

TEST_F(ItemListFixture, redrawAllDrawsEveryRowOnNewWidgets)
{
    list->setRows(uniformRows(500, 50));
    list->setVerticalPosition(5000);
    const auto before = list->builtRows();
    const QSet<ListItemRenderer *> old(before.begin(), before.end());
    list->redrawAll();
    const auto after = list->builtRows();
    EXPECT_EQ(after.size(), before.size());
    for (ListItemRenderer *w : after) {
        EXPECT_FALSE(old.contains(w));
        // One call means a new card that was filled once, not a card passed on from another row.
        EXPECT_EQ(static_cast<FixedCard *>(w)->setDataCalls, 1);
    }
    EXPECT_EQ(list->verticalPosition(), 5000);
    // Equality leaves no room for spares: the old widgets have to be deleted, not set aside for
    // reuse.
    EXPECT_EQ(livingWidgets(), after.size());
}

TEST_F(ItemListFixture, keyboardPositionStaysWithinTheContent)
{
    list->setRows(uniformRows(100, 50));
    // 5000 pixels of content less the view of 640 leave 4360 as the furthest position.
    const int maximum = 100 * 50 - kHeight;
    ASSERT_EQ(list->maximumPosition(), maximum);
    const struct
    {
        int asked;
        int got;
    } cases[]
        = { { 300, 300 }, { -120, 0 }, { 0, 0 }, { maximum + 500, maximum }, { maximum, maximum } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked);
        list->setVerticalPosition(c.asked);
        EXPECT_EQ(list->verticalPosition(), c.got);
    }
    // Emptying the list has to bring the position back to 0 as well, and with no content a later
    // request for 200 stays there.
    list->setRows({});
    EXPECT_EQ(list->verticalPosition(), 0);
    EXPECT_TRUE(list->builtRows().isEmpty());
    list->setVerticalPosition(200);
    EXPECT_EQ(list->verticalPosition(), 0);
}

TEST_F(ItemListFixture, aDisabledListStillLoadsAndMoves)
{
    list->setEnabled(false);
    list->setRows(uniformRows(300, 50));
    list->setVerticalPosition(2000);
    EXPECT_EQ(idAtTop(), 40);
    ASSERT_FALSE(list->builtRows().isEmpty());
    // A Qt widget counts as disabled while its parent is, so rows built during that time need no
    // flag of their own and come back with the list.
    for (ListItemRenderer *w : list->builtRows())
        EXPECT_FALSE(w->isEnabled());
    list->setEnabled(true);
    EXPECT_TRUE(list->builtRows().first()->isEnabled());
}

TEST_F(ItemListFixture, rowWidgetBuildsWithoutScrolling)
{
    list->setRows(uniformRows(5000, 50));
    auto *far = static_cast<FixedCard *>(list->rowWidget(4000));
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(idOf(far->given), 4000);
    EXPECT_EQ(list->verticalPosition(), 0);
    // Asking again before the next pass gives the same widget, not a second one for that row.
    EXPECT_EQ(list->rowWidget(4000), far);
    EXPECT_EQ(list->rowWidget(5000), nullptr);
    EXPECT_EQ(list->rowWidget(-1), nullptr);
    // The next pass keeps the window only.
    QCoreApplication::processEvents();
    // The card may have been given up by now, so its pointer is only compared and not followed.
    EXPECT_FALSE(list->builtRows().contains(far));
}

TEST_F(ItemListFixture, rowsAreMeasuredAgainWhenTheyOrTheWidthChange)
{
    const QString words = QStringLiteral("a text of many words that wraps ").repeated(8);
    QVariantList rows { QVariantMap { { "AttachmentType", "Text" }, { "Text", words } },
        item(1, 50) };
    list->setRows(rows);
    const int wide = list->builtRows().at(0)->height();
    list->resize(kWidth / 2, kHeight);
    // Half the width makes the text wrap onto more lines. The new height is read without running
    // the event loop, so the resize itself has to measure the rows again.
    const int narrow = list->builtRows().at(0)->height();
    EXPECT_GT(narrow, wide);
    EXPECT_EQ(list->builtRows().at(1)->geometry().top(), narrow);

    // A card that grows asks for a layout; the row below moves down.
    auto *card = static_cast<FixedCard *>(list->builtRows().at(1));
    card->extra = 40;
    card->updateGeometry();
    // updateGeometry() only posts a layout request, so the card grows from 50 to 90 once events
    // are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(card->height(), 90);
    card->extra = 60;
    // No layout request is made this time. updateRowHeights() has to measure the row on the spot,
    // giving 50 + 60 = 110.
    list->updateRowHeights();
    EXPECT_EQ(card->height(), 110);
}

} // namespace
