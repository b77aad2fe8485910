#include "com/components/renderers/noteItems/ToDoListRenderer.h"

#include "clock/Clock.h"
#include "com/components/NoteItemList.h"
#include "com/components/controls/edit/TodoList.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/popups/TodoSuggestions.h"
#include "com/components/popups/edit/TodoPopup.h"
#include "com/components/renderers/noteItems/TodoListOptionRenderer.h"
#include "com/model/Class/ToDoListItem.h"
#include "support/MainDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QUuid>
#include <functional>

namespace {

const QDateTime kNow = QDateTime::fromString("2025-06-09T10:00:00.000Z", Qt::ISODate);
const QString kOld = "2025-01-05 08:00:00.000";

class ToDoListRendererTest : public MainDbFixture
{
protected:
    // Fixes the time and the zone before the test body runs; list() builds its StartDate in
    // Clock::zone(), so the date text does not depend on the machine.
    ScopedClock clock { kNow, "Europe/Berlin" };
    AppModel &model = AppModel::getInstance();
    // Read while the fixture is constructed, before SetUp overwrites deviceRes. It must stay
    // declared after model, because members are initialised in that order.
    const QString savedRes = model.deviceRes;
    std::unique_ptr<Stage> stage;

    void SetUp() override
    {
        MainDbFixture::SetUp();
        model.deviceRes = "HIGH";
        model.clearPopups();
        model.isTodoPopupOpen = false;
        model.arrTodoListItems.clear();
        show("Homescreen");
    }

    void TearDown() override
    {
        // The widgets go first, while the model and the database of the base fixture still exist;
        // settle() then runs before the lists are emptied and the base is torn down.
        stage.reset();
        settle();
        model.clearPopups();
        model.arrTodoListItems.clear();
        model.isTodoPopupOpen = false;
        model.deviceRes = savedRes;
        MainDbFixture::TearDown();
    }

    void show(const QString &screen)
    {
        // Destroys the old stage with its screens and cards, so pointers from an earlier card()
        // call are dead after this. The model outlives the stage, hence the separate
        // clearPopups(), and each new stage needs its own binding.
        stage.reset();
        model.clearPopups();
        stage = std::make_unique<Stage>();
        stage->resize(480, 800);
        PopupStackBinding::bind(*stage);
        stage->screens()->pushScreen([=] { return new Screen(screen); });
        stage->show();
    }

    // A list of 5 March 2100 with stored items Item 1 ... Item n.
    ItemRow list(int n, const QString &title = "Weekly shop")
    {
        // The ids are fixed (L1, I1 ... In), so a test that calls list() again has to empty both
        // tables first, as the loop over the screens does.
        exec("INSERT INTO Todo (UTodoID, UNoteID, TodoTitle, StartDate, CreatedDateTime, "
             "LastModifiedDateTime, isSynced, isDeleted) VALUES ('L1', 'N1', ?, "
             "'2100-03-05 00:00:00', ?, ?, 0, 0)",
            { title, kOld, kOld });
        QVariantList items;
        for (int i = 1; i <= n; ++i) {
            const QString id = QString("I%1").arg(i);
            exec("INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, TodoItemTypeID, Status, "
                 "CreatedDateTime, LastModifiedDateTime, isSynced, isDeleted) "
                 "VALUES (?, 'L1', ?, 11, 0, ?, ?, 0, 0)",
                { id, QString("Item %1").arg(i), kOld, kOld });
            // Mirrors the row just inserted, so a tick on the card finds its database row by
            // UTodoItemID.
            items << QVariantMap { { "UTodoItemID", id }, { "UTodoID", "L1" },
                { "ItemTitle", QString("Item %1").arg(i) }, { "TodoItemTypeID", 11 },
                { "ItemType", "Grocery" }, { "Status", 0 } };
        }
        return ItemRow(
            QVariantMap { { "UTodoID", "L1" }, { "UNoteID", "N1" }, { "TodoTitle", title },
                { "StartDate", QDateTime(QDate(2100, 3, 5), QTime(0, 0), Clock::zone()) },
                { "isSynced", 0 }, { "TodoItems", items } });
    }

