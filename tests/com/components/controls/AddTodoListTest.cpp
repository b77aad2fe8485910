#include "com/components/controls/AddTodoList.h"

#include "clock/Clock.h"
#include "com/components/NoteItemList.h"
#include "com/components/controls/DateTimeControl.h"
#include "com/components/controls/NativeTextField.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/popups/TodoSuggestions.h"
#include "com/components/popups/calendar/QuickCalendar.h"
#include "com/components/renderers/TodoCategoryRenderer.h"
#include "com/components/renderers/noteItems/ItemTitleRenderer.h"
#include "com/components/renderers/noteItems/TodoItemGrid.h"
#include "com/components/renderers/noteItems/TodoListOptionRenderer.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/Class/TagClass.h"
#include "com/views/NoteView.h"
#include "support/FingerTarget.h"
#include "support/HomeStandIn.h"
#include "support/MainDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Monday 9 June 2025, 12:00 in Berlin.
const QDateTime kNow = QDateTime::fromString("2025-06-09T10:00:00.000Z", Qt::ISODate);

// A new note in the real note screen on the seed database, its to-do editor
// opened by the note option as a user would.
class AddTodoListTest : public MainDbFixture
{
protected:
    // Saved dates are compared with Clock::now() for equality, so the time has to stand still for
    // the whole test. The day also decides two of the expected tags, Monday and June.
    ScopedClock clock { kNow, "Europe/Berlin" };
    std::unique_ptr<Stage> stage;

    // The screens and pop-ups are registered before anything is pushed, because openEditor() asks
    // UiRegistry for the note screen by name. The home screen goes to the bottom of the stack, so
    // a discarded note has somewhere to return to. The stop words are set here because the
    // expected tags depend on them.
    void SetUp() override
    {
        MainDbFixture::SetUp();
        createAlertDatabase();
        model.deviceMACAddress = "DEV";
        model.deviceRes = "HIGH";
        model.noteID = "";
        model.clearPopups();
        model.isTodoPopupOpen = false;
        model.acStopWords = QStringList { "the", "for", "a" };
        NoteView::registerWithUi();
        AddTodoList::registerWithUi();
        TodoSuggestions::registerWithUi();
        HomeStandIn::registerWithUi();
        stage = std::make_unique<Stage>();
        stage->resize(480, 800);
        PopupStackBinding::bind(*stage);
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
        listen(TovraEvent::TIME_EVENT);
    }

    // The stage goes first, and settleAll() then lets work started by its screens end before the
    // base class tears down. AppModel lives on after the test, so its pop-ups, working list and
    // stop words are put back by hand; otherwise the next test would start with them.
    void TearDown() override
    {
        stage.reset();
        settleAll();
        model.clearPopups();
        model.arrTodoListItems.clear();
        model.acStopWords = savedStopWords;
        MainDbFixture::TearDown();
    }

    // A failed drain() ends only this helper: the test is marked as failed, but its next lines
    // still run.
    void settleAll()
    {
        settle();
        ASSERT_TRUE(drain());
    }

    // Gives null when the active screen is not a note screen.
    NoteView *view() const { return qobject_cast<NoteView *>(stage->screens()->activeScreen()); }

