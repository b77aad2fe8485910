/*
 * Checks a single to-do item row: the texts it shows, whether it is in an editing context, and
 * what a tap on it does. Each test puts a row into a tap-counting card on a named screen, sends it
 * mouse clicks, and then looks at the check box, the shared item record, the model's working list
 * and the database. Screen name, component type and the pop-up flag have to be in place before the
 * row is made, because the row settles its editing context then. Database results are read only
 * after settle().
 */
#include "com/components/renderers/noteItems/TodoListOptionRenderer.h"

#include "com/components/popups/TodoSuggestions.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "support/MainDbFixture.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// Seeded as the modification time, so any other value in LastModifiedDateTime proves that a write
// took place.
const QString kOld = "2025-01-05 08:00:00.000";

// A screen of the given name that reports the note screen's componentType.
class NamedScreen : public Screen
{
public:
    NamedScreen(const QString &name, const QString &componentType)
        : Screen(name)
    {
        setProperty("componentType", componentType);
    }
};

// A card around rows: it counts the taps that reach it.
class Card : public QWidget
{
public:
    // Stays at 0 as long as the row keeps its taps to itself; a release the row ignored would
    // travel up to this parent and be counted.
    int taps = 0;

protected:
    void mouseReleaseEvent(QMouseEvent *) override { ++taps; }
    // The empty body leaves the press accepted. QWidget's own handler would ignore it and pass it
    // on to the screen behind.
    void mousePressEvent(QMouseEvent *) override { }
};

class TodoListOptionRendererTest : public MainDbFixture
{
protected:
    void SetUp() override
    {
        MainDbFixture::SetUp();
        model.arrTodoListItems.clear();
        model.isTodoPopupOpen = false;
        model.deviceRes = "HIGH";
        listen(TovraEvent::TIME_EVENT);
        // List and item start with isSynced 1, so a tick that marks the item as unsynced shows up
        // as a change to 0.
        exec(
            "INSERT INTO Todo (UTodoID, UNoteID, TodoTitle, StartDate, CreatedDateTime, "
            "LastModifiedDateTime, isSynced, isDeleted) VALUES ('L1', 'N1', 'Week', ?, ?, ?, 1, 0)",
            { kOld, kOld, kOld });
        exec("INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, TodoItemTypeID, Status, "
             "CreatedDateTime, LastModifiedDateTime, isSynced, isDeleted) "
             "VALUES ('I1', 'L1', 'Milk', 11, 0, ?, ?, 1, 0)",
            { kOld, kOld });
        show("Homescreen");
    }

    void TearDown() override
    {
        // The stage goes first, taking the screen, card and rows with it, so no widget is left
        // when the model's list and flags are reset.
        stage.reset();
        settle();
        model.arrTodoListItems.clear();
        model.isTodoPopupOpen = false;
        model.deviceRes = savedRes;
        MainDbFixture::TearDown();
    }

    void show(const QString &screen, const QString &componentType = QString())
    {
        // Rows and the card from an earlier call die here with their screen; pointers to them must
        // not be used after another show().
        stage.reset();
        stage = std::make_unique<Stage>(DeviceProfile::byName("phone-high"));
        stage->screens()->pushScreen([=] { return new NamedScreen(screen, componentType); });
        stage->show();
        card = new Card;
        card->setParent(stage->screens()->activeScreen());
        card->setGeometry(0, 0, 500, 400);
        (void)new QVBoxLayout(card);
        card->show();
    }

    TodoListOptionRenderer *row(const ItemRow &item)
    {
        auto *r = new TodoListOptionRenderer(card);
        r->setData(item.toVariant());
        card->layout()->addWidget(r);
        // The data is set before this, because the height for a width of 400 depends on how the
        // item's text wraps.
        r->setFixedSize(400, r->heightForWidth(400));
        r->show();
        return r;
    }

    // Carries the id of the seeded record I1, so a tick on it has a database row to update.
    // fresh() sets no such id.
    static ItemRow stored()
    {
        return ItemRow(
            QVariantMap { { "UTodoItemID", "I1" }, { "UTodoID", "L1" }, { "ItemTitle", "Milk" },
                { "ItemType", "Grocery" }, { "TodoItemTypeID", 11 }, { "Status", 0 } });
    }

    static ItemRow fresh(const QString &title, int itemId = 1)
    {
        ToDoListItem item;
        item.ItemTitle = title;
        item.ItemType = "Bills";
        item.TodoItemTypeID = 3;
        item.ItemID = itemId;
        return TodoSuggestions::itemRow(item);
    }

    static void tapAt(QWidget *w, int x)
    {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(x, w->height() / 2));
    }

    // Gives an empty map when I1 is gone. Status then reads as 0, the same as an unticked item.
    QVariantMap storedItem()
    {
        const auto rows = query("SELECT Status, isSynced, LastModifiedDateTime FROM ToDoItems "
                                "WHERE UTodoItemID = 'I1'");
        return rows.isEmpty() ? QVariantMap() : rows.first();
    }

    // Removals are announced with the action ITEM_ADDED too, so this counts every change message
    // for the list, not just additions.
    int listChanges() const
    {
        int n = 0;
        for (const Answer &a : answers)
            n += a.type == TovraEvent::TIME_EVENT && a.data.Action == "ITEM_ADDED"
                && a.data.Mode == "TODO";
        return n;
    }

    AppModel &model = AppModel::getInstance();
    // Initialised while the fixture is constructed, before SetUp() overwrites deviceRes; it must
    // stay declared after model, which it reads.
    const QString savedRes = model.deviceRes;
    std::unique_ptr<Stage> stage;
    Card *card = nullptr;
};

