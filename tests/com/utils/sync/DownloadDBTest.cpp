#include "com/utils/sync/DownloadDB.h"

#include "SyncStepFixture.h"
#include "com/utils/sync/FolderStructure.h"
#include "com/utils/sync/SyncDatabase.h"

#include <QDir>
#include <QFile>
#include <QPointer>

namespace {

class DownloadDBTest : public SyncStepFixture
{
protected:
    void SetUp() override
    {
        SyncStepFixture::SetUp();
        linkAndBeginRun();
        // Two revisions of the cloud copy, both real databases.
        older = readAll(mainPath());
        ASSERT_FALSE(older.isEmpty());
        olderRev = putOnDropbox("Apps/TOVRA/File", "info001", older);
        // Changing one title makes the two revisions differ in their bytes. Without that
        // difference, comparing the master with the older bytes could not tell which revision was
        // fetched.
        mainSql(QStringLiteral("UPDATE Notes SET NoteTitle = 'changed'"));
        newerRev = putOnDropbox("Apps/TOVRA/File", "info001", readAll(mainPath()));
        ASSERT_NE(older, readAll(mainPath()));
        // Taken after the uploads, so that a later comparison counts only what the step itself
        // sends.
        base = standIn.requestCount();
    }

    // Downloads, waits for the copy to be written and hands over to the
    // merge; what the merge raises when it ends is raised here unless the
    // merge raised it already.
    void downloadAndMerge(DownloadDB *step, const QString &rev)
    {
        step->getDBFile(rev);
        // Waiting for either outcome lets a failed download show its log at once instead of
        // running into the timeout. A failed ASSERT leaves only this helper, and the calling test
        // goes on.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return step->merger() || hasEntry(QStringLiteral("error")); }, kWaitMs));
        ASSERT_FALSE(hasEntry(QStringLiteral("error"))) << log.join(" | ").toStdString();
        if (!hasEntry(QStringLiteral("status")))
            AppModel::getInstance().dispatchEvent(QString(SyncDatabase::TABLE_SYNCED));
    }

