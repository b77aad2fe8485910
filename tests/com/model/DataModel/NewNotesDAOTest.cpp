#include "com/model/DataModel/NewNotesDAO.h"

#include "clock/Clock.h"
#include "com/events/AppModelEvent.h"
#include "support/MainDbFixture.h"

#include <algorithm>

namespace {

using namespace DataAccess;

class NewNotesDAOTest : public MainDbFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because the statement below needs the Notes table and its sample
        // rows in place.
        MainDbFixture::SetUp();
        // The sample notes would add their own month to every list.
        exec("UPDATE Notes SET isDeleted = 1");
    }

    QVariantList monthList()
    {
        // The DAO is a temporary and is gone when this statement ends, so the answer has to arrive
        // without it. Without an answer the check below fails and the caller gets an empty list;
        // tests that index the result must therefore assert its size first.
        NewNotesDAO().getMonths();
        const auto a = waitFor("GET_ALL_NOTES");
        EXPECT_TRUE(a.has_value());
        return a ? a->data.resultArr : QVariantList();
    }

    static QStringList ids(const QVariantList &rows) { return column(rows, "UNoteID"); }

    // A further page of June 2025, counted from its start or read on from
    // the last row held.
    QVariantList pageRows(int offset, const QVariantMap &lastHeld = {})
    {
        AppModel::getInstance().Moredata.clear();
        AppModel::getInstance().loadingData = true;
        NewNotesDAO().getAllNotes("2025-06", offset, lastHeld);
        EXPECT_TRUE(QTest::qWaitFor([] { return !AppModel::getInstance().loadingData; }, kWaitMs));
        return AppModel::getInstance().Moredata;
    }
    QStringList page(int offset, const QVariantMap &lastHeld = {})
    {
        return ids(pageRows(offset, lastHeld));
    }
    static QVariantMap held(const QString &id) { return { { "UNoteID", id } }; }
};

TEST_F(NewNotesDAOTest, NoLiveNotesAnswersAnEmptyMonthList)
{
    EXPECT_TRUE(monthList().isEmpty());
}

TEST_F(NewNotesDAOTest, OneAnswerPerChainWithMonthsNewestFirstAndEachFirstPage)
{
    addNote("jan", "2025-01-10 10:00:00.000");
    addNote("mar1", "2025-03-02 10:00:00.000");
    addNote("mar2", "2025-03-20 10:00:00.000");
    addNote("dec", "2024-12-31 10:00:00.000");
    addNote("gone", "2025-02-10 10:00:00.000", "1", 1, 1);
    const QVariantList months = monthList();
    // Pending work is run to its end before the answers are counted; otherwise a second answer
    // that came late would go unnoticed.
    ASSERT_TRUE(drain());
    EXPECT_EQ(answersFor("GET_ALL_NOTES").size(), 1);
    ASSERT_EQ(months.size(), 3);
    EXPECT_EQ(key(months[0]), "2025-03");
    EXPECT_EQ(key(months[1]), "2025-01");
    EXPECT_EQ(key(months[2]), "2024-12");
    EXPECT_EQ(ids(data(months[0])), QStringList({ "mar2", "mar1" }));
    // Count covers the live notes of the row's own month, here two in March. NotesCount covers all
    // live notes whatever their month: five were added, one is deleted, so the December row shows
    // 4.
    EXPECT_EQ(data(months[0])[0].toMap()["Count"].toInt(), 2);
    EXPECT_EQ(data(months[2])[0].toMap()["NotesCount"].toInt(), 4);
}

TEST_F(NewNotesDAOTest, TheLiveNotesCountCountsExactlyTheNotesWhoseFlagIsZero)
{
    // Whatever else a flag holds, from an old import or a bad sync, the
    // note is not live.
    const QVariant flags[] = { 0, 0, 0.0, 1, 2, -1, 0.5, QVariant(), QStringLiteral("x"),
        QStringLiteral("0"), QByteArray("\0", 1) };
    int n = 0;
    for (const QVariant &flag : flags)
        exec("INSERT INTO Notes (UNoteID, isDeleted) VALUES (?, ?)",
            { QStringLiteral("F%1").arg(++n), flag });
    const QVariant expected = scalar("SELECT COUNT(*) FROM Notes WHERE isDeleted = 0");
    EXPECT_EQ(expected.toInt(), 4); // the seed's notes were marked deleted
    EXPECT_EQ(scalar("SELECT " + NewNotesDAO::liveNotesCount()), expected);
}

