/*
 * Drives ShowAllView on a live Stage over a seeded database and checks the lists, tile layouts,
 * paging, pop-ups and navigation that result. A test writes its rows, and open() pushes the screen
 * with a mode and waits for the answer that belongs to that mode. Tests then broadcast messages on
 * the TovraEvent bus as tiles and menus would, and read back widgets, the AppModel singleton,
 * recorded answers, toasts and native bridge calls. Rows must be stored before the push or refresh
 * that is meant to find them. AppModel outlives a test, so the fixture sets its flags back before
 * and after each one.
 */
#include "com/views/ShowAllView.h"

#include "com/components/ScreenHeader.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/NavigationDropdownMenu.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/PicDisplayPopup.h"
#include "com/components/renderers/MonthRowPager.h"
#include "com/components/renderers/NoteScrollRenderer.h"
#include "com/components/renderers/noteItems/ToDoListRenderer.h"
#include "com/components/renderers/noteItems/TodoListOptionRenderer.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "storage/StorageLocations.h"
#include "support/CutParts.h"
#include "support/FreedOnProbe.h"
#include "support/MainDbFixture.h"
#include "ui/ListItemRenderer.h"
#include "ui/ListRenderer.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/SystemBrowser.h"
#include "ui/UiRegistry.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QUuid>
#include <atomic>
#include <memory>

