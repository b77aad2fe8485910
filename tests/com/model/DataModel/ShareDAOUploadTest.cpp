/*
 * Runs the share upload against a scripted native bridge and checks the requests it sends, the
 * AppModel events it raises, its toasts, the files it leaves and the ids it writes to both
 * databases. Most upload tests add attachment rows, call start(), then alternate reply() with
 * newRequests() and takeLog(), so each step sees what happened since the one before. Parameterised
 * suites repeat that path for giving up, ending replies and cancel points. Because AppModel is a
 * singleton, the fixtures reset the fields they touch. A second fixture fills the alert database
 * and checks the list of shared notes and the viewed check through the recorded answers.
 */
#include "clock/Clock.h"
#include "com/events/AppModelEvent.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/model/DataModel/SharePackageWork.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "storage/StorageLocations.h"
#include "support/MainDbFixture.h"
#include "support/OfflineDesktop.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>

namespace {

const QString kMe = "me@example.org";
const QString kNote = "DEV-note-1";
const QString kCancelledToast = "Note Sharing cancelled...";
const QString kNoConnectionToast = "\nOops.. Tovra finds no data connection\n";
const QString kFailedToast = QString(SharePackageWork::UPLOAD_FAILED_TOAST);
// Same four fields as an attachment request, but the third one is a fixed word here where
// request() puts the mail address.
const QString kCancelRequest = "AbortUpload^TovraServerFiles^TovraServerFiles^CANCEL_S3_UPLOAD";
const QStringList kEvents = { "showProgressStatus", "shareUploadStatus", "shareDBnUpload",
    "shareCancelled", "shareFailed" };

// The share upload over the native test double: a real package file where
// the build leaves it, rows in both databases, replies scripted one by one.
class ShareUploadTest : public MainDbFixture
{
protected:
    QObject appListener;
    QStringList log; // AppModel events as the share dialog sees them
    // Optional hook, run inside the event right after its log entry is made. It lets a test act at
    // an exact point of the upload.
    std::function<void(const QString &)> onEvent;
    // The test's own connection to the package file. It is open from SetUp() until start(), so
    // changes to the package have to be made before the upload begins.
    SqliteConnection pkg;
    std::unique_ptr<ShareDAO> dao = std::make_unique<ShareDAO>();
    // How many entries of requests() newRequests() has already handed out; the bridge's own list
    // is not cleared.
    qsizetype requestsSeen = 0;

    // The base fixture goes first, then the model is put into a known state, and the listeners are
    // added before a test can trigger events. A failed ASSERT in here makes googletest skip the
    // test body.
    void SetUp() override
    {
        MainDbFixture::SetUp();
        AppModel &model = AppModel::getInstance();
        model.gcmRegisteredEmailID = kMe;
        model.isSharingCancelled = false;
        model.SyncStatus = "Preparing note...";
        model.progressStatus = 0;
        // A marker value: a successful upload replaces it with the package name, so tests that end
        // otherwise can check that it is still "before".
        model.sharedDbName = "before";
        model.renewGcmLib(); // on this test's native double
        for (const QString &name : kEvents)
            model.addEventListener(name, &appListener, [this, name](const AppModelEvent &) {
                const AppModel &m = AppModel::getInstance();
                // The status text and percentage are read while the event is being delivered,
                // because later events overwrite both fields. An entry looks like "status Sending
                // note... | 0"; the other events are logged by name alone.
                log << (name == "shareUploadStatus"
                        ? QString("status %1 | %2").arg(m.SyncStatus).arg(m.progressStatus)
                        : name);
                if (onEvent)
                    onEvent(name);
            });
        const QString path = ShareDAO::sharePackagePath();
        // QFile::copy does not overwrite, so a package left at this path makes the setup fail here
        // instead of mixing into the test.
        ASSERT_TRUE(QFile::copy(QStringLiteral(TOVRA_SEED_DB), path));
        // QFile::copy also copies the permissions, so a read-only seed file would give a package
        // that cannot be written.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(pkg.open(path, SqliteConnection::ReadWrite));
        // Attachments that come with the seed would be uploaded as well and upset the expected
        // counts.
        pkgExec("DELETE FROM NoteAttachment");
    }

    // The upload object and the package connection go before the base fixture is taken down. The
    // cancel flag is cleared because the model outlives this test.
    void TearDown() override
    {
        dao.reset();
        pkg.close();
        AppModel::getInstance().isSharingCancelled = false;
        MainDbFixture::TearDown();
    }

    void pkgExec(const QString &sql, const QVariantList &params = {})
    {
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // carries on.
        ASSERT_TRUE(pkg.run(sql, params)) << pkg.errorText().toStdString();
    }

