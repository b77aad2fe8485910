/*
 * Drives the location picker from the outside, on a stage with one screen, by tapping its rows and
 * Done button, then checks what it answers, toasts and leaves in AppModel. Choices come back as
 * recorded events, which located() narrows to the GET_LOCATION code. Captures go to the bridge's
 * "Location" extension; a reply is queued with replyOnce before the tap and arrives through the
 * event loop, so those tests wait before they check. AppModel is a singleton, hence the resets
 * around each test.
 */
#include "com/components/popups/LocationPopup.h"

#include "clock/Clock.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/renderers/LocationOptionsRenderer.h"
#include "com/vemtik/nativeExtension/Android/LocationSearch.h"
#include "support/MainDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <memory>

namespace {

// 14:00 UTC is 15:00 in Berlin on this day, as summer time has not begun, so places saved on
// 2025-03-12 count as saved today.
const QDateTime kNow = QDateTime::fromString("2025-03-12T14:00:00Z", Qt::ISODate);

class LocationPopupTest : public MainDbFixture
{
protected:
    // Set up in the fixture's constructor, so the time is already fixed when SetUp runs.
    ScopedClock clock { kNow, "Europe/Berlin" };
    std::unique_ptr<Stage> stage;

    void SetUp() override
    {
        MainDbFixture::SetUp();
        listen(TovraEvent::TIME_EVENT);
        // Row indexes in the tests count from the places each test adds itself, so the table must
        // start empty.
        exec("DELETE FROM Location");
        AppModel &model = AppModel::getInstance();
        model.deviceRes = "HIGH";
        model.isGpsOn = false;
        // A marker: a test that still finds "Before" knows that nothing wrote the selected
        // location.
        model.strSelectedLocation = "Before";
        model.clearPopups();
        LocationPopup::registerWithUi();
        stage = std::make_unique<Stage>();
        PopupStackBinding::bind(*stage);
        // The last checks of SizeIsClampedForTheScreen rest on this size: 480 by 800 gives a
        // picker of 450 by 680.
        stage->resize(480, 800);
        // openPicker opens over the active screen, so one has to be pushed first.
        stage->screens()->pushScreen([] { return new Screen("CreateNoteView"); });
        stage->show();
    }

    void TearDown() override
    {
        // The widgets go while the database still stands; the base fixture is torn down last, the
        // reverse of SetUp.
        stage.reset();
        settle();
        AppModel::getInstance().clearPopups();
        MainDbFixture::TearDown();
    }

    // Opened as the editors open it: by name, modal over the active screen.
    LocationPopup *openPicker()
    {
        auto *p = qobject_cast<LocationPopup *>(UiRegistry::createPopup(LocationPopup::NAME));
        EXPECT_NE(p, nullptr);
        p->open(stage->screens()->activeScreen(), true);
        // The capture entry counts as a row, so this wait ends with an empty table too.
        EXPECT_TRUE(QTest::qWaitFor([p] { return !p->rows().isEmpty(); }, kWaitMs));
        QCoreApplication::processEvents();
        return p;
    }

    // Lists only rows that already have a widget, so for a long list it is shorter than rows()
    // until the list has been scrolled.
    static QStringList names(LocationPopup *p)
    {
        QStringList out;
        for (LocationOptionsRenderer *row : p->rowWidgets())
            out << row->label()->text();
        return out;
    }

    static void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    // The answers pile up over a test unless it clears them, so a second choice makes the size 2.
    QList<Answer> located() const { return answersFor("", "GET_LOCATION"); }