    // A new note in edit with the to-do editor open.
    // A new note, or a stored note with one quick text put in edit.
    AddTodoList *openEditor(const QString &storedNote = QString())
    {
        // A stored note gets one quick text, so that its screen has a row to wait for, and it must
        // be put in edit by hand. A CREATE_NOTE screen takes the option message straight away.
        NoteNavigationDataClass nav;
        nav.Action = storedNote.isEmpty() ? "CREATE_NOTE" : "OPEN_NOTE";
        if (!storedNote.isEmpty()) {
            addNote(storedNote, "2025-05-01 08:00:00.000");
            addAttachment("Q" + storedNote, storedNote, "QuickNote", "call first", "",
                "2025-05-01 09:00:00.000");
            nav.noteID = storedNote;
            nav.notebookID = "1";
        }
        stage->screens()->pushScreen(UiRegistry::screen(NoteView::NAME), QVariant::fromValue(nav));
        settleAll();
        NoteView *v = view();
        EXPECT_NE(v, nullptr);
        if (!storedNote.isEmpty()) {
            // Edit is pressed only once the stored text has its row, because the rows may come
            // after the screen is pushed.
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return v->leftScroller()->rowCount() == 1; }, kWaitMs));
            v->onEditClicked();
            settleAll();
        }
        OptionDataClass option;
        option.Action = "OPTION_CLICKED";
        option.Mode = "NOTE_EDIT";
        option.Option = "ToDo List";
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, option);
        // The editor is read right after the broadcast with no wait, so the note screen has to
        // create it while it handles the message. ASSERT cannot be used in a function that returns
        // a value, which is why the callers test the result for null and stop there.
        auto *editor = qobject_cast<AddTodoList *>(v->addTodo());
        EXPECT_NE(editor, nullptr);
        return editor;
    }

    static void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    // Key presses add to what the line already holds and raise the signals of a user's edit, which
    // setText() would not do in full.
    void typeTitle(AddTodoList *editor, const QString &text)
    {
        editor->titleLine()->field()->setFocus();
        QTest::keyClicks(editor->titleLine()->field(), text);
    }

    TodoSuggestions *entryPopup() const
    {
        return qobject_cast<TodoSuggestions *>(stage->popups()->topPopup());
    }

    // Adds items through the item entry pop-up: "category:text" each.
    void addItems(AddTodoList *editor, const QStringList &items)
    {
        // The text before the first colon names the tile and the rest is typed, so "Grocery:"
        // picks the Grocery tile and types nothing. One pop-up serves all the items, so it has to
        // stay open until Done is tapped.
        tap(editor->btnAddItems());
        TodoSuggestions *p = entryPopup();
        ASSERT_NE(p, nullptr);
        for (const QString &item : items) {
            const QString category = item.section(':', 0, 0);
            tap(p->tile(category));
            QTest::keyClicks(p->txtOtherItem(), item.section(':', 1));
            tap(p->btnAdd());
        }
        tap(p->btnDone());
        settleAll();
    }

    QList<Answer> todoAnswers(const QString &mode) const { return answersFor(mode, "NEW_TODO"); }

    QStringList storedItems()
    {
        // Each entry reads title|type|status, such as "Run|12|1" for a ticked item, in rowid
        // order. The note is looked up by model.noteID, so that field must still name the note
        // under test when this is called.
        QStringList out;
        for (const auto &r :
            query("SELECT i.ItemTitle, i.TodoItemTypeID, i.Status FROM ToDoItems i "
                  "JOIN Todo t ON t.UTodoID = i.UTodoID WHERE t.TodoTitle <> 'Sample' "
                  "AND t.UNoteID = ? ORDER BY i.rowid",
                { model.noteID }))
            out << r["ItemTitle"].toString() + "|" + r["TodoItemTypeID"].toString() + "|"
                    + r["Status"].toString();
        return out;
    }

    QStringList storedTags(const QString &todoId)
    {
        // The id bound here is that of the list, not of one of its items. Links marked as deleted
        // are skipped, and sorting by name makes the result independent of the order in which the
        // links were written.
        QStringList out;
        for (const auto &r : query("SELECT t.TagName FROM TodoItemTags l JOIN Tag t ON t.UTagID = "
                                   "l.UTagID WHERE l.UTodoItemID = ? AND l.isDeleted = 0 "
                                   "ORDER BY t.TagName",
                 { todoId }))
            out << r["TagName"].toString();
        return out;
    }

    static QStringList tagWords(const QVariantList &tags)
    {
        // Order and repeats are kept as sent, so a test can check both. Each tag must also carry
        // the trait 3.
        QStringList out;
        for (const TagClass &t : TagClass::fromVariantList(tags)) {
            EXPECT_EQ(t.ContextualTrait, 3);
            out << t.TagDescription;
        }
        return out;
    }

    AppModel &model = AppModel::getInstance();
    // Copied while the fixture is constructed, which comes before SetUp() replaces the words.
    const QStringList savedStopWords = model.acStopWords.items();
};

