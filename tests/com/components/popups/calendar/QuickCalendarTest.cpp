/*
 * Checks a month calendar pop-up at three levels: the list of cells computed from dates alone, the
 * look of a single cell, and the open pop-up driven by mouse, touch and bus events. The expected
 * grids come from date arithmetic written out here, so they do not lean on the date class that is
 * handed to the calendar. For the open pop-up a fixture pins the clock, shows a stage, opens the
 * calendar and records what it broadcasts on two channels. The model and the bus are shared, so
 * the fixture saves and restores the model fields and drops its old listeners before adding new
 * ones.
 */
#include "com/components/popups/calendar/QuickCalendar.h"

#include "clock/Clock.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/renderers/DateRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/Class/SelectedDateDataClass.h"
#include "com/model/ResolutionManager.h"
#include "native/ScriptedNativeBridge.h"
#include "support/LayoutPasses.h"
#include "support/QtPrinters.h"
#include "support/TempAppDir.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QLabel>
#include <QPointer>
#include <QPointingDevice>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Upper limit in milliseconds for the waits below; a wait ends as soon as its condition holds.
constexpr int WaitMs = 2000;
const QByteArray Zone = "Pacific/Auckland";

// Weekday of a date by Zeller's congruence, Sunday 0 ... Saturday 6.
int zellerWeekDay(int year, int month, int day)
{
    // The formula counts January and February as months 13 and 14 of the year before, which puts
    // the leap day at the end of the counted year.
    if (month < 3) {
        month += 12;
        year -= 1;
    }
    const int k = year % 100;
    const int j = year / 100;
    // Adding 5 * j instead of subtracting 2 * j gives the same remainder and keeps the sum
    // positive, so % cannot yield a negative weekday. For 1 May 2024: 1 + 15 + 24 + 6 + 5 + 100 =
    // 151, remainder 4, a Wednesday.
    const int h = (day + 13 * (month + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7; // 0 = Saturday
    // Moves the count from Saturday 0 to Sunday 0: Wednesday's 4 becomes 10 % 7 = 3.
    return (h + 6) % 7;
}

int monthLength(int year, int month)
{
    static const int lengths[] { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // Century years are leap only when divisible by 400: 1900 and 2100 are not, 2000 is. All three
    // lie in the range tested below.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : lengths[month - 1];
}

using Cells = QList<std::pair<int, QString>>;

// The grid as a user reads it: day numbers with their statuses, headings left out.
Cells days(const QList<QuickDateClass> &cells)
{
    // The order of the cells is kept, so a day in the wrong place fails a comparison as surely as
    // a missing one.
    Cells out;
    for (const QuickDateClass &c : cells)
        if (c.Status != QLatin1String("Days"))
            out.append({ c.lDate, c.Status });
    return out;
}

// Both ends are included. When from is greater than to the result is empty, and the tests count on
// that for months without neighbouring days at one end.
Cells run(int from, int to, const char *status)
{
    Cells out;
    for (int d = from; d <= to; ++d)
        out.append({ d, QString::fromLatin1(status) });
    return out;
}

// Gives text such as "PrevDates 30, Date 1", so a failed comparison prints readable days.
QString describe(const Cells &cells)
{
    QStringList parts;
    for (const auto &[day, status] : cells)
        parts << status + QLatin1Char(' ') + QString::number(day);
    return parts.join(QStringLiteral(", "));
}

TEST(QuickCalendarGrid, EveryMonthFrom1900To2100LinesItsDaysUpUnderTheirWeekdays)
{
    QStringList wrong;
    for (int year = 1900; year <= 2100; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const int lead = zellerWeekDay(year, month, 1);
            const int length = monthLength(year, month);
            // December is spelt out because monthLength takes months 1 to 12; month 0 would index
            // before the table.
            const int previous = month == 1 ? 31 : monthLength(year, month - 1);
            const int last = zellerWeekDay(year, month, length);
            // Days of the month before fill the first week up to the 1st, and days of the next
            // fill the last week. May 2024 starts on a Wednesday (lead 3) after a 30-day April,
            // giving 28 to 30; it ends on a Friday (last 5), giving one day of June. With lead 0
            // or last 6 that end is empty.
            const Cells expected = run(previous - lead + 1, previous, "PrevDates")
                + run(1, length, "Date") + run(1, 6 - last, "NextDates");

            // Null dates for the selected day and for today keep both marks out, so the month's
            // own days all read "Date".
            const QList<QuickDateClass> cells
                = QuickCalendar::monthCells(QDate(year, month, 1), QDate(), QDate());
            const Cells got = days(cells);
            // The heading row is counted too: four to six week rows make five to seven rows.
            const int rows = int(cells.size()) / 7;
            if (got != expected || cells.size() % 7 != 0 || rows < 5 || rows > 7)
                wrong << QStringLiteral("%1-%2: %3").arg(year).arg(month).arg(describe(got));
        }
    }
    // Failures are gathered over all 2412 months and reported once, with the first as a sample,
    // instead of flooding the log.
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size()
                                 << " months wrong, first: " << wrong.value(0).toStdString();
}

TEST(QuickCalendarGrid, TheHeadingRowIsSundayToSaturday)
{
    const QList<QuickDateClass> cells
        = QuickCalendar::monthCells(QDate(2024, 5, 1), QDate(), QDate());
    QStringList headings;
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(cells.at(i).Status, QStringLiteral("Days"));
        // A heading carries day number 0, which no real day has.
        EXPECT_EQ(cells.at(i).lDate, 0);
        headings << cells.at(i).lDay;
    }
    EXPECT_EQ(headings.join(' '), QStringLiteral("Sun Mon Tue Wed Thu Fri Sat"));
    // The eighth cell already belongs to the first week, so there is exactly one heading row.
    EXPECT_NE(cells.at(7).Status, QStringLiteral("Days"));
}

TEST(QuickCalendarGrid, EdgeMonths)
{
    struct Case
    {
        const char *name;
        QDate month;
        Cells expected;
        int weekRows;
    };
    // The week rows follow from the day counts: January 2022 has 6 days before it, 31 of its own
    // and 5 after, 42 cells in six rows. February 2015 fills four rows exactly and needs no
    // neighbours.
    const Case cases[] {
        { "28-day February from Sunday to Saturday", QDate(2015, 2, 1), run(1, 28, "Date"), 4 },
        { "31 days from a Saturday after a 31-day month", QDate(2022, 1, 1),
            run(26, 31, "PrevDates") + run(1, 31, "Date") + run(1, 5, "NextDates"), 6 },
        { "leap February ending on a Monday", QDate(2016, 2, 1),
            run(31, 31, "PrevDates") + run(1, 29, "Date") + run(1, 5, "NextDates"), 5 },
        { "December's next days are January's", QDate(2100, 12, 1),
            run(28, 30, "PrevDates") + run(1, 31, "Date") + run(1, 1, "NextDates"), 5 },
    };
    for (const Case &c : cases) {
        const QList<QuickDateClass> cells = QuickCalendar::monthCells(c.month, QDate(), QDate());
        EXPECT_EQ(describe(days(cells)), describe(c.expected)) << c.name;
        // One row more than the week rows, for the headings.
        EXPECT_EQ(cells.size(), 7 * (c.weekRows + 1)) << c.name;
    }
}

TEST(QuickCalendarGrid, TodayAndTheSelectedDayAreMarkedOnlyInTheirMonth)
{
    const QDate may(2024, 5, 1);
    struct Case
    {
        const char *name;
        QDate selected;
        QDate today;
        Cells marked; // every cell whose status is neither "Date" nor a neighbour's
    };
    // Where both marks fall on one day, today's wins. The last two cases share a day number, or
    // even day and month, with a cell of the grid, so they fail if anything less than the full
    // date is compared.
    const Case cases[] {
        { "selected is today: the today mark only", QDate(2024, 5, 15), QDate(2024, 5, 15),
            run(15, 15, "CurrentDate") },
        { "another selected day", QDate(2024, 5, 20), QDate(2024, 5, 15),
            run(15, 15, "CurrentDate") + run(20, 20, "SelectedDate") },
        { "both in other months", QDate(2024, 6, 15), QDate(2024, 4, 15), {} },
        { "same day number in another year", QDate(2023, 5, 20), QDate(2025, 5, 15), {} },
    };
    for (const Case &c : cases) {
        // Marks are collected in grid order, so the expected lists above have to ascend by day.
        Cells marked;
        for (const auto &cell : days(QuickCalendar::monthCells(may, c.selected, c.today)))
            if (cell.second == QLatin1String("CurrentDate")
                || cell.second == QLatin1String("SelectedDate"))
                marked.append(cell);
        EXPECT_EQ(describe(marked), describe(c.marked)) << c.name;
    }
}

TEST(DateRendererLook, StatusesChooseColoursAndTaps)
{
    struct Case
    {
        const char *status;
        QRgb background;
        QRgb text;
        bool bold;
        bool tappable;
    };
    // Colours are plain RGB without alpha. "SelectedDate" has the same colours as a neighbour's
    // day and differs from it only in taking taps; "CurrentDate" alone is bold.
    const Case cases[] {
        { "Days", 0x888888, 0xFEFEFE, false, false },
        { "PrevDates", 0xCDCDCD, 0xAEAEAE, false, false },
        { "Date", 0xCDCDCD, DateRenderer::NORMAL_TEXT, false, true },
        { "SelectedDate", 0xCDCDCD, 0xAEAEAE, false, true },
        { "CurrentDate", 0xCDCDCD, 0x0666FF, true, true },
        { "NextDates", 0xCDCDCD, 0xAEAEAE, false, false },
    };
    for (const Case &c : cases) {
        DateRenderer cell;
        QuickDateClass data;
        data.Status = QLatin1String(c.status);
        data.lDate = 8;
        data.lDay = QStringLiteral("Wed");
        cell.setData(data);
        cell.setSide(85);
        // Grabbing paints the cell into an image without showing it, so no window is needed.
        const QImage picture = cell.grab().toImage();
        // The point lies near the corner, away from the text, and the mask drops the alpha byte
        // that the table leaves out.
        EXPECT_EQ(picture.pixel(2, 2) & 0xFFFFFF, c.background) << c.status;
        bool textSeen = false;
        // Smoothed glyph edges blend text and background, so the search looks for one pixel in the
        // pure text colour and stops at the first.
        for (int y = 0; y < picture.height() && !textSeen; ++y)
            for (int x = 0; x < picture.width() && !textSeen; ++x)
                textSeen = (picture.pixel(x, y) & 0xFFFFFF) == c.text;
        EXPECT_TRUE(textSeen) << c.status << ": no pixel in the text colour";
        EXPECT_EQ(cell.isBold(), c.bold) << c.status;
        EXPECT_EQ(cell.isTappable(), c.tappable) << c.status;
        // A heading shows its weekday name; every other status shows the day number, though both
        // are set here.
        EXPECT_EQ(cell.text(), c.status == QLatin1String("Days") ? "Wed" : "8") << c.status;
    }
}

TEST(DateRendererLook, CellSidesFollowTheDensityClass)
{
    const std::pair<const char *, int> cases[] {
        { "LOW", 45 },
        { "MEDIUM", 50 },
        { "HIGH", 85 },
        { "VERY_HIGH", 85 },
        { "VERY_VERY_HIGH", 115 },
    };
    for (const auto &[density, side] : cases)
        EXPECT_EQ(DateRenderer::sideFor(QLatin1String(density)), side) << density;
}

// An open calendar over a screen of a phone, with what it answers recorded.
class QuickCalendarTest : public testing::Test
{
protected:
    // Both channels carry the same payload type, so the channel is kept beside it to tell a week
    // answer from a time answer.
    struct Answer
    {
        QString channel;
        OptionDataClass data;
    };

    void SetUp() override
    {
        // Saved before setNow overwrites the selected date; TearDown puts both values back for the
        // tests that follow.
        savedSelected = model.SelectedDate;
        savedDensity = model.deviceRes;
        model.clearPopups();
        useProfile("phone-low");
        // 08:00 in Auckland is still the day before in UTC.
        setNow(QDate(2024, 5, 15), QTime(8, 0));
    }

    void TearDown() override
    {
        // The stage goes first, so its widgets are gone before the clock and the model fields
        // change back.
        stage.reset();
        model.clearPopups();
        clock.reset();
        model.SelectedDate = savedSelected;
        model.deviceRes = savedDensity;
    }

    void useProfile(const char *name, Qt::Orientation orientation = Qt::Vertical)
    {
        // Dropped before the new stage is built. Assigning straight away would construct the new
        // one first, and two stages would exist at once.
        stage.reset();
        stage = std::make_unique<Stage>(DeviceProfile::byName(QLatin1String(name)));
        stage->setOrientation(orientation);
        PopupStackBinding::bind(*stage);
        ResolutionManager resolution(stage->profile());
        stage->screens()->pushScreen([] { return new Screen(QStringLiteral("CreateNoteView")); });
        stage->show();
        // Input is sent only once the window is up.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    }

    void setNow(const QDate &day, const QTime &time)
    {
        // The old pinned clock is released before another is set, so the two never overlap. A test
        // may therefore call this again to move time forward.
        clock.reset();
        const QDateTime now(day, time, QTimeZone(Zone));
        clock.emplace(now, Zone);
        // The calendar opens on the month of this date. A test that wants another month sets it
        // after this call and before openCalendar.
        model.SelectedDate = now;
    }

    QuickCalendar *openCalendar(bool until = false, bool week = false)
    {
        // No smart pointer holds it: once closed, an opened calendar deletes itself. Tests that
        // look at it after a close use a QPointer.
        auto *calendar = new QuickCalendar;
        // The flags are set before open(), so the calendar has its purpose from the start.
        calendar->untilDateType = until;
        calendar->fromWeekView = week;
        calendar->open(stage->screens()->activeScreen());
        // Tests open calendars in loops. Without this each opening would add another pair of
        // handlers, and one pick would be recorded several times.
        TovraEvent::getInstance().removeEventListeners(&listener);
        listen(TovraEvent::TIME_EVENT);
        listen(TovraEvent::WEEK_DATE_EVENT);
        return calendar;
    }

    void listen(const QString &channel)
    {
        TovraEvent::getInstance().addEventListener(
            channel, &listener, [this, channel](const TovraAbstractEvent &e) {
                // Payloads of another type are passed over. The data is copied, since the event is
                // gone once the handler returns.
                if (const auto *data = e.dataAs<OptionDataClass>())
                    answers.append({ channel, *data });
            });
    }

    // Matches status and number together and returns null when no cell has both, so tests also use
    // it to show that a mark is absent.
    static DateRenderer *cellOf(QuickCalendar *calendar, const QString &status, int day)
    {
        for (DateRenderer *r : calendar->renderers())
            if (r->data().Status == status && r->data().lDate == day)
                return r;
        return nullptr;
    }

    // The tappable cell of that day of the shown month.
    static DateRenderer *dayCell(QuickCalendar *calendar, int day)
    {
        // The number alone is ambiguous: the grid of May 2024 holds a 1 for May and another for
        // June. Only the shown month's days take taps, which settles it. The result is null for a
        // number the month lacks.
        for (DateRenderer *r : calendar->renderers())
            if (r->isTappable() && r->data().lDate == day)
                return r;
        return nullptr;
    }

    static void tapOn(QWidget *widget, QPoint at)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    }

    static void tapOn(QWidget *widget) { tapOn(widget, widget->rect().center()); }

    // A quick drag across the grid, as a finger flicks.
    static void swipe(QuickCalendar *calendar, GestureArea::Direction direction)
    {
        QWidget *grid = calendar->grid();
        const QPoint centre = grid->rect().center();
        // The drag goes from one reach before the centre to one reach beyond it. A grid of 300 by
        // 240 gives a reach of 80 and a drag of 160 pixels, which stays inside the grid in both
        // directions.
        const int reach = qMin(grid->width(), grid->height()) / 3;
        QPoint d;
        switch (direction) {
        case GestureArea::Direction::Left:
            d = { -reach, 0 };
            break;
        case GestureArea::Direction::Right:
            d = { reach, 0 };
            break;
        case GestureArea::Direction::Up:
            d = { 0, -reach };
            break;
        case GestureArea::Direction::Down:
            d = { 0, reach };
            break;
        }
        // The direction is the one the finger moves in: for Left, d is negative, so the drag
        // starts right of the centre and ends left of it.
        const QPoint from = centre - d, to = centre + d;
        QTest::mousePress(grid, Qt::LeftButton, {}, from);
        QTest::mouseMove(grid, centre);
        QTest::mouseMove(grid, to);
        QTest::mouseRelease(grid, Qt::LeftButton, {}, to);
    }

    // The moment a picked day is expected to be answered with. For today it still lies ahead of
    // the pinned clock.
    static QDateTime lastSecond(const QDate &day)
    {
        return QDateTime(day, QTime(23, 59, 59), QTimeZone(Zone));
    }

    // Null entries in the model's list are skipped.
    QStringList stackNames() const
    {
        QStringList names;
        for (const auto &p : model.popupArray)
            if (p)
                names << p->objectName();
        return names;
    }

    AppModel &model = AppModel::getInstance();
    TempAppDir home;
    ScriptedNativeBridge bridge;
    // Optional, so that a test can replace the pinned clock while a calendar is open.
    std::optional<ScopedClock> clock;
    std::unique_ptr<Stage> stage;
    // The handlers are registered under this object, so removing its listeners leaves those of the
    // calendar in place.
    QObject listener;
    QList<Answer> answers;
    QDateTime savedSelected;
    QString savedDensity;
};

TEST_F(QuickCalendarTest, OpensOnTheMonthOfTheSelectedDateWithTodayMarked)
{
    // Replaces the date from setNow, so the selected day and today fall in different months.
    model.SelectedDate = QDateTime(QDate(2024, 2, 10), QTime(9, 0), QTimeZone(Zone));
    QuickCalendar *calendar = openCalendar();
    EXPECT_EQ(calendar->monthLabel()->text(), QStringLiteral("February 2024"));
    ASSERT_NE(cellOf(calendar, "SelectedDate", 10), nullptr);
    EXPECT_EQ(cellOf(calendar, "CurrentDate", 15), nullptr) << "today lies in May";
    EXPECT_EQ(stackNames(), QStringList { "QuickCalendar" });
    for (DateRenderer *r : calendar->renderers())
        EXPECT_TRUE(r->isVisible());
}

TEST_F(QuickCalendarTest, APickAnswersForItsPurposeOrRefusesAPastDay)
{
    struct Case
    {
        const char *name;
        bool until;
        bool week;
        int day; // of May 2024; today is the 15th
        const char *channel; // nullptr: refused
        const char *action;
    };
    // The week flag outranks the until flag and lifts the ban on past days; the until flag only
    // changes the action name. Without the week flag, today itself is still accepted and the 14th
    // is refused.
    const Case cases[] {
        { "start date today", false, false, 15, "TIME_EVENT", "DATE_CHANGED" },
        { "start date ahead", false, false, 31, "TIME_EVENT", "DATE_CHANGED" },
        { "start date yesterday", false, false, 14, nullptr, nullptr },
        { "until date today", true, false, 15, "TIME_EVENT", "UNTIL_DATE_CHANGED" },
        { "until date yesterday", true, false, 14, nullptr, nullptr },
        { "week yesterday", false, true, 14, "WEEK_DATE_EVENT", "WEEK_CHANGED" },
        { "week and until: the week wins", true, true, 1, "WEEK_DATE_EVENT", "WEEK_CHANGED" },
    };
    for (const Case &c : cases) {
        // Answers, recorded calls and the pop-up list outlive a case, so each one starts by
        // clearing them.
        answers.clear();
        bridge.clearCalls();
        model.clearPopups();
        // A successful pick closes the calendar, which may then be deleted; the QPointer turns
        // null instead of dangling.
        QPointer<QuickCalendar> calendar = openCalendar(c.until, c.week);
        DateRenderer *cell = dayCell(calendar, c.day);
        ASSERT_NE(cell, nullptr) << c.name;
        tapOn(cell);
        if (!c.channel) {
            EXPECT_TRUE(answers.isEmpty()) << c.name;
            EXPECT_EQ(bridge.toasts(), QStringList { "Please select a present or future date..." })
                << c.name;
            // A refusal leaves the calendar open on the same month for another try, so the case
            // has to close it itself.
            ASSERT_FALSE(calendar.isNull()) << c.name;
            EXPECT_TRUE(calendar->isOpen()) << c.name;
            EXPECT_EQ(calendar->monthLabel()->text(), QStringLiteral("May 2024")) << c.name;
            calendar->close();
            continue;
        }
        ASSERT_EQ(answers.size(), 1) << c.name;
        EXPECT_EQ(answers[0].channel, QLatin1String(c.channel)) << c.name;
        EXPECT_EQ(answers[0].data.Action, QLatin1String(c.action)) << c.name;
        EXPECT_EQ(answers[0].data.Mode, QStringLiteral("CALENDAR")) << c.name;
        EXPECT_EQ(answers[0].data.SelectedDate, lastSecond(QDate(2024, 5, c.day))) << c.name;
        // Read back as local time as well, so an answer that is right as an instant must also show
        // the last second of the day on the user's clock.
        EXPECT_EQ(Clock::toLocal(answers[0].data.SelectedDate).time(), QTime(23, 59, 59)) << c.name;
        EXPECT_TRUE(bridge.toasts().isEmpty()) << c.name;
        // Closing and deleting are separate steps, so either state counts as closed.
        EXPECT_TRUE(calendar.isNull() || !calendar->isOpen()) << c.name;
        EXPECT_TRUE(stackNames().isEmpty()) << c.name;
    }
}

TEST_F(QuickCalendarTest, ThePastIsJudgedOnTheDayOfTheTap)
{
    QuickCalendar *calendar = openCalendar();
    // Left open past midnight: the day it was opened on is now yesterday.
    setNow(QDate(2024, 5, 16), QTime(0, 0, 1));
    tapOn(dayCell(calendar, 15));
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(bridge.toasts(), QStringList { "Please select a present or future date..." });
    // The today mark stays where it was when the calendar was made.
    calendar->btnNext_Click(QStringLiteral("MONTH"));
    // Stepping there and back rebuilds the grid for May, so the mark found next is freshly made
    // and not a leftover cell.
    calendar->btnPrevious_Click(QStringLiteral("MONTH"));
    EXPECT_NE(cellOf(calendar, "CurrentDate", 15), nullptr);
    // By the moved clock the 16th is today, so it is accepted.
    tapOn(dayCell(calendar, 16));
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].data.SelectedDate, lastSecond(QDate(2024, 5, 16)));
}

