/*
 * Checks how TagDAO links keywords to an item, replaces an item's links and deletes a tag by name,
 * judging by the database rows left behind. Tests seed Tag and link rows with known sync flags,
 * call one DAO method, let settle() finish the pending work and then compare rows, error toasts
 * and events. Most expectations rest on two flags: a row with isSynced 0 is removed outright,
 * while a synced one stays with isDeleted 1 and isSynced 0 so that the deletion can still be
 * synced. linkTableFor supplies table and column names, which lets the same helpers serve the
 * different kinds of item.
 */
#include "com/model/DataModel/TagDAO.h"

#include "clock/Clock.h"
#include "com/events/AppModelEvent.h"
#include "support/MainDbFixture.h"

#include <QDateTime>
#include <QTimeZone>

namespace {

// The text keeps its letter case, so a lower-case name in the database shows the DAO's own
// folding: keyword("TRIP") ends as a link to "trip".
TagClass keyword(const QString &text, int trait = TagClass::EXTRACTED_TRAIT)
{
    TagClass tag;
    tag.TagDescription = text;
    tag.ContextualTrait = trait;
    return tag;
}

// The seeding helpers write SQL directly, so a test can build states such as a mixed-case name or
// an already deleted row without going through the DAO it checks.
class TagDAOTest : public MainDbFixture
{
protected:
    void addTag(const QString &id, const QString &name, int isSynced = 0, int isDeleted = 0)
    {
        exec("INSERT INTO Tag (UTagID, TagName, FourWID, ContextualTrait, CreatedDateTime, "
             "LastModifiedDateTime, isSynced, isDeleted) VALUES (?, ?, 3, 3, '2024-01-01 "
             "00:00:00.000', "
             "'2024-01-01 00:00:00.000', ?, ?)",
            { id, name, isSynced, isDeleted });
    }

    void addLink(const TagDAO::LinkTable &link, const QString &id, const QString &itemId,
        const QString &tagId, int isSynced, int isDeleted)
    {
        // Table and column names cannot be bound as SQL parameters, so they are put into the text
        // from the LinkTable; the values are bound.
        exec(QString("INSERT INTO %1 (%2, %3, UTagID, LastModifiedDateTime, isSynced, isDeleted) "
                     "VALUES (?, ?, ?, '2024-01-01 00:00:00.000', ?, ?)")
                 .arg(link.table, link.idColumn, link.itemColumn),
            { id, itemId, tagId, isSynced, isDeleted });
    }

    // "tagName synced/deleted" of every link row of the item, sorted.
    QStringList linksOf(const TagDAO::LinkTable &link, const QString &itemId)
    {
        QStringList out;
        // The join drops a link whose Tag row is gone, but keeps one whose tag is only marked
        // deleted. Links to two tags of one name give two equal strings, which is how the "paris"
        // case counts them.
        for (const auto &row : query(QString("SELECT t.TagName, l.isSynced, l.isDeleted FROM %1 l "
                                             "JOIN Tag t ON t.UTagID = l.UTagID WHERE l.%2 = ?")
                                         .arg(link.table, link.itemColumn),
                 { itemId }))
            out.append(QString("%1 %2/%3")
                           .arg(row["TagName"].toString(), row["isSynced"].toString(),
                               row["isDeleted"].toString()));
        // The query has no ORDER BY, so the comparison needs an order of its own.
        out.sort();
        return out;
    }

    int count(const QString &sql, const QVariantList &params = {})
    {
        return scalar(sql, params).toInt();
    }
};

// --- Linking keywords -------------------------------------------------------

struct LinkCase
{
    const char *name;
    QList<TagClass> keywords;
    QStringList expectedLinks; // tag name of each link of the item, sorted
    int newTags; // Tag rows added
    // GoogleTest finds this function by argument-dependent lookup and prints the case name instead
    // of the bytes of the struct.
    friend void PrintTo(const LinkCase &c, std::ostream *os) { *os << c.name; }
};

class TagLinking : public TagDAOTest, public testing::WithParamInterface<LinkCase>
{
};

TEST_P(TagLinking, ReusesTagsWhateverTheirLetterCase)
{
    const LinkCase &c = GetParam();
    addTag("Merged", "paris"); // a second row of one name, as merged from another device
    addTag("ParisOld", "paris");
    addTag("Gone", "gone", 0, 1); // deleted since the last sync
    // Taken after the seeding, so the difference below counts only what InsertTags adds.
    const int before = count("SELECT COUNT(*) FROM Tag");

    // The DAO is a temporary that is gone at the end of this statement, so work still pending when
    // settle() is called cannot rely on that object.
    TagDAO().InsertTags(c.keywords, "Note1", "Notes");
    settle();

    const auto link = TagDAO::linkTableFor("Notes");
    EXPECT_EQ(linksOf(link, "Note1"), c.expectedLinks);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tag") - before, c.newTags);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tag WHERE TagName <> LOWER(TagName)"), 0);
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join("\n").toStdString();
}

