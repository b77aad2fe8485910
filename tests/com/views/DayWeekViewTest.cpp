/*
 * Exercises a week screen from the outside: rows go into a database, a clock is set to a chosen
 * instant, the screen is pushed on a stage, and its caption, list, busy indicator and popups are
 * read back. Date arithmetic and size tables are checked first through static functions, with no
 * screen at all. The screen loads in two steps: a request leaves at once, and its answer arrives
 * later as a broadcast that the fixture records. Hence the usual order in a test is clock, rows,
 * open, wait for the answer, then look at the screen. Later waits count the answers recorded so
 * far, so a test has to keep track of how many it has caused.
 */
#include "com/views/DayWeekView.h"

#include "clock/Clock.h"
#include "com/components/ScreenHeader.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/ButtonBar.h"
#include "com/components/controls/NavigationDropdownMenu.h"
#include "com/components/popups/ErrorPopup.h"
#include "com/components/popups/calendar/QuickCalendar.h"
#include "com/components/popups/edit/EventReminderPopup.h"
#include "com/components/popups/edit/TodoPopup.h"
#include "com/components/renderers/WeekViewDetail.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/DataModel/DayWeekDAO.h"
#include "com/model/ResolutionManager.h"
#include "support/MainDbFixture.h"
#include "support/ScrollToBuild.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QLabel>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

AppModel &model()
{
    return AppModel::getInstance();
}

QDateTime berlin(const QString &text)
{
    // The parse serves only to get a date and a time out of the text; the zone it assumes is
    // dropped and Berlin put in its place, so results do not hang on the zone of the machine
    // running the tests.
    return QDateTime(QDateTime::fromString(text, Qt::ISODate).date(),
        QDateTime::fromString(text, Qt::ISODate).time(), QTimeZone("Europe/Berlin"));
}

TEST(DayWeekViewWeekOf, MovesBackToTheSundayKeepingTheTimeOfDay)
{
    struct Case
    {
        QString at;
        QString sunday;
    };
    const Case cases[] {
        { "2025-06-15T10:00:00", "2025-06-15T10:00:00" }, // a Sunday is its own week
        { "2025-06-21T23:59:59", "2025-06-15T23:59:59" }, // a Saturday ends it
        { "2025-06-18T00:00:00", "2025-06-15T00:00:00" },
        { "2025-01-02T08:30:00", "2024-12-29T08:30:00" }, // across the year
        // Summer time begins on 30 March: the wall clock is kept.
        { "2025-04-02T10:00:00", "2025-03-30T10:00:00" },
        { "2025-10-29T01:30:00", "2025-10-26T01:30:00" },
    };
    // The last case shows why days and not hours have to be taken off. From Sunday 26 October
    // 01:30, still summer time, to Wednesday 29 October 01:30, winter time, 73 hours pass. Going
    // back three times 24 hours would end at 02:30 on the Sunday instead of 01:30.
    for (const Case &c : cases)
        EXPECT_EQ(DayWeekView::weekOf(berlin(c.at)), berlin(c.sunday)) << qPrintable(c.at);
}

TEST(DayWeekViewSizes, HeaderAndWeekBarFollowDensityOrientationAndDevice)
{
    struct Case
    {
        QString res;
        QSize screen;
        QString type;
        qreal dpi;
        // In portrait the header goes by the screen's height: a phone 1000 wide gets 152 when it
        // is 2000 high and 76 when it is 1000 high, 7.6 percent both times. On a LOW phone at
        // exactly 160 dpi it is 7 percent, 140 of 2000 and 56 of 800.
        int header;
        // The bar is lower than the header by an amount that does not grow with the screen: for
        // HIGH in portrait it is 25 at both heights, 144 to 119 and 76 to 51.
        int bar;
    };
    const QSize portrait(1000, 2000);
    const QSize landscape(2000, 1000);
    // The neighbours of 160 dpi are here because that density is matched exactly and is not a
    // threshold. A MEDIUM landscape tablet gets 100 and 90 at 160 but 135 and 120 at 161; a LOW
    // portrait phone gets 140 and 130 at 160 but 152 and 137 at 159. An empty resolution or device
    // type must still yield sizes.
    const Case cases[] {
        { "VERY_VERY_HIGH", landscape, "TABLET", 480, 120, 70 },
        { "VERY_VERY_HIGH", landscape, "PHONE", 160, 125, 85 },
        { "VERY_VERY_HIGH", portrait, "TABLET", 480, 144, 109 },
        { "VERY_VERY_HIGH", portrait, "", 480, 152, 112 },
        { "VERY_HIGH", landscape, "TABLET", 320, 135, 100 },
        { "HIGH", landscape, "PHONE", 160, 140, 105 },
        { "HIGH", portrait, "TABLET", 240, 144, 119 },
        { "VERY_HIGH", portrait, "PHONE", 320, 152, 127 },
        { "MEDIUM", landscape, "TABLET", 160, 100, 90 },
        { "MEDIUM", landscape, "TABLET", 161, 135, 120 },
        { "LOW", landscape, "PHONE", 160, 125, 115 },
        { "LOW", landscape, "PHONE", 120, 140, 125 },
        { "MEDIUM", portrait, "TABLET", 160, 124, 114 },
        { "", portrait, "TABLET", 240, 144, 129 },
        { "LOW", portrait, "PHONE", 160, 140, 130 },
        { "LOW", portrait, "PHONE", 159, 152, 137 },
        // A phone's "LOW" portrait screen: the bar is a finger's height, not 46.
        { "LOW", QSize(480, 800), "PHONE", 160, 56, 48 },
        { "MEDIUM", QSize(480, 800), "PHONE", 160, 56, 46 },
        // Square counts as portrait.
        { "HIGH", QSize(1000, 1000), "PHONE", 240, 76, 51 },
    };
    for (const Case &c : cases) {
        const auto h = DayWeekView::barHeightsFor(c.screen, c.type, c.res, c.dpi);
        EXPECT_EQ(h.header, c.header) << qPrintable(c.res + " " + c.type) << " " << c.dpi;
        EXPECT_EQ(h.weekBar, c.bar) << qPrintable(c.res + " " + c.type) << " " << c.dpi;
    }

    const std::pair<QString, int> sides[] { { "LOW", 36 }, { "MEDIUM", 44 }, { "HIGH", 48 },
        { "VERY_HIGH", 54 }, { "VERY_VERY_HIGH", 62 } };
    for (const auto &[res, side] : sides)
        EXPECT_EQ(DayWeekView::busySideFor(res), side) << qPrintable(res);
}

