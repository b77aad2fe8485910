/*
 * Runs batches of JSON row operations against a real SQLite file made with the app's schema, then
 * reads the file back to see what changed. Operations come mostly from AlertRowOps or, where its
 * helpers are not used, from raw JSON. AlertRowWriter applies a batch in order and returns ok,
 * error, fetches and repeated. Rows are then checked over a separate read-only connection, so only
 * what reached the file counts. The tests pin down that a batch takes effect as a whole or not at
 * all, that a push id is applied once, and that names not found in the schema are refused or
 * ignored depending on where they stand.
 */
#include "native/AlertRowWriter.h"

#include "com/model/DataModel/AlertSchema.h"
#include "native/AlertRowOps.h"
#include "sqlite/SqliteConnection.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Ops = QJsonArray;

// An alert database as the app makes it, and a way to look into it.
class AlertRowWriterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("tovraAlertDB.sqlite"));
        makeDatabase(AlertSchema::createStatements());
    }

    // ASSERT_TRUE needs a void function and leaves only this helper, not the test that called it.
    void makeDatabase(const QStringList &statements)
    {
        SqliteConnection db;
        ASSERT_TRUE(db.open(path));
        for (const QString &sql : statements)
            ASSERT_TRUE(db.exec(sql)) << db.errorText().toStdString();
    }

    // Returns a value, so it can only use EXPECT: a failed open or query is reported and the test
    // goes on with whatever rows there are. Read-only keeps a look from changing the file under
    // test.
    QList<QVariantMap> rows(const QString &sql, const QVariantList &params = {})
    {
        SqliteConnection db;
        SqliteResult result;
        EXPECT_TRUE(db.open(path, SqliteConnection::ReadOnly));
        EXPECT_TRUE(db.run(sql, params, &result)) << db.errorText().toStdString();
        return result.rows;
    }

    // For queries that select one column: a QVariantMap is sorted by key, so with more columns
    // first() would be the alphabetically first, not the first selected. No row gives an invalid
    // QVariant, which reads as null and as 0, just like a NULL in the column.
    QVariant value(const QString &sql, const QVariantList &params = {})
    {
        const QList<QVariantMap> r = rows(sql, params);
        return r.isEmpty() ? QVariant() : r.first().first();
    }

    // sqlite_master compares names with their case, so pass the name as the table was created, for
    // example GRP_12 and not grp_12.
    bool tableExists(const QString &name)
    {
        return value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                                    "name = ?"),
                   { name })
                   .toInt()
            == 1;
    }

    // A new writer for each call, so a test of two batches does not depend on state kept in the
    // writer object. The default pushId of 0 marks a batch that belongs to no push.
    AlertRowWriter::Result apply(const Ops &ops, qint64 pushId = 0)
    {
        return AlertRowWriter(path).apply(ops, pushId);
    }

    // Leaves ShareID and isDeleted out on purpose: they stay NULL, and later tests read a value
    // there as proof of an unwanted change. isViewed is a JSON boolean, to test how it is stored.
    static QJsonObject received(const QString &id, const QString &title)
    {
        return AlertRowOps::upsert(QStringLiteral("ShareHistory"),
            { { QStringLiteral("ShareHistoryID"), id } },
            { { QStringLiteral("ShareType"), QStringLiteral("RECEIVED") },
                { QStringLiteral("NoteTitle"), title },
                { QStringLiteral("ByEmailID"), QStringLiteral("ann@example.org") },
                { QStringLiteral("isViewed"), false } });
    }

    // Removed with its files when the fixture goes. Each test gets a new fixture and so starts
    // from an empty database.
    QTemporaryDir dir;
    QString path;
};