TEST_F(QuickCalendarTest, HeadingsAndNeighbouringDaysTakeNoTaps)
{
    model.SelectedDate = QDateTime(QDate(2024, 6, 10), QTime(9, 0), QTimeZone(Zone));
    QuickCalendar *calendar = openCalendar(false, true); // the week takes any day
    QList<DateRenderer *> untappable;
    for (DateRenderer *r : calendar->renderers())
        if (!r->isTappable())
            untappable << r;
    // June 2024: seven headings, May 26 to 31 and July 1 to 6.
    ASSERT_EQ(untappable.size(), 7 + 6 + 6);
    for (DateRenderer *r : untappable)
        tapOn(r);
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_TRUE(calendar->isOpen());
}

TEST_F(QuickCalendarTest, SwipesAndSteppingMoveTheShownMonth)
{
    using D = GestureArea::Direction;
    struct Case
    {
        const char *name;
        QDate start;
        QList<D> swipes;
        const char *label;
        int length;
    };
    // Left and right step by a month, up and down by a year; left and up go forward. The cases
    // cross the turn of the year both ways and leave a 29-day February for 28-day ones.
    const Case cases[] {
        { "left twice", QDate(2024, 5, 10), { D::Left, D::Left }, "July 2024", 31 },
        { "right from January", QDate(2024, 1, 10), { D::Right }, "December 2023", 31 },
        { "left from December", QDate(2023, 12, 10), { D::Left }, "January 2024", 31 },
        { "up from a leap February", QDate(2024, 2, 10), { D::Up }, "February 2025", 28 },
        { "down twice", QDate(2024, 2, 10), { D::Down, D::Down }, "February 2022", 28 },
        { "there and back", QDate(2024, 5, 10), { D::Up, D::Left, D::Down, D::Right }, "May 2024",
            31 },
    };
    for (const Case &c : cases) {
        model.SelectedDate = QDateTime(c.start, QTime(9, 0), QTimeZone(Zone));
        // With the week flag a past day would be answered too, so a swipe mistaken for a tap
        // cannot hide behind a refusal.
        QuickCalendar *calendar = openCalendar(false, true);
        for (D d : c.swipes)
            swipe(calendar, d);
        EXPECT_EQ(calendar->monthLabel()->text(), QLatin1String(c.label)) << c.name;
        // Only the shown month's own days are tappable, so their number is the month's length.
        int length = 0;
        for (DateRenderer *r : calendar->renderers())
            length += r->isTappable() ? 1 : 0;
        EXPECT_EQ(length, c.length) << c.name;
        EXPECT_TRUE(answers.isEmpty()) << c.name << ": a swipe picks no day";
        calendar->close();
    }
}

