/*
 * Checks a month row: a heading, a count and a strip of tiles that loads further pages as it is
 * scrolled. The first tests cover its static rules, which choose tile and page reader from the
 * first item and the screen shown, and the way one row lays out its data. The later ones put rows
 * on a stage over a test database and page them through the real readers. Rows share the two
 * loading flags in AppModel, so one request runs at a time, and the tests wait for both flags to
 * drop before they look at the rows.
 */
#include "com/components/renderers/NoteScrollRenderer.h"

#include "clock/Clock.h"
#include "com/components/renderers/MonthRowPager.h"
#include "com/components/renderers/MultimediaItemRenderer.h"
#include "com/components/renderers/noteItems/EventReminderItemRenderer.h"
#include "com/components/renderers/noteItems/PictureItemRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/NewNotesDAO.h"
#include "com/model/DataModel/NotebookDAO.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/DateUtils.h"
#include "support/EdgeMarks.h"
#include "support/MainDbFixture.h"
#include "support/WholeText.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Kind = NoteScrollRenderer::Kind;
using Source = NoteScrollRenderer::PageSource;

AppModel &model()
{
    return AppModel::getInstance();
}

// Leaves the Data key out when the value is invalid, so a test can tell a month without an item
// list from one whose list has the wrong type.
QVariantMap record(const QString &month, const QString &year, const QVariant &data)
{
    QVariantMap r { { "Month", month }, { "Year", year } };
    if (data.isValid())
        r.insert("Data", data);
    return r;
}

// Gives n rows that each state the month's total in Count. The two numbers are independent:
// noteRows(3, 20) is a month of 20 notes with three of them loaded.
QVariantList noteRows(int n, int count)
{
    QVariantList out;
    for (int i = 1; i <= n; ++i)
        out << QVariantMap { { "UNoteID", QString("n%1").arg(i) }, { "Count", count } };
    return out;
}

TEST(NoteScrollRendererRules, KindAndTileFollowTheFirstRow)
{
    struct Case
    {
        QVariantMap row;
        Kind kind;
        const char *tile; // class name of the tile, empty: the plain tile
    };
    // The kind is decided by a chain of tests on the columns, and a row that matches none is a
    // note. That is why an attachment of type FILE ends up as a plain note tile, while VOICE gets
    // a multimedia card.
    const QList<Case> cases {
        { { { "AttachmentType", "PICTURE" } }, Kind::Pictures, "PictureItemRenderer" },
        { { { "AttachmentType", "VIDEO" } }, Kind::Pictures, "PictureItemRenderer" },
        { { { "AttachmentType", "VOICE" } }, Kind::Voice, "MultimediaItemRenderer" },
        { { { "EventReminderType", "Event" } }, Kind::EventsReminders,
            "EventReminderItemRenderer" },
        { { { "EventReminderType", "Reminder" }, { "UContextID", "L1" } }, Kind::EventsReminders,
            "EventReminderItemRenderer" },
        { { { "ItemType", "Todo" } }, Kind::Todos, "ToDoListRenderer" },
        { { { "AttachmentType", "RECOMMENDATION" } }, Kind::Clues, "MultimediaItemRenderer" },
        // The order of the tests decides: an event row marked as a clue is an event.
        { { { "AttachmentType", "RECOMMENDATION" }, { "EventReminderType", "Event" } },
            Kind::EventsReminders, "EventReminderItemRenderer" },
        { { { "NoteTitle", "Shopping" } }, Kind::Notes, "NoteTileRenderer" },
        { { { "AttachmentType", "FILE" } }, Kind::Notes, "NoteTileRenderer" },
    };
    QWidget parent;
    for (const Case &c : cases) {
        const QString label = c.row.keys().join(',') + "=" + c.row.first().toString();
        EXPECT_EQ(NoteScrollRenderer::kindOf(c.row), c.kind) << qPrintable(label);
        // The factory is called with a parent but the tile is deleted in the same pass, so the
        // parent never collects the tiles of earlier cases.
        ListItemRenderer *tile = NoteScrollRenderer::tileFactoryFor(c.kind)(&parent);
        if (*c.tile)
            EXPECT_TRUE(tile->inherits(c.tile)) << qPrintable(label);
        else
            EXPECT_FALSE(tile->inherits("PictureItemRenderer")
                || tile->inherits("MultimediaItemRenderer")
                || tile->inherits("EventReminderItemRenderer"))
                << qPrintable(label);
        delete tile;
    }
}

