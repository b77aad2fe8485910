/*
 * Drives the whole sync from linking the account to the end of a run and checks which steps start,
 * in what order and in which run. Most tests replace the two file steps by scripted ones, and
 * letTheMergeEnd() can raise the merge's closing event, so that the decisions of the validator are
 * tested alone; the last two tests use the real steps. Steps report through words broadcast in the
 * app, which the fixture logs, and revisions in AppModel decide whether the cloud copy is merged.
 * The model, the current run and the pending files are shared, so validators must follow one
 * another in order.
 */
#include "com/utils/sync/ValidateDropBoxAccount.h"

#include "SyncStepFixture.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/utils/MediaFolder.h"
#include "com/utils/sync/DownloadDB.h"
#include "com/utils/sync/FolderStructure.h"
#include "com/utils/sync/PendingSyncFiles.h"
#include "com/utils/sync/PrepareDBForSync.h"
#include "com/utils/sync/SyncDatabase.h"
#include "com/utils/sync/SyncTableRules.h"
#include "com/utils/sync/UploadDB.h"
#include "ui/SystemBrowser.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace {

// The validator with its two file steps scripted: each records how it was
// started and announces its word on a later turn, as the real steps end.
// A file fault can be reported first, as the upload does for one file.
class ScriptedValidator : public ValidateDropBoxAccount
{
public:
    using ValidateDropBoxAccount::ValidateDropBoxAccount;

    QList<bool> uploads; // the upload-all flag of each upload started
    int downloads = 0;
    bool reportFileFault = false;

protected:
    void startFileUpload(DropboxClient *, bool uploadAll) override
    {
        uploads << uploadAll;
        // Taken at the start and captured by value, so the word belongs to this run even if
        // another is current when the timer fires.
        const int run = SyncRun::current();
        // The function gets the status line and returns the full text, here "one file" with the
        // status below it. A report leaves the run going, unlike a fault that ends it.
        if (reportFileFault)
            SyncRun::report(run, [](const QString &status) { return "one file\n" + status; });
        // The timer hangs on the validator, so no word comes once that is deleted.
        QTimer::singleShot(0, this, [run] { SyncRun::announce(run, "ITEMS_UPLOADED"); });
    }
    void startFileDownload(DropboxClient *) override
    {
        ++downloads;
        const int run = SyncRun::current();
        QTimer::singleShot(0, this, [run] { SyncRun::announce(run, "ITEM_DOWNLOADED"); });
    }
};

class ValidateDropBoxAccountTest : public SyncStepFixture
{
protected:
    void TearDown() override
    {
        // The opener is global and its function captures this fixture, so it is taken out before
        // the fixture goes.
        SystemBrowser::setOpener(nullptr);
        SyncStepFixture::TearDown();
    }