// Gives a test the main database with empty item tables, a shown stage with one placeholder
// screen, and helpers to fill, open, operate and read the week screen. The clock is not set here:
// a test does that before open(), since the first week is worked out from the current time.
class DayWeekViewTest : public MainDbFixture
{
protected:
    std::unique_ptr<Stage> stage;
    // Optional so that a test can set it late and more than once. Calling emplace ends the
    // previous clock before it starts the next one, so two never overlap.
    std::optional<ScopedClock> clock;

    void SetUp() override
    {
        MainDbFixture::SetUp();
        // Expected lists are compared whole, so a row already present in these tables would break
        // them. The table name is put into the text because SQL cannot bind an identifier as a
        // parameter.
        for (const char *table : { "EventReminder", "Todo", "ToDoItems" })
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1StringView(table)));
        // The model is a single instance shared by the whole test program, so values set by an
        // earlier test would otherwise carry over. The resolution and type here must agree with
        // the profile below and with what the last test passes to barHeightsFor().
        model().isScreenLoading = false;
        model().deviceRes = "HIGH";
        model().deviceType = "PHONE";
        DayWeekView::registerWithUi();
        const DeviceProfile p = DeviceProfile::byName("phone-high");
        stage = std::make_unique<Stage>(p);
        ResolutionManager resolution(p);
        // Something has to lie beneath the week screen: one test pops it again, and another counts
        // two screens on the stack.
        stage->screens()->pushScreen([] { return new PlaceholderScreen("Homescreen"); });
        stage->show();
        // A widget reports itself visible only when its ancestors are shown, and the tests rely on
        // that for the busy indicator. A failure here keeps the test body from running, while
        // TearDown() still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    }

    void TearDown() override
    {
        // Screens and popups go before the base fixture takes down what they read from. The clock
        // is given up last, so whatever still runs during the clean-up sees the test's time and
        // not the real one.
        stage.reset();
        settle();
        model().clearPopups();
        // The openers are static and so outlive the stage; empty ones are put in so that none is
        // left over for the next test.
        WeekViewDetail::setItemOpeners({}, {});
        MainDbFixture::TearDown();
        clock.reset();
    }

    void at(const QString &localBerlin) { clock.emplace(berlin(localBerlin), "Europe/Berlin"); }

    // One-time items on their own day and time (Berlin).
    void addEvent(const QString &id, const QString &start, const QString &kind = "Event",
        QString end = QString())
    {
        // Without an end the item lasts no time at all, so it goes straight from due to expired. A
        // test that wants it in progress must pass an end, as 09:30 to 11:00 does with the clock
        // at 10:00.
        if (end.isEmpty())
            end = start;
        // UntilDate is bound to the start once more, so the item does not run beyond its own day.
        // Its title is "Title " plus the id, which is how the expected lists recognise it.
        exec("INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID, EventReminderType, "
             "EventReminderTitle, StartDate, EndDate, UntilDate, FrequencyID, isDeleted) "
             "VALUES (?, 'N1', '', ?, ?, ?, ?, ?, 1, 0)",
            { id, kind, "Title " + id, start, end, start });
    }

    void addTodo(const QString &id, const QString &start, int liveItems = 1)
    {
        // The date is passed with midnight as its time and the hour sits in a column of its own,
        // fixed at 09:00.
        exec("INSERT INTO Todo (UTodoID, UNoteID, UContextID, TodoTitle, StartDate, StartTime, "
             "isDeleted) VALUES (?, 'N1', '', ?, ?, '09:00', 0)",
            { id, "Title " + id, start });
        // Items get the ids "list-0", "list-1" and so on. With liveItems at 0 the list itself is
        // still stored and still shows in the week, but has nothing in it.
        for (int i = 0; i < liveItems; ++i)
            exec("INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, TodoItemTypeID, Status, "
                 "isDeleted) VALUES (?, ?, 'Item', 1, 0, 0)",
                { id + "-" + QString::number(i), id });
    }

    ScreenStack *stack() const { return stage->screens(); }

    DayWeekView *open()
    {
        stack()->pushScreen([] { return new DayWeekView; });
        // Listening may begin after the push because the answer comes only once the event loop
        // runs; the busy indicator is still visible when this method returns.
        listen(TovraEvent::TOVRA_EVENT);
        // Null if some other screen is on top. The pointer belongs to the stack and must not be
        // used after the screen is popped or replaced.
        return qobject_cast<DayWeekView *>(stack()->activeScreen());
    }

    QList<Answer> weekAnswers() const
    {
        return answersFor(DayWeekDAO::GET_DAY_WEEK_EVENTS_REMINDERS);
    }

    // Counts the answers since recording began or was last cleared, not the new ones: after
    // opening and one step the number to wait for is 2. It is true as soon as at least n are there
    // and false when the time runs out, so callers assert it.
    bool weekAnswered(qsizetype n = 1)
    {
        return QTest::qWaitFor([&] { return weekAnswers().size() >= n; }, kWaitMs);
    }

    // What the list shows: the day headings, the rows' titles and their due
    // texts ("due" for any time still to come).
    static QStringList shown(const DayWeekView *view)
    {
        QStringList out;
        // Covers only the rows made so far. The list makes them as it is scrolled, so a long week
        // has to be scrolled through before this says anything about its end.
        for (const WeekViewDetail *row : view->weekDayList()->renderers()) {
            // Only the first row of a day carries the day number. An empty one means the row
            // continues the day above, and it is written without a heading: "18 WED | Title list |
            // Today", then "Title now | In Progress".
            const QString head = row->dayNumber()->text().isEmpty()
                ? QString()
                : row->dayNumber()->text() + " " + row->weekday()->text() + " | ";
            const QString due = row->due()->text();
            // The remaining time is cut away so that an expected list need not spell out how far
            // off an item is.
            out << head + row->title()->text() + " | "
                    + (due.startsWith("due ") ? QStringLiteral("due") : due);
        }
        return out;
    }

    static QStringList titles(const QVariantList &rows)
    {
        QStringList out;
        for (const QVariant &r : rows) {
            const QVariantMap m = r.toMap();
            // Lists and events come mixed in one result and keep their titles under different
            // keys, so the key that is present decides.
            out << (m.contains("TodoTitle") ? m["TodoTitle"] : m["EventReminderTitle"]).toString();
        }
        return out;
    }

    void clickBar(DayWeekView *view, int index)
    {
        QTest::mouseClick(view->btnBar()->buttons().at(index), Qt::LeftButton);
    }

    QList<Popup *> openPopups() const { return stage->popups()->popups(); }

    // Sends what the calendar would send, without opening it, so the screen's reaction can be
    // tested apart from the popup.
    static void pickDay(const QDateTime &day)
    {
        OptionDataClass answer;
        answer.Action = QuickCalendar::WEEK_CHANGED;
        answer.Mode = QuickCalendar::CALENDAR;
        answer.SelectedDate = day;
        TovraEvent::getInstance().broadcast(TovraEvent::WEEK_DATE_EVENT, answer);
    }
};