// The notebook matters only for note rows and the place only for events and reminders. A note on
// LocationsView therefore reads all notes, and a reminder on NotebookContextView reads all
// reminders. With no screen at all, notes fall back to getAllNotes.
TEST(NoteScrollRendererRules, TheReaderFollowsTheKindAndTheScreenShownAtTheRequest)
{
    Screen locations("LocationsView");
    locations.setProperty("currentLocationID", "L-now");
    Screen notebook("NotebookContextView");
    notebook.setProperty("currentNotebookID", "NB-now");
    Screen showAllOfNotebook("ShowAllView");
    showAllOfNotebook.setData(
        QVariantMap { { "Mode", "SHOW_NOTEBOOKS_CONTENT" }, { "selContextID", "NB-sel" } });
    // The same request in its other form: screen data may be a plain map or an OptionDataClass,
    // and both must lead to the notebook's reader.
    Screen showAllOfNotebookAsPushed("ShowAllView");
    OptionDataClass pushed;
    pushed.Mode = "SHOW_NOTEBOOKS_CONTENT";
    pushed.selContextID = "NB-pushed";
    showAllOfNotebookAsPushed.setData(QVariant::fromValue(pushed));
    // Mode decides here. The selContextID "x" is present but must be ignored, since this mode
    // lists notes of all notebooks.
    Screen showAllNotes("ShowAllView");
    showAllNotes.setData(QVariantMap { { "Mode", "SHOW_ALL_NOTE" }, { "selContextID", "x" } });
    Screen search("SearchView");

    const QVariantMap note { { "NoteTitle", "a" } };
    const QVariantMap event { { "EventReminderType", "Event" } };
    const QVariantMap reminder { { "EventReminderType", "Reminder" } };
    struct Case
    {
        QVariantMap row;
        const Screen *screen;
        Source source;
    };
    const QList<Case> cases {
        { note, &notebook, { "getNoteOfNotebook", { "NB-now" } } },
        { note, &showAllOfNotebook, { "getNoteOfNotebook", { "NB-sel" } } },
        { note, &showAllOfNotebookAsPushed, { "getNoteOfNotebook", { "NB-pushed" } } },
        { note, &showAllNotes, { "getAllNotes", {} } },
        { note, &search, { "getAllNotes", {} } },
        { note, nullptr, { "getAllNotes", {} } },
        { note, &locations, { "getAllNotes", {} } },
        { event, &locations, { "getEvtRemOfLocation", { "L-now" } } },
        { reminder, &locations, { "getEvtRemOfLocation", { "L-now" } } },
        { event, &showAllNotes, { "getAllEventReminders", { "Event" } } },
        { reminder, &notebook, { "getAllEventReminders", { "Reminder" } } },
        { { { "AttachmentType", "VIDEO" } }, &showAllNotes,
            { "getAllAttachmentByType", { "VIDEO" } } },
        { { { "AttachmentType", "VOICE" } }, &locations,
            { "getAllAttachmentByType", { "VOICE" } } },
        { { { "AttachmentType", "RECOMMENDATION" } }, &showAllOfNotebook,
            { "getAllRecommendation", {} } },
        { { { "ItemType", "Todo" } }, &notebook, { "getAllTodos", {} } },
    };
    for (const Case &c : cases) {
        const Source got = NoteScrollRenderer::pageSourceFor(c.row, c.screen);
        EXPECT_EQ(got.reader, c.source.reader) << qPrintable(
            c.row.firstKey()) << " on " << qPrintable(c.screen ? c.screen->screenName() : "none");
        EXPECT_EQ(got.arguments, c.source.arguments) << qPrintable(c.source.reader);
    }
    // Another notebook or place picked on the shelf: the next page is its.
    notebook.setProperty("currentNotebookID", "NB-picked");
    EXPECT_EQ(
        NoteScrollRenderer::pageSourceFor(note, &notebook).arguments, QStringList { "NB-picked" });
}