// The second upsert has the same key but other columns: it must change the row, fill the columns
// that were unset and leave the unnamed ones as they were.
TEST_F(AlertRowWriterTest, UpsertAddsARowOnceAndUpdatesItByItsKey)
{
    ASSERT_TRUE(apply({ received(QStringLiteral("srv-1"), QStringLiteral("Hello")) }).ok);
    const AlertRowWriter::Result again = apply({ AlertRowOps::upsert(QStringLiteral("ShareHistory"),
        { { QStringLiteral("ShareHistoryID"), QStringLiteral("srv-1") } },
        { { QStringLiteral("NoteTitle"), QStringLiteral("Hello again") },
            { QStringLiteral("FileSize"), 2.5 }, { QStringLiteral("ShareID"), 17 } }) });
    ASSERT_TRUE(again.ok) << again.error.toStdString();

    // typeof is needed because the conversions hide the stored type: a text such as "0" or "false"
    // would also give 0 from toLongLong.
    const QList<QVariantMap> r = rows(QStringLiteral(
        "SELECT NoteTitle, ByEmailID, isViewed, typeof(isViewed) AS viewedType, FileSize, ShareID, "
        "typeof(ShareID) AS idType FROM ShareHistory"));
    // Stops the test before r[0] is read from an empty list. Two rows here would mean that the key
    // did not find the first one.
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0]["NoteTitle"].toString(), QStringLiteral("Hello again"));
    EXPECT_EQ(r[0]["ByEmailID"].toString(), QStringLiteral("ann@example.org")); // kept
    EXPECT_EQ(r[0]["isViewed"].toLongLong(), 0); // a boolean is stored as 0 or 1
    EXPECT_EQ(r[0]["viewedType"].toString(), QStringLiteral("integer"));
    EXPECT_EQ(r[0]["FileSize"].toDouble(), 2.5);
    EXPECT_EQ(r[0]["idType"].toString(), QStringLiteral("integer"));
}

TEST_F(AlertRowWriterTest, UpdateDeleteAndIncrementTouchOnlyTheMatchingRows)
{
    // GroupID is the key, for example "g-7", while the changes below select by ServerGroupID,
    // which is not the key. NewMsgCount is left unset so that counting starts from NULL.
    const auto group = [](int id, const char *title) {
        return AlertRowOps::upsert(QStringLiteral("BroadcastGroup"),
            { { QStringLiteral("GroupID"), QStringLiteral("g-%1").arg(id) } },
            { { QStringLiteral("ServerGroupID"), id },
                { QStringLiteral("GroupTitle"), QLatin1String(title) } });
    };
    // Members overlap on purpose: 7-1 and 7-2 share a group, 7-1 and 8-1 share a user. A condition
    // that used only one of its two columns would hit a wrong row.
    const auto member = [](int group, int user) {
        return AlertRowOps::upsert(QStringLiteral("GroupUser"),
            { { QStringLiteral("GroupUserID"), QStringLiteral("%1-%2").arg(group).arg(user) } },
            { { QStringLiteral("ServerGroupID"), group }, { QStringLiteral("UserID"), user },
                { QStringLiteral("IsActive"), true } });
    };
    const QVariantMap seven { { QStringLiteral("ServerGroupID"), 7 } };
    ASSERT_TRUE(
        apply({ group(7, "Climbing"), group(8, "Choir"), member(7, 1), member(7, 2), member(8, 1) })
            .ok);

    // The first increment names no step and counts 1, the second counts 2, so group 7 goes 0, 1,
    // 3. In SQL NULL + 1 stays NULL, so the unset counter has to be read as 0. The update and the
    // delete on GroupUser need both of their columns to match.
    const AlertRowWriter::Result r = apply({
        AlertRowOps::increment(
            QStringLiteral("BroadcastGroup"), seven, QStringLiteral("NewMsgCount")),
        AlertRowOps::increment(
            QStringLiteral("BroadcastGroup"), seven, QStringLiteral("NewMsgCount"), 2),
        AlertRowOps::update(QStringLiteral("BroadcastGroup"), seven,
            { { QStringLiteral("LastMessage"), QStringLiteral("See you at 6") } }),
        AlertRowOps::update(QStringLiteral("GroupUser"),
            { { QStringLiteral("ServerGroupID"), 7 }, { QStringLiteral("UserID"), 2 } },
            { { QStringLiteral("IsActive"), false } }),
        AlertRowOps::remove(QStringLiteral("GroupUser"),
            { { QStringLiteral("ServerGroupID"), 8 }, { QStringLiteral("UserID"), 1 } }),
    });
    ASSERT_TRUE(r.ok) << r.error.toStdString();

    // A counter that was never set counts from 0.
    EXPECT_EQ(
        value(QStringLiteral("SELECT NewMsgCount FROM BroadcastGroup WHERE ServerGroupID = 7"))
            .toInt(),
        3);
    // The increments for group 7 must not give group 8 a count, not even 0.
    EXPECT_TRUE(
        value(QStringLiteral("SELECT NewMsgCount FROM BroadcastGroup WHERE ServerGroupID = 8"))
            .isNull());
    // group_concat skips NULLs, so coalesce puts '-' in for group 8, whose message was never set.
    // The inner ORDER BY fixes the order of the joined text.
    EXPECT_EQ(
        value(QStringLiteral("SELECT group_concat(coalesce(LastMessage, '-'), '|') FROM "
                             "(SELECT LastMessage FROM BroadcastGroup ORDER BY ServerGroupID)"))
            .toString(),
        QStringLiteral("See you at 6|-"));
    // 8-1 is gone, 7-2 is inactive, and 7-1, which shares a column value with both, is as it was.
    EXPECT_EQ(value(QStringLiteral("SELECT group_concat(GroupUserID || ':' || IsActive, ' ') FROM "
                                   "(SELECT * FROM GroupUser ORDER BY GroupUserID)"))
                  .toString(),
        QStringLiteral("7-1:1 7-2:0"));
}

