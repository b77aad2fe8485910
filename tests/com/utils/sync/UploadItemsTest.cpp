/*
 * Runs the step that sends media files to Dropbox, and checks which files go up, in what order,
 * and what happens to their rows and to the list of pending files. Files to send come from two
 * sources: rows not yet marked as synced, and entries that an earlier run left in
 * PendingSyncFiles. A test writes files and rows, starts the step in the current run, waits for
 * its closing word and then compares the uploads, the log and the database. The step's handlers
 * sit on the shared AppModel, so several tests also check that they leave with the step.
 */
#include "com/utils/sync/UploadItems.h"

#include "SyncFilesFixture.h"
#include "com/model/DataModel/DataAccess.h"

#include <QPointer>
#include <tuple>

namespace {

using Entry = PendingSyncFiles::Entry;
using Direction = PendingSyncFiles::Direction;

class UploadItemsTest : public SyncFilesFixture
{
protected:
    // One upload step of the current run, to its end.
    void upload(bool all = false)
    {
        // The step deletes itself, so it is held by a QPointer; upload() checks at the end that it
        // has turned null.
        QPointer<UploadItems> step = new UploadItems(&client);
        step->StartUploadingItems(all);
        ASSERT_TRUE(waitForWord(QStringLiteral("ITEMS_UPLOADED"))) << log.join(u'|').toStdString();
        ASSERT_TRUE(drain());
        // Gives the event loop a turn in which a deferred deletion can happen.
        QTest::qWait(5);
        EXPECT_TRUE(step.isNull()) << "the step goes once it has ended";
    }
};

// One row of each kind, with contents that tell the copies apart: "voice outside" on Dropbox
// proves that the external file was taken although the internal one has the same name.
TEST_F(UploadItemsTest, EachKindGoesToItsFolderInOrder)
{
    writeFile(thumbs(), "th_p1.jpg", "thumb of p1");
    writeFile(internal(), "p1.jpg", "picture p1"); // only in the app's own folder
    writeFile(external(), "v1.m4a", "voice outside");
    writeFile(internal(), "v1.m4a", "voice inside"); // the external one wins
    writeFile(external(), "m1.mp4", "video m1");
    writeFile(thumbs(), "th_m1.jpg", "thumb of m1");
    writeFile(internal(), "f1.pdf", "file f1");
    writeFile(thumbs(), "c1.jpg", "clue image");
    writeFile(thumbs(), "c2.jpg", "clue video");
    writeFile(thumbs(), "c3.jpg", "clue of a web page");
    // A PICTURE row names its thumbnail, and the picture's name is that without "th_": th_p1.jpg
    // sends p1.jpg too. A VIDEO row names the video, and the thumbnail's name is derived the other
    // way: m1.mp4 gives th_m1.jpg.
    addFileRow("A1", "PICTURE", "th_p1.jpg");
    addFileRow("A2", "VOICE", "v1.m4a");
    addFileRow("A3", "VIDEO", "m1.mp4");
    addFileRow("A4", "FILE", "f1.pdf");
    // Has no file to send, yet must be marked as synced with the others.
    addFileRow("A5", "QuickNote", "");
    addClue("R1", "Images", "c1.jpg");
    addClue("R2", "Videos", "c2.jpg");
    addClue("R3", "Web", "c3.jpg");
    addClue("R4", "Images", ""); // no file: passed over

    upload();
    // The thumbnail goes before its picture but after its video, and the clues come last. c3.jpg
    // exists on disk and is still absent, since the image of a web clue is not uploaded.
    EXPECT_EQ(uploads(),
        (QStringList { "Picture/Thumb/th_p1.jpg", "Picture/p1.jpg", "Audio/v1.m4a", "Video/m1.mp4",
            "Video/Thumb/th_m1.jpg", "File/f1.pdf", "Picture/Thumb/c1.jpg",
            "Picture/Thumb/c2.jpg" }));
    EXPECT_EQ(log, QStringList { "status ITEMS_UPLOADED" });

    const struct
    {
        const char *path;
        QByteArray bytes;
    } stored[] = {
        { "Apps/TOVRA/Picture/Thumb/th_p1.jpg", "thumb of p1" },
        { "Apps/TOVRA/Picture/p1.jpg", "picture p1" },
        { "Apps/TOVRA/Audio/v1.m4a", "voice outside" },
        { "Apps/TOVRA/Video/Thumb/th_m1.jpg", "thumb of m1" },
        { "Apps/TOVRA/Picture/Thumb/c2.jpg", "clue video" },
    };
    for (const auto &s : stored)
        EXPECT_EQ(onDropbox(s.path), std::optional<QByteArray>(s.bytes)) << s.path;

    // Every waiting row, whatever its kind, is synced now.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NoteAttachment WHERE isSynced = 0").toInt(), 0);
    // Covers the web clue and the clue without a file as well: rows that send nothing are marked
    // too.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NoteRecommendation WHERE isSynced = 0").toInt(), 0);
    EXPECT_EQ(PendingSyncFiles::count(), 0);
    for (const char *event : { "UPLOAD_THUMB", "UPLOAD_RECOMMENDATION" })
        EXPECT_FALSE(AppModel::getInstance().hasEventListener(event)) << event;
}

TEST_F(UploadItemsTest, UploadAllTakesSyncedAttachmentsButNeverDeletedOnes)
{
    // Each file holds its own name as content; images go to the thumbnail folder, where clues are
    // looked up.
    for (const char *name : { "s.m4a", "w.m4a", "d.m4a", "cs.jpg", "cw.jpg", "cd.jpg" })
        writeFile(QString(name).endsWith(".jpg") ? thumbs() : internal(), name, name);
    // Upload-all widens the choice of attachments only: s.m4a joins w.m4a, while the synced clue
    // cs.jpg stays out in both cases. The deleted d.m4a and cd.jpg go up in neither.
    const struct
    {
        bool all;
        QStringList sent;
    } cases[] = {
        { false, { "Audio/w.m4a", "Picture/Thumb/cw.jpg" } },
        { true, { "Audio/s.m4a", "Audio/w.m4a", "Picture/Thumb/cw.jpg" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.all ? "upload all" : "waiting only");
        // The pass before has marked its rows, so both tables are filled afresh.
        exec("DELETE FROM NoteAttachment");
        exec("DELETE FROM NoteRecommendation");
        // The two trailing numbers are the synced mark and the deleted mark; D and CD are still
        // waiting but deleted.
        addFileRow("S", "VOICE", "s.m4a", 1);
        addFileRow("W", "VOICE", "w.m4a", 0);
        addFileRow("D", "VOICE", "d.m4a", 0, 1);
        addClue("CS", "Images", "cs.jpg", 1);
        addClue("CW", "Images", "cw.jpg", 0);
        addClue("CD", "Images", "cd.jpg", 0, 1);
        nextRun();
        upload(c.all);
        EXPECT_EQ(uploads(), c.sent);
        // The deleted rows keep their mark.
        EXPECT_EQ(
            scalar("SELECT isSynced FROM NoteAttachment WHERE UNoteAttachmentID = 'D'").toInt(), 0);
    }
}

// The second of three videos fails, once by an answer and once by a broken connection. The step
// must report it, go on with the third, end normally and leave the failed one in the pending list
// for the next run.
TEST_F(UploadItemsTest, AFailedFileIsReportedKeptPendingAndSentByTheNextRun)
{
    const struct
    {
        const char *label;
        bool drop;
    } cases[] = { { "answered 503", false }, { "connection dropped", true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        exec("DELETE FROM NoteAttachment");
        for (const char *name : { "m1.mp4", "m2.mp4", "m3.mp4" }) {
            writeFile(internal(), name, name);
            addFileRow(name, "VIDEO", name);
        }
        nextRun();
        // Counted from base0, the second request of this run is the one for m2.mp4, so both faults
        // hit the same file.
        if (c.drop)
            standIn.dropAt(base0 + 2);
        else
            standIn.failPath("m2.mp4", 503);

        upload();
        EXPECT_EQ(uploads(), (QStringList { "Video/m1.mp4", "Video/m2.mp4", "Video/m3.mp4" }));
        ASSERT_EQ(log.size(), 3) << log.join(u'|').toStdString();
        EXPECT_EQ(log.at(0), "SYNC_ERROR");
        const QString error = log.at(1);
        EXPECT_TRUE(error.startsWith("error Upload Items ...\n")) << error.toStdString();
        // The count gives the files before the current one: m2.mp4 is the second of three, hence
        // 1/3.
        EXPECT_TRUE(error.endsWith("\nError while - Uploading video - 1/3")) << error.toStdString();
        // Only a connection without an answer is worded with this number; an answered 503 must not
        // carry it.
        EXPECT_EQ(error.contains("Error #1009"), c.drop) << error.toStdString();
        EXPECT_EQ(log.at(2), "status ITEMS_UPLOADED");
        EXPECT_TRUE(SyncRun::active(run)) << "a file's failure does not end the run";
        EXPECT_EQ(PendingSyncFiles::entries(Direction::Up),
            (QList<Entry> { { Direction::Up, "VIDEO", "m2.mp4" } }));

        standIn.clearFaults();
        nextRun();
        upload();
        // All three rows were marked in the failed run, so m2.mp4 can only come from the pending
        // list, and m1 and m3 do not go up again.
        EXPECT_EQ(uploads(), QStringList { "Video/m2.mp4" }) << "the rows are synced already";
        EXPECT_EQ(onDropbox("Apps/TOVRA/Video/m2.mp4"), std::optional<QByteArray>("m2.mp4"));
        EXPECT_EQ(PendingSyncFiles::count(), 0);
        EXPECT_EQ(log, QStringList { "status ITEMS_UPLOADED" });
    }
}

// A file left behind by an earlier run goes up after its row went, synced,
// with that run's copy: a device that merged the copy found no file. The
// row's new stamp sends it again, so that device fetches the file now.
TEST_F(UploadItemsTest, AFileSentLateGivesItsRowANewStamp)
{
    for (const char *name : { "late.pdf", "new.pdf", "old.pdf" })
        writeFile(internal(), name, name);
    writeFile(thumbs(), "c1.jpg", "clue");
    // L is synced but its file is still pending, N is an ordinary waiting row, and O is synced
    // with nothing pending. Only L, and the clue C like it, may get a new stamp.
    addFileRow("L", "FILE", "late.pdf", 1);
    addFileRow("N", "FILE", "new.pdf", 0); // waiting: it travels anyway
    addFileRow("O", "FILE", "old.pdf", 1);
    addClue("C", "Images", "c1.jpg", 1);
    PendingSyncFiles::add({ Direction::Up, "FILE", "late.pdf" });
    PendingSyncFiles::add({ Direction::Up, "RECOMMENDATION", "c1.jpg" });
    const QDateTime before = DataAccess::stampNow();
    upload();
    // The file of the waiting row goes before the one left over, and old.pdf does not go at all.
    EXPECT_EQ(uploads(), (QStringList { "File/new.pdf", "File/late.pdf", "Picture/Thumb/c1.jpg" }));
    // Table and column names cannot be bound as values, so they are put into the text; the id is
    // bound.
    const auto stampOf = [this](const char *table, const char *key, const char *id) {
        return scalar(
            QStringLiteral("SELECT LastModifiedDateTime FROM %1 WHERE %2 = ?").arg(table, key),
            { id });
    };
    for (const auto &[table, key, id] : { std::tuple { "NoteAttachment", "UNoteAttachmentID", "L" },
             std::tuple { "NoteRecommendation", "URecommendationID", "C" } }) {
        SCOPED_TRACE(id);
        const QDateTime stamp = DataAccess::fromUtcText(stampOf(table, key, id));
        ASSERT_TRUE(stamp.isValid());
        // One millisecond of slack, since the stamp has been through its text form.
        EXPECT_GE(stamp, before.addMSecs(-1));
    }
    // The rows were added without a stamp, so null means that the step left N and O alone.
    EXPECT_TRUE(stampOf("NoteAttachment", "UNoteAttachmentID", "N").isNull());
    EXPECT_TRUE(stampOf("NoteAttachment", "UNoteAttachmentID", "O").isNull());
    EXPECT_EQ(PendingSyncFiles::count(), 0);
}

// An entry that can no longer be served must leave the list without an upload or an error, or each
// later run would try it again. The entry for the other direction has to survive, which is the one
// that count() still finds.
TEST_F(UploadItemsTest, PendingFilesOfDeletedOrMissingRowsLeaveTheList)
{
    writeFile(internal(), "gone.pdf", "x");
    addFileRow("D", "FILE", "gone.pdf", 1, 1);
    addFileRow("M", "FILE", "missing.pdf", 1);
    PendingSyncFiles::add({ Direction::Up, "FILE", "gone.pdf" }); // row deleted since
    PendingSyncFiles::add({ Direction::Up, "FILE", "missing.pdf" }); // file deleted since
    PendingSyncFiles::add({ Direction::Up, "FILE", "norow.pdf" });
    PendingSyncFiles::add({ Direction::Down, "FILE", "missing.pdf" }); // not this step's
    upload();
    EXPECT_TRUE(uploads().isEmpty());
    EXPECT_EQ(PendingSyncFiles::entries(Direction::Up), QList<Entry> {});
    EXPECT_EQ(PendingSyncFiles::count(), 1);
}

TEST_F(UploadItemsTest, NamesThatLeaveTheirFolderAreNeverRead)
{
    // A file beside the media folders that a crafted row would reach.
    writeFile(QFileInfo(internal()).absolutePath(), "secret.txt", "secret");
    writeFile(QFileInfo(thumbs()).absolutePath(), "secret.jpg", "secret");
    // The one plain file shows that the step did run and that the bad names do not stop the rest.
    writeFile(internal(), "ok.pdf", "fine");
    addFileRow("F1", "FILE", "../secret.txt");
    addFileRow("F2", "FILE", "..");
    addFileRow("F3", "FILE", "tovra/../secret.txt");
    // With "th_" taken off to get the picture's name, this becomes ../secret.jpg, so the derived
    // name has to be checked as well as the stored one.
    addFileRow("P1", "PICTURE", "th_../secret.jpg");
    addClue("C1", "Images", "../secret.jpg");
    addFileRow("F4", "FILE", "ok.pdf");
    // A plain name whose file is a link out of the folder.
    ASSERT_TRUE(QFile::link(
        QFileInfo(internal()).absolutePath() + "/secret.txt", internal() + "/link.pdf"));
    addFileRow("F5", "FILE", "link.pdf");
    // The pending list is a second way for a name to reach the step, so it gets the same test.
    PendingSyncFiles::add({ Direction::Up, "FILE", "../secret.txt" });
    upload();
    EXPECT_EQ(uploads(), QStringList { "File/ok.pdf" });
    EXPECT_EQ(PendingSyncFiles::count(), 0);
}

TEST_F(UploadItemsTest, KindHandlersGoWithTheStepAndOnlyTheRunningRunActs)
{
    AppModel &model = AppModel::getInstance();
    {
        // Never started: the handlers are added by the constructor and taken off by the
        // destructor, whether or not the step runs.
        UploadItems unused(&client);
        EXPECT_TRUE(model.hasEventListener("UPLOAD_VIDEO"));
    }
    EXPECT_FALSE(model.hasEventListener("UPLOAD_VIDEO")) << "removed at destruction";

    // A step of an ended run hears the new run's kind events and does nothing.
    writeFile(internal(), "a.pdf", "a");
    addFileRow("F", "FILE", "a.pdf");
    // Made in the run that nextRun() ends. Its handlers share the AppModel with those of the step
    // in upload(), so both hear each event, and only the run tells them apart.
    QPointer<UploadItems> stale = new UploadItems(&client);
    nextRun();
    upload();
    EXPECT_EQ(uploads(), QStringList { "File/a.pdf" }) << "sent once";
    QTest::qWait(5);
    // The stale step must go by itself as well, or its handlers would stay on the model.
    EXPECT_TRUE(stale.isNull());
    EXPECT_FALSE(model.hasEventListener("UPLOAD_THUMB"));
}

TEST_F(UploadItemsTest, WithoutAClientTheRunStopsSilently)
{
    writeFile(internal(), "a.pdf", "a");
    addFileRow("F", "FILE", "a.pdf");
    QPointer<UploadItems> step = new UploadItems(nullptr);
    step->StartUploadingItems();
    // No word is announced in this case, so the step's own deletion is the only sign of its end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return step.isNull(); }, 5000));
    EXPECT_TRUE(uploads().isEmpty());
    EXPECT_TRUE(log.isEmpty());
    ASSERT_TRUE(drain());
    // The row stays waiting, so a later run with a client still sends the file.
    EXPECT_EQ(
        scalar("SELECT isSynced FROM NoteAttachment WHERE UNoteAttachmentID = 'F'").toInt(), 0)
        << "no marking";
    EXPECT_FALSE(AppModel::getInstance().hasEventListener("UPLOAD_FILE"));
}

TEST_F(UploadItemsTest, AFailedSelectionEndsTheRunWithoutMarking)
{
    writeFile(internal(), "a.pdf", "a");
    addFileRow("F", "FILE", "a.pdf");
    // Files are sent before the clues are selected, so the failure comes after a.pdf has gone up.
    breakTable("NoteRecommendation");
    QPointer<UploadItems> step = new UploadItems(&client);
    step->StartUploadingItems();
    EXPECT_TRUE(QTest::qWaitFor([&] { return step.isNull(); }, 10000));
    EXPECT_FALSE(SyncRun::active(run));
    ASSERT_EQ(log.size(), 2) << log.join(u'|').toStdString();
    EXPECT_EQ(log.at(0), "SYNC_ERROR");
    EXPECT_TRUE(log.at(1).contains("NoteRecommendation")) << log.at(1).toStdString();
    // The status still reads 0/1 as it was set for the only file; the failing selection has not
    // replaced it.
    EXPECT_TRUE(log.at(1).endsWith("\nError while - Uploading files - 0/1"))
        << log.at(1).toStdString();
    EXPECT_EQ(uploads(), QStringList { "File/a.pdf" });
    ASSERT_TRUE(drain());
    // Rows are marked only after every selection has worked. Here a.pdf is on Dropbox already, but
    // its row stays waiting.
    EXPECT_EQ(
        scalar("SELECT isSynced FROM NoteAttachment WHERE UNoteAttachmentID = 'F'").toInt(), 0);
    EXPECT_FALSE(AppModel::getInstance().hasEventListener("UPLOAD_RECOMMENDATION"));
}

} // namespace