    // The browser: fetches the page from the stand-in, which approves at once.
    void useBrowser()
    {
        // Returns true at once, as a browser that has been started; the page loads later, and
        // pagesLoaded tells a test when the approval has happened.
        SystemBrowser::setOpener([this](const QUrl &url) {
            opened << url;
            QNetworkReply *reply = net.get(QNetworkRequest(url));
            QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
                // The comparison adds 1 for a page answered with 200 and 0 for anything else.
                pagesLoaded
                    += reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
                reply->deleteLater();
            });
            return true;
        });
    }

    // What the merge raises when it ends, raised here once the download step
    // has handed the copy over, unless the merge raised it already.
    void letTheMergeEnd(ValidateDropBoxAccount &v)
    {
        (void)QTest::qWaitFor(
            [&] {
                // Ends on whichever comes first: the merge object exists, the merge has announced
                // its word, or the run is over.
                return v.findChild<SyncDatabase *>() || hasEntry("status DB_DOWNLOADED")
                    || hasEntry("error") || hasEntry("completed");
            },
            kWaitMs);
        // Raised only while a merge object is there and its word is not, so the run does not get
        // the event twice.
        if (v.findChild<SyncDatabase *>() && !hasEntry("status DB_DOWNLOADED"))
            AppModel::getInstance().dispatchEvent(QString(SyncDatabase::TABLE_SYNCED));
    }

    // Runs the validator's run to its end, merging when it downloads.
    void runToEnd(ValidateDropBoxAccount &v)
    {
        // gets holds the number of downloads of the cloud copy before this run. A larger number
        // means that the run has chosen to merge: with gets at 1, a second request does it. If the
        // run ends without one, there is no merge to finish.
        v.StartSyncProcess();
        (void)QTest::qWaitFor(
            [&] { return !v.runActive() || requestsTo(getPath).size() > gets; }, kWaitMs);
        if (requestsTo(getPath).size() > gets)
            letTheMergeEnd(v);
        ASSERT_TRUE(waitForEnd()) << log.join(" | ").toStdString();
        // Moves the mark, so a further call on the same fixture counts only its own downloads.
        gets = requestsTo(getPath).size();
    }

    QString cloudRevision()
    {
        std::optional<QString> rev;
        std::optional<QString> fault;
        client.metadata(
            "Apps/TOVRA/File/info001", [&](const QString &r) { rev = r; },
            [&](const QString &f) { fault = f; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return rev || fault; }, kWaitMs));
        return rev.value_or(QString());
    }

    // The path as the request log shows it: the client's Apps/TOVRA/File/info001 is requested
    // under sandbox/File/info001.
    const QString getPath = QStringLiteral("/1/files/sandbox/File/info001");
    qsizetype gets = 0;
    QNetworkAccessManager net;
    QList<QUrl> opened;
    int pagesLoaded = 0;
};

// Follows linking from the request token through the browser to the access token, the stored
// tokens and the first run. The access token must be asked for once, however often the app comes
// back from the browser.
TEST_F(ValidateDropBoxAccountTest, LinkingThroughTheBrowserStoresTheTokensAndStartsARun)
{
    useBrowser();
    AppModel &model = AppModel::getInstance();
    model.isNewDevice = true; // as the pop-up of an unlinked device sets it
    ScriptedValidator v;
    v.getRequestToken();
    EXPECT_EQ(model.SyncStatus, QString(ValidateDropBoxAccount::VALIDATING_REQUEST));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pagesLoaded == 1; }, kWaitMs));
    EXPECT_TRUE(v.processingAPI);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), client.authorizationUrl());
    EXPECT_FALSE(v.reqTokenKey.isEmpty());
    EXPECT_EQ(v.reqTokenKey, client.requestTokenKey());
    EXPECT_FALSE(model.isLinkedToDropbox);

    // Back from the browser, twice: the access token is asked for once.
    v.CheckAccessToken();
    EXPECT_EQ(model.SyncStatus, QString(ValidateDropBoxAccount::VALIDATING_ACCESS));
    // The first call's request is still under way; the count of access_token requests below shows
    // that this one sent nothing.
    v.CheckAccessToken();
    ASSERT_TRUE(waitForEntry("SYNC_STARTED")) << log.join(" | ").toStdString();
    EXPECT_TRUE(v.runActive());
    EXPECT_FALSE(v.processingAPI);
    // The run's steps need a linked account, so the link is stored before SYNC_STARTED is raised.
    EXPECT_TRUE(model.isLinkedToDropbox) << "stored before the run begins";
    const auto stored = ConfigDAO::storedDropboxTokens();
    ASSERT_TRUE(stored.has_value());
    // All four values must match those the validator holds, and the access key also the one in the
    // client.
    EXPECT_EQ(stored->Request_Key, v.reqTokenKey);
    EXPECT_EQ(stored->Request_Secret, v.reqTokenSecret);
    EXPECT_EQ(stored->Access_Key, v.accTokenKey);
    EXPECT_EQ(stored->Access_Secret, v.accTokenSecret);
    EXPECT_EQ(v.accTokenKey, client.accessTokenKey());
    EXPECT_FALSE(v.accTokenSecret.isEmpty());

    // The run that follows: a fresh account, so every file goes up.
    ASSERT_TRUE(waitForEnd()) << log.join(" | ").toStdString();
    // A return to the app after the link is complete must not start the exchange again either.
    v.CheckAccessToken();
    QTest::qWait(20);
    EXPECT_EQ(requestsTo("/1/oauth/access_token").size(), 1);
    EXPECT_EQ(requestsTo("/1/oauth/request_token").size(), 1);
    // With no cloud copy there is no download word between the folders and the upload. Rows are
    // marked before the database goes up, so the uploaded copy already holds them as synced.
    EXPECT_EQ(log,
        (QStringList { "SYNC_STARTED", "status FOLDER_STRUCTURE_CREATED", "status ITEMS_UPLOADED",
            "status MARKED_AS_SYNCED", "status DB_UPLOADED", "completed SYNC_COMPLETED" }));
    EXPECT_EQ(v.uploads, QList<bool> { true });
    EXPECT_FALSE(model.isNewDevice);
    EXPECT_EQ(model.SyncStatus, QString(ValidateDropBoxAccount::SYNC_DONE));
    // Nothing about the link goes to the app's server.
    for (const auto &call : bridge.calls())
        for (const QVariant &arg : call.args)
            EXPECT_FALSE(arg.toString().contains("DROPBOX_LINK_DETAILS"));
}

