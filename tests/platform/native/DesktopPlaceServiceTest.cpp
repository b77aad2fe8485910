#include "native/DesktopPlaceService.h"

#include "clock/Clock.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "native/DesktopNativeBridge.h"
#include "native/NativeCalls.h"
#include "sqlite/SqliteConnection.h"
#include "support/NmeaFix.h"
#include "support/QtPrinters.h"
#include "support/TempAppDir.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtMath>
#include <gtest/gtest.h>

#ifndef TOVRA_SEED_DB
#error "needs the TOVRA_SEED_DB compile definition"
#endif

namespace {

constexpr int kWaitMs = 10000;
const QString kDevice = QStringLiteral("AA:BB:CC:DD:EE:01");
// Where the desktop is: a square in Berlin.
constexpr double kLat = 52.52;
constexpr double kLng = 13.405;
// About a metre of latitude, in degrees.
constexpr double kMetre = 1.0 / 111195.0;

// On a connection of the test's own, which never waits for a lock.
SqliteResult mainSql(const QString &statement, const QVariantList &params = {})
{
    SqliteConnection db;
    SqliteResult r;
    EXPECT_TRUE(db.open(DatabaseConnectionManager::mainDatabasePath()));
    EXPECT_TRUE(db.run(statement, params, &r)) << qPrintable(db.errorText());
    return r;
}

QList<QVariantMap> places()
{
    return mainSql("SELECT * FROM Location ORDER BY CreatedDateTime").rows;
}

void savePlace(const QString &id, const QString &name, double lat, double lng, int isDeleted = 0)
{
    mainSql("INSERT INTO Location (ULocationID, UserID, LocationName, DegLat, DegLng, "
            "isSynced, isDeleted, CreatedDateTime, LastModifiedDateTime) "
            "VALUES (?, 1, ?, ?, ?, 1, ?, '2025-01-01 10:00:00', '2025-01-01 10:00:00')",
        { id, name, lat, lng, isDeleted });
}

// The desktop's own native layer and the app's main database (the packaged
// seed), with the desktop placed at one point by an NMEA file.
class DesktopPlaces : public testing::Test
{
protected:
    TempAppDir home;
    DesktopNativeBridge bridge;
    ScopedClock clock { QDateTime(QDate(2025, 6, 10), QTime(9, 30), QTimeZone("Europe/Berlin")),
        "Europe/Berlin" };