// An empty condition is not taken as "all rows". The batch still succeeds, since a change that
// matches nothing is no error.
TEST_F(AlertRowWriterTest, AConditionThatCannotHoldChangesNothing)
{
    ASSERT_TRUE(apply({ received(QStringLiteral("a"), QStringLiteral("one")),
                          received(QStringLiteral("b"), QStringLiteral("two")) })
                    .ok);
    const QString table = QStringLiteral("ShareHistory");
    const QVariantMap none;
    // The key part does match row "a". If the unknown column were dropped, the update and the
    // delete would therefore reach that row.
    const QVariantMap unknown { { QStringLiteral("ShareHistoryID"), QStringLiteral("a") },
        { QStringLiteral("NoSuchColumn"), 1 } };
    const QVariantMap viewed { { QStringLiteral("isViewed"), 1 } };
    const AlertRowWriter::Result r = apply({
        AlertRowOps::update(table, none, viewed),
        AlertRowOps::remove(table, none),
        AlertRowOps::increment(table, none, QStringLiteral("ShareID")),
        // An older variant's column in a condition matches no row rather
        // than being dropped, which would widen the change.
        AlertRowOps::update(table, unknown, viewed),
        AlertRowOps::remove(table, unknown),
    });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // One query covers the three kinds of change: an update would set isViewed to 1, an increment
    // would give ShareID a number, and a delete would leave fewer than two rows.
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM ShareHistory WHERE isViewed = 0 AND ShareID IS "
                                  "NULL"))
                  .size(),
        2);
}

// The columns that count are those the table has in this file, not those of the current schema.
// Unknown columns among the values are left out and the rest of the row is still written, unlike
// in a condition, where they stop the match.
TEST_F(AlertRowWriterTest, ColumnsFollowTheTablesOwnList)
{
    // A file whose GroupUser is the older form without GUID.
    SqliteConnection db;
    ASSERT_TRUE(db.open(path));
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE GroupUser")));
    ASSERT_TRUE(db.exec(AlertSchema::groupUserWithoutGuid()));
    // Closed before the writer opens the same file, so that this connection is not in its way.
    db.close();

    // GUID and "Shoe size" are not columns here and must not fail the batch. The other names
    // differ from the schema's only in letter case: name for Name, TovraContacts for
    // TOVRAContacts, emailid for EmailID.
    const AlertRowWriter::Result r = apply({
        AlertRowOps::upsert(QStringLiteral("groupuser"), // any letter case, as SQLite matches
            { { QStringLiteral("GroupUserID"), QStringLiteral("u1") } },
            { { QStringLiteral("GUID"), 5 }, { QStringLiteral("name"), QStringLiteral("Ann") },
                { QStringLiteral("Shoe size"), 41 } }),
        AlertRowOps::upsert(QStringLiteral("TovraContacts"),
            { { QStringLiteral("emailid"), QStringLiteral("bo@example.org") } },
            { { QStringLiteral("Status"), 1 } }),
    });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(
        value(QStringLiteral("SELECT Name FROM GroupUser WHERE GroupUserID = 'u1'")).toString(),
        QStringLiteral("Ann"));
    EXPECT_EQ(value(QStringLiteral("SELECT Status FROM TOVRAContacts WHERE EmailID = ?"),
                  { QStringLiteral("bo@example.org") })
                  .toInt(),
        1);
}