TEST_F(AddTodoListTest, SaveIsRefusedUntilTheListHasATitleAndAnItem)
{
    struct Case
    {
        const char *name;
        QString title; // typed; "~" empties the line after typing
        QStringList items;
        QString toast;
    };
    // The title is checked before the items: with both absent, only the title message appears.
    // Blanks alone and the placeholder's own text count as no title.
    const QList<Case> cases {
        { "nothing", "", {}, "Please enter a title for Todo List..." },
        { "items, no title", "", { "Bills:Rent" }, "Please enter a title for Todo List..." },
        { "blanks only", "   ", { "Bills:Rent" }, "Please enter a title for Todo List..." },
        { "the placeholder typed", "List title", { "Bills:Rent" },
            "Please enter a title for Todo List..." },
        { "an emptied title", "~", { "Bills:Rent" }, "Please enter a title for Todo List..." },
        { "title, no items", "Week", {}, "Please add item to the Todo List..." },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AddTodoList *editor = openEditor();
        ASSERT_NE(editor, nullptr);
        if (c.title == "~") {
            typeTitle(editor, "Week");
            editor->titleLine()->field()->selectAll();
            QTest::keyClick(editor->titleLine()->field(), Qt::Key_Backspace);
        } else {
            typeTitle(editor, c.title);
        }
        if (!c.items.isEmpty())
            addItems(editor, c.items);
        // Drops what opening and filling the editor left behind, so the toast and the answers
        // checked below come from this tap on Save.
        bridge.clearCalls();
        answers.clear();
        tap(editor->btnSave());
        settleAll();
        EXPECT_EQ(toasts(), QStringList { c.toast });
        EXPECT_TRUE(todoAnswers("SAVE_TODO").isEmpty());
        EXPECT_EQ(view()->addTodo(), editor) << "the editor stays open";
        EXPECT_EQ(editor->dateControl()->getDateValue(), Clock::now()) << "the date is kept";
        tap(editor->btnCancel());
        settleAll();
        // Cancel takes off the editor but leaves the note open. Discarding the note as well lets
        // the next case begin without it.
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, [] {
            OptionDataClass d;
            d.Action = "ON_DISCARD";
            d.Mode = "NOTE_EDIT";
            return d;
        }());
        settleAll();
    }
}

