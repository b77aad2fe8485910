#include "com/model/DataModel/Search/SearchRows.h"

#include "com/model/DataModel/DataAccess.h"
#include "sqlite/SqliteConnection.h"

#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

const QTimeZone kZone("Europe/Berlin");

class SearchRowsTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    SqliteConnection db;

    void SetUp() override
    {
        ASSERT_TRUE(db.open(dir.filePath("s.sqlite")));
        ASSERT_TRUE(db.exec(QStringLiteral(
            "CREATE TABLE Item (Title TEXT, Kind TEXT, Size INTEGER, Ratio REAL, Data BLOB, "
            "Status INTEGER, CreatedDateTime DATETIME, LastModifiedDateTime DATETIME)")));
    }

    // Rows whose texts repeat down a column, change, go empty, NULL and long,
    // with stamps that read and some that do not.
    void fill(int rows)
    {
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM Item")));
        ASSERT_TRUE(db.exec(QStringLiteral("BEGIN")));
        for (int i = 0; i < rows; ++i) {
            const QVariant title = i % 7 == 0 ? QVariant()
                : i % 5 == 0                  ? QVariant(QString())
                : i % 3 == 0 ? QVariant(QString(200, QChar(u'é')) + QString::number(i))
                             : QVariant(QStringLiteral("title %1").arg(i / 4));
            const QVariant stamp = i % 11 == 0 ? QVariant(QStringLiteral("soon"))
                                               : QVariant(QStringLiteral("2024-03-%1 10:%2:05.250")
                                                              .arg(1 + i % 28, 2, 10, QChar(u'0'))
                                                              .arg(i % 60, 2, 10, QChar(u'0')));
            ASSERT_TRUE(db.run(QStringLiteral("INSERT INTO Item VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                { title, i % 2 ? QStringLiteral("Event") : QStringLiteral("Reminder"), i, i * 0.5,
                    i % 4 ? QVariant() : QVariant(QByteArray(3, char(i))), i % 2, stamp, stamp }))
                << db.errorText().toStdString();
        }
        ASSERT_TRUE(db.exec(QStringLiteral("COMMIT")));
    }

    // What the search made of the rows before: every row read whole, then
    // the stamps converted and Status set on it.
    QList<QVariantMap> expected(
        const QString &sql, const QVariantList &params, const SearchRows::Form &form)
    {
        SqliteResult result;
        EXPECT_TRUE(db.run(sql, params, &result)) << db.errorText().toStdString();
        DataAccess::toLocalStampsIn(result.rows, kZone, form.localStamps);
        if (!form.utcStamps.isEmpty())
            DataAccess::toUtcStamps(result.rows, form.utcStamps);
        if (form.unselected)
            for (QVariantMap &row : result.rows)
                row.insert(QStringLiteral("Status"), false);
        return result.rows;
    }
};

// However many rows (none, one, around a small or a full batch's end, many
// batches), the records are those of a whole read in statement order, in
// every form.
TEST_F(SearchRowsTest, RowsAreThoseOfAWholeReadInTheirOrder)
{
    const QString sql = QStringLiteral(
        "SELECT *, substr(Title, 1, 3) AS Title, 'Item' AS AttachmentType FROM Item "
        "WHERE Size >= ? ORDER BY Size DESC");
    const struct
    {
        const char *name;
        SearchRows::Form form;
    } forms[] = {
        { "search", SearchRows::searchForm() },
        { "as stored", { {}, {}, false, {}, {}, {} } },
        { "local and UTC",
            { { QStringLiteral("CreatedDateTime") }, { QStringLiteral("LastModifiedDateTime") },
                true, {}, {}, {} } },
    };
    for (const int rows : { 0, 1, 31, 32, 33, 255, 256, 257, 513, 1024, 1025, 1281, 3000 }) {
        fill(rows);
        for (const auto &f : forms) {
            SCOPED_TRACE(testing::Message() << rows << " rows, " << f.name);
            QList<QVariantMap> made { { { QStringLiteral("stale"), 1 } } };
            SqliteError error;
            ASSERT_TRUE(SearchRows::read(db, sql, { 0 }, f.form, kZone, &made, &error))
                << error.message.toStdString();
            const QList<QVariantMap> whole = expected(sql, { 0 }, f.form);
            ASSERT_EQ(made.size(), whole.size());
            for (qsizetype i = 0; i < made.size(); ++i) {
                ASSERT_EQ(made[i], whole[i]) << "row " << i;
                // Equal is not enough: 1.0 equals 1, and a blob its text.
                for (auto it = whole[i].cbegin(); it != whole[i].cend(); ++it)
                    ASSERT_EQ(made[i].value(it.key()).typeId(), it->typeId())
                        << "row " << i << ", " << it.key().toStdString();
            }
        }
    }
}