    // An attachment of the shared note, in the package and in the main
    // database alike.
    void addItem(const QString &id, const QString &type, const QString &fileName, qint64 size,
        int serverFileID = 0, int isDeleted = 0)
    {
        // A serverFileID of 0 stands for a file still to be uploaded. Any other id in these tests
        // keeps the attachment out of the upload.
        pkgExec("INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, AttachmentType, "
                "AttachmentTitle, FileName, ItemSize, ServerFileID, isSynced, isDeleted) "
                "VALUES (?, ?, ?, 'title', ?, ?, ?, 1, ?)",
            { id, kNote, type, fileName, size, serverFileID, isDeleted });
        // The same row goes into the main database because the upload records the new ids there
        // too, and the tests compare both sides.
        exec("INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, AttachmentType, "
             "AttachmentTitle, FileName, ItemSize, ServerFileID, isSynced, isDeleted) "
             "VALUES (?, ?, ?, 'title', ?, ?, ?, 1, ?)",
            { id, kNote, type, fileName, size, serverFileID, isDeleted });
    }

    // After this call pkgExec() and addItem() have no open package to work on; a test that wants a
    // second round has to open pkg again.
    void start()
    {
        pkg.close(); // the upload has the file to itself, as after a build
        dao->uploadSharePackage();
    }

    // Collects the text of each FileTransfer call in sending order and drops other calls to GCM.
    // The list covers the whole test.
    QStringList requests() const
    {
        QStringList out;
        for (const auto &call : bridge.callsTo("GCM"))
            if (call.function == "FileTransfer")
                out << call.text();
        return out;
    }

    // The requests sent since the last call, after waiting for at least one.
    QStringList newRequests(int waitMs = kWaitMs)
    {
        (void)QTest::qWaitFor([&] { return requests().size() > requestsSeen; }, waitMs);
        // The result of the wait is ignored on purpose: after a timeout the list is empty and the
        // caller's comparison fails. With a wait of 0 the method serves to check that nothing was
        // sent.
        const QStringList all = requests();
        const QStringList fresh = all.mid(requestsSeen);
        // Moving to the end returns each request once. A request sent twice by mistake therefore
        // shows up in this list or in the next one.
        requestsSeen = all.size();
        return fresh;
    }

    // Empties the log while returning it, so a comparison also catches surplus events since the
    // last call.
    QStringList takeLog() { return std::exchange(log, {}); }

    // Plays the native side's answer, a word with an optional value after "^", as in
    // "FILE_UPLOADED^101". Several tests read the log straight after this call, so they rely on
    // the reply being handled before it returns.
    void reply(const QString &text) { bridge.notify("GCM", "FILE_TRANSFER", text); }

    // Leaves the log as it is and is also satisfied by an entry made before the call, so clear the
    // log first when only a new event counts.
    bool waitForLog(const QString &entry)
    {
        return QTest::qWaitFor([&] { return log.contains(entry); }, kWaitMs);
    }

    static QString mediaFolder() { return StorageLocations::mediaFolder(); }

    // Matches by ending, since the front part of a copy's name is different for each share.
    static QStringList packageCopies()
    {
        return QDir(mediaFolder()).entryList({ "*tovraShareDB.sqlite" }, QDir::Files);
    }

    static bool packageThere() { return QFile::exists(ShareDAO::sharePackagePath()); }

    // Tells whether the upload still listens for native answers. A missing gcmLib counts as no
    // listener.
    static bool replyListenerLeft()
    {
        GCM *gcm = AppModel::getInstance().gcmLib;
        return gcm && gcm->hasEventListener(GCMEvent::REGISTER);
    }

    static QString request(const QString &name, const QString &action)
    {
        return name + "^" + name + "^" + kMe + "^" + action;
    }

    // The package's name out of its "UPLOAD" request.
    static QString packageName(const QString &uploadRequest)
    {
        return uploadRequest.section('^', 0, 0);
    }