    // list(n) with a title that wraps on every 7th item from `firstLong` on.
    ItemRow mixedList(int n, int firstLong)
    {
        ItemRow row = list(n);
        QVariantList items = row.value("TodoItems").toList();
        for (int i = firstLong; i < n; i += 7) {
            QVariantMap item = items.at(i).toMap();
            item["ItemTitle"] = QString("Item %1 with a title long enough to wrap over a few "
                                        "lines of the row")
                                    .arg(i + 1);
            items[i] = item;
        }
        row.setValue("TodoItems", items);
        return row;
    }

    // The note screen's item list, 460 by 300, showing that one list.
    static void showInNoteList(NoteItemList &view, const ItemRow &row)
    {
        view.setRowFactory(
            [](const QVariant &, QWidget *parent) { return new ToDoListRenderer(parent); },
            [](const QVariant &) { return QString("TODO"); });
        view.setGeometry(0, 0, 460, 300);
        view.show();
        view.setRows({ row.toVariant() });
        QCoreApplication::processEvents();
    }

    ToDoListRenderer *card(const ItemRow &row)
    {
        // The active screen owns the card; the test never deletes it. Events are processed after
        // show() so that layout positions, such as that of the separator, can be used for taps.
        auto *c = new ToDoListRenderer(stage->screens()->activeScreen());
        c->setData(row.toVariant());
        c->setFixedWidth(460);
        c->adjustSize();
        c->show();
        QCoreApplication::processEvents();
        return c;
    }

    static void tapAt(QWidget *w, const QPoint &pos)
    {
        // The click goes straight to w, whatever child lies at pos, so a test picks the receiver
        // by the widget it passes.
        QTest::mouseClick(w, Qt::LeftButton, {}, pos);
    }