TEST_F(ValidateDropBoxAccountTest, ARequestTokenFaultLeavesTheRequestPendingForTheNextLink)
{
    useBrowser();
    ScriptedValidator v;
    // The next request is the one for the request token, so that is the one refused.
    standIn.failAt(standIn.requestCount() + 1, 503);
    v.getRequestToken();
    ASSERT_TRUE(waitForEntry("error"));
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log.at(0), "SYNC_ERROR");
    EXPECT_TRUE(log.at(1).startsWith("error " + QString(ValidateDropBoxAccount::VALIDATE_ERROR)));
    EXPECT_TRUE(
        log.at(1).endsWith("\n" + ErrorPrefix + ValidateDropBoxAccount::VALIDATING_REQUEST));
    // Stays set after the fault, and this decides the next attempt: getRequestToken() then goes on
    // to the access token instead of asking for a new request token.
    EXPECT_TRUE(v.processingAPI);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(AppModel::getInstance().isLinkedToDropbox);

    // Link again: straight to the access token, which has no request token.
    log.clear();
    v.getRequestToken();
    EXPECT_FALSE(v.processingAPI);
    EXPECT_EQ(
        AppModel::getInstance().SyncStatus, QString(ValidateDropBoxAccount::VALIDATING_ACCESS));
    ASSERT_TRUE(waitForEntry("error"));
    EXPECT_EQ(log,
        (QStringList { "SYNC_ERROR",
            "error " + QString(ValidateDropBoxAccount::VALIDATE_ERROR)
                + FolderStructure::AUTH_FAILED + "\n" + ErrorPrefix
                + ValidateDropBoxAccount::VALIDATING_ACCESS }));
    // Still the one failed request: the second attempt did not ask again.
    EXPECT_EQ(requestsTo("/1/oauth/request_token").size(), 1);
    EXPECT_FALSE(SyncRun::running());
    EXPECT_FALSE(ConfigDAO::storedDropboxTokens().has_value());
}