    // Drives a note with one voice recording up to its package request.
    QString uploadOneVoiceUpToPackage()
    {
        addItem("A-voice", "VOICE", "rec.m4a", 10);
        start();
        // EXPECT instead of ASSERT, because googletest's fatal assertions only work in functions
        // returning void.
        EXPECT_EQ(newRequests(), QStringList { request("rec.m4a", "UPLOAD_ALL_FILES") });
        reply("FILE_UPLOADED^7");
        const QStringList sent = newRequests();
        EXPECT_EQ(sent.size(), 1);
        // value(0) gives an empty string when nothing was sent, so the caller's check fails
        // instead of an index running out of range.
        return sent.value(0);
    }
};

// Follows one share from start to end. Four of the six rows are sent: the QuickNote has no file
// and A4-done already has the id 9. The rows go out in the order of their ids.
TEST_F(ShareUploadTest, UploadsThumbnailsThenFilesRecordsTheirIdsThenSendsThePackage)
{
    // The stored name is that of the thumbnail; the requests are expected without the "th_"
    // prefix.
    addItem("A1-pic", "PICTURE", "th_pic1.jpg", 2048);
    addItem("A2-quick", "QuickNote", "", 0);
    addItem("A3-voice", "VOICE", "rec1.m4a", 512);
    addItem("A4-done", "FILE", "old.pdf", 99, 9);
    // The odd sizes test the rounding: five bytes over 3 MB still reads "3 MB", and one byte over
    // 1 MB reads "1 MB" in the next row but one.
    addItem("A5-video", "VIDEO", "th_clip.mp4", 3 * 1024 * 1024 + 5);
    // Marked as deleted, yet it is expected to be uploaded and counted like the others.
    addItem("A6-deleted", "FILE", "doc.pdf", 1024 * 1024 + 1, 0, 1);
    start();

    EXPECT_EQ(newRequests(), QStringList { request("pic1.jpg", "UPLOAD_THUMB") });
    EXPECT_EQ(takeLog(), QStringList({ "showProgressStatus", "status Uploading file...  | 0" }));

    // A progress of 0 changes nothing on display and raises no event; 57.9 is cut to 57, not
    // rounded. So the two replies leave a single entry.
    reply("TRANSFER_PROGRESS^0");
    reply("TRANSFER_PROGRESS^57.9");
    EXPECT_EQ(takeLog(), QStringList { "status Uploading file...  | 57" });

    reply("THUMB_UPLOADED");
    EXPECT_EQ(newRequests(), QStringList { request("pic1.jpg", "UPLOAD_ALL_FILES") });
    // The 57 left from the thumbnail is still there when the full file begins. It goes back to 0
    // when that file is done, which gives the first entry of the next check.
    EXPECT_EQ(takeLog(), QStringList { "status Uploading file 1 of 4,  (2 KB) | 57" });

    reply("FILE_UPLOADED^101");
    EXPECT_EQ(newRequests(), QStringList { request("rec1.m4a", "UPLOAD_ALL_FILES") });
    EXPECT_EQ(takeLog(),
        QStringList({ "status Uploading file 1 of 4,  (2 KB) | 0",
            "status Uploading file 2 of 4,  (512 bytes) | 0" }));

    reply("FILE_UPLOADED^102");
    // A video's thumbnail is a picture, so clip.mp4 is announced as clip.jpg first and under its
    // own name after that.
    EXPECT_EQ(newRequests(), QStringList { request("clip.jpg", "UPLOAD_THUMB") });
    reply("THUMB_UPLOADED");
    EXPECT_EQ(newRequests(), QStringList { request("clip.mp4", "UPLOAD_ALL_FILES") });
    EXPECT_EQ(takeLog(),
        QStringList({ "status Uploading file 2 of 4,  (512 bytes) | 0",
            "status Uploading file 3 of 4,  (3 MB) | 0" }));

    // Not a number: the id is 0, and the next share uploads the file again.
    reply("FILE_UPLOADED^x");
    EXPECT_EQ(newRequests(), QStringList { request("doc.pdf", "UPLOAD_ALL_FILES") });
    EXPECT_EQ(takeLog(),
        QStringList({ "status Uploading file 3 of 4,  (3 MB) | 0",
            "status Uploading file 4 of 4,  (1 MB) | 0" }));

    reply("FILE_UPLOADED^104");
    const QStringList sent = newRequests();
    ASSERT_EQ(sent.size(), 1);
    const QString name = packageName(sent.first());
    EXPECT_EQ(sent.first(), request(name, "UPLOAD"));
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                   "[0-9A-F]{12}tovraShareDB\\.sqlite$")
                    .match(name)
                    .hasMatch())
        << name.toStdString();
    // 36 characters of id plus the 19 of "tovraShareDB.sqlite".
    EXPECT_EQ(name.size(), 55);
    EXPECT_EQ(takeLog(), QStringList({ "showProgressStatus", "status Sending note... | 0" }));

    // The copy on its way carries every id the upload recorded.
    const QString copy = QDir(mediaFolder()).filePath(name);
    {
        // The inner scope ends this connection before the upload has to delete the copy further
        // down.
        SqliteConnection c;
        ASSERT_TRUE(c.open(copy, SqliteConnection::ReadOnly));
        SqliteResult r;
        ASSERT_TRUE(c.run("SELECT UNoteAttachmentID, ServerFileID FROM NoteAttachment "
                          "ORDER BY UNoteAttachmentID",
            {}, &r));
        QStringList ids;
        for (const auto &row : r.rows)
            ids << row["UNoteAttachmentID"].toString() + "=" + row["ServerFileID"].toString();
        // The rows that were not sent keep their values: 0 for the QuickNote and 9 for A4-done.
        // A5-video stays at 0 because its reply carried no number.
        EXPECT_EQ(ids,
            QStringList({ "A1-pic=101", "A2-quick=0", "A3-voice=102", "A4-done=9", "A5-video=0",
                "A6-deleted=104" }));
    }
    // Lets pending database work finish first, so that the query below sees the ids written to the
    // main database.
    ASSERT_TRUE(drain());
    EXPECT_EQ(scalar("SELECT group_concat(ServerFileID, ',') FROM (SELECT ServerFileID FROM "
                     "NoteAttachment WHERE UNoteID = ? ORDER BY UNoteAttachmentID)",
                  { kNote })
                  .toString(),
        "101,0,102,9,0,104");

    reply("UPLOADED");
    EXPECT_EQ(takeLog(), QStringList { "shareDBnUpload" });
    // The model is given the name of the uploaded copy, not that of the package file it was made
    // from. Both files are gone by then.
    EXPECT_EQ(AppModel::getInstance().sharedDbName, name);
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_FALSE(packageThere());
    EXPECT_FALSE(replyListenerLeft());
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join('|').toStdString();
}

