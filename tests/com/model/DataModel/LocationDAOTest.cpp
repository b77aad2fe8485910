/*
 * Runs LocationDAO against the fixture's database and checks both the rows it writes and the
 * answers it sends. Results arrive as answers, so a test waits for a named one with waitFor, or
 * calls drain() before it reads tables or asserts that nothing was sent. Creating and renaming a
 * place answer with the place list, or with LOCATION_CHANGED when a CreateNoteView screen has been
 * pushed. The clock is fixed so that written stamps can be compared as exact text.
 */
#include "com/model/DataModel/LocationDAO.h"

#include "clock/Clock.h"
#include "com/events/AppModelEvent.h"
#include "support/MainDbFixture.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

namespace {

const QDateTime kNow = QDateTime::fromString("2025-06-15T10:20:30.456Z", Qt::ISODate);
// The stored form of kNow is UTC. The fixture's zone is Berlin, where the same moment is 12:20:30,
// so a stamp written in local time would not match.
const QString kNowText = "2025-06-15 10:20:30.456";

class LocationDAOTest : public MainDbFixture
{
protected:
    ScopedClock clock { kNow, "Europe/Berlin" };

    void addPlace(const QString &id, const QString &name, int isSynced, const QString &created)
    {
        exec("INSERT INTO Location (ULocationID, UserID, LocationName, CreatedDateTime, "
             "LastModifiedDateTime, "
             "isSynced, isDeleted) VALUES (?, 1, ?, ?, ?, ?, 0)",
            { id, name, created, created, isSynced });
    }
    // An item belongs to a place through UContextID, and its id doubles as its title. Separate
    // created and modified stamps let a test tell grouping by month from sorting by change.
    void addItem(const QString &id, const QString &place, const QString &created,
        const QString &modified, int isDeleted = 0)
    {
        exec("INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID, EventReminderType, "
             "EventReminderTitle, CreatedDateTime, LastModifiedDateTime, isDeleted) VALUES (?, '', "
             "?, 'Reminder', "
             "?, ?, ?, ?)",
            { id, place, id, created, modified, isDeleted });
    }
    // A missing answer has already failed the expectation when the empty list is returned, so a
    // test that expects no rows cannot pass by timing out.
    QVariantList placeList()
    {
        const auto a = waitFor("GET_ALL_LOCATION");
        EXPECT_TRUE(a.has_value());
        if (!a)
            return {};
        EXPECT_EQ(a->type, "DATE_SELECTED");
        return a->data.resultArr;
    }
    std::optional<Answer> months(const QString &place)
    {
        LocationDAO().getMonths(place);
        return waitFor("GET_ALL_NOTES_OF_LOCATION");
    }
};

TEST_F(LocationDAOTest, CreateWritesEveryColumnThenAnswersThePlaceList)
{
    AppModel::getInstance().deviceMACAddress = "DEV";
    addPlace("old", "Office", 1, "2025-01-01 00:00:00.000");
    LocationDAO().createLocation("Home");
    const QVariantList list = placeList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].toMap()["LocationName"].toString(), "Office");
    EXPECT_EQ(list[1].toMap()["LocationName"].toString(), "Home");
    EXPECT_EQ(list[1].toMap()["LocationCount"].toInt(), 2);
    // The answered date-time has no milliseconds: 10:20:30.456 less 456 ms is 10:20:30.000. The
    // column itself keeps them, as the check against kNowText below shows.
    EXPECT_EQ(list[1].toMap()["CreatedDateTime"].toDateTime(), kNow.addMSecs(-456));

    const auto row = query("SELECT * FROM Location WHERE LocationName = 'Home'").value(0);
    EXPECT_TRUE(row["ULocationID"].toString().startsWith("DEV"));
    EXPECT_EQ(row["ULocationID"].toString().size(), 3 + 36);
    EXPECT_EQ(row["UserID"].toInt(), 1);
    // Compared as text because a null column reads as an empty string, while toInt() would turn
    // null into 0 and hide a column the insert left out.
    for (const char *c : { "DegLat", "DegLng", "RadLat", "RadLng", "SinRadLat", "SinRadLng",
             "CosRadLat", "CosRadLng", "isSynced", "isDeleted" })
        EXPECT_EQ(row[c].toString(), "0") << c;
    EXPECT_EQ(row["CreatedDateTime"].toString(), kNowText);
    EXPECT_EQ(row["LastModifiedDateTime"].toString(), kNowText);
}

