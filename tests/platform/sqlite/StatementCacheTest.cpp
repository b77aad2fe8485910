#include "sqlite/StatementCache.h"

#include "sqlite/SqliteConnection.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class StatementCacheTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    SqliteConnection db;
    StatementCache cache { 3 };

    void SetUp() override { ASSERT_TRUE(db.open(dir.filePath("c.sqlite"))); }
    static QString text(int n) { return QStringLiteral("SELECT %1").arg(n); }
    void add(int n) { cache.insert(text(n), db.prepare(text(n))); }
};

// A full cache gives up the statement used longest ago, not all of them:
// the texts in use stay prepared while one-off texts pass through.
TEST_F(StatementCacheTest, FullCacheDropsTheLeastRecentlyUsed)
{
    add(1);
    add(2);
    add(3);
    ASSERT_NE(cache.find(text(1)), nullptr); // 1 is now the most recent
    add(4);
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache.find(text(2)), nullptr);
    EXPECT_NE(cache.find(text(3)), nullptr);
    EXPECT_NE(cache.find(text(1)), nullptr);
    EXPECT_NE(cache.find(text(4)), nullptr);
    add(5); // 3 was used longest ago now
    EXPECT_EQ(cache.find(text(3)), nullptr);
    EXPECT_NE(cache.find(text(1)), nullptr);
}

TEST_F(StatementCacheTest, FoundStatementRunsAgain)
{
    add(7);
    SqliteStatement *st = cache.find(text(7));
    ASSERT_NE(st, nullptr);
    for (int run = 0; run < 2; ++run) {
        QList<QVariantMap> rows;
        ASSERT_TRUE(st->readAll(&rows));
        EXPECT_EQ(rows.value(0).value("7").toInt(), 7);
        st->reset();
    }
}

// The same characters find their statement at once; a copy changed after it
// was made, or a shorter view of the same characters, is another text.
TEST_F(StatementCacheTest, OnlyTheSameTextFindsItsStatement)
{
    const QString kept = text(1);
    cache.insert(kept, db.prepare(kept));
    SqliteStatement *first = cache.find(kept);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.find(QString(kept)), first);

    QString changed = kept;
    changed[changed.size() - 1] = u'2';
    EXPECT_EQ(cache.find(changed), nullptr);
    const QString shorter = QString::fromRawData(kept.constData(), kept.size() - 1);
    EXPECT_EQ(cache.find(shorter), nullptr);

    cache.insert(changed, db.prepare(changed));
    QList<QVariantMap> two;
    ASSERT_TRUE(cache.find(changed)->readAll(&two));
    EXPECT_EQ(two.value(0).value("2").toInt(), 2);
    QList<QVariantMap> one;
    ASSERT_TRUE(cache.find(kept)->readAll(&one));
    EXPECT_EQ(one.value(0).value("1").toInt(), 1);
}

} // namespace