TEST_F(DayWeekViewTest, OpensOnTheWeekOfTodayFromSundayToSaturday)
{
    struct Case
    {
        QString now;
        QString startDate;
        QString strWeekStart;
        QString caption;
    };
    // The first two cases sit at the edges of one week. Berlin is two hours ahead of UTC in June,
    // so Sunday 00:10 is still Saturday 22:10 in UTC, and a week taken from the UTC date would
    // begin on 8 June.
    const Case cases[] {
        { "2025-06-15T00:10:00", "2025-06-15", "2025/6/15", "June 15 - June 21" },
        { "2025-06-21T23:50:00", "2025-06-15", "2025/6/15", "June 15 - June 21" },
        { "2025-04-02T12:00:00", "2025-03-30", "2025/3/30", "Mar 30 - Apr 5" },
    };
    addEvent("sat-before", "2025-06-14 09:00:00");
    addEvent("sun", "2025-06-15 08:00:00");
    addEvent("sat", "2025-06-21 22:00:00", "Reminder");
    addTodo("list", "2025-06-18 00:00:00");
    addEvent("sun-after", "2025-06-22 09:00:00");
    addEvent("dst", "2025-03-30 03:30:00");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.now.toStdString());
        at(c.now);
        DayWeekView *view = open();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->StartDate, c.startDate);
        EXPECT_EQ(view->strWeekStartDate, c.strWeekStart);
        EXPECT_TRUE(view->hgLoading()->isVisible()) << "busy until the first answer";
        EXPECT_EQ(view->caption(), DayWeekView::LOADING_CAPTION);
        ASSERT_TRUE(weekAnswered());
        // The answer carries the start of the week it was asked for. That is what lets the screen
        // tell a current answer from one for a week it has left.
        EXPECT_EQ(weekAnswers().last().data.selContextID, c.startDate);
        EXPECT_EQ(view->caption(), c.caption);
        EXPECT_EQ(view->btnBar()->items().at(1).label, c.caption);
        EXPECT_FALSE(view->hgLoading()->isVisible());
        // Without this the next round's wait would be satisfied by the answer just seen, and the
        // checks would run before the new screen had loaded.
        answers.clear();
        stack()->popScreen();
        settle();
    }
}

TEST_F(DayWeekViewTest, ShowsTheWeeksItemsDayByDayWithTheirStatus)
{
    at("2025-06-18T10:00:00");
    addEvent("sat-before", "2025-06-14 09:00:00");
    addEvent("sun", "2025-06-15 08:00:00");
    addEvent("now", "2025-06-18 09:30:00", "Event", "2025-06-18 11:00:00");
    addEvent("sat", "2025-06-21 22:00:00", "Reminder");
    addTodo("list", "2025-06-18 00:00:00");
    addEvent("sun-after", "2025-06-22 09:00:00");
    DayWeekView *view = open();
    ASSERT_TRUE(weekAnswered());
    // With the clock at Wednesday 10:00 the four kinds of status appear together: over since
    // Sunday 08:00, a list on its own day, an event between 09:30 and 11:00, and one still to
    // come. The items on the 14th and the 22nd lie one day outside the week on either side and
    // must be absent.
    const QStringList expected {
        "15 SUN | Title sun | Expired",
        "18 WED | Title list | Today",
        "Title now | In Progress",
        "21 SAT | Title sat | due",
    };
    EXPECT_EQ(shown(view), expected);
}