TEST_F(AddTodoListTest, SaveSendsTheListWithItsTagsAndTheNoteScreenStoresIt)
{
    AddTodoList *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(editor->lstItem()->hasData());
    // The two blanks at the end must reach the database unchanged, while the stop words "for" and
    // "the" must give no tags.
    typeTitle(editor, "Weekend for the family  ");
    addItems(editor,
        { "Bills:Pay rent", "Other:Call grandma", "Bills:Water bill", "Gym/Exercise:Run",
            "Grocery:" });
    // The empty text of the last one became "Item" by the add button.
    ASSERT_EQ(editor->lstItem()->rows().size(), 5);
    EXPECT_EQ(editor->itemCount(), 5);
    // The rows show the very entries of the working list, and may remove them.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(editor->lstItem()->rows()[i]->item().sameRecord(
            ItemRow::of(model.arrTodoListItems[i])));
        EXPECT_TRUE(editor->lstItem()->rows()[i]->isEditing());
    }
    EXPECT_EQ(editor->lstItem()->rows()[4]->textLabel()->text(), "Item");
    // A tick on a new item is saved with it.
    TodoListOptionRenderer *run = editor->lstItem()->rows()[3];
    // A click near the left edge ticks the row; one near the right edge removes it, as a later
    // test does.
    QTest::mouseClick(run, Qt::LeftButton, {}, QPoint(10, run->height() / 2));
    answers.clear();
    tap(editor->btnSave());
    settleAll();

    const auto saved = todoAnswers("SAVE_TODO");
    ASSERT_EQ(saved.size(), 1);
    const OptionDataClass &d = saved.first().data;
    EXPECT_EQ(d.Option, "NOTE_EDIT");
    EXPECT_EQ(d.EvtRemName, "Weekend for the family  ") << "sent untrimmed";
    EXPECT_EQ(d.EvtRemType, "Todo");
    EXPECT_EQ(d.EvtRemDate, Clock::now()) << "made now, not picked";
    EXPECT_TRUE(d.selContextID.isNull());
    // The order is title words, item words, weekday, month, then categories. Five items give four
    // category tags, because "Other" adds none, and "bills" comes twice because two items have it,
    // which makes 16 tags in all.
    EXPECT_EQ(tagWords(d.acTags),
        (QStringList { "weekend", "family", "pay", "rent", "call", "grandma", "water", "bill",
            "run", "item", "Monday", "June", "bills", "bills", "gym/exercise", "grocery" }));

    // The note screen stored it inside the note's edit and took the editor
    // off; the note's Done commits it.
    EXPECT_EQ(view()->addTodo(), nullptr);
    EXPECT_TRUE(model.arrTodoListItems.isEmpty());
    // The queries below look the note up by model.noteID, so the id is taken before Done and put
    // back after it, whatever Done leaves in the field.
    const QString noteId = model.noteID;
    view()->onDoneClicked();
    settleAll();
    model.noteID = noteId;
    const auto lists
        = query("SELECT UTodoID, TodoTitle FROM Todo WHERE UNoteID = ?", { model.noteID });
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists.first()["TodoTitle"].toString(), "Weekend for the family  ");
    // The middle number follows the category, so both Bills items have 3. The last one is 1 only
    // for the ticked row.
    EXPECT_EQ(storedItems(),
        (QStringList {
            "Pay rent|3|0", "Call grandma|1|0", "Water bill|3|0", "Run|12|1", "Item|11|0" }));
    // The 16 tags sent end as 15 links, since the second "bills" adds none. The weekday and month
    // are expected in small letters here, though they were sent as "Monday" and "June".
    QStringList expectedTags { "bill", "bills", "call", "family", "grandma", "grocery",
        "gym/exercise", "item", "june", "monday", "pay", "rent", "run", "water", "weekend" };
    EXPECT_EQ(storedTags(lists.first()["UTodoID"].toString()), expectedTags)
        << "a repeated tag is linked once";
}

TEST_F(AddTodoListTest, APickedDayIsKeptAsItsMidnightAndGivesItsWeekdayAndMonth)
{
    AddTodoList *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // This part checks only that the row opens the calendar. It is closed unused, and the pick is
    // sent as a message so that the test can choose the exact time.
    tap(editor->dateRow());
    auto *calendar = qobject_cast<QuickCalendar *>(stage->popups()->topPopup());
    ASSERT_NE(calendar, nullptr) << "the date row opens the calendar";
    calendar->close();
    settleAll();

    OptionDataClass picked;
    picked.Action = "DATE_CHANGED";
    picked.Mode = "CALENDAR";
    // One second before midnight in the clock's zone shows that the time is cut off, not rounded:
    // the saved date is 00:00 on 2 September, a Tuesday, and not on the 3rd. The field shortens
    // the month to "Sept", while the tag has it in full.
    picked.SelectedDate = QDateTime(QDate(2025, 9, 2), QTime(23, 59, 59), Clock::zone());
    TovraEvent::getInstance().broadcast(TovraEvent::TIME_EVENT, picked);
    EXPECT_EQ(editor->dateControl()->textField()->text(), "2 - Sept - 2025");
    typeTitle(editor, "Trip");
    addItems(editor, { "Tickets:Train" });
    answers.clear();
    tap(editor->btnSave());
    settleAll();
    const auto saved = todoAnswers("SAVE_TODO");
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(
        saved.first().data.EvtRemDate, QDateTime(QDate(2025, 9, 2), QTime(0, 0), Clock::zone()));
    EXPECT_EQ(tagWords(saved.first().data.acTags),
        (QStringList { "trip", "train", "Tuesday", "September", "tickets" }));
}