TEST_F(TodoListOptionRendererTest, ShowsTheTrimmedTextOrItemOverTheCategory)
{
    struct Case
    {
        QString title;
        QString shown;
    };
    for (const Case &c :
        QList<Case> { { "", "Item" }, { "   ", "Item" }, { "  Pay rent ", "Pay rent" },
            { "A rather long item text that wraps over more than one line of the row",
                "A rather long item text that wraps over more than one line of the row" } }) {
        SCOPED_TRACE(c.title.toStdString());
        TodoListOptionRenderer *r = row(fresh(c.title));
        EXPECT_EQ(r->textLabel()->text(), c.shown);
        EXPECT_EQ(r->typeLabel()->text(), "Bills");
        EXPECT_FALSE(r->checkBox()->isChecked());
        EXPECT_TRUE(r->typeLabel()->geometry().top() >= r->textLabel()->geometry().bottom());
    }
    ItemRow ticked = stored();
    ticked.setValue("Status", 1);
    EXPECT_TRUE(row(ticked)->checkBox()->isChecked());
    TodoListOptionRenderer *r = row(stored());
    r->setData(QVariant());
    EXPECT_EQ(r->textLabel()->text(), "Milk") << "an absent item is ignored";
}

TEST_F(TodoListOptionRendererTest, TheEditingContextIsFixedWhenTheRowIsMade)
{
    struct Case
    {
        QString screen;
        QString componentType;
        bool popupOpen;
        bool editing;
    };
    const QList<Case> cases {
        { "CreateNoteView", "Todo List", false, true },
        { "CreateNoteView", "", true, true },
        { "CreateNoteView", "Event", false, false },
        { "CreateNoteView", "", false, false },
        { "Homescreen", "Todo List", false, false },
        { "Homescreen", "", true, true },
        { "DayWeekView", "", true, true },
        { "SearchView", "", false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.screen + " '" + c.componentType + "' " + (c.popupOpen ? "pop-up" : ""))
                         .toStdString());
        model.isTodoPopupOpen = c.popupOpen;
        show(c.screen, c.componentType);
        TodoListOptionRenderer *r = row(fresh("Gas"));
        EXPECT_EQ(r->isEditing(), c.editing);
        EXPECT_EQ(r->deleteIcon()->isVisible(), c.editing);
        if (c.editing) {
            EXPECT_FALSE(r->deleteIcon()->pixmap().isNull());
        }
        // Flipping the flag under a finished row shows that isEditing() answers from what was
        // found at creation, not from the model's present state.
        model.isTodoPopupOpen = !c.popupOpen;
        EXPECT_EQ(r->isEditing(), c.editing) << "kept after the flags change";
    }
}

TEST_F(TodoListOptionRendererTest, ATickOfAStoredItemIsWrittenAtOnceAndANewOneIsNot)
{
    // Home screen card: no editing context, the right edge ticks as well.
    const ItemRow item = stored();
    TodoListOptionRenderer *r = row(item);
    // x is 397 of 400, which would lie in the 60 pixel removal strip at HIGH if the row were in an
    // editing context.
    tapAt(r, r->width() - 3);
    EXPECT_TRUE(r->checkBox()->isChecked());
    EXPECT_TRUE(item.value("Status").toBool()) << "the shared record holds the tick";
    settle();
    QVariantMap written = storedItem();
    EXPECT_EQ(written["Status"].toInt(), 1);
    EXPECT_EQ(written["isSynced"].toInt(), 0);
    EXPECT_NE(written["LastModifiedDateTime"].toString(), kOld);
    EXPECT_EQ(card->taps, 0) << "the card does not see the tap";

    tapAt(r, 20); // on the check box
    settle();
    EXPECT_FALSE(r->checkBox()->isChecked());
    EXPECT_EQ(storedItem()["Status"].toInt(), 0);

    // A new item: the record changes, the database does not.
    const ItemRow entry = fresh("Gas");
    model.arrTodoListItems << entry.toVariant();
    TodoListOptionRenderer *n = row(entry);
    tapAt(n, n->width() / 2);
    settle();
    EXPECT_TRUE(ItemRow::of(model.arrTodoListItems.first()).value("Status").toBool());
    // Still just the seeded I1: ticking the new item inserted nothing, and it sent no list change
    // message either.
    EXPECT_EQ(query("SELECT 1 FROM ToDoItems WHERE UTodoID = 'L1'").size(), 1);
    EXPECT_EQ(listChanges(), 0);
    EXPECT_EQ(card->taps, 0);
}