TEST_F(DayWeekViewTest, TheAnswerIsKeptReversedListsFirstLatestFirst)
{
    at("2025-06-18T10:00:00");
    addEvent("e1", "2025-06-16 09:00:00");
    addEvent("e2", "2025-06-17 09:00:00", "Reminder");
    addTodo("t1", "2025-06-19 00:00:00");
    addTodo("t2", "2025-06-20 00:00:00");
    DayWeekView *view = open();
    ASSERT_TRUE(weekAnswered());
    // The answer holds events before lists, each group from early to late. Turning the whole array
    // round gives both changes at once, lists first and the latest first, with no sorting.
    EXPECT_EQ(titles(weekAnswers().first().data.resultArr),
        QStringList({ "Title e1", "Title e2", "Title t1", "Title t2" }));
    EXPECT_EQ(titles(view->arrWeekEvents),
        QStringList({ "Title t2", "Title t1", "Title e2", "Title e1" }));
    EXPECT_EQ(view->weekDayList()->getDP().size(), 4);
}

TEST_F(DayWeekViewTest, BarStepsAWeekAndTheCaptionWaitsForTheAnswer)
{
    at("2025-06-18T10:00:00");
    addEvent("this", "2025-06-16 09:00:00");
    addEvent("next", "2025-06-24 09:00:00");
    DayWeekView *view = open();
    ASSERT_TRUE(weekAnswered());
    EXPECT_EQ(view->caption(), "June 15 - June 21");

    clickBar(view, DayWeekView::NextWeek);
    // The step takes effect in two parts. The start date moves during the click, so that a further
    // click counts from the new week, whereas the caption and rows change only with the answer.
    EXPECT_EQ(view->StartDate, "2025-06-22");
    EXPECT_EQ(view->strWeekStartDate, "2025/6/22");
    EXPECT_EQ(view->caption(), "June 15 - June 21") << "until the answer";
    EXPECT_TRUE(view->hgLoading()->isVisible());
    EXPECT_EQ(view->btnBar()->selectedIndex(), -1) << "no item stays marked";
    ASSERT_TRUE(weekAnswered(2));
    EXPECT_EQ(view->caption(), "June 22 - June 28");
    EXPECT_FALSE(view->hgLoading()->isVisible());
    EXPECT_EQ(shown(view), QStringList({ "24 TUE | Title next | due" }));

    // Back again: the week is read anew, with what changed meanwhile.
    addEvent("added", "2025-06-20 09:00:00");
    // The extra row was stored while the other week was on screen, so it can only show up if going
    // back queries the database again.
    clickBar(view, DayWeekView::PreviousWeek);
    ASSERT_TRUE(weekAnswered(3));
    EXPECT_EQ(view->StartDate, "2025-06-15");
    EXPECT_EQ(view->caption(), "June 15 - June 21");
    EXPECT_EQ(shown(view),
        QStringList({ "16 MON | Title this | Expired", "20 FRI | Title added | due" }));
    EXPECT_EQ(view->btnBar()->selectedIndex(), -1);
}

// A week busier than a screen shows every row once scrolled through, day by
// day and each day by time, and a week stepped to while the list was still
// being made shows only its own rows.
TEST_F(DayWeekViewTest, ABusyWeekShowsEveryRowInOrderAsItIsScrolled)
{
    at("2025-06-18T10:00:00");
    QStringList thisWeek;
    QStringList nextWeek;
    for (int day = 0; day < 7; ++day) {
        // Six rows a day for seven days make 42 per week. The hours are stored from 13 down to 8,
        // the reverse of what the list has to show.
        for (int hour = 8; hour < 14; ++hour) {
            // Stored latest first, so the list's own order has to show.
            const int h = 21 - hour;
            // The hour is padded to two digits for the database, while the id keeps it plain, so
            // the row "d0-8" is stored at 08:00:00. Inside this loop the name hides the fixture's
            // at(), so the clock has to be set outside it.
            const QString at = QStringLiteral("%1 %2:00:00")
                                   .arg(QDate(2025, 6, 15 + day).toString(Qt::ISODate),
                                       QString::number(h).rightJustified(2, u'0'));
            const QString id = QStringLiteral("d%1-%2").arg(day).arg(h);
            addEvent(id, at);
            const QString later = QStringLiteral("n%1-%2").arg(day).arg(h);
            addEvent(later,
                QDateTime::fromString(at, "yyyy-MM-dd HH:mm:ss")
                    .addDays(7)
                    .toString("yyyy-MM-dd HH:mm:ss"));
        }
        // Builds the expected order separately, from 8 up to 13, with the same ids as above.
        for (int hour = 8; hour < 14; ++hour) {
            thisWeek << QStringLiteral("Title d%1-%2").arg(day).arg(hour);
            nextWeek << QStringLiteral("Title n%1-%2").arg(day).arg(hour);
        }
    }
    auto titlesShown = [](const DayWeekView *view) {
        QStringList out;
        for (const WeekViewDetail *row : view->weekDayList()->renderers())
            out << row->title()->text();
        return out;
    };
    // Scrolls until there are as many rows as data entries, and is false if that never happens.
    // Reading titles earlier would compare only part of the week.
    auto scrolledThrough = [&](DayWeekView *view) {
        WeekScroll *list = view->weekDayList();
        return scrollUntil(list->verticalScrollBar(),
            [list] { return list->renderers().size() == list->getDP().size(); });
    };

    DayWeekView *view = open();
    ASSERT_TRUE(weekAnswered());
    ASSERT_EQ(view->weekDayList()->getDP().size(), thisWeek.size());
    EXPECT_LT(view->weekDayList()->renderers().size(), thisWeek.size())
        << "made a screenful at a time";

    // The first week is left here with some of its rows not yet made, as the check above has
    // shown. None of them may turn up among the rows of the new week.
    clickBar(view, DayWeekView::NextWeek);
    ASSERT_TRUE(weekAnswered(2));
    turnLoop();
    ASSERT_TRUE(scrolledThrough(view));
    EXPECT_EQ(titlesShown(view), nextWeek);

    clickBar(view, DayWeekView::PreviousWeek);
    ASSERT_TRUE(weekAnswered(3));
    ASSERT_TRUE(scrolledThrough(view));
    EXPECT_EQ(titlesShown(view), thisWeek);
    const QList<WeekViewDetail *> rows = view->weekDayList()->renderers();
    // With six rows a day the heading belongs on rows 0, 6, 12 and so on up to 36, and on no
    // other.
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]->dayNumber()->text().isEmpty(), i % 6 != 0) << "row " << i;
}

