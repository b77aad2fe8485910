/*
 * Checks the step that sets isSynced to 1 in the sixteen synced tables of the main database, one
 * table after another. SetUp gives those tables unmarked and deleted rows, then each test starts
 * the chain at the first table or a later one and waits for the status or error entry in the log.
 * A failure ends the run but keeps the marks already made, and a step whose run has ended marks
 * nothing.
 */
#include "com/utils/sync/PrepareDBForSync.h"

#include "SyncStepFixture.h"

#include <QPointer>

namespace {

class PrepareDBForSyncTest : public SyncStepFixture
{
protected:
    void SetUp() override
    {
        SyncStepFixture::SetUp();
        run = SyncRun::begin();
        ASSERT_NE(run, 0);
        // Rows of every kind the marking must reach: unsynced, deleted and
        // a stray mark other than 0 and 1.
        for (const QString &table : PrepareDBForSync::tables()) {
            mainSql(QStringLiteral("UPDATE %1 SET isSynced = 0").arg(table));
            // The key column differs from table to table, so it is read from the schema; pk = 1
            // picks the first column of the primary key.
            const QString key = mainSql(QStringLiteral("SELECT name FROM pragma_table_info(?) "
                                                       "WHERE pk = 1"),
                { table })
                                    .rows.value(0)
                                    .value("name")
                                    .toString();
            ASSERT_FALSE(key.isEmpty()) << table.toStdString();
            mainSql(QStringLiteral("INSERT INTO %1 (%2, isSynced, isDeleted) VALUES (?, 0, 1)")
                        .arg(table, key),
                { QStringLiteral("deleted-") + table });
        }
        mainSql(QStringLiteral("UPDATE Notes SET isSynced = 2 WHERE rowid = (SELECT MIN(rowid) "
                               "FROM Notes)"));
        mainSql(QStringLiteral("UPDATE Notes SET isDeleted = 1 WHERE rowid = (SELECT MAX(rowid) "
                               "FROM Notes)"));
        // Taken after the changes above and before the step runs, to show later that the
        // configuration rows were left alone.
        configBefore = configRows();
    }

    static int count(const QString &table, const QString &where = QStringLiteral("1"))
    {
        return mainSql(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2").arg(table, where))
            .rows.value(0)
            .value("n")
            .toInt();
    }
    static int unmarked(const QString &table)
    {
        // IS NOT also counts NULL, which "isSynced <> 1" would pass over, besides 0 and the stray
        // 2.
        return count(table, QStringLiteral("isSynced IS NOT 1"));
    }

    int run = 0;
    QStringList configBefore;
};

TEST_F(PrepareDBForSyncTest, MarksEveryRowOfTheSixteenTablesAndLeavesTheRestAlone)
{
    ASSERT_EQ(PrepareDBForSync::tables().size(), 16);
    // The step may change the mark but not the deletion flag, so this number must be the same
    // afterwards.
    const int deletedNotes = count(QStringLiteral("Notes"), QStringLiteral("isDeleted = 1"));
    QPointer<PrepareDBForSync> step = new PrepareDBForSync(&recorder);
    step->MarkAsSynced();
    EXPECT_EQ(AppModel::getInstance().SyncStatus, QString(PrepareDBForSync::PREPARING_DATA));
    ASSERT_TRUE(waitForEntry(QStringLiteral("status ")));
    EXPECT_EQ(log, QStringList { QStringLiteral("status MARKED_AS_SYNCED") });
    for (const QString &table : PrepareDBForSync::tables()) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_GT(count(table), 0);
        EXPECT_EQ(unmarked(table), 0);
    }
    // Deleted rows travel as deleted rows.
    EXPECT_EQ(count(QStringLiteral("Notes"), QStringLiteral("isDeleted = 1")), deletedNotes);
    EXPECT_EQ(configRows(), configBefore);
    EXPECT_TRUE(QTest::qWaitFor([&] { return step.isNull(); }, kWaitMs)) << "it lets itself go";
}

TEST_F(PrepareDBForSyncTest, AFailedUpdateStopsTheRunAndLeavesTheLaterTablesUnmarked)
{
    // Step 5 of 16 fails: its table is gone.
    mainSql(QStringLiteral("DROP TABLE NoteAttachment"));
    (new PrepareDBForSync(&recorder))->MarkAsSynced();
    ASSERT_TRUE(waitForEntry(QStringLiteral("error ")));
    QTest::qWait(20);
    ASSERT_EQ(log.size(), 2) << log.join(" | ").toStdString();
    EXPECT_EQ(log.at(0), "SYNC_ERROR");
    EXPECT_TRUE(log.at(1).contains("NoteAttachment")) << log.at(1).toStdString();
    EXPECT_FALSE(hasEntry(QStringLiteral("status")));
    EXPECT_FALSE(SyncRun::active(run));
    const QStringList &tables = PrepareDBForSync::tables();
    for (int i = 0; i < tables.size(); ++i) {
        // Index 4 is the dropped fifth table, which can no longer be counted.
        if (i == 4)
            continue;
        SCOPED_TRACE(tables.at(i).toStdString());
        // No transaction: the tables before the failure stay marked.
        EXPECT_EQ(unmarked(tables.at(i)) == 0, i < 4);
    }
}

TEST_F(PrepareDBForSyncTest, EachTableStartsTheChainThereAndAnEndedRunMarksNothing)
{
    (new PrepareDBForSync(&recorder))->prepareTable_ToDoItems();
    ASSERT_TRUE(waitForEntry(QStringLiteral("status MARKED_AS_SYNCED")));
    const QStringList &tables = PrepareDBForSync::tables();
    for (int i = 0; i < tables.size(); ++i)
        EXPECT_EQ(unmarked(tables.at(i)) == 0, i >= 14) << tables.at(i).toStdString();

    log.clear();
    // Gives the table unmarked rows again, so that the last check does not depend on what the
    // first chain did to it.
    mainSql(QStringLiteral("UPDATE TodoTags SET isSynced = 0"));
    SyncRun::end(run);
    (new PrepareDBForSync(&recorder))->prepareTable_ToDoTags();
    QTest::qWait(50);
    settle();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_GT(unmarked(QStringLiteral("TodoTags")), 0);
}

} // namespace