TEST_F(TodoListOptionRendererTest, AFailedStatusWriteShowsTheStoreToastAndKeepsTheTick)
{
    TodoListOptionRenderer *r = row(stored());
    // Broken only after the row is built, so the failure comes from the status update that the tap
    // starts.
    breakTable("ToDoItems");
    tapAt(r, r->width() / 2);
    settle();
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_TRUE(toasts().first().startsWith("Todo List DAO Error..."))
        << toasts().first().toStdString();
    EXPECT_TRUE(r->checkBox()->isChecked());
}

TEST_F(TodoListOptionRendererTest, RemovalTakesTheRowsOwnEntryOutOfTheWorkingList)
{
    show("CreateNoteView", "Todo List");
    // Two new items with the same number, and a stored one known by its id.
    const ItemRow first = fresh("Gas", 2);
    const ItemRow second = fresh("Gas", 2);
    const ItemRow old = stored();
    // The stored item goes in as its plain columns instead of through toVariant(), so its entry
    // has to be found by UTodoItemID rather than by being the same record.
    model.arrTodoListItems << first.toVariant() << QVariant(old.columns()) << second.toVariant();

    TodoListOptionRenderer *r = row(second);
    const int zone = TodoListOptionRenderer::removalZoneWidth("HIGH");
    EXPECT_EQ(zone, 60);
    // The strip starts at 400 - 60 = 340, so this tap at 342 is just inside it.
    tapAt(r, r->width() - zone + 2);
    ASSERT_EQ(model.arrTodoListItems.size(), 2);
    // Both new items share title and number, so only the identity of the record tells them apart.
    // A match by number would have taken the first one.
    EXPECT_TRUE(ItemRow::of(model.arrTodoListItems.first()).sameRecord(first)) << "the first stays";
    EXPECT_FALSE(r->checkBox()->isChecked()) << "a removal is no tick";
    EXPECT_EQ(listChanges(), 1);

    TodoListOptionRenderer *s = row(old);
    tapAt(s, s->width() - 2);
    ASSERT_EQ(model.arrTodoListItems.size(), 1);
    EXPECT_EQ(listChanges(), 2);
    // Not in the list: nothing goes, the message comes all the same.
    tapAt(s, s->width() - 2);
    EXPECT_EQ(model.arrTodoListItems.size(), 1);
    EXPECT_EQ(listChanges(), 3);
    settle();
    // Removal edits the working list alone; I1 keeps isDeleted 0 in the database.
    EXPECT_EQ(query("SELECT 1 FROM ToDoItems WHERE UTodoID = 'L1' AND isDeleted = 0").size(), 1)
        << "nothing deleted";

    // Left of the zone the row ticks.
    TodoListOptionRenderer *t = row(first);
    // 400 - 60 - 10 = 330, ten pixels short of the strip, so the same editing row ticks instead of
    // removing.
    tapAt(t, t->width() - zone - 10);
    EXPECT_TRUE(first.value("Status").toBool());
    EXPECT_EQ(model.arrTodoListItems.size(), 1);
}

TEST_F(TodoListOptionRendererTest, TheRemovalStripFollowsTheDensity)
{
    struct Case
    {
        const char *density;
        int width;
    };
    // MEDIUM and LOW share the narrowest strip, 50 pixels.
    for (const Case &c : QList<Case> { { "VERY_VERY_HIGH", 80 }, { "VERY_HIGH", 70 },
             { "HIGH", 60 }, { "MEDIUM", 50 }, { "LOW", 50 } })
        EXPECT_EQ(TodoListOptionRenderer::removalZoneWidth(c.density), c.width) << c.density;
}

TEST_F(TodoListOptionRendererTest, TheBoxsTapAreaIsAFingersTargetAtLowAndNeverSmallerElsewhere)
{
    struct Case
    {
        const char *density;
        int side;
    };
    for (const Case &c : QList<Case> { { "LOW", ReadableSize::LOW_TARGET_PX },
             { "MEDIUM", ReadableSize::LOW_TARGET_PX }, { "HIGH", 24 }, { "VERY_HIGH", 30 },
             { "VERY_VERY_HIGH", 38 } }) {
        // Set before the row is made, so that the row is built for this density. The stage keeps
        // the same device profile throughout; only deviceRes varies.
        model.deviceRes = c.density;
        show("Homescreen");
        TodoListOptionRenderer *r = row(stored());
        const QRect area = r->checkBox()->geometry();
        EXPECT_GE(area.width(), c.side) << c.density;
        EXPECT_GE(area.height(), c.side) << c.density;
        EXPECT_TRUE(r->rect().contains(area)) << c.density;
        // The text starts to the right of the tap area, so the enlarged area never overlaps the
        // label.
        EXPECT_GT(r->textLabel()->x(), area.right()) << c.density;

        // A tap at the area's corner, away from the drawn box, ticks the item.
        QTest::mouseClick(r, Qt::LeftButton, {}, area.topLeft() + QPoint(1, 1));
        // The click is sent to the row itself, in the row's coordinates, so it is the row that
        // must turn it into a tick.
        EXPECT_TRUE(r->checkBox()->isChecked()) << c.density;
        EXPECT_TRUE(r->item().value("Status").toBool()) << c.density;
    }
}

} // namespace