TEST_F(AlertRowWriterTest, GroupTableHasTheAppsColumnsAndKeepsItsRows)
{
    // The order matters: the upsert needs the table made by the operation before it, since a row
    // for a group table that does not exist is refused.
    ASSERT_TRUE(apply({ AlertRowOps::groupTable(QStringLiteral("12")),
                          AlertRowOps::upsert(QStringLiteral("GRP_12"),
                              { { QStringLiteral("GMID"), QStringLiteral("m1") } },
                              { { QStringLiteral("Message"), QStringLiteral("Hi all") },
                                  { QStringLiteral("isViewed"), 0 } }) })
                    .ok);
    // Again, and through the id's other spellings: the same table.
    const AlertRowWriter::Result r = apply({ AlertRowOps::groupTable(QStringLiteral("012")),
        AlertRowOps::upsert(QStringLiteral("grp_0012"),
            { { QStringLiteral("GMID"), QStringLiteral("m2") } },
            { { QStringLiteral("Message"), QStringLiteral("Hello") } }) });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Two rows show both things at once: m1 outlived the second request for the table, and m2,
    // sent to grp_0012, landed in GRP_12. The ids 12, 012 and 0012 come down to the same number.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM GRP_12")).toInt(), 2);
    EXPECT_FALSE(tableExists(QStringLiteral("GRP_012")));

    // Name, declared type, not null, primary key: as the group data access
    // of the app declares its message tables.
    const QStringList expected {
        "GMID||1|1",
        "ServerGroupID|INTEGER|0|0",
        "SentByName|VARCHAR(100)|0|0",
        "SentByEmail|VARCHAR(100)|0|0",
        "Message|TEXT|0|0",
        "MessageType|VARCHAR(10)|0|0",
        "ShareType|VARCHAR(10)|0|0",
        "NoteID|VARCHAR(100)|0|0",
        "NoteTitle|TEXT|0|0",
        "DbName|VARCHAR(255)|0|0",
        "isViewed|BOOLEAN|0|0",
        "isSynced|INTEGER|0|0",
        "isDeleted|BOOLEAN|0|0",
        "isNoteDeleted|BOOLEAN|0|0",
        "MsgStatus|INTEGER|0|0",
        "FileName|VARCHAR(100)|0|0",
        "FilePath|VARCHAR(100)|0|0",
        "FileSize|NUMBER|0|0",
        "SharedOn|VARCHAR(36)|0|0",
    };
    QStringList got;
    // table_info lists columns in the order they were declared, so the comparison covers order as
    // well as types. GMID has no declared type, hence the empty part in its line.
    for (const QVariantMap &c : rows(QStringLiteral("PRAGMA table_info(GRP_12)")))
        got << QStringLiteral("%1|%2|%3|%4")
                   .arg(c["name"].toString(), c["type"].toString(), c["notnull"].toString(),
                       c["pk"].toString());
    EXPECT_EQ(got, expected);
}

