#include "com/utils/sync/DownloadItems.h"

#include "SyncFilesFixture.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"

#include <QPointer>

namespace {

using Entry = PendingSyncFiles::Entry;
using Direction = PendingSyncFiles::Direction;

// The helpers cover the usual run, which ends with ITEM_DOWNLOADED. Tests of a run that ends
// another way start the step themselves, because download() would wait 30 seconds for that word
// and fail.
class DownloadItemsTest : public SyncFilesFixture
{
protected:
    // One download step of the current run, to its end.
    void download(int filesPerListWrite = 200)
    {
        // The step is never deleted here. QPointer turns null when the object goes, which the last
        // check relies on.
        QPointer<DownloadItems> step = new DownloadItems(&client);
        // Set before the start, so the whole run uses one batch size. The default of 200 is more
        // than the files in the tests that leave it alone.
        step->filesPerListWrite = filesPerListWrite;
        step->StartDownloadingItems();
        ASSERT_TRUE(waitForWord(QStringLiteral("ITEM_DOWNLOADED"), 30000))
            << log.join(u'|').toStdString();
        // The word is logged while the step may still exist. This wait lets the event loop carry
        // out its deletion.
        QTest::qWait(5);
        EXPECT_TRUE(step.isNull()) << "the step goes once it has ended";
    }

    // Requests that asked Dropbox about a file, below the app folder.
    QStringList asked() const { return pathsAsked("/1/metadata/sandbox/"); }

    // Voice rows merged from the cloud copy, their files on Dropbox and
    // listed as pending, as the merge leaves them. Where someUnanswered, one
    // file in a hundred (v7, v107, ...) gets no answer from Dropbox.
    QList<Entry> mergedVoiceFiles(int count, bool someUnanswered = false)
    {
        QList<Entry> listed;
        // With someUnanswered and a count of 11, the names run from v0 to v10 and only v7 gets the
        // 503.
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("v%1.m4a").arg(i);
            addFileRow(QStringLiteral("A%1").arg(i), "VOICE", name);
            listed.append({ Direction::Down, "VOICE", name });
            if (someUnanswered && i % 100 == 7)
                standIn.failPath("/1/metadata/sandbox/Audio/" + name, 503);
            else
                putOnDropbox("Apps/TOVRA/Audio", name, "voice");
        }
        EXPECT_TRUE(PendingSyncFiles::add(listed));
        // Taken last, so that what the setup did is not counted among the step's requests.
        base0 = standIn.requestCount();
        return listed;
    }

    // A table name cannot be a bound value, so it is put into the SQL text. Zero means that no row
    // is left for a run to pick up as new.
    int waiting(const char *table)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE isSynced = 0").arg(table))
            .toInt();
    }
};