TEST_F(NewNotesDAOTest, SummaryRowCarriesEveryComputedColumn)
{
    ScopedClock clock(QDateTime::fromString("2025-06-30T12:00:00Z", Qt::ISODate), "UTC");
    addNote("N", "2025-06-10 08:00:00.000", "2");
    addNote("M", "2025-06-09 08:00:00.000", "NoSuchBook");
    // The character é takes two bytes in UTF-8, so the expected 59 characters prove that the text
    // is cut by characters and not by bytes.
    const QString quick = QString(100, QChar(u'é'));
    // The newest live picture or video gives PicName: p2 at 12:00 is deleted, so the video of
    // 10:00 wins over the picture of 09:00. PicCount still counts pictures alone and stays 1. In
    // the same way QNoteText comes from q2 at 09:30, not from q1 at 08:30.
    addAttachment("p1", "N", "PICTURE", "", "pic1.jpg", "2025-06-10 09:00:00.000");
    addAttachment("p2", "N", "PICTURE", "", "deleted.jpg", "2025-06-10 12:00:00.000", 1);
    addAttachment("v1", "N", "VIDEO", "", "clip.mp4", "2025-06-10 10:00:00.000");
    addAttachment("q1", "N", "QuickNote", "older", "", "2025-06-10 08:30:00.000");
    addAttachment("q2", "N", "QuickNote", quick, "", "2025-06-10 09:30:00.000");
    addAttachment("a1", "N", "VOICE", "", "a.wav", "2025-06-10 09:00:00.000");
    addAttachment("f1", "N", "FILE", "", "f.pdf", "2025-06-10 09:00:00.000");
    addAttachment("f2", "N", "FILE", "", "g.pdf", "2025-06-10 09:00:00.000");
    for (const char *row : { "('e1','N','Event',0)", "('r1','N','Reminder',0)",
             "('r2','N','Reminder',0)", "('r3','N','Reminder',1)" })
        exec(QString("INSERT INTO EventReminder (UEventReminderID, UNoteID, EventReminderType, "
                     "isDeleted) VALUES ")
            + row);
    exec("INSERT INTO Todo (UTodoID, UNoteID, isDeleted) VALUES ('t1','N',0), ('t2','N',1)");

    const QVariantList months = monthList();
    ASSERT_EQ(months.size(), 1);
    const QVariantList rows = data(months[0]);
    ASSERT_EQ(ids(rows), QStringList({ "N", "M" }));
    const QVariantMap n = rows[0].toMap();
    const std::pair<const char *, QVariant> expected[] = {
        { "NoteTitle", "Title N" },
        { "NotebookName", "Shared Notebook" },
        { "NotebookID", "2" },
        { "NotesCount", 2 },
        { "PicCount", 1 },
        { "PicName", "clip.mp4" },
        { "QNoteCount", 2 },
        { "QNoteText", quick.left(59) },
        { "AudioCount", 1 },
        { "VideoCount", 1 },
        { "FileCount", 2 },
        { "EventCount", 1 },
        { "ReminderCount", 2 },
        { "TodoCount", 1 },
        { "Count", 2 },
        { "isSynced", 0 },
    };
    // Both sides are compared as text, so a number matches whether the database returns it as an
    // int, a long or a string. The column name is printed on failure because the loop hides which
    // entry broke.
    for (const auto &[column, value] : expected)
        EXPECT_EQ(n.value(column).toString(), value.toString()) << column;
    EXPECT_EQ(n["CreatedDateTime"].toDateTime(),
        QDateTime::fromString("2025-06-10T08:00:00Z", Qt::ISODate));

    // Note M names a notebook that has no row. It must still be listed, with blank notebook
    // fields, so a missing notebook may not drop the note.
    const QVariantMap m = rows[1].toMap();
    EXPECT_EQ(m["NotebookName"].toString(), "");
    EXPECT_EQ(m["NotebookID"].toString(), "");
    EXPECT_EQ(m["QNoteCount"].toInt(), 0);
    EXPECT_EQ(m["QNoteText"].toString(), "");
    EXPECT_EQ(m["PicName"].toString(), "");
}