TEST_F(QuickCalendarTest, PickingAfterTwoSwipesLeftGivesThatDayTwoMonthsOn)
{
    QuickCalendar *calendar = openCalendar();
    swipe(calendar, GestureArea::Direction::Left);
    swipe(calendar, GestureArea::Direction::Left);
    tapOn(dayCell(calendar, 15));
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].data.Action, QStringLiteral("DATE_CHANGED"));
    // Two months on from May; the pick follows the shown month and not the selected date.
    EXPECT_EQ(answers[0].data.SelectedDate, lastSecond(QDate(2024, 7, 15)));
}

TEST_F(QuickCalendarTest, AOneFingerFlickOverTheDaysTurnsTheMonth)
{
    // Static, so one touch device is registered however often the test runs in a process.
    static QPointingDevice *touchScreen = QTest::createTouchDevice();
    QuickCalendar *calendar = openCalendar();
    QWidget *grid = calendar->grid();
    const QPoint from = grid->rect().center() + QPoint(grid->width() / 3, 0);
    const QPoint to = grid->rect().center() - QPoint(grid->width() / 3, 0);
    // Each temporary sequence sends its event when it is destroyed at the end of the statement, so
    // press, two moves and release arrive as four events.
    QTest::touchEvent(grid, touchScreen).press(0, from);
    QTest::touchEvent(grid, touchScreen).move(0, grid->rect().center());
    QTest::touchEvent(grid, touchScreen).move(0, to);
    QTest::touchEvent(grid, touchScreen).release(0, to);
    // The month may turn only after further events are processed, so the label is waited for and
    // not read at once.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return calendar->monthLabel()->text() == QStringLiteral("June 2024"); }, WaitMs))
        << calendar->monthLabel()->text().toStdString();
    EXPECT_TRUE(answers.isEmpty());
}