TEST_F(AlertRowWriterTest, UserTextStaysAValue)
{
    // The texts hold quotes that would end a literal or a name, a comment mark, the forms of
    // SQLite's own parameters, and non-ASCII letters with a line break. Pasted into SQL, they
    // could change the statement or be read as placeholders.
    const QStringList texts {
        QStringLiteral("x'); DROP TABLE ShareHistory; --"),
        QStringLiteral("\" OR 1=1 --"),
        QStringLiteral("?1 ?2 :name @x $y"),
        QString::fromUtf8("Grüße ^ ; , \n end"),
    };
    Ops ops;
    // Each text serves as key and as title, so both the lookup and the stored value are tried.
    for (int i = 0; i < texts.size(); ++i)
        ops.append(received(texts[i], texts[i]));
    // A column name that tries to close its quotes is no column of the table.
    ops.append(AlertRowOps::update(QStringLiteral("ShareHistory"),
        { { QStringLiteral("ShareHistoryID"), texts[0] } },
        { { QStringLiteral("NoteTitle\" = 'x', isDeleted = 1; DROP TABLE GroupUser; --"), 1 } }));
    // The batch succeeds although its last update names an unknown column: that column is left
    // out, which leaves nothing to set. The titles checked below therefore still equal their
    // texts.
    const AlertRowWriter::Result r = apply(ops);
    ASSERT_TRUE(r.ok) << r.error.toStdString();

    for (const QString &text : texts)
        EXPECT_EQ(
            value(QStringLiteral("SELECT NoteTitle FROM ShareHistory WHERE ShareHistoryID = ?"),
                { text })
                .toString(),
            text);
    // Counts the four rows and shows that isDeleted was set in none of them, which the crafted
    // column name would have done.
    EXPECT_EQ(
        value(QStringLiteral("SELECT count(*) FROM ShareHistory WHERE isDeleted IS NULL")).toInt(),
        texts.size());
    EXPECT_TRUE(tableExists(QStringLiteral("GroupUser")));
}

// One operation the writer must refuse, with the name it is reported under.
struct RefusedCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char *name;
    QJsonObject op;
};

// googletest finds this by the argument's namespace, so it must stay beside RefusedCase. Without
// it a failure would print the struct as raw bytes.
void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}

// Takes WithParamInterface rather than TestWithParam because the fixture already derives from
// testing::Test, and a second Test base would clash.
class AlertRowWriterRefusal : public AlertRowWriterTest,
                              public testing::WithParamInterface<RefusedCase>
{
};