// Months follow the stored UTC stamp; the row shows the local time.
struct WindowCase
{
    // Becomes the end of the test's name, so GoogleTest needs it unique and made of letters and
    // digits.
    const char *name;
    const char *zone;
    const char *stored; // UTC
    const char *month; // where it is listed
    const char *local; // what the row shows
};

class MonthWindows : public NewNotesDAOTest, public testing::WithParamInterface<WindowCase>
{
};

TEST_P(MonthWindows, GroupOnTheStoredUtcStamp)
{
    const WindowCase &c = GetParam();
    // The cases differ in zone while the current time stays the same. Some of their notes date
    // from 2024, so the month must come from the note and not from the clock.
    ScopedClock clock(QDateTime::fromString("2025-12-01T12:00:00Z", Qt::ISODate), c.zone);
    addNote("n", c.stored);
    const QVariantList months = monthList();
    ASSERT_EQ(months.size(), 1);
    EXPECT_EQ(key(months[0]), c.month);
    const QVariantList rows = data(months[0]);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(
        rows[0].toMap()["CreatedDateTime"].toDateTime().toString("yyyy-MM-dd HH:mm"), c.local);
    EXPECT_EQ(rows[0].toMap()["Count"].toInt(), 1);
}

// Each stamp lies within a few hours of a month's edge, where UTC and local time can disagree. For
// New York, 03:00 UTC on 1 December less five hours is 22:00 on 30 November: the note is listed
// under 2025-12 but shows a November date.
INSTANTIATE_TEST_SUITE_P(Edges, MonthWindows,
    testing::Values(
        // 00:30 on 1 May in Tokyo is still April in UTC.
        WindowCase { "TokyoJustAfterMidnightOnTheFirst", "Asia/Tokyo", "2025-04-30 15:30:00.000",
            "2025-04", "2025-05-01 00:30" },
        WindowCase { "LeapDayLastMillisecond", "UTC", "2024-02-29 23:59:59.999", "2024-02",
            "2024-02-29 23:59" },
        WindowCase { "FirstOfMarchAfterLeapDay", "UTC", "2024-03-01 00:00:00.000", "2024-03",
            "2024-03-01 00:00" },
        // Berlin has just moved to summer time (30 March): UTC+2.
        WindowCase { "BerlinSummerTimeMonthEnd", "Europe/Berlin", "2025-03-31 22:30:00.000",
            "2025-03", "2025-04-01 00:30" },
        // Back to winter time on 26 October: UTC+1.
        WindowCase { "BerlinWinterTimeMonthEnd", "Europe/Berlin", "2025-10-31 23:30:00.000",
            "2025-10", "2025-11-01 00:30" },
        WindowCase { "NewYorkEveningOfTheLast", "America/New_York", "2025-12-01 03:00:00.000",
            "2025-12", "2025-11-30 22:00" }),
    [](const auto &row) { return std::string(row.param.name); });

// 27 October 2024 in Berlin: 02:30 comes twice, first in summer time, then
// in winter time. Both notes keep their own instant and offset.
TEST_F(NewNotesDAOTest, RepeatedDstHourReadsBackAsTwoInstants)
{
    ScopedClock clock(QDateTime::fromString("2024-10-27T12:00:00Z", Qt::ISODate), "Europe/Berlin");
    addNote("summer", "2024-10-27 00:30:00.000");
    addNote("winter", "2024-10-27 01:30:00.000");
    const QVariantList months = monthList();
    ASSERT_EQ(months.size(), 1);
    const QVariantList rows = data(months[0]);
    // Both notes show 02:30, so this order can come only from the stored instants, 01:30 UTC
    // before 00:30 UTC, newest first.
    ASSERT_EQ(ids(rows), QStringList({ "winter", "summer" }));
    const QDateTime winter = rows[0].toMap()["CreatedDateTime"].toDateTime();
    const QDateTime summer = rows[1].toMap()["CreatedDateTime"].toDateTime();
    // The offset in the text is what tells the two apart; a comparison of date and time alone
    // would pass for either note.
    EXPECT_EQ(summer.toString(Qt::ISODate), "2024-10-27T02:30:00+02:00");
    EXPECT_EQ(winter.toString(Qt::ISODate), "2024-10-27T02:30:00+01:00");
    EXPECT_EQ(summer.secsTo(winter), 3600);
    EXPECT_EQ(rows[0].toMap()["LastModifiedDateTime"].toDateTime(), winter);
}