    // Taken by reference so that each look sees the pointer's present state: a pop-up deleted
    // during the wait reads as null and counts as closed.
    static bool waitClosed(const QPointer<LocationPopup> &p)
    {
        return QTest::qWaitFor([&] { return !p || !p->isOpen(); }, kWaitMs);
    }
};

TEST_F(LocationPopupTest, ListsTheCaptureEntryThenTheSavedPlacesOldestFirst)
{
    LocationPopup *empty = openPicker();
    ASSERT_EQ(names(empty), QStringList { "Capture current location..." });
    EXPECT_TRUE(empty->rowWidgets().first()->detail()->isHidden());
    empty->close();

    // Saved out of date order, Office before Home, so the expected list cannot come from the order
    // of insertion.
    addPlace(
        "L-2", "Office, 4th floor, the long corridor past the kitchen", "2025-03-12 09:30:00.000");
    addPlace("L-1", "Home", "2024-11-02 18:00:00.000");
    addPlace("L-3", "Gym", "2025-03-12 14:05:00.000");
    LocationPopup *p = openPicker();
    ASSERT_EQ(names(p),
        (QStringList { "Capture current location...", "Home",
            "Office, 4th floor, the long corridor past the kitchen", "Gym" }));
    // Row 0 is the capture entry, so the saved places start at index 1 in rows() and in
    // rowWidgets().
    EXPECT_EQ(p->rows().at(1).value("ULocationID").toString(), "L-1");
    EXPECT_TRUE(p->rowWidgets().at(0)->detail()->isHidden());
    // A place saved today shows its time only; an older one its date too.
    EXPECT_TRUE(p->rowWidgets().at(3)->detail()->text().startsWith("at "))
        << p->rowWidgets().at(3)->detail()->text().toStdString();
    EXPECT_TRUE(p->rowWidgets().at(1)->detail()->text().contains("2024"))
        << p->rowWidgets().at(1)->detail()->text().toStdString();
    EXPECT_TRUE(p->rowWidgets().at(2)->label()->wordWrap());
    EXPECT_FALSE(p->rowWidgets().at(0)->picture()->pixmap().isNull());
}

TEST_F(LocationPopupTest, ChoosingASavedPlaceAnswersItsNameAndIdAndClosesAtOnce)
{
    addPlace("L-1", "Home", "2024-11-02 18:00:00.000");
    QPointer<LocationPopup> p = openPicker();
    ASSERT_EQ(p->rowWidgets().size(), 2);
    tap(p->rowWidgets().at(1));

    // Checked without a wait in between: a fade would leave the pop-up open here, as it does after
    // Done.
    EXPECT_TRUE(!p || !p->isOpen()) << "closed without a fade";
    ASSERT_EQ(located().size(), 1);
    EXPECT_EQ(located().first().type, "TIME_EVENT");
    EXPECT_EQ(located().first().data.Mode, "Home");
    EXPECT_EQ(located().first().data.selContextID, "L-1");
    // A saved place is only answered. Unlike a capture that finds a place, it leaves
    // strSelectedLocation and isGpsOn as they were.
    EXPECT_EQ(AppModel::getInstance().strSelectedLocation, "Before");
    EXPECT_FALSE(AppModel::getInstance().isGpsOn);
    EXPECT_FALSE(AppModel::getInstance().hasPopups());
    EXPECT_TRUE(bridge.toasts().isEmpty());
}

TEST_F(LocationPopupTest, ManyPlacesGetRowsAsTheListScrolls)
{
    constexpr int kPlaces = 300;
    addPlaces(kPlaces);
    QPointer<LocationPopup> p = openPicker();
    // Its glide up to the first row over.
    QTest::qWait(LocationPopup::GLIDE_MS + 100);
    // rows() holds the data of all 300 places and the capture entry at once; only the widgets are
    // made bit by bit.
    ASSERT_EQ(p->rows().size(), kPlaces + 1);
    const qsizetype first = p->rowWidgets().size();
    EXPECT_GT(first, 1);
    EXPECT_LT(first, kPlaces / 2) << "rows made for places far off the list's view";

    QScrollBar *bar = p->list()->verticalScrollBar();
    // New rows make the list longer and move the bar's maximum, so one jump to the end is not
    // enough. The limit of 100 rounds turns a list that stops growing into a failed check instead
    // of an endless loop.
    for (int round = 0; round < 100 && p->rowWidgets().size() <= kPlaces; ++round) {
        bar->setValue(bar->maximum());
        QTest::qWait(5);
    }
    ASSERT_EQ(names(p).size(), kPlaces + 1);
    EXPECT_EQ(names(p).first(), "Capture current location...");
    for (int i = 0; i < kPlaces; ++i)
        EXPECT_EQ(names(p).at(i + 1), QString("Place %1").arg(i)) << i;

    // A row made late answers its own place.
    settle();
    bar->setValue(bar->maximum());
    QTest::qWait(20);
    // The last widget is index 300, which is Place 299 with the id L-299, since the capture entry
    // takes index 0.
    tap(p->rowWidgets().last());
    ASSERT_EQ(located().size(), 1);
    EXPECT_EQ(located().first().data.Mode, "Place 299");
    EXPECT_EQ(located().first().data.selContextID, "L-299");
    EXPECT_TRUE(waitClosed(p));
}

// Each reply of the native location service, and a reply that lacks a name
// or an id: no item may be bound to an empty place.
TEST_F(LocationPopupTest, CaptureRepliesSetTheStateToastAndAnswer)
{
    // gpsBefore is the opposite of gpsAfter where the reply must change the flag: GpsOff starts on
    // and ends off, NewPlace starts off and ends on. Equal values mean that the flag must come out
    // unchanged.
    struct Case
    {
        const char *name;
        QString code;
        QString reply;
        bool gpsBefore;
        bool gpsAfter;
        QString toast; // "" for none
        QString place; // "" for no answer; the picker then stays open
        QString id;
    };
    const QString notCaptured = "Location not captured...Please try again..";
    // A good reply is name^id, so "Cafe Blau^L-7" gives Cafe Blau and L-7. With the
    // already-registered marker in the first part, name and id are the second and third parts. If
    // either is empty or left out, the notCaptured toast comes and the picker stays open. A good
    // reply under another code does nothing at all.
    const Case cases[] {
        { "NoInternet", "LOCATION_FOUND", "NO_INTERNET_CONNECTION", true, true,
            "No internet connection found...Please try again..", "", "" },
        { "GpsOff", "LOCATION_FOUND", "GPS_IS_OFF", true, false,
            "GPS and Location services are off..", "", "" },
        { "Empty", "LOCATION_FOUND", "", true, true, notCaptured, "", "" },
        { "AlreadySaved", "LOCATION_FOUND", "LOCATION_ALREADY_REGISTERED^Office^L-9", false, true,
            "Current Location is already saved...", "Office", "L-9" },
        { "AlreadySavedAnywhere", "LOCATION_FOUND", "x LOCATION_ALREADY_REGISTERED^Office^L-9",
            false, true, "Current Location is already saved...", "Office", "L-9" },
        { "NewPlace", "LOCATION_FOUND", "Cafe Blau^L-7", false, true, "", "Cafe Blau", "L-7" },
        { "NoName", "LOCATION_FOUND", "^L-7", false, false, notCaptured, "", "" },
        { "NoId", "LOCATION_FOUND", "Cafe Blau^", false, false, notCaptured, "", "" },
        { "NameOnly", "LOCATION_FOUND", "Cafe Blau", false, false, notCaptured, "", "" },
        { "SavedNoName", "LOCATION_FOUND", "LOCATION_ALREADY_REGISTERED^^L-9", false, false,
            notCaptured, "", "" },
        { "SavedNoId", "LOCATION_FOUND", "LOCATION_ALREADY_REGISTERED^Office", false, false,
            notCaptured, "", "" },
        { "OtherCode", "GPS_TIMEOUT", "Cafe Blau^L-7", false, false, "", "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so answers, bridge calls and flags are put back before each
        // of them.
        answers.clear();
        bridge.clearCalls();
        AppModel &model = AppModel::getInstance();
        model.isGpsOn = c.gpsBefore;
        model.strSelectedLocation = "Before";
        const qsizetype toastsBefore = bridge.toasts().size();

        QPointer<LocationPopup> p = openPicker();
        // Queued before the tap, because the tap is what sends the request.
        bridge.replyOnce("Location", "getLocation", c.code, c.reply);
        tap(p->rowWidgets().first());
        EXPECT_EQ(bridge.callsTo("Location").size(), 1);
        if (!c.place.isEmpty()) {
            EXPECT_TRUE(waitClosed(p));
        } else {
            // The reply comes through the event loop; give it its turn.
            QTest::qWait(50);
        }

        // Only the toasts of this case: the ones counted before it are cut off.
        const QStringList toasts = bridge.toasts().mid(toastsBefore);
        EXPECT_EQ(toasts, c.toast.isEmpty() ? QStringList {} : QStringList { c.toast });
        EXPECT_EQ(model.isGpsOn, c.gpsAfter);
        if (c.place.isEmpty()) {
            EXPECT_TRUE(located().isEmpty());
            EXPECT_EQ(model.strSelectedLocation, "Before");
            ASSERT_TRUE(p && p->isOpen()) << "stays open for another try";
            p->close();
        } else {
            ASSERT_EQ(located().size(), 1);
            EXPECT_EQ(located().first().data.Mode, c.place);
            EXPECT_EQ(located().first().data.selContextID, c.id);
            EXPECT_EQ(model.strSelectedLocation, c.place);
        }
        // The next case opens a picker of its own, so this one must be gone first.
        ASSERT_TRUE(waitClosed(p));
    }
}

TEST_F(LocationPopupTest, EveryCaptureTapSendsItsOwnRequest)
{
    LocationPopup *p = openPicker();
    bridge.clearCalls();
    const qsizetype toastsBefore = bridge.toasts().size();
    for (int i = 0; i < 2; ++i) {
        // An empty reply leaves the picker open and gives one toast, so two answered requests show
        // as two toasts.
        bridge.replyOnce("Location", "getLocation", "LOCATION_FOUND", "");
        tap(p->rowWidgets().first());
    }
    const auto calls = bridge.callsTo("Location");
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls.first().function, "getLocation");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return bridge.toasts().size() == toastsBefore + 2; }, kWaitMs));
    EXPECT_TRUE(p->isOpen());
}