TEST_F(QuickCalendarTest, StepsByUnit)
{
    struct Case
    {
        bool next;
        const char *unit;
        const char *label;
    };
    // Each case starts from May 2024. Any unit other than "MONTH" steps by a year, as the last
    // case shows.
    const Case cases[] {
        { false, "MONTH", "April 2024" },
        { true, "MONTH", "June 2024" },
        { false, "YEAR", "May 2023" },
        { true, "YEAR", "May 2025" },
        { true, "anything else", "May 2025" },
    };
    for (const Case &c : cases) {
        QuickCalendar *calendar = openCalendar();
        if (c.next)
            calendar->btnNext_Click(QLatin1String(c.unit));
        else
            calendar->btnPrevious_Click(QLatin1String(c.unit));
        EXPECT_EQ(calendar->monthLabel()->text(), QLatin1String(c.label)) << c.unit;
        // The shown month is kept as its first day, although the selected date is the 15th.
        EXPECT_EQ(calendar->shownMonth().day(), 1);
        calendar->close();
    }
}

TEST_F(QuickCalendarTest, HeaderTapsBesideTheMonthNameStepAMonth)
{
    QuickCalendar *calendar = openCalendar();
    QWidget *header = calendar->header();
    // The label's position is mapped into the header, because the taps below are given in header
    // coordinates.
    const QRect label(
        calendar->monthLabel()->mapTo(header, QPoint(0, 0)), calendar->monthLabel()->size());
    const int y = header->height() / 2;
    struct Case
    {
        const char *name;
        QPoint at;
        const char *label;
    };
    // One calendar serves all cases, so each label builds on the one before: April, March, still
    // March, then back to April and May. The order must stay as it is.
    const Case cases[] {
        { "on the back arrow", calendar->btnPrevious()->geometry().center(), "April 2024" },
        { "just left of the name", QPoint(label.left() - 3, y), "March 2024" },
        { "on the name", label.center(), "March 2024" },
        { "just right of the name", QPoint(label.right() + 3, y), "April 2024" },
        { "on the forward arrow", calendar->btnNext()->geometry().center(), "May 2024" },
    };
    for (const Case &c : cases) {
        // The name's width follows its text; the points are taken on the first.
        tapOn(header, c.at);
        EXPECT_EQ(calendar->monthLabel()->text(), QLatin1String(c.label)) << c.name;
    }
    EXPECT_TRUE(answers.isEmpty());
}