TEST_F(DayWeekViewTest, TheCaptionOpensTheCalendarWhosePickedDayGivesItsWeek)
{
    at("2025-06-18T10:00:00");
    addEvent("old", "2023-06-13 09:00:00");
    DayWeekView *view = open();
    ASSERT_TRUE(weekAnswered());

    clickBar(view, DayWeekView::Caption);
    ASSERT_EQ(openPopups().size(), 1);
    auto *calendar = qobject_cast<QuickCalendar *>(openPopups().first());
    ASSERT_TRUE(calendar);
    EXPECT_TRUE(calendar->fromWeekView);
    EXPECT_EQ(view->StartDate, "2025-06-15") << "unchanged until the calendar answers";
    EXPECT_FALSE(view->hgLoading()->isVisible());
    EXPECT_EQ(view->btnBar()->selectedIndex(), -1);
    // Closed before the picks below, which are broadcast directly and do not need it.
    calendar->close();

    struct Case
    {
        QString picked;
        QString startDate;
        QString caption;
    };
    const Case cases[] {
        // Two years back, on a Wednesday.
        { "2023-06-14T23:59:59", "2023-06-11", "June 11 - June 17" },
        // A Sunday begins its own week.
        { "2025-07-06T23:59:59", "2025-07-06", "July 6 - July 12" },
    };
    for (const Case &c : cases) {
        // Remembered before the pick, so that the wait asks for exactly one more answer whatever
        // has been recorded by then.
        const qsizetype before = weekAnswers().size();
        pickDay(berlin(c.picked));
        EXPECT_EQ(view->StartDate, c.startDate);
        EXPECT_TRUE(view->hgLoading()->isVisible());
        ASSERT_TRUE(weekAnswered(before + 1));
        EXPECT_EQ(view->caption(), c.caption);
        EXPECT_FALSE(view->hgLoading()->isVisible());
    }
    // The loop ended on a week in July without rows, so the first pick is repeated to read its
    // list. Opening, two picks and this one make four answers.
    pickDay(berlin("2023-06-14T23:59:59"));
    ASSERT_TRUE(weekAnswered(4));
    EXPECT_EQ(shown(view), QStringList({ "13 TUE | Title old | Expired" }));

    // Another action on the channel leaves the week alone.
    OptionDataClass other;
    // If the action were ignored, this date would move the screen to the week of 29 December 2024.
    other.Action = "DATE_CHANGED";
    other.SelectedDate = berlin("2025-01-01T23:59:59");
    TovraEvent::getInstance().broadcast(TovraEvent::WEEK_DATE_EVENT, other);
    settle();
    EXPECT_EQ(view->StartDate, "2023-06-11");
    EXPECT_EQ(weekAnswers().size(), 4);
}

TEST_F(DayWeekViewTest, AnAnswerForAWeekLeftMeanwhileIsDropped)
{
    at("2025-06-18T10:00:00");
    addEvent("next", "2025-06-24 09:00:00");
    addEvent("later", "2025-07-01 09:00:00");
    DayWeekView *view = open();
    ASSERT_TRUE(weekAnswered());

    // What the screen shows right after it heard the first step's answer,
    // which comes while the second step's week loads.
    std::optional<std::pair<QString, bool>> whenStale;
    // Declared after the variable its callback writes to, and therefore destroyed before it. The
    // state has to be captured inside the callback, because by the time a wait returns the later
    // answer may already have changed the screen.
    QObject hook;
    TovraEvent::getInstance().addEventListener(
        TovraEvent::TOVRA_EVENT, &hook, [&](const TovraAbstractEvent &e) {
            const auto *data = e.dataAs<OptionDataClass>();
            if (data && data->Mode == DayWeekDAO::GET_DAY_WEEK_EVENTS_REMINDERS
                && data->selContextID == "2025-06-22")
                whenStale.emplace(view->caption(), view->hgLoading()->isVisible());
        });
    // No wait lies between the two clicks, so both weeks are requested before either is answered.
    // The screen then stands at 29 June, and the answer for 22 June belongs to a week already
    // left.
    clickBar(view, DayWeekView::NextWeek);
    clickBar(view, DayWeekView::NextWeek);
    ASSERT_TRUE(weekAnswered(2));
    ASSERT_TRUE(whenStale);
    EXPECT_EQ(whenStale->first, "June 15 - June 21");
    EXPECT_TRUE(whenStale->second) << "still loading the newer week";

    ASSERT_TRUE(weekAnswered(3));
    EXPECT_EQ(view->caption(), "June 29 - July 5");
    EXPECT_EQ(shown(view), QStringList({ "1 TUE | Title later | due" }));
    EXPECT_FALSE(view->hgLoading()->isVisible());
}