    QStringList stackNames() const
    {
        QStringList out;
        // Null entries are skipped, so the result can be shorter than popupArray.
        for (const auto &p : model.popupArray)
            if (p)
                out << p->objectName();
        return out;
    }
};

// In a strip of found items a card is as wide as it asks to be: a short
// title and the date line each stay on one line, on every class, and a long
// title wraps within the title's room, the card no wider than 92 % of the
// stage.
TEST_F(ToDoListRendererTest, AStripCardKeepsShortTextsOnOneLine)
{
    struct Case
    {
        const char *density;
        QSize stage;
    };
    for (const Case c : { Case { "LOW", { 480, 800 } }, Case { "HIGH", { 600, 1024 } },
             Case { "VERY_VERY_HIGH", { 1080, 1920 } } }) {
        SCOPED_TRACE(c.density);
        model.deviceRes = c.density;
        show("SearchView");
        stage->resize(c.stage);
        for (const QString &title : { QStringLiteral("Tea"), QStringLiteral("Tea shopping"),
                 QStringLiteral("Weekly groceries"), QStringLiteral("Gifts for the twins"),
                 QStringLiteral("Packing list for the long weekend trip to the lakes and the "
                                "ferry back on Sunday") }) {
            SCOPED_TRACE(title.toStdString());
            auto *card = new ToDoListRenderer(stage->screens()->activeScreen());
            card->setData(list(3, title).toVariant());
            card->show();
            QCoreApplication::processEvents();
            const int width = card->sizeHint().width();
            card->resize(width, card->heightForWidth(width));
            QCoreApplication::processEvents();
            EXPECT_LE(width, c.stage.width() * 92 / 100);
            const auto lines = [](const QLabel *label) {
                return label->height() / label->fontMetrics().lineSpacing();
            };
            if (title.size() < 20)
                EXPECT_EQ(lines(card->titleLabel()), 1) << card->titleLabel()->width() << " px";
            EXPECT_EQ(lines(card->dateLabel()), 1) << card->dateLabel()->width() << " px";
            delete card;
            exec("DELETE FROM ToDoItems");
            exec("DELETE FROM Todo");
        }
    }
}

// A list row without a readable date (none stored, or one the reader could
// not turn into a date) never reads "On -  , 2 items".
TEST_F(ToDoListRendererTest, AListWithoutADateSaysSo)
{
    for (const QVariant &date : { QVariant(), QVariant(QString()), QVariant("not a date") }) {
        SCOPED_TRACE(date.toString().toStdString());
        ItemRow row = list(2);
        row.setValue("StartDate", date);
        ToDoListRenderer *r = card(row);
        EXPECT_EQ(r->dateLabel()->text(), "No date , 2 items");
        delete r;
        exec("DELETE FROM Todo");
        exec("DELETE FROM ToDoItems");
    }
}

TEST_F(ToDoListRendererTest, FormFollowsTheActiveScreen)
{
    struct Case
    {
        QString screen;
        int items;
        int rows;
        bool home;
    };
    // In this table the screen decides the number of rows: five items give three rows on
    // Homescreen and SearchView but five on CreateNoteView. Shorter lists are shown whole.
    const QList<Case> cases {
        { "Homescreen", 5, 3, true },
        { "CreateNoteView", 5, 5, false },
        { "SearchView", 5, 3, false },
        { "ShowAllView", 3, 3, false },
        { "NotebookContextView", 2, 2, false },
        { "Homescreen", 0, 0, true },
        { "DayWeekView", 1, 1, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screen.toStdString() + " " + std::to_string(c.items));
        show(c.screen);
        exec("DELETE FROM Todo");
        exec("DELETE FROM ToDoItems");
        ToDoListRenderer *r = card(list(c.items, "  Weekly shop "));
        EXPECT_EQ(r->titleLabel()->text(), "Weekly shop");
        // The count is of all items, not of the rows drawn: five items on Homescreen draw three
        // rows and still read "5 items". The word stays plural for one item. The start is midnight
        // in Berlin, which is 23:00 on 4 March in UTC, so the day is right only in the clock's
        // zone.
        EXPECT_EQ(r->dateLabel()->text(), QString("On - Fri Mar 5 2100 , %1 items").arg(c.items));
        EXPECT_EQ(r->itemRows().size(), c.rows);
        for (int i = 0; i < r->itemRows().size(); ++i) {
            EXPECT_EQ(r->itemRows().at(i)->textLabel()->text(), QString("Item %1").arg(i + 1));
            EXPECT_TRUE(r->itemRows().at(i)->item().sameRecord(
                ItemRow::of(r->row().value("TodoItems").toList().at(i))))
                << "rows hold the row's own item records";
            EXPECT_FALSE(r->itemRows().at(i)->isEditing());
        }
        EXPECT_EQ(r->isHomeForm(), c.home);
        const QImage shot = r->grab().toImage();
        const QColor corner = shot.pixelColor(0, 0);
        if (c.home)
            EXPECT_EQ(corner, QColor::fromRgb(0xEDEDEE));
        else
            EXPECT_NE(corner, QColor::fromRgb(0xFEFEFE)) << "a border";
        const QImage square = r->kindSquare()->grab().toImage();
        // Sampled in the middle of the width and three pixels down, inside the square and off its
        // corners.
        EXPECT_EQ(square.pixelColor(square.width() / 2, 3), QColor::fromRgb(0x3DC1FF));
    }
}

TEST_F(ToDoListRendererTest, AnEmptyRowOrOneWithoutATitleDrawsNothing)
{
    // The card is filled first, so the checks below prove that setData() hides parts already on
    // show, not merely that they start hidden.
    ToDoListRenderer *r = card(list(2));
    EXPECT_TRUE(r->separator()->isVisible());
    for (const QVariant &data : { QVariant(),
             ItemRow(QVariantMap { { "TodoTitle", QVariant() }, { "TodoItems", QVariantList() } })
                 .toVariant() }) {
        r->setData(data);
        EXPECT_FALSE(r->separator()->isVisible());
        EXPECT_FALSE(r->titleLabel()->isVisible());
        EXPECT_TRUE(r->itemRows().isEmpty());
    }
}

TEST_F(ToDoListRendererTest, AHeaderTapOpensThePopupOnTheCardsOwnRow)
{
    const ItemRow row = list(2);
    ToDoListRenderer *r = card(row);

    // Below the line, in the gap between rows: nothing.
    tapAt(r, QPoint(r->width() - 3, r->height() - 3));
    EXPECT_TRUE(stackNames().isEmpty());

    // An item row: ticked and written, no pop-up.
    TodoListOptionRenderer *item = r->itemRows().at(0);
    tapAt(item, item->rect().center());
    EXPECT_TRUE(stackNames().isEmpty());
    EXPECT_TRUE(item->checkBox()->isChecked());
    // The box is ticked at once, but the write is only looked for after settle().
    settle();
    EXPECT_EQ(scalar("SELECT Status FROM ToDoItems WHERE UTodoItemID = 'I1'").toInt(), 1);

    // The header: the pop-up, on the very row.
    tapAt(r, QPoint(r->width() / 2, r->separator()->geometry().top() - 4));
    ASSERT_EQ(stackNames(), QStringList { "TodoPopup" });
    auto *popup = qobject_cast<TodoPopup *>(stage->popups()->topPopup());
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->dataObj.sameRecord(r->row()));
    EXPECT_EQ(popup->owner(), r);
    EXPECT_TRUE(popup->todoList()->lstItem() != nullptr);
    EXPECT_TRUE(ItemRow::of(model.arrTodoListItems.first()).sameRecord(item->item()))
        << "the pop-up ticks the card's item records";
}