    void SetUp() override
    {
        const QString path = DatabaseConnectionManager::mainDatabasePath();
        ASSERT_TRUE(QFile::copy(QStringLiteral(TOVRA_SEED_DB), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        bridge.places().setMainDatabase(connection, kDevice);
        ASSERT_TRUE(NmeaFix::placeAt(home.filePath("fix.nmea"), kLat, kLng));
    }

    void TearDown() override { DatabaseConnectionManager::destroyInstance(); }

    static std::shared_ptr<AsyncSqliteConnection> connection()
    {
        return DatabaseConnectionManager::getInstance()->openAsyncMainDatabaseConnection();
    }

    static constexpr const char *NoReply = "<no reply>";

    // "getLocation" as the picker sends it: its one reply.
    QString capture()
    {
        NativeContext *ctx = bridge.createContext(QString(NativeCalls::Location::Context));
        QSignalSpy spy(ctx, &NativeContext::status);
        ctx->call(QString(NativeCalls::Location::getLocation));
        EXPECT_EQ(spy.count(), 0) << "answered inside the call";
        if (spy.isEmpty() && !spy.wait(kWaitMs))
            return QString::fromLatin1(NoReply);
        EXPECT_EQ(spy.at(0).at(0).toString(), NativeCalls::Location::LOCATION_FOUND);
        return spy.at(0).at(1).toString();
    }

    // Runs the event loop until every statement issued so far has answered.
    static bool drain()
    {
        bool done = false;
        connection()->execute(
            "SELECT 1", nullptr, [&](const SqliteResult &) { done = true; },
            [&](const SqliteError &) { done = true; });
        return QTest::qWaitFor([&] { return done; }, kWaitMs);
    }
};

// A spot with no saved place near it becomes a saved place, named by its
// coordinates, as the phone's service registers one.
TEST_F(DesktopPlaces, RegistersTheSpotAsANewPlace)
{
    const QString reply = capture();
    const QStringList fields = reply.split(u'^');
    ASSERT_EQ(fields.size(), 2) << reply.toStdString();
    EXPECT_EQ(fields.at(0), "52.52, 13.405");
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(kDevice)
        + "[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(fields.at(1))
                    .hasMatch())
        << fields.at(1).toStdString();

    ASSERT_TRUE(drain());
    const QList<QVariantMap> rows = places();
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap &row = rows.first();
    EXPECT_EQ(row["ULocationID"].toString(), fields.at(1));
    EXPECT_EQ(row["LocationName"].toString(), "52.52, 13.405");
    EXPECT_EQ(row["UserID"].toInt(), 1);
    EXPECT_NEAR(row["DegLat"].toDouble(), kLat, 1e-9);
    EXPECT_NEAR(row["DegLng"].toDouble(), kLng, 1e-9);
    const double lat = qDegreesToRadians(kLat);
    const double lng = qDegreesToRadians(kLng);
    EXPECT_NEAR(row["RadLat"].toDouble(), lat, 1e-9);
    EXPECT_NEAR(row["RadLng"].toDouble(), lng, 1e-9);
    EXPECT_NEAR(row["SinRadLat"].toDouble(), std::sin(lat), 1e-9);
    EXPECT_NEAR(row["SinRadLng"].toDouble(), std::sin(lng), 1e-9);
    EXPECT_NEAR(row["CosRadLat"].toDouble(), std::cos(lat), 1e-9);
    EXPECT_NEAR(row["CosRadLng"].toDouble(), std::cos(lng), 1e-9);
    EXPECT_EQ(row["isSynced"].toInt(), 0);
    EXPECT_EQ(row["isDeleted"].toInt(), 0);
    EXPECT_EQ(row["CreatedDateTime"].toString(), "2025-06-10 07:30:00.000");
    EXPECT_EQ(row["LastModifiedDateTime"].toString(), "2025-06-10 07:30:00.000");

    // The same spot again is that place.
    EXPECT_EQ(capture(), "LOCATION_ALREADY_REGISTERED^52.52, 13.405^" + fields.at(1));
    ASSERT_TRUE(drain());
    EXPECT_EQ(places().size(), 1);
}

struct NearCase
{
    const char *name;
    std::function<void()> save;
    QString reply; // "" : a new place is registered
    friend void PrintTo(const NearCase &c, std::ostream *os) { *os << c.name; }
};

class DesktopPlacesNear : public DesktopPlaces, public testing::WithParamInterface<NearCase>
{
};

TEST_P(DesktopPlacesNear, ASavedPlaceNearTheSpotIsTheCurrentPlace)
{
    GetParam().save();
    const qsizetype before = places().size();
    const QString reply = capture();
    ASSERT_TRUE(drain());
    if (!GetParam().reply.isEmpty()) {
        EXPECT_EQ(reply, GetParam().reply);
        EXPECT_EQ(places().size(), before) << "nothing new is saved";
    } else {
        EXPECT_TRUE(reply.startsWith("52.52, 13.405^" + kDevice)) << reply.toStdString();
        EXPECT_EQ(places().size(), before + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Places, DesktopPlacesNear,
    testing::Values(NearCase { "FortyMetresAway",
                        [] { savePlace("P-40", "Cafe Blau", kLat + 40 * kMetre, kLng); },
                        "LOCATION_ALREADY_REGISTERED^Cafe Blau^P-40" },
        NearCase { "NinetyMetresAway", [] { savePlace("P-90", "Kiosk", kLat - 90 * kMetre, kLng); },
            "LOCATION_ALREADY_REGISTERED^Kiosk^P-90" },
        NearCase { "TheNearestOfTwo",
            [] {
                savePlace("P-80", "Park gate", kLat + 80 * kMetre, kLng);
                savePlace("P-30", "Bakery", kLat - 30 * kMetre, kLng);
            },
            "LOCATION_ALREADY_REGISTERED^Bakery^P-30" },
        NearCase { "OneHundredFiftyMetresAway",
            [] { savePlace("P-150", "Museum", kLat + 150 * kMetre, kLng); }, "" },
        NearCase { "DeletedAtTheSpot", [] { savePlace("P-0", "Old shop", kLat, kLng, 1); }, "" },
        // A place named by hand holds 0 for its coordinates; the desktop is
        // not near the equator for it.
        NearCase { "NamedByHand", [] { savePlace("P-hand", "Home", 0, 0); }, "" },
        // The name travels in a "^"-separated field: a "^" the user typed
        // must not shift the id.
        NearCase { "ACaretInItsName", [] { savePlace("P-c", "Ann^s", kLat, kLng); },
            QString("LOCATION_ALREADY_REGISTERED^Ann\u02C6s^P-c") }),
    [](const auto &row) { return std::string(row.param.name); });

// As a phone with its location service off: the picker says so and stays
// open. Nothing is saved.
TEST_F(DesktopPlaces, WithoutASourceAnswersThatLocationServicesAreOff)
{
    NmeaFix::placeWithoutSource(home.filePath("no-such-receiver.nmea"));
    EXPECT_EQ(capture(), "GPS_IS_OFF");
    EXPECT_TRUE(places().isEmpty());
}

// A receiver that hears no satellite: nothing found, and the user may try
// again.
TEST_F(DesktopPlaces, ASourceWithoutAFixInTimeFindsNothing)
{
    ASSERT_TRUE(NmeaFix::placeNowhere(home.filePath("no-fix.nmea")));
    bridge.places().setFixTimeLimitMs(1500);
    EXPECT_EQ(capture(), "");
    EXPECT_TRUE(places().isEmpty());
}

struct EditCase
{
    const char *name;
    bool save; // Done commits the note, Discard rolls it back
    friend void PrintTo(const EditCase &c, std::ostream *os) { *os << c.name; }
};

class DesktopPlacesWhileEditing : public DesktopPlaces, public testing::WithParamInterface<EditCase>
{
};

// The picker is opened from the note editor, whose transaction is open and
// has read (the picker's own list of places). The capture answers at once,
// the editor's next write (the reminder bound to the place) still succeeds,
// and the place is saved whether the note is saved or discarded, right when
// the editor's transaction ends.
TEST_P(DesktopPlacesWhileEditing, TheEditorsTransactionNeitherWaitsNorTakesThePlace)
{
    const auto conn = connection();
    conn->beginTransaction();
    conn->execute("SELECT COUNT(*) FROM Location");
    ASSERT_TRUE(drain());
    ASSERT_TRUE(conn->inTransaction());

    const QString reply = capture();
    const QStringList fields = reply.split(u'^');
    ASSERT_EQ(fields.size(), 2) << reply.toStdString();
    const QString id = fields.at(1);
    EXPECT_TRUE(places().isEmpty()) << "the row waits for the editor's transaction";

    QString reminder;
    conn->execute(
        "INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID, "
        "EventReminderType, EventReminderTitle, SelectedWeekDays) "
        "VALUES ('R-1', 'N-1', ?, 'Reminder', 'Pick up the blanket', ?)",
        { id, fields.at(0) }, nullptr, [&](const SqliteResult &) { reminder = "saved"; },
        [&](const SqliteError &e) { reminder = e.message; });
    ASSERT_TRUE(drain());
    EXPECT_EQ(reminder, "saved");

    // A second capture meanwhile finds the place it registered.
    EXPECT_EQ(capture(), "LOCATION_ALREADY_REGISTERED^52.52, 13.405^" + id);

    if (GetParam().save)
        conn->commitTransaction();
    else
        conn->rollbackTransaction();
    int seenAfterTheEnd = -1;
    conn->execute("SELECT COUNT(*) AS n FROM Location WHERE ULocationID = ?", { id }, nullptr,
        [&](const SqliteResult &r) { seenAfterTheEnd = r.rows.value(0).value("n").toInt(); });
    ASSERT_TRUE(drain());
    EXPECT_EQ(seenAfterTheEnd, 1);
    const QList<QVariantMap> rows = places();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()["ULocationID"].toString(), id);
    EXPECT_EQ(mainSql("SELECT * FROM EventReminder WHERE UContextID = ?", { id }).rows.size(),
        GetParam().save ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, DesktopPlacesWhileEditing,
    testing::Values(EditCase { "NoteSaved", true }, EditCase { "NoteDiscarded", false }),
    [](const auto &row) { return std::string(row.param.name); });

// The app ends while a note is still being edited: its transaction is rolled
// back, the place is still saved.
TEST_F(DesktopPlaces, APlaceWaitingForTheEditorIsSavedWhenTheAppEnds)
{
    connection()->beginTransaction();
    connection()->execute("SELECT COUNT(*) FROM Location");
    ASSERT_TRUE(drain());
    const QString reply = capture();
    ASSERT_EQ(reply.count(u'^'), 1) << reply.toStdString();
    ASSERT_TRUE(places().isEmpty());
    DatabaseConnectionManager::getInstance()->shutdown();
    const QList<QVariantMap> rows = places();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()["ULocationID"].toString(), reply.section(u'^', 1));
}

TEST(DesktopPlaceService, NamesASpotByItsCoordinatesInTheShortestForm)
{
    const struct
    {
        GeoPosition at;
        const char *name;
    } cases[] = {
        { { 52.519999999999996, 13.405 }, "52.52, 13.405" },
        { { -33.8567844, 151.213108 }, "-33.85678, 151.21311" },
        { { 40.0, -74.0 }, "40, -74" },
        { { -0.000001, 0.000004 }, "0, 0" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(DesktopPlaceService::nameOf(c.at), c.name);
}

TEST(DesktopPlaceService, MeasuresAlongTheEarth)
{
    // A tenth of a degree of latitude, and of longitude at 60 degrees.
    EXPECT_NEAR(DesktopPlaceService::distanceMetres({ 10, 20 }, { 10.1, 20 }), 11119.5, 1);
    EXPECT_NEAR(DesktopPlaceService::distanceMetres({ 60, 20 }, { 60, 20.1 }), 5559.7, 1);
    EXPECT_NEAR(DesktopPlaceService::distanceMetres({ kLat, kLng }, { kLat + 100 * kMetre, kLng }),
        100, 0.01);
}

} // namespace