TEST_F(QuickCalendarTest, OnlyASelectedDayPayloadOnItsChannelPicks)
{
    QPointer<QuickCalendar> calendar = openCalendar();
    // Four broadcasts on the right channel that must pick nothing: another payload type, a bare
    // string, no payload at all, and the right type with text that is no number.
    OptionDataClass other;
    other.Action = QStringLiteral("DATE_CHANGED");
    other.resultArr = { QVariantMap { { "Date", "20" } } };
    TovraEvent::getInstance().broadcast(TovraEvent::DATE_SELECTED, other);
    TovraEvent::getInstance().broadcast(TovraEvent::DATE_SELECTED, QStringLiteral("20"));
    TovraEvent::getInstance().broadcast(TovraEvent::DATE_SELECTED);
    SelectedDateDataClass notADay;
    notADay.Date = QStringLiteral("Wed");
    TovraEvent::getInstance().broadcast(TovraEvent::DATE_SELECTED, notADay);
    EXPECT_TRUE(answers.isEmpty());
    ASSERT_FALSE(calendar.isNull());
    EXPECT_TRUE(calendar->isOpen());

    // The day travels as text and is read within the shown month: "20" means 20 May 2024.
    SelectedDateDataClass day;
    day.Date = QStringLiteral("20");
    TovraEvent::getInstance().broadcast(TovraEvent::DATE_SELECTED, day);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].data.SelectedDate, lastSecond(QDate(2024, 5, 20)));

    // Closed, it hears no more.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calendar.isNull(); }, WaitMs));
    // Sent after the object is gone, so a listener left on the bus would show up here as a second
    // answer.
    TovraEvent::getInstance().broadcast(TovraEvent::DATE_SELECTED, day);
    EXPECT_EQ(answers.size(), 1);
}