TEST_F(DayWeekViewTest, ARefreshReloadsTheShownWeekWithoutTheBusyIndicator)
{
    at("2025-06-18T10:00:00");
    addEvent("e", "2025-06-20 09:00:00");
    DayWeekView *view = open();
    ASSERT_TRUE(weekAnswered());

    exec("UPDATE EventReminder SET EventReminderTitle = 'Renamed'");
    OptionDataClass refresh;
    refresh.Action = "REFRESH_DATA";
    refresh.Mode = "ITEM_DELETED_UPDATED";
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, refresh);
    // Checked before the answer arrives, the only time at which a busy indicator would be seen. A
    // step with the bar shows it at this same point.
    EXPECT_FALSE(view->hgLoading()->isVisible());
    ASSERT_TRUE(weekAnswered(2));
    EXPECT_EQ(shown(view), QStringList({ "20 FRI | Renamed | due" }));

    // Without the item mode nothing is read.
    refresh.Mode.clear();
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, refresh);
    settle();
    EXPECT_EQ(weekAnswers().size(), 2);
}

TEST_F(DayWeekViewTest, ATappedRowOpensItsEditPopupOverTheScreen)
{
    at("2025-06-18T10:00:00");
    addEvent("event", "2025-06-16 09:00:00");
    addTodo("list", "2025-06-17 00:00:00", 2);
    addTodo("empty", "2025-06-19 00:00:00", 0);
    DayWeekView *view = open();
    ASSERT_TRUE(weekAnswered());
    settle();
    // Rows stand in day order, the 16th, 17th and 19th, and the case table below relies on these
    // positions.
    const QList<WeekViewDetail *> rows = view->weekDayList()->renderers();
    ASSERT_EQ(rows.size(), 3);

    struct Case
    {
        int row;
        QString popup; // empty: none opens
        QString id;
    };
    const Case cases[] {
        { 0, "EventReminderPopup", "event" },
        { 1, "TodoPopup", "list" },
        // A list whose items are all gone opens nothing.
        { 2, "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        QTest::mouseClick(rows.at(c.row)->block(), Qt::LeftButton);
        settle();
        if (c.popup.isEmpty()) {
            EXPECT_TRUE(openPopups().isEmpty());
            continue;
        }
        ASSERT_EQ(openPopups().size(), 1);
        Popup *popup = openPopups().first();
        EXPECT_EQ(popup->metaObject()->className(), c.popup);
        EXPECT_TRUE(popup->isModal());
        // The two popups hold their item in different forms, so both are brought into an ItemRow
        // before the id is compared. A cast to the wrong type gives null and its branch is passed
        // over.
        ItemRow row;
        if (auto *er = qobject_cast<EventReminderPopup *>(popup))
            row = ItemRow::of(er->dataObj);
        if (auto *todo = qobject_cast<TodoPopup *>(popup)) {
            row = todo->dataObj;
            // Both items stored with the list must reach the popup, not just the list's own row.
            EXPECT_EQ(row.value("TodoItems").toList().size(), 2);
        }
        EXPECT_EQ(
            row.value(c.popup == "TodoPopup" ? "UTodoID" : "UEventReminderID").toString(), c.id);
        // Left open, this popup would be counted in the next case, which expects one at most.
        popup->close();
        settle();
    }
}

TEST_F(DayWeekViewTest, AFailedWeekQueryHidesTheBusyIndicatorAndKeepsTheWeekShown)
{
    at("2025-06-18T10:00:00");
    addEvent("e", "2025-06-20 09:00:00");
    DayWeekView *view = open();
    ASSERT_TRUE(weekAnswered());

    // Broken only after the first week has loaded, so that there is a caption and a row to keep.
    // Losing the table for lists fails the whole week, its events included.
    breakTable("Todo");
    clickBar(view, DayWeekView::NextWeek);
    EXPECT_TRUE(view->hgLoading()->isVisible());
    // Waiting for an answer would only run into the time limit, since a failed query sends none.
    settle();
    EXPECT_FALSE(view->hgLoading()->isVisible());
    EXPECT_EQ(weekAnswers().size(), 1) << "no answer came";
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_TRUE(toasts().first().startsWith(DayWeekDAO::TOAST_PREFIX));
    EXPECT_EQ(view->caption(), "June 15 - June 21");
    EXPECT_EQ(shown(view), QStringList({ "20 FRI | Title e | due" }));
}

TEST_F(DayWeekViewTest, TheWeekScheduleChosenAgainStartsOnTheWeekOfToday)
{
    at("2025-06-18T10:00:00");
    DayWeekView *view = open();
    ASSERT_TRUE(weekAnswered());
    clickBar(view, DayWeekView::NextWeek);
    ASSERT_TRUE(weekAnswered(2));

    OptionDataClass choice;
    choice.Action = NavigationDropdownMenu::NAVIGATOR_CLICKED;
    choice.Mode = "SHOW_WEEK_SCHEDULE";
    // The new screen is in place when the broadcast returns, so no wait is needed before looking
    // at the stack.
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, choice);
    auto *again = qobject_cast<DayWeekView *>(stack()->activeScreen());
    ASSERT_TRUE(again);
    EXPECT_NE(again, view);
    EXPECT_EQ(again->StartDate, "2025-06-15");
    // The placeholder and one week screen: the new one took the place of the old instead of being
    // stacked on it.
    EXPECT_EQ(stack()->length(), 2) << "over the first screen";
}

