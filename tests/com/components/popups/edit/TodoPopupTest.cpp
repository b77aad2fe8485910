/*
 * Exercises the to-do list pop-up from opening to closing against a real test database: what it
 * shows, when Update and Delete are refused or carried out, and how it lays itself out. A test
 * stores a list, opens the pop-up on a matching row, acts on its controls, then compares the
 * pop-up stack, the notices, the row and the tables. The row, the model's working list and the
 * control's rows share item records, so an edit in one place can be seen in the others. Store work
 * finishes later than the click, so tests call settle before they read the tables.
 */
#include "com/components/popups/edit/TodoPopup.h"

#include "clock/Clock.h"
#include "com/components/controls/DateTimeControl.h"
#include "com/components/controls/edit/TodoList.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/popups/TodoSuggestions.h"
#include "com/components/popups/calendar/QuickCalendar.h"
#include "com/components/renderers/noteItems/TodoItemGrid.h"
#include "com/components/renderers/noteItems/TodoListOptionRenderer.h"
#include "com/events/AppModelEvent.h"
#include "com/model/Class/ToDoListItem.h"
#include "support/FingerTarget.h"
#include "support/MainDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <algorithm>

namespace {

// 10:00 UTC is noon in Berlin, which keeps summer time in June.
const QDateTime kNow = QDateTime::fromString("2025-06-09T10:00:00.000Z", Qt::ISODate);
// Lies months before the fixed clock, so a LastModifiedDateTime still equal to it shows that no
// update has stamped the list.
const QString kOld = "2025-01-05 08:00:00.000";

// A screen of a given name; the note screen's stand-in reports its state.
class NamedScreen : public Screen
{
public:
    NamedScreen(const QString &name, const QString &state)
        : Screen(name)
    {
        setProperty("currentState", state);
    }
};

// The model is a singleton, so SetUp and TearDown both reset its working list, pop-up stack and
// open flag. Otherwise one test's state would reach the next.
class TodoPopupTest : public MainDbFixture
{
public:
    ScopedClock clock { kNow, "Europe/Berlin" };
    AppModel &model = AppModel::getInstance();
    // Read from model when the fixture is built. Members are initialised in the order of their
    // declaration, so this one must stay below model.
    const QString savedRes = model.deviceRes;
    std::unique_ptr<Stage> stage;

    void SetUp() override
    {
        MainDbFixture::SetUp();
        model.deviceRes = "HIGH";
        model.clearPopups();
        model.isTodoPopupOpen = false;
        model.arrTodoListItems.clear();
        model.acStopWords = QStringList { "the", "for", "a" };
        listen(TovraEvent::TIME_EVENT);
        show("Homescreen");
    }

    void TearDown() override
    {
        // The stage goes first, with the widgets on it. Work still pending then runs to its end
        // before the shared lists are emptied.
        stage.reset();
        settle();
        model.clearPopups();
        model.arrTodoListItems.clear();
        model.isTodoPopupOpen = false;
        model.acStopWords = QStringList();
        model.deviceRes = savedRes;
        MainDbFixture::TearDown();
    }

    // Can be called repeatedly within a test. Each call discards the old stage, so pointers to its
    // widgets must not be used afterwards.
    void show(const QString &screen, const QString &state = QString())
    {
        stage.reset();
        model.clearPopups();
        stage = std::make_unique<Stage>();
        stage->resize(480, 800);
        // Tests read the open pop-ups from the model, so the stage is bound to it before any
        // pop-up opens.
        PopupStackBinding::bind(*stage);
        // Captures by value, so the factory holds its own copies of both strings however late it
        // runs.
        stage->screens()->pushScreen([=] { return new NamedScreen(screen, state); });
        stage->show();
    }

    // A stored list "Weekly shop" of 5 March 2100 in note noteId with two
    // stored items, and its row as a listing gives it.
    ItemRow storeList(const QString &noteId = "N1", int isSynced = 0)
    {
        exec("INSERT INTO Todo (UTodoID, UNoteID, TodoTitle, StartDate, CreatedDateTime, "
             "LastModifiedDateTime, isSynced, isDeleted) VALUES ('L1', ?, 'Weekly shop', "
             "'2100-03-05 00:00:00', ?, ?, ?, 0)",
            { noteId, kOld, kOld, isSynced });
        QVariantList items;
        for (const auto &[id, title, type] : QList<std::tuple<QString, QString, int>> {
                 { "I1", "Milk", 11 }, { "I2", "Bread", 11 } }) {
            exec("INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, TodoItemTypeID, Status, "
                 "CreatedDateTime, LastModifiedDateTime, isSynced, isDeleted) "
                 "VALUES (?, 'L1', ?, ?, 0, ?, ?, ?, 0)",
                { id, title, type, kOld, kOld, isSynced });
            items << QVariantMap { { "UTodoItemID", id }, { "UTodoID", "L1" },
                { "ItemTitle", title }, { "TodoItemTypeID", type }, { "ItemType", "Grocery" },
                { "Status", 0 } };
        }
        // The row repeats the stored values by hand. StartDate is midnight in the fixed clock's
        // zone, matching the stored text 2100-03-05 00:00:00.
        return ItemRow(QVariantMap { { "UTodoID", "L1" }, { "UNoteID", noteId },
            { "TodoTitle", "Weekly shop" },
            { "StartDate", QDateTime(QDate(2100, 3, 5), QTime(0, 0), Clock::zone()) },
            { "isSynced", isSynced }, { "TodoItems", items } });
    }