// Needs no fixture, since both functions are called on the class without an object.
TEST(ValidateDropBoxAccountFaults, TextsAndTheMissingCopy)
{
    const QString status = QStringLiteral("Error while - Connecting to Dropbox ...");
    const QString prefix = QString(ValidateDropBoxAccount::VALIDATE_ERROR);
    const QString auth = QString(FolderStructure::AUTH_FAILED);
    struct Case
    {
        QString fault;
        bool missing;
        QString shown; // between the prefix and "\n" + status
    };
    // Three outcomes: a text with "error #1009" in either case is replaced as a whole by the
    // authorization text; one naming info001 as not found means that there is no cloud copy;
    // anything else is shown in lower case. info002 belongs to the last group, so the path itself
    // counts and not only "not found".
    const Case cases[] = {
        { R"({"error": "Invalid OAuth Token"})", false, R"({"error": "invalid oauth token"})" },
        { "Dropbox did not answer: timeout (Error #1009)", false, auth },
        { "TRANSPORT FAILED, ERROR #1009", false, auth },
        { "Path '/Apps/TOVRA/File/info001' not found", true, QString() },
        { R"({"error": "Path '/Apps/TOVRA/File/info001' not found"})", true, QString() },
        { R"({"error": "Path '/Apps/TOVRA/File/info002' not found"})", false,
            R"({"error": "path '/apps/tovra/file/info002' not found"})" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault.toStdString());
        EXPECT_EQ(ValidateDropBoxAccount::saysCopyMissing(c.fault), c.missing);
        // A missing copy is no fault to show, since a fresh account starts that way, so there is
        // no message to compare.
        if (!c.missing) {
            EXPECT_EQ(ValidateDropBoxAccount::faultMessage(c.fault, status),
                prefix + c.shown + "\n" + status);
        }
    }
}

// Each case sets up the cloud copy and the revision this device remembers, then checks whether the
// run merges. With no copy in the cloud every file goes up; with one, it is merged when its
// revision differs from the local one. Each case must end with a fresh copy uploaded.
TEST_F(ValidateDropBoxAccountTest, RevisionsDecideWhetherTheCloudCopyIsMerged)
{
    link();
    AppModel &model = AppModel::getInstance();
    enum class Cloud { None, One, Two };
    enum class Local { Empty, Stale, First, Latest };
    struct Case
    {
        const char *name;
        Cloud cloud;
        Local local;
        bool uploadAll;
        bool merges;
    };
    const Case cases[] = {
        { "fresh account", Cloud::None, Local::Empty, true, false },
        { "fresh account, a revision known from elsewhere", Cloud::None, Local::Stale, true,
            false },
        { "a device that never synced", Cloud::One, Local::Empty, false, true },
        { "nothing changed since this device synced", Cloud::One, Local::Latest, false, false },
        { "another device uploaded since", Cloud::Two, Local::First, false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // The cloud copy as the case needs it.
        bool removed = false;
        // Both callbacks count as done, because deleting a copy that is not there ends in the
        // fault.
        client.deleteFile(
            "Apps/TOVRA/File/info001", [&] { removed = true; },
            [&](const QString &) { removed = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return removed; }, kWaitMs));
        QString first;
        QString latest;
        // The bytes do not matter for the decision, so the device's own database serves as the
        // copy.
        if (c.cloud != Cloud::None)
            first = latest = putOnDropbox("Apps/TOVRA/File", "info001", readAll(mainPath()));
        // A second put gives the file a new revision. The device in this case remembers the first,
        // so the two differ and the run must merge the latest.
        if (c.cloud == Cloud::Two)
            latest = putOnDropbox("Apps/TOVRA/File", "info001", readAll(mainPath()));
        model.DBRev_Local = c.local == Local::Empty ? QString()
            : c.local == Local::Stale               ? QStringLiteral("0000000ff")
            : c.local == Local::First               ? first
                                                    : latest;
        model.DBRev_Cloud = QString();
        model.DBRev_New = QString();
        // Makes every note wait, so the count of 0 at the end is the work of this run.
        mainSql("UPDATE Notes SET isSynced = 0");
        const qsizetype getsBefore = requestsTo(getPath).size();

        ScriptedValidator v;
        runToEnd(v);
        EXPECT_EQ(log.last(), "completed SYNC_COMPLETED") << log.join(" | ").toStdString();
        EXPECT_EQ(v.uploads, QList<bool> { c.uploadAll });
        const auto newGets = requestsTo(getPath).mid(getsBefore);
        EXPECT_EQ(newGets.size(), c.merges ? 1 : 0);
        if (c.merges && !newGets.isEmpty()) {
            // The merge has to ask for exactly the revision that the metadata named, not just for
            // the newest file.
            EXPECT_TRUE(newGets.first().query.contains("rev=" + latest))
                << newGets.first().query.toStdString();
        }
        EXPECT_EQ(v.downloads, c.merges ? 1 : 0);
        EXPECT_EQ(hasEntry("status DB_DOWNLOADED_AND_SYNCED"), c.merges);

        // The fresh copy is up and its revision is this device's now.
        const QString uploaded = cloudRevision();
        EXPECT_FALSE(uploaded.isEmpty());
        // Differs also when nothing was merged: every run uploads a copy of its own, which gets a
        // new revision.
        EXPECT_NE(uploaded, latest);
        EXPECT_EQ(model.DBRev_Local, uploaded);
        EXPECT_EQ(model.DBRev_New, uploaded);
        EXPECT_EQ(mainSql("SELECT COUNT(*) AS n FROM Notes WHERE isSynced = 0")
                      .rows.value(0)
                      .value("n")
                      .toInt(),
            0);
        model.folderCreated = true; // later cases skip the walk
    }
}