// A request the native side has not answered yet belongs to the application,
// so one still out when the app quits goes with it; an answer frees it.
TEST_F(LocationPopupTest, AnUnansweredCaptureIsTheApplicationsUntilItsAnswer)
{
    LocationPopup *p = openPicker();
    // Counts only direct children of the application object, so a request owned by the picker
    // would not be found.
    auto pending = [] {
        return QCoreApplication::instance()
            ->findChildren<LocationSearch *>(Qt::FindDirectChildrenOnly)
            .size();
    };
    // Compared with a starting count, so requests left from elsewhere do not disturb the check.
    const qsizetype before = pending();
    tap(p->rowWidgets().first());
    EXPECT_EQ(pending(), before + 1);

    // No reply was queued for the tap, so the request stays out until this call answers it.
    bridge.notify("Location", "LOCATION_FOUND", "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return pending() == before; }, kWaitMs));
}

// The reply is handled even when the picker is no longer on top: only the
// closing is skipped, so what lies on top stays.
TEST_F(LocationPopupTest, LateReplyStillAnswersButClosesOnlyAPickerOnTop)
{
    QPointer<LocationPopup> p = openPicker();
    bridge.replyOnce("Location", "getLocation", "LOCATION_FOUND", "Cafe Blau^L-7");
    tap(p->rowWidgets().first());
    // Opened after the tap but before the event loop delivers the reply, so the picker is already
    // covered when the reply arrives.
    QPointer<Popup> other = new Popup("ErrorPopup");
    other->open(stage->screens()->activeScreen(), true);

    ASSERT_TRUE(waitFor("", "GET_LOCATION"));
    EXPECT_EQ(located().first().data.Mode, "Cafe Blau");
    EXPECT_EQ(AppModel::getInstance().strSelectedLocation, "Cafe Blau");
    EXPECT_TRUE(p && p->isOpen());
    EXPECT_TRUE(other && other->isOpen());

    other->close();
    p->close();
    bridge.replyOnce("Location", "getLocation", "LOCATION_FOUND", "Park^L-8");
    QPointer<LocationPopup> second = openPicker();
    tap(second->rowWidgets().first());
    // Here the picker is closed before its reply comes. The place is still answered, as the second
    // entry, because the first was not cleared.
    second->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return located().size() == 2; }, kWaitMs));
    EXPECT_EQ(located().last().data.Mode, "Park");
    EXPECT_EQ(AppModel::getInstance().strSelectedLocation, "Park");
}

