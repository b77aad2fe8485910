#include "JourneyRun.h"
#include "NoteJourneySteps.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "ui/Stage.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <algorithm>

// A person makes a note with a title, a colour, a picture, a reminder, an
// event and a to-do list, finds it again by a word of its title and by its
// colour, sees its items on the days of the week schedule, and binds a
// reminder of the note to a place.

namespace {

// Where the person stands while binding reminders to a place: a square in
// Berlin, which the desktop reads from its position source.
constexpr double PlaceLatitude = 52.52;
constexpr double PlaceLongitude = 13.405;
// A desktop has no address look-up: a new place is named by where it is.
const QString PlaceName = QStringLiteral("52.52, 13.405");
const QString FirstPlaceReminder = QStringLiteral("Pick up the blanket");
const QString SecondPlaceReminder = QStringLiteral("Return the blanket");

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

    struct Capture
    {
        bool listed = false; // the picker listed the place before the capture
        bool alreadySaved = false; // the capture said the place was saved
    };

    // From the home screen: the note opened for editing, a reminder of that
    // title bound to the place where the person is (captured in the location
    // picker), the note saved, and back home.
    Capture addPlaceReminder(const QString &title)
    {
        openTheNote();
        tapNamed(QStringLiteral("Edit"));
        Capture seen;
        tapNamed(QStringLiteral("btnReminders"));
        typeInto(waitForText(QStringLiteral("Reminder title")), title);
        tapNamed(QStringLiteral("locationToggle"));
        tap(waitForText(QStringLiteral("Select location")));
        EXPECT_NE(named(QStringLiteral("LocationPopup")), nullptr);
        EXPECT_TRUE(waitToSee(QStringLiteral("Capture current location...")));
        seen.listed = sees(PlaceName);
        shot(QStringLiteral("picker-") + title);
        const qsizetype toastsBefore = toasts().size();
        tapText(QStringLiteral("Capture current location..."));
        EXPECT_TRUE(waitUntil([this] {
            return allNamed(QStringLiteral("LocationPopup")).isEmpty();
        })) << "the picker stayed open; toasts: "
            << toasts().join(QStringLiteral(" | ")).toStdString();
        // The reminder's place row names the place now.
        EXPECT_TRUE(waitToSee(PlaceName));
        EXPECT_EQ(findText(QStringLiteral("Select location")), nullptr);
        shot(QStringLiteral("captured-") + title);
        seen.alreadySaved = toasts()
                                .mid(toastsBefore)
                                .contains(QStringLiteral("Current Location is already saved..."));
        saveItem(title);
        tapNamed(QStringLiteral("Done"));
        EXPECT_TRUE(waitToSee(QStringLiteral("Note Saved...")));
        pressBack();
        return seen;
    }

    void openLocations()
    {
        tapNamed(QStringLiteral("drawer"));
        tapNamed(QStringLiteral("hLocations"));
        enterScreen(QStringLiteral("LocationsView"));
    }