// The batch's earlier change goes back with it: nothing half-done.
TEST_P(AlertRowWriterRefusal, RollsTheWholeBatchBack)
{
    // Two good operations come first, one that makes a table and one that adds a row, so there is
    // something to undo when the third is refused. SQLite takes back CREATE TABLE in a transaction
    // as it does rows. The FailingStatement case also needs GRP_5 to exist by the time its own
    // operation runs.
    const AlertRowWriter::Result r = apply({ AlertRowOps::groupTable(QStringLiteral("5")),
        received(QStringLiteral("first"), QStringLiteral("kept?")), GetParam().op });
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    // No downloads are handed out for a batch whose rows were not kept.
    EXPECT_TRUE(r.fetches.isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM ShareHistory")).toInt(), 0);
    EXPECT_FALSE(tableExists(QStringLiteral("GRP_5")));
    // The undo must leave the tables that were there before, and no name given in an operation may
    // have dropped one.
    for (const char *table : { "ShareHistory", "GroupUser", "TOVRAContacts" })
        EXPECT_TRUE(tableExists(QLatin1String(table)));
}

// Only the table name varies between the cases that use this. The key and value are columns of a
// group message table, so the row itself gives no reason for a refusal.
QJsonObject upsertInto(const QString &table)
{
    return AlertRowOps::upsert(table, { { QStringLiteral("GMID"), QStringLiteral("m") } },
        { { QStringLiteral("Message"), QStringLiteral("x") } });
}

// For operations written by hand, in shapes such as a missing key or a list as value. Text that
// does not parse gives an empty object, which is refused for having no op, so check the JSON when
// adding a case.
QJsonObject parsed(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// The cases go from table names to group ids, the shape of the operation, a failing statement and
// fetch targets. The 19-digit group number would still fit a signed 64-bit integer, so it is its
// length that is refused. The full-width digits are digits to QChar::isDigit, so group ids need a
// check for 0 to 9. A fetch takes a plain file name, one of the known destinations and a path on
// the server, not a full URL.
INSTANTIATE_TEST_SUITE_P(Ops, AlertRowWriterRefusal,
    testing::Values(RefusedCase { "NotAnAlertTable", upsertInto(QStringLiteral("Config")) },
        RefusedCase { "SchemaTable", upsertInto(QStringLiteral("sqlite_master")) },
        RefusedCase { "PushLog", upsertInto(QStringLiteral("NativePushLog")) },
        RefusedCase { "TableWithQuote", upsertInto(QStringLiteral("ShareHistory\" --")) },
        RefusedCase { "GroupWithoutNumber", upsertInto(QStringLiteral("GRP_")) },
        RefusedCase { "GroupNumberAndMore", upsertInto(QStringLiteral("GRP_12; DROP TABLE x")) },
        RefusedCase { "GroupNumberTooLong", upsertInto(QStringLiteral("GRP_1234567890123456789")) },
        RefusedCase { "GroupNegative", upsertInto(QStringLiteral("GRP_-3")) },
        RefusedCase { "GroupOtherDigits", upsertInto(QString::fromUtf8("GRP_１２")) },
        RefusedCase { "GroupTableNotMadeYet", upsertInto(QStringLiteral("GRP_99")) },
        RefusedCase { "BadGroupForTable", AlertRowOps::groupTable(QStringLiteral("12 x")) },
        RefusedCase { "EmptyGroupForTable", AlertRowOps::groupTable(QString()) },
        RefusedCase { "UnknownOp", parsed(R"({"op":"drop","table":"ShareHistory"})") },
        RefusedCase { "NoOp", parsed(R"({"table":"ShareHistory"})") },
        RefusedCase { "UpsertWithoutKey",
            parsed(R"({"op":"upsert","table":"ShareHistory","values":{"NoteTitle":"x"}})") },
        RefusedCase { "ListAsValue",
            parsed(R"({"op":"upsert","table":"ShareHistory","key":{"ShareHistoryID":"k"},
                        "values":{"NoteTitle":["a","b"]}})") },
        RefusedCase { "ObjectAsKeyValue",
            parsed(R"({"op":"delete","table":"ShareHistory","where":{"ShareHistoryID":{}}})") },
        RefusedCase { "StepNotWhole",
            parsed(R"({"op":"increment","table":"BroadcastGroup","where":{"GroupID":"g"},
                        "column":"NewMsgCount","by":0.5})") },
        // A statement SQLite refuses: GMID may not be null.
        RefusedCase { "FailingStatement",
            AlertRowOps::upsert(QStringLiteral("GRP_5"), { { QStringLiteral("GMID"), QVariant() } },
                { { QStringLiteral("Message"), QStringLiteral("x") } }) },
        RefusedCase { "FetchClimbingOut",
            AlertRowOps::fetch(QStringLiteral("/files/a.jpg"), AlertRowOps::IntoThumbnails,
                QStringLiteral("../a.jpg")) },
        RefusedCase { "FetchIntoAFolder",
            AlertRowOps::fetch(QStringLiteral("/files/a.jpg"), AlertRowOps::IntoMedia,
                QStringLiteral("sub/a.jpg")) },
        RefusedCase { "FetchIntoElsewhere",
            AlertRowOps::fetch(QStringLiteral("/files/a.jpg"), QLatin1StringView("config"),
                QStringLiteral("a.jpg")) },
        RefusedCase { "FetchFromAnotherHost",
            AlertRowOps::fetch(QStringLiteral("http://elsewhere.example/a.jpg"),
                AlertRowOps::IntoThumbnails, QStringLiteral("a.jpg")) }),
    [](const auto &info) { return std::string(info.param.name); });

// The writer downloads nothing in these tests: it passes the fetches back to its caller, in batch
// order and without the row operation between them.
TEST_F(AlertRowWriterTest, FetchesAreHandedBackInOrder)
{
    const AlertRowWriter::Result r
        = apply({ AlertRowOps::fetch(QStringLiteral("/gcm_server_php/TovraUserProfilePic/ann.jpg"),
                      AlertRowOps::IntoThumbnails, QStringLiteral("ann.jpg")),
            received(QStringLiteral("s"), QStringLiteral("t")),
            AlertRowOps::fetch(QStringLiteral("/files/7"), AlertRowOps::IntoMedia,
                QStringLiteral("beach photo.jpg")) });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Comparing the whole text also catches extra fields, such as a leftover op. QJsonObject sorts
    // its keys, hence into, name, path.
    EXPECT_EQ(QJsonDocument(r.fetches).toJson(QJsonDocument::Compact),
        QByteArray(R"([{"into":"thumbnails","name":"ann.jpg","path":"/gcm_server_php/)"
                   R"(TovraUserProfilePic/ann.jpg"},{"into":"media","name":"beach photo.jpg",)"
                   R"("path":"/files/7"}])"));
}