// Stamps repeated down a column and across a row's two stamps, changing
// back and forth, not reading, NULL or in the hour a clock change repeats,
// across a batch's end, with both stamps read alike or each its own way:
// each row reads as its own text does.
TEST_F(SearchRowsTest, RepeatedStampsReadAsTheirOwnTexts)
{
    const QVariant stamps[] = { QStringLiteral("2024-06-01 10:00:00"),
        QStringLiteral("2024-06-01 10:00:00"), QStringLiteral("2024-06-01 10:00:01"),
        QStringLiteral("2024-06-01 10:00:00"), QStringLiteral("2024-10-27 00:30:00.500"),
        QStringLiteral("2024-10-27 01:30:00.500"), QStringLiteral("2024-10-27 01:30:00.500"),
        QStringLiteral("soon"), QStringLiteral("soon"), QVariant(), QVariant(),
        QStringLiteral("2024-06-01 10:00:00"), QString(), QString(), 20240601 };
    ASSERT_TRUE(db.exec(QStringLiteral("BEGIN")));
    for (int i = 0; i < 600; ++i) {
        const QVariant &stamp = stamps[(i / 2) % std::size(stamps)];
        ASSERT_TRUE(db.run(QStringLiteral("INSERT INTO Item (Title, Size, CreatedDateTime, "
                                          "LastModifiedDateTime) VALUES ('t', ?, ?, ?)"),
            { i, stamp, stamps[i % std::size(stamps)] }))
            << db.errorText().toStdString();
    }
    ASSERT_TRUE(db.exec(QStringLiteral("COMMIT")));
    const QString sql = QStringLiteral("SELECT * FROM Item ORDER BY Size");
    const struct
    {
        const char *name;
        SearchRows::Form form;
    } forms[] = {
        { "both local", SearchRows::searchForm() },
        { "local and UTC",
            { { QStringLiteral("CreatedDateTime") }, { QStringLiteral("LastModifiedDateTime") },
                true, {}, {}, {} } },
        { "UTC and local",
            { { QStringLiteral("LastModifiedDateTime") }, { QStringLiteral("CreatedDateTime") },
                true, {}, {}, {} } },
    };
    for (const auto &f : forms) {
        SCOPED_TRACE(f.name);
        QList<QVariantMap> made;
        SqliteError error;
        ASSERT_TRUE(SearchRows::read(db, sql, {}, f.form, kZone, &made, &error))
            << error.message.toStdString();
        const QList<QVariantMap> whole = expected(sql, {}, f.form);
        ASSERT_EQ(made.size(), whole.size());
        for (qsizetype i = 0; i < made.size(); ++i) {
            ASSERT_EQ(made[i], whole[i]) << "row " << i;
            for (const char *stamp : { "CreatedDateTime", "LastModifiedDateTime" })
                ASSERT_EQ(made[i][stamp].toDateTime().offsetFromUtc(),
                    whole[i][stamp].toDateTime().offsetFromUtc())
                    << "row " << i << ", " << stamp;
        }
    }
}