TEST(NoteScrollRendererRules, HeadingCountAndStrip)
{
    struct Case
    {
        QVariantMap record;
        QString heading;
        QString count;
        bool strip;
    };
    // The count comes from the items' Count column, not from the length of the list: three rows
    // that say 20 give "20". Data that is missing or is a string gives neither count nor strip.
    const QList<Case> cases {
        { record("03", "2024", noteRows(3, 20)), "March 2024", "20", true },
        { record("01", "2025", noteRows(8, 8)), "January 2025", "8", true },
        { record("12", "1999", noteRows(1, 1)), "December 1999", "1", true },
        // No item list: the heading alone.
        { record("07", "2023", QVariant()), "July 2023", "", false },
        { record("07", "2023", QString("rows")), "July 2023", "", false },
    };
    // One row serves all the cases, so each setData() also has to remove what the one before left
    // behind. The July records follow months with a strip and must end without one.
    NoteScrollRenderer row;
    for (const Case &c : cases) {
        row.setData(c.record);
        EXPECT_EQ(row.heading(), c.heading);
        EXPECT_EQ(row.countText(), c.count) << qPrintable(c.heading);
        EXPECT_EQ(row.hasStrip(), c.strip) << qPrintable(c.heading);
    }
    row.setData(QVariant());
    EXPECT_TRUE(row.heading().isEmpty());
    EXPECT_FALSE(row.hasStrip());

    EXPECT_EQ(NoteScrollRenderer::separatorThickness("VERY_VERY_HIGH"), 2);
    for (const char *res : { "LOW", "MEDIUM", "HIGH", "VERY_HIGH" })
        EXPECT_EQ(NoteScrollRenderer::separatorThickness(res), 1) << res;
}

TEST(NoteScrollRendererRules, TilesAreHandedTheSharedRow)
{
    NoteScrollRenderer row;
    row.resize(480, 300);
    const QVariantMap event { { "EventReminderType", "Event" }, { "EventReminderTitle", "Dentist" },
        { "UEventReminderID", "E1" }, { "Count", 1 } };
    row.setData(record("05", "2025", QVariantList { event }));
    row.show();
    // The strip creates its tiles when it is laid out, so the test waits for the window before it
    // asks for the first one.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    ListItemRenderer *tile = row.strip()->rendererAt(0);
    ASSERT_NE(tile, nullptr);
    auto *card = qobject_cast<EventReminderItemRenderer *>(tile);
    ASSERT_NE(card, nullptr);
    // A second handle on the record the pager holds. Writing through columns() below changes that
    // shared record, and the card sees "Dentist at 9" without another setData().
    ItemRow held = ItemRow::of(row.pager()->rows().at(0));
    EXPECT_TRUE(card->row().sameRecord(held)) << "the card holds the strip's row, not a copy";
    held.columns().insert("EventReminderTitle", "Dentist at 9");
    EXPECT_EQ(card->row().value("EventReminderTitle").toString(), "Dentist at 9");
}