// The notes sit on both sides of each edge of February, one millisecond apart, so a bound that is
// off by one step or a month taken as 28 days changes the list or the count.
TEST_F(NewNotesDAOTest, LeapFebruaryPageHoldsItsOwnDaysOnly)
{
    addNote("jan31", "2024-01-31 23:59:59.999");
    addNote("feb1", "2024-02-01 00:00:00.000");
    addNote("feb29", "2024-02-29 23:59:59.999");
    addNote("mar1", "2024-03-01 00:00:00.000");
    const QVariantList months = monthList();
    ASSERT_EQ(months.size(), 3);
    EXPECT_EQ(key(months[1]), "2024-02");
    const QVariantList feb = data(months[1]);
    EXPECT_EQ(ids(feb), QStringList({ "feb29", "feb1" }));
    EXPECT_EQ(feb[0].toMap()["Count"].toInt(), 2);
}

class NotesPaging : public NewNotesDAOTest
{
protected:
    QObject owner;
    int loadMore = 0;
    void SetUp() override
    {
        NewNotesDAOTest::SetUp();
        for (int i = 1; i <= 20; ++i)
            addNote(QString("n%1").arg(i, 2, 10, QChar('0')),
                QString("2025-06-%1 10:00:00.000").arg(i, 2, 10, QChar('0')));
        AppModel::getInstance().addEventListener(
            AppModelEvent::LOAD_MORE, &owner, [this](const AppModelEvent &) { ++loadMore; });
    }
};

TEST_F(NotesPaging, FirstPageOf8ThenLoadMorePagesUntilCount)
{
    const QVariantList months = monthList();
    ASSERT_EQ(months.size(), 1);
    const QVariantList first = data(months[0]);
    ASSERT_EQ(first.size(), 8);
    EXPECT_EQ(first[0].toMap()["Count"].toInt(), 20);
    EXPECT_EQ(ids(first).first(), "n20");

    // The offset counts rows, not pages: of 20 notes, newest first, 16 are skipped and the four
    // oldest remain.
    EXPECT_EQ(page(16), QStringList({ "n04", "n03", "n02", "n01" }));
    EXPECT_EQ(loadMore, 1);
    // Emptied by hand so that rows of the page before cannot be taken for the result of the next
    // read.
    AppModel::getInstance().Moredata.clear();
    EXPECT_TRUE(page(20).isEmpty());
    EXPECT_EQ(loadMore, 1) << "an empty page raises nothing";
}

TEST_F(NotesPaging, LargestDensityClassPagesBy15)
{
    // Set before the months are read, because the first page already depends on it: 15 rows come
    // with the month and 5 are left for offset 15.
    AppModel::getInstance().deviceRes = "VERY_VERY_HIGH";
    const QVariantList months = monthList();
    ASSERT_EQ(months.size(), 1);
    EXPECT_EQ(data(months[0]).size(), 15);
    EXPECT_EQ(page(15).size(), 5);
}

TEST_F(NotesPaging, FailedPageToastsAndClearsTheLoadingFlag)
{
    // The page read needs this table, so it fails. The helper's wait also checks that the loading
    // flag comes down after an error; if it stayed up, the wait would time out and fail the test.
    breakTable("NoteAttachment");
    EXPECT_TRUE(page(8).isEmpty());
    EXPECT_EQ(loadMore, 0);
    EXPECT_EQ(toasts(), QStringList({ "Notes DAO Error...no such table: NoteAttachment" }));
}

// A page read on from the last row held brings what the page counted from
// the month's start brings.
TEST_F(NotesPaging, APageReadOnFromTheLastRowHeldIsThePageCountedToIt)
{
    EXPECT_EQ(page(8, held("n13")), page(8));
    EXPECT_EQ(page(8, held("n13")),
        QStringList({ "n12", "n11", "n10", "n09", "n08", "n07", "n06", "n05" }));
    EXPECT_EQ(page(16, held("n05")), QStringList({ "n04", "n03", "n02", "n01" }));
    EXPECT_TRUE(page(20, held("n01")).isEmpty());
    EXPECT_EQ(loadMore, 4) << "the empty page raises nothing";
}