// Reads one after another on one thread, wide and narrow, long and short,
// one failing between them: each read's records are its own rows, whatever
// the reads before it left behind.
TEST_F(SearchRowsTest, EachReadIsItsOwnAfterOthers)
{
    fill(3000);
    const QString wide = QStringLiteral(
        "SELECT *, Kind AS Again, length(Title) AS Length, 'Item' AS AttachmentType FROM Item "
        "WHERE Size >= ? ORDER BY Size DESC");
    const QString narrow
        = QStringLiteral("SELECT Size, Title FROM Item WHERE Size >= ? ORDER BY Size");
    const QString failing = QStringLiteral(
        "SELECT *, CASE WHEN Size = 1200 THEN abs(-9223372036854775807 - 1) END AS Bad "
        "FROM Item WHERE Size >= ? ORDER BY rowid");
    const struct
    {
        const QString &sql;
        int from;
        bool fails;
    } reads[] = { { wide, 0, false }, { narrow, 2960, false }, { wide, 2999, false },
        { narrow, 0, false }, { failing, 0, true }, { wide, 1975, false }, { narrow, 3000, false },
        { wide, 0, false } };
    for (const auto &read : reads) {
        SCOPED_TRACE(
            testing::Message() << read.sql.left(30).toStdString() << " from " << read.from);
        QList<QVariantMap> made;
        SqliteError error;
        ASSERT_EQ(SearchRows::read(
                      db, read.sql, { read.from }, SearchRows::searchForm(), kZone, &made, &error),
            !read.fails)
            << error.message.toStdString();
        if (read.fails)
            continue;
        const QList<QVariantMap> whole
            = expected(read.sql, { read.from }, SearchRows::searchForm());
        ASSERT_EQ(made.size(), whole.size());
        for (qsizetype i = 0; i < made.size(); ++i)
            ASSERT_EQ(made[i], whole[i]) << "row " << i;
    }
}

// The key column comes back row by row beside the records.
TEST_F(SearchRowsTest, KeyColumnComesBackRowByRow)
{
    fill(700);
    SearchRows::Form form = SearchRows::searchForm();
    form.keyColumn = QStringLiteral("Kind");
    QVariantList rows;
    QStringList keys { QStringLiteral("stale") };
    SqliteError error;
    ASSERT_TRUE(SearchRows::read(db, QStringLiteral("SELECT * FROM Item ORDER BY rowid"), {}, form,
        kZone, &rows, &error, &keys));
    ASSERT_EQ(rows.size(), 700);
    ASSERT_EQ(keys.size(), 700);
    for (qsizetype i = 0; i < rows.size(); ++i)
        ASSERT_EQ(keys[i], rows[i].toMap().value(QStringLiteral("Kind")).toString()) << "row " << i;
}

// A read taken in two steps knows its key column once stepped, in every
// kind of value the column holds, and its records, taken after another
// statement ran on the connection, are those a whole read gives.
TEST_F(SearchRowsTest, SteppedReadKeysComeBeforeItsRecords)
{
    fill(1300);
    const QString sql = QStringLiteral("SELECT * FROM Item ORDER BY rowid");
    for (const char *column : { "Title", "Size", "Ratio", "Data" }) {
        SCOPED_TRACE(column);
        SearchRows::Form form = SearchRows::searchForm();
        form.keyColumn = QString::fromUtf8(column);
        QVariantList whole;
        QStringList wholeKeys;
        SqliteError error;
        ASSERT_TRUE(SearchRows::read(db, sql, {}, form, kZone, &whole, &error, &wholeKeys));
        SearchRows::SteppedRead stepped(db, sql, {}, form, kZone);
        ASSERT_TRUE(stepped.stepped(&error)) << error.message.toStdString();
        EXPECT_EQ(stepped.steppedKeys(), wholeKeys);
        QList<QVariantMap> between;
        ASSERT_TRUE(SearchRows::read(db, QStringLiteral("SELECT * FROM Item WHERE Size < ?"),
            { 40 }, form, kZone, &between, &error));
        EXPECT_EQ(between.size(), 40);
        QVariantList rows;
        QStringList keys;
        ASSERT_TRUE(stepped.finish(&rows, &error, &keys));
        EXPECT_EQ(rows, whole);
        EXPECT_EQ(keys, wholeKeys);
    }
    SqliteError error;
    SearchRows::SteppedRead failing(
        db, QStringLiteral("SELECT * FROM Missing"), {}, SearchRows::searchForm(), kZone);
    EXPECT_FALSE(failing.stepped(&error));
    EXPECT_EQ(error.message, QStringLiteral("no such table: Missing"));
    QVariantList rows { 1 };
    EXPECT_FALSE(failing.finish(&rows, &error));
    EXPECT_TRUE(rows.isEmpty());
}