TEST_F(ShareUploadTest, ANoteWithNothingToUploadGoesStraightToThePackage)
{
    addItem("A1-quick", "QuickNote", "", 0);
    addItem("A2-done", "PICTURE", "th_pic.jpg", 10, 55);
    start();
    const QStringList sent = newRequests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first(), request(packageName(sent.first()), "UPLOAD"));
    // No showProgressStatus event here, unlike a share that has files to send first.
    EXPECT_EQ(takeLog(), QStringList { "status Sending note... | 0" });
    // The package is finished by more than one wording: "UPLOADED", "OK" and "done" are all taken
    // as success in these tests.
    reply("OK");
    EXPECT_EQ(takeLog(), QStringList { "shareDBnUpload" });
    EXPECT_TRUE(packageCopies().isEmpty());
}

// Checks the repeat for the thumbnail, the full file and the package in turn. The replies differ
// in wording, but each one with "ERROR" in it leads to the same request being sent again.
TEST_F(ShareUploadTest, ErrorsRepeatTheRequestLastSentAfterAPause)
{
    addItem("A1-pic", "PICTURE", "th_pic.jpg", 10);
    start();
    EXPECT_EQ(newRequests(), QStringList { request("pic.jpg", "UPLOAD_THUMB") });

    reply("UPLOAD ERROR: timeout");
    QCoreApplication::processEvents();
    // The first check looks without waiting and must find nothing; the next one waits, and the
    // repeat has to arrive then.
    EXPECT_TRUE(newRequests(0).isEmpty()) << "repeated at once";
    EXPECT_EQ(newRequests(), QStringList { request("pic.jpg", "UPLOAD_THUMB") });

    reply("THUMB_UPLOADED");
    EXPECT_EQ(newRequests(), QStringList { request("pic.jpg", "UPLOAD_ALL_FILES") });
    // The last attachment's full file is repeated too, not skipped.
    reply("ERROR");
    EXPECT_EQ(newRequests(), QStringList { request("pic.jpg", "UPLOAD_ALL_FILES") });
    reply("FILE_UPLOADED^5");
    const QStringList sent = newRequests();
    ASSERT_EQ(sent.size(), 1);
    const QString package = sent.first();

    // A thumbnail answer reaching the package upload sends it again.
    reply("THUMB_UPLOADED");
    EXPECT_EQ(newRequests(), QStringList { package });
    reply("S3 ERROR");
    EXPECT_EQ(newRequests(), QStringList { package });
    reply("TRANSFER_PROGRESS^100");
    EXPECT_FALSE(log.contains("shareDBnUpload")) << "progress is no completion";
    reply("done");
    EXPECT_TRUE(log.contains("shareDBnUpload"));
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join('|').toStdString();
}

// Which request is waiting for its answer when the tested reply comes in: that of an attachment or
// that of the package.
enum class Stage { Attachment, Package };

struct StageCase
{
    // googletest finds this function by argument lookup and prints the case name in messages
    // instead of raw bytes.
    friend void PrintTo(const StageCase &c, std::ostream *os) { *os << c.name; }
    const char *name;
    Stage stage;
};

class ShareUploadGivesUp : public ShareUploadTest, public testing::WithParamInterface<StageCase>
{
};

// Four sends in total: the first one and three repeats. The fourth error ends the share with one
// event and one toast and leaves no files behind.
TEST_P(ShareUploadGivesUp, AfterThreeRepeats)
{
    QString sending = request("rec.m4a", "UPLOAD_ALL_FILES");
    addItem("A-voice", "VOICE", "rec.m4a", 10);
    start();
    EXPECT_EQ(newRequests(), QStringList { sending });
    if (GetParam().stage == Stage::Package) {
        reply("FILE_UPLOADED^7");
        sending = newRequests().value(0);
        ASSERT_TRUE(sending.endsWith("^UPLOAD"));
    }
    for (int repeat = 0; repeat < 3; ++repeat) {
        reply("ERROR");
        // Waits up to 8000 ms instead of the default, as a pause comes before each repeat.
        EXPECT_EQ(newRequests(8000), QStringList { sending }) << "repeat " << repeat;
    }
    // Drops the status entries made so far, so that the next check sees just how the share ended.
    takeLog();
    reply("ERROR");
    QCoreApplication::processEvents();
    EXPECT_EQ(takeLog(), QStringList { "shareFailed" });
    EXPECT_EQ(toasts(), QStringList { kFailedToast });
    EXPECT_FALSE(packageThere());
    EXPECT_TRUE(packageCopies().isEmpty());
    EXPECT_FALSE(replyListenerLeft());
    QTest::qWait(100);
    EXPECT_TRUE(newRequests(0).isEmpty());
}

// The last argument turns the case name into part of the test name, so names have to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Stages, ShareUploadGivesUp,
    testing::Values(
        StageCase { "Attachment", Stage::Attachment }, StageCase { "Package", Stage::Package }),
    [](const auto &info) { return std::string(info.param.name); });

// A reply that ends the share, the stage at which it arrives, and the single event and the toasts,
// in order, that must follow.
struct EndCase
{
    friend void PrintTo(const EndCase &c, std::ostream *os) { *os << c.name; }
    const char *name;
    Stage stage;
    QString reply;
    QString event;
    QStringList toasts;
};