namespace {

// Hands out the singleton by reference, so a flag written through it is the same one the screen
// reads.
AppModel &model()
{
    return AppModel::getInstance();
}

// Fills in just Action and Mode. Callers set further fields such as selContextID or FileName on
// the returned copy before they send it. List answers are imitated with an empty Action, as Mode
// alone names the list.
OptionDataClass message(const QString &action, const QString &mode)
{
    OptionDataClass data;
    data.Action = action;
    data.Mode = mode;
    return data;
}

// Several tests check the screen on the line right after this call, so they rely on listeners
// having run by the time broadcast() returns.
void send(const OptionDataClass &data)
{
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

// Zero padding keeps text order equal to date order: stamp(6, 2) gives "2025-06-02 10:00:00.000".
// Year and time are fixed, so two rows with the same month and day tie. The arguments are not
// range checked.
QString stamp(int month, int day)
{
    return QString("2025-%1-%2 10:00:00.000")
        .arg(month, 2, 10, QChar('0'))
        .arg(day, 2, 10, QChar('0'));
}

// Owns the stage and collects the addresses meant for the browser. View pointers returned by
// push() and open() are not deleted by tests and must not be used once their screen is popped or
// the stage is reset.
class ShowAllViewTest : public MainDbFixture
{
protected:
    // The base SetUp() comes first because exec() below needs its database. Registration must
    // precede push(), which looks the screen up by its name in UiRegistry.
    void SetUp() override
    {
        MainDbFixture::SetUp();
        ShowAllView::registerWithUi();
        PicDisplayPopup::registerWithUi();
        resetModel();
        // Records the address instead of starting a browser; returning true reports it as opened.
        // The lambda captures this fixture, so it must be taken out again before the fixture dies.
        SystemBrowser::setOpener([this](const QUrl &url) {
            opened << url.toString();
            return true;
        });
        // Rows brought along by the base fixture are flagged deleted, so the counts and first rows
        // that tests compare come from their own inserts alone.
        for (const char *table :
            { "Notes", "NoteAttachment", "EventReminder", "Todo", "NoteRecommendation" })
            exec(QString("UPDATE %1 SET isDeleted = 1").arg(table));
        // A second notebook beside "1", so that tests can tell one notebook's notes from
        // another's.
        exec("INSERT INTO Notebook (UBookID, NotebookTitle, CreatedDateTime, "
             "LastModifiedDateTime, isSynced, isDeleted) VALUES (?, ?, ?, ?, 0, 0)",
            { "NB-B", "Travel", stamp(1, 1), stamp(1, 1) });
    }

    void TearDown() override
    {
        // The stage goes first, while the database and model its screens use are still there.
        // Objects given to deleteLater() during that are destroyed by the next line, not in the
        // middle of a later test.
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Drops the lambda that points at this fixture before the fixture is destroyed.
        SystemBrowser::setOpener(nullptr);
        resetModel();
        MainDbFixture::TearDown();
    }

    // The common starting point: nothing loading, no months held, density class HIGH, and online
    // through WiFi alone. Since bNetConnected is already false, a test goes offline by clearing
    // bWIFIConnected.
    static void resetModel()
    {
        model().isScreenLoading = false;
        model().loadingData = false;
        model().loadingMoreData = false;
        model().acMonthWiseData = QVariantList();
        model().deviceRes = "HIGH";
        model().bWIFIConnected = true;
        model().bNetConnected = false;
    }

    // Shows a stage of the given profile with a placeholder at the bottom of its stack, which is
    // where popToFirstScreen() returns to. A failed ASSERT leaves just this helper, not the
    // calling test.
    void makeStage(const char *profile = "phone-high")
    {
        const DeviceProfile p = DeviceProfile::byName(profile);
        // The new stage is built before the assignment destroys an old one. Tests that change
        // profile therefore call stage.reset() first, so that two stages do not exist at once.
        stage = std::make_unique<Stage>(p);
        ResolutionManager resolution(p);
        stage->screens()->pushScreen([] { return new PlaceholderScreen("Homescreen"); });
        stage->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    }

    ScreenStack *stack() const { return stage->screens(); }

    // Pushes the screen as the navigation does; the bus it makes is heard
    // here too.
    ShowAllView *push(const QString &mode, const QString &bookId = {}, const QString &title = {})
    {
        // A stage is made only if there is none, so a test that wants another profile calls
        // makeStage() before its first push.
        if (!stage)
            makeStage();
        OptionDataClass data;
        data.Mode = mode;
        data.selContextID = bookId;
        data.selContextName = title;
        stack()->pushScreen(UiRegistry::screen("ShowAllView"), QVariant::fromValue(data));
        // Has to follow the push, and be repeated after each one. The list's answer is expected
        // later, from the event loop, so it is not missed.
        listen(TovraEvent::TOVRA_EVENT);
        // Null when the active screen is of another class, which is why callers assert the pointer
        // before using it.
        return qobject_cast<ShowAllView *>(stack()->activeScreen());
    }

    // Pushes it and waits for its list.
    ShowAllView *open(const QString &mode, const QString &bookId = {}, const QString &title = {})
    {
        // Without this, waitFor() could be satisfied by the answer of an earlier screen in the
        // same mode, as in the loops that open one mode several times.
        answers.clear();
        ShowAllView *view = push(mode, bookId, title);
        const ShowAllView::ModeInfo *info = ShowAllView::modeInfo(mode);
        EXPECT_TRUE(view && info) << qPrintable(mode);
        // An unknown mode has no answer to wait for, so the wait is skipped. The view is returned
        // even after a failed expectation, and the caller has to assert it.
        if (view && info) {
            EXPECT_TRUE(waitFor(QString(info->answerMode)).has_value()) << qPrintable(mode);
        }
        return view;
    }

    // The first month row shown, once the list has drawn.
    static NoteScrollRenderer *firstMonth(ShowAllView *view)
    {
        // Rows are created some time after the answer, so this polls. The result is null on a
        // timeout and also when the first row is of another class.
        if (!QTest::qWaitFor([&] { return !view->dg()->visibleRenderers().isEmpty(); }))
            return nullptr;
        // Being listed does not mean being laid out. Running the event loop a little longer lets
        // pending layout finish before callers read geometry.
        QTest::qWait(20);
        return qobject_cast<NoteScrollRenderer *>(view->dg()->visibleRenderers().first());
    }

    // Each item hangs on note n1, and one time serves as both creation and modification date, so
    // the item falls into the same month whichever of the two is used.
    void addItem(const QString &id, const QString &type, const QString &title,
        const QString &original, const QString &file, const QString &when, int synced = 0)
    {
        exec("INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, AttachmentType, "
             "AttachmentTitle, OriginalFileName, FileName, CreatedDateTime, "
             "LastModifiedDateTime, isSynced, isDeleted) VALUES (?, 'n1', ?, ?, ?, ?, ?, ?, ?, 0)",
            { id, type, title, original, file, when, when, synced });
    }

    // The kind is both the type and the start of the title, as in "Event e1". Start, end and until
    // are the same instant, which keeps the entry within one month.
    void addEventReminder(const QString &id, const QString &kind, const QString &when)
    {
        exec("INSERT INTO EventReminder (UEventReminderID, UNoteID, EventReminderType, "
             "EventReminderTitle, StartDate, EndDate, UntilDate, FrequencyID, CreatedDateTime, "
             "LastModifiedDateTime, isDeleted) VALUES (?, 'n1', ?, ?, ?, ?, ?, 1, ?, ?, 0)",
            { id, kind, kind + " " + id, when, when, when, when, when });
    }

    // One row of each kind, and two notes. The months are the expected values of
    // EachModeShowsItsOwnListUnderItsHeader, so a date changed here has to be changed there too.
    // n1 in June and n2 in May give the list of all notes two months, while NB-B holds n2 alone.
    void seedEveryKind()
    {
        addNote("n1", stamp(6, 2));
        addNote("n2", stamp(5, 3), "NB-B");
        addItem("p1", "PICTURE", "Harbour", "IMG_1.jpg", "th_p1.jpg", stamp(6, 4));
        addItem("v1", "VOICE", "Memo", "rec.m4a", "rec.m4a", stamp(4, 5));
        addItem("m1", "VIDEO", "Boat", "VID.mp4", "boat.mp4", stamp(3, 6));
        addEventReminder("e1", "Event", stamp(6, 7));
        addEventReminder("r1", "Reminder", stamp(2, 8));
        exec("INSERT INTO Todo (UTodoID, UNoteID, TodoTitle, StartDate, CreatedDateTime, "
             "LastModifiedDateTime, isDeleted) VALUES ('t1', 'n1', 'Groceries', ?, ?, ?, 0)",
            { stamp(1, 9), stamp(1, 9), stamp(1, 9) });
        exec("INSERT INTO NoteRecommendation (URecommendationID, UNoteID, RecommendationType, "
             "Title, Url, LastModifiedDateTime, isDeleted) VALUES ('c1', 'n1', 'Web', 'Markets', "
             "'https://example.org', ?, 0)",
            { stamp(5, 10) });
    }

    // Null until makeStage() runs.
    std::unique_ptr<Stage> stage;
    QStringList opened; // addresses handed to the browser
};

TEST_F(ShowAllViewTest, EachModeShowsItsOwnListUnderItsHeader)
{
    seedEveryKind();
    struct Case
    {
        const char *mode;
        const char *bookId;
        const char *title; // the header's
        const char *menuName;
        bool newNoteButton;
        const char *month; // "YYYY-MM" of the newest month
        const char *idColumn;
        const char *id;
    };
    // The month of each case follows from seedEveryKind(): the voice memo is stamped 5 April,
    // hence "2025-04". Events and reminders share a table, so their rows also check that the two
    // types are kept apart.
    const Case cases[] {
        { "SHOW_ALL_NOTE", "", "Notes", "Notes", false, "2025-06", "UNoteID", "n1" },
        { "SHOW_ALL_PICTURE", "", "Pictures", "Pictures", true, "2025-06", "UNoteAttachmentID",
            "p1" },
        { "SHOW_ALL_AUDIO", "", "Audio", "Audio", true, "2025-04", "UNoteAttachmentID", "v1" },
        { "SHOW_ALL_VIDEO", "", "Video", "Video", true, "2025-03", "UNoteAttachmentID", "m1" },
        { "SHOW_ALL_EVENT", "", "Events", "Events", true, "2025-06", "UEventReminderID", "e1" },
        { "SHOW_ALL_REMINDER", "", "Reminders", "Reminders", true, "2025-02", "UEventReminderID",
            "r1" },
        { "SHOW_ALL_TODO", "", "Todo Lists", "Todo Lists", true, "2025-01", "UTodoID", "t1" },
        { "SHOW_RECOMMENDATION", "", "Clues", "Clues", false, "2025-05", "URecommendationID",
            "c1" },
        { "SHOW_NOTEBOOKS_CONTENT", "NB-B", "Notebook", "ShowAllView", true, "2025-05", "UNoteID",
            "n2" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // Set to true so that the check after the answer means something; left false, it would
        // pass even if the screen did not clear the flag.
        model().isScreenLoading = true;
        // "Travel" is passed in each case, yet no case expects it in the header's first label: a
        // notebook is headed "Notebook" there.
        ShowAllView *view = open(c.mode, c.bookId, "Travel");
        ASSERT_TRUE(view);
        EXPECT_EQ(view->scrHead()->label1()->text(), c.title);
        EXPECT_EQ(view->scrHead()->btnNewNote()->isVisible(), c.newNoteButton);
        EXPECT_EQ(view->navigationDdMenu()->screenName, c.menuName);
        // All notes span two months, every other list one.
        const bool allNotes = QString(c.mode) == "SHOW_ALL_NOTE";
        ASSERT_EQ(view->resultArr().size(), allNotes ? 2 : 1);
        EXPECT_EQ(key(view->resultArr().first()), c.month);
        EXPECT_EQ(column(data(view->resultArr().first()), c.idColumn), QStringList { c.id });
        // The months are kept both in the screen and in the model, and the two must not drift
        // apart.
        EXPECT_EQ(model().acMonthWiseData.size(), view->resultArr().size());
        EXPECT_FALSE(view->hgLoading()->isVisible());
        EXPECT_FALSE(view->labNoData()->isVisible());
        EXPECT_FALSE(model().isScreenLoading) << "the back key works again";
        // The month is drawn by its row.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->dg()->visibleRenderers().isEmpty(); }));
        auto *row = qobject_cast<NoteScrollRenderer *>(view->dg()->visibleRenderers().first());
        ASSERT_TRUE(row);
        // The newest month holds a single item in each mode. For all notes that is June with n1,
        // as n2 belongs to May.
        EXPECT_EQ(row->countText(), "1");
        // Goes back to the placeholder so that the next mode starts from the same stack, on the
        // same stage.
        stack()->popToFirstScreen();
    }
}

// Works from geometry instead of pictures: the strip must lie inside its month row, the tiles
// inside the strip's height, and no tile over its neighbour. Three or four items of a kind are
// seeded in one month because the overlap check needs at least two tiles in view.
TEST_F(ShowAllViewTest, TilesOfEveryKindStandWholeInTheirMonthStrip)
{
    addNote("n1", stamp(6, 2));
    for (const char *id : { "p1", "p2", "p3", "p4" })
        addItem(id, "PICTURE", "Harbour", "IMG_1.jpg", QString("th_%1.jpg").arg(id), stamp(6, 4));
    for (const char *id : { "t1", "t2", "t3" }) {
        exec("INSERT INTO Todo (UTodoID, UNoteID, TodoTitle, StartDate, CreatedDateTime, "
             "LastModifiedDateTime, isDeleted) VALUES (?, 'n1', 'Shopping', ?, ?, ?, 0)",
            { id, stamp(6, 9), stamp(6, 9), stamp(6, 9) });
        for (const char *item : { "Milk", "Bread", "Apples", "Tea" })
            exec("INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, TodoItemTypeID, "
                 "Status, isDeleted) VALUES (?, ?, ?, 1, 0, 0)",
                { QString(id) + item, id, item });
    }
    for (const char *id : { "v1", "v2", "v3" })
        addItem(id, "VOICE", QString("Voice memo %1").arg(id), "rec.m4a", "rec.m4a", stamp(6, 5));
    for (const char *id : { "c1", "c2", "c3" })
        exec("INSERT INTO NoteRecommendation (URecommendationID, UNoteID, RecommendationType, "
             "Title, Url, Description, LastModifiedDateTime, isDeleted) VALUES (?, 'n1', 'Web', "
             "'Markets', ?, 'Fish', ?, 0)",
            { id, QString("https://example.org/markets/%1").arg(id), stamp(6, 10) });
    struct Case
    {
        const char *mode;
        const char *profile;
        Qt::Orientation orientation;
    };
    const Case cases[] {
        { "SHOW_ALL_TODO", "phone-low", Qt::Vertical },
        { "SHOW_ALL_TODO", "phone-high", Qt::Vertical },
        { "SHOW_ALL_TODO", "tablet-medium", Qt::Vertical },
        { "SHOW_ALL_PICTURE", "phone-low", Qt::Vertical },
        { "SHOW_ALL_PICTURE", "phone-high", Qt::Vertical },
        { "SHOW_ALL_PICTURE", "phone-high", Qt::Horizontal },
        { "SHOW_ALL_PICTURE", "phone-very-very-high", Qt::Vertical },
        { "SHOW_ALL_AUDIO", "phone-low", Qt::Vertical },
        { "SHOW_ALL_AUDIO", "tablet-medium", Qt::Vertical },
        { "SHOW_RECOMMENDATION", "phone-low", Qt::Vertical },
        { "SHOW_RECOMMENDATION", "tablet-medium", Qt::Horizontal },
    };
    for (const Case &c : cases) {
        const QString label
            = QString("%1 on %2%3")
                  .arg(c.mode, c.profile, c.orientation == Qt::Horizontal ? " turned" : "");
        SCOPED_TRACE(qPrintable(label));
        // Destroys the old stage with its screens before the next profile's stage is built. The
        // rows stay in the database for all cases.
        stage.reset();
        makeStage(c.profile);
        // Turned before the list is opened, so the screen is laid out for the turned size from the
        // start.
        if (c.orientation == Qt::Horizontal)
            stage->setOrientation(Qt::Horizontal);
        ShowAllView *view = open(c.mode);
        ASSERT_TRUE(view);
        NoteScrollRenderer *row = firstMonth(view);
        ASSERT_TRUE(row);
        const QList<ListItemRenderer *> tiles = row->strip()->visibleRenderers();
        // With a single tile the check against the next one would never run and the case would
        // pass without testing it.
        ASSERT_GE(tiles.size(), 2);
        EXPECT_TRUE(row->rect().contains(row->strip()->geometry())) << "the strip is cut";
        // Tiles are held to the top and bottom of this area only. The strip scrolls sideways, so
        // its last tile may run past the right edge.
        const QRect shown = row->strip()->viewport()->rect();
        for (qsizetype i = 0; i < tiles.size(); ++i) {
            const QRect tile = tiles.at(i)->geometry();
            EXPECT_GE(tile.top(), shown.top()) << "tile " << i;
            EXPECT_LE(tile.bottom(), shown.bottom()) << "tile " << i << " is cut at the bottom";
            if (i + 1 < tiles.size()) {
                // QRect::right() is the last pixel inside: a tile at x 0 that is 100 wide has
                // right() 99, so the next one may start at 100 but not at 99.
                EXPECT_LE(tile.right(), tiles.at(i + 1)->geometry().left() - 1)
                    << "tile " << i << " covers the next";
            }
            // Joined into one text and compared with an empty one, so that a failure prints the
            // parts that are cut.
            EXPECT_EQ(cutParts(tiles.at(i), "tile").join(", ").toStdString(), "");
            EXPECT_EQ(cutTexts(tiles.at(i)).join(", ").toStdString(), "");
        }
    }
}

// Three lists of three items each, checked upright and turned. Both turns use the same database,
// so a tick made in the first may be seen by the second.
TEST_F(ShowAllViewTest, ToDoItemsInTheTilesKeepAFingersTargetAtLow)
{
    addNote("n1", stamp(6, 2));
    for (const char *id : { "t1", "t2", "t3" }) {
        exec("INSERT INTO Todo (UTodoID, UNoteID, TodoTitle, StartDate, CreatedDateTime, "
             "LastModifiedDateTime, isDeleted) VALUES (?, 'n1', ?, ?, ?, ?, 0)",
            { id, QString("Shopping %1").arg(id), stamp(6, 14), stamp(6, 14), stamp(6, 14) });
        for (const char *item : { "Milk", "Bread", "Apples" })
            exec("INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, TodoItemTypeID, "
                 "Status, isDeleted) VALUES (?, ?, ?, 1, 0, 0)",
                { QString(id) + item, id, item });
    }
    for (const Qt::Orientation turn : { Qt::Vertical, Qt::Horizontal }) {
        SCOPED_TRACE(turn == Qt::Vertical ? "upright" : "turned");
        stage.reset();
        makeStage("phone-low");
        stage->setOrientation(turn);
        ShowAllView *view = open("SHOW_ALL_TODO");
        ASSERT_TRUE(view);
        NoteScrollRenderer *month = firstMonth(view);
        ASSERT_TRUE(month);
        const QList<ListItemRenderer *> tiles = month->strip()->visibleRenderers();
        ASSERT_GE(tiles.size(), 2);
        for (ListItemRenderer *tile : tiles) {
            const QList<TodoListOptionRenderer *> items
                = tile->findChildren<TodoListOptionRenderer *>();
            // Each inserted item must have a row of its own; a missing row would also mean that
            // the size checks below tested fewer items.
            ASSERT_EQ(items.size(), 3);
            for (TodoListOptionRenderer *item : items) {
                const QString title = item->item().value("ItemTitle").toString();
                SCOPED_TRACE(qPrintable(title));
                // The row is not squeezed below its own height, so its box
                // keeps the whole tap area.
                EXPECT_GE(item->height(), item->heightForWidth(item->width()));
                const QRect area = item->checkBox()->geometry();
                EXPECT_GE(area.width(), ReadableSize::LOW_TARGET_PX);
                EXPECT_GE(area.height(), ReadableSize::LOW_TARGET_PX);
            }
        }
        // A tap at the area's corner, away from the drawn box, flips the item
        // once (the first turn's tick may still be on its way to the store).
        TodoListOptionRenderer *first = tiles.first()->findChildren<TodoListOptionRenderer *>()[0];
        // Read instead of assumed to be false, because the upright pass may already have ticked
        // this item.
        const bool was = first->checkBox()->isChecked();
        const QRect area = first->checkBox()->geometry();
        // The point is in the row's coordinates, one pixel inside the corner of the box's area. If
        // both the row and its box reacted, the item would flip twice and end as it began, which
        // the next check would catch.
        QTest::mouseClick(first, Qt::LeftButton, {}, area.topLeft() + QPoint(1, 1));
        EXPECT_NE(first->checkBox()->isChecked(), was);
        // The row's own data must follow the drawn tick, not just the widget.
        EXPECT_NE(first->item().value("Status").toBool(), was);
    }
}

// The category lines of every shown item of a tile lie inside it and no
// item row is squeezed below its own height; returns how many item texts
// wrap over more than one line.
int expectWholeToDoTiles(const NoteScrollRenderer *month)
{
    // This function uses EXPECT throughout because GoogleTest's fatal ASSERT macros work only in
    // functions that return void. The caller must make sure the strip has tiles, or the loop
    // checks nothing and 0 is returned.
    int wrapped = 0;
    EXPECT_TRUE(month->rect().contains(month->strip()->geometry())) << "the strip is cut";
    const QRect shown = month->strip()->viewport()->rect();
    for (ListItemRenderer *tile : month->strip()->visibleRenderers()) {
        EXPECT_GE(tile->geometry().top(), shown.top());
        EXPECT_LE(tile->geometry().bottom(), shown.bottom()) << "the tile is cut at the bottom";
        for (TodoListOptionRenderer *item : tile->findChildren<TodoListOptionRenderer *>()) {
            const QString title = item->item().value("ItemTitle").toString();
            SCOPED_TRACE(qPrintable(title));
            // The label is nested inside the tile, so its corner is mapped into the tile's
            // coordinates before the two rectangles are compared.
            const QRect type(item->typeLabel()->mapTo(tile, QPoint()), item->typeLabel()->size());
            EXPECT_FALSE(item->typeLabel()->text().isEmpty());
            EXPECT_TRUE(tile->rect().contains(type))
                << "category at " << type.y() << "+" << type.height() << " in a card "
                << tile->height() << " high";
            EXPECT_GE(item->height(), item->heightForWidth(item->width()));
            // One and a half line heights lie between one line and two. With a line spacing of 20
            // the limit is 30: a label 20 high is not counted, one 40 high is.
            if (item->textLabel()->height()
                > item->textLabel()->fontMetrics().lineSpacing() * 3 / 2)
                ++wrapped;
        }
        EXPECT_EQ(cutParts(tile, "tile").join(", ").toStdString(), "");
        EXPECT_EQ(cutTexts(tile).join(", ").toStdString(), "");
    }
    return wrapped;
}

// Has to be long enough to wrap on each profile and turn tested, since at least one wrapped item
// is expected in every pass.
const char *const kLongItem
    = "Pick up the dry cleaning and the parcel from the post office on the way home";

TEST_F(ShowAllViewTest, ToDoCardsGrowWithTheirWrappedTextsOnEveryProfileAndTurn)
{
    addNote("n1", stamp(6, 2));
    // Newest first: the long item and the long title are on the first two
    // cards, which every profile shows.
    const QStringList items[] { { "Apples", "Soap", "Rice", "Eggs" }, { "Bread" },
        { "Milk", kLongItem, "Tea" } };
    // The array runs from oldest to newest: t0 gets 9 June and t2 gets 11 June. So t2 with the
    // long item comes first, then t1 with the long title, then t0.
    for (int i = 0; i < 3; ++i) {
        const QString id = QString("t%1").arg(i);
        exec("INSERT INTO Todo (UTodoID, UNoteID, TodoTitle, StartDate, CreatedDateTime, "
             "LastModifiedDateTime, isDeleted) VALUES (?, 'n1', ?, ?, ?, ?, 0)",
            { id, i == 1 ? "Everything for the weekend at the lake with the children" : "Shop",
                stamp(6, 9 + i), stamp(6, 9 + i), stamp(6, 9 + i) });
        // The key is the list's id plus the first eight characters of the text, "t2Milk" for
        // example, so items of one list must differ within those characters.
        for (const QString &item : items[i])
            exec("INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, TodoItemTypeID, "
                 "Status, isDeleted) VALUES (?, ?, ?, 1, 0, 0)",
                { id + item.left(8), id, item });
    }
    for (const char *profile :
        { "phone-low", "phone-high", "phone-very-high", "phone-very-very-high", "tablet-medium" }) {
        for (const Qt::Orientation turn : { Qt::Vertical, Qt::Horizontal }) {
            SCOPED_TRACE(std::string(profile) + (turn == Qt::Horizontal ? " turned" : ""));
            stage.reset();
            makeStage(profile);
            stage->setOrientation(turn);
            ShowAllView *view = open("SHOW_ALL_TODO");
            ASSERT_TRUE(view);
            NoteScrollRenderer *month = firstMonth(view);
            ASSERT_TRUE(month);
            // Both long cards have to be in view, or the check below would miss the title or the
            // item that makes them grow.
            ASSERT_GE(month->strip()->visibleRenderers().size(), 2);
            EXPECT_GE(expectWholeToDoTiles(month), 1) << "no item text wraps here";
        }
    }
}

// The month list and each month row both ask for the height of the cards
// they hold: each card is laid out once to be measured.
TEST_F(ShowAllViewTest, EachToDoCardIsMeasuredOnceForTheMonthsAndTheirStrips)
{
    addNote("n1", stamp(6, 2));
    // Titles of this run alone: no height kept from another test is theirs.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(8);
    constexpr int kLists = 4;
    for (int i = 0; i < kLists; ++i) {
        const QString id = QString("t%1").arg(i);
        // The months alternate: lists 0 and 2 fall in June, 1 and 3 in May. That makes two strips
        // of two cards, so both the month list and several strips ask for heights.
        exec("INSERT INTO Todo (UTodoID, UNoteID, TodoTitle, StartDate, CreatedDateTime, "
             "LastModifiedDateTime, isDeleted) VALUES (?, 'n1', ?, ?, ?, ?, 0)",
            { id, QString("Shop %1 %2").arg(i).arg(tag), stamp(6 - i % 2, 9 + i),
                stamp(6 - i % 2, 9 + i), stamp(6 - i % 2, 9 + i) });
        exec("INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, TodoItemTypeID, "
             "Status, isDeleted) VALUES (?, ?, 'Milk', 1, 0, 0)",
            { id + "m", id });
    }
    makeStage("phone-low");
    // The counter runs on across tests, so only the difference counts. It is read just before the
    // screen opens, to take in whatever is measured during opening.
    const int before = ToDoListRenderer::measuredCards();
    ShowAllView *view = open("SHOW_ALL_TODO");
    ASSERT_TRUE(view);
    ASSERT_TRUE(firstMonth(view));
    // Gives late layout passes time to run, so that a repeated measurement would still be counted.
    QTest::qWait(20);
    // Each list once. The model card every strip is at least as tall as
    // carries today's date, so another test may have measured it already; it
    // is measured once as the screen opens and once on it.
    const int measured = ToDoListRenderer::measuredCards() - before;
    EXPECT_GE(measured, kLists);
    // Four lists plus two for the model card make six. Measuring each list again for its strip
    // would already give eight.
    EXPECT_LE(measured, kLists + 2);
}

// Cards come a page at a time: one taller than every card before it makes
// its strip and the month rows taller.
TEST_F(ShowAllViewTest, ATallerCardOfALaterPageGrowsItsStripAndTheMonths)
{
    addNote("n1", stamp(6, 2));
    // Dates run backwards: t01 is stamped 27 June and is the newest, t12 is stamped 16 June and is
    // the oldest. The first page of ten therefore ends with t10.
    for (int i = 1; i <= 12; ++i) {
        const QString id = QString("t%1").arg(i, 2, 10, QChar('0'));
        // The oldest two come on the second page.
        exec("INSERT INTO Todo (UTodoID, UNoteID, TodoTitle, StartDate, CreatedDateTime, "
             "LastModifiedDateTime, isDeleted) VALUES (?, 'n1', 'Shop', ?, ?, ?, 0)",
            { id, stamp(6, 28 - i), stamp(6, 28 - i), stamp(6, 28 - i) });
        // Only t11 and t12 get the long text, three times each. Both lie beyond the first page, so
        // the strip is first sized for short cards.
        for (int k = 0; k < 3; ++k)
            exec("INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, TodoItemTypeID, "
                 "Status, isDeleted) VALUES (?, ?, ?, 1, 0, 0)",
                { id + QString::number(k), id, i > 10 ? QString(kLongItem) : QString("Milk") });
    }
    makeStage("phone-low");
    ShowAllView *view = open("SHOW_ALL_TODO");
    ASSERT_TRUE(view);
    NoteScrollRenderer *month = firstMonth(view);
    ASSERT_TRUE(month);
    // The starting condition of the test: if the long cards were already loaded, the heights taken
    // next would not grow.
    ASSERT_EQ(month->pager()->rows().size(), 10);
    const int stripBefore = month->strip()->height();
    const int monthBefore = view->dg()->itemExtent();
    QScrollBar *bar = month->strip()->scrollBar();
    // Reaching the end of the strip is what makes the pager fetch the next page.
    bar->setValue(bar->maximum());
    ASSERT_TRUE(QTest::qWaitFor([&] { return month->pager()->rows().size() == 12; }));
    QTest::qWait(20);
    EXPECT_GT(month->strip()->height(), stripBefore);
    EXPECT_GT(view->dg()->itemExtent(), monthBefore);
    // The two added cards have moved the maximum further out, so the strip is scrolled again to
    // bring the long cards into view.
    bar->setValue(bar->maximum());
    QTest::qWait(20);
    // One long card in view is enough, as each of its three items wraps.
    EXPECT_GE(expectWholeToDoTiles(month), 3);
}

// Sets the rows held after the first answer against the month's total. The rows end at the page
// size, while Count in the first row still gives the full number: a notebook with seven notes
// holds six rows and reports 7.
TEST_F(ShowAllViewTest, FirstPagesFollowTheDensityClassButANotebookHoldsSix)
{
    for (int i = 1; i <= 12; ++i)
        addItem(QString("p%1").arg(i), "PICTURE", "", "IMG.jpg", QString("p%1.jpg").arg(i),
            stamp(7, i));
    for (int i = 1; i <= 7; ++i)
        addNote(QString("n%1").arg(i), stamp(7, i), "NB-B");
    struct Case
    {
        const char *mode;
        const char *deviceRes;
        int held;
        const char *count;
    };
    const Case cases[] {
        { "SHOW_ALL_PICTURE", "HIGH", 10, "12" },
        { "SHOW_ALL_PICTURE", "VERY_VERY_HIGH", 12, "12" },
        { "SHOW_NOTEBOOKS_CONTENT", "HIGH", 6, "7" },
        { "SHOW_NOTEBOOKS_CONTENT", "VERY_VERY_HIGH", 6, "7" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.deviceRes);
        // Set before the screen opens, because the first query already uses the page size that
        // goes with it.
        model().deviceRes = c.deviceRes;
        ShowAllView *view = open(c.mode, "NB-B");
        ASSERT_TRUE(view);
        ASSERT_EQ(view->resultArr().size(), 1);
        EXPECT_EQ(data(view->resultArr().first()).size(), c.held);
        EXPECT_EQ(data(view->resultArr().first()).first().toMap()["Count"].toString(), c.count);
        stack()->popToFirstScreen();
    }
}

TEST_F(ShowAllViewTest, ANotebooksMonthPagesFromThatNotebook)
{
    // b8 is in notebook "1" but in the same month, and it is the newest of the eight. A page
    // fetched without regard to the notebook could therefore bring it in. The first page holds six
    // of the seven NB-B notes, which leaves one for the next page.
    for (int i = 1; i <= 8; ++i)
        addNote(QString("b%1").arg(i), stamp(7, i), i <= 7 ? "NB-B" : "1");
    ShowAllView *view = open("SHOW_NOTEBOOKS_CONTENT", "NB-B");
    ASSERT_TRUE(view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->dg()->visibleRenderers().isEmpty(); }));
    auto *row = qobject_cast<NoteScrollRenderer *>(view->dg()->visibleRenderers().first());
    ASSERT_TRUE(row);
    // Until the strip has a real width, its scroll bar's maximum does not tell whether the tiles
    // fit.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return row->strip()->isVisible() && row->strip()->viewport()->width() > 100; }));
    // Scrolled to its end, or by itself when all its tiles fit.
    QScrollBar *bar = row->strip()->scrollBar();
    if (bar->maximum() > 0) {
        // QScrollBar signals only a change of value. Going to 0 first makes the move to the
        // maximum a change even if the bar already stood there.
        bar->setValue(0);
        bar->setValue(bar->maximum());
    }
    // Six from the first page plus the one left over. Waiting for exactly seven also fails if b8
    // is added as an eighth row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->pager()->rows().size() == 7; }, kWaitMs))
        << "held " << row->pager()->rows().size();
    QStringList ids;
    for (const QVariant &r : row->pager()->rows())
        ids << r.toMap().value("UNoteID").toString();
    EXPECT_FALSE(ids.contains("b8")) << "another notebook's note";
}

TEST_F(ShowAllViewTest, NoItemsHideTheBusyIndicatorAndShowTheNoDataLabel)
{
    model().isScreenLoading = true;
    ShowAllView *view = open("SHOW_ALL_VIDEO");
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->resultArr().isEmpty());
    EXPECT_FALSE(view->hgLoading()->isVisible());
    EXPECT_TRUE(view->labNoData()->isVisible());
    EXPECT_FALSE(model().isScreenLoading);