TEST_F(AlertRowWriterTest, ThePushDeliveredAgainChangesNothing)
{
    // The increment is what makes a second run visible: the upsert and the fetch would look the
    // same after being applied twice, but the counter would not.
    const Ops ops { received(QStringLiteral("m-9"), QStringLiteral("Hi")),
        AlertRowOps::increment(QStringLiteral("ShareHistory"),
            { { QStringLiteral("ShareHistoryID"), QStringLiteral("m-9") } },
            QStringLiteral("ShareID")),
        AlertRowOps::fetch(
            QStringLiteral("/files/9"), AlertRowOps::IntoMedia, QStringLiteral("9.jpg")) };
    const AlertRowWriter::Result first = apply(ops, 42);
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_FALSE(first.repeated);

    const AlertRowWriter::Result again = apply(ops, 42);
    ASSERT_TRUE(again.ok) << again.error.toStdString();
    EXPECT_TRUE(again.repeated);
    // A repeat still hands back its fetches, so a caller can carry out downloads that the first
    // delivery did not finish.
    EXPECT_EQ(again.fetches, first.fetches);
    // Still 1: the repeat was reported as ok without running the increment again.
    EXPECT_EQ(value(QStringLiteral("SELECT ShareID FROM ShareHistory")).toInt(), 1);

    // Another push, and a batch that is no push, do their changes.
    EXPECT_FALSE(apply(ops, 43).repeated);
    // Runs with the default pushId of 0, so it is not held to be a repeat of pushes 42 or 43.
    EXPECT_FALSE(apply(ops).repeated);
    // From 1, push 43 makes it 2 and the batch without a push makes it 3. The upsert in those
    // batches does not reset it, because it does not name ShareID.
    EXPECT_EQ(value(QStringLiteral("SELECT ShareID FROM ShareHistory")).toInt(), 3);
}

// The record that a push is done must be undone along with its changes. If it stayed, the next
// delivery would count as a repeat and its rows would be lost.
TEST_F(AlertRowWriterTest, AFailedPushIsNotTakenForDone)
{
    // The first operation is good and the second needs a table that is not there, so the failure
    // comes after some work was done.
    const Ops bad { received(QStringLiteral("m"), QStringLiteral("Hi")),
        upsertInto(QStringLiteral("GRP_404")) };
    EXPECT_FALSE(apply(bad, 7).ok);
    // Delivered again once its group exists: applied then.
    Ops fixed { AlertRowOps::groupTable(QStringLiteral("404")) };
    // Appended after the groupTable operation, since the upsert into GRP_404 needs that table
    // first.
    for (const QJsonValue &op : bad)
        fixed.append(op);
    const AlertRowWriter::Result r = apply(fixed, 7);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(r.repeated);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM GRP_404")).toInt(), 1);
}