// The download fails after the cloud's revision is known. If that revision were stored as the
// local one, the retry would find nothing changed and skip the merge.
TEST_F(ValidateDropBoxAccountTest, ARetriedRunMergesAgainAfterAFailedFirstRun)
{
    link();
    AppModel &model = AppModel::getInstance();
    const QString rev = putOnDropbox("Apps/TOVRA/File", "info001", readAll(mainPath()));
    ScriptedValidator v;
    // The download of the cloud copy fails.
    standIn.failPath("/1/files/", 503);
    v.StartSyncProcess();
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(log.last().startsWith("error " + QString(DownloadDB::DOWNLOAD_ERROR)))
        << log.last().toStdString();
    EXPECT_FALSE(v.runActive());
    // The metadata has answered, so the cloud's revision is known here while the local one is
    // still empty.
    EXPECT_EQ(model.DBRev_Cloud, rev);
    EXPECT_EQ(model.DBRev_Local, QString()) << "only the upload of a fresh copy moves it";
    EXPECT_EQ(model.DBRev_New, QString());

    standIn.clearFaults();
    log.clear();
    // The failed download is in the log already; counting from here lets runToEnd() see the second
    // one as new.
    gets = requestsTo(getPath).size();
    runToEnd(v);
    EXPECT_EQ(log.last(), "completed SYNC_COMPLETED") << log.join(" | ").toStdString();
    const auto all = requestsTo(getPath);
    // One request from the failed run and one from the retry, for the same revision.
    ASSERT_EQ(all.size(), 2) << "merged again";
    EXPECT_TRUE(all.last().query.contains("rev=" + rev));
    EXPECT_EQ(v.downloads, 1);
    EXPECT_EQ(model.DBRev_Local, cloudRevision());
}