TEST(NoteScrollRendererRules, EventCardsAtLowShowTheirWholeDateOnOneLineAndTheirPlaceWhole)
{
    AppModel &model = AppModel::getInstance();
    const QString saved = model.deviceRes;
    model.deviceRes = "LOW";
    // The provider reads the density when it is called, so date texts follow the value set just
    // above.
    DateUtils::setDensityClassProvider([] { return AppModel::getInstance().deviceRes; });
    const QTimeZone zone("Europe/Berlin");
    ScopedClock clock(QDateTime(QDate(2026, 3, 12), QTime(10, 0), zone), "Europe/Berlin");
    const auto item
        = [&](const char *id, const char *title, const QDateTime &start, const QString &place) {
              return QVariantMap { { "EventReminderType", "Reminder" }, { "UEventReminderID", id },
                  { "EventReminderTitle", title }, { "StartDate", start }, { "UContextID", place },
                  { "SelectedWeekDays", "Office @ 12 Main Street, Springfield" }, { "Count", 3 } };
          };
    // Two dated reminders from the year before the fixed clock, and one with no date but a place,
    // whose text stands in SelectedWeekDays. The third is what the later check `i < 2` leaves out.
    const QVariantList items {
        item("R1", "Water the plants", QDateTime(QDate(2025, 6, 14), QTime(9, 30), zone), ""),
        item("R2", "Bring the keys", QDateTime(QDate(2025, 9, 28), QTime(12, 59), zone), ""),
        item("R3", "Print the tickets", QDateTime(), "L1"),
    };
    NoteScrollRenderer row;
    row.resize(480, 300);
    row.setData(record("06", "2025", items));
    row.show();
    // A fatal check here would return at once and skip the last two lines, leaving density LOW and
    // the provider set for the tests that follow.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&row));
    QCoreApplication::processEvents();
    EXPECT_EQ(row.strip()->rendererCount(), 3);
    for (int i = 0; i < row.strip()->rendererCount(); ++i) {
        auto *card = qobject_cast<EventReminderItemRenderer *>(row.strip()->rendererAt(i));
        if (!card)
            continue;
        const QLabel *date = card->dateLabel();
        const bool dated = i < 2;
        EXPECT_TRUE(readsWhole(date)) << i;
        if (dated) {
            // A label less than two line heights tall holds a single line. The undated card is
            // left out, as its place text may wrap.
            EXPECT_LT(date->height(), 2 * date->fontMetrics().lineSpacing()) << i << ": one line";
        }
        EXPECT_TRUE(card->rect().contains(date->geometry())) << i;
        EXPECT_TRUE(card->rect().contains(card->titleLabel()->geometry())) << i;
    }
    model.deviceRes = saved;
    DateUtils::setDensityClassProvider(nullptr);
}

// A month whose cards run past the row marks its strip's cut end; one whose
// cards fit marks none.
TEST(NoteScrollRendererRules, AStripThatRunsPastItsRowMarksItsCutEnd)
{
    AppModel &model = AppModel::getInstance();
    const QString saved = model.deviceRes;
    model.deviceRes = "LOW";
    // One card fits the row's 480 pixels at LOW and three do not, so the same code runs once for
    // each side of the rule.
    for (const int events : { 1, 3 }) {
        SCOPED_TRACE(events);
        QVariantList items;
        for (int i = 0; i < events; ++i)
            items << QVariantMap { { "EventReminderType", "Event" },
                { "UEventReminderID", QString("E%1").arg(i) },
                { "EventReminderTitle", "Team lunch" },
                { "StartDate", QDateTime(QDate(2025, 6, 14), QTime(9, 30)) }, { "Count", events } };
        NoteScrollRenderer row;
        row.markCutEnds(Qt::white);
        row.resize(480, 300);
        row.setData(record("06", "2025", items));
        row.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
        // Handles events still queued after the window appeared, so tiles and marks are in place
        // before they are examined.
        QCoreApplication::processEvents();
        ASSERT_EQ(row.strip()->rendererCount(), events);
        expectEndMarks(row.strip(), events > 1);
    }
    model.deviceRes = saved;
}

// A browse screen of a given name showing month rows of AppModel's month list.
class BrowseScreen : public Screen
{
public:
    explicit BrowseScreen(const QString &name)
        : Screen(name)
    {
        // Installs itself as the screen's layout and is owned by it. addRow() relies on this when
        // it casts layout() to QVBoxLayout without a check.
        new QVBoxLayout(this);
    }
    // The row is filled before it joins the layout, so its first measuring already sees the
    // month's items. The screen owns it, and the pointer returned is valid only as long as the
    // stage.
    NoteScrollRenderer *addRow(const QVariant &record)
    {
        auto *row = new NoteScrollRenderer(this);
        row->setData(record);
        static_cast<QVBoxLayout *>(layout())->addWidget(row);
        return row;
    }
};

