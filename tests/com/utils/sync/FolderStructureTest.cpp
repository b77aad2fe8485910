/*
 * Runs FolderStructure against a local DropboxStandIn and judges it by two traces: the events it
 * raises, kept as texts in a log, and the number of requests the server received. The fixture
 * links a client, puts it into the AppModel singleton, notes the request count and begins a
 * SyncRun. Some cases go through walk(), which waits for the closing log entry; others call
 * createFolder() directly to see what happens when no walk should take place. The last test uses
 * no server, as it checks the matching of error texts alone.
 */
#include "com/utils/sync/FolderStructure.h"

#include "DropboxStandIn.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/DBStatusClass.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/utils/sync/SyncEventLog.h"
#include "com/utils/sync/SyncRun.h"
#include "network/DropboxClient.h"
#include "support/DropboxLink.h"

#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString Key = QStringLiteral("standinkey00001");
const QString Secret = QStringLiteral("standinsecret01");

// The folders the stand-in is asked to make: the app folder itself is
// answered by the client.
QStringList askedFolders(const DropboxStandIn &standIn)
{
    QStringList asked;
    for (const auto &r : standIn.requests()) {
        if (r.path == QLatin1String("/1/fileops/create_folder"))
            asked << r.path;
    }
    return asked;
}

// AppModel and TovraEvent are singletons that outlive a test, so SetUp puts the model's fields
// into a known state and TearDown takes back the client pointer and the listener before the
// fixture's members are destroyed.
class FolderStructureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standIn.start()) << standIn.errorText().toStdString();
        const QUrl base(standIn.baseUrl());
        client.setBaseAddresses(base, base, base);
        ASSERT_EQ(linkToStandIn(client), QString());
        AppModel &model = AppModel::getInstance();
        model.dropAPI = &client;
        model.folderCreated = false;
        model.SyncStatus = QString();
        recordSyncEvents(&listener, &log);
        // Taken after linking, so that the requests of the link itself stay out of
        // sentSinceLink().
        base0 = standIn.requestCount();
        run = SyncRun::begin();
        ASSERT_NE(run, 0);
    }

    void TearDown() override
    {
        // Asks for the current run instead of using the member, so whatever run is live by now is
        // the one ended.
        SyncRun::end(SyncRun::current());
        AppModel &model = AppModel::getInstance();
        model.dropAPI = nullptr;
        model.folderCreated = false;
        model.SyncStatus = QString();
        TovraEvent::getInstance().removeEventListeners(&listener);
        model.removeEventListeners(&listener);
    }

    // A step as the run makes it: it lets itself go once it has ended.
    QPointer<FolderStructure> makeStep() { return new FolderStructure(&listener); }

    // Runs a walk from "Apps" until it ends (a status word or an error); a
    // walk that failed ended its run, so the next one begins a new run.
    void walk()
    {
        // Must be empty before the step starts, or the wait below would be satisfied by the last
        // entry of an earlier walk.
        log.clear();
        if (!SyncRun::running())
            run = SyncRun::begin();
        QPointer<FolderStructure> step = makeStep();
        step->createFolder(QStringLiteral("Apps"));
        // A failure logs "SYNC_ERROR" first and its "error ..." text second. Skipping entries that
        // begin with "SYNC" keeps the wait going until that text has arrived.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return !log.isEmpty() && !log.last().startsWith("SYNC"); }, 10000));
        QTest::qWait(20); // nothing more may follow
    }

    int sentSinceLink() const { return standIn.requestCount() - base0; }

    QTemporaryDir dir;
    DropboxStandIn standIn { dir.path(), Key, Secret };
    DropboxClient client { Key, Secret };
    QObject listener;
    QStringList log;
    int base0 = 0;
    int run = 0;
};

TEST_F(FolderStructureTest, AFreshAccountGetsItsSixFoldersInOrder)
{
    walk();
    EXPECT_EQ(log, QStringList { "status FOLDER_STRUCTURE_CREATED" });
    EXPECT_TRUE(AppModel::getInstance().folderCreated);
    EXPECT_EQ(AppModel::getInstance().SyncStatus, QString(FolderStructure::PREPARING));
    // "Apps" and "Apps/TOVRA" are the app folder: nothing is sent for them.
    EXPECT_EQ(sentSinceLink(), 6);
    // Six requests in total and six to the folder address: the walk sends no other kind of
    // request.
    EXPECT_EQ(askedFolders(standIn).size(), 6);
}

TEST_F(FolderStructureTest, FoldersThatExistCountAsMadeInEitherWording)
{
    walk(); // the tree is there from now on
    ASSERT_EQ(log, QStringList { "status FOLDER_STRUCTURE_CREATED" });
    for (const auto wording :
        { DropboxStandIn::ExistsWording::Old, DropboxStandIn::ExistsWording::New }) {
        SCOPED_TRACE(wording == DropboxStandIn::ExistsWording::Old ? "old" : "new");
        standIn.setExistsWording(wording);
        // The first walk left this true, and a true flag answers without any request, so the count
        // of six below would come out as 0.
        AppModel::getInstance().folderCreated = false;
        const int before = standIn.requestCount();
        walk();
        EXPECT_EQ(log, QStringList { "status FOLDER_STRUCTURE_CREATED" });
        EXPECT_EQ(standIn.requestCount() - before, 6) << "each folder asked once";
    }
}