// Start is tried again on the running validator and on another one, before and after a file fault.
// Such a fault raises an error entry without ending the run, so the entry must not be taken as
// leave to start again.
TEST_F(ValidateDropBoxAccountTest, OneRunAtATimeAlsoAfterAFileFault)
{
    link();
    ScriptedValidator first; // holds the handler from its construction
    ScriptedValidator v;
    v.reportFileFault = true;
    v.StartSyncProcess();
    EXPECT_TRUE(v.runActive());
    // Neither of these two calls may begin a run or disturb the one that is going.
    v.StartSyncProcess();
    first.StartSyncProcess();
    EXPECT_FALSE(first.runActive());
    ASSERT_TRUE(waitForEntry("error one file"));
    // The file fault leaves the run going: Start stays refused.
    EXPECT_TRUE(v.runActive());
    v.StartSyncProcess();
    first.StartSyncProcess();
    ASSERT_TRUE(waitForEntry("completed"));
    QTest::qWait(20);
    // Each word appears once. A second run, or a second validator acting on the same words, would
    // double some of them.
    EXPECT_EQ(log,
        (QStringList { "status FOLDER_STRUCTURE_CREATED", "SYNC_ERROR",
            "error one file\n" + ErrorPrefix + ValidateDropBoxAccount::CONNECTING,
            "status ITEMS_UPLOADED", "status MARKED_AS_SYNCED", "status DB_UPLOADED",
            "completed SYNC_COMPLETED" }));
    // A walk makes six folders, so twelve requests here would mean two walks.
    EXPECT_EQ(requestsTo("/1/fileops/create_folder").size(), 6) << "one walk";
    EXPECT_EQ(requestsTo("/1/metadata/").size(), 1);
    EXPECT_EQ(v.uploads.size(), 1);
    EXPECT_TRUE(first.uploads.isEmpty());
    EXPECT_FALSE(SyncRun::running());
}

TEST_F(ValidateDropBoxAccountTest, WordsOfAnEndedRunStartNothing)
{
    link();
    // The words on which a running validator goes on to its next step. After the run they must
    // start nothing.
    const QStringList words { "FOLDER_STRUCTURE_CREATED", "ITEMS_UPLOADED",
        "DB_DOWNLOADED_AND_SYNCED", "ITEM_DOWNLOADED", "MARKED_AS_SYNCED", "DB_UPLOADED" };
    enum class End { NeverBegun, Failed, Completed, ValidatorGone };
    // Four ways to have no run: none begun, one failed, one completed, and one whose validator was
    // deleted while it was going.
    for (const End end : { End::NeverBegun, End::Failed, End::Completed, End::ValidatorGone }) {
        SCOPED_TRACE(int(end));
        log.clear();
        // Skips the folder walk, so the metadata request is the first one and its failure comes at
        // once.
        AppModel::getInstance().folderCreated = true;
        auto *v = new ScriptedValidator(&recorder);
        if (end == End::Failed)
            standIn.failPath("/1/metadata/", 503);
        if (end != End::NeverBegun) {
            v->StartSyncProcess();
            ASSERT_TRUE(waitForEnd());
        }
        standIn.clearFaults();
        if (end == End::ValidatorGone) {
            // A new run begins, but its validator goes with its pop-up.
            log.clear();
            // Deleted right after the start, with its first request still under way: the
            // destructor has to end the run.
            v->StartSyncProcess();
            delete v;
            v = nullptr;
            EXPECT_FALSE(SyncRun::running()) << "its run ended with it";
        }
        // What the ended run had asked for has been answered.
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.pendingRequests() == 0; }, kWaitMs));
        // Counted only after open requests are answered, so any later request was caused by the
        // words.
        const int sent = standIn.requestCount();
        const QString status = AppModel::getInstance().SyncStatus;
        log.clear();
        // Broadcast directly instead of through SyncRun::announce(), so the words are heard
        // although no run is active.
        for (const QString &word : words)
            TovraEvent::getInstance().broadcast(TovraEvent::DB_SYNC_STATUS, DBStatusClass { word });
        QTest::qWait(300);
        EXPECT_EQ(standIn.requestCount(), sent);
        // The log records the broadcasts themselves, so six words give six entries; a further one
        // would come from a step or a fault.
        EXPECT_EQ(log.size(), words.size()) << log.join(" | ").toStdString();
        EXPECT_EQ(AppModel::getInstance().SyncStatus, status);
        if (v) {
            // A step would be a child of the validator. The deleted validator has nothing to look
            // at, hence the check on v.
            EXPECT_TRUE(v->findChildren<QObject *>().isEmpty()) << "no step was made";
            EXPECT_EQ(v->downloads, 0);
            delete v;
        }
    }
}