TEST_F(ToDoListRendererTest, TheCardRedrawsWhenThePopupHandsTheItemsBack)
{
    const ItemRow row = list(2);
    show("CreateNoteView");
    ToDoListRenderer *r = card(row);
    tapAt(r, QPoint(r->width() / 2, 5));
    auto *popup = qobject_cast<TodoPopup *>(stage->popups()->topPopup());
    ASSERT_NE(popup, nullptr);

    // Stands for an item picked in the pop-up: it has no UTodoItemID yet and is added to the
    // model's working list, which the pop-up edits.
    ToDoListItem extra;
    extra.ItemTitle = "Gas";
    extra.ItemType = "Bills";
    extra.TodoItemTypeID = 3;
    extra.ItemID = 3;
    model.arrTodoListItems.append(TodoSuggestions::itemRow(extra).toVariant());
    // The same title as the stored list, so the added item is the only difference in the update.
    popup->todoList()->acTitle.first().setValue("title", "Weekly shop");
    QTest::mouseClick(popup->todoList()->btnUpdate(), Qt::LeftButton);
    settle();
    // Objects released with deleteLater() are destroyed only when this event is delivered; it is
    // sent by hand because no outer event loop runs here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_EQ(r->itemRows().size(), 3);
    EXPECT_EQ(r->dateLabel()->text(), "On - Fri Mar 5 2100 , 3 items");
    // Row order is insertion order, so I1 and I2 come before the new item. Its id is not known
    // beforehand, so the card is compared with the table: the row must have taken over the id that
    // was stored.
    const auto live = query("SELECT UTodoItemID FROM ToDoItems WHERE UTodoID = 'L1' "
                            "AND isDeleted = 0 ORDER BY rowid");
    ASSERT_EQ(live.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r->itemRows().at(i)->item().value("UTodoItemID"), live.at(i)["UTodoItemID"]);
}

