/*
 * Drives the to-do suggestions pop-up with simulated taps and keys and checks what reaches the
 * shared AppModel list, the TIME_EVENT messages and the toasts. The fixture builds a Stage for a
 * device profile, puts a home screen on it and opens the pop-up over that screen; tests then read
 * the outcome back through small helpers. AppModel is one instance for the whole process, so
 * pop-ups and working list are emptied before and after each test and the device values are put
 * back. A test that needs another device or orientation calls useProfile() before it opens a
 * pop-up.
 */
#include "com/components/popups/TodoSuggestions.h"

#include "com/components/popups/PopupStackBinding.h"
#include "com/components/renderers/TodoCategoryRenderer.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/TodoIconModel.h"
#include "support/FingerTarget.h"
#include "support/HomeStandIn.h"
#include "support/MainDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The pop-up over the home screen on the seed database; the working list and
// the list-changed messages are read as the editors would.
class TodoSuggestionsTest : public MainDbFixture
{
protected:
    // The base fixture goes first. The model is emptied before useProfile() builds the stage, so
    // no pop-up or list entry from an earlier test is counted. Listening to TIME_EVENT is what
    // lets listChanges() find messages in answers.
    void SetUp() override
    {
        MainDbFixture::SetUp();
        model.clearPopups();
        model.arrTodoListItems.clear();
        listen(TovraEvent::TIME_EVENT);
        useProfile(DeviceProfile::byName("phone-high"));
    }

    // Runs in the reverse order of SetUp(): the stage goes first, while the model and the base
    // fixture are still in place, and the base teardown comes last.
    void TearDown() override
    {
        stage.reset();
        model.clearPopups();
        model.arrTodoListItems.clear();
        model.deviceRes = savedRes;
        model.stageWidth = savedWidth;
        model.stageHeight = savedHeight;
        MainDbFixture::TearDown();
    }

    // Replaces the whole stage, so pointers to widgets of the previous one must not be used
    // afterwards. Tests call it again for each device they try.
    void useProfile(const DeviceProfile &profile, Qt::Orientation orientation = Qt::Vertical)
    {
        // Destroys the old stage before the new one is constructed. Assignment alone would build
        // the new stage first, and two would exist for a moment.
        stage.reset();
        stage = std::make_unique<Stage>(profile);
        stage->setOrientation(orientation);
        PopupStackBinding::bind(*stage);
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
        // Constructed for its effect alone; nothing reads the object afterwards.
        ResolutionManager resolution(profile);
        // The model gets the upright measures whatever the orientation: the shorter side is the
        // width. A profile of 800 x 480 gives 480 and 800, the same as one of 480 x 800.
        model.stageWidth = qMin(profile.size.width(), profile.size.height());
        model.stageHeight = qMax(profile.size.width(), profile.size.height());
    }

    // Returns a plain pointer that the tests do not delete. A test that looks at the pop-up after
    // it may have closed keeps a QPointer, which turns null if the object is destroyed.
    TodoSuggestions *openPopup()
    {
        auto *popup = new TodoSuggestions;
        popup->open(stage->screens()->activeScreen());
        return popup;
    }

    static void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    int listChanges() const
    {
        int n = 0;
        for (const Answer &a : answers)
            if (a.type == TovraEvent::TIME_EVENT && a.data.Action == "ITEM_ADDED")
                n += a.data.Mode == "TODO" ? 1 : 1000;
        return n;
    }

    // "title|type|id" of each working-list entry.
    QStringList entries() const
    {
        QStringList out;
        for (const QVariant &e : model.arrTodoListItems) {
            const QVariantMap m = e.toMap();
            out << m["ItemTitle"].toString() + "|" + m["ItemType"].toString() + "|"
                    + m["TodoItemTypeID"].toString();
        }
        return out;
    }