// Goes back to 0 first because a scroll bar reports nothing when it is set to the value it already
// has. A strip already at its end would otherwise not ask again. When all tiles fit, the maximum
// is 0 and neither call has an effect.
void scrollToEnd(NoteScrollRenderer *row)
{
    QScrollBar *bar = row->strip()->scrollBar();
    bar->setValue(0);
    bar->setValue(bar->maximum());
}

// The row is shown and its strip has its width.
bool laidOut(const NoteScrollRenderer *row)
{
    // Qt gives a child widget a width of 100 before it is laid out, so only a larger value shows
    // that the layout has run. Gives up with false after five seconds.
    return QTest::qWaitFor(
        [row] { return row->strip()->isVisible() && row->strip()->viewport()->width() > 100; },
        5000);
}

// Lists the ids in the order held, which is newest first for these notes. The tests cut off the
// known start with mid() and compare only what a page added.
QStringList heldIds(const NoteScrollRenderer *row)
{
    QStringList out;
    for (const QVariant &r : row->pager()->rows())
        out << r.toMap().value("UNoteID").toString();
    return out;
}

// Month rows on a stage over the seeded database, paged by the real readers.
class NoteScrollRendererPaging : public MainDbFixture
{
protected:
    // Starts from a database in which just the notes added here are visible. Their number and
    // dates fix the pages: June gives n20 down to n13 first, then n12 to n05, then n04 to n01.
    void SetUp() override
    {
        MainDbFixture::SetUp();
        model().loadingData = false;
        model().loadingMoreData = false;
        model().deviceRes = "HIGH";
        // The seeded notes are marked deleted, so the months and counts read later rest on the
        // notes added below and nothing else.
        exec("UPDATE Notes SET isDeleted = 1");
        exec("INSERT INTO Notebook (UBookID, NotebookTitle, CreatedDateTime, "
             "LastModifiedDateTime, isSynced, isDeleted) VALUES (?, ?, ?, ?, 0, 0)",
            { "NB-B", "Travel", "2025-01-01 10:00:00.000", "2025-01-01 10:00:00.000" });
        // June: 20 notes in all, 8 of them in notebook 1 and 12 in NB-B.
        for (int i = 1; i <= 20; ++i)
            addNote(QString("n%1").arg(i, 2, 10, QChar('0')),
                QString("2025-06-%1 10:00:00.000").arg(i, 2, 10, QChar('0')),
                i <= 8 ? "1" : "NB-B");
        // May: 12 notes.
        for (int i = 1; i <= 12; ++i)
            addNote(QString("m%1").arg(i, 2, 10, QChar('0')),
                QString("2025-05-%1 10:00:00.000").arg(i, 2, 10, QChar('0')));
        // Counts only the changes to true, one for each request; the change back to false when the
        // answer arrives adds nothing.
        model().loadingData.observe(&listener, [this](bool on) { requests += on ? 1 : 0; });
    }
    void TearDown() override
    {
        // The callback captures this fixture while AppModel lives on, so it has to be removed
        // before the fixture is gone.
        model().loadingData.unobserve(&listener);
        // The rows go before the month list is emptied and before the base class ends its part, so
        // none is left to react to either.
        stage.reset();
        model().acMonthWiseData = QVariantList();
        model().loadingData = false;
        model().loadingMoreData = false;
        MainDbFixture::TearDown();
    }

    // Starts a stage with a single screen of the given name. The name matters, as the row chooses
    // its page reader by it. The cast at the end holds because the one screen pushed is the
    // BrowseScreen made here.
    BrowseScreen *show(const QString &screenName, const QVariant &data = {})
    {
        const DeviceProfile p = DeviceProfile::byName("phone-high");
        stage = std::make_unique<Stage>(p);
        ResolutionManager resolution(p);
        stage->screens()->pushScreen([screenName] { return new BrowseScreen(screenName); }, data);
        stage->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
        return static_cast<BrowseScreen *>(stage->screens()->activeScreen());
    }