    // A refresh that finds the last item gone empties the list.
    addItem("m1", "VIDEO", "Boat", "VID.mp4", "boat.mp4", stamp(3, 6));
    // Cleared before each refresh so that waitFor() waits for the new answer and is not satisfied
    // by the one already recorded.
    answers.clear();
    send(message("REFRESH_DATA", "ITEM_DELETED_UPDATED"));
    ASSERT_TRUE(waitFor("GET_ALL_VIDEO"));
    EXPECT_FALSE(view->labNoData()->isVisible());
    EXPECT_EQ(model().acMonthWiseData.size(), 1);
    // m1 is the one video left, so the next refresh finds nothing. The empty answer must replace
    // the month that is shown and bring the label back.
    exec("UPDATE NoteAttachment SET isDeleted = 1");
    answers.clear();
    send(message("REFRESH_DATA", "ITEM_DELETED_UPDATED"));
    ASSERT_TRUE(waitFor("GET_ALL_VIDEO"));
    EXPECT_TRUE(model().acMonthWiseData.isEmpty());
    EXPECT_TRUE(view->labNoData()->isVisible());
}

TEST_F(ShowAllViewTest, OnlyItsOwnListsAnswerIsTaken)
{
    addNote("n1", stamp(6, 2), "NB-B");
    ShowAllView *view = open("SHOW_NOTEBOOKS_CONTENT", "NB-B");
    ASSERT_TRUE(view);
    ASSERT_EQ(view->resultArr().size(), 1);
    // Kept to compare contents: a foreign answer could also hold one month, so size alone would
    // not prove that the list is untouched.
    const QVariantList own = view->resultArr();

    // Two months against the screen's one, so that taking the answer changes the size of the
    // model's list from 1 to 2.
    const QVariantList stranger { QVariantMap { { "Month", "01" }, { "Year", "2020" } },
        QVariantMap { { "Month", "02" }, { "Year", "2020" } } };
    struct Case
    {
        const char *mode;
        const char *selContextID;
    };
    // Late answers of the screens before it: all notes, another notebook, pictures.
    for (const Case &c : { Case { "GET_ALL_NOTES", "" }, Case { "GET_ALL_NOTES_OF_NOTEBOOK", "1" },
             Case { "GET_ALL_PICTURE", "" } }) {
        OptionDataClass late = message("", c.mode);
        late.selContextID = c.selContextID;
        late.resultArr = stranger;
        send(late);
        EXPECT_EQ(view->resultArr(), own) << c.mode;
        EXPECT_EQ(model().acMonthWiseData.size(), 1) << c.mode;
    }
    // The same rows under the right mode and notebook are accepted. This shows that the earlier
    // answers were turned down for where they came from, not for what they held.
    OptionDataClass mine = message("", "GET_ALL_NOTES_OF_NOTEBOOK");
    mine.selContextID = "NB-B";
    mine.resultArr = stranger;
    send(mine);
    EXPECT_EQ(model().acMonthWiseData.size(), 2);
}