// A file still to be fetched must start the download step even when the cloud copy is unchanged,
// since otherwise it would wait until another device uploads.
TEST_F(ValidateDropBoxAccountTest, FilesLeftToFetchAreFetchedAlsoWhenNothingMerges)
{
    PendingSyncFiles::add({ PendingSyncFiles::Direction::Down, "FILE", "report.pdf" });
    link();
    AppModel &model = AppModel::getInstance();
    // The device remembers the revision it has just put up, so cloud and local agree and the run
    // does not merge.
    model.DBRev_Local = putOnDropbox("Apps/TOVRA/File", "info001", readAll(mainPath()));
    ScriptedValidator v;
    runToEnd(v);
    EXPECT_EQ(log.last(), "completed SYNC_COMPLETED");
    EXPECT_TRUE(requestsTo(getPath).isEmpty()) << "nothing merged";
    EXPECT_EQ(v.downloads, 1);
    // The scripted download fetches nothing, so the entry is cleared here to keep it out of later
    // tests.
    PendingSyncFiles::clear();
}

TEST_F(ValidateDropBoxAccountTest, AMetadataFaultEndsTheRun)
{
    link();
    ScriptedValidator v;
    standIn.failPath("/1/metadata/", 503);
    // The folders come first, which gives the first log entry; the metadata request after them
    // fails.
    v.StartSyncProcess();
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(log.size(), 3) << log.join(" | ").toStdString();
    EXPECT_EQ(log.at(1), "SYNC_ERROR");
    EXPECT_TRUE(log.at(2).startsWith("error " + QString(ValidateDropBoxAccount::VALIDATE_ERROR)));
    EXPECT_TRUE(log.at(2).endsWith("\n" + ErrorPrefix + ValidateDropBoxAccount::CONNECTING));
    EXPECT_FALSE(v.runActive());
    // Without the metadata the validator does not know whether to send all files, so no upload may
    // start.
    EXPECT_TRUE(v.uploads.isEmpty());
}

// With every step in place: two devices of one account, no step scripted.
// The second one merges the first one's copy and uploads its own.
TEST_F(ValidateDropBoxAccountTest, FullRunsOfTwoDevicesWithTheRealSteps)
{
    link();
    AppModel &model = AppModel::getInstance();
    {
        // The block ends the first validator before the second is made, so only one of them is
        // there to hear the words.
        ValidateDropBoxAccount v;
        v.StartSyncProcess();
        ASSERT_TRUE(waitForEnd(30000)) << log.join(" | ").toStdString();
        EXPECT_EQ(log.last(), "completed SYNC_COMPLETED") << log.join(" | ").toStdString();
    }
    const QString firstRev = model.DBRev_Local;
    EXPECT_EQ(firstRev, cloudRevision());

    // The second device has never synced.
    log.clear();
    // The same app plays the second device: with the revisions and the folder flag forgotten, its
    // next run looks like a first one on an account that has a copy.
    model.DBRev_Local = QString();
    model.DBRev_New = QString();
    model.folderCreated = false;
    {
        ValidateDropBoxAccount v;
        v.StartSyncProcess();
        ASSERT_TRUE(waitForEnd(30000)) << log.join(" | ").toStdString();
        EXPECT_EQ(log.last(), "completed SYNC_COMPLETED") << log.join(" | ").toStdString();
        EXPECT_TRUE(hasEntry("status DB_DOWNLOADED_AND_SYNCED"));
        EXPECT_TRUE(hasEntry("status ITEM_DOWNLOADED"));
    }
    const auto gets = requestsTo(getPath);
    // The first run found no copy and downloaded none, so the single request is the second run's,
    // for the first run's revision.
    ASSERT_EQ(gets.size(), 1);
    EXPECT_TRUE(gets.first().query.contains("rev=" + firstRev));
    EXPECT_NE(model.DBRev_Local, firstRev);
    EXPECT_EQ(model.DBRev_Local, cloudRevision());
}