class ShareUploadEnds : public ShareUploadTest, public testing::WithParamInterface<EndCase>
{
};

// These replies end the share at once, without the repeats that follow an error.
TEST_P(ShareUploadEnds, OnTheReply)
{
    const EndCase &c = GetParam();
    addItem("A-pic", "PICTURE", "th_pic.jpg", 10);
    start();
    ASSERT_EQ(newRequests().size(), 1);
    if (c.stage == Stage::Package) {
        // A picture needs two answers, one for the thumbnail and one for the full file, before the
        // package is sent.
        reply("THUMB_UPLOADED");
        ASSERT_EQ(newRequests().size(), 1);
        reply("FILE_UPLOADED^3");
        ASSERT_TRUE(newRequests().value(0).endsWith("^UPLOAD"));
        // Makes sure a copy exists at this point; otherwise the later check for no copies would
        // pass without proving that it was deleted.
        ASSERT_EQ(packageCopies().size(), 1);
    }
    takeLog();
    reply(c.reply);
    EXPECT_EQ(takeLog(), QStringList { c.event });
    EXPECT_EQ(toasts(), c.toasts);
    // The test does not set the flag itself, so for a missing connection or an abort the upload
    // has to raise it.
    EXPECT_EQ(AppModel::getInstance().isSharingCancelled, c.event == "shareCancelled");
    EXPECT_EQ(AppModel::getInstance().sharedDbName, "before");
    EXPECT_FALSE(packageThere());
    EXPECT_TRUE(packageCopies().isEmpty());
    EXPECT_FALSE(replyListenerLeft());
    QTest::qWait(50);
    EXPECT_TRUE(newRequests(0).isEmpty());
}

// A lost connection counts as a cancelled share and shows two toasts, the reason first. An abort
// shows just the second one, and a service that is not available counts as a failure.
INSTANTIATE_TEST_SUITE_P(Replies, ShareUploadEnds,
    testing::Values(EndCase { "AttachmentNoConnection", Stage::Attachment, "NO_INTERNET_CONNECTION",
                        "shareCancelled", { kNoConnectionToast, kCancelledToast } },
        EndCase { "AttachmentAborted", Stage::Attachment, "ABORT_SUCCESSFUL", "shareCancelled",
            { kCancelledToast } },
        EndCase { "AttachmentServiceNotAvailable", Stage::Attachment, "SERVICE_NOT_AVAILABLE",
            "shareFailed", { kFailedToast } },
        EndCase { "AttachmentNoPlayServices", Stage::Attachment, "NO_GOOGLE_PLAY_SERVICES",
            "shareFailed", { kFailedToast } },
        EndCase { "PackageNoConnection", Stage::Package, "NO_INTERNET_CONNECTION", "shareCancelled",
            { kNoConnectionToast, kCancelledToast } },
        EndCase { "PackageAborted", Stage::Package, "ABORT_SUCCESSFUL", "shareCancelled",
            { kCancelledToast } },
        EndCase { "PackageServiceNotAvailable", Stage::Package, "SERVICE_NOT_AVAILABLE",
            "shareFailed", { kFailedToast } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ShareUploadTest, AbortFromAFreshObjectReachesTheRunningUpload)
{
    addItem("A-voice", "VOICE", "rec.m4a", 10);
    start();
    ASSERT_EQ(newRequests().size(), 1);
    AppModel::getInstance().isSharingCancelled = true; // as the cancel button does
    // The temporary object is gone after this line. The answer must still reach the upload running
    // in dao, and the share must end once.
    ShareDAO().abortFileUpload();
    EXPECT_EQ(newRequests(), QStringList { kCancelRequest });
    takeLog();
    reply("ABORT_SUCCESSFUL");
    EXPECT_EQ(takeLog(), QStringList { "shareCancelled" });
    EXPECT_EQ(toasts(), QStringList { kCancelledToast });
    EXPECT_FALSE(replyListenerLeft());
}

TEST_F(ShareUploadTest, AbortWithNoUploadWaitingListensForItsOwnAnswer)
{
    // Held in a variable because this object has to live until its answer arrives, unlike the
    // temporary one in the test before.
    auto fresh = std::make_unique<ShareDAO>();
    fresh->abortFileUpload();
    EXPECT_EQ(newRequests(), QStringList { kCancelRequest });
    EXPECT_TRUE(replyListenerLeft());
    reply("ABORT_SUCCESSFUL");
    EXPECT_EQ(takeLog(), QStringList { "shareCancelled" });
    EXPECT_FALSE(replyListenerLeft());
}

// On a desktop whose server is not there the desktop's own native layer
// answers the upload: the share ends as without a data connection, at
// once rather than after repeats, and leaves no package behind.
class ShareUploadOffline : public ShareUploadTest
{
protected:
    // Built together with the fixture and so in place before SetUp() renews the native library.
    OfflineDesktop desktop { &bridge };
};

TEST_F(ShareUploadOffline, EndsAsNoDataConnection)
{
    addItem("A-voice", "VOICE", "rec.m4a", 10);
    QDir().mkpath(mediaFolder());
    // A real recording is put in place, so that a missing file cannot be the reason the share
    // ends.
    QFile recording(QDir(mediaFolder()).filePath("rec.m4a"));
    ASSERT_TRUE(recording.open(QIODevice::WriteOnly));
    recording.write("voice");
    recording.close();
    start();
    // Waits for either ending, so a wrong one is reported right away instead of after the full 20
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return log.contains("shareCancelled") || log.contains("shareFailed"); }, 20000));
    EXPECT_TRUE(log.contains("shareCancelled")) << log.join('|').toStdString();
    // The toasts are read from the desktop object here, not from the fixture's toasts().
    EXPECT_EQ(desktop.toasts, QStringList({ kNoConnectionToast, kCancelledToast }));
    EXPECT_FALSE(packageThere());
    EXPECT_TRUE(packageCopies().isEmpty());
    EXPECT_FALSE(replyListenerLeft());
}

