#include "JourneyRun.h"
#include "NoteJourneySteps.h"

#include <QAbstractButton>
#include <QLabel>
#include <algorithm>

// A person makes a note with a title, a colour, a picture, a reminder, an
// event and a to-do list, finds it again by a word of its title and by its
// colour, sees its items on the days of the week schedule, and binds a
// reminder of the note to a place.

namespace {

class SearchWeekPlaces : public NoteSteps
{
protected:
    QString labelText(QWidget *in, const char *name) const
    {
        const auto *label = in->findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QString();
    }

    QString resultsTitle()
    {
        const auto *title = qobject_cast<QLabel *>(allNamed(QStringLiteral("topTitle")).value(0));
        return title ? title->text() : QString();
    }

    bool tileShows(const QString &title)
    {
        const QList<QWidget *> tiles
            = visible<QWidget>([](QWidget *w) { return w->inherits("NoteTileRenderer"); });
        return std::any_of(tiles.cbegin(), tiles.cend(), [&](const QWidget *tile) {
            const QList<QLabel *> labels = tile->findChildren<QLabel *>();
            return std::any_of(labels.cbegin(), labels.cend(),
                [&](const QLabel *l) { return l->text() == title; });
        });
    }

    // The week rows on show, one text a row: day, weekday, title, time or
    // status, due text ("" for the day of a row after the first of a day).
    QStringList weekRows()
    {
        QStringList rows;
        for (QWidget *row :
            visible<QWidget>([](QWidget *w) { return w->inherits("WeekViewDetail"); })) {
            rows << QStringList { labelText(row, "dayNumber"), labelText(row, "weekday"),
                labelText(row, "title"), labelText(row, "timeOrStatus"), labelText(row, "due") }
                        .join(QStringLiteral(" | "));
        }
        return rows;
    }