TEST_F(DownloadItemsTest, EachKindLandsInItsPlace)
{
    // On a new device the step leaves marked files on Dropbox, as a later test shows, so this run
    // only downloads.
    AppModel::getInstance().isNewDevice = true;
    // One row can stand for two files. The picture row names its thumbnail, th_p.jpg, and the
    // picture is that name without the prefix, p.jpg. The video row names m.mp4, and its thumbnail
    // is th_m.jpg. Four attachment rows thus give six files, and the picture clue makes seven.
    addFileRow("A1", "PICTURE", "th_p.jpg");
    addFileRow("A2", "VOICE", "v.m4a");
    addFileRow("A3", "VIDEO", "m.mp4");
    addFileRow("A4", "FILE", "f.pdf");
    addClue("R1", "Images", "c.jpg");
    addClue("R2", "Web", "w.jpg");
    putOnDropbox("Apps/TOVRA/Picture/Thumb", "th_p.jpg", "thumb p");
    putOnDropbox("Apps/TOVRA/Picture", "p.jpg", "picture p");
    putOnDropbox("Apps/TOVRA/Audio", "v.m4a", "voice new");
    putOnDropbox("Apps/TOVRA/Video", "m.mp4", "video m");
    putOnDropbox("Apps/TOVRA/Video/Thumb", "th_m.jpg", "thumb m");
    putOnDropbox("Apps/TOVRA/File", "f.pdf", "file f");
    putOnDropbox("Apps/TOVRA/Picture/Thumb", "c.jpg", "clue c");
    // The web clue's file does exist on Dropbox, so its absence afterwards comes from the clue's
    // type and not from a missing file.
    putOnDropbox("Apps/TOVRA/Picture/Thumb", "w.jpg", "web clue");
    writeFile(external(), "v.m4a", "voice old"); // replaced where it is
    base0 = standIn.requestCount();

    // The texts are collected only while the step runs, and the observer is taken off before the
    // local list it fills goes away.
    QStringList texts;
    AppModel::getInstance().SyncStatus.observe(&listener, [&](const QString &t) { texts << t; });
    download();
    AppModel::getInstance().SyncStatus.unobserve(&listener);

    const struct
    {
        QString path;
        QByteArray bytes;
    } placed[] = {
        { thumbs() + "/th_p.jpg", "thumb p" },
        { internal() + "/p.jpg", "picture p" },
        { external() + "/v.m4a", "voice new" },
        { internal() + "/m.mp4", "video m" },
        { thumbs() + "/th_m.jpg", "thumb m" },
        { internal() + "/f.pdf", "file f" },
        { thumbs() + "/c.jpg", "clue c" },
    };
    for (const auto &p : placed)
        EXPECT_EQ(readFile(p.path), p.bytes) << p.path.toStdString();
    // The old voice file lay in the external folder and was replaced there; a second copy in the
    // internal folder would leave two of the same name. The picture had no old file, so it belongs
    // in the internal folder alone.
    EXPECT_FALSE(QFile::exists(internal() + "/v.m4a"));
    EXPECT_FALSE(QFile::exists(external() + "/p.jpg"));
    EXPECT_FALSE(QFile::exists(thumbs() + "/w.jpg")) << "only picture and video clues";
    // The comparison also fixes the order: pictures, audio, video and other files, with each
    // kind's rows done before the next, and the clues last.
    EXPECT_EQ(asked(),
        (QStringList { "Picture/Thumb/th_p.jpg", "Picture/p.jpg", "Audio/v.m4a", "Video/m.mp4",
            "Video/Thumb/th_m.jpg", "File/f.pdf", "Picture/Thumb/c.jpg" }));

    // Twelve texts make six pairs, a heading and a count for each attachment file. The clue,
    // fetched seventh, adds no text.
    EXPECT_EQ(texts,
        (QStringList { "Downloading images ...", "Downloading files - 1/1",
            "Downloading images ... ...", "Downloading images - 1/1", "Downloading audio ...",
            "Downloading audio - 1/1", "Downloading video ...", "Downloading video - 1/1",
            "Downloading video ... ...", "Downloading video files - 1/1",
            "Downloading other attachments ...", "Downloading file - 1/1" }));
    EXPECT_EQ(log, QStringList { "status ITEM_DOWNLOADED" });
    EXPECT_EQ(waiting("NoteAttachment"), 0);
    EXPECT_EQ(waiting("NoteRecommendation"), 0) << "the web clue too, though it has no file";
    EXPECT_EQ(PendingSyncFiles::count(), 0);
}