TEST_F(LocationDAOTest, CreateFromTheNoteEditorSendsLocationChangedAndNoList)
{
    Stage stage;
    stage.screens()->pushScreen([] { return new Screen("CreateNoteView"); });
    LocationDAO().createLocation("Gym");
    const auto changed = waitFor("", "LOCATION_CHANGED");
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->type, "Tovra_Event");
    EXPECT_EQ(changed->data.selContextName, "Gym");
    EXPECT_EQ(changed->data.selContextID,
        scalar("SELECT ULocationID FROM Location WHERE LocationName = 'Gym'").toString());
    // An absent answer proves nothing until the pending work is done, hence drain() before the
    // check.
    ASSERT_TRUE(drain());
    EXPECT_TRUE(answersFor("GET_ALL_LOCATION").isEmpty());
}

TEST_F(LocationDAOTest, RenameOfASyncedPlaceClearsTheFlagAndKeepsTheCreationStamp)
{
    // Stored as synced so that the 0 expected below can only come from the rename.
    addPlace("P", "Old", 1, "2025-01-01 00:00:00.000");
    Stage stage;
    stage.screens()->pushScreen([] { return new Screen("CreateNoteView"); });
    LocationDAO().updateLocation("New", "P");
    const auto changed = waitFor("", "LOCATION_CHANGED");
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->data.selContextID, "P");
    EXPECT_EQ(changed->data.selContextName, "New");
    const auto row = query("SELECT * FROM Location WHERE ULocationID = 'P'").value(0);
    EXPECT_EQ(row["LocationName"].toString(), "New");
    EXPECT_EQ(row["isSynced"].toInt(), 0);
    EXPECT_EQ(row["LastModifiedDateTime"].toString(), kNowText);
    EXPECT_EQ(row["CreatedDateTime"].toString(), "2025-01-01 00:00:00.000");
}

TEST_F(LocationDAOTest, RenameElsewhereAnswersThePlaceList)
{
    addPlace("P", "Old", 0, "2025-01-01 00:00:00.000");
    LocationDAO().updateLocation("New", "P");
    EXPECT_EQ(placeList().value(0).toMap()["LocationName"].toString(), "New");
}

struct DeleteCase
{
    const char *name;
    int isSynced;
    int rowsLeft;
};

class LocationDeletion : public LocationDAOTest, public testing::WithParamInterface<DeleteCase>
{
};