TEST_F(FolderStructureTest, ATreeMadeEarlierInThePopupIsNotWalkedAgain)
{
    // Set by hand in place of a real walk; the step has nothing else to tell it that the tree is
    // there.
    AppModel::getInstance().folderCreated = true;
    log.clear();
    QPointer<FolderStructure> step = makeStep();
    step->createFolder(QStringLiteral("Apps"));
    // Compared before the event loop runs again, so the status must be raised inside
    // createFolder(). The step's own deletion may come later, hence the wait before isNull().
    EXPECT_EQ(log, QStringList { "status FOLDER_STRUCTURE_CREATED" }) << "at once";
    QTest::qWait(20);
    EXPECT_EQ(sentSinceLink(), 0);
    EXPECT_TRUE(step.isNull()) << "it let itself go";
}

TEST_F(FolderStructureTest, FaultsEndTheRunWithTheirTexts)
{
    const QString status = QStringLiteral("Error while - ") + FolderStructure::PREPARING;
    // The third folder asked for fails, after "Apps/TOVRA/Picture" was made.
    standIn.dropAt(base0 + 2);
    walk();
    EXPECT_EQ(log,
        (QStringList {
            "SYNC_ERROR", "error " + QString(FolderStructure::AUTH_FAILED) + "\n" + status }));
    EXPECT_FALSE(AppModel::getInstance().folderCreated);
    EXPECT_FALSE(SyncRun::active(run)) << "the failure ended the run";

    standIn.clearFaults();
    AppModel::getInstance().SyncStatus = QString();
    // Counted the same way, this is the second request of the coming walk. An HTTP 503 must give
    // the PREPARING_ERROR text, where the dropped connection gave AUTH_FAILED.
    standIn.failAt(standIn.requestCount() + 1, 503);
    walk();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log.at(0), "SYNC_ERROR");
    EXPECT_TRUE(log.at(1).startsWith("error " + QString(FolderStructure::PREPARING_ERROR)))
        << log.at(1).toStdString();
    EXPECT_TRUE(log.at(1).endsWith("\n" + status)) << log.at(1).toStdString();
    EXPECT_FALSE(log.at(1).contains("Error #1009"));
}

TEST_F(FolderStructureTest, WithoutAClientNothingIsSentAndTheRunStops)
{
    AppModel::getInstance().dropAPI = nullptr;
    log.clear();
    makeStep()->createFolder(QStringLiteral("Apps"));
    QTest::qWait(20);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(sentSinceLink(), 0);
}

TEST_F(FolderStructureTest, AStepOfAnEndedRunSendsAndAnnouncesNothing)
{
    // Both values matter: with the flag true, a step that looked at the flag before the run would
    // still announce the status.
    for (const bool treeMade : { false, true }) {
        SCOPED_TRACE(treeMade ? "tree made earlier" : "tree to walk");
        AppModel::getInstance().folderCreated = treeMade;
        log.clear();
        QPointer<FolderStructure> step = makeStep();
        // The step is built while its run is live and the run ends before the call, as when a sync
        // stops between two steps.
        SyncRun::end(run);
        step->createFolder(QStringLiteral("Apps"));
        QTest::qWait(20);
        EXPECT_TRUE(log.isEmpty());
        EXPECT_EQ(sentSinceLink(), 0);
        run = SyncRun::begin();
    }
}

TEST(FolderStructureWording, OnlyTheFolderInProgressCounts)
{
    struct Case
    {
        const char *fault;
        const char *folder;
        bool exists;
    };
    // The older wording names just the last folder, so 'Thumb' fits any path ending in it. The
    // newer one also gives the full path, which must agree: the fault for Picture/Thumb is no
    // answer to a request for Video/Thumb, although both end in 'Thumb'. A "not found" fault
    // naming the right path still counts as false.
    const Case cases[] = {
        { "{\"error\": \" at path 'The folder 'Thumb' already exists.'\"}",
            "Apps/TOVRA/Video/Thumb", true },
        { "{\"error\": \"Cannot create folder 'Thumb' because a file or folder already exists at "
          "path '/Apps/TOVRA/Picture/Thumb'\"}",
            "Apps/TOVRA/Picture/Thumb", true },
        { "{\"error\": \"Cannot create folder 'Thumb' because a file or folder already exists at "
          "path '/Apps/TOVRA/Picture/Thumb'\"}",
            "Apps/TOVRA/Video/Thumb", false },
        { "{\"error\": \" at path 'The folder 'Audio' already exists.'\"}", "Apps/TOVRA/Video",
            false },
        { "{\"error\": \"Path '/Apps/TOVRA/File' not found\"}", "Apps/TOVRA/File", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        EXPECT_EQ(
            FolderStructure::saysFolderExists(QString::fromUtf8(c.fault), c.folder), c.exists);
    }
}

} // namespace