    // Returns a list rather than one name, so a tile that stays marked beside the new one shows up
    // as a second entry.
    static QStringList chosenTiles(const TodoSuggestions *p)
    {
        QStringList out;
        for (const TodoCategoryRenderer *t : p->tiles())
            if (t->isChosen())
                out << t->optionName();
        return out;
    }

    // Must stay declared above the saved values: members are initialised in declaration order and
    // those initialisers read through this reference. They run when the fixture is constructed,
    // before SetUp() changes the model.
    AppModel &model = AppModel::getInstance();
    const QString savedRes = model.deviceRes;
    const int savedWidth = model.stageWidth;
    const int savedHeight = model.stageHeight;
    std::unique_ptr<Stage> stage;
};

TEST_F(TodoSuggestionsTest, TheGridShowsTheCategoryTableOfTheSeedDatabaseWithTheirPictures)
{
    // Ordered by id so that row i can be compared with table entry i, whose id must be i + 1.
    const auto rows = query("SELECT TodoItemTypeID, TodoCategoryType FROM TodoItemType "
                            "ORDER BY TodoItemTypeID");
    const auto &table = TodoSuggestions::acTodoSuggestions();
    ASSERT_EQ(table.size(), 21);
    ASSERT_EQ(rows.size(), 21);
    for (int i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].OptionName.toStdString());
        EXPECT_EQ(table[i].OptionID, i + 1) << "shown in id order";
        EXPECT_EQ(rows[i]["TodoItemTypeID"].toInt(), table[i].OptionID);
        EXPECT_EQ(rows[i]["TodoCategoryType"].toString(), table[i].OptionName);
        // The picture key equals the category name except for "Other", whose key is "Others".
        EXPECT_EQ(
            table[i].iconKey, table[i].OptionName == "Other" ? "Others" : table[i].OptionName);
        const QImage &icon = TodoIconModel::getInstance().getIcon(table[i].iconKey);
        EXPECT_FALSE(icon.isNull());
        // Copies of a QImage that share their data have the same cacheKey, so a differing key
        // shows that the lookup did not simply hand back the fallback picture.
        EXPECT_NE(icon.cacheKey(), model.otherIcon().cacheKey())
            << "a known picture, not the fallback";
    }

    TodoSuggestions *p = openPopup();
    ASSERT_EQ(p->tiles().size(), 21);
    for (int i = 0; i < 21; ++i) {
        const TodoCategoryRenderer *t = p->tiles()[i];
        EXPECT_EQ(t->label()->text(), table[i].OptionName);
        EXPECT_FALSE(t->icon()->pixmap().isNull());
        EXPECT_TRUE(t->isVisible());
    }
    EXPECT_TRUE(p->strItemType.isEmpty());
    EXPECT_EQ(p->intTypeID, 0);
    EXPECT_TRUE(chosenTiles(p).isEmpty());
    EXPECT_EQ(model.topPopup(), p);
}

TEST_F(TodoSuggestionsTest, TapOnATileChoosesItsCategoryAndMarksOnlyThatTile)
{
    TodoSuggestions *p = openPopup();
    // Focus is put in the text field first, so that the later check proves the tile tap took it
    // away.
    p->txtOtherItem()->setFocus();
    tap(p->tile("Bills"));
    EXPECT_EQ(p->labHead()->text(), "Item Details - 'Bills'");
    EXPECT_EQ(p->strItemType, "Bills");
    EXPECT_EQ(p->intTypeID, 3);
    EXPECT_FALSE(p->txtOtherItem()->hasFocus());
    EXPECT_EQ(chosenTiles(p), QStringList { "Bills" });
    // The label pointer is kept across the second tap to check that the tile left behind loses
    // both its highlight colour and its bold font.
    const QLabel *bills = p->tile("Bills")->label();
    EXPECT_EQ(bills->palette().color(QPalette::WindowText), QColor(0xFF9102));
    EXPECT_TRUE(bills->font().bold());

    tap(p->tile("Gym/Exercise"));
    EXPECT_EQ(p->labHead()->text(), "Item Details - 'Gym/Exercise'");
    EXPECT_EQ(p->intTypeID, 12);
    EXPECT_EQ(chosenTiles(p), QStringList { "Gym/Exercise" });
    EXPECT_EQ(bills->palette().color(QPalette::WindowText), QColor(0x969696));
    EXPECT_FALSE(bills->font().bold());
}

