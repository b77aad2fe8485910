/*
 * Drives the places screen with real widgets and SQL rows: places go into Location and their items
 * into EventReminder, LocationsView is pushed on a phone-sized stage, and its queries answer over
 * the event bus. The tests wait for those answers and then compare the shelf's rows, the title and
 * the month list held in the application model. That model is one object for the whole process, so
 * the fixture sets its flags before a test and clears them after. A view has to be opened before a
 * test waits, because opening it is also what subscribes to the bus. The two label tests need no
 * stage and use LocationRenderer directly.
 */
#include "com/views/LocationsView.h"

#include "com/components/ScreenHeader.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/renderers/LocationRenderer.h"
#include "com/components/renderers/LocationShelveOptions.h"
#include "com/components/renderers/MonthRowPager.h"
#include "com/components/renderers/NoteScrollRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/DataModel/LocationDAO.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "support/MainDbFixture.h"
#include "support/PhoneStage.h"
#include "ui/ListRenderer.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

AppModel &model()
{
    return AppModel::getInstance();
}

TEST(LocationRendererLabel, ShortNameBeforeTheFirstAtTrimmedAndCut)
{
    struct Case
    {
        QString stored;
        QString label;
    };
    // Twenty-five characters is the longest label left uncut. A 26th makes it the first 25 plus
    // "...", so a cut label is 28 characters long.
    const QString name25 = QString(25, QChar('a'));
    // The expected order is: cut at the first "@", trim, then measure. In the case ending in "bc
    // @x" the part before the "@" trims to 27 characters, which is over 25, so the label is the 25
    // a's and three dots. A name that begins with "@" leaves an empty label.
    const Case cases[] {
        { "Office", "Office" },
        { "   Office  ", "Office" },
        { name25, name25 },
        { name25 + "b", name25 + "..." },
        { "Office @ 12 Main Street", "Office" },
        { "@ 12 Main Street", "" },
        { "Gym@Park@Lane", "Gym" },
        // The blanks go before the length is measured.
        { name25 + "      @ street", name25 },
        { "  " + name25 + "bc  @x", name25 + "..." },
        { "", "" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(LocationRenderer::labelFor(c.stored), c.label) << qPrintable(c.stored);
}

TEST(LocationRendererLabel, RowShowsItsLabelAndMarkerOfItsStatus)
{
    LocationRenderer row;
    row.setData(QVariantMap {
        { "ULocationID", "L1" }, { "LocationName", " Home @ Elm Road" }, { "Status", true } });
    EXPECT_EQ(row.label(), "Home");
    EXPECT_EQ(row.markerColor(), QColor(0xFFFFFF));
    // A reused row keeps nothing of its earlier place.
    row.setData(QVariantMap { { "ULocationID", "L2" }, { "LocationName", "Gym" } });
    EXPECT_EQ(row.label(), "Gym");
    // The second map has no Status key, so a missing status must count as not selected and must
    // overwrite the white left by the first call.
    EXPECT_EQ(row.markerColor(), QColor(0x0094A7));
}

OptionDataClass message(const QString &action, const QString &mode, const QString &option = {})
{
    OptionDataClass data;
    data.Action = action;
    data.Mode = mode;
    data.Option = option;
    return data;
}

class LocationsViewTest : public MainDbFixture
{
protected:
    // Owned here so that a test can swap in a stage of another profile and TearDown can destroy it
    // at a chosen moment.
    std::unique_ptr<Stage> stage;

    void SetUp() override
    {
        // The base fixture goes first because the SQL below needs its database.
        MainDbFixture::SetUp();
        exec("DELETE FROM Location");
        exec("DELETE FROM EventReminder");
        model().coachContext = true;
        // A test that ended in the middle of a load could leave these flags set in the shared
        // model, so they start from false here.
        model().isScreenLoading = false;
        model().loadingData = false;
        model().loadingMoreData = false;
        model().deviceRes = "HIGH";
        // The new-note test expects exactly this notebook id and title back.
        model().defaultNotebookID = "1";
        model().defaultNotebookTitle = "TOVRA Notebook";
        const DeviceProfile p = DeviceProfile::byName("phone-high");
        stage = std::make_unique<Stage>(p);
        ResolutionManager resolution(p);
        // A screen lies at the bottom of the stack, so the places screen opens on top of another
        // one, as it does from the home screen.
        stage->screens()->pushScreen([] { return new PlaceholderScreen("Homescreen"); });
        stage->show();
        // The tests check isVisible(), which holds only for widgets in a shown window. A fatal
        // failure here makes the test framework skip the test body, but TearDown still runs, and
        // resetting an empty stage pointer there does no harm.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    }

    void TearDown() override
    {
        // The widgets go before the model's lists are emptied and the base fixture is torn down,
        // so no view of this stage is left to react to either.
        stage.reset();
        settle();
        model().clearPopups();
        model().acMonthWiseData = QVariantList();
        model().coachContext = false;
        model().loadingData = false;
        model().loadingMoreData = false;
        MainDbFixture::TearDown();
    }

    // An event or reminder bound to a place: its id and the place's name.
    void addItem(const QString &id, const QString &placeId, const QString &placeName,
        const QString &created, const QString &type = "Reminder")
    {
        // The place's id is stored in UContextID and its name in SelectedWeekDays. Both dates get
        // the same value, so an item's place in the order does not depend on which of them is
        // used.
        exec("INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID, "
             "SelectedWeekDays, EventReminderType, EventReminderTitle, CreatedDateTime, "
             "LastModifiedDateTime, isDeleted) VALUES (?, '', ?, ?, ?, ?, ?, ?, 0)",
            { id, placeId, placeName, type, "Item " + id, created, created });
    }

    // Three places; the oldest, listed last here, has three items.
    void addThreePlaces()
    {
        // Creation order (office, shop, gym) differs from both insertion order and alphabetical
        // order, so the expected shelf order can come only from the dates.
        addPlace("L-gym", "Gym", "2025-03-01 08:00:00.000");
        addPlace("L-office", "Office @ 12 Main Street", "2025-01-01 08:00:00.000");
        addPlace("L-shop", "Corner shop", "2025-02-01 08:00:00.000");
        // The office's items fall in two months, one in May and two in June, the shop has a single
        // item, and the gym has none, which gives the tests an empty place.
        addItem("o1", "L-office", "Office @ 12 Main Street", "2025-05-02 09:00:00.000");
        addItem("o2", "L-office", "Office @ 12 Main Street", "2025-06-03 09:00:00.000", "Event");
        addItem("o3", "L-office", "Office @ 12 Main Street", "2025-06-04 09:00:00.000");
        addItem("s1", "L-shop", "Corner shop", "2025-06-05 09:00:00.000");
    }

    ScreenStack *stack() const { return stage->screens(); }

    // Opens the screen as the drawer does; its bus replaces the fixture's.
    LocationsView *open()
    {
        stack()->pushScreen([] { return new LocationsView; });
        // Subscribing has to follow the push: listeners added earlier would sit on the bus that
        // the push replaces.
        listen(TovraEvent::TOVRA_EVENT);
        listen(TovraEvent::DATE_SELECTED);
        // The cast gives null when another screen is on top.
        return qobject_cast<LocationsView *>(stack()->activeScreen());
    }

    // Waits for the n-th answer of the place query (counting from one).
    bool monthsAnswered(int n = 1)
    {
        // Answers pile up over a test, so n counts from its start, or from the last clearing of
        // the list. The call returns at once if the n-th answer is already in, and the event loop
        // runs while it waits.
        return QTest::qWaitFor(
            [&] { return answersFor("GET_ALL_NOTES_OF_LOCATION").size() >= n; }, kWaitMs);
    }

    // Gives the shelf from top to bottom with "*" after a selected row, so one comparison checks
    // order, names and selection together.
    static QStringList labels(const LocationsView *view)
    {
        QStringList out;
        for (const LocationRenderer *row : view->shelf()->rows())
            out << row->label() + (row->isSelected() ? "*" : "");
        return out;
    }

    // Flattens the model's months into one list of ids, keeping the order of months and of items
    // within them.
    static QStringList shownIds()
    {
        QStringList out;
        for (const QVariant &month : model().acMonthWiseData)
            out << column(data(month), "UEventReminderID");
        return out;
    }
};

TEST_F(LocationsViewTest, TheOldestPlaceIsSelectedAndItsItemsCountedInTheTitle)
{
    addThreePlaces();
    LocationsView *view = open();
    ASSERT_TRUE(view);
    // This must be checked before the first wait, since the answers that hide the indicator arrive
    // while waiting.
    EXPECT_TRUE(view->hgLoading()->isVisible()) << "busy until the places arrive";
    ASSERT_TRUE(monthsAnswered());
    settle();

    // The shelf shows the shortened name, while the current title and the title row keep the full
    // stored one with its address.
    EXPECT_EQ(labels(view), QStringList({ "Office*", "Corner shop", "Gym" }));
    EXPECT_EQ(view->currentLocationID, "L-office");
    EXPECT_EQ(view->currentLocationTitle, "Office @ 12 Main Street");
    EXPECT_EQ(answersFor("GET_ALL_NOTES_OF_LOCATION").first().data.selContextID, "L-office");
    EXPECT_EQ(view->titleRow()->text(), "Office @ 12 Main Street (3)");
    EXPECT_FALSE(view->hgLoading()->isVisible());
    EXPECT_FALSE(view->labNoData()->isVisible());
    EXPECT_TRUE(view->separator()->isVisible());
    ASSERT_EQ(model().acMonthWiseData.size(), 2);
    EXPECT_EQ(key(model().acMonthWiseData.at(0)), "2025-06");
    // Newest first across months: o3 of 4 June, o2 of 3 June, then o1 of 2 May.
    EXPECT_EQ(shownIds(), QStringList({ "o3", "o2", "o1" }));
    EXPECT_FALSE(model().isScreenLoading);
}

// The title, the places' names and the no-data notice grow with the
// density class as the month rows beside them do, not staying at the
// smallest phone's size.
TEST_F(LocationsViewTest, ItsTextsReadAtTheDensityClasssSize)
{
    addThreePlaces();
    const struct
    {
        const char *profile;
        int smallestText;
    } cases[] { { "phone-low", ReadableSize::LOW_TEXT_PX }, { "tablet-medium", 14 },
        { "phone-high", 16 }, { "phone-very-high", 22 }, { "phone-very-very-high", 28 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.profile);
        stage.reset();
        stage = shownPhoneStage(c.profile);
        ASSERT_TRUE(stage);
        // Without this the answers from the previous profile would satisfy monthsAnswered() at
        // once, and the new view would be measured before its rows exist.
        answers.clear();
        LocationsView *view = open();
        ASSERT_TRUE(view);
        ASSERT_TRUE(monthsAnswered());
        settle();
        QList<QWidget *> texts { view->titleRow(), view->labNoData() };
        for (const LocationRenderer *row : view->shelf()->rows())
            texts << row->findChild<QLabel *>(QStringLiteral("lblLocation"));
        // The title, the no-data label and the names of the three places make five. The count also
        // catches a shelf with no rows, for which the loops below would pass without checking a
        // name.
        ASSERT_EQ(texts.size(), 5);
        for (QWidget *text : texts) {
            ASSERT_TRUE(text);
            SCOPED_TRACE(text->objectName().toStdString());
            // QFontInfo reports the font actually used on screen, which can differ from the one
            // the widget asked for.
            EXPECT_GE(QFontInfo(text->font()).pixelSize(), c.smallestText);
        }
        for (const LocationRenderer *row : view->shelf()->rows()) {
            const QLabel *name = row->findChild<QLabel *>(QStringLiteral("lblLocation"));
            // A label lower than its font's line height would cut the letters off, however large
            // the font is.
            EXPECT_GE(name->height(), QFontMetrics(name->font()).height())
                << name->text().toStdString();
        }
    }
}

TEST_F(LocationsViewTest, TappingAPlaceMovesTheMarkerAtOnceAndTheItemsOnTheAnswer)
{
    addThreePlaces();
    LocationsView *view = open();
    ASSERT_TRUE(monthsAnswered());
    settle();

    // The selected row asks for nothing.
    view->shelf()->select(view->shelf()->rows().at(0)->place());
    settle();
    // Still the one answer from opening the screen; settling first gives a wrongly sent query time
    // to show up.
    EXPECT_EQ(answersFor("GET_ALL_NOTES_OF_LOCATION").size(), 1);

    // As a tap, with no event processed in between.
    view->shelf()->select(view->shelf()->rows().at(2)->place());
    // No event has run since the selection, so the marker and the current id must change inside
    // select() itself, while the title waits for the items.
    EXPECT_EQ(labels(view), QStringList({ "Office", "Corner shop", "Gym*" }));
    EXPECT_EQ(view->currentLocationID, "L-gym");
    EXPECT_EQ(view->titleRow()->text(), "Office @ 12 Main Street (3)") << "until the answer";
    ASSERT_TRUE(monthsAnswered(2));
    EXPECT_EQ(view->titleRow()->text(), "Gym (0)");
    EXPECT_TRUE(model().acMonthWiseData.isEmpty());
    EXPECT_TRUE(view->labNoData()->isVisible());

    // A real mouse click on the row has to lead to the same result as calling select() on the
    // shelf.
    QTest::mouseClick(view->shelf()->rows().at(1), Qt::LeftButton);
    ASSERT_TRUE(monthsAnswered(3));
    EXPECT_EQ(view->titleRow()->text(), "Corner shop (1)");
    EXPECT_EQ(shownIds(), QStringList({ "s1" }));
    EXPECT_FALSE(view->labNoData()->isVisible());
}

// Hundreds of places: the shelf makes rows for what it shows and more as it
// is scrolled, every place reached in order, the first one selected.
TEST_F(LocationsViewTest, ManyPlacesGetRowsAsTheShelfScrolls)
{
    constexpr int kPlaces = 300;
    addPlaces(kPlaces);
    LocationsView *view = open();
    ASSERT_TRUE(monthsAnswered());
    settle();
    LocationShelveOptions *shelf = view->shelf();
    ASSERT_EQ(shelf->places().size(), kPlaces);
    const qsizetype first = shelf->rows().size();
    EXPECT_GT(first, 0);
    // For 300 places this means fewer than 150 rows before any scrolling.
    EXPECT_LT(first, kPlaces / 2) << "rows made for places far off the shelf's view";
    EXPECT_TRUE(shelf->rows().at(0)->isSelected());

    QScrollBar *bar = shelf->findChild<QScrollArea *>()->verticalScrollBar();
    // The maximum is read anew in each round because new rows make the shelf longer. The limit of
    // 100 rounds lets a shelf that stops growing fail at the size check below instead of looping
    // forever.
    for (int round = 0; round < 100 && shelf->rows().size() < kPlaces; ++round) {
        bar->setValue(bar->maximum());
        QTest::qWait(5);
    }
    const QList<LocationRenderer *> rows = shelf->rows();
    ASSERT_EQ(rows.size(), kPlaces);
    for (int i = 0; i < kPlaces; ++i)
        EXPECT_EQ(rows.at(i)->label(), QString("Place %1").arg(i)) << i;

    // A row made late selects its place as any other.
    QTest::mouseClick(rows.last(), Qt::LeftButton);
    // The first answer belongs to the place selected on opening, so the click brings the second.
    ASSERT_TRUE(monthsAnswered(2));
    EXPECT_EQ(view->currentLocationID, "L-299");
    EXPECT_TRUE(rows.last()->isSelected());
    EXPECT_FALSE(rows.first()->isSelected());
}

TEST_F(LocationsViewTest, NoPlacesLeavesTheShelfEmptyAndShowsTheNoDataLabel)
{
    LocationsView *view = open();
    // With no place to select there is no month query to wait for, so the place list itself is the
    // signal.
    ASSERT_TRUE(waitFor("GET_ALL_LOCATION"));
    settle();
    EXPECT_TRUE(view->shelf()->rows().isEmpty());
    EXPECT_TRUE(answersFor("GET_ALL_NOTES_OF_LOCATION").isEmpty()) << "no place query";
    EXPECT_FALSE(view->hgLoading()->isVisible());
    EXPECT_FALSE(view->separator()->isVisible());
    EXPECT_TRUE(view->labNoData()->isVisible());
    EXPECT_EQ(view->currentLocationID, "");
}

TEST_F(LocationsViewTest, TheHeaderNamesTheScreenLocationsAndHasNoAddButton)
{
    LocationsView *view = open();
    ASSERT_TRUE(waitFor("GET_ALL_LOCATION"));
    ScreenHeader *header = view->scrHead();
    ASSERT_TRUE(QTest::qWaitFor([header] { return header->btnNewNote()->isVisible(); }, kWaitMs));
    // The name may stand in either label and may have more text after it, so only the beginning is
    // compared.
    EXPECT_TRUE(header->lblNav()->text().startsWith("Locations")
        || header->label1()->text().startsWith("Locations"))
        << qPrintable(header->lblNav()->text()) << qPrintable(header->label1()->text());
    EXPECT_FALSE(header->btnDone()->isVisible());
    EXPECT_TRUE(header->btnSearch()->isVisible());
    EXPECT_FALSE(header->btnAddContact()->isVisible());
}

TEST_F(LocationsViewTest, RefreshRereadsTheSelectedPlaceAndKeepsTheSelection)
{
    addThreePlaces();
    LocationsView *view = open();
    ASSERT_TRUE(monthsAnswered());
    settle();
    // Going to the shop and back makes the office a tapped selection rather than the one made on
    // loading, and brings the number of month answers to three.
    QTest::mouseClick(view->shelf()->rows().at(1), Qt::LeftButton);
    ASSERT_TRUE(monthsAnswered(2));
    QTest::mouseClick(view->shelf()->rows().at(0), Qt::LeftButton);
    ASSERT_TRUE(monthsAnswered(3));
    const int placeLists = int(answersFor("GET_ALL_LOCATION").size());

    struct Step
    {
        const char *deleted;
        QString title;
        QStringList ids;
    };
    // The steps build on each other: the office starts with o3, o2 and o1 and loses one item per
    // step, down to the empty list.
    const Step steps[] {
        { "o2", "Office @ 12 Main Street (2)", { "o3", "o1" } },
        { "o3", "Office @ 12 Main Street (1)", { "o1" } },
        { "o1", "Office @ 12 Main Street (0)", {} },
    };
    int answered = 3;
    for (const Step &s : steps) {
        exec("UPDATE EventReminder SET isDeleted = 1 WHERE UEventReminderID = ?", { s.deleted });
        // Set by hand so that the check after the broadcast proves the refresh clears it at once,
        // before any answer has come.
        model().isScreenLoading = true;
        TovraEvent::getInstance().broadcast(
            TovraEvent::TOVRA_EVENT, message("REFRESH_DATA", "ITEM_DELETED_UPDATED"));
        EXPECT_FALSE(model().isScreenLoading) << s.deleted;
        // Each refresh must bring one more answer: the fourth, fifth and sixth.
        ASSERT_TRUE(monthsAnswered(++answered)) << s.deleted;
        EXPECT_EQ(view->titleRow()->text(), s.title);
        EXPECT_EQ(shownIds(), s.ids);
        EXPECT_EQ(labels(view), QStringList({ "Office*", "Corner shop", "Gym" }));
        EXPECT_EQ(view->currentLocationID, "L-office");
    }
    EXPECT_TRUE(view->labNoData()->isVisible());
    // Gives a late reload of the places time to arrive before the answers are counted.
    settle();
    EXPECT_EQ(answersFor("GET_ALL_LOCATION").size(), placeLists) << "the shelf is not reloaded";
}

TEST_F(LocationsViewTest, NewNoteGoesToTheDefaultNotebookNotThePlace)
{
    addThreePlaces();
    open();
    ASSERT_TRUE(monthsAnswered());
    TovraEvent::getInstance().broadcast(
        TovraEvent::TOVRA_EVENT, message("OPTION_CLICKED", "NOTE_EDIT", "NewNote"));
    ASSERT_EQ(stack()->activeScreenName(), "CreateNoteView");
    // A QVariant holding another type would yield a default-built value here, and the checks of
    // its fields would then fail.
    const auto nav = stack()->activeScreen()->data().value<NoteNavigationDataClass>();
    EXPECT_EQ(nav.Action, "CREATE_NOTE");
    EXPECT_EQ(nav.Type, "NOTE");
    EXPECT_EQ(nav.noteID, "");
    // The office is the selected place at this moment, yet the note gets the notebook set in
    // SetUp.
    EXPECT_EQ(nav.notebookID, "1");
    EXPECT_EQ(nav.notebookName, "TOVRA Notebook");
}

TEST_F(LocationsViewTest, AMonthsAnswerForAnotherPlaceIsDropped)
{
    addThreePlaces();
    LocationsView *view = open();
    ASSERT_TRUE(monthsAnswered());
    settle();
    // The shop's answer, arriving after the office was chosen again.
    LocationDAO().getMonths("L-shop");
    ASSERT_TRUE(monthsAnswered(2));
    // Proves that the shop's answer really arrived, so the unchanged title and items below mean it
    // was turned down and not merely late.
    EXPECT_EQ(answersFor("GET_ALL_NOTES_OF_LOCATION").at(1).data.selContextID, "L-shop");
    EXPECT_EQ(view->titleRow()->text(), "Office @ 12 Main Street (3)");
    EXPECT_EQ(shownIds(), QStringList({ "o3", "o2", "o1" }));
}

TEST_F(LocationsViewTest, TheShelfTakesOnlyItsOwnPlaceListOnDateSelected)
{
    addThreePlaces();
    LocationsView *view = open();
    ASSERT_TRUE(monthsAnswered());
    settle();
    // The same foreign list is sent in each case, so the shelf may change only because of the mode
    // and the pop-up on top.
    const QVariantList otherList { QVariantMap {
        { "ULocationID", "L-new" }, { "LocationName", "Harbour" } } };

    struct Case
    {
        const char *label;
        const char *topPopup; // empty: none
        const char *mode;
        QStringList shelf;
        QString selected;
    };
    // The order matters: the first three cases must leave the shelf untouched, and the last one
    // replaces its rows, so it has to come at the end.
    const Case cases[] {
        { "the picker's own answer", "LocationPopup", "GET_ALL_LOCATION",
            { "Office*", "Corner shop", "Gym" }, "L-office" },
        { "a notes list for another pop-up", "", "GET_ALL_NOTES",
            { "Office*", "Corner shop", "Gym" }, "L-office" },
        { "a notebook list under another pop-up", "ItemOptionPopup", "GET_ALL_NOTEBOOK",
            { "Office*", "Corner shop", "Gym" }, "L-office" },
        // A later place list replaces the rows and selects its first place.
        { "a place list with no picker on top", "ItemOptionPopup", "GET_ALL_LOCATION",
            { "Harbour*" }, "L-new" },
    };
    for (const Case &c : cases) {
        QWidget popup;
        popup.setObjectName(c.topPopup);
        if (*c.topPopup)
            model().pushPopup(&popup);
        OptionDataClass data = message("", c.mode);
        data.resultArr = otherList;
        TovraEvent::getInstance().broadcast(TovraEvent::DATE_SELECTED, data);
        // Nothing is waited for, so the shelf must take or refuse the list during the broadcast
        // itself.
        EXPECT_EQ(labels(view), c.shelf) << c.label;
        EXPECT_EQ(view->currentLocationID, c.selected) << c.label;
        // The model was handed a pointer to a widget that lives for this round only, so the
        // pointer is dropped before the widget is destroyed.
        model().clearPopups();
    }
}

TEST_F(LocationsViewTest, AFailedPlaceQueryShowsTheToastAndHidesTheBusyIndicator)
{
    // The table is broken before the screen opens, so its first query for the places already
    // fails.
    breakTable("Location");
    LocationsView *view = open();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !toasts().isEmpty(); }, kWaitMs));
    EXPECT_TRUE(toasts().first().startsWith("LocationDAO Error..."))
        << qPrintable(toasts().first());
    // The prefix alone would satisfy the check above; a longer text shows that a reason was added.
    EXPECT_TRUE(toasts().first().size() > QString("LocationDAO Error...").size())
        << "the error text follows";
    EXPECT_FALSE(view->hgLoading()->isVisible());
    EXPECT_TRUE(view->shelf()->rows().isEmpty());
}