TEST_F(QuickCalendarTest, ACalendarNotYetOpenHearsNoDay)
{
    // Held by a unique_ptr because it is never opened, so no close will delete it.
    auto calendar = std::make_unique<QuickCalendar>();
    // With both flags at their defaults a pick would be answered on this channel, so listening
    // here is enough.
    listen(TovraEvent::TIME_EVENT);
    SelectedDateDataClass day;
    day.Date = QStringLiteral("20");
    TovraEvent::getInstance().broadcast(TovraEvent::DATE_SELECTED, day);
    EXPECT_TRUE(answers.isEmpty());
}

TEST_F(QuickCalendarTest, ClosingEmptiesItAndLeavesThePopupStack)
{
    QPointer<QuickCalendar> calendar = openCalendar();
    ASSERT_EQ(stackNames(), QStringList { "QuickCalendar" });
    // A tap on the cover, above the pop-up.
    tapOn(stage.get(), QPoint(stage->width() / 2, 4));
    // Deletion comes later than closing, so the emptied calendar can still be examined here; the
    // wait further down covers its end.
    ASSERT_FALSE(calendar.isNull());
    EXPECT_FALSE(calendar->isOpen());
    EXPECT_TRUE(calendar->monthLabel()->text().isEmpty());
    EXPECT_TRUE(calendar->renderers().isEmpty());
    EXPECT_TRUE(stackNames().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return calendar.isNull(); }, WaitMs));
    EXPECT_TRUE(answers.isEmpty());
}