// A required stamp leaves out each row whose stamp does not read, whichever
// thread made it, and the keys and places of the rows kept stay beside them;
// each place is where its own record holds the place key, which stands in
// for a column of its name.
TEST_F(SearchRowsTest, RowsKeptKeepTheirKeysAndPlaces)
{
    SearchRows::Form form = SearchRows::searchForm();
    form.keyColumn = QStringLiteral("Size");
    form.placeKey = QStringLiteral("Items");
    form.requiredStamp = QStringLiteral("CreatedDateTime");
    const QString sql = QStringLiteral("SELECT *, Kind AS Items FROM Item ORDER BY Size DESC");
    for (const int rows : { 0, 1, 11, 12, 13, 130, 1100 }) {
        SCOPED_TRACE(testing::Message() << rows << " rows");
        fill(rows);
        QList<QVariantMap> whole = expected(sql, {}, form);
        whole.removeIf([](const QVariantMap &row) {
            return !row.value(QStringLiteral("CreatedDateTime")).toDateTime().isValid();
        });
        QVariantList made { 1 };
        QStringList keys { QStringLiteral("stale") };
        std::vector<QVariant *> places { nullptr };
        SqliteError error;
        ASSERT_TRUE(SearchRows::read(db, sql, {}, form, kZone, &made, &error, &keys, &places))
            << error.message.toStdString();
        ASSERT_EQ(made.size(), whole.size());
        ASSERT_EQ(keys.size(), whole.size());
        ASSERT_EQ(places.size(), size_t(whole.size()));
        for (qsizetype i = 0; i < made.size(); ++i) {
            QVariantMap row = whole[i];
            row.insert(QStringLiteral("Items"), QVariantList());
            ASSERT_EQ(made[i].toMap(), row) << "row " << i;
            ASSERT_EQ(
                made[i].toMap().value(QStringLiteral("Items")).typeId(), QMetaType::QVariantList);
            ASSERT_EQ(keys[i], row.value(QStringLiteral("Size")).toString()) << "row " << i;
            *places[size_t(i)] = QVariantList { i };
        }
        for (qsizetype i = 0; i < made.size(); ++i)
            ASSERT_EQ(made[i].toMap().value(QStringLiteral("Items")), QVariantList { i })
                << "row " << i;
    }
}

// Reads on several threads at once, each on its own connection: the helpers
// one read keeps waiting for its next batch leave the others to finish, and
// every read's records are its own rows.
TEST_F(SearchRowsTest, ReadsOnSeveralThreadsAtOnceEachGetTheirOwnRows)
{
    fill(3000);
    const QString sql = QStringLiteral("SELECT * FROM Item WHERE Size >= ? ORDER BY rowid");
    const SearchRows::Form form = SearchRows::searchForm();
    const int froms[] = { 0, 1000, 2990, 3000 };
    std::vector<QList<QVariantMap>> wanted;
    for (const int from : froms)
        wanted.push_back(expected(sql, { from }, form));
    std::vector<QString> faults(std::size(froms));
    std::vector<std::thread> readers;
    for (size_t t = 0; t < std::size(froms); ++t) {
        readers.emplace_back([&, t] {
            SqliteConnection own;
            if (!own.open(dir.filePath("s.sqlite"))) {
                faults[t] = QStringLiteral("no connection");
                return;
            }
            for (int round = 0; round < 5 && faults[t].isEmpty(); ++round) {
                QList<QVariantMap> made;
                SqliteError error;
                if (!SearchRows::read(own, sql, { froms[t] }, form, kZone, &made, &error))
                    faults[t] = error.message;
                else if (made != wanted[t])
                    faults[t] = QStringLiteral("round %1: %2 rows, not %3")
                                    .arg(round)
                                    .arg(made.size())
                                    .arg(wanted[t].size());
            }
        });
    }
    for (std::thread &reader : readers)
        reader.join();
    for (size_t t = 0; t < std::size(froms); ++t)
        EXPECT_EQ(faults[t], QString()) << "from " << froms[t];
}