    // Reads the months as the application does, through a request whose answer arrives as an
    // event. Without an answer it gives an empty list and records a failure, so callers check the
    // size before they index.
    QVariantList monthsOfAllNotes()
    {
        NewNotesDAO().getMonths();
        const auto months = waitFor("GET_ALL_NOTES");
        EXPECT_TRUE(months.has_value());
        return months ? months->data.resultArr : QVariantList();
    }

    // Returns true at once if nothing is being loaded, so it proves that a page has arrived only
    // when the request began before the call. scrollToEnd() sets that off directly.
    bool idle()
    {
        return QTest::qWaitFor(
            [] { return !model().loadingData && !model().loadingMoreData; }, kWaitMs);
    }

    std::unique_ptr<Stage> stage;
    int requests = 0; // times loadingData went on: page requests sent
};

TEST_F(NoteScrollRendererPaging, OffsetsArePagesHeldAndAnswersGoToTheRowThatAsked)
{
    model().acMonthWiseData = monthsOfAllNotes();
    ASSERT_EQ(model().acMonthWiseData.size(), 2);
    BrowseScreen *screen = show("ShowAllView", QVariantMap { { "Mode", "SHOW_ALL_NOTE" } });
    NoteScrollRenderer *june = screen->addRow(model().acMonthWiseData.at(0));
    NoteScrollRenderer *may = screen->addRow(model().acMonthWiseData.at(1));
    ASSERT_TRUE(laidOut(june) && laidOut(may));
    EXPECT_EQ(june->heading(), "June 2025");
    EXPECT_EQ(june->countText(), "20");
    ASSERT_EQ(june->pager()->rows().size(), 8);
    ASSERT_GT(june->strip()->scrollBar()->maximum(), 0) << "the strip must scroll";
    ASSERT_TRUE(idle());
    ASSERT_EQ(requests, 0);

    // Two scrolls but one request. May's is not queued: it still holds 8 rows after June's page
    // has arrived and needs a new scroll to go on. June's answer must reach June alone, although
    // both rows listen at the same time.
    scrollToEnd(june);
    scrollToEnd(may); // June's request is open: May waits its turn
    ASSERT_TRUE(idle());
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(heldIds(june).mid(8),
        QStringList({ "n12", "n11", "n10", "n09", "n08", "n07", "n06", "n05" }))
        << "offset 8: the second page of June";
    EXPECT_EQ(may->pager()->rows().size(), 8);

    scrollToEnd(may);
    ASSERT_TRUE(idle());
    EXPECT_EQ(may->pager()->rows().size(), 12);
    scrollToEnd(june);
    ASSERT_TRUE(idle());
    EXPECT_EQ(heldIds(june).mid(16), QStringList({ "n04", "n03", "n02", "n01" }))
        << "offset 16: the first two pages together";
    // Three requests have been sent by now, two for June and one for May. June holds 20 and May
    // 12, as many as their counts say, so further scrolling must leave the number as it is.
    const int asked = requests;
    scrollToEnd(june);
    scrollToEnd(may);
    ASSERT_TRUE(idle());
    EXPECT_EQ(requests, asked) << "complete months never ask";
    // The screen's list holds what the rows took.
    EXPECT_EQ(data(model().acMonthWiseData.at(0)).size(), 20);
}

// Notes deleted while the strip shows them (by a sync, or on another
// screen): the next page starts right after the last note shown, so no note
// of the month is left out, even when that last note is itself deleted.
TEST_F(NoteScrollRendererPaging, NotesDeletedWhileShownLeaveNoOtherOneOut)
{
    model().acMonthWiseData = monthsOfAllNotes();
    BrowseScreen *screen = show("ShowAllView", QVariantMap { { "Mode", "SHOW_ALL_NOTE" } });
    NoteScrollRenderer *june = screen->addRow(model().acMonthWiseData.at(0));
    ASSERT_TRUE(laidOut(june));
    ASSERT_TRUE(idle());
    ASSERT_EQ(heldIds(june).last(), "n13");

    // The strip holds n20 to n13, and n15 now leaves the database. Skipping eight of the notes
    // that remain would pass over n12 and begin with n11, so a plain offset of rows held is not
    // enough.
    exec("UPDATE Notes SET isDeleted = 1 WHERE UNoteID = 'n15'");
    scrollToEnd(june);
    ASSERT_TRUE(idle());
    EXPECT_EQ(heldIds(june).mid(8),
        QStringList({ "n12", "n11", "n10", "n09", "n08", "n07", "n06", "n05" }));

    // Now the last note shown, n05, goes as well. Of the 17 notes left, skipping 16 would give n01
    // alone; n04, n03 and n02 would never appear.
    exec("UPDATE Notes SET isDeleted = 1 WHERE UNoteID IN ('n05', 'n06')");
    scrollToEnd(june);
    ASSERT_TRUE(idle());
    EXPECT_EQ(heldIds(june).mid(16), QStringList({ "n04", "n03", "n02", "n01" }));
}