// A card can go while its pop-up is open (a turned window lays the note out
// anew): the pop-up closes and hands the items back to the other cards of
// the list, never to the card on its way out.
TEST_F(ToDoListRendererTest, ACardGoingWithItsPopupOpenTakesNoHandBack)
{
    const ItemRow row = list(2);
    show("CreateNoteView");
    ToDoListRenderer *other = card(row);
    ToDoListRenderer *r = card(row);
    tapAt(r, QPoint(r->width() / 2, 5));
    ASSERT_EQ(stackNames(), QStringList { "TodoPopup" });
    auto *popup = qobject_cast<TodoPopup *>(stage->popups()->topPopup());
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->owner(), r);
    const QList<TodoListOptionRenderer *> before = other->itemRows();

    // Rows the dying card would make land in its items' box.
    struct Watch : QObject
    {
        int added = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::ChildAdded)
                ++added;
            return false;
        }
    } watch;
    ASSERT_FALSE(r->itemRows().isEmpty());
    r->itemRows().first()->parentWidget()->installEventFilter(&watch);
    delete r;

    EXPECT_EQ(watch.added, 0) << "the card made rows while it went";
    EXPECT_TRUE(stackNames().isEmpty());
    EXPECT_NE(other->itemRows(), before) << "the other card takes the hand-back";
    EXPECT_EQ(other->itemRows().size(), 2);
}