    QString weekCaption()
    {
        QWidget *bar = allNamed(QStringLiteral("btnBar")).value(0);
        if (!bar)
            return {};
        const QList<QAbstractButton *> items = bar->findChildren<QAbstractButton *>();
        return items.size() == 3 ? items.at(1)->text() : QString();
    }
};

TEST_F(SearchWeekPlaces, MakesTheNote)
{
    startAt();
    makeNote(makePicture(QStringLiteral("blanket.png")));
    // Back home, the note leads the recent notes and its items the events.
    EXPECT_TRUE(waitToSee(QString::fromLatin1(Title)));
    EXPECT_TRUE(waitToSee(QString::fromLatin1(EventTitle)));
    EXPECT_TRUE(waitToSee(QString::fromLatin1(ReminderTitle)));
    shot(QStringLiteral("home-with-the-note"));
}

TEST_F(SearchWeekPlaces, FindsItByWordAndColour)
{
    startAt();

    // A word of the title, in small letters.
    tapNamed(QStringLiteral("Search"));
    QWidget *input = named(QStringLiteral("srchText"));
    ASSERT_NE(input, nullptr);
    typeInto(
        input->findChild<QWidget *>(QStringLiteral("txtField")), QString::fromLatin1(TitleWord));
    pressEnter();
    enterScreen(QStringLiteral("SearchView"));
    ASSERT_TRUE(waitUntil([this] {
        return resultsTitle() == QStringLiteral("1 matches found for 'zephyr'");
    })) << resultsTitle().toStdString();
    EXPECT_TRUE(waitToSee(QStringLiteral("June 2025")));
    EXPECT_TRUE(waitUntil([this] { return tileShows(QString::fromLatin1(Title)); }));
    shot(QStringLiteral("found-by-word"));

    // Its colour: the swatch counts the one note of that colour.
    tapNamed(QStringLiteral("btnSearchColor"));
    QWidget *swatch = named(QStringLiteral("swatch%1").arg(ColourSwatch));
    ASSERT_NE(swatch, nullptr);
    ASSERT_TRUE(waitUntil([&] { return labelText(swatch, "lblCount") == QLatin1String("1"); }))
        << "the swatch counts " << labelText(swatch, "lblCount").toStdString();
    tap(swatch);
    tapText(QStringLiteral("Search"));
    ASSERT_TRUE(waitUntil([this] {
        return resultsTitle() == QStringLiteral("1 matches found having selected color");
    })) << resultsTitle().toStdString();
    EXPECT_TRUE(waitUntil([this] { return tileShows(QString::fromLatin1(Title)); }));
    shot(QStringLiteral("found-by-colour"));
}

TEST_F(SearchWeekPlaces, WeekShowsItsItems)
{
    startAt();
    tapNamed(QStringLiteral("drawer"));
    tapNamed(QStringLiteral("hSchedule"));
    enterScreen(QStringLiteral("DayWeekView"));

    // Tuesday's week: the list on Wednesday, the event on Thursday, the
    // reminder on Friday.
    ASSERT_TRUE(waitUntil([this] { return weekRows().size() == 3; }))
        << weekRows().join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(weekCaption(), QStringLiteral("June 8 - June 14"));
    const QStringList rows = weekRows();
    EXPECT_EQ(rows.value(0),
        QStringLiteral("11 | WED | %1 | 2 items | due tomorrow")
            .arg(QString::fromLatin1(TodoTitle)));
    EXPECT_TRUE(
        rows.value(1).startsWith(QStringLiteral("12 | THU | %1 | 10:00 am | due in 2 days 0 hr ")
                                     .arg(QString::fromLatin1(EventTitle))))
        << rows.value(1).toStdString();
    EXPECT_TRUE(
        rows.value(2).startsWith(QStringLiteral("13 | FRI | %1 | 10:00 am | due in 3 days 0 hr ")
                                     .arg(QString::fromLatin1(ReminderTitle))))
        << rows.value(2).toStdString();
    shot(QStringLiteral("week"));

    // The list opens with its two items.
    tapText(QString::fromLatin1(TodoTitle));
    ASSERT_NE(named(QStringLiteral("TodoPopup")), nullptr);
    EXPECT_TRUE(waitToSee(QString::fromLatin1(TodoItemOne)));
    EXPECT_TRUE(sees(QString::fromLatin1(TodoItemTwo)));
    pressBack();
    ASSERT_TRUE(waitUntil([this] { return allNamed(QStringLiteral("TodoPopup")).isEmpty(); }));

    // The next week holds none of them; the week before it all three again.
    tapText(QStringLiteral("\u25B6"));
    ASSERT_TRUE(waitUntil([this] { return weekCaption() == QLatin1String("June 15 - June 21"); }));
    EXPECT_TRUE(weekRows().isEmpty()) << weekRows().join(QStringLiteral("\n")).toStdString();
    tapText(QStringLiteral("\u25C0"));
    ASSERT_TRUE(waitUntil([this] { return weekCaption() == QLatin1String("June 8 - June 14"); }));
    EXPECT_TRUE(waitUntil([this] { return weekRows().size() == 3; }));
}

TEST_F(SearchWeekPlaces, AttachesAPlace)
{
    startAt();
    openTheNote();
    tapNamed(QStringLiteral("Edit"));
    tapNamed(QStringLiteral("btnReminders"));
    typeInto(waitForText(QStringLiteral("Reminder title")), QStringLiteral("Pick up the blanket"));
    tapNamed(QStringLiteral("locationToggle"));
    tap(waitForText(QStringLiteral("Select location")));
    ASSERT_NE(named(QStringLiteral("LocationPopup")), nullptr);

    // Where the person is now becomes a saved place.
    tapText(QStringLiteral("Capture current location..."));
    ASSERT_TRUE(waitUntil([this] {
        return allNamed(QStringLiteral("LocationPopup")).isEmpty()
            || toasts().contains(QStringLiteral("Location not captured...Please try again.."));
    }));
    if (!allNamed(QStringLiteral("LocationPopup")).isEmpty()) {
        shot(QStringLiteral("no-place-on-a-desktop"));
        GTEST_SKIP() << "the desktop's native layer finds no place: its \"Location\" context "
                        "answers every capture with no place, and nothing else saves one";
    }
    // The reminder's place row names the place now.
    ASSERT_TRUE(
        waitUntil([this] { return findText(QStringLiteral("Select location")) == nullptr; }));
    saveItem(QStringLiteral("Pick up the blanket"));
    tapNamed(QStringLiteral("Done"));
    ASSERT_TRUE(waitToSee(QStringLiteral("Note Saved...")));
    pressBack();

    // The locations screen lists the place with the reminder bound to it.
    tapNamed(QStringLiteral("drawer"));
    tapNamed(QStringLiteral("hLocations"));
    enterScreen(QStringLiteral("LocationsView"));
    EXPECT_TRUE(waitToSee(QStringLiteral("Pick up the blanket")));
    EXPECT_TRUE(sees(QStringLiteral("Location : ")));
    shot(QStringLiteral("locations"));
}

} // namespace

TEST(Journey, SearchAndWeek)
{
    JourneyRun run;
    ASSERT_TRUE(run.run(QStringLiteral("SearchWeekPlaces.MakesTheNote")));
    ASSERT_TRUE(run.run(QStringLiteral("SearchWeekPlaces.FindsItByWordAndColour")));
    ASSERT_TRUE(run.run(QStringLiteral("SearchWeekPlaces.WeekShowsItsItems")));
}

TEST(Journey, Places)
{
    JourneyRun run;
    ASSERT_TRUE(run.run(QStringLiteral("SearchWeekPlaces.MakesTheNote")));
    ASSERT_TRUE(run.run(QStringLiteral("SearchWeekPlaces.AttachesAPlace")));
    if (!run.skippedSteps().isEmpty())
        GTEST_SKIP() << run.skippedSteps().join(u'\n').toStdString();
}