// A month paged far leaves thousands of rows in the screen's list; the next
// list's answer used to free them on the UI thread, freezing that screen.
TEST_F(ShowAllViewTest, ANewAnswerFreesAMonthPagedFarOffTheUiThread)
{
    addNote("n1", stamp(6, 2));
    ShowAllView *view = open("SHOW_ALL_NOTE");
    ASSERT_TRUE(view);
    // Written by whichever thread frees the probe and read here on the UI thread, hence atomic. It
    // is declared outside the block below so that it outlives the rows that point to it.
    std::atomic<QThread *> freedOn { nullptr };
    {
        // The inner block matters: Qt's lists and variants share their data, so a copy still alive
        // in this test would keep the rows from being freed by the new answer. After the block,
        // the test holds no reference of its own.
        const QVariant probe = FreedOnProbe::marking(&freedOn);
        // Fifty rows past the limit, so the month clearly counts as one to be released away from
        // the UI thread.
        const int paged = int(MonthRowPager::RELEASE_AWAY_FROM) + 50;
        QVariantList rows;
        for (int i = 0; i < paged; ++i)
            rows << QVariantMap { { "UNoteID", QString("p%1").arg(i) }, { "Count", paged },
                { "Probe", probe } };
        // Far down the list, where no month row holds it.
        for (int month = 1; month <= 12; ++month)
            model().acMonthWiseData.append(QVariantMap { { "Month", "01" }, { "Year", "2001" },
                { "Data", QVariantList { QVariantMap { { "UNoteID", "x" }, { "Count", 1 } } } } });
        model().acMonthWiseData.append(
            QVariantMap { { "Month", "01" }, { "Year", "2000" }, { "Data", rows } });
    }
    // Lets the event loop run once with the rows in place. The check after it shows that nothing
    // has freed them early, so the later release can be put down to the answer.
    QTest::qWait(20);
    ASSERT_EQ(freedOn.load(), nullptr);

    // An answer without rows, in this screen's own mode, so it is accepted and replaces the whole
    // list.
    send(message("", "GET_ALL_NOTES"));
    EXPECT_TRUE(model().acMonthWiseData.isEmpty());
    // The list is empty at once but its rows are freed on another thread, so their release has to
    // be waited for.
    QTRY_VERIFY_WITH_TIMEOUT(freedOn.load() != nullptr, 5000);
    EXPECT_NE(freedOn.load(), QThread::currentThread());
}