// A synced place stays as a row with isDeleted 1 and isSynced 0, its stamp untouched; a never
// synced one goes, which holds only while no Dropbox account is linked. The reminder r1 keeps
// pointing at P in both cases.
TEST_P(LocationDeletion, FollowsTheSyncFlagAndLeavesItsItemsAlone)
{
    addPlace("P", "Park", GetParam().isSynced, "2025-01-01 00:00:00.000");
    addItem("r1", "P", "2025-05-01 10:00:00.000", "2025-05-01 10:00:00.000");
    LocationDAO().deleteLocation("P");
    ASSERT_TRUE(drain());
    const auto rows = query(
        "SELECT isSynced, isDeleted, LastModifiedDateTime FROM Location WHERE ULocationID = 'P'");
    ASSERT_EQ(rows.size(), GetParam().rowsLeft);
    if (!rows.isEmpty()) {
        EXPECT_EQ(rows[0]["isSynced"].toInt(), 0);
        EXPECT_EQ(rows[0]["isDeleted"].toInt(), 1);
        EXPECT_EQ(rows[0]["LastModifiedDateTime"].toString(), "2025-01-01 00:00:00.000");
    }
    EXPECT_EQ(
        scalar("SELECT UContextID FROM EventReminder WHERE UEventReminderID = 'r1'").toString(),
        "P");
    // Has to come before getAllLocation(), whose own answer would fill the list.
    EXPECT_TRUE(answers.isEmpty()) << "a deletion answers nothing";
    LocationDAO().getAllLocation();
    EXPECT_TRUE(placeList().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(SyncStates, LocationDeletion,
    testing::Values(DeleteCase { "NeverSynced", 0, 0 }, DeleteCase { "Synced", 1, 1 }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(LocationDAOTest, NoPlaceAnswersNoRows)
{
    LocationDAO().getAllLocation();
    EXPECT_TRUE(placeList().isEmpty());
}

TEST_F(LocationDAOTest, PlaceWithoutItemsAnswersAnEmptyMonthList)
{
    addPlace("P", "Park", 0, "2025-01-01 00:00:00.000");
    const auto a = months("P");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->data.selContextID, "P");
    EXPECT_TRUE(a->data.resultArr.isEmpty());
}

struct DensityCase
{
    const char *name;
    const char *deviceRes;
    int firstPage;
};

class LocationPages : public LocationDAOTest, public testing::WithParamInterface<DensityCase>
{
};

TEST_P(LocationPages, FirstPageByDensityNewestModifiedFirstWithCounts)
{
    AppModel::getInstance().deviceRes = GetParam().deviceRes;
    addPlace("P", "Park", 0, "2025-01-01 00:00:00.000");
    // The two stamps run in opposite directions: r01 is created on 1 May and modified on 20 June,
    // r20 on 20 May and 1 June. Finding r01 in front therefore proves the sort by modification.
    for (int i = 1; i <= 20; ++i)
        addItem(QString("r%1").arg(i, 2, 10, QChar('0')), "P",
            QString("2025-05-%1 10:00:00.000").arg(i, 2, 10, QChar('0')),
            QString("2025-06-%1 10:00:00.000").arg(21 - i, 2, 10, QChar('0')));
    // This stamp is already 1 May 01:59 in Berlin, so a separate April group shows that months are
    // cut from the UTC text. The next two must not count: one belongs to another place, the other
    // is deleted although it has the latest change.
    addItem("april", "P", "2025-04-30 23:59:59.999", "2025-04-30 23:59:59.999");
    addItem("elsewhere", "Q", "2025-05-10 10:00:00.000", "2025-05-10 10:00:00.000");
    addItem("deleted", "P", "2025-05-10 10:00:00.000", "2025-07-10 10:00:00.000", 1);
    const auto a = months("P");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->data.resultArr.size(), 2);
    const QVariantMap may = a->data.resultArr[0].toMap();
    EXPECT_EQ(may["Year"].toString() + "-" + may["Month"].toString(), "2025-05");
    const QVariantList rows = may["Data"].toList();
    ASSERT_EQ(rows.size(), GetParam().firstPage);
    EXPECT_EQ(rows[0].toMap()["UEventReminderID"].toString(), "r01")
        << "latest LastModifiedDateTime first";
    // Count covers the month beyond the page, the 20 items of May; EventReminderCount covers the
    // place, those 20 plus the one of April.
    EXPECT_EQ(rows[0].toMap()["Count"].toInt(), 20);
    EXPECT_EQ(rows[0].toMap()["EventReminderCount"].toInt(), 21);
    // Stored UTC stamps, as UTC date-times.
    EXPECT_EQ(rows[0].toMap()["CreatedDateTime"].toDateTime(),
        QDateTime::fromString("2025-05-01T10:00:00Z", Qt::ISODate));
    // QDateTime equality compares moments, so the UTC spec needs a check of its own.
    EXPECT_EQ(rows[0].toMap()["CreatedDateTime"].toDateTime().timeSpec(), Qt::UTC);
}

INSTANTIATE_TEST_SUITE_P(Density, LocationPages,
    testing::Values(
        DensityCase { "High", "HIGH", 8 }, DensityCase { "VeryVeryHigh", "VERY_VERY_HIGH", 15 }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(LocationDAOTest, LoadMorePageOfAPlace)
{
    addPlace("P", "Park", 0, "2025-01-01 00:00:00.000");
    for (int i = 1; i <= 10; ++i)
        addItem(QString("r%1").arg(i), "P", "2025-05-01 10:00:00.000",
            QString("2025-05-01 10:%1:00.000").arg(i, 2, 10, QChar('0')));
    QObject owner;
    int raised = 0;
    AppModel::getInstance().addEventListener(
        AppModelEvent::LOAD_MORE, &owner, [&](const AppModelEvent &) { ++raised; });
    // Set by hand because the wait below ends when this flag is cleared; left false, the wait
    // would end at once.
    AppModel::getInstance().loadingData = true;
    // By latest change the items run from r10 down to r1, so skipping 8 leaves r2 and r1, with r1
    // last.
    LocationDAO().getEvtRemOfLocation("P", "2025-05", 8);
    ASSERT_TRUE(QTest::qWaitFor([] { return !AppModel::getInstance().loadingData; }, kWaitMs));
    EXPECT_EQ(raised, 1);
    ASSERT_EQ(AppModel::getInstance().Moredata.size(), 2);
    EXPECT_EQ(AppModel::getInstance().Moredata[1].toMap()["UEventReminderID"].toString(), "r1");
}

TEST_F(LocationDAOTest, FailedInsertToastsAndSendsNothing)
{
    breakTable("Location");
    LocationDAO().createLocation("Home");
    ASSERT_TRUE(drain());
    // SQLite's message for the lost table, after the DAO's own prefix, is the whole toast, and
    // neither form of answer may follow it.
    EXPECT_EQ(toasts(), QStringList({ "LocationDAO Error...no such table: Location" }));
    EXPECT_TRUE(answers.isEmpty());
}

} // namespace