// --- cancel points ---------------------------------------------------------------

enum class CancelAt { Select, DuringAttachments, CopyDone, PackageReply };

struct CancelCase
{
    friend void PrintTo(const CancelCase &c, std::ostream *os) { *os << c.name; }
    const char *name;
    // Select sets the flag before the start, DuringAttachments while a file is on its way,
    // CopyDone while the package is being copied, PackageReply just before the final answer.
    CancelAt at;
};

class ShareUploadCancel : public ShareUploadTest, public testing::WithParamInterface<CancelCase>
{
};

// Sets just the model's flag and sends no abort request, so the upload has to notice it by itself
// at the next step.
TEST_P(ShareUploadCancel, EndsTheShareThereAndLeavesNoPackage)
{
    const CancelCase &c = GetParam();
    AppModel &model = AppModel::getInstance();
    addItem("A-voice", "VOICE", "rec.m4a", 10);
    if (c.at == CancelAt::Select)
        model.isSharingCancelled = true;
    int shown = 0;
    if (c.at == CancelAt::CopyDone) {
        // Raised right before the copy is made: the flag lands while it runs.
        onEvent = [&](const QString &name) {
            // The first showProgressStatus comes with the attachments, the second with the
            // package. The queued call sets the flag on a later turn of the event loop and not
            // inside the event itself.
            if (name == "showProgressStatus" && ++shown == 2)
                QMetaObject::invokeMethod(
                    qApp, [] { AppModel::getInstance().isSharingCancelled = true; },
                    Qt::QueuedConnection);
        };
    }
    start();
    if (c.at != CancelAt::Select) {
        EXPECT_EQ(newRequests(), QStringList { request("rec.m4a", "UPLOAD_ALL_FILES") });
        if (c.at == CancelAt::DuringAttachments)
            model.isSharingCancelled = true;
        reply("FILE_UPLOADED^7");
    }
    if (c.at == CancelAt::PackageReply) {
        ASSERT_TRUE(newRequests().value(0).endsWith("^UPLOAD"));
        model.isSharingCancelled = true;
        reply("UPLOADED");
    }
    ASSERT_TRUE(waitForLog("shareCancelled"));
    QTest::qWait(50);
    // The hook refers to the local counter, so it is removed before that counter goes out of
    // scope.
    onEvent = nullptr;
    // One cancel must not be reported twice, even when the flag and a reply come close together.
    EXPECT_EQ(log.count("shareCancelled"), 1);
    EXPECT_FALSE(log.contains("shareDBnUpload"));
    EXPECT_EQ(toasts(), QStringList { kCancelledToast });
    EXPECT_EQ(model.sharedDbName, "before");
    EXPECT_FALSE(packageThere());
    EXPECT_TRUE(packageCopies().isEmpty());
    EXPECT_FALSE(replyListenerLeft());
    // For DuringAttachments and CopyDone this proves that the package request was not sent after
    // the file's answer. For Select it proves that nothing was sent at all.
    EXPECT_TRUE(newRequests(0).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Points, ShareUploadCancel,
    testing::Values(CancelCase { "Select", CancelAt::Select },
        CancelCase { "DuringAttachments", CancelAt::DuringAttachments },
        CancelCase { "CopyDone", CancelAt::CopyDone },
        CancelCase { "PackageReply", CancelAt::PackageReply }),
    [](const auto &info) { return std::string(info.param.name); });

// --- failures ----------------------------------------------------------------------

TEST_F(ShareUploadTest, AFailedSelectEndsTheShareAsFailed)
{
    // Only the package loses its table, so the error can come only from the upload reading its
    // list of attachments there.
    pkgExec("DROP TABLE NoteAttachment");
    start();
    ASSERT_TRUE(waitForLog("shareFailed"));
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_EQ(toasts().first(), "ShareDAO Error... no such table: NoteAttachment");
    EXPECT_FALSE(packageThere());
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(ShareUploadTest, AFailedIdUpdateOfThePackageEndsTheShareAsFailed)
{
    addItem("A-voice", "VOICE", "rec.m4a", 10);
    // The trigger lets the inserts through and refuses updates, so the share runs normally until
    // the new id is written into the package. Without that id the package must not be sent.
    pkgExec("CREATE TRIGGER keep BEFORE UPDATE ON NoteAttachment "
            "BEGIN SELECT RAISE(ABORT, 'the package refused'); END");
    start();
    ASSERT_EQ(newRequests().size(), 1);
    reply("FILE_UPLOADED^7");
    ASSERT_TRUE(waitForLog("shareFailed"));
    ASSERT_FALSE(toasts().isEmpty());
    EXPECT_EQ(toasts().first(), "ShareDAO Error... the package refused");
    EXPECT_FALSE(packageThere());
    EXPECT_TRUE(packageCopies().isEmpty());
    EXPECT_TRUE(newRequests(200).isEmpty());
}

TEST_F(ShareUploadTest, AFailedMainDatabaseUpdateOnlyToasts)
{
    // The same trigger, but in the main database. The package still gets its id, so the share goes
    // through and the error is only shown.
    exec("CREATE TRIGGER keep BEFORE UPDATE ON NoteAttachment "
         "BEGIN SELECT RAISE(ABORT, 'main refused'); END");
    const QString package = uploadOneVoiceUpToPackage();
    EXPECT_TRUE(package.endsWith("^UPLOAD"));
    ASSERT_TRUE(drain());
    EXPECT_EQ(toasts(), QStringList { "ShareDAO Error... main refused" });
    reply("UPLOADED");
    EXPECT_TRUE(log.contains("shareDBnUpload"));
    EXPECT_FALSE(log.contains("shareFailed"));
}

TEST_F(ShareUploadTest, AFailedCopyEndsTheShareAsFailed)
{
    // A file where the media folder should be: no copy can be made there.
    QFile blocker(StorageLocations::internalMediaFolder());
    // Opening fails if a folder already exists at this path, so the assertion also guards the
    // setup of this test.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    start();
    ASSERT_TRUE(waitForLog("shareFailed"));
    EXPECT_EQ(toasts(), QStringList { "ShareDAO Error... no media folder for the package copy" });
    EXPECT_FALSE(packageThere());
    EXPECT_TRUE(requests().isEmpty());
}

// "^" separates the fields of a request. With "a^b.pdf" in both name fields the request would have
// six fields instead of four.
TEST_F(ShareUploadTest, AFileNameThatWouldShiftTheFieldsIsNeverSent)
{
    addItem("A-bad", "FILE", "a^b.pdf", 10);
    start();
    ASSERT_TRUE(waitForLog("shareFailed"));
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(toasts(), QStringList { "ShareDAO Error... a file name of the note cannot be sent" });
    EXPECT_FALSE(packageThere());
}

// Uses the same dao for two shares: the counters, the text and the name of the copy have to start
// afresh.
TEST_F(ShareUploadTest, TheObjectServesTheNextNoteAfresh)
{
    const QString first = packageName(uploadOneVoiceUpToPackage());
    reply("UPLOADED");
    ASSERT_TRUE(log.contains("shareDBnUpload"));
    takeLog();

    // The next note's package, built again at the same place.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOVRA_SEED_DB), ShareDAO::sharePackagePath()));
    QFile::setPermissions(ShareDAO::sharePackagePath(), QFile::ReadOwner | QFile::WriteOwner);
    // start() closed this connection in the first round, and the file behind it has been replaced
    // since.
    ASSERT_TRUE(pkg.open(ShareDAO::sharePackagePath(), SqliteConnection::ReadWrite));
    pkgExec("DELETE FROM NoteAttachment");
    addItem("B-voice", "VOICE", "rec2.m4a", 2000);
    start();
    EXPECT_EQ(newRequests(), QStringList { request("rec2.m4a", "UPLOAD_ALL_FILES") });
    // The count is "1 of 1" again, and 2000 bytes read as "1 KB" because 2000 / 1024 is cut down.
    EXPECT_EQ(takeLog(),
        QStringList({ "showProgressStatus", "status Uploading file...  | 0",
            "status Uploading file 1 of 1,  (1 KB) | 0" }));
    reply("FILE_UPLOADED^8");
    const QString second = packageName(newRequests().value(0));
    EXPECT_EQ(second.size(), 55);
    EXPECT_NE(second, first);
}

// --- the shared-notes list and the viewed check ---------------------------------

class SharedNotesTest : public MainDbFixture
{
protected:
    // Fixes the time and the zone, so the expected local times do not depend on the machine. New
    // York is four hours behind UTC on this date.
    ScopedClock clock { QDateTime(QDate(2026, 7, 1), QTime(9, 0), Qt::UTC), "America/New_York" };
    SqliteConnection alertDb;

    // The alert database has to be created before it can be opened.
    void SetUp() override
    {
        MainDbFixture::SetUp();
        createAlertDatabase();
        ASSERT_TRUE(alertDb.open(DatabaseConnectionManager::alertDatabasePath()));
        AppModel::getInstance().isMergingShareDB = false;
    }

    void TearDown() override
    {
        alertDb.close();
        AppModel::getInstance().isMergingShareDB = false;
        MainDbFixture::TearDown();
    }

    // The defaults describe a received note that is neither deleted nor viewed. The sharing time
    // is the same for all rows, so their order can come only from the order of insertion.
    void addShare(const QString &id, const QString &noteId, const QString &title,
        const QString &shareType = "RECEIVED", const QString &kind = "NOTE", int isDeleted = 0,
        int shareId = 42, int viewed = 0)
    {
        ASSERT_TRUE(alertDb.run(
            "INSERT INTO ShareHistory (ShareHistoryID, ShareID, ShareType, NotificationType, "
            "NoteID, NoteTitle, isDeleted, isNoteViewed, SharedOn) VALUES (?, ?, ?, ?, ?, ?, ?, "
            "?, '2026-06-30 23:30:00')",
            { id, shareId, shareType, kind, noteId, title, isDeleted, viewed }))
            << alertDb.errorText().toStdString();
    }
};

// Three rows of N-a remain one entry, taken from h3: h1 is older and h4 is deleted. h5 was sent
// rather than received and h6 is no note, so both drop out. N-a comes before N-b because h3 was
// stored after h2.
TEST_F(SharedNotesTest, OneRowPerNoteFromItsLastStoredRowNewestFirst)
{
    addShare("h1", "N-a", "a first");
    addShare("h2", "N-b", "b only");
    addShare("h3", "N-a", "a last");
    addShare("h4", "N-a", "a deleted", "RECEIVED", "NOTE", 1);
    addShare("h5", "N-c", "c sent", "SHARED");
    addShare("h6", "N-d", "d picture", "RECEIVED", "PICTURE");
    ShareDAO().getAllSharedNotes("RECEIVED");
    const auto heard = answersFor(ShareDAO::GET_ALL_SHARED_NOTES, ShareDAO::SHARED_NOTES);
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard.first().type, QString(TovraEvent::TOVRA_EVENT));
    const QVariantList rows = heard.first().data.resultArr;
    EXPECT_EQ(column(rows, "NoteTitle"), QStringList({ "a last", "b only" }));
    EXPECT_EQ(column(rows, "ShareHistoryID"), QStringList({ "h3", "h2" }));
    // The stored 23:30 is read as UTC and shown in the clock's zone: 23:30 less four hours is
    // 19:30 on the same day.
    const QDateTime shared = rows.first().toMap()["SharedDateTime"].toDateTime();
    EXPECT_EQ(shared.timeZone().id(), "America/New_York");
    EXPECT_EQ(shared.time(), QTime(19, 30));
    EXPECT_EQ(shared.date(), QDate(2026, 6, 30));
}

TEST_F(SharedNotesTest, NoneLeavesTheListUnsetAndAFailureOnlyToasts)
{
    addShare("h1", "N-a", "sent", "SHARED");
    ShareDAO().getAllSharedNotes("RECEIVED");
    auto heard = answersFor(ShareDAO::GET_ALL_SHARED_NOTES, ShareDAO::SHARED_NOTES);
    ASSERT_EQ(heard.size(), 1);
    // An empty result still sends an answer, with the list marked as unset. A failed query sends
    // no answer, as the second half shows.
    EXPECT_TRUE(heard.first().data.resultArrUnset);
    EXPECT_TRUE(heard.first().data.resultArr.isEmpty());

    answers.clear();
    ASSERT_TRUE(alertDb.run("DROP TABLE ShareHistory"));
    ShareDAO().getAllSharedNotes("RECEIVED");
    EXPECT_TRUE(answers.isEmpty());
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_TRUE(toasts().first().startsWith("ShareDAO Error... "))
        << toasts().first().toStdString();
}

TEST_F(SharedNotesTest, ViewedCheckOpensDownloadsOrRefuses)
{
    addShare("h1", "N-new", "new", "RECEIVED", "NOTE", 0, 42, 0);
    addShare("h2", "N-seen", "seen", "RECEIVED", "NOTE", 0, 43, 1);

    ShareDAO().isSharedNoteViewed("42", "N-new");
    const auto open = answersFor(ShareDAO::START_SHARE_DOWNLOAD, ShareDAO::OPEN_DOWNLOAD_POPUP);
    ASSERT_EQ(open.size(), 1);
    // The answer carries the share's id in selContextID and the note's id in Type.
    EXPECT_EQ(open.first().data.selContextID, "42");
    EXPECT_EQ(open.first().data.Type, "N-new");

    answers.clear();
    // While another share is being merged, a note not yet viewed is refused with a toast and no
    // popup is opened.
    AppModel::getInstance().isMergingShareDB = true;
    ShareDAO().isSharedNoteViewed("42", "N-new");
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(toasts(), QStringList { "Another shared note retrieval in process.. " });

    // A viewed note opens through the note store, whatever runs.
    const quint64 before = DataAccess::statementsIssued();
    ShareDAO().isSharedNoteViewed("43", "N-seen");
    // The merging flag is still set here. The single statement counted shows that the note was
    // looked up although no answer was recorded.
    EXPECT_EQ(DataAccess::statementsIssued(), before + 1);
    EXPECT_TRUE(answers.isEmpty());

    // No such share, or the id of another share: nothing at all.
    ShareDAO().isSharedNoteViewed("43", "N-new");
    ShareDAO().isSharedNoteViewed("x", "N-new");
    EXPECT_EQ(DataAccess::statementsIssued(), before + 1);
    EXPECT_TRUE(answers.isEmpty());
    // Still the one toast from the refusal above, so the calls since then have shown none.
    EXPECT_EQ(toasts().size(), 1);
}

} // namespace