TEST_F(AddTodoListTest, CancelEmptiesTheWorkingListBeforeItsMessage)
{
    AddTodoList *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    typeTitle(editor, "Errands");
    addItems(editor, { "Shopping:Shoes", "Library:Return books" });
    ASSERT_EQ(model.arrTodoListItems.size(), 2);
    // Starts at -1 so that a message that never came cannot pass for an empty list, which gives 0.
    qsizetype heldAtMessage = -1;
    QObject probe;
    TovraEvent::getInstance().addEventListener(
        TovraEvent::TOVRA_EVENT, &probe, [&](const TovraAbstractEvent &e) {
            // Other messages travel on the same event type, so the data is tested for null before
            // its Mode is read.
            if (const auto *d = e.dataAs<OptionDataClass>(); d && d->Mode == "CANCEL_TODO")
                heldAtMessage = model.arrTodoListItems.size();
        });
    answers.clear();
    tap(editor->btnCancel());
    settleAll();
    EXPECT_EQ(heldAtMessage, 0);
    ASSERT_EQ(todoAnswers("CANCEL_TODO").size(), 1);
    EXPECT_EQ(todoAnswers("CANCEL_TODO").first().data.Option, "NOTE_EDIT");
    EXPECT_EQ(view()->addTodo(), nullptr);
    EXPECT_TRUE(query("SELECT 1 FROM Todo WHERE UNoteID = ?", { model.noteID }).isEmpty());
}

TEST_F(AddTodoListTest, TheButtonsAreFingersTargetsAtLowAndTheirEdgesTakeTheTap)
{
    model.deviceRes = "LOW";
    AddTodoList *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    QCoreApplication::processEvents();
    for (QPushButton *b : { editor->btnAddItems(), editor->btnSave(), editor->btnCancel() })
        EXPECT_TRUE(FingerTarget::isAFingersTarget(b));
    answers.clear();
    // Above the drawn text, the tap still cancels, once.
    EXPECT_EQ(FingerTarget::clicksOffTheContent(editor->btnCancel()), 1);
    settleAll();
    EXPECT_EQ(todoAnswers("CANCEL_TODO").size(), 1);
}

TEST_F(AddTodoListTest, RemovingTheLastItemLeavesAnEmptyListAndSaveIsRefused)
{
    AddTodoList *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    typeTitle(editor, "Week");
    addItems(editor, { "Doctor:Dentist" });
    ASSERT_EQ(editor->lstItem()->rows().size(), 1);
    TodoListOptionRenderer *row = editor->lstItem()->rows().first();
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 5, row->height() / 2));
    // Having data means that a list was set, not that it has rows: a new editor gives false, while
    // one whose last item was removed gives true with no rows.
    EXPECT_TRUE(editor->lstItem()->hasData());
    EXPECT_TRUE(editor->lstItem()->rows().isEmpty());
    EXPECT_EQ(editor->itemCount(), 0);
    bridge.clearCalls();
    // The toast is read with no settling, so Save has to refuse within the tap itself.
    tap(editor->btnSave());
    EXPECT_EQ(toasts(), QStringList { "Please add item to the Todo List..." });
}