TEST_F(AlertRowWriterTest, AMissingOrBrokenFileIsReportedAndLeftAlone)
{
    const QString missing = dir.filePath(QStringLiteral("none.sqlite"));
    // SQLite's default way of opening creates a missing file, which would hide the loss of the
    // database behind an empty one. The writer has to report it instead.
    AlertRowWriter::Result r = AlertRowWriter(missing).apply({ AlertRowOps::groupTable("1") }, 3);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_FALSE(QFile::exists(missing));
    // The error argument may be left out; the return value alone tells of the failure.
    EXPECT_FALSE(AlertRowWriter(missing).markGroupRead(QStringLiteral("1")));

    // SQLite reads the header only when the file is first used, so opening such a file can succeed
    // and the failure shows up later. Both must end in an error.
    const QByteArray garbage(8192, 'x');
    QFile broken(dir.filePath(QStringLiteral("broken.sqlite")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(garbage);
    // Closing writes out QFile's buffer, so the writer finds the full 8192 bytes.
    broken.close();
    QString error;
    r = AlertRowWriter(broken.fileName()).apply({ received("a", "b") });
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_FALSE(AlertRowWriter(broken.fileName()).markGroupRead(QStringLiteral("1"), &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(broken.open(QIODevice::ReadOnly));
    // Byte for byte the same: neither call tried to repair the file or start a new database in it.
    EXPECT_EQ(broken.readAll(), garbage);
}

TEST_F(AlertRowWriterTest, MarkingAGroupReadClearsItsUnreadRowsAndCount)
{
    // viewed is a QVariant so that a row can also hold NULL, which counts as unread like 0.
    const auto message = [](const char *group, const char *id, const QVariant &viewed) {
        return AlertRowOps::upsert(QLatin1String("GRP_") + QLatin1String(group),
            { { QStringLiteral("GMID"), QLatin1String(id) } },
            { { QStringLiteral("isViewed"), viewed } });
    };
    const auto group = [](int id, int unread) {
        return AlertRowOps::upsert(QStringLiteral("BroadcastGroup"),
            { { QStringLiteral("GroupID"), QString::number(id) } },
            { { QStringLiteral("ServerGroupID"), id }, { QStringLiteral("NewMsgCount"), unread } });
    };
    // Group 9 has two unread rows, a with 0 and c with NULL, which fits its count of 2. Group 10
    // is there to show that others are left alone, and group 11 has a count but no message table.
    ASSERT_TRUE(apply({ AlertRowOps::groupTable("9"), AlertRowOps::groupTable("10"),
                          message("9", "a", 0), message("9", "b", 1), message("9", "c", QVariant()),
                          message("10", "d", 0), group(9, 2), group(10, 1), group(11, 4) })
                    .ok);

    AlertRowWriter writer(path);
    QString error;
    ASSERT_TRUE(writer.markGroupRead(QStringLiteral("9"), &error)) << error.toStdString();
    // a and c are now 1, and b was already.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM GRP_9 WHERE isViewed = 1")).toInt(), 3);
    EXPECT_EQ(value(QStringLiteral("SELECT isViewed FROM GRP_10")).toInt(), 0);
    // Group 11 has no message table yet: its count goes all the same.
    ASSERT_TRUE(writer.markGroupRead(QStringLiteral("11"), &error)) << error.toStdString();
    // In the order 9, 10, 11: both marked groups are at 0 and group 10 keeps its 1.
    EXPECT_EQ(value(QStringLiteral("SELECT group_concat(NewMsgCount, ' ') FROM (SELECT NewMsgCount "
                                   "FROM BroadcastGroup ORDER BY ServerGroupID)"))
                  .toString(),
        QStringLiteral("0 1 0"));

    // The id becomes part of a table name, which cannot be bound as a parameter, so it must be a
    // plain number within the length limit.
    for (const char *bad : { "", "9;", "9 OR 1=1", "-9", "1234567890123456789" }) {
        // Cleared each time, or the message from the round before would pass for this one.
        error.clear();
        EXPECT_FALSE(writer.markGroupRead(QLatin1String(bad), &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
    EXPECT_EQ(value(QStringLiteral("SELECT isViewed FROM GRP_10")).toInt(), 0);
}

} // namespace