// A run that ends in the middle of its merge, for good (the app killed, or
// its pop-up gone), leaves merged rows whose files it never fetched. The
// next run's upload step marks those rows synced and its merge finds them
// as the copy holds them; the files are fetched all the same.
TEST_F(ValidateDropBoxAccountTest, FilesOfRowsMergedByARunCutShortAreFetchedByTheNext)
{
    link();
    // The other phone's copy: this database and a voice clip attached there.
    const QString copy = home.filePath(QStringLiteral("otherPhone.sqlite"));
    // Starting from this database's own file gives the other phone the same tables, to which one
    // note and one voice attachment are added.
    ASSERT_TRUE(QFile::copy(mainPath(), copy));
    const QString stamp = QStringLiteral("2026-03-01 10:00:00.000");
    sql(copy,
        "INSERT INTO Notes (UNoteID, NoteTitle, ColorCode, isSynced, isDeleted, CreatedDateTime, "
        "LastModifiedDateTime) VALUES ('n-other', 'Clip', 14079702, 1, 0, ?, ?)",
        { stamp, stamp });
    // Already marked as synced, as the other phone would have left it, so nothing in the row
    // itself says that this device lacks the file.
    sql(copy,
        "INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, AttachmentType, FileName, "
        "ItemSize, ServerFileID, isSynced, isDeleted, CreatedDateTime, LastModifiedDateTime) "
        "VALUES ('a-other', 'n-other', 'VOICE', 'other.m4a', 5, 0, 1, 0, ?, ?)",
        { stamp, stamp });
    putOnDropbox("Apps/TOVRA/File", "info001", readAll(copy));
    putOnDropbox("Apps/TOVRA/Audio", "other.m4a", "voice");

    // The first run ends once the merge has written the attachments.
    QPointer<ValidateDropBoxAccount> cut = new ValidateDropBoxAccount;
    // The status shown for NoteAttachmentTags marks the moment at which the attachments have been
    // written.
    const QString afterAttachments = SyncTableRules::find("NoteAttachmentTags")->status;
    AppModel &model = AppModel::getInstance();
    model.SyncStatus.observe(&recorder, [&](const QString &status) {
        // Deleted on a later turn, because the status changes from inside the merge, and the
        // objects at work there must not vanish under their own call.
        if (status == afterAttachments)
            QTimer::singleShot(0, &recorder, [&] { delete cut.data(); });
    });
    cut->StartSyncProcess();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cut.isNull(); }, 30000))
        << log.join(" | ").toStdString();
    // The next run's merge shows the same status, and this observer belongs to the first run
    // alone.
    model.SyncStatus.unobserve(&recorder);
    settle();
    EXPECT_FALSE(SyncRun::running());
    // The row has arrived but its file has not, which is the state that the next run has to mend.
    ASSERT_EQ(
        mainSql("SELECT isSynced FROM NoteAttachment WHERE UNoteAttachmentID = ?", { "a-other" })
            .rows.size(),
        1)
        << "merged before the run ended";
    EXPECT_EQ(MediaFolder::find("other.m4a"), QString());

    log.clear();
    ValidateDropBoxAccount next;
    next.StartSyncProcess();
    ASSERT_TRUE(waitForEnd(30000)) << log.join(" | ").toStdString();
    EXPECT_EQ(log.last(), "completed SYNC_COMPLETED") << log.join(" | ").toStdString();
    // The run may complete without the clip, so the file itself and its bytes are checked, and
    // then that nothing is left pending.
    const QString fetched = MediaFolder::find("other.m4a");
    ASSERT_FALSE(fetched.isEmpty()) << "the clip was never fetched";
    EXPECT_EQ(readAll(fetched), "voice");
    EXPECT_EQ(PendingSyncFiles::count(), 0);
}

} // namespace