TEST_F(LocationsViewTest, MonthRowsPageTheSelectedPlaceOnly)
{
    addPlace("L-p", "Park", "2025-01-01 08:00:00.000");
    addPlace("L-q", "Quay", "2025-01-02 08:00:00.000");
    // The two-digit padding keeps the dates well formed and makes the ids p01 to p20, one item per
    // day of June.
    for (int i = 1; i <= 20; ++i)
        addItem(QString("p%1").arg(i, 2, 10, QChar('0')), "L-p", "Park",
            QString("2025-06-%1 09:00:00.000").arg(i, 2, 10, QChar('0')));
    // Quay's items share their days with Park's, one hour later, so a page query that ignored the
    // place would mix q ids in among the p ids.
    for (int i = 1; i <= 6; ++i)
        addItem(QString("q%1").arg(i), "L-q", "Quay",
            QString("2025-06-%1 10:00:00.000").arg(i, 2, 10, QChar('0')));
    LocationsView *view = open();
    ASSERT_TRUE(monthsAnswered());
    settle();

    const auto source = NoteScrollRenderer::pageSourceFor(
        data(model().acMonthWiseData.at(0)).first().toMap(), view);
    // The source names the query and carries the place's id as its argument, which is what holds
    // later pages to Park.
    EXPECT_EQ(source, (NoteScrollRenderer::PageSource { "getEvtRemOfLocation", { "L-p" } }));

    NoteScrollRenderer *row = nullptr;
    // A row may exist before it is laid out, so the search repeats until one is visible and its
    // strip has a usable width. Scrolling earlier could have no range to move in.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto rows = view->monthList()->findChildren<NoteScrollRenderer *>();
            for (NoteScrollRenderer *r : rows)
                if (r->isVisible() && r->hasStrip() && r->strip()->viewport()->width() > 100)
                    row = r;
            return row != nullptr;
        },
        kWaitMs));
    EXPECT_EQ(row->heading(), "June 2025");
    // The heading counts the whole month, although only the first eight items are loaded at this
    // point.
    EXPECT_EQ(row->countText(), "20");
    const auto held = [row] {
        QStringList out;
        for (const QVariant &r : row->pager()->rows())
            out << r.toMap().value("UEventReminderID").toString();
        return out;
    };
    ASSERT_EQ(held().size(), 8);
    // Pages hold eight items: 8 at the start, 16 after one scroll to the end, and 20 after the
    // next, which brings the last four.
    for (int expected : { 16, 20 }) {
        QScrollBar *bar = row->strip()->scrollBar();
        // A scroll bar signals only a changed value, so going to 0 first makes the jump to the
        // maximum count as a move even if the bar already stood there.
        bar->setValue(0);
        bar->setValue(bar->maximum());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Waiting for both loading flags as well keeps the next scroll from falling into a
                // load that is still running.
                return held().size() == expected && !model().loadingData
                    && !model().loadingMoreData;
            },
            kWaitMs))
            << held().size();
    }
    for (const QString &id : held())
        EXPECT_TRUE(id.startsWith('p')) << qPrintable(id);
    // Newest first puts p20 at index 0 and p04 at index 16, so the last page continues the order
    // without a gap or a repeat.
    EXPECT_EQ(held().mid(16), QStringList({ "p04", "p03", "p02", "p01" }));
}

} // namespace
