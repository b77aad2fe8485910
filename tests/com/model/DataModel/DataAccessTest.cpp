#include "com/model/DataModel/DataAccess.h"

#include "clock/Clock.h"
#include "com/events/AppModelEvent.h"
#include "support/MainDbFixture.h"

#include <QRegularExpression>

namespace {

using namespace DataAccess;

class DataAccessTest : public MainDbFixture
{
};

TEST_F(DataAccessTest, RecordIdIsDeviceIdFollowedByA36CharacterUniqueId)
{
    AppModel::getInstance().deviceMACAddress = QStringLiteral("A1:B2:C3:D4:E5:F6");
    const QString a = newRecordId();
    const QString b = newRecordId();
    ASSERT_TRUE(a.startsWith(QStringLiteral("A1:B2:C3:D4:E5:F6")));
    const QString uid = a.mid(17);
    EXPECT_TRUE(QRegularExpression(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(uid)
                    .hasMatch())
        << uid.toStdString();
    EXPECT_NE(a, b);
}

TEST_F(DataAccessTest, StampIsTheUtcWallClockOfNowWhateverTheZone)
{
    ScopedClock clock(
        QDateTime::fromString("2024-05-01T00:30:00+09:00", Qt::ISODate), "Asia/Tokyo");
    exec("CREATE TABLE t (v DATETIME)");
    exec("INSERT INTO t VALUES (?)", { stampNow() });
    EXPECT_EQ(scalar("SELECT v FROM t").toString(), "2024-04-30 15:30:00.000");
}

struct StampCase
{
    const char *name;
    const char *zone;
    const char *stored; // UTC
    const char *local; // what the screens get
};

class LocalStamps : public DataAccessTest, public testing::WithParamInterface<StampCase>
{
};

TEST_P(LocalStamps, ReadBackThroughSqliteLocaltimeAsLocalDateTime)
{
    const StampCase &c = GetParam();
    ScopedClock clock(QDateTime::fromString("2024-06-01T12:00:00Z", Qt::ISODate), c.zone);
    exec("CREATE TABLE t (CreatedDateTime DATETIME)");
    exec("INSERT INTO t VALUES (?)", { QString::fromLatin1(c.stored) });
    auto rows = query("SELECT " + localStampSql("CreatedDateTime") + " FROM t");
    toLocalStamps(rows, { "CreatedDateTime" });
    const QDateTime dt = rows.value(0).value("CreatedDateTime").toDateTime();
    ASSERT_TRUE(dt.isValid());
    EXPECT_EQ(dt.toString("yyyy-MM-dd HH:mm:ss"), c.local);
    EXPECT_EQ(dt.toUTC().toString("yyyy-MM-dd HH:mm:ss"), QString::fromLatin1(c.stored).left(19));
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalStamps,
    testing::Values(StampCase { "TokyoPastMidnight", "Asia/Tokyo", "2024-04-30 15:30:00.000",
                        "2024-05-01 00:30:00" },
        StampCase { "NewYorkBeforeMidnight", "America/New_York", "2024-03-01 02:00:00.000",
            "2024-02-29 21:00:00" },
        StampCase {
            "BerlinSummerTime", "Europe/Berlin", "2024-03-31 01:30:00.000", "2024-03-31 03:30:00" },
        StampCase { "BerlinWinterTime", "Europe/Berlin", "2024-03-31 00:30:00.000",
            "2024-03-31 01:30:00" }),
    [](const auto &row) { return std::string(row.param.name); });

struct StampTextCase
{
    const char *name;
    const char *text;
    const char *read; // "yyyy-MM-dd HH:mm:ss.zzz", or "" when unreadable
};

class StampTexts : public testing::TestWithParam<StampTextCase>
{
};

TEST_P(StampTexts, ReadOrRejectedWhole)
{
    const StampTextCase &c = GetParam();
    const QDateTime dt = fromUtcText(QString::fromLatin1(c.text));
    EXPECT_EQ(dt.isValid() ? dt.toString("yyyy-MM-dd HH:mm:ss.zzz") : QString(), c.read);
    if (dt.isValid()) {
        EXPECT_EQ(dt.timeSpec(), Qt::UTC);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, StampTexts,
    testing::Values(StampTextCase { "Seconds", "2024-02-29 23:59:59", "2024-02-29 23:59:59.000" },
        StampTextCase { "Milliseconds", "2024-02-29 23:59:59.123", "2024-02-29 23:59:59.123" },
        StampTextCase { "TForm", "2024-02-29T00:00:01.5", "2024-02-29 00:00:01.000" },
        StampTextCase { "Padded", "  2024-01-31 08:07:06  ", "2024-01-31 08:07:06.000" },
        StampTextCase { "TooShort", "2024-01-31 08:07", "" },
        StampTextCase { "HourOutOfRange", "2024-01-31 24:00:00", "" },
        StampTextCase { "SecondOutOfRange", "2024-01-31 23:59:60", "" },
        StampTextCase { "NoLeapDay", "2023-02-29 12:00:00", "" },
        StampTextCase { "LetterInTime", "2024-01-31 0a:00:00", "" },
        StampTextCase { "OtherSeparator", "2024-01-31 08.07.06", "" }),
    [](const auto &row) { return std::string(row.param.name); });

TEST(MonthWindow, CoversFirstToLastDayOfTheMonth)
{
    struct Case
    {
        const char *text, *first, *next;
    } cases[] = {
        { "2024-02", "2024-02-01", "2024-03-01" }, // leap February: the 29th is inside
        { "2023-02", "2023-02-01", "2023-03-01" },
        { "2024-04", "2024-04-01", "2024-05-01" },
        { "2024-12", "2024-12-01", "2025-01-01" },
    };
    for (const auto &c : cases) {
        const auto w = MonthWindow::fromText(c.text);
        EXPECT_EQ(w.firstText(), c.first) << c.text;
        EXPECT_EQ(w.nextText(), c.next) << c.text;
    }
    EXPECT_FALSE(MonthWindow::fromText("2024-13").isValid());
    EXPECT_FALSE(MonthWindow::fromText("24-1").isValid());
    EXPECT_FALSE(MonthWindow::fromText("").isValid());
}

TEST(PageSize, ByListingAndDensityClass)
{
    struct Case
    {
        PageKind kind;
        int usual, largest;
    } cases[] = {
        { PageKind::Notes, 8, 15 },
        { PageKind::NotebookNotes, 6, 6 },
        { PageKind::Attachments, 10, 15 },
        { PageKind::Clues, 10, 15 },
        { PageKind::EventsReminders, 8, 15 },
        { PageKind::Todos, 10, 15 },
        { PageKind::LocationItems, 8, 15 },
    };
    for (const auto &c : cases) {
        for (const char *res : { "LOW", "MEDIUM", "HIGH", "VERY_HIGH" })
            EXPECT_EQ(pageSize(c.kind, res), c.usual) << int(c.kind) << res;
        EXPECT_EQ(pageSize(c.kind, "VERY_VERY_HIGH"), c.largest) << int(c.kind);
    }
}

class DeleteForms : public DataAccessTest
{
protected:
    void SetUp() override
    {
        DataAccessTest::SetUp();
        exec("CREATE TABLE T (UID TEXT, Grp TEXT, LastModifiedDateTime DATETIME, isSynced INTEGER, "
             "isDeleted INTEGER)");
        exec("INSERT INTO T VALUES ('a','g','x',0,0), ('b','g','x',1,0), ('c','g','x',2,0), "
             "('d','h','x',1,0)");
    }
    QStringList state()
    {
        QStringList out;
        for (const auto &r :
            query("SELECT UID, isSynced, isDeleted, LastModifiedDateTime FROM T ORDER BY UID"))
            out << QStringLiteral("%1:%2%3%4")
                       .arg(r["UID"].toString(), r["isSynced"].toString(),
                           r["isDeleted"].toString(), r["LastModifiedDateTime"].toString());
        return out;
    }
};

TEST_F(DeleteForms, CallerFlagRemovesUnsyncedAndMarksSyncedWithoutTouchingTheStamp)
{
    callerFlagDelete("T", "UID", "a", 0, {}, toaster("X..."));
    callerFlagDelete("T", "UID", "b", 1, {}, toaster("X..."));
    ASSERT_TRUE(drain());
    EXPECT_EQ(state(), QStringList({ "b:01x", "c:20x", "d:10x" }));
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(DeleteForms, PairRemovesUnsyncedRowsThenMarksSyncedOnes)
{
    bool done = false;
    deletePair(
        "T", "Grp = ?", { "g" }, [&](const SqliteResult &) { done = true; }, toaster("X..."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kWaitMs));
    // Reversed, the update would have cleared isSynced and the delete then
    // removed b and c as well.
    EXPECT_EQ(state(), QStringList({ "b:01x", "c:01x", "d:10x" }));
}

TEST_F(DeleteForms, FailureToastsTheClassPrefixFollowedByTheErrorText)
{
    callerFlagDelete("Missing", "UID", "a", 0, {}, toaster("NotebookDAO Error..."));
    ASSERT_TRUE(drain());
    EXPECT_EQ(toasts(), QStringList({ "NotebookDAO Error...no such table: Missing" }));
}

// A listing of a small table of its own, so the chain is seen apart from any DAO.
class MonthPagingTest : public DataAccessTest
{
protected:
    void SetUp() override
    {
        DataAccessTest::SetUp();
        exec("CREATE TABLE T (UID TEXT, CreatedDateTime DATETIME, isDeleted INTEGER DEFAULT 0)");
    }
    void add(const QString &id, const QString &stamp, int deleted = 0)
    {
        exec("INSERT INTO T VALUES (?, ?, ?)", { id, stamp, deleted });
    }
    static MonthPaging::Listing listing(const QString &table = "T")
    {
        MonthPaging::Listing l;
        l.mode = "GET_T";
        l.toastPrefix = "T Error...";
        l.selContextID = "ctx";
        l.months = { "SELECT DISTINCT strftime('%m', CreatedDateTime) AS Month, strftime('%Y', "
                     "CreatedDateTime) AS "
                     "Year FROM "
                + table + " WHERE isDeleted = 0 ORDER BY Year DESC, Month DESC",
            {} };
        l.page = [table](const MonthWindow &w, int offset) {
            return Statement { "SELECT UID, " + localStampSql("CreatedDateTime")
                    + ", (SELECT COUNT(*) FROM " + table
                    + " c WHERE c.isDeleted = 0 AND c.CreatedDateTime >= ?1 AND c.CreatedDateTime "
                      "< ?2) AS Count "
                      "FROM "
                    + table
                    + " t WHERE t.isDeleted = 0 AND t.CreatedDateTime >= ?1 AND t.CreatedDateTime "
                      "< ?2 "
                      "ORDER BY t.CreatedDateTime DESC LIMIT ?3 OFFSET ?4",
                { w.firstText(), w.nextText(), 2, offset } };
        };
        return l;
    }
    static QStringList ids(const QVariantList &rows)
    {
        QStringList out;
        for (const QVariant &r : rows)
            out << r.toMap().value("UID").toString();
        return out;
    }
};

TEST_F(MonthPagingTest, OneAnswerWithMonthsNewestFirstEachWithItsFirstPage)
{
    add("jan", "2024-01-31 23:59:59.999");
    add("feb29", "2024-02-29 23:59:59.999");
    add("feb1", "2024-02-01 00:00:00.000");
    add("feb2", "2024-02-02 00:00:00.000");
    add("mar1", "2024-03-01 00:00:00.000");
    add("gone", "2024-04-10 00:00:00.000", 1);
    AppModel::getInstance().Moredata = { QVariantMap() };
    MonthPaging::requestMonths(listing());
    EXPECT_TRUE(AppModel::getInstance().Moredata.isEmpty());
    const auto answer = waitFor("GET_T");
    ASSERT_TRUE(answer);
    ASSERT_TRUE(drain());
    EXPECT_EQ(answersFor("GET_T").size(), 1);
    EXPECT_EQ(answer->type, "Tovra_Event");
    EXPECT_EQ(answer->data.Action, "");
    EXPECT_EQ(answer->data.selContextID, "ctx");
    const QVariantList months = answer->data.resultArr;
    ASSERT_EQ(months.size(), 3);
    QStringList keys;
    for (const QVariant &m : months)
        keys << m.toMap()["Year"].toString() + "-" + m.toMap()["Month"].toString();
    EXPECT_EQ(keys, QStringList({ "2024-03", "2024-02", "2024-01" }));
    const QVariantList feb = months[1].toMap()["Data"].toList();
    EXPECT_EQ(ids(feb), QStringList({ "feb29", "feb2" }));
    EXPECT_EQ(feb[0].toMap()["Count"].toInt(), 3);
    EXPECT_EQ(feb[0].toMap()["CreatedDateTime"].typeId(), QMetaType::QDateTime);
}

TEST_F(MonthPagingTest, NoRowsAnswersAnEmptyMonthList)
{
    MonthPaging::requestMonths(listing());
    const auto answer = waitFor("GET_T");
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->data.resultArr.isEmpty());
}

TEST_F(MonthPagingTest, FailedMonthsStatementToastsAndNeverAnswers)
{
    MonthPaging::requestMonths(listing("Missing"));
    ASSERT_TRUE(drain());
    EXPECT_TRUE(answersFor("GET_T").isEmpty());
    EXPECT_EQ(toasts(), QStringList({ "T Error...no such table: Missing" }));
}

class LoadMore : public MonthPagingTest
{
protected:
    QObject owner;
    int raised = 0;
    void SetUp() override
    {
        MonthPagingTest::SetUp();
        for (int day = 1; day <= 3; ++day)
            add(QString("d%1").arg(day), QString("2024-02-0%1 10:00:00.000").arg(day));
        AppModel::getInstance().addEventListener(
            AppModelEvent::LOAD_MORE, &owner, [this](const AppModelEvent &) { ++raised; });
        AppModel::getInstance().loadingData = true;
    }
};

TEST_F(LoadMore, PageGoesToMoredataWithLoadMoreThenTheFlagClears)
{
    MonthPaging::requestPage(listing(), "2024-02", 2);
    ASSERT_TRUE(QTest::qWaitFor([] { return !AppModel::getInstance().loadingData; }, kWaitMs));
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(ids(AppModel::getInstance().Moredata), QStringList({ "d1" }));
}

TEST_F(LoadMore, OffsetAtOrBeyondCountRaisesNothingAndClearsTheFlag)
{
    MonthPaging::requestPage(listing(), "2024-02", 3);
    ASSERT_TRUE(drain());
    EXPECT_EQ(raised, 0);
    EXPECT_FALSE(AppModel::getInstance().loadingData);
}

TEST_F(LoadMore, FailedPageToastsAndClearsTheFlagSoPagingGoesOn)
{
    MonthPaging::requestPage(listing("Missing"), "2024-02", 2);
    ASSERT_TRUE(drain());
    EXPECT_EQ(toasts(), QStringList({ "T Error...no such table: Missing" }));
    EXPECT_EQ(raised, 0);
    EXPECT_FALSE(AppModel::getInstance().loadingData);
    // The next ask works.
    AppModel::getInstance().loadingData = true;
    MonthPaging::requestPage(listing(), "2024-02", 2);
    ASSERT_TRUE(QTest::qWaitFor([] { return !AppModel::getInstance().loadingData; }, kWaitMs));
    EXPECT_EQ(raised, 1);
}

} // namespace