TEST_F(ShowAllViewTest, AFailedFirstQueryFreesTheBackKeyAndHidesTheBusyIndicator)
{
    breakTable("Todo");
    model().isScreenLoading = true;
    // push() instead of open(): the query fails, so the answer that open() waits for does not
    // come.
    ShowAllView *view = push("SHOW_ALL_TODO");
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->hgLoading()->isVisible()) << "shown until the answer";
    // With no answer to wait for, the cleared flag is the sign that the failure has been dealt
    // with.
    ASSERT_TRUE(QTest::qWaitFor([] { return !model().isScreenLoading; }, kWaitMs));
    EXPECT_FALSE(view->hgLoading()->isVisible());
    EXPECT_TRUE(toasts().join("|").contains("Todo List DAO Error..."));
}

TEST_F(ShowAllViewTest, LeavingBeforeTheAnswerFreesTheBackKeyUnlessAnotherListIsOnItsWay)
{
    // Popped before its answer came.
    model().isScreenLoading = true;
    // Again push() and not open(), since the screen has to be left while its query is still under
    // way.
    ASSERT_TRUE(push("SHOW_ALL_NOTE"));
    stack()->popScreen();
    // Delivers only the calls queued on the application object and does not run the rest of the
    // event loop. The check made for the left screen runs, but no list answer can slip in and
    // clear the flag in its place.
    QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
    EXPECT_FALSE(model().isScreenLoading);
    // Lets the abandoned query run out, so that its late answer does not fall into the second half
    // of the test.
    settle();

    // Another list chosen in the menu while the first is still loading: the
    // back key waits for the second list's answer.
    model().isScreenLoading = true;
    ASSERT_TRUE(push("SHOW_ALL_NOTE"));
    answers.clear();
    send(message("NAVIGATOR_CLICKED", "SHOW_ALL_EVENT"));
    // Choosing another list makes a new screen and a new bus, so listening has to start again or
    // the GET_ALL_EVENT answer goes unheard. The name checked next is the same for both screens.
    listen(TovraEvent::TOVRA_EVENT);
    ASSERT_EQ(stack()->activeScreenName(), "ShowAllView");
    // The left screen's check, before any answer can come.
    QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
    // The first screen's check must leave the flag alone while the second list is loading; only
    // that list's answer may clear it.
    EXPECT_TRUE(model().isScreenLoading);
    ASSERT_TRUE(waitFor("GET_ALL_EVENT"));
    EXPECT_FALSE(model().isScreenLoading);
}