// A series stored with a start that a clock change makes odd: skipped by the
// change to summer time or repeated by the change back.
struct ClockChangeCase
{
    std::string name;
    QByteArray zone;
    // Goes into FrequencyID. In the cases below 1 is a single item, 2 a daily series and 3 a
    // weekly one.
    int code;
    // Goes into SelectedWeekDays; "0" stands for Sunday, and it is empty for items that are not
    // weekly.
    QString weekDays;
    QString start, end, until; // as stored
    QString now; // local; its week is shown
    QStringList shown; // "9 SUN 3:00 am" per row
    QString firstDue; // the due text of the first row
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const ClockChangeCase &c, std::ostream *os)
{
    *os << c.name;
}

// The Sundays of a zone's changes: in 2025 New York goes from 02:00 to 03:00
// on 9 March and repeats 1:00 to 2:00 on 2 November; Berlin goes forward on
// 30 March and repeats 2:00 to 3:00 on 26 October.
struct ZoneChanges
{
    const char *name;
    QByteArray zone;
    QDate forward, forward2045, back;
    QTime repeated; // a time in the repeated hour
};

// One row a day from `sunday`: "9 SUN 3:00 am" on it, then "10 MON 2:30 am"...
QStringList everyDay(const QDate &sunday, const QString &onSunday, const QString &otherwise)
{
    static const char *const names[] = { "SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT" };
    QStringList rows;
    // The names are taken by position, so the date passed in must be a Sunday. For 30 March with
    // "3:00 am" and "2:30 am" the rows begin "30 SUN 3:00 am", "31 MON 2:30 am", "1 TUE 2:30 am";
    // the day number starts over with the month.
    for (int i = 0; i < 7; ++i)
        rows << QStringLiteral("%1 %2 %3")
                    .arg(sunday.addDays(i).day())
                    .arg(QLatin1StringView(names[i]))
                    .arg(i == 0 ? onSunday : otherwise);
    return rows;
}

// Builds ten cases for each of the two zones. It runs while the tests are being registered, before
// a fixture exists, so it may use neither the database nor the stage.
std::vector<ClockChangeCase> clockChangeCases()
{
    const ZoneChanges zones[] = {
        { "NewYork", "America/New_York", { 2025, 3, 9 }, { 2045, 3, 12 }, { 2025, 11, 2 },
            { 1, 30 } },
        { "Berlin", "Europe/Berlin", { 2025, 3, 30 }, { 2045, 3, 26 }, { 2025, 10, 26 },
            { 2, 30 } },
    };
    const auto stored = [](const QDate &d, const QTime &t) {
        return d.toString(Qt::ISODate) + u' ' + t.toString(QStringLiteral("HH:mm:ss"));
    };
    const auto local = [](const QDate &d, const QTime &t) {
        return d.toString(Qt::ISODate) + u'T' + t.toString(QStringLiteral("HH:mm:ss"));
    };
    // Late enough that the week in March 2045 still falls within the daily series.
    const QString until = QStringLiteral("2045-12-31 00:00:00");
    // Both 02:30 and 02:45 are missing on the day of the forward change in either zone, and 00:30
    // lies before that change. From 00:30 to the moment shown as 3:00 only an hour and a half
    // passes, as 02:00 becomes 03:00; on an ordinary day 02:30 is two hours off.
    const QTime gap(2, 30), gapEnd(2, 45), beforeIt(0, 30);
    std::vector<ClockChangeCase> cases;
    for (const ZoneChanges &z : zones) {
        const QDate f = z.forward;
        const QDate next = f.addDays(7);
        const QString start = stored(f, gap), end = stored(f, gapEnd);
        const QString shown = z.repeated.toString(QStringLiteral("h:mm")) + QStringLiteral(" am");
        const QDate b = z.back;
        // Begins the day before the change back, so the start itself is an ordinary time and only
        // a later occurrence meets the repeated hour. That Saturday lies in the week before the
        // one shown.
        const QString backStart = stored(b.addDays(-1), z.repeated);
        const QString backEnd = stored(b.addDays(-1), z.repeated.addSecs(15 * 60));
        // By 04:00 both passes of the repeated hour are over, so the item has expired whichever of
        // them it is taken to mean.
        const QString afterBack = local(b, QTime(4, 0));
        const auto add = [&](const char *what, int code, const QString &days, const QString &s,
                             const QString &e, const QString &u, const QString &now,
                             const QStringList &rows, const QString &due) {
            cases.push_back(
                { std::string(z.name) + what, z.zone, code, days, s, e, u, now, rows, due });
        };
        add("DailyFromTheGapDay", 2, "", start, end, until, local(f, beforeIt),
            everyDay(f, "3:00 am", "2:30 am"), "due in 1 hr 30 mins");
        add("DailyTheWeekAfter", 2, "", start, end, until, local(next, beforeIt),
            everyDay(next, "2:30 am", "2:30 am"), "due in 2 hrs 0 min");
        add("DailyTwentyYearsOn", 2, "", start, end, until, local(z.forward2045, beforeIt),
            everyDay(z.forward2045, "3:00 am", "2:30 am"), "due in 1 hr 30 mins");
        // Here the stored start exists, and it is the occurrence a week later that falls into the
        // gap. The result must be the same as for a series stored with a skipped start.
        add("DailyFromTheWeekBefore", 2, "", stored(f.addDays(-7), gap),
            stored(f.addDays(-7), gapEnd), until, local(f, beforeIt),
            everyDay(f, "3:00 am", "2:30 am"), "due in 1 hr 30 mins");
        add("WeeklyOnTheGapDay", 3, "0", start, end, until, local(f, beforeIt),
            { QStringLiteral("%1 SUN 3:00 am").arg(f.day()) }, "due in 1 hr 30 mins");
        add("WeeklyTheWeekAfter", 3, "0", start, end, until, local(next, beforeIt),
            { QStringLiteral("%1 SUN 2:30 am").arg(next.day()) }, "due in 2 hrs 0 min");
        add("OnceOnTheGapDay", 1, "", start, end, start, local(f, beforeIt),
            { QStringLiteral("%1 SUN 3:00 am").arg(f.day()) }, "due in 1 hr 30 mins");
        // The stored end, 02:45, is skipped as well. Moved on by a full hour it would be 03:45 and
        // still lie ahead at 03:10, so "Expired" shows that it is not treated that way.
        add("OnceOnTheGapDayAfterIt", 1, "", start, end, start, local(f, QTime(3, 10)),
            { QStringLiteral("%1 SUN 3:00 am").arg(f.day()) }, "Expired");
        add("DailyInTheRepeatedHour", 2, "", backStart, backEnd, until, afterBack,
            everyDay(b, shown, shown), "Expired");
        add("OnceInTheRepeatedHour", 1, "", stored(b, z.repeated),
            stored(b, z.repeated.addSecs(15 * 60)), stored(b, z.repeated), afterBack,
            { QStringLiteral("%1 SUN %2").arg(b.day()).arg(shown) }, "Expired");
    }
    return cases;
}