    int base = 0;
    QByteArray older;
    QString olderRev;
    QString newerRev;
};

TEST_F(DownloadDBTest, WritesTheCopyAtTheRevisionAndAnnouncesOnceTheMergeHasEnded)
{
    // An older master is replaced, never appended to.
    QFile stale(SyncDatabase::masterPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // Filler that survives before or after the downloaded bytes makes the comparison below fail.
    stale.write(QByteArray(300000, 'x'));
    stale.close();

    QPointer<DownloadDB> step = new DownloadDB(&recorder);
    // The older revision is requested although the newer one was uploaded last, so the bytes show
    // whether the revision was honoured.
    downloadAndMerge(step, olderRev);
    EXPECT_EQ(readAll(SyncDatabase::masterPath()), older) << "the revision asked for";
    EXPECT_EQ(AppModel::getInstance().SyncStatus, QString(DownloadDB::DOWNLOADING));
    ASSERT_TRUE(waitForEntry(QStringLiteral("status")));
    EXPECT_EQ(log, QStringList { "status DB_DOWNLOADED_AND_SYNCED" });

    // A later "TableSynced" is not heard.
    AppModel::getInstance().dispatchEvent(QString(SyncDatabase::TABLE_SYNCED));
    EXPECT_EQ(log, QStringList { "status DB_DOWNLOADED_AND_SYNCED" });
    EXPECT_TRUE(QTest::qWaitFor([&] { return step.isNull(); }, kWaitMs));

    const auto gets = requestsTo("/1/files/sandbox/File/info001");
    ASSERT_EQ(gets.size(), 1);
    EXPECT_TRUE(gets.first().query.contains("rev=" + olderRev)) << gets.first().query.toStdString();
    // Only the master itself is left: the temporary file was renamed.
    const QStringList leftovers = QDir(QFileInfo(SyncDatabase::masterPath()).path())
                                      .entryList({ "TOVRA_Master*" }, QDir::Files);
    EXPECT_EQ(leftovers, QStringList { "TOVRA_Master.db" });
}

TEST_F(DownloadDBTest, FaultsEndTheRunWithTheirTexts)
{
    // The status has not yet moved on to DOWNLOADING when these faults strike, so the error texts
    // carry STARTING.
    const QString status = ErrorPrefix + DownloadDB::STARTING;
    struct Case
    {
        const char *name;
        std::function<void(DropboxStandIn &, int)> inject;
        std::function<bool(const QString &)> textFits;
    };
    const Case cases[] = {
        { "dropped connection", [](DropboxStandIn &s, int next) { s.dropAt(next); },
            [&](const QString &t) {
                // The status stands twice.
                return t
                    == QString(FolderStructure::AUTH_FAILED) + "\nat " + status + "\n" + status;
            } },
        { "server error", [](DropboxStandIn &s, int next) { s.failAt(next, 503); },
            [&](const QString &t) {
                return t.startsWith(QString(DownloadDB::DOWNLOAD_ERROR) + "{")
                    && t.endsWith("}\n" + status) && !t.contains("Error #1009");
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // A step sends nothing in an ended run, and each fault ends its run, so every case begins
        // a new one.
        SyncRun::end(SyncRun::current());
        const int r = SyncRun::begin();
        AppModel::getInstance().SyncStatus = QString();
        c.inject(standIn, standIn.requestCount() + 1);
        (new DownloadDB(&recorder))->getDBFile(newerRev);
        ASSERT_TRUE(waitForEntry(QStringLiteral("error")));
        ASSERT_EQ(log.size(), 2) << log.join(" | ").toStdString();
        EXPECT_EQ(log.at(0), "SYNC_ERROR");
        // An error entry reads "error " followed by the text; mid(6) cuts off those six
        // characters.
        EXPECT_TRUE(c.textFits(log.at(1).mid(6))) << log.at(1).toStdString();
        EXPECT_FALSE(SyncRun::active(r));
        standIn.clearFaults();
    }
}

TEST_F(DownloadDBTest, AMergeThatFailedAnnouncesNothingAndKeepsTheErrorStatus)
{
    QPointer<DownloadDB> step = new DownloadDB(&recorder);
    step->getDBFile(newerRev);
    // The pointer is checked first because the step may delete itself while the events are being
    // processed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return step && step->merger(); }, kWaitMs));
    // What a failing merge does: it ends the run, then raises "TableSynced".
    SyncRun::fail(run, [](const QString &status) { return "In Dropbox DB, broken\n" + status; });
    AppModel::getInstance().dispatchEvent(QString(SyncDatabase::TABLE_SYNCED));
    // Gives a queued announcement time to arrive, since the test proves that none comes.
    QTest::qWait(20);
    EXPECT_FALSE(hasEntry(QStringLiteral("status"))) << log.join(" | ").toStdString();
    // The failure came after the download, so the prefix stands before DOWNLOADING and not before
    // STARTING.
    EXPECT_EQ(AppModel::getInstance().SyncStatus, ErrorPrefix + DownloadDB::DOWNLOADING);
}

TEST_F(DownloadDBTest, ACopyThatCannotBeWrittenStopsTheRun)
{
    // The file has to go first, because mkpath cannot create a folder where a file of that name
    // exists.
    QFile::remove(SyncDatabase::masterPath());
    ASSERT_TRUE(QDir().mkpath(SyncDatabase::masterPath())); // a folder stands there
    (new DownloadDB(&recorder))->getDBFile(newerRev);
    ASSERT_TRUE(waitForEntry(QStringLiteral("error")));
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log.at(1).startsWith("error " + QString(DownloadDB::DOWNLOAD_ERROR)));
    EXPECT_TRUE(log.at(1).endsWith("\n" + ErrorPrefix + DownloadDB::STARTING))
        << log.at(1).toStdString();
    EXPECT_FALSE(SyncRun::active(run));
}

TEST_F(DownloadDBTest, AnEndedRunSendsNothing)
{
    // The run ends before the step starts, so neither a request nor an error message may follow.
    SyncRun::end(run);
    (new DownloadDB(&recorder))->getDBFile(newerRev);
    QTest::qWait(20);
    EXPECT_EQ(standIn.requestCount(), base);
    EXPECT_TRUE(log.isEmpty());
}

} // namespace