TEST_F(LocationPopupTest, DoneAnswersLocationChangedWithoutAPlaceAndFades)
{
    QPointer<LocationPopup> p = openPicker();
    ASSERT_EQ(AppModel::getInstance().topPopup(), p.data());
    tap(p->doneButton());

    const auto changed = answersFor("", "LOCATION_CHANGED");
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().type, "TIME_EVENT");
    EXPECT_EQ(changed.first().data.Mode, "");
    EXPECT_EQ(changed.first().data.selContextID, "");
    // Off the stack at once, on screen until the fade ends.
    EXPECT_FALSE(AppModel::getInstance().hasPopups());
    EXPECT_TRUE(p->isOpen());
    EXPECT_TRUE(waitClosed(p));
    EXPECT_TRUE(located().isEmpty());
}

TEST_F(LocationPopupTest, TapOutsideFadesItOnlyWhileItIsOnTop)
{
    QPointer<LocationPopup> p = openPicker();
    QPointer<Popup> other = new Popup("ErrorPopup");
    other->open(stage->screens()->activeScreen(), true);
    stage->popups()->outsideTap();
    // Waits longer than a whole fade, so a picker that had wrongly begun to fade would be closed
    // by now.
    QTest::qWait(LocationPopup::FADE_MS + 100);
    EXPECT_TRUE(p && p->isOpen());

    other->close();
    stage->popups()->outsideTap();
    EXPECT_TRUE(waitClosed(p));
    // Unlike Done, a tap outside answers nothing, not even LOCATION_CHANGED.
    EXPECT_TRUE(located().isEmpty());
    EXPECT_TRUE(answersFor("", "LOCATION_CHANGED").isEmpty());
}