TEST_F(DownloadItemsTest, AFileNotFetchedStaysPendingUntilANextRunGetsIt)
{
    // Three files fail at three different stages: the request for the description, the request for
    // the content, and the write to disk.
    AppModel::getInstance().isNewDevice = true;
    addFileRow("A1", "VOICE", "v.m4a"); // Dropbox cannot tell of it now
    addFileRow("A2", "FILE", "f.pdf"); // Dropbox fails to send it
    addFileRow("A3", "VIDEO", "m.mp4"); // cannot be written: a folder is in the way
    putOnDropbox("Apps/TOVRA/File", "f.pdf", "file f");
    putOnDropbox("Apps/TOVRA/Video", "m.mp4", "video m");
    putOnDropbox("Apps/TOVRA/Video/Thumb", "th_m.jpg", "thumb m");
    // A folder with the file's name makes the write fail although the download itself succeeds.
    ASSERT_TRUE(QDir().mkpath(internal() + "/m.mp4"));
    standIn.failPath("/1/metadata/sandbox/Audio/v.m4a", 503);
    standIn.failPath("/1/files/sandbox/File/f.pdf", 503);
    base0 = standIn.requestCount();

    download();
    EXPECT_EQ(log, QStringList { "status ITEM_DOWNLOADED" }) << "passed over without a message";
    // The entries come in the order the kinds are worked through, voice, video, file, and not in
    // the order of the rows. The video's thumbnail arrived, so it is not listed.
    EXPECT_EQ(PendingSyncFiles::entries(Direction::Down),
        (QList<Entry> { { Direction::Down, "VOICE", "v.m4a" },
            { Direction::Down, "VIDEO", "m.mp4" }, { Direction::Down, "FILE", "f.pdf" } }));
    // Since the rows no longer count as waiting, the pending list is the only thing that brings
    // these files back in the next run.
    EXPECT_EQ(waiting("NoteAttachment"), 0) << "the rows are marked all the same";
    // Nothing half-written is left beside the files.
    EXPECT_EQ(QDir(internal()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList { "m.mp4" });
    EXPECT_TRUE(QFileInfo(internal() + "/m.mp4").isDir());

    standIn.clearFaults();
    putOnDropbox("Apps/TOVRA/Audio", "v.m4a", "voice v");
    // The folder has to go first, or the second run would fail on the same write.
    ASSERT_TRUE(QDir(internal() + "/m.mp4").removeRecursively());
    nextRun();
    download();
    EXPECT_EQ(readFile(internal() + "/v.m4a"), "voice v");
    EXPECT_EQ(readFile(internal() + "/f.pdf"), "file f");
    EXPECT_EQ(readFile(internal() + "/m.mp4"), "video m");
    EXPECT_EQ(PendingSyncFiles::count(), 0);
}

// What Dropbox says it does not hold (not found, or a deleted file's
// description) leaves the list for good: the phone that added the row never
// had the file, a video's thumbnail for one, or it was removed there since.
// What Dropbox cannot answer for now stays listed.
TEST_F(DownloadItemsTest, AFileDropboxDoesNotHoldLeavesTheList)
{
    AppModel::getInstance().isNewDevice = true;
    standIn.setDescribeDeletedFiles(true);
    addFileRow("A1", "VIDEO", "m.mp4"); // its thumbnail never went up
    addFileRow("A2", "VOICE", "v.m4a", 1); // left by an earlier run, never on Dropbox
    addFileRow("A3", "FILE", "f.pdf", 1); // left by an earlier run, removed there since
    addFileRow("A4", "FILE", "g.pdf"); // Dropbox cannot answer for it now
    // These two rows are already marked by the earlier run, so the step reaches their files
    // through the pending entries.
    PendingSyncFiles::add({ Direction::Down, "VOICE", "v.m4a" });
    PendingSyncFiles::add({ Direction::Down, "FILE", "f.pdf" });
    putOnDropbox("Apps/TOVRA/Video", "m.mp4", "video m");
    putOnDropbox("Apps/TOVRA/File", "f.pdf", "file f");
    bool removed = false;
    client.deleteFile(
        "Apps/TOVRA/File/f.pdf", [&] { removed = true; }, [](const QString &) {});
    // The deletion is asynchronous. Started too early, the step would still find f.pdf and fetch
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return removed; }, 10000));
    standIn.failPath("/1/metadata/sandbox/File/g.pdf", 503);
    base0 = standIn.requestCount();

    download();
    EXPECT_EQ(log, QStringList { "status ITEM_DOWNLOADED" });
    EXPECT_EQ(readFile(internal() + "/m.mp4"), "video m");
    EXPECT_FALSE(QFile::exists(internal() + "/f.pdf")) << "a removed file is not fetched back";
    // The description alone settles the matter: the content of the deleted file is never
    // requested.
    EXPECT_TRUE(pathsAsked("/1/files/sandbox/File/f.pdf").isEmpty());
    EXPECT_EQ(PendingSyncFiles::entries(Direction::Down),
        (QList<Entry> { { Direction::Down, "FILE", "g.pdf" } }));

    // The next run asks for nothing but what is still listed, and gets it.
    standIn.clearFaults();
    putOnDropbox("Apps/TOVRA/File", "g.pdf", "file g");
    nextRun();
    download();
    // The rows are marked by now and the other entries are gone, so one request is all that
    // remains.
    EXPECT_EQ(asked(), QStringList { "File/g.pdf" });
    EXPECT_EQ(readFile(internal() + "/g.pdf"), "file g");
    EXPECT_EQ(PendingSyncFiles::count(), 0);
}