// A statement that fails part way, after rows have gone to the helpers,
// fails whole with SQLite's text and leaves no rows; it runs again after.
TEST_F(SearchRowsTest, FailurePartWayLeavesNoRows)
{
    fill(2000);
    const QString failing = QStringLiteral(
        "SELECT *, CASE WHEN Size = ? THEN abs(-9223372036854775807 - 1) END AS Bad FROM Item "
        "ORDER BY rowid");
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        QList<QVariantMap> rows { { { QStringLiteral("stale"), 1 } } };
        SqliteError error;
        EXPECT_FALSE(SearchRows::read(
            db, failing, { 1500 }, SearchRows::searchForm(), kZone, &rows, &error));
        EXPECT_TRUE(rows.isEmpty());
        EXPECT_EQ(error.message, QStringLiteral("integer overflow"));
    }
    QList<QVariantMap> rows;
    SqliteError error;
    ASSERT_TRUE(
        SearchRows::read(db, failing, { -1 }, SearchRows::searchForm(), kZone, &rows, &error));
    EXPECT_EQ(rows.size(), 2000);

    EXPECT_FALSE(SearchRows::read(db, QStringLiteral("SELECT * FROM Missing"), {},
        SearchRows::searchForm(), kZone, &rows, &error));
    EXPECT_EQ(error.message, QStringLiteral("no such table: Missing"));
    EXPECT_FALSE(SearchRows::read(db, QStringLiteral("SELECT * FROM Item WHERE Size = ?"), {},
        SearchRows::searchForm(), kZone, &rows, &error))
        << "a value left out fails before the statement runs";
}

// Answers are freed one at a time in the order they were released, on a
// thread that is not the caller's: an answer still being freed holds back
// the next, not a helper of the next read.
TEST_F(SearchRowsTest, AnswersAreFreedInTurnOffTheCallersThread)
{
    struct Frees
    {
        std::mutex lock;
        std::condition_variable changed;
        std::vector<int> order;
        std::set<std::thread::id> threads;
        bool firstMayEnd = false;
    };
    // Its free waits, the first one's until the test lets it end.
    class Answer
    {
    public:
        Answer(std::shared_ptr<Frees> frees, int number)
            : m_frees(std::move(frees))
            , m_number(number)
        {
        }
        Answer(const Answer &) = delete;
        Answer &operator=(const Answer &) = delete;
        ~Answer()
        {
            std::unique_lock<std::mutex> hold(m_frees->lock);
            if (m_number == 0)
                m_frees->changed.wait_for(
                    hold, std::chrono::seconds(10), [this] { return m_frees->firstMayEnd; });
            m_frees->order.push_back(m_number);
            m_frees->threads.insert(std::this_thread::get_id());
            m_frees->changed.notify_all();
        }

    private:
        std::shared_ptr<Frees> m_frees;
        int m_number;
    };
    auto frees = std::make_shared<Frees>();
    for (int n = 0; n < 4; ++n)
        SearchRows::release(std::make_shared<const Answer>(frees, n));
    {
        std::unique_lock<std::mutex> hold(frees->lock);
        // While the first is being freed no other is.
        EXPECT_FALSE(frees->changed.wait_for(
            hold, std::chrono::milliseconds(300), [&] { return !frees->order.empty(); }))
            << "answer " << frees->order.front() << " was freed first";
        frees->firstMayEnd = true;
        frees->changed.notify_all();
        ASSERT_TRUE(frees->changed.wait_for(
            hold, std::chrono::seconds(10), [&] { return frees->order.size() == 4; }));
    }
    EXPECT_EQ(frees->order, (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ(frees->threads.size(), 1u);
    EXPECT_EQ(frees->threads.count(std::this_thread::get_id()), 0u);
}

} // namespace