class DayWeekViewClockChange : public DayWeekViewTest,
                               public ::testing::WithParamInterface<ClockChangeCase>
{
};

// A start skipped by the change to summer time shows on that day at the
// moment of the change (02:30 as 3:00 am) and at its own time on the other
// days; the stored text is left as it is. One in the repeated hour of the
// change back shows once a day at its time.
TEST_P(DayWeekViewClockChange, ShowsTheSeriesOnEachOfItsDays)
{
    const ClockChangeCase &c = GetParam();
    exec("INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID, EventReminderType, "
         "EventReminderTitle, StartDate, EndDate, UntilDate, FrequencyID, FrequencyValue, "
         "SelectedWeekDays, isDeleted) VALUES ('s', 'N1', '', 'Reminder', 'Pills', ?, ?, ?, ?, 1, "
         "?, 0)",
        { c.start, c.end, c.until, c.code, c.weekDays });
    const QDateTime wall = QDateTime::fromString(c.now, Qt::ISODate);
    // Set directly because at() knows only Berlin. As there, just the date and time of the parsed
    // text are used and the case's own zone is attached.
    clock.emplace(QDateTime(wall.date(), wall.time(), QTimeZone(c.zone)), c.zone);

    DayWeekView *view = open();
    ASSERT_TRUE(weekAnswered());
    const QList<WeekViewDetail *> renderers = view->weekDayList()->renderers();
    QStringList rows;
    // Each case has at most one item a day, so each row is the first of its day and has a heading
    // to read.
    for (const WeekViewDetail *row : renderers)
        rows << row->dayNumber()->text() + " " + row->weekday()->text() + " "
                + row->timeOrStatus()->text();
    EXPECT_EQ(rows, c.shown);
    ASSERT_FALSE(renderers.isEmpty());
    EXPECT_EQ(renderers.first()->due()->text(), c.firstDue);
    EXPECT_EQ(scalar("SELECT StartDate FROM EventReminder", {}).toString(), c.start)
        << "the stored text stays";
}

// GoogleTest wants these names unique and made of letters, digits or underscores; the zone's name
// in front keeps the two sets of ten apart.
INSTANTIATE_TEST_SUITE_P(Zones, DayWeekViewClockChange, ::testing::ValuesIn(clockChangeCases()),
    [](const auto &info) { return info.param.name; });

TEST_F(DayWeekViewTest, HeaderBarSizesAndErrorDialog)
{
    at("2025-06-18T10:00:00");
    DayWeekView *view = open();
    ASSERT_TRUE(weekAnswered());
    // Lets pending layout work run, as the heights are read from the widgets themselves.
    QTest::qWait(0);
    // Worked out from the screen's real size and the stage's density, so the test checks that the
    // table is applied and not its numbers again.
    const auto heights = DayWeekView::barHeightsFor(view->size(), "PHONE", "HIGH", stage->dpi());
    EXPECT_EQ(view->scrHead()->height(), heights.header);
    EXPECT_EQ(view->btnBar()->height(), heights.weekBar);
    EXPECT_EQ(view->hgLoading()->size(), QSize(48, 48));
    EXPECT_EQ(view->scrHead()->screenName, DayWeekView::HEADER_NAME);

    TovraEvent::getInstance().broadcast(TovraEvent::ON_ERROR, QString("Disk full"));
    ASSERT_EQ(openPopups().size(), 1);
    EXPECT_TRUE(qobject_cast<ErrorPopup *>(openPopups().first()));
}

} // namespace