TEST_F(ShowAllViewTest, AddButtonsOpenTheEditorOnANoteOfTheListsKind)
{
    struct Case
    {
        const char *mode;
        const char *option;
        const char *action;
        const char *type;
        const char *notebookID;
    };
    // notebookID is input and expected value at once: when it is not empty the screen is opened on
    // NB-B, and the editor must be given that notebook.
    const Case cases[] {
        { "SHOW_ALL_NOTE", "Done", "CREATE_NOTE", "NOTE", "" },
        { "SHOW_RECOMMENDATION", "Done", "CREATE_NOTE", "NOTE", "" },
        { "SHOW_NOTEBOOKS_CONTENT", "Done", "CREATE_NOTE", "NOTE", "NB-B" },
        { "SHOW_ALL_TODO", "Done", "QUICK_ADD_TODO", "TODO", "" },
        { "SHOW_ALL_REMINDER", "Done", "QUICK_ADD_REMINDER", "REMINDER", "" },
        { "SHOW_ALL_EVENT", "Done", "QUICK_ADD_EVENT", "EVENT", "" },
        { "SHOW_ALL_AUDIO", "Done", "QUICK_ADD_AUDIO", "AUDIO", "" },
        { "SHOW_ALL_PICTURE", "Done", "QUICK_ADD_PICTURE", "PICTURE", "" },
        { "SHOW_ALL_VIDEO", "Done", "QUICK_ADD_VIDEO", "VIDEO", "" },
        { "SHOW_NOTEBOOKS_CONTENT", "NewNote", "CREATE_NOTE", "NOTE", "NB-B" },
        // Not the default notebook: the editor's own choice.
        { "SHOW_ALL_PICTURE", "NewNote", "CREATE_NOTE", "NOTE", "" },
    };
    // A default that differs from NB-B and from an empty id, so that falling back to it would show
    // up as "1" in the navigation data.
    model().defaultNotebookID = "1";
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.option);
        // The first character tells whether there is a notebook, as it is the terminating zero in
        // an empty text.
        ASSERT_TRUE(push(c.mode, *c.notebookID ? "NB-B" : "", *c.notebookID ? "Travel" : ""));
        OptionDataClass tap = message("OPTION_CLICKED", "NOTE_EDIT");
        tap.Option = c.option;
        send(tap);
        ASSERT_EQ(stack()->activeScreenName(), "CreateNoteView");
        // value() returns a default object when the stored type is another one, so the comparisons
        // below also check that the right type was handed over.
        const auto nav = stack()->activeScreen()->data().value<NoteNavigationDataClass>();
        EXPECT_EQ(nav.Action, c.action);
        EXPECT_EQ(nav.Type, c.type);
        EXPECT_TRUE(nav.noteID.isEmpty());
        EXPECT_EQ(nav.notebookID, c.notebookID);
        EXPECT_EQ(nav.notebookName, *c.notebookID ? "Travel" : "");
        stack()->popToFirstScreen();
        // The list was left before its answer came; the pending query is finished here, before the
        // next case pushes a screen.
        settle();
    }
}