TEST_F(QuickCalendarTest, FillsFourFifthsOfTheStageCentredInEveryProfileAndOrientation)
{
    for (const DeviceProfile &profile : DeviceProfile::profiles()) {
        for (Qt::Orientation orientation : { Qt::Vertical, Qt::Horizontal }) {
            // Builds a fresh stage for each pairing, which also removes the calendar left open by
            // the one before.
            useProfile(qPrintable(profile.name), orientation);
            // Six week rows: the tallest grid.
            model.SelectedDate = QDateTime(QDate(2022, 1, 10), QTime(9, 0), QTimeZone(Zone));
            QuickCalendar *calendar = openCalendar();
            // Lets pending layout work run before anything is measured.
            QCoreApplication::processEvents();
            const QString where = profile.name
                + (orientation == Qt::Vertical ? QStringLiteral(" portrait")
                                               : QStringLiteral(" landscape"));
            // Once laid out, it asks for no further layout passes while open.
            EXPECT_EQ(layoutPassesOnceSettled(calendar), 0) << where.toStdString();
            const QRect box = calendar->geometry();
            // Integer arithmetic: a stage 480 wide gives a box of 384.
            EXPECT_EQ(box.width(), stage->width() * 4 / 5) << where.toStdString();
            // Centres are whole pixels, so odd and even widths may differ by one.
            EXPECT_LE(qAbs(box.center().x() - stage->rect().center().x()), 1)
                << where.toStdString();
            EXPECT_LE(qAbs(box.center().y() - stage->rect().center().y()), 1)
                << where.toStdString();
            EXPECT_TRUE(stage->rect().contains(box)) << where.toStdString();

            const int nominal = DateRenderer::sideFor(model.deviceRes);
            const int side = calendar->cellSide();
            // The density's side is an upper limit; a small stage may shrink the cells.
            EXPECT_LE(side, nominal) << where.toStdString();
            // A side below the density's only where seven rows or columns would not fit.
            if (side < nominal) {
                // The grid may take nine tenths of the box's width and, with the header, nine
                // tenths of the stage's height. With a side of 45, seven columns need 315; in a
                // box 384 wide the limit is 345, so the width would not excuse a smaller cell.
                EXPECT_TRUE(7 * nominal > box.width() * 9 / 10
                    || 7 * nominal + calendar->header()->height() > stage->height() * 9 / 10)
                    << where.toStdString();
            }
            for (DateRenderer *r : calendar->renderers()) {
                // Mapped through the nested parents into the calendar's coordinates, so a cell
                // pushed outside the pop-up is caught.
                const QRect cell(r->mapTo(calendar, QPoint(0, 0)), r->size());
                EXPECT_EQ(cell.width(), side);
                EXPECT_EQ(cell.height(), side);
                EXPECT_TRUE(calendar->rect().contains(cell))
                    << where.toStdString() << " " << r->objectName().toStdString();
            }

            // Turned, it is sized and centred again.
            stage->setOrientation(orientation == Qt::Vertical ? Qt::Horizontal : Qt::Vertical);
            // The calendar stays open through the turn, so this checks that it lays itself out
            // again and not merely on opening.
            QCoreApplication::processEvents();
            EXPECT_EQ(calendar->width(), stage->width() * 4 / 5) << where.toStdString();
            EXPECT_LE(qAbs(calendar->geometry().center().x() - stage->rect().center().x()), 1)
                << where.toStdString();
        }
    }
}