TEST_F(NoteScrollRendererPaging, TheNotebookShownNowGivesTheNextPage)
{
    NotebookDAO().getMonths("1");
    const auto months = waitFor("GET_ALL_NOTES_OF_NOTEBOOK");
    ASSERT_TRUE(months.has_value());
    model().acMonthWiseData = months->data.resultArr;
    BrowseScreen *screen = show("NotebookContextView");
    screen->setProperty("currentNotebookID", "1");
    NoteScrollRenderer *june = screen->addRow(model().acMonthWiseData.at(0));
    ASSERT_TRUE(laidOut(june));
    // The first page of a notebook has 6 notes, not the 8 of the list of all notes, so the row
    // holds n08 to n03 of its 8.
    ASSERT_EQ(june->pager()->rows().size(), 6);
    EXPECT_EQ(june->countText(), "8");

    // Another notebook picked on the shelf before the row was paged.
    screen->setProperty("currentNotebookID", "NB-B");
    // NB-B holds n20 to n09. With six rows already in the strip its first six, n20 to n15, are
    // skipped and the page begins with n14.
    scrollToEnd(june);
    ASSERT_TRUE(idle());
    EXPECT_EQ(heldIds(june).mid(6), QStringList({ "n14", "n13", "n12", "n11", "n10", "n09" }))
        << "offset 6 of the notebook shown now";
}

TEST_F(NoteScrollRendererPaging, ARowWhoseTilesAllFitAsksOnceIdleUntilItHoldsItsMonth)
{
    QVariantList months = monthsOfAllNotes();
    ASSERT_EQ(months.size(), 2);
    // Two rows of two tiles each: both fit the width, both months have more.
    for (QVariant &m : months) {
        QVariantMap r = m.toMap();
        // Keeps two items but leaves their Count at 20 and 12, so both months still know that they
        // are incomplete.
        r.insert("Data", data(r).mid(0, 2));
        m = r;
    }
    model().acMonthWiseData = months;
    model().loadingData = true; // a page of another screen is being read
    // The line before has just been counted as a request by the observer, so the counter is set
    // back to leave only what the rows send.
    requests = 0;
    BrowseScreen *screen = show("ShowAllView");
    NoteScrollRenderer *june = screen->addRow(model().acMonthWiseData.at(0));
    NoteScrollRenderer *may = screen->addRow(model().acMonthWiseData.at(1));
    ASSERT_TRUE(laidOut(june) && laidOut(may));
    // Gives the rows time to ask if they were going to; a check made at once would pass without
    // proving anything.
    QTest::qWait(20);
    ASSERT_EQ(june->strip()->scrollBar()->maximum(), 0) << "two tiles must fit";
    EXPECT_EQ(requests, 0) << "nothing is asked while paging is busy";

    model().loadingData = false;
    // Setting the flag to false is all that happens; no one scrolls. Each row must notice it and
    // ask by itself, one after the other, and go from 2 tiles to 2 + 8 = 10.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return june->pager()->rows().size() == 10 && may->pager()->rows().size() == 10; },
        kWaitMs));
    ASSERT_TRUE(idle());
    // One page each, one after the other; then the strips scroll and the
    // user pages the rest.
    EXPECT_EQ(requests, 2);
    EXPECT_GT(june->strip()->scrollBar()->maximum(), 0);
}