// After a large merge every file is listed: writing the whole list again for
// each file fetched would write it as many times as there are files.
TEST_F(DownloadItemsTest, ThePendingListIsWrittenOncePerBatchOfFiles)
{
    AppModel::getInstance().isNewDevice = true;
    constexpr int batch = 4;
    // Eleven files, v0 to v10, of which v7 fails. The ten that arrive make groups of 4, 4 and 2,
    // and all eleven make 4, 4 and 3, so three writes are right whether or not a failed file
    // counts towards a batch.
    constexpr int files = 2 * batch + 3;
    mergedVoiceFiles(files, true);
    // Read after the setup, because listing the merged files writes the list as well.
    const int writesBefore = PendingSyncFiles::writes();

    download(batch);
    EXPECT_EQ(asked().size(), files);
    EXPECT_EQ(PendingSyncFiles::writes() - writesBefore, 3) << "two full batches and the rest";
    EXPECT_EQ(PendingSyncFiles::entries(Direction::Down),
        (QList<Entry> { { Direction::Down, "VOICE", "v7.m4a" } }))
        << "what could not be fetched stays listed";
}

// A run cut short in the middle of a kind keeps listed exactly the files it
// has not fetched: none dropped, and none it has fetched asked for again.
TEST_F(DownloadItemsTest, ARunCutShortListsExactlyTheFilesNotFetched)
{
    AppModel::getInstance().isNewDevice = true;
    constexpr int batch = 4;
    constexpr int files = 3 * batch;
    // The cut comes at file 7 of 12, inside the second batch. The first four files were struck off
    // by a full batch, but the two after them only leave the list if the step also writes when it
    // is stopped.
    constexpr int cutAt = batch + 3;
    const QList<Entry> listed = mergedVoiceFiles(files);

    // The user's Stop, as the step announces the file that follows.
    const QString cutText = QStringLiteral("Downloading audio - %1/%2").arg(cutAt).arg(files);
    AppModel::getInstance().SyncStatus.observe(&listener, [&](const QString &t) {
        // The run ends inside the step's own status update, before the announced file is fetched.
        if (t == cutText)
            SyncRun::end(run);
    });
    QPointer<DownloadItems> step = new DownloadItems(&client);
    step->filesPerListWrite = batch;
    step->StartDownloadingItems();
    EXPECT_TRUE(QTest::qWaitFor([&] { return step.isNull(); }, 30000));
    // The observer refers to locals of this test, so it must be gone before they are.
    AppModel::getInstance().SyncStatus.unobserve(&listener);
    ASSERT_FALSE(log.contains("status ITEM_DOWNLOADED"));

    // The expected list is built from what is on disk, so it holds the step to the real outcome.
    QList<Entry> notFetched;
    for (const Entry &e : std::as_const(listed)) {
        if (!QFile::exists(internal() + u'/' + e.fileName))
            notFetched.append(e);
    }
    // 12 - 7 + 1 = 6: the file announced at the cut and the five after it.
    EXPECT_EQ(notFetched.size(), files - cutAt + 1);
    EXPECT_EQ(PendingSyncFiles::entries(Direction::Down), notFetched);
}