TEST_F(AddTodoListTest, TheNoteScreensCancelReadsTheEditorsTitleAndRows)
{
    struct Case
    {
        const char *name;
        QString title;
        QStringList items;
        bool refused;
    };
    const QList<Case> cases {
        { "empty editor", "", {}, false },
        { "a title", "Week", {}, true },
        { "an item", "", { "Deals:Sofa" }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The index of the case gives each one its own note, N0 to N2, since all three are stored
        // in the same database.
        AddTodoList *editor = openEditor("N" + QString::number(&c - cases.data()));
        ASSERT_NE(editor, nullptr);
        typeTitle(editor, c.title);
        if (!c.items.isEmpty())
            addItems(editor, c.items);
        // Properties are looked up by name at run time. A name that does not exist gives an empty
        // QVariant instead of a compile error, so this guards the names as well as the values.
        EXPECT_EQ(editor->property("title").toString(), c.title);
        EXPECT_EQ(editor->property("itemCount").toInt(), c.items.size());
        bridge.clearCalls();
        view()->onCancelPress();
        settleAll();
        // A title or an item alone is enough to hold the note screen back, and the editor must
        // then be cancelled by itself. An untouched editor does not stand in the way, so the
        // note's own question comes up.
        if (c.refused) {
            EXPECT_EQ(toasts(), QStringList { "Please save or cancel the Todo List..." });
            EXPECT_EQ(view()->addTodo(), editor);
            tap(editor->btnCancel());
            settleAll();
        } else {
            EXPECT_TRUE(toasts().isEmpty());
            EXPECT_NE(stage->popups()->topPopup(), nullptr) << "the unsaved-note question";
        }
        // Ends when the stack is empty, so close() has to take the pop-up off the stack at once.
        while (Popup *p = stage->popups()->topPopup())
            p->close();
        OptionDataClass discard;
        discard.Action = "ON_DISCARD";
        discard.Mode = "NOTE_EDIT";
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, discard);
        settleAll();
        ASSERT_EQ(stage->screens()->activeScreenName(), "Homescreen");
    }
}

TEST_F(AddTodoListTest, AnEditorOffTheScreenIgnoresListAndDateMessages)
{
    // Never shown and not on a stage. The working list gets an item and the date sent is three
    // days on, so an editor that did react would differ in its rows or its date.
    AddTodoList editor;
    const QDateTime made = editor.dateControl()->getDateValue();
    model.arrTodoListItems << TodoSuggestions::itemRow(ToDoListItem()).toVariant();
    for (const char *action : { "ITEM_ADDED", "DATE_CHANGED" }) {
        OptionDataClass d;
        d.Action = action;
        d.Mode = "TODO";
        d.SelectedDate = kNow.addDays(3);
        TovraEvent::getInstance().broadcast(TovraEvent::TIME_EVENT, d);
    }
    EXPECT_FALSE(editor.lstItem()->hasData());
    EXPECT_EQ(editor.dateControl()->getDateValue(), made);
}

TEST_F(AddTodoListTest, TheItemListHeightFollowsTheStage)
{
    struct Case
    {
        const char *density;
        QSize stage;
        int most;
    };
    // The height left over is not one margin for each density. HIGH keeps back 320 of 1024 and of
    // 600, but 400 of 1280 and 460 of 720; VERY_VERY_HIGH keeps back 700 of 1920 upright and 540
    // of 1080 on its side.
    const QList<Case> cases {
        { "VERY_VERY_HIGH", { 1080, 1920 }, 1220 },
        { "VERY_VERY_HIGH", { 1920, 1080 }, 540 },
        { "HIGH", { 600, 1024 }, 704 },
        { "HIGH", { 720, 1280 }, 880 },
        { "HIGH", { 1024, 600 }, 280 },
        { "HIGH", { 1280, 720 }, 260 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(AddTodoList::listMaxHeightFor(c.stage, c.density), c.most)
            << c.density << " " << c.stage.width() << "x" << c.stage.height();
    AddTodoList editor;
    // With no stage to measure, the list keeps its starting limit.
    EXPECT_EQ(editor.lstItem()->maximumHeight(), AddTodoList::INITIAL_LIST_HEIGHT);
}

} // namespace