TEST_F(NoteScrollRendererPaging, EmptyAndFailedPagesLeaveBothFlagsFalseAndPagingFree)
{
    // The months are read before the notes are deleted, so June's row believes in 12 more notes
    // that no reader can find.
    QVariantList months = monthsOfAllNotes();
    ASSERT_EQ(months.size(), 2);
    // June's notes went after its list was read: Count still says 20.
    exec("UPDATE Notes SET isDeleted = 1 WHERE UNoteID LIKE 'n%'");
    model().acMonthWiseData = months;
    BrowseScreen *screen = show("ShowAllView");
    NoteScrollRenderer *june = screen->addRow(model().acMonthWiseData.at(0));
    NoteScrollRenderer *may = screen->addRow(model().acMonthWiseData.at(1));
    ASSERT_TRUE(laidOut(june) && laidOut(may));

    scrollToEnd(june);
    ASSERT_TRUE(idle()) << "an empty page leaves no flag set";
    EXPECT_EQ(june->pager()->rows().size(), 8);
    // May can ask only if June's empty answer has released the flags. A flag left set would block
    // paging for all rows, and this row would stay at 8.
    scrollToEnd(may);
    ASSERT_TRUE(idle());
    EXPECT_EQ(may->pager()->rows().size(), 12) << "paging goes on after an empty page";
    EXPECT_EQ(requests, 2);

    // A failing page: the reader toasts, and paging stays free.
    breakTable("Notes");
    // June's earlier page came back empty, yet a scroll by the user may ask again. That makes this
    // the third request, and its failure must leave the 8 rows untouched.
    scrollToEnd(june);
    ASSERT_TRUE(idle()) << "a failed page leaves no flag set";
    EXPECT_EQ(june->pager()->rows().size(), 8);
    EXPECT_FALSE(toasts().isEmpty());
    EXPECT_EQ(requests, 3);
}

TEST_F(NoteScrollRendererPaging, AFittingRowWhosePageComesBackEmptyDoesNotAskAgainAndAgain)
{
    QVariantList months = monthsOfAllNotes();
    QVariantMap juneRecord = months.at(0).toMap();
    // Two tiles fit the width, so the row asks without a scroll. Its page is empty, the tiles
    // still fit and Count still says 20: the very state that made it ask, which could repeat
    // without end.
    juneRecord.insert("Data", data(juneRecord).mid(0, 2));
    exec("UPDATE Notes SET isDeleted = 1 WHERE UNoteID LIKE 'n%'");
    model().acMonthWiseData = QVariantList { juneRecord };
    BrowseScreen *screen = show("ShowAllView");
    NoteScrollRenderer *june = screen->addRow(juneRecord);
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests == 1; }, kWaitMs));
    ASSERT_TRUE(idle());
    // A further request would be sent soon after the answer. This pause gives it the time to show
    // up in the counter.
    QTest::qWait(50);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(june->pager()->rows().size(), 2);
}

TEST_F(NoteScrollRendererPaging, ANewRowClearsAWaitNoRowHolds)
{
    model().acMonthWiseData = monthsOfAllNotes();
    BrowseScreen *screen = show("ShowAllView");
    // No row is waiting for an answer, so nothing would ever reset this flag, and paging would be
    // blocked until a new row clears it.
    model().loadingMoreData = true; // left by a screen that is gone
    NoteScrollRenderer *june = screen->addRow(model().acMonthWiseData.at(0));
    EXPECT_FALSE(model().loadingMoreData);

    ASSERT_TRUE(laidOut(june));
    scrollToEnd(june);
    ASSERT_TRUE(june->pager()->isWaiting());
    // The same step with the opposite outcome: June is waiting, so the new row must leave the flag
    // alone. June's page then still arrives, 8 + 8 = 16.
    screen->addRow(model().acMonthWiseData.at(1));
    EXPECT_TRUE(model().loadingMoreData) << "a live row's request stays open";
    ASSERT_TRUE(idle());
    EXPECT_EQ(june->pager()->rows().size(), 16);
}

} // namespace