// A note's list of many items builds its rows as the note scrolls: every
// item is reached, in order and on its own record, no row in sight is
// squeezed or missing, and a late item ticks like the first.
TEST_F(ToDoListRendererTest, ALongListOnTheNoteScreenReachesEveryItemAsItScrolls)
{
    constexpr int kItems = 150;
    show("CreateNoteView");
    // Rows of two heights, so the rows still to come are estimated wrong.
    NoteItemList view(stage->screens()->activeScreen());
    showInNoteList(view, mixedList(kItems, 0));
    auto *r = qobject_cast<ToDoListRenderer *>(view.rowWidget(0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->shownItemCount(), kItems);
    EXPECT_LT(r->itemRows().size(), kItems) << "rows wait until the list nears them";
    // The records the card shares with its rows.
    const QVariantList items = r->row().value("TodoItems").toList();
    ASSERT_EQ(items.size(), kItems);

    const auto check = [&](int position) {
        SCOPED_TRACE(position);
        const QList<TodoListOptionRenderer *> rows = r->itemRows();
        for (int i = 0; i < rows.size(); ++i) {
            ASSERT_TRUE(rows.at(i)->item().sameRecord(ItemRow::of(items.at(i)))) << i;
            EXPECT_EQ(rows.at(i)->textLabel()->text(),
                TodoListOptionRenderer::displayText(
                    ItemRow::of(items.at(i)).value("ItemTitle").toString()));
        }
        // What shows of the card is built, each row at its full height.
        const QRect sight = QRect(QPoint(0, 0), view.viewport()->size());
        const int cardBottom = r->mapTo(view.viewport(), QPoint(0, r->height())).y();
        const int builtBottom
            = rows.last()->mapTo(view.viewport(), QPoint(0, rows.last()->height())).y();
        EXPECT_TRUE(builtBottom >= sight.bottom() || rows.size() == kItems)
            << "built to " << builtBottom << " of " << sight.bottom();
        EXPECT_LE(builtBottom, cardBottom);
        for (TodoListOptionRenderer *item : rows) {
            const QRect place(item->mapTo(view.viewport(), QPoint(0, 0)), item->size());
            if (place.intersects(sight)) {
                EXPECT_GE(item->height(), item->heightForWidth(item->width()))
                    << item->textLabel()->text().toStdString();
            }
        }
    };
    int position = 0;
    check(position);
    for (int round = 0; round < 200 && position < view.maximumPosition(); ++round) {
        position = qMin(position + 250, view.maximumPosition());
        view.setVerticalPosition(position);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        check(view.verticalPosition());
    }
    ASSERT_EQ(r->itemRows().size(), kItems);
    EXPECT_EQ(view.verticalPosition(), view.maximumPosition());

    TodoListOptionRenderer *last = r->itemRows().last();
    ASSERT_TRUE(last->isVisible());
    tapAt(last, last->rect().center());
    EXPECT_TRUE(last->checkBox()->isChecked());
    EXPECT_TRUE(ItemRow::of(items.last()).value("Status").toBool());
    settle();
    EXPECT_EQ(scalar("SELECT Status FROM ToDoItems WHERE UTodoItemID = 'I150'").toInt(), 1);
}

// The scroll bar dragged straight to the end of a long list shows its last
// entries without building those above; scrolling back up builds them as
// they come near, and nothing in sight moves when they do.
TEST_F(ToDoListRendererTest, ALongListJumpedToItsEndBuildsTheRowsAboveAsItScrollsBackUp)
{
    constexpr int kItems = 150;
    show("CreateNoteView");
    // Rows of two heights, and the tallest never among the first built.
    NoteItemList view(stage->screens()->activeScreen());
    showInNoteList(view, mixedList(kItems, 30));
    auto *r = qobject_cast<ToDoListRenderer *>(view.rowWidget(0));
    ASSERT_NE(r, nullptr);
    const QVariantList items = r->row().value("TodoItems").toList();
    const QRect sight(QPoint(0, 0), view.viewport()->size());
    const auto placeOf = [&](const QWidget *w) {
        return QRect(w->mapTo(view.viewport(), QPoint(0, 0)), w->size());
    };
    // The rows built are the items' own, in order, from firstRowItem(); every
    // one in sight at its full height.
    const auto check = [&] {
        const QList<TodoListOptionRenderer *> rows = r->itemRows();
        for (int k = 0; k < rows.size(); ++k) {
            const ItemRow item = ItemRow::of(items.at(r->firstRowItem() + k));
            ASSERT_TRUE(rows.at(k)->item().sameRecord(item)) << r->firstRowItem() + k;
            EXPECT_EQ(rows.at(k)->textLabel()->text(), item.value("ItemTitle").toString());
            if (placeOf(rows.at(k)).intersects(sight)) {
                EXPECT_GE(rows.at(k)->height(), rows.at(k)->heightForWidth(rows.at(k)->width()));
            }
        }
    };

    // Held at the end while the end moves, as a finger holds the bar.
    for (int round = 0; round < 5; ++round) {
        view.setVerticalPosition(view.maximumPosition());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    ASSERT_GT(r->firstRowItem(), 0) << "the rows above wait";
    check();
    TodoListOptionRenderer *last = r->itemRows().last();
    ASSERT_EQ(r->firstRowItem() + r->itemRows().size(), kItems);
    EXPECT_TRUE(sight.contains(placeOf(last))) << "the last entry shows";
    // The entry the jump built ticks in its record and in the database.
    tapAt(last, last->rect().center());
    EXPECT_TRUE(ItemRow::of(items.last()).value("Status").toBool());
    settle();
    EXPECT_EQ(scalar("SELECT Status FROM ToDoItems WHERE UTodoItemID = 'I150'").toInt(), 1);

    // Back up a wheel notch at a time: what shows moves by the scroll alone.
    for (int round = 0; round < 2000 && view.verticalPosition() > 0; ++round) {
        SCOPED_TRACE(view.verticalPosition());
        TodoListOptionRenderer *seen = nullptr;
        for (TodoListOptionRenderer *item : r->itemRows())
            if (placeOf(item).intersects(sight)) {
                seen = item;
                break;
            }
        ASSERT_NE(seen, nullptr) << "rows in sight";
        const QPoint before = placeOf(seen).topLeft();
        const int step = qMin(60, view.verticalPosition());
        view.setVerticalPosition(view.verticalPosition() - step);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_EQ(placeOf(seen).topLeft(), before + QPoint(0, step));
        check();
    }
    EXPECT_EQ(r->firstRowItem(), 0);
    EXPECT_EQ(r->itemRows().size(), kItems);
}

// However often a card is asked for at a width (its month row and the month
// list both ask), it is laid out once to be measured; a list whose texts
// change is measured anew, its old height never read.
TEST_F(ToDoListRendererTest, EachCardIsMeasuredOncePerWidthAndAnewWhenItsTextsChange)
{
    // Titles of this run alone: no height kept from another test is theirs.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QDateTime day(QDate(2100, 3, 5), QTime(0, 0), Clock::zone());
    const auto entries = [](const QStringList &titles) {
        QVariantList items;
        for (const QString &title : titles)
            items << QVariantMap { { "ItemTitle", title }, { "ItemType", "Grocery" },
                { "Status", 0 } };
        return items;
    };
    const auto listOf = [&](const QString &title, const QStringList &titles) {
        return ItemRow(QVariantMap { { "TodoTitle", title + " " + tag }, { "StartDate", day },
            { "TodoItems", entries(titles) } });
    };
    QWidget *host = stage->screens()->activeScreen();
    const QVariantList rows { listOf("Shop", { "Milk" }).toVariant(),
        listOf("Shop", { "Milk", "Bread" }).toVariant(),
        listOf("Pack", { "Milk", "Bread", "Tea" }).toVariant(),
        listOf("Pack", { "Milk", "Bread", "Tea", "Eggs" }).toVariant() };
    const int start = ToDoListRenderer::measuredCards();
    const auto measured = [&] { return ToDoListRenderer::measuredCards() - start; };

    const int tallest = ToDoListRenderer::tallestCardHeight(rows, 300, host);
    EXPECT_GT(tallest, 0);
    EXPECT_EQ(measured(), 4);
    int each = 0;
    for (const QVariant &row : rows)
        each = qMax(each, ToDoListRenderer::tallestCardHeight({ row }, 300, host));
    EXPECT_EQ(each, tallest);
    EXPECT_EQ(ToDoListRenderer::tallestCardHeight(rows, 300, host), tallest);
    EXPECT_EQ(measured(), 4) << "cards asked for again were laid out again";
    ToDoListRenderer::tallestCardHeight(rows, 200, host);
    EXPECT_EQ(measured(), 8) << "another width wraps otherwise";

    // Each change made in place, in the record every holder shares.
    const QString longEntry = "Pick up the dry cleaning and the parcel from the post office";
    struct Case
    {
        const char *what;
        std::function<void(ItemRow &)> change;
        bool taller;
    };
    const Case cases[] {
        { "an entry added",
            [&](ItemRow &r) {
                r.setValue("TodoItems", entries({ "Milk", "Tea" }));
            },
            true },
        { "an entry retitled to wrap",
            [&](ItemRow &r) { r.setValue("TodoItems", entries({ longEntry })); }, true },
        { "the title made to wrap",
            [&](ItemRow &r) {
                r.setValue(
                    "TodoTitle", "Everything for the weekend at the lake with the children " + tag);
            },
            true },
        { "an entry ticked",
            [&](ItemRow &r) {
                QVariantList items = r.value("TodoItems").toList();
                QVariantMap item = items.first().toMap();
                item["Status"] = 1;
                items[0] = item;
                r.setValue("TodoItems", items);
            },
            false },
    };
    const int one = ToDoListRenderer::tallestCardHeight({ rows.first() }, 300, host);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ItemRow row = listOf("Shop", { "Milk" });
        ASSERT_EQ(ToDoListRenderer::tallestCardHeight({ row.toVariant() }, 300, host), one);
        const int before = measured();
        c.change(row);
        const int height = ToDoListRenderer::tallestCardHeight({ row.toVariant() }, 300, host);
        if (c.taller) {
            EXPECT_GT(height, one);
            EXPECT_EQ(measured() - before, 1);
        } else {
            EXPECT_EQ(height, one);
            EXPECT_EQ(measured() - before, 0) << "a tick does not change the height";
        }
    }
}

} // namespace