    TodoPopup *open(const ItemRow &row)
    {
        auto *popup = new TodoPopup;
        // The row is assigned before open because opening fills the control from it.
        popup->dataObj = row;
        popup->open(stage->screens()->activeScreen(), true);
        return popup;
    }

    static void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    // Names from the bottom of the stack to the top, with entries of destroyed pop-ups passed
    // over. An empty result means that nothing is open.
    QStringList stackNames() const
    {
        QStringList out;
        for (const auto &p : model.popupArray)
            if (p)
                out << p->objectName();
        return out;
    }

    // A new item as the item entry pop-up adds it.
    void addItem(const QString &title)
    {
        // The new item carries no UTodoItemID, as it is not stored yet.
        ToDoListItem item;
        item.ItemTitle = title;
        item.ItemType = "Bills";
        item.TodoItemTypeID = 3;
        // A number within the working list: with two items present, the new one becomes 3.
        item.ItemID = int(model.arrTodoListItems.size()) + 1;
        model.arrTodoListItems.append(TodoSuggestions::itemRow(item).toVariant());
        OptionDataClass changed;
        changed.Action = "ITEM_ADDED";
        changed.Mode = "TODO";
        // Appending to the working list alone does not redraw the control; this event tells it to.
        TovraEvent::getInstance().broadcast(TovraEvent::TIME_EVENT, changed);
    }

    static QStringList ids(const QVariantList &items)
    {
        QStringList out;
        for (const QVariant &i : items)
            out << i.toMap().value("UTodoItemID").toString();
        return out;
    }

    // Ordering by rowid gives the order of insertion, which lets tests compare titles as a
    // sequence.
    QList<QVariantMap> liveItems()
    {
        return query("SELECT UTodoItemID, ItemTitle, Status FROM ToDoItems "
                     "WHERE UTodoID = 'L1' AND isDeleted = 0 ORDER BY rowid");
    }

    // Gives an empty map once the row is gone. A row that is merely marked deleted is still
    // returned, and that is how tests tell the two kinds of deletion apart.
    QVariantMap storedList()
    {
        const auto rows = query("SELECT * FROM Todo WHERE UTodoID = 'L1'");
        return rows.isEmpty() ? QVariantMap() : rows.first();
    }