    // The main database's places, as left behind.
    static QList<QVariantMap> savedPlaces()
    {
        return readRows(DatabaseConnectionManager::mainDatabasePath(),
            QStringLiteral("SELECT * FROM Location WHERE isDeleted = 0"));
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

    // A word the note shares with its event and its list: the month's three
    // cards run past the window, and the cut end of their strip is marked.
    tapNamed(QStringLiteral("Search"));
    input = named(QStringLiteral("srchText"));
    ASSERT_NE(input, nullptr);
    typeInto(input->findChild<QWidget *>(QStringLiteral("txtField")), QStringLiteral("picnic"));
    pressEnter();
    ASSERT_TRUE(waitUntil([this] {
        return resultsTitle() == QStringLiteral("3 matches found for 'picnic'");
    })) << resultsTitle().toStdString();
    QScrollArea *strip = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto *s : stage().findChildren<QScrollArea *>(QStringLiteral("strip")))
            if (s->isVisible()
                && s->widget()
                        ->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)
                        .size()
                    == 3)
                strip = s;
        return strip != nullptr;
    }));
    EXPECT_TRUE(marksItsCutEndAtTheWindowsEdge(strip)) << "the month's strip";
    shot(QStringLiteral("found-with-its-event"));

    // The filter, after that second search: unticking "Search All" unticks
    // every scope, "Event" alone is ticked, and saving searches the word
    // again in events only; then every scope again.
    const auto filterTo = [this](const QStringList &rows) {
        tapNamed(QStringLiteral("btnSearchSetting"));
        ASSERT_NE(named(QStringLiteral("SearchOptionsPopup")), nullptr);
        for (const QString &row : rows)
            tapText(row);
        tapText(QStringLiteral("Save"));
        EXPECT_TRUE(
            waitUntil([this] { return allNamed(QStringLiteral("SearchOptionsPopup")).isEmpty(); }));
    };
    filterTo({ QStringLiteral("Search All"), QStringLiteral("Event") });
    ASSERT_TRUE(waitUntil([this] {
        return resultsTitle() == QStringLiteral("1 matches found for 'picnic'");
    })) << resultsTitle().toStdString();
    EXPECT_TRUE(waitToSee(QString::fromLatin1(EventTitle)));
    shot(QStringLiteral("found-in-events-only"));
    filterTo({ QStringLiteral("Search All") });
    EXPECT_TRUE(waitUntil([this] {
        return resultsTitle() == QStringLiteral("3 matches found for 'picnic'");
    })) << resultsTitle().toStdString();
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

// Later that morning, out at the park.
TEST_F(SearchWeekPlaces, AttachesAPlace)
{
    placeDeviceAt(PlaceLatitude, PlaceLongitude);
    startAt(startOfJourney().addSecs(60 * 60));
    // Where the person is now becomes a saved place.
    const Capture first = addPlaceReminder(FirstPlaceReminder);
    EXPECT_FALSE(first.listed);
    EXPECT_FALSE(first.alreadySaved);

    // The locations screen lists the place with the reminder bound to it.
    openLocations();
    EXPECT_TRUE(waitToSee(PlaceName + QStringLiteral(" (1)")));
    EXPECT_TRUE(waitToSee(FirstPlaceReminder));
    EXPECT_TRUE(sees(QStringLiteral("Location : ") + PlaceName));
    shot(QStringLiteral("locations"));

    // One place of this device at that point, not synced yet.
    const QList<QVariantMap> places = savedPlaces();
    ASSERT_EQ(places.size(), 1);
    const QVariantMap &place = places.first();
    EXPECT_EQ(place["LocationName"].toString(), PlaceName);
    EXPECT_TRUE(place["ULocationID"].toString().startsWith(model().deviceMACAddress));
    EXPECT_EQ(place["ULocationID"].toString().size(), model().deviceMACAddress.size() + 36);
    EXPECT_NEAR(place["DegLat"].toDouble(), PlaceLatitude, 1e-6);
    EXPECT_NEAR(place["DegLng"].toDouble(), PlaceLongitude, 1e-6);
    EXPECT_EQ(place["isSynced"].toInt(), 0);
}

// The app started again an hour later, the person at the same spot: the
// picker lists the place and, captured again, says it is saved already; the
// second reminder joins the first under the one place.
TEST_F(SearchWeekPlaces, FindsThePlaceAgain)
{
    placeDeviceAt(PlaceLatitude, PlaceLongitude);
    startAt(startOfJourney().addSecs(2 * 60 * 60));
    const Capture again = addPlaceReminder(SecondPlaceReminder);
    EXPECT_TRUE(again.listed);
    EXPECT_TRUE(again.alreadySaved);

    openLocations();
    EXPECT_TRUE(waitToSee(PlaceName + QStringLiteral(" (2)")));
    EXPECT_TRUE(waitToSee(FirstPlaceReminder));
    EXPECT_TRUE(waitToSee(SecondPlaceReminder));
    shot(QStringLiteral("locations-again"));
    EXPECT_EQ(savedPlaces().size(), 1);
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
    ASSERT_TRUE(run.run(QStringLiteral("SearchWeekPlaces.FindsThePlaceAgain")));
    EXPECT_EQ(run.skippedSteps(), QStringList());
}