TEST_F(ShowAllViewTest, ShowOrPlayOpensOnlySafeNamesInsideTheMediaFolder)
{
    const QString media = StorageLocations::internalMediaFolder();
    ASSERT_TRUE(QDir().mkpath(media));
    // These files really exist, so a refusal such as that of "x^y.pdf" is due to its name and not
    // to a missing file.
    for (const char *name : { "a.jpg", "v.mp4", "r.m4a", "doc.pdf", "x^y.pdf" }) {
        QFile f(QDir(media).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ShowAllView *view = open("SHOW_ALL_PICTURE");
    ASSERT_TRUE(view);
    struct Case
    {
        const char *kind;
        const char *fileName;
        const char *type;
        const char *viewerPath; // the viewer's source; "" when it does not open
        const char *context; // the native call; "" when none
        const char *function;
        const char *text;
    };
    const QString inMedia = PicDisplayPopup::sourceForPath(QDir(media).filePath("a.jpg"));
    const QString missing = PicDisplayPopup::sourceForPath(QDir(media).filePath("gone.jpg"));
    // A leading "th_" is dropped, so "th_a.jpg" shows a.jpg, and type "Sample" reads from the
    // bundled images. A missing picture still opens the viewer, while a missing video starts
    // nothing. Names with a path, a control character or a "^" are refused; "^" divides name and
    // kind in the text sent to the bridge, as in "doc.pdf^FILE".
    const Case cases[] {
        { "PICTURE", "a.jpg", "", "media", "", "", "" },
        { "PICTURE", "th_a.jpg", "", "media", "", "", "" },
        { "PICTURE", "a.jpg", "Sample", "://assets//Images//samples//a.jpg", "", "", "" },
        { "PICTURE", "gone.jpg", "", "missing", "", "", "" },
        { "PICTURE", "../a.jpg", "", "", "", "", "" },
        { "PICTURE", "..", "Sample", "", "", "", "" },
        { "VIDEO", "v.mp4", "", "", "Camera", "playVideo", "v.mp4" },
        { "VOICE", "r.m4a", "", "", "Camera", "playAudio", "r.m4a" },
        { "FILE", "doc.pdf", "", "", "OpenPDF", "openFile", "doc.pdf^FILE" },
        { "FILE", "x^y.pdf", "", "", "", "", "" },
        { "VIDEO", "gone.mp4", "", "", "", "", "" },
        { "VOICE", "sub/r.m4a", "", "", "", "", "" },
        { "VOICE", "r\x01.m4a", "", "", "", "", "" },
        { "QuickNote", "a.jpg", "", "", "", "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.fileName + " " + c.type);
        // Calls of the previous case would otherwise be counted with this one.
        bridge.clearCalls();
        OptionDataClass show = message("SHOW_ATTACHMENT_ITEM", c.kind);
        show.FileName = c.fileName;
        show.Type = c.type;
        send(show);
        QCoreApplication::processEvents();
        auto *viewer = qobject_cast<PicDisplayPopup *>(stage->popups()->topPopup());
        EXPECT_EQ(viewer != nullptr, *c.viewerPath != 0);
        if (viewer) {
            const QString expected = QString(c.viewerPath) == "media" ? inMedia
                : QString(c.viewerPath) == "missing"                  ? missing
                                                                      : QString(c.viewerPath);
            EXPECT_EQ(viewer->myImage()->source().toString(), expected);
            EXPECT_TRUE(viewer->isModal());
            // Closed so that topPopup() does not find this viewer in the next case, where none may
            // be expected.
            viewer->close();
        }
        // The bridge may record other calls as well, so only the three that play or open a file
        // are counted.
        QList<ScriptedNativeBridge::Call> played;
        for (const auto &call : bridge.calls())
            if (call.function == "playVideo" || call.function == "playAudio"
                || call.function == "openFile")
                played << call;
        ASSERT_EQ(played.size(), *c.context ? 1 : 0);
        if (*c.context) {
            EXPECT_EQ(played.first().contextType, c.context);
            EXPECT_EQ(played.first().function, c.function);
            EXPECT_EQ(played.first().text(), c.text);
        }
    }
}

TEST_F(ShowAllViewTest, WebLinksAndCluesOpenOnlyWebAddressesWhileOnline)
{
    ShowAllView *view = open("SHOW_RECOMMENDATION");
    ASSERT_TRUE(view);
    struct Case
    {
        const char *kind;
        const char *address;
        const char *opens; // "" when nothing opens
    };
    const Case cases[] {
        { "Weblink", "https://example.org/a?b=1", "https://example.org/a?b=1" },
        { "Weblink", "HTTP://Example.org", "http://example.org" },
        { "RECOMMENDATION", "example.org/markets", "http://example.org/markets" },
        { "RECOMMENDATION", "  www.example.org  ", "http://www.example.org" },
        { "Weblink", "example.org:8080/x", "http://example.org:8080/x" },
        { "Weblink", "javascript:alert(1)", "" },
        { "Weblink", "http://", "" },
        { "RECOMMENDATION", "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.address);
        opened.clear();
        OptionDataClass show = message("SHOW_ATTACHMENT_ITEM", c.kind);
        show.FileName = c.address;
        send(show);
        EXPECT_EQ(opened, *c.opens ? QStringList { c.opens } : QStringList());
    }

    // Mobile data is already off from resetModel(), so this leaves no connection at all. The
    // address used next is one that would open while online.
    model().bWIFIConnected = false;
    opened.clear();
    OptionDataClass show = message("SHOW_ATTACHMENT_ITEM", "Weblink");
    show.FileName = "https://example.org";
    send(show);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(toasts().contains("Not connected to any Wifi or data connection..."));
}

TEST_F(ShowAllViewTest, DeleteDialogsNameTheItemCutTo25Characters)
{
    ShowAllView *view = open("SHOW_ALL_PICTURE");
    ASSERT_TRUE(view);
    const QString c25 = "Lighthouse at dawn, north";
    const QString c26 = c25 + "e";
    const QString c32 = "Picnic by the lake with everyone";
    // Guards the test's own data: an edit to these texts would otherwise move the cases off the
    // limit of 25 unnoticed.
    ASSERT_EQ(c25.size(), 25);
    ASSERT_EQ(c32.size(), 32);
    struct Case
    {
        QString action;
        QString kind;
        QString evtRemName;
        QString fileName;
        QString head; // empty: no dialog
        QString message;
        QString dialogKind;
        QString dialogFile;
    };
    // The texts sit on both sides of the limit: 25 characters stay whole, 26 and 32 become 25 plus
    // "...", so c32 ends in "with e...". An audio item without a name falls back to its file name.
    // A web link is headed by FileName, and its dialog carries no file. Some kinds are renamed on
    // the way: VOICE becomes AUDIO, QuickNote becomes NOTE_ATTACHMENT.
    const QList<Case> cases {
        { "DELETE_ATTACHMENT_ITEM", "PICTURE", c32, "p.jpg",
            "Delete Picture : " + c32.left(25) + "...",
            "Are you sure you want to delete the picture ? ", "PICTURE", "p.jpg" },
        { "DELETE_ATTACHMENT_ITEM", "PICTURE", c25, "p.jpg", "Delete Picture : " + c25,
            "Are you sure you want to delete the picture ? ", "PICTURE", "p.jpg" },
        { "DELETE_ATTACHMENT_ITEM", "VIDEO", c26, "b.mp4", "Delete Video : " + c25 + "...",
            "Are you sure you want to delete the video ? ", "VIDEO", "b.mp4" },
        { "DELETE_ATTACHMENT_ITEM", "VOICE", "", "rec.m4a", "Delete Audio : rec.m4a",
            "Are you sure you want to delete the audio ? ", "AUDIO", "rec.m4a" },
        { "DELETE_ATTACHMENT_ITEM", "FILE", "Report.pdf", "f1.pdf", "Delete File : Report.pdf",
            "Are you sure you want to delete the file ? ", "FILE", "f1.pdf" },
        { "DELETE_ATTACHMENT_ITEM", "Weblink", "https://example.org", "Example site",
            "Delete Weblink : Example site", "Are you sure you want to delete the weblink ? ",
            "WEBLINK", "" },
        { "DELETE_RECOMMENDATION", "RECOMMENDATION", "", "", "Delete Clue : ",
            "Are you sure you want to delete this clue ? ", "RECOMMENDATION", "" },
        { "DELETE_ATTACHMENT_ITEM", "QuickNote", c26, "", "Delete Quick Text : " + c25 + "...",
            "Are you sure you want to delete the quick text ? ", "NOTE_ATTACHMENT", "" },
        // A stored name that is no plain base name deletes nothing.
        { "DELETE_ATTACHMENT_ITEM", "PICTURE", "Harbour", "../../p.jpg", "", "", "", "" },
        { "DELETE_ATTACHMENT_ITEM", "FILE", "Report", "a\\b.pdf", "", "", "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.kind + " " + c.fileName).toStdString());
        OptionDataClass del = message(c.action, c.kind);
        del.selContextID = "item-7";
        del.isSynced = 1;
        del.EvtRemName = c.evtRemName;
        del.FileName = c.fileName;
        send(del);
        QCoreApplication::processEvents();
        auto *alert = qobject_cast<AlertPopup *>(stage->popups()->topPopup());
        // Fatal, so a missing dialog ends the test before the null pointer is used. Cases that
        // expect none go on to the next one below.
        ASSERT_EQ(alert != nullptr, !c.head.isEmpty());
        if (!alert)
            continue;
        EXPECT_EQ(alert->labHead()->text(), c.head);
        EXPECT_EQ(alert->labMessage()->text(), c.message);
        EXPECT_EQ(alert->itemType, c.dialogKind);
        EXPECT_EQ(alert->itemID, "item-7");
        EXPECT_EQ(alert->isSynced, 1);
        EXPECT_EQ(alert->fileName, c.dialogFile);
        EXPECT_TRUE(alert->isModal());
        // The dialog must be gone, with its events handled, before the next case looks at the top
        // popup.
        alert->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(ShowAllViewTest, AConfirmedDeleteReadsTheListAgain)
{
    addItem("p1", "PICTURE", "Harbour", "IMG_1.jpg", "p1.jpg", stamp(6, 4));
    addItem("p2", "PICTURE", "Pier", "IMG_2.jpg", "p2.jpg", stamp(6, 5));
    ShowAllView *view = open("SHOW_ALL_PICTURE");
    ASSERT_TRUE(view);
    // Both pictures fall in June and therefore share one month entry, so the deletion must shrink
    // that entry instead of removing it.
    ASSERT_EQ(data(view->resultArr().first()).size(), 2);
    OptionDataClass del = message("DELETE_ATTACHMENT_ITEM", "PICTURE");
    del.selContextID = "p1";
    del.FileName = "p1.jpg";
    send(del);
    QCoreApplication::processEvents();
    auto *alert = qobject_cast<AlertPopup *>(stage->popups()->topPopup());
    ASSERT_TRUE(alert);
    // Cleared before the click, so that the wait below can only end with the list read after the
    // deletion.
    answers.clear();
    QTest::mouseClick(alert->btnSave(), Qt::LeftButton);
    ASSERT_TRUE(waitFor("GET_ALL_PICTURE"));
    EXPECT_EQ(column(data(view->resultArr().first()), "UNoteAttachmentID"), QStringList { "p2" });
    // The query does not filter on isDeleted, so 0 means that the row has left the table and was
    // not merely flagged. The item was stored with isSynced 0.
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM NoteAttachment WHERE UNoteAttachmentID = 'p1'").toInt(), 0);
}

// These are static functions without need of a stage or database, so the test does without the
// fixture.
TEST(ShowAllViewRules, BrowserAddressesAndNameCut)
{
    // The limit itself is kept whole; the first character beyond it is replaced by three dots,
    // which makes the result 28 characters long.
    EXPECT_EQ(ShowAllView::cutName(QString(25, 'a')), QString(25, 'a'));
    EXPECT_EQ(ShowAllView::cutName(QString(26, 'a')), QString(25, 'a') + "...");
    EXPECT_EQ(ShowAllView::cutName(""), "");
    // An empty address is the sign for "do not open": here for a scheme that is not a web one, and
    // next for a web scheme without a host.
    EXPECT_TRUE(ShowAllView::browserUrl("data:text/html,hi").isEmpty());
    EXPECT_TRUE(ShowAllView::browserUrl("https://").isEmpty());
    EXPECT_EQ(ShowAllView::browserUrl("Https://a.example").toString(), "https://a.example");
    // An unknown mode gives null, not a default entry, so callers have to check the pointer as
    // open() does.
    EXPECT_EQ(ShowAllView::modeInfo("SHOW_ALL_TAG"), nullptr);
}

} // namespace