// Read on from a row of the month list (its counts with it) or from a row
// holding its id alone, a page brings every column, counts too, as the page
// counted by offset does.
TEST_F(NotesPaging, APageReadOnBringsEveryColumnOfThePageCountedToIt)
{
    const QVariantList first = data(monthList().value(0));
    ASSERT_EQ(first.size(), 8);
    const QVariantList counted = pageRows(8);
    ASSERT_EQ(counted.size(), 8);
    EXPECT_EQ(counted[0].toMap()["Count"].toInt(), 20);
    EXPECT_EQ(counted[0].toMap()["NotesCount"].toInt(), 20);
    for (const QVariantMap &last : { first.last().toMap(), held("n13") }) {
        const QVariantList keyed = pageRows(8, last);
        ASSERT_EQ(keyed.size(), counted.size()) << last.size();
        for (qsizetype i = 0; i < keyed.size(); ++i)
            EXPECT_EQ(keyed[i].toMap(), counted[i].toMap()) << last.size() << " row " << i;
    }
}

// After notes were deleted or added, a month's first page, in the month list
// or asked for on its own, counts the month and the live notes anew.
struct CountChange
{
    const char *name;
    QStringList deleted;
    QStringList added; // id, stamp, ...
    int month; // June's Count
    int notes; // NotesCount
};

class FirstPageCountsAfterAChange : public NotesPaging,
                                    public testing::WithParamInterface<CountChange>
{
};