// "trip" is not seeded by the test, so its cases rely on the fixture's database holding one live
// row of it. "Paris" matches two rows and links both, adding none. "Gone" matches only a deleted
// row, so one new row is added and linked. In the mixed case "trip" is reused while "museum" and
// "louvre" are new, hence 2.
INSTANTIATE_TEST_SUITE_P(Keywords, TagLinking,
    testing::Values(LinkCase { "ExistingTagInUpperCase", { keyword("TRIP") }, { "trip 0/0" }, 0 },
        LinkCase {
            "NewWordTwiceInTwoCases", { keyword("Lunch"), keyword("LUNCH") }, { "lunch 0/0" }, 1 },
        LinkCase {
            "EveryRowOfAnExistingName", { keyword("Paris") }, { "paris 0/0", "paris 0/0" }, 0 },
        LinkCase { "DeletedTagGetsAFreshOne", { keyword("Gone") }, { "gone 0/0" }, 1 },
        LinkCase { "ExistingFirstThenNewInOrder",
            { keyword("museum"), keyword("Trip"), keyword("louvre") },
            { "louvre 0/0", "museum 0/0", "trip 0/0" }, 2 },
        LinkCase { "NoKeywords", {}, {}, 0 }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(TagDAOTest, NewTagCarriesTheKeywordsTraitAndUtcStamps)
{
    // Tokyo is nine hours ahead of UTC, so 00:30 on 1 May is 15:30 on 30 April in UTC. Day and
    // month both differ, so a local stamp cannot pass for a UTC one.
    const QDateTime now(QDate(2024, 5, 1), QTime(0, 30), QTimeZone("Asia/Tokyo"));
    ScopedClock clock(now, "Asia/Tokyo");

    TagDAO().InsertTags({ keyword("Tuesday", 1), keyword("Plain", 0) }, "Event1", "Event");
    settle();

    const auto rows
        = query("SELECT * FROM Tag WHERE TagName IN ('tuesday', 'plain') ORDER BY TagName");
    // Fatal on failure, because the rows are indexed below. The sort puts "plain" at 0 and
    // "tuesday" at 1, the reverse of the order in which they were passed.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["TagName"].toString(), "plain");
    EXPECT_EQ(rows[0]["ContextualTrait"].toInt(), 0);
    EXPECT_EQ(rows[0]["FourWID"].toInt(), 0);
    EXPECT_EQ(rows[1]["ContextualTrait"].toInt(), 1);
    EXPECT_EQ(rows[1]["FourWID"].toInt(), 1);
    for (const auto &row : rows) {
        EXPECT_EQ(row["CreatedDateTime"].toString(), "2024-04-30 15:30:00.000");
        EXPECT_EQ(row["LastModifiedDateTime"].toString(), "2024-04-30 15:30:00.000");
        EXPECT_EQ(row["isContextTag"].toInt(), 0);
        EXPECT_EQ(row["ShowInDashboard"].toInt(), 0);
        EXPECT_EQ(row["isSynced"].toInt(), 0);
        EXPECT_EQ(row["isDeleted"].toInt(), 0);
        EXPECT_TRUE(row["UTagID"].toString().startsWith(AppModel::getInstance().deviceMACAddress));
        EXPECT_EQ(
            row["UTagID"].toString().size(), AppModel::getInstance().deviceMACAddress.size() + 36);
    }
    EXPECT_EQ(linksOf(TagDAO::linkTableFor("Event"), "Event1"),
        QStringList({ "plain 0/0", "tuesday 0/0" }));
}

// --- Replacing an item's links ----------------------------------------------

struct KindCase
{
    const char *name;
    // The string handed to linkTableFor and deleteTagReference. Several kinds may lead to one
    // table.
    const char *kind;
    const char *table;
    const char *itemColumn;
    friend void PrintTo(const KindCase &c, std::ostream *os) { *os << c.name; }
};

// Runs the same five links through each item kind, so the cases differ only in the table and
// columns they go to.
class LinkReplacement : public TagDAOTest, public testing::WithParamInterface<KindCase>
{
protected:
    void SetUp() override
    {
        TagDAOTest::SetUp();
        link = TagDAO::linkTableFor(GetParam().kind);
        addTag("TagA", "alpha");
        addTag("TagB", "beta", 1);
        addTag("TagC", "gamma");
        addTag("TagD", "delta", 1);
        // Item1 gets one link for each state the removal must tell apart. L4 has isSynced 2, which
        // counts as synced just like 1.
        addLink(link, "L1", "Item1", "TagA", 0, 0); // never synced
        addLink(link, "L2", "Item1", "TagB", 1, 0); // synced
        addLink(link, "L3", "Item1", "TagC", 0, 1); // marked deleted, not synced since
        addLink(link, "L4", "Item1", "TagD", 2, 1); // synced after being marked
        addLink(link, "L5", "Item2", "TagA", 0, 0); // another item's
    }

    TagDAO::LinkTable link;
};

TEST_P(LinkReplacement, MapsTheKindToItsTable)
{
    EXPECT_EQ(link.table, GetParam().table);
    EXPECT_EQ(link.itemColumn, GetParam().itemColumn);
}

TEST_P(LinkReplacement, SyncedLinksStayMarkedDeletedUnsyncedOnesGo)
{
    TagDAO().deleteTagReference("Item1", GetParam().kind, { keyword("Alpha"), keyword("epsilon") });
    settle();

    // L1 and L3 have isSynced 0 and are deleted; L2 goes from 1/0 to 0/1 and L4 from 2/1 to 0/1.
    // Then "alpha" is linked again to its existing tag and "epsilon" to a new one. "gamma" is
    // missing because L3 was its only link.
    EXPECT_EQ(linksOf(link, "Item1"),
        QStringList({ "alpha 0/0", "beta 0/1", "delta 0/1", "epsilon 0/0" }));
    // The old and the new alpha link both read 0/0, so only the ids show that L1 was replaced and
    // not kept.
    EXPECT_EQ(count(QString("SELECT COUNT(*) FROM %1 WHERE %2 IN ('L1', 'L3')")
                        .arg(link.table, link.idColumn)),
        0);
    EXPECT_EQ(linksOf(link, "Item2"), QStringList({ "alpha 0/0" }));
}

TEST_P(LinkReplacement, WithoutKeywordsTheItemKeepsNoLiveLink)
{
    TagDAO().deleteTagReference("Item1", GetParam().kind);
    settle();

    EXPECT_EQ(linksOf(link, "Item1"), QStringList({ "beta 0/1", "delta 0/1" }));
    EXPECT_EQ(linksOf(link, "Item2"), QStringList({ "alpha 0/0" }));
}

// The three attachment kinds share NoteAttachmentTags, and Event and Reminder share
// EventReminderTags, so the tables alone do not tell the kinds apart.
INSTANTIATE_TEST_SUITE_P(Kinds, LinkReplacement,
    testing::Values(KindCase { "Note", "Notes", "NoteTags", "UNoteID" },
        KindCase { "QuickText", "QuickNote", "NoteAttachmentTags", "UNoteAttachmentID" },
        KindCase { "Picture", "PICTURE", "NoteAttachmentTags", "UNoteAttachmentID" },
        KindCase { "WebLink", "Weblink", "NoteAttachmentTags", "UNoteAttachmentID" },
        KindCase { "TodoList", "Todo", "TodoItemTags", "UTodoItemID" },
        KindCase { "Event", "Event", "EventReminderTags", "UEventReminderID" },
        KindCase { "Reminder", "Reminder", "EventReminderTags", "UEventReminderID" }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(TagDAOTest, FailedRemovalLinksNothing)
{
    // Removal of synced links fails; the keywords must not be linked.
    exec("CREATE TRIGGER NoMark BEFORE UPDATE ON NoteTags BEGIN SELECT RAISE(ABORT, 'no mark'); "
         "END");
    addTag("TagB", "beta", 1);
    // The link has to be synced: its removal is then an UPDATE, which the trigger aborts. With an
    // unsynced link no row would be updated, and the trigger fires only for updated rows.
    addLink(TagDAO::linkTableFor("Notes"), "L2", "Note1", "TagB", 1, 0);

    TagDAO().deleteTagReference("Note1", "Notes", { keyword("fresh") });
    settle();

    EXPECT_EQ(toasts(), QStringList({ "Tag DAO Error...no mark" }));
    // Even the tag row is absent, so the chain stopped before creating the tag and not just before
    // linking it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tag WHERE TagName = 'fresh'"), 0);
}

// --- Deleting a tag by name -------------------------------------------------

class TagDeletion : public TagDAOTest
{
protected:
    void SetUp() override
    {
        TagDAOTest::SetUp();
        // Counts the events instead of noting that one came, so a test can tell a single
        // announcement from a repeated one.
        AppModel::getInstance().addEventListener(AppModelEvent::ONE_TAG_DELETED, &listener,
            [this](const AppModelEvent &) { ++deletedEvents; });
    }

    int deletedEvents = 0;
};

TEST_F(TagDeletion, RemovesEveryRowOfTheNameWithAllLinks)
{
    addTag("W1", "work"); // never synced
    addTag("W2", "Work", 1); // merged in another case, synced
    addTag("W3", "work", 1);
    addTag("Keep", "workshop", 1);
    addTag("Mark", "work", 0, 1); // deleted earlier, the sync has yet to carry it
    // One kind for each of the four link tables.
    const QStringList kinds { "Notes", "QuickNote", "Todo", "Event" };
    int n = 0;
    for (const QString &kind : kinds) {
        const auto link = TagDAO::linkTableFor(kind);
        // n grows once per kind, in this call, and the next two reuse it: U1, S1, K1, then U2, S2,
        // K2.
        addLink(link, QString("U%1").arg(++n), "Item", "W1", 0, 0);
        addLink(link, QString("S%1").arg(n), "Item", "W2", 1, 0);
        addLink(link, QString("K%1").arg(n), "Item", "Keep", 1, 0);
    }

    // The match ignores letter case but takes the whole name: "WORK" finds "work" and "Work", not
    // "workshop".
    TagDAO().deleteTag("WORK");
    ASSERT_TRUE(QTest::qWaitFor([&] { return deletedEvents > 0; }, kWaitMs));
    // The wait above ends at the first event; settling gives a second one time to arrive before
    // the count is compared.
    settle();

    EXPECT_EQ(deletedEvents, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tag WHERE UTagID = 'W1'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tag WHERE UTagID IN ('W2', 'W3') AND isDeleted = 1 AND "
                    "isSynced = 0"),
        2);
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM Tag WHERE UTagID = 'Keep' AND isDeleted = 0 AND isSynced = 1"),
        1);
    // This row has isSynced 0 just like W1, so the removal of unsynced rows has to spare those
    // already marked deleted.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tag WHERE UTagID = 'Mark' AND isDeleted = 1"), 1)
        << "an earlier deletion mark stays for the sync";
    for (const QString &kind : kinds) {
        const auto link = TagDAO::linkTableFor(kind);
        EXPECT_EQ(linksOf(link, "Item"), QStringList({ "Work 0/1", "workshop 1/0" }))
            << kind.toStdString();
    }
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(TagDeletion, UnknownNameAnnouncesAtOnce)
{
    // The event does not depend on a row having been found.
    TagDAO().deleteTag("nosuchtag");
    EXPECT_TRUE(QTest::qWaitFor([&] { return deletedEvents > 0; }, kWaitMs));
    settle();
    EXPECT_EQ(deletedEvents, 1);
}

TEST_F(TagDeletion, BrokenLinkTableShowsOneToastAndTheDeletionGoesOn)
{
    // Each of the two ids meets the missing table twice (its delete pair).
    addTag("W1", "work");
    addTag("W2", "work", 1);
    breakTable("NoteTags");

    TagDAO().deleteTag("work");
    ASSERT_TRUE(QTest::qWaitFor([&] { return deletedEvents > 0; }, kWaitMs));
    settle();

    // Both ids fail on the missing table, yet the error is shown once. The tag rows still go by
    // their own flags: W1 is removed and W2 marked.
    EXPECT_EQ(toasts(), QStringList({ "Tag DAO Error...no such table: NoteTags" }));
    EXPECT_EQ(deletedEvents, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tag WHERE UTagID = 'W1'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tag WHERE UTagID = 'W2' AND isDeleted = 1"), 1);
}

TEST_F(TagDAOTest, BrokenLinkTableShowsOneToastForAllKeywords)
{
    breakTable("NoteTags");
    TagDAO().InsertTags({ keyword("alpha"), keyword("beta"), keyword("gamma") }, "Note1", "Notes");
    settle();
    EXPECT_EQ(toasts(), QStringList({ "Tag DAO Error...no such table: NoteTags" }));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tag WHERE TagName IN ('alpha', 'beta', 'gamma')"), 3)
        << "the chain goes on past a failed link";
}

TEST_F(TagDeletion, FailedLastStatementStopsUnannounced)
{
    // Only updates are refused, so the insert below passes. The tag is synced, so deleting it
    // means marking it, which is an UPDATE.
    exec("CREATE TRIGGER NoMark BEFORE UPDATE ON Tag BEGIN SELECT RAISE(ABORT, 'no mark'); END");
    addTag("W2", "work", 1);

    TagDAO().deleteTag("work");
    // With no event to wait for, a count of 0 says something only once the pending work has ended.
    settle();

    EXPECT_EQ(toasts(), QStringList({ "Tag DAO Error...no mark" }));
    EXPECT_EQ(deletedEvents, 0);
}

} // namespace