TEST_F(DownloadItemsTest, RowsThatCannotBeFetchedAreNeverAsked)
{
    AppModel::getInstance().isNewDevice = true;
    addFileRow("D", "PICTURE", "th_d.jpg", 1, 1); // deleted since it was left pending
    // Joined to a folder, this name leads out of it. The next is a trap of its own: without its
    // th_ prefix it becomes /x.jpg.
    addFileRow("B1", "FILE", "../x.pdf");
    addFileRow("B2", "PICTURE", "th_/x.jpg");
    // One character more than the 255 that common file systems allow in a name.
    addFileRow("B3", "VOICE", QString(256, u'a'));
    addClue("C1", "Images", "");
    addClue("C2", "Images", "../../x.jpg");
    // A picture and its thumbnail are listed under separate kinds but with the same file name, so
    // the deleted row has two entries to drop.
    for (const char *kind : { "THUMB", "PICTURE" })
        PendingSyncFiles::add({ Direction::Down, kind, "th_d.jpg" });
    PendingSyncFiles::add({ Direction::Down, "FILE", "../x.pdf" });
    PendingSyncFiles::add({ Direction::Up, "PICTURE", "th_d.jpg" }); // not this step's
    base0 = standIn.requestCount();

    download();
    EXPECT_EQ(asked(), QStringList {}) << "nothing asked";
    EXPECT_EQ(PendingSyncFiles::entries(Direction::Down), QList<Entry> {});
    // The one entry left is the upload. It shares kind and name with a dropped entry, so only its
    // direction keeps it.
    EXPECT_EQ(PendingSyncFiles::count(), 1);
    EXPECT_FALSE(QFile::exists(QFileInfo(internal()).absolutePath() + "/x.pdf"));
}

TEST_F(DownloadItemsTest, ALinkWhereTheFileGoesIsReplacedNotWrittenThrough)
{
    AppModel::getInstance().isNewDevice = true;
    // The link's target lies beside the internal folder, where a write through the link would
    // change it.
    const QString outside = QFileInfo(internal()).absolutePath() + "/outside.txt";
    writeFile(QFileInfo(outside).absolutePath(), "outside.txt", "precious");
    ASSERT_TRUE(QDir().mkpath(internal()));
    ASSERT_TRUE(QFile::link(outside, internal() + "/s.pdf"));
    addFileRow("A1", "FILE", "s.pdf");
    putOnDropbox("Apps/TOVRA/File", "s.pdf", "fetched");
    download();
    EXPECT_EQ(readFile(outside), "precious");
    EXPECT_FALSE(QFileInfo(internal() + "/s.pdf").isSymLink());
    EXPECT_EQ(readFile(internal() + "/s.pdf"), "fetched");
}

TEST_F(DownloadItemsTest, MarkedDeletedFilesLeaveDropboxUnlessTheDeviceIsNew)
{
    // Four marked rows cover these six files, since the picture and the video each bring a
    // thumbnail.
    const QStringList removable { "Apps/TOVRA/Picture/r.jpg", "Apps/TOVRA/Picture/Thumb/th_r.jpg",
        "Apps/TOVRA/Video/rv.mp4", "Apps/TOVRA/Video/Thumb/th_rv.jpg", "Apps/TOVRA/Audio/ra.m4a",
        "Apps/TOVRA/File/rf.pdf" };
    const QString kept = "Apps/TOVRA/Audio/keep.m4a";
    for (const bool newDevice : { true, false }) {
        SCOPED_TRACE(newDevice ? "new device" : "linked before");
        // Both passes use the same row ids and files, so each starts from emptied rows and a
        // refilled Dropbox.
        exec("DELETE FROM NoteAttachment");
        for (const QString &path : removable + QStringList { kept })
            putOnDropbox(path.section(u'/', 0, -2), path.section(u'/', -1), "x");
        // Nothing in the app sets the mark: these rows carry it by hand.
        addFileRow("P", "PICTURE", "th_r.jpg", 2, 1);
        addFileRow("V", "VIDEO", "rv.mp4", 2, 1);
        addFileRow("A", "VOICE", "ra.m4a", 2, 1);
        addFileRow("F", "FILE", "rf.pdf", 2, 1);
        // Being deleted is not enough: this row has 1 where the others have 2, and its file must
        // stay.
        addFileRow("K", "VOICE", "keep.m4a", 1, 1); // deleted, no mark
        addFileRow("X", "FILE", "../keep.m4a", 2, 1);
        nextRun();
        AppModel::getInstance().isNewDevice = newDevice;
        download();
        EXPECT_EQ(log, QStringList { "status ITEM_DOWNLOADED" });
        for (const QString &path : removable)
            EXPECT_EQ(onDropbox(path).has_value(), newDevice) << path.toStdString();
        EXPECT_TRUE(onDropbox(kept).has_value());
    }
}