    // Tags of a list are linked through the UTodoItemID column, which here holds the list's own
    // id, L1.
    QStringList storedTags()
    {
        QStringList out;
        for (const auto &r : query("SELECT t.TagName FROM TodoItemTags l JOIN Tag t ON t.UTagID = "
                                   "l.UTagID WHERE l.UTodoItemID = 'L1' AND l.isDeleted = 0 "
                                   "ORDER BY l.rowid"))
            out << r["TagName"].toString();
        return out;
    }
};

TEST_F(TodoPopupTest, OpeningFillsTheControlFromTheRowAndSharesItsItems)
{
    const ItemRow row = storeList();
    TodoPopup *popup = open(row);
    TodoList *list = popup->todoList();
    ASSERT_NE(list, nullptr);

    EXPECT_TRUE(model.isTodoPopupOpen);
    EXPECT_EQ(stackNames(), QStringList { "TodoPopup" });
    EXPECT_EQ(list->title(), "Weekly shop");
    EXPECT_EQ(list->dateControl()->getTimeValue(), "5 - Mar - 2100");
    EXPECT_EQ(list->date(), QDateTime(QDate(2100, 3, 5), QTime(0, 0), Clock::zone()));

    // The row, the working list, the control's first list and its rows hold
    // the same item records.
    const QVariantList rowItems = row.value("TodoItems").toList();
    ASSERT_EQ(rowItems.size(), 2);
    ASSERT_EQ(model.arrTodoListItems.size(), 2);
    ASSERT_EQ(list->arrTodoItems.size(), 2);
    ASSERT_EQ(list->lstItem()->rows().size(), 2);
    for (int i = 0; i < 2; ++i) {
        const ItemRow item = ItemRow::of(rowItems.at(i));
        // sameRecord asks for identity, not equal contents: a copy with the same title would fail.
        // Sharing is what lets a tick in the pop-up reach the caller's row.
        EXPECT_TRUE(item.sameRecord(ItemRow::of(model.arrTodoListItems.at(i))));
        EXPECT_TRUE(item.sameRecord(ItemRow::of(list->arrTodoItems.at(i))));
        EXPECT_TRUE(item.sameRecord(list->lstItem()->rows().at(i)->item()));
        EXPECT_TRUE(list->lstItem()->rows().at(i)->isEditing()) << "rows may remove items";
    }
    // 95% of 480 is 456. For a stage 400 wide, 95% is 380, the minimum lifts it to 440, and the
    // stage caps it at 400. At 1280 the share is 1216, with neither limit reached.
    EXPECT_EQ(popup->width(), 456) << "95% of the stage";
    EXPECT_EQ(TodoPopup::widthFor(QSize(400, 700)), 400) << "at least 440, within the stage";
    EXPECT_EQ(TodoPopup::widthFor(QSize(1280, 720)), 1216);
}

TEST_F(TodoPopupTest, TheNoteLinkShowsOffTheNoteScreenAndOpensTheNote)
{
    for (const char *screen :
        { "Homescreen", "ShowAllView", "SearchView", "DayWeekView", "CreateNoteView" }) {
        SCOPED_TRACE(screen);
        show(screen);
        model.arrTodoListItems.clear();
        TodoPopup *popup = open(ItemRow(QVariantMap { { "UTodoID", "L9" }, { "UNoteID", "N9" },
            { "TodoTitle", "x" }, { "TodoItems", QVariantList() } }));
        EXPECT_EQ(popup->noteLink()->isVisible(), QString(screen) != "CreateNoteView");
        popup->close();
        EXPECT_FALSE(model.isTodoPopupOpen);
    }

    show("Homescreen");
    // No note with this id has been stored, so the link closes the pop-up but the screen must stay
    // where it is.
    TodoPopup *popup = open(storeList("GoneNote"));
    tap(popup->noteLink());
    EXPECT_TRUE(stackNames().isEmpty());
    EXPECT_FALSE(model.isTodoPopupOpen);
    settle();
    EXPECT_EQ(stage->screens()->activeScreenName(), "Homescreen")
        << "a note that does not exist opens nothing";
}

// The rules apply in a fixed order: sample note, then title, then items. Cases that break two
// rules at once prove it, because only the earlier rule's notice may appear.
TEST_F(TodoPopupTest, UpdateIsRefusedByTheFirstFailingRule)
{
    struct Case
    {
        const char *name;
        QString noteId;
        QString title;
        bool emptyItems;
        QString toast;
    };
    const QString sample = "\nOops..Tovra's sample notes are Read Only\n";
    const QString noTitle = "\nAah. I am clueless. Please enter a title for To-do\n";
    const QString noItems = "\nTovra needs items for To-do list\n";
    const QList<Case> cases {
        { "sample note", "SampleNote1", "Weekly shop", false, sample },
        { "sample note before the title", "SampleNote1", "", true, sample },
        { "empty title", "N1", "", false, noTitle },
        { "blank title", "N1", "   ", false, noTitle },
        { "placeholder", "N1", "List title", false, noTitle },
        { "title before the items", "N1", "List title", true, noTitle },
        { "no items", "N1", "Weekly shop", true, noItems },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM Todo");
        exec("DELETE FROM ToDoItems");
        // Drops the previous case's recorded calls, so toasts() holds just this case's notice.
        bridge.clearCalls();
        TodoPopup *popup = open(storeList(c.noteId));
        TodoList *list = popup->todoList();
        // The title is changed after opening, so the stored "Weekly shop" differs from the edited
        // one and an unwanted write would show.
        list->acTitle.first().setValue("title", c.title);
        if (c.emptyItems) {
            for (TodoListOptionRenderer *r : list->lstItem()->rows())
                r->onDelete();
            ASSERT_TRUE(model.arrTodoListItems.isEmpty());
        }
        tap(list->btnUpdate());
        EXPECT_EQ(toasts(), QStringList { c.toast });
        EXPECT_EQ(stackNames(), QStringList { "TodoPopup" }) << "stays open";
        EXPECT_TRUE(model.isTodoPopupOpen);
        settle();
        // A refusal must leave the database as it was: old title, old time stamp and both items,
        // even where the case emptied the working list.
        EXPECT_EQ(storedList().value("TodoTitle").toString(), "Weekly shop");
        EXPECT_EQ(storedList().value("LastModifiedDateTime").toString(), kOld);
        EXPECT_EQ(liveItems().size(), 2);
        popup->close();
    }
}

TEST_F(TodoPopupTest, UpdateStoresTitleDateItemsAndTagsAndTheRowTakesTheStoredItems)
{
    const ItemRow row = storeList();
    TodoPopup *popup = open(row);
    TodoList *list = popup->todoList();
    list->acTitle.first().setValue("title", "Weekend shop");
    OptionDataClass picked;
    picked.Action = "DATE_CHANGED";
    // The time of day is set on purpose. The list keeps just the day, so 15:30 must be stored as
    // 00:00:00.
    picked.SelectedDate = QDateTime(QDate(2100, 3, 12), QTime(15, 30), Clock::zone());
    TovraEvent::getInstance().broadcast(TovraEvent::TIME_EVENT, picked);
    addItem("Pay rent");
    EXPECT_EQ(list->lstItem()->rows().size(), 3) << "the list redraws on ITEM_ADDED";

    tap(list->btnUpdate());
    EXPECT_TRUE(stackNames().isEmpty()) << "closes without waiting for the store";
    EXPECT_FALSE(model.isTodoPopupOpen);
    EXPECT_TRUE(toasts().isEmpty());
    settle();

    const QVariantMap stored = storedList();
    EXPECT_EQ(stored.value("TodoTitle").toString(), "Weekend shop");
    // The first 19 characters are the date and time to the second; anything after them does not
    // matter here.
    EXPECT_EQ(stored.value("StartDate").toString().left(19), "2100-03-12 00:00:00");
    EXPECT_EQ(stored.value("isSynced").toInt(), 0);
    const QList<QVariantMap> live = liveItems();
    ASSERT_EQ(live.size(), 3);
    QStringList titles;
    for (const QVariantMap &r : live)
        titles << r["ItemTitle"].toString();
    EXPECT_EQ(titles, QStringList({ "Milk", "Bread", "Pay rent" }));
    // Checks that the first stored item no longer has the id I1. The isEmpty test comes first so
    // that first() is not reached on an empty list.
    EXPECT_FALSE(titles.isEmpty() || live.first()["UTodoItemID"] == "I1")
        << "old items get new ids";
    // The words come from the title and then the items in order. "shop" and "bread" appear once
    // each, and 12 March 2100 is a Friday. Neither "Grocery" nor "Bills" becomes a tag.
    EXPECT_EQ(storedTags(),
        QStringList({ "weekend", "shop", "milk", "bread", "pay", "rent", "friday", "march" }))
        << "keywords, then the weekday and the month; no categories";
    EXPECT_TRUE(model.arrTodoListItems.isEmpty()) << "the store empties the working list";

    // The row now holds the stored items: a tick on it reaches the database.
    QStringList liveIds;
    for (const QVariantMap &r : live)
        liveIds << r["UTodoItemID"].toString();
    EXPECT_EQ(ids(row.value("TodoItems").toList()), liveIds);
    // A separate renderer built on the caller's row, as a listing would do after the pop-up has
    // closed. Had the row kept the item I1, the tick would go to an item that Update has replaced.
    auto *tickRow = new TodoListOptionRenderer(stage->screens()->activeScreen());
    tickRow->setData(row.value("TodoItems").toList().first());
    tickRow->resize(300, 60);
    tickRow->show();
    tap(tickRow);
    settle();
    EXPECT_EQ(liveItems().first()["Status"].toInt(), 1) << "the tick is not lost";
}

TEST_F(TodoPopupTest, EveryOtherCloseLeavesTheRowWithItsOldItemsAndWritesNothing)
{
    struct Case
    {
        const char *name;
        // Gets both the fixture and the pop-up, since some ways of closing act on the pop-up and
        // others on the stage or the model.
        std::function<void(TodoPopupTest &, TodoPopup *)> close;
    };
    const QList<Case> cases {
        { "Cancel", [](TodoPopupTest &, TodoPopup *p) { tap(p->todoList()->btnCancel()); } },
        // The back key closes the top pop-up at once.
        { "back", [](TodoPopupTest &, TodoPopup *p) { p->close(); } },
        { "outside tap",
            [](TodoPopupTest &t, TodoPopup *) {
                // A point in the stage's corner, which the pop-up does not cover.
                QTest::mouseClick(t.stage.get(), Qt::LeftButton, {}, QPoint(3, 3));
            } },
        { "closePopup",
            [](TodoPopupTest &t, TodoPopup *) {
                t.model.dispatchEvent(QString(AppModelEvent::CLOSE_POPUP));
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM Todo");
        exec("DELETE FROM ToDoItems");
        const ItemRow row = storeList();
        TodoPopup *popup = open(row);
        const QVariantList before = row.value("TodoItems").toList();
        TodoList *list = popup->todoList();
        // Ticks a stored item, removes the other, adds two.
        TodoListOptionRenderer *first = list->lstItem()->rows().at(0);
        // A click near the left edge ticks the row; the right edge is where an item is removed.
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(10, first->height() / 2));
        list->lstItem()->rows().at(1)->onDelete();
        addItem("Gas");
        addItem("Water");
        // Two stored items, less one removed, plus two added.
        ASSERT_EQ(list->lstItem()->rows().size(), 3);

        c.close(*this, popup);
        EXPECT_TRUE(stackNames().isEmpty());
        EXPECT_FALSE(model.isTodoPopupOpen);
        const QVariantList after = row.value("TodoItems").toList();
        ASSERT_EQ(after.size(), 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(ItemRow::of(after.at(i)).sameRecord(ItemRow::of(before.at(i))));
        // A tick is not part of what closing undoes. It changes the shared record and is written
        // at once, so it survives while the removal and the additions are dropped.
        EXPECT_TRUE(ItemRow::of(after.at(0)).value("Status").toBool());
        settle();
        EXPECT_EQ(storedList().value("LastModifiedDateTime").toString(), kOld);
        const QList<QVariantMap> live = liveItems();
        ASSERT_EQ(live.size(), 2);
        EXPECT_EQ(live.at(0)["Status"].toInt(), 1) << "the tick stays written";
        EXPECT_EQ(live.at(1)["Status"].toInt(), 0);
    }
}

TEST_F(TodoPopupTest, DeleteOnTheEditingNoteScreenIsImmediate)
{
    // The "edit" state matters: the same screen in "view" asks for confirmation first.
    show("CreateNoteView", "edit");
    TodoPopup *popup = open(storeList());
    tap(popup->todoList()->btnDelete());
    EXPECT_TRUE(stackNames().isEmpty()) << "no dialog";
    EXPECT_FALSE(model.isTodoPopupOpen);
    settle();
    // The list was stored as not synced, so its row is removed outright. A synced list is only
    // marked.
    EXPECT_TRUE(storedList().isEmpty());
    EXPECT_TRUE(liveItems().isEmpty());
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_FALSE(answersFor("ITEM_DELETED_UPDATED", "REFRESH_DATA").isEmpty());
}

TEST_F(TodoPopupTest, DeleteElsewhereClosesThePopupAndAsksFirst)
{
    struct Case
    {
        QString screen;
        QString state;
    };
    for (const Case &c :
        QList<Case> { { "Homescreen", "" }, { "DayWeekView", "" }, { "CreateNoteView", "view" } }) {
        SCOPED_TRACE(c.screen.toStdString() + " " + c.state.toStdString());
        show(c.screen, c.state);
        exec("DELETE FROM Todo");
        exec("DELETE FROM ToDoItems");
        bridge.clearCalls();
        // A sample note's list is deleted all the same; synced: marked.
        const ItemRow row = storeList("SampleNote1", 1);
        const QString title40 = QString("0123456789").repeated(4);
        // The temporary ItemRow shares its record with row, so writing through it changes the
        // title that the pop-up will read even though row is const. The stored title stays "Weekly
        // shop".
        ItemRow(row).columns()["TodoTitle"] = title40;
        TodoPopup *popup = open(row);
        tap(popup->todoList()->btnDelete());
        EXPECT_FALSE(model.isTodoPopupOpen);
        ASSERT_EQ(stackNames(), QStringList { "AlertPopup" });
        auto *alert = qobject_cast<AlertPopup *>(stage->popups()->topPopup());
        ASSERT_NE(alert, nullptr);
        // Gives the dialog a turn of the event loop before its labels are read.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        // deleteHead keeps titles of up to fifty characters, so the 40 here pass it whole and the
        // dialog shortens the text. The prefix has 19 characters and 36 of the title follow, 55 in
        // all before the dots.
        EXPECT_EQ(alert->labHead()->text(), "Delete Todo list : " + title40.left(36) + "...");
        EXPECT_EQ(alert->labMessage()->text(), "Are you sure you want to delete the todo list ? ");
        EXPECT_EQ(alert->itemID, "L1");
        EXPECT_EQ(alert->isSynced, 1);
        settle();
        EXPECT_EQ(storedList().value("isDeleted").toInt(), 0) << "nothing before the answer";

        // The dialog's save button is the confirming answer.
        tap(alert->btnSave());
        settle();
        EXPECT_EQ(storedList().value("isDeleted").toInt(), 1);
        EXPECT_TRUE(liveItems().isEmpty());
        EXPECT_EQ(toasts(), QStringList { "Todo List deleted..." });
    }
}

// The limit is inclusive: fifty characters stay whole, while fifty-two are cut back to fifty and
// get dots.
TEST_F(TodoPopupTest, TheDeleteHeadTakesFiftyCharactersOfTheTitle)
{
    const QString fifty(50, QChar('x'));
    EXPECT_EQ(TodoList::deleteHead("Shop"), "Delete Todo list : Shop");
    EXPECT_EQ(TodoList::deleteHead(fifty), "Delete Todo list : " + fifty);
    EXPECT_EQ(TodoList::deleteHead(fifty + "yz"), "Delete Todo list : " + fifty + "...");
}

TEST_F(TodoPopupTest, ButtonsDoNothingWhileAnotherPopupLiesAbove)
{
    TodoPopup *popup = open(storeList());
    TodoList *list = popup->todoList();
    QTest::mouseClick(list->dateRow(), Qt::LeftButton, {}, list->dateRow()->rect().center());
    ASSERT_EQ(stackNames(), QStringList({ "TodoPopup", "QuickCalendar" }));
    for (QPushButton *b : { list->btnUpdate(), list->btnDelete(), list->btnCancel() }) {
        SCOPED_TRACE(b->text().toStdString());
        // The click is sent straight to the button, so the calendar on top does not intercept it.
        // The pop-up itself has to ignore the press.
        tap(b);
        EXPECT_EQ(stackNames(), QStringList({ "TodoPopup", "QuickCalendar" }));
        EXPECT_TRUE(model.isTodoPopupOpen);
    }
    EXPECT_TRUE(toasts().isEmpty());
    // With the calendar gone the pop-up is on top again, and a button that now works shows that
    // the earlier silence came from the stacking.
    stage->popups()->topPopup()->close();
    tap(list->btnAddItems());
    EXPECT_EQ(stackNames(), QStringList({ "TodoPopup", "TodoSuggestions" }));
}

TEST_F(TodoPopupTest, TheLinkAndTheButtonsAreFingersTargetsAtLowAndTheirEdgesTakeTheTap)
{
    // Set before show, so that the stage and the pop-up are built at this density.
    model.deviceRes = "LOW";
    show("Homescreen");
    TodoPopup *popup = open(storeList());
    settle();
    TodoList *list = popup->todoList();
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *> { popup->noteLink(),
             list->btnAddItems(), list->btnUpdate(), list->btnDelete(), list->btnCancel() })
        EXPECT_TRUE(FingerTarget::isAFingersTarget(b));
    // The head keeps the heading and the link inside the pop-up.
    EXPECT_TRUE(popup->rect().contains(popup->noteLink()->geometry().translated(
        popup->noteLink()->parentWidget()->pos())));

    // Above the link's underlined text, the tap still opens the note.
    EXPECT_EQ(FingerTarget::clicksOffTheContent(popup->noteLink()), 1);
    EXPECT_TRUE(stackNames().isEmpty());
    EXPECT_FALSE(model.isTodoPopupOpen);
    settle();

    exec("DELETE FROM Todo");
    exec("DELETE FROM ToDoItems");
    // The link's tap closed the earlier pop-up, so the pointer is given a new one before Cancel is
    // tried.
    popup = open(storeList());
    EXPECT_EQ(FingerTarget::clicksOffTheContent(popup->todoList()->btnCancel()), 1);
    EXPECT_TRUE(stackNames().isEmpty());
}

// Turned on the smallest phone over home, where the finger-sized note link
// takes a row of its own, a list of five items shows every row whole above
// the buttons, with nothing to scroll, and the pop-up fits the stage.
TEST_F(TodoPopupTest, TurnedAtLowAListOfFiveShowsEveryRowWholeAboveTheButtons)
{
    model.deviceRes = "LOW";
    show("Homescreen");
    // Swaps the stage's sides to lie across, with the density still "LOW".
    stage->resize(800, 480);
    QVariantList items;
    int n = 0;
    for (const char *title :
        { "Milk", "Bread", "Batteries for the kitchen clock", "Stamps", "Pay the water bill" })
        items << QVariantMap { { "UTodoItemID", QString("I%1").arg(++n) }, { "UTodoID", "L1" },
            { "ItemTitle", title }, { "ItemType", "Grocery" }, { "TodoItemTypeID", 11 },
            { "Status", 0 } };
    TodoPopup *popup = open(ItemRow(QVariantMap { { "UTodoID", "L1" }, { "UNoteID", "N1" },
        { "TodoTitle", "Weekend shopping" },
        { "StartDate", QDateTime(QDate(2100, 3, 5), QTime(0, 0), Clock::zone()) },
        { "isSynced", 0 }, { "TodoItems", items } }));
    settle();
    ASSERT_TRUE(popup->noteLink()->isVisible());

    auto *grid = popup->todoList()->findChild<TodoItemGrid *>();
    auto *buttons = popup->todoList()->findChild<QWidget *>("buttonRow");
    ASSERT_TRUE(grid && buttons);
    // The grid and the button row may have different parents, so both are mapped into the pop-up
    // before their positions are compared.
    const auto inPopup = [popup](const QWidget *w) {
        return QRect(w->mapTo(popup, QPoint()), w->size());
    };
    EXPECT_LT(inPopup(grid).bottom(), inPopup(buttons).top());
    EXPECT_TRUE(popup->rect().contains(inPopup(buttons)));
    EXPECT_TRUE(QRect(QPoint(), stage->size()).contains(popup->geometry()));
    // A scroll bar whose maximum is 0 has no range, so the whole content fits.
    EXPECT_EQ(grid->verticalScrollBar()->maximum(), 0) << "the list scrolls";
    for (const QWidget *row : grid->rows())
        EXPECT_TRUE(grid->viewport()->rect().contains(
            QRect(row->mapTo(grid->viewport(), QPoint()), row->size())))
            << row->geometry().y();
}

// A list of many entries: the pop-up builds the rows near its view, yet every
// entry is reached in order, in cells that fit the widest and the tallest
// entry (both far down the list), and an Update stores every entry, also
// those whose rows were never built.
TEST_F(TodoPopupTest, ALongListReachesEveryEntryInOrderAndUpdateStoresThemAll)
{
    constexpr int kItems = 150;
    // An index counted from 0, so the long title belongs to "Entry 121".
    constexpr int kLong = 120;
    // Off the home screen a row is as wide as its text.
    show("CreateNoteView", "view");
    exec("INSERT INTO Todo (UTodoID, UNoteID, TodoTitle, StartDate, CreatedDateTime, "
         "LastModifiedDateTime, isSynced, isDeleted) VALUES ('L1', 'N1', 'Moving', "
         "'2100-03-05 00:00:00', ?, ?, 0, 0)",
        { kOld, kOld });
    QVariantList items;
    QStringList titles;
    for (int i = 0; i < kItems; ++i) {
        const QString id = QString("I%1").arg(i + 1);
        const QString title = i == kLong
            ? QString("Entry %1 with a title long enough to wrap over several lines, far wider "
                      "than any cell of a row that shares its line with others")
                  .arg(i + 1)
            : QString("Entry %1").arg(i + 1);
        titles << title;
        exec("INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, TodoItemTypeID, Status, "
             "CreatedDateTime, LastModifiedDateTime, isSynced, isDeleted) "
             "VALUES (?, 'L1', ?, 11, 0, ?, ?, 0, 0)",
            { id, title, kOld, kOld });
        items << QVariantMap { { "UTodoItemID", id }, { "UTodoID", "L1" }, { "ItemTitle", title },
            { "TodoItemTypeID", 11 }, { "ItemType", "Grocery" }, { "Status", 0 } };
    }
    const ItemRow row(
        QVariantMap { { "UTodoID", "L1" }, { "UNoteID", "N1" }, { "TodoTitle", "Moving" },
            { "StartDate", QDateTime(QDate(2100, 3, 5), QTime(0, 0), Clock::zone()) },
            { "isSynced", 0 }, { "TodoItems", items } });
    TodoPopup *popup = open(row);
    settle();
    TodoList *list = popup->todoList();
    TodoItemGrid *grid = list->lstItem();
    EXPECT_EQ(list->itemCount(), kItems);
    ASSERT_LT(grid->rows().size(), kItems) << "rows wait until the list nears them";
    // Read again from the row because opening has turned its items into shared records. The plain
    // maps built above could not be matched with sameRecord.
    items = row.value("TodoItems").toList();

    // Down a view at a time: each row in sight is its entry's, in reading
    // order, whole in its cell, and no cell in sight lacks its row.
    const int columns = grid->columnCount();
    // The entry at index columns is the first one of the second line, so the two vertical
    // positions give the distance between lines.
    ASSERT_TRUE(grid->rowAt(0) && grid->rowAt(columns));
    const int pitch = grid->rowAt(columns)->y() - grid->rowAt(0)->y();
    ASSERT_GT(pitch, 0);
    QSet<int> reached;
    QScrollBar *bar = grid->verticalScrollBar();
    // The bound ends the loop if the scroll bar never reaches its maximum; normally the break
    // below does.
    for (int round = 0; round < 500; ++round) {
        // The part of the content now in view, in the same coordinates as the rows' geometry.
        const QRect sight(QPoint(0, bar->value()), grid->viewport()->size());
        QList<QPair<QPoint, int>> shown;
        for (int i = 0; i < kItems; ++i) {
            TodoListOptionRenderer *r = grid->rowAt(i);
            // An entry whose row has not been built gives a null pointer and is skipped, like a
            // row that is hidden or out of sight.
            const QRect cell = r ? r->geometry() : QRect();
            if (!r || !r->isVisible() || !cell.intersects(sight))
                continue;
            ASSERT_TRUE(r->item().sameRecord(ItemRow::of(items.at(i)))) << i;
            // The text's wanted width and its height at the actual width must both fit the cell,
            // so nothing is cut off.
            EXPECT_LE(r->widthHint(), r->width()) << i;
            EXPECT_LE(r->heightForWidth(r->width()), r->height()) << i;
            shown.append({ QPoint(cell.x(), cell.y()), i });
            reached.insert(i);
        }
        // Sorts by line and then from left to right, so that the index check below follows reading
        // order.
        std::sort(shown.begin(), shown.end(), [](const auto &a, const auto &b) {
            return a.first.y() != b.first.y() ? a.first.y() < b.first.y()
                                              : a.first.x() < b.first.x();
        });
        for (int k = 1; k < shown.size(); ++k)
            EXPECT_EQ(shown.at(k).second, shown.at(k - 1).second + 1) << "in order";
        int firstLine = bar->value() / pitch;
        if (firstLine * pitch + grid->rowAt(0)->height() <= bar->value())
            ++firstLine;
        // The line holding the last visible pixel. With the bar at 95, a viewport 200 high and a
        // pitch of 50, that is 294 / 50 = 5.
        const int lastLine = (bar->value() + grid->viewport()->height() - 1) / pitch;
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.first().second, firstLine * columns);
        EXPECT_EQ(shown.last().second, qMin(kItems, (lastLine + 1) * columns) - 1);
        // Tested after the checks, so the view at the very bottom is examined too.
        if (bar->value() == bar->maximum())
            break;
        // Values beyond the maximum are clamped, so the last step may be shorter and overlap the
        // view before it.
        bar->setValue(bar->value() + grid->viewport()->height());
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(reached.size(), kItems) << "every entry shows on the way down";
    EXPECT_TRUE(reached.contains(kLong));

    // The last entry ticks; the one before it goes; Update stores the rest.
    TodoListOptionRenderer *last = grid->rowAt(kItems - 1);
    ASSERT_TRUE(last && last->isVisible());
    QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(10, last->height() / 2));
    TodoListOptionRenderer *gone = grid->rowAt(kItems - 2);
    ASSERT_NE(gone, nullptr);
    // Five pixels from the right edge lies the part of the row that removes the item.
    QTest::mouseClick(gone, Qt::LeftButton, {}, QPoint(gone->width() - 5, gone->height() / 2));
    settle();
    EXPECT_EQ(list->itemCount(), kItems - 1);
    ASSERT_NE(grid->rowAt(kItems - 2), nullptr) << "the rows in sight come again";
    // After the removal 149 entries are left, so the former last one moves from index 149 to 148,
    // which is kItems - 2.
    EXPECT_TRUE(grid->rowAt(kItems - 2)->item().sameRecord(ItemRow::of(items.last())));
    titles.removeAt(kItems - 2);

    tap(list->btnUpdate());
    settle();
    const QList<QVariantMap> live = liveItems();
    QStringList stored;
    for (const QVariantMap &r : live)
        stored << r["ItemTitle"].toString();
    // The sequence must match in full, including entries whose rows had been dropped or never
    // built when Update was pressed.
    EXPECT_EQ(stored, titles);
    ASSERT_EQ(live.size(), kItems - 1);
    // The tick was made before the removal and the store, so it must travel with its entry into
    // the newly stored last row.
    EXPECT_EQ(live.last()["Status"].toInt(), 1);
    EXPECT_EQ(live.first()["Status"].toInt(), 0);
}

// The share is a percentage of the stage's height. "LOW" goes from 70 upright to 90 lying,
// "VERY_VERY_HIGH" from 70 to 85, and the other densities listed use 80.
TEST_F(TodoPopupTest, HeightShareFollowsDensityAndOrientation)
{
    struct Case
    {
        QString density;
        QSize stage;
        int share;
    };
    for (const Case &c : QList<Case> { { "LOW", { 240, 320 }, 70 }, { "LOW", { 320, 240 }, 90 },
             { "VERY_VERY_HIGH", { 1080, 1920 }, 70 }, { "VERY_VERY_HIGH", { 1920, 1080 }, 85 },
             { "HIGH", { 480, 800 }, 80 }, { "HIGH", { 800, 480 }, 80 },
             { "VERY_HIGH", { 1280, 720 }, 80 }, { "MEDIUM", { 320, 480 }, 80 } }) {
        SCOPED_TRACE(c.density.toStdString());
        EXPECT_EQ(TodoList::heightShareFor(c.stage, c.density), c.share);
    }
}

} // namespace