TEST_P(FirstPageCountsAfterAChange, CountsTheMonthAndTheNotesAsTheyAreNow)
{
    const CountChange &c = GetParam();
    ASSERT_EQ(page(8, held("n13")).size(), 8);
    for (const QString &id : c.deleted)
        exec("UPDATE Notes SET isDeleted = 1 WHERE UNoteID = ?", { id });
    for (qsizetype i = 0; i + 1 < c.added.size(); i += 2)
        addNote(c.added[i], c.added[i + 1]);
    QVariantMap june;
    for (const QVariant &m : monthList())
        if (m.toMap()["Month"] == "06")
            june = m.toMap();
    const QVariantList listed = data(june);
    ASSERT_FALSE(listed.isEmpty());
    const QVariantList asked = pageRows(0);
    ASSERT_FALSE(asked.isEmpty());
    for (const QVariantMap &row : { listed[0].toMap(), asked[0].toMap() }) {
        EXPECT_EQ(row["Count"].toInt(), c.month);
        EXPECT_EQ(row["NotesCount"].toInt(), c.notes);
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, FirstPageCountsAfterAChange,
    testing::Values(CountChange { "Deleted", { "n20", "n05" }, {}, 18, 18 },
        CountChange { "AddedInTheMonthAndAnother", {},
            { "jun", "2025-06-30 10:00:00.000", "jul", "2025-07-01 10:00:00.000" }, 21, 22 },
        CountChange { "DeletedAndAdded", { "n01" }, { "may", "2025-05-31 10:00:00.000" }, 19, 20 }),
    [](const auto &row) { return std::string(row.param.name); });

// Notes deleted or added after n20 … n13 were shown: read on from n13, the
// next page starts right after it, so no note is left out or shown twice
// (counted by offset, a deleted note makes the page start late, an added
// newer one early). The held row may itself be the one deleted.
struct ShownChange
{
    const char *name;
    QStringList deleted;
    const char *addedId; // a note written, or none
    const char *addedAt;
    QStringList next;
};

class NotesChangedWhileShown : public NotesPaging, public testing::WithParamInterface<ShownChange>
{
};

TEST_P(NotesChangedWhileShown, TheNextPageContinuesAfterTheLastNoteShown)
{
    const ShownChange &c = GetParam();
    for (const QString &id : c.deleted)
        exec("UPDATE Notes SET isDeleted = 1 WHERE UNoteID = ?", { id });
    if (c.addedId)
        addNote(c.addedId, c.addedAt);
    EXPECT_EQ(page(8, held("n13")), c.next);
}

INSTANTIATE_TEST_SUITE_P(Changes, NotesChangedWhileShown,
    testing::Values(ShownChange { "ShownAndLastShownDeleted", { "n15", "n13" }, nullptr, nullptr,
                        { "n12", "n11", "n10", "n09", "n08", "n07", "n06", "n05" } },
        ShownChange { "NotYetShownDeleted", { "n11" }, nullptr, nullptr,
            { "n12", "n10", "n09", "n08", "n07", "n06", "n05", "n04" } },
        ShownChange { "NewerAdded", {}, "new", "2025-06-25 10:00:00.000",
            { "n12", "n11", "n10", "n09", "n08", "n07", "n06", "n05" } },
        ShownChange { "OlderAddedAmongTheNext", {}, "mid", "2025-06-11 12:00:00.000",
            { "n12", "mid", "n11", "n10", "n09", "n08", "n07", "n06" } }),
    [](const auto &row) { return std::string(row.param.name); });

// A held row SQLite cannot key on any more (taken out of the file, moved to
// another month or renamed by a sync): the page is counted by offset, as
// before.
class UnkeyableHeldRow : public NotesPaging, public testing::WithParamInterface<const char *>
{
};

TEST_P(UnkeyableHeldRow, CountsThePageByOffset)
{
    exec(QString::fromLatin1(GetParam()));
    const QStringList counted = page(8);
    ASSERT_EQ(counted.size(), 8);
    EXPECT_EQ(page(8, held("n13")), counted);
}

INSTANTIATE_TEST_SUITE_P(Changes, UnkeyableHeldRow,
    testing::Values("DELETE FROM Notes WHERE UNoteID = 'n13'",
        "UPDATE Notes SET CreatedDateTime = '2025-07-02 10:00:00.000' WHERE UNoteID = 'n13'",
        "UPDATE Notes SET UNoteID = 'renamed' WHERE UNoteID = 'n13'"),
    [](const auto &row) { return std::to_string(row.index); });

// Notes sharing stamps across every page boundary, written in an order their
// ids do not sort in: each note once, newest first, a stamp's later-written
// note first, whether pages are read on from the last row held or counted,
// and the first page of the month list agrees.
class TiedNotesPaging : public NewNotesDAOTest, public testing::WithParamInterface<const char *>
{
};

TEST_P(TiedNotesPaging, EveryPageContinuesTheOneBeforeItInOneOrder)
{
    AppModel::getInstance().deviceRes = GetParam();
    const int size = pageSize(PageKind::Notes);
    struct Written
    {
        QString id;
        QString stamp;
        int order;
    };
    QList<Written> written;
    for (int i = 0; i < 40; ++i) {
        const QString id = QString("t%1").arg(i * 17 % 40, 2, 10, QChar('0'));
        const QString stamp = QString("2025-06-%1 10:00:00.000").arg(10 + i % 7);
        addNote(id, stamp);
        written.append({ id, stamp, i });
    }
    std::sort(written.begin(), written.end(), [](const Written &a, const Written &b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.order > b.order;
    });
    QStringList expected;
    for (const Written &w : written)
        expected << w.id;

    const QVariantList months = monthList();
    ASSERT_EQ(months.size(), 1);
    const QStringList first = ids(data(months[0]));
    ASSERT_EQ(first, expected.mid(0, size));
    QStringList keyed = first;
    QStringList counted = first;
    while (keyed.size() < expected.size()) {
        const QStringList next = page(int(keyed.size()), held(keyed.last()));
        ASSERT_FALSE(next.isEmpty()) << keyed.size();
        keyed << next;
        counted << page(int(counted.size()));
    }
    EXPECT_EQ(keyed, expected);
    EXPECT_EQ(counted, expected);
}

INSTANTIATE_TEST_SUITE_P(PageSizes, TiedNotesPaging, testing::Values("HIGH", "VERY_VERY_HIGH"));

struct BrokenCase
{
    const char *name;
    const char *table;
};

// One case breaks the month statement itself, the other lets the months be read and breaks the
// first page after them. The notes lie in two months, yet one toast is expected, so the chain has
// to stop at its first error.
class BrokenChain : public NewNotesDAOTest, public testing::WithParamInterface<BrokenCase>
{
};

TEST_P(BrokenChain, ToastsAndNeverAnswers)
{
    addNote("a", "2025-06-01 10:00:00.000");
    addNote("b", "2025-05-01 10:00:00.000");
    breakTable(GetParam().table);
    NewNotesDAO().getMonths();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !toasts().isEmpty(); }, kWaitMs));
    ASSERT_TRUE(drain());
    EXPECT_TRUE(answersFor("GET_ALL_NOTES").isEmpty());
    EXPECT_EQ(
        toasts(), QStringList({ QString("Notes DAO Error...no such table: ") + GetParam().table }));
}

INSTANTIATE_TEST_SUITE_P(Statements, BrokenChain,
    testing::Values(
        BrokenCase { "MonthsStatement", "Notes" }, BrokenCase { "FirstPage", "NoteAttachment" }),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