// Each case is one pop-up: an optional tile tap, optional typing, then one tap on Done, the add
// button or the note label. Done closes the pop-up in every case and files text without a category
// under "Other" with id 1; the other two keep it open and refuse to add without a category.
TEST_F(TodoSuggestionsTest, DoneAndTheAddActionsFollowTheirRules)
{
    enum Action { Done, AddButton, LabNote };
    struct Case
    {
        const char *name;
        QString typed;
        QString tile; // empty: none tapped
        Action action;
        QStringList added; // "title|type|id"
        QStringList toasts;
        bool open; // the pop-up after the tap
        QString inputAfter;
        QString headAfter;
    };
    const QString added = "To-do item '%1' added";
    // "Item" acts as the placeholder title. Done with only that text adds nothing, and a category
    // without text becomes "Item|Bills|3". The label differs from the button here: it adds an
    // empty title, as in "|Grocery|11", and leaves the field empty on refusal where the button
    // fills in "Item". Spaces around typed text are kept.
    const QList<Case> cases {
        { "done, nothing", "", "", Done, {}, {}, false, "", "" },
        { "done, text only", "Milk", "", Done, { "Milk|Other|1" }, {}, false, "", "" },
        { "done, category only", "", "Bills", Done, { "Item|Bills|3" }, {}, false, "", "" },
        { "done, the text Item", "Item", "", Done, {}, {}, false, "", "" },
        { "done, both", " Eggs ", "Dinner", Done, { " Eggs |Dinner|8" }, {}, false, "", "" },
        { "add, both", "Apples", "Grocery", AddButton, { "Apples|Grocery|11" },
            { added.arg("Grocery") }, true, "", "Item Details" },
        { "add, category only", "", "Grocery", AddButton, { "Item|Grocery|11" },
            { added.arg("Grocery") }, true, "", "Item Details" },
        { "label, category only", "", "Grocery", LabNote, { "|Grocery|11" },
            { added.arg("Grocery") }, true, "", "Item Details" },
        { "add, untrimmed", "  pay rent ", "Bills", AddButton, { "  pay rent |Bills|3" },
            { added.arg("Bills") }, true, "", "Item Details" },
        { "add, no category", "Milk", "", AddButton, {}, { "Please choose item category..." }, true,
            "Milk", "Item Details" },
        { "add, nothing", "", "", AddButton, {}, { "Please choose item category..." }, true, "Item",
            "Item Details" },
        { "label, no category", "", "", LabNote, {}, { "Please choose item category..." }, true, "",
            "Item Details" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // List and messages start empty in every case, because the comparisons below are exact and
        // would otherwise include what the previous case added.
        model.arrTodoListItems.clear();
        answers.clear();
        bridge.clearCalls();
        TodoSuggestions *p = openPopup();
        QPointer<TodoSuggestions> alive(p);
        if (!c.tile.isEmpty())
            tap(p->tile(c.tile));
        QTest::keyClicks(p->txtOtherItem(), c.typed);
        // The casts give the branches of the conditional one common pointer type.
        QWidget *target = c.action == Done ? static_cast<QWidget *>(p->btnDone())
            : c.action == AddButton        ? static_cast<QWidget *>(p->btnAdd())
                                           : static_cast<QWidget *>(p->labNote());
        tap(target);
        settle();
        EXPECT_EQ(entries(), c.added);
        EXPECT_EQ(listChanges(), c.added.size()) << "one list-changed message per item";
        EXPECT_EQ(toasts(), c.toasts);
        // Goes through the QPointer since a closed pop-up may already be destroyed; p itself is
        // used again only in the cases that expect it to be open.
        EXPECT_EQ(alive && alive->isOpen(), c.open);
        if (c.open) {
            EXPECT_EQ(p->txtOtherItem()->text(), c.inputAfter);
            EXPECT_EQ(p->labHead()->text(), c.headAfter);
            EXPECT_TRUE(chosenTiles(p).isEmpty());
            p->close();
        } else {
            EXPECT_TRUE(model.popupArray.isEmpty());
        }
        settle();
    }
}

// A new id is the list's length before the add plus one. With two entries the first add gets 3;
// after one removal the length is 2 again, so the next add gets 3 as well. Ids are therefore not
// unique in the list.
TEST_F(TodoSuggestionsTest, TheCategoryIsClearedAfterEveryAddAndItemIdsCountTheListBefore)
{
    // Two entries already listed; the first new one is number 3.
    model.arrTodoListItems << QVariant(QVariantMap { { "UTodoItemID", "S1" } })
                           << QVariant(QVariantMap { { "UTodoItemID", "S2" } });
    TodoSuggestions *p = openPopup();
    tap(p->tile("Doctor"));
    QTest::keyClicks(p->txtOtherItem(), "Check-up");
    tap(p->btnAdd());
    EXPECT_TRUE(p->strItemType.isEmpty());
    EXPECT_EQ(p->intTypeID, 0);
    // This add is refused, which leaves "Flowers" in the field. The later add under "Gifts" uses
    // that text without typing it again.
    QTest::keyClicks(p->txtOtherItem(), "Flowers");
    tap(p->btnAdd());
    EXPECT_EQ(toasts().last(), "Please choose item category...")
        << "the category went with the add";
    // A removal before the next add: the new entry takes the same number.
    model.arrTodoListItems.removeAt(0);
    tap(p->tile("Gifts"));
    tap(p->btnAdd());
    ASSERT_EQ(model.arrTodoListItems.size(), 3);
    // After the removal the list holds S2 and the two new items, so these stand at indexes 1 and
    // 2.
    const ItemRow third = ItemRow::of(model.arrTodoListItems[1]);
    const ItemRow fourth = ItemRow::of(model.arrTodoListItems[2]);
    EXPECT_EQ(third.value("ItemID").toInt(), 3);
    EXPECT_EQ(fourth.value("ItemID").toInt(), 3);
    EXPECT_EQ(fourth.value("ItemTitle").toString(), "Flowers");
    for (const ItemRow &row : { third, fourth }) {
        EXPECT_TRUE(ItemRow::holdsRow(row.toVariant()));
        // The column's presence is checked apart from its value, because an invalid QVariant also
        // converts to an empty string.
        EXPECT_TRUE(row.columns().contains("forDate")) << "a new item has an empty forDate";
        EXPECT_EQ(row.value("forDate").toString(), "");
        EXPECT_EQ(row.value("Status").toBool(), false);
    }
    EXPECT_TRUE(ItemRow::holdsRow(model.arrTodoListItems[1])) << "shared entries in the list";
}

TEST_F(TodoSuggestionsTest, AnOutsideTapClosesOnlyTheTopPopUpWithoutAddingThePendingItem)
{
    TodoSuggestions *p = openPopup();
    QPointer<TodoSuggestions> alive(p);
    // Category and text are both set, so closing through the add path would leave an entry and a
    // message behind; the checks at the end expect neither.
    tap(p->tile("Movie"));
    QTest::keyClicks(p->txtOtherItem(), "Dune");
    auto *upper = new Popup("Upper");
    upper->setFixedSize(50, 50);
    upper->open(stage->screens()->activeScreen(), true);
    stage->popups()->outsideTap();
    EXPECT_TRUE(alive && alive->isOpen()) << "under another pop-up the tap is not its own";
    upper->close();
    // The second outside tap proves something only if this pop-up is on top again.
    ASSERT_EQ(model.topPopup(), p);
    stage->popups()->outsideTap();
    settle();
    EXPECT_TRUE(!alive || !alive->isOpen());
    EXPECT_TRUE(model.arrTodoListItems.isEmpty());
    EXPECT_EQ(listChanges(), 0);
    EXPECT_TRUE(model.popupArray.isEmpty());
}

// On "LOW" both buttons are a finger high, upright and turned, and take a tap
// off their words; the bar stays whole inside the pop-up.
TEST_F(TodoSuggestionsTest, AtLowBothButtonsAreFingersTargets)
{
    for (const Qt::Orientation orientation : { Qt::Vertical, Qt::Horizontal }) {
        SCOPED_TRACE(orientation == Qt::Vertical ? "portrait" : "landscape");
        useProfile(DeviceProfile::byName("phone-low"), orientation);
        TodoSuggestions *p = openPopup();
        // Pending events are handled first, so that the button positions are measured after any
        // queued layout work.
        QCoreApplication::processEvents();
        for (QPushButton *b : { p->btnDone(), p->btnAdd() }) {
            EXPECT_TRUE(FingerTarget::isAFingersTarget(b));
            // Maps the button's bottom edge into the pop-up's coordinates; beyond the pop-up's
            // height it would be cut off.
            EXPECT_LE(b->mapTo(p, QPoint(0, b->height())).y(), p->height());
        }
        EXPECT_EQ(FingerTarget::clicksOffTheContent(p->btnAdd()), 1);
        p->close();
        settle();
    }
}

TEST_F(TodoSuggestionsTest, SizeFollowsTheStageAndThePopUpStaysCentred)
{
    struct Case
    {
        const char *profile;
        Qt::Orientation orientation;
        // Percentage of the stage height. Small devices use 95 in both orientations; larger ones
        // use 75 upright and 85 turned.
        int heightPercent;
    };
    const QList<Case> cases {
        { "phone-high", Qt::Vertical, 95 }, // shorter side at most 600
        { "phone-high", Qt::Horizontal, 95 },
        { "phone-very-very-high", Qt::Vertical, 75 },
        { "phone-very-very-high", Qt::Horizontal, 85 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            std::string(c.profile) + (c.orientation == Qt::Vertical ? " portrait" : " landscape"));
        useProfile(DeviceProfile::byName(c.profile), c.orientation);
        TodoSuggestions *p = openPopup();
        const QSize s = stage->size();
        // The width is 90 percent of the stage but at least 464, and never wider than the stage. A
        // stage 800 wide gives 720, one of 480 gives 464 because 432 is too little, and one of 400
        // gives 400.
        EXPECT_EQ(p->width(), qMin(s.width(), qMax(s.width() * 90 / 100, 464)));
        EXPECT_EQ(p->height(), s.height() * c.heightPercent / 100);
        // One pixel of tolerance, because centres are whole numbers: when the space left over is
        // odd, the two sides cannot be equal.
        EXPECT_NEAR(p->geometry().center().x(), stage->rect().center().x(), 1);
        EXPECT_NEAR(p->geometry().center().y(), stage->rect().center().y(), 1);
        EXPECT_EQ(p->labNote()->height(), p->labHead()->height());
        if (model.deviceRes == ResolutionManager::VERY_VERY_HIGH) {
            EXPECT_EQ(p->tiles().first()->size(), QSize(255, 155));
        }
        // A turn re-centres the pop-up.
        stage->setOrientation(c.orientation == Qt::Vertical ? Qt::Horizontal : Qt::Vertical);
        EXPECT_NEAR(p->geometry().center().x(), stage->rect().center().x(), 1);
        EXPECT_NEAR(p->geometry().center().y(), stage->rect().center().y(), 1);
        p->close();
        settle();
    }
}

} // namespace