TEST_F(QuickCalendarTest, TheDensitysSideIsKeptWhereItFits)
{
    // These open on May 2024, which has five week rows. The expected sides are the full ones for
    // each density, so any shrinking fails.
    const std::pair<const char *, int> cases[] {
        { "phone-low", 45 },
        { "tablet-medium", 50 },
        { "phone-very-very-high", 115 },
    };
    for (const auto &[profile, side] : cases) {
        useProfile(profile);
        QuickCalendar *calendar = openCalendar();
        EXPECT_EQ(calendar->cellSide(), side) << profile;
        EXPECT_EQ(calendar->renderers().first()->width(), side) << profile;
    }
}

TEST_F(QuickCalendarTest, TheRegistryOpensItWithItsFlags)
{
    QuickCalendar::registerWithUi();
    // The registry hands over a pop-up that is not open, so the test owns it. The flags arrive by
    // name in the map and must reach the fields of the same name.
    std::unique_ptr<Popup> popup(UiRegistry::createPopup(QStringLiteral("QuickCalendar"),
        QVariantMap { { "fromWeekView", true }, { "untilDateType", true } }));
    auto *calendar = qobject_cast<QuickCalendar *>(popup.get());
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(calendar->fromWeekView);
    EXPECT_TRUE(calendar->untilDateType);
}

} // namespace