TEST_F(DownloadItemsTest, ANoteBeingEditedStopsTheRunBeforeAnyWrite)
{
    addFileRow("A1", "FILE", "f.pdf");
    putOnDropbox("Apps/TOVRA/File", "f.pdf", "file f");
    base0 = standIn.requestCount();
    auto async = DatabaseConnectionManager::getInstance()->openAsyncMainDatabaseConnection();
    async->beginTransaction();
    // The transaction is only queued until the connection has worked through its calls; the step
    // must meet it already open.
    ASSERT_TRUE(drain());
    ASSERT_TRUE(async->inTransaction());

    QPointer<DownloadItems> step = new DownloadItems(&client);
    // The error text ends with the status of the moment. Finding this one there shows that the
    // step stopped before announcing anything itself.
    AppModel::getInstance().SyncStatus = QStringLiteral("Merging ...");
    step->StartDownloadingItems();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !SyncRun::active(run); }, 10000));
    ASSERT_EQ(log.size(), 2) << log.join(u'|').toStdString();
    EXPECT_EQ(log.at(0), "SYNC_ERROR");
    EXPECT_TRUE(log.at(1).startsWith("error Download Items ...\nA note is being edited"));
    EXPECT_TRUE(log.at(1).endsWith("\nError while - Merging ..."));
    EXPECT_FALSE(SyncRun::active(run));
    QTest::qWait(5);
    EXPECT_TRUE(step.isNull());
    EXPECT_TRUE(asked().isEmpty());
    // Closes the transaction before the fixture is torn down.
    async->rollbackTransaction();
    ASSERT_TRUE(drain());
}

TEST_F(DownloadItemsTest, AFailedSelectionEndsTheRun)
{
    // The clues' table is the broken one, and the message has to name it.
    breakTable("NoteRecommendation");
    QPointer<DownloadItems> step = new DownloadItems(&client);
    step->StartDownloadingItems();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !SyncRun::active(run); }, 10000));
    ASSERT_EQ(log.size(), 2) << log.join(u'|').toStdString();
    EXPECT_EQ(log.at(0), "SYNC_ERROR");
    EXPECT_TRUE(log.at(1).contains("NoteRecommendation")) << log.at(1).toStdString();
    // Leaves time for a late ITEM_DOWNLOADED, which would show that the step went on after the
    // error.
    QTest::qWait(250);
    EXPECT_EQ(log.size(), 2) << "no ITEM_DOWNLOADED";
    EXPECT_TRUE(step.isNull());
}

TEST_F(DownloadItemsTest, WithoutAClientTheRunStopsSilently)
{
    addFileRow("A1", "VOICE", "v.m4a");
    putOnDropbox("Apps/TOVRA/Audio", "v.m4a", "voice v");
    base0 = standIn.requestCount();
    QPointer<DownloadItems> step = new DownloadItems(nullptr);
    step->StartDownloadingItems();
    // Nothing is logged in this case, so the step's own disappearance is the only sign that it has
    // ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return step.isNull(); }, 10000));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(asked().isEmpty());
    EXPECT_EQ(waiting("NoteAttachment"), 1) << "no marking";
}

} // namespace