TEST_F(LocationPopupTest, SizeIsClampedForTheScreen)
{
    // The expected height is the smaller of 85 percent of the stage's height and a cap of 850 when
    // complete or 700 when not: a height of 720 gives 612, while 1280 gives 850 or 700. The width
    // reaches at most 680.
    const struct
    {
        QSize stage;
        bool complete;
        QSize size;
    } cases[] {
        { { 480, 800 }, false, { 450, 680 } },
        { { 600, 1024 }, true, { 480, 850 } },
        { { 800, 1280 }, false, { 640, 700 } },
        { { 820, 1280 }, true, { 680, 850 } },
        { { 1080, 1920 }, true, { 680, 850 } },
        { { 1920, 1080 }, true, { 680, 850 } },
        { { 1280, 720 }, true, { 680, 612 } },
        // Never wider or taller than a small screen.
        { { 320, 400 }, true, { 320, 340 } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(LocationPopup::sizeFor(c.stage, c.complete), c.size) << c.stage.width();

    LocationPopup *p = openPicker();
    EXPECT_TRUE(p->isComplete());
    EXPECT_EQ(p->size(), QSize(450, 680));
    // An open picker must follow the stage: 1280 by 720 gives the same 680 by 612 as in the table.
    stage->resize(1280, 720);
    QCoreApplication::processEvents();
    EXPECT_EQ(p->size(), QSize(680, 612));
}

} // namespace
