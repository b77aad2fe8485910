/*
 * Drives the last phase of a shared-note merge: filing the note in a notebook, asking the native
 * side for thumbnails one by one, and ending in an opened note, a cancel or a failure. The probe
 * puts a merger into the state it has after its table merge, so tests start at fileNote(). The
 * fixture writes a package file, records AppModel events as text and plays the native side: a test
 * reads the requests sent, answers with reply() and compares events, toasts and rows. AppModel and
 * the transfer state of MergeSharedDatabase are shared between tests, so SetUp and TearDown reset
 * them.
 */
#include "clock/Clock.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/NoteShareHistory.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/DataModel/SharePackageFile.h"
#include "com/utils/share/MergeSharedDatabase.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "sqlite/AsyncSqliteConnection.h"
#include "storage/StorageLocations.h"
#include "support/MainDbFixture.h"
#include "support/SharePackageFixture.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <ostream>

// Reaches the filing and thumbnail phase of a merger that has merged its
// tables: the package connection it reads, the note it inserted.
class MergeSharedDatabaseDownloadProbe
{
public:
    // Has to run before fileNote(). A connection the merger already holds is kept; otherwise the
    // package is opened read-only. An empty `sharedNoteId` stands for a note that was on the
    // device before, which is not filed again.
    static void prepare(
        MergeSharedDatabase &merger, const QString &packagePath, const QString &sharedNoteId)
    {
        if (!merger.m_package) {
            merger.m_package = std::make_unique<AsyncSqliteConnection>();
            merger.m_package->open(packagePath, SqliteConnection::ReadOnly);
        }
        merger.m_sharedNoteId = sharedNoteId;
    }
    // Returns while database work is still under way, so callers wait for a request or an end
    // event before they check results.
    static void fileNote(MergeSharedDatabase &merger) { merger.fileNote(); }
    // Hands out the live timer, so a test can cut a pause short. The reference is good only as
    // long as the merger exists.
    static QTimer &thumbTimer(MergeSharedDatabase &merger) { return merger.m_thumbTimer; }
};

namespace {

using Probe = MergeSharedDatabaseDownloadProbe;

// 1 March 2026, 08:30:15.250 UTC.
const QDateTime kNow = QDateTime(QDate(2026, 3, 1), QTime(8, 30, 15, 250), Qt::UTC);
// kNow as the database should hold it. The fixture's clock runs in Europe/Berlin, an hour ahead on
// that day, so a row written in local time would read 09:30:15.250 and fail.
const QString kNowText = "2026-03-01 08:30:15.250";
const QString kDevice = "DEV-42";
const QString kSender = "ann@example.org";
const QString kNewNote = "ANN-note-1";

// One NoteAttachment row of the package. The deleted flag is there to show that it does not keep a
// thumbnail from being asked for.
struct Item
{
    QString id;
    QString type;
    QString fileName;
    int isDeleted = 0;
};

class MergeSharedDatabaseDownloadTest : public MainDbFixture
{
protected:
    ScopedClock clock { kNow, "Europe/Berlin" };
    QObject owner; // keeps mergers a finished one did not delete
    QObject appListener;
    // "event|SyncStatus|progressStatus" of each AppModel event heard.
    QStringList heard;
    QStringList errors; // "ON_ERROR" texts
    QString packagePath;
    std::shared_ptr<AsyncSqliteConnection> main;

    // The base class goes first, since the bridge and the databases used below are its own. The
    // AppModel fields are cleared because the singleton outlives each test: a status text left
    // over would turn up in the next test's `heard`.
    void SetUp() override
    {
        MainDbFixture::SetUp();
        AppModel &model = AppModel::getInstance();
        model.deviceMACAddress = kDevice;
        model.isMergingCancelled = false;
        model.SyncStatus = QString();
        model.progressStatus = 0;
        model.renewGcmLib(); // on this test's native double
        for (const auto *name : { "showProgressStatus", "downloadProgressStatus",
                 "downloadingSharedNote", "mergeCancelled", "mergeFailed" }) {
            // The listener reads the status and progress at the moment of the event, so each entry
            // is a snapshot. Comparing `heard` therefore also checks that the fields were set
            // before the event was sent.
            model.addEventListener(
                QString::fromLatin1(name), &appListener, [this](const AppModelEvent &e) {
                    const AppModel &m = AppModel::getInstance();
                    heard.append(QStringLiteral("%1|%2|%3")
                                     .arg(e.type(), m.SyncStatus)
                                     .arg(m.progressStatus));
                });
        }
        TovraEvent::getInstance().addEventListener(
            TovraEvent::ON_ERROR, &listener, [this](const TovraAbstractEvent &e) {
                // An error event that carries some other payload is passed over.
                if (const auto *error = e.dataAs<ErrorDataClass>())
                    errors.append(error->strErrorMsg);
            });
        main = DataAccess::mainConnection();
        // A package with the note and no attachments, enough for the filing tests. Tests that want
        // thumbnails call makePackage() again before a merger opens the file.
        makePackage({});
    }

    // The fetch flag is static and would make the next test believe a transfer is running. The
    // listeners capture `this`, so they must be gone before the fixture is.
    void TearDown() override
    {
        MergeSharedDatabase::setPackageFetchRunning(false);
        AppModel &model = AppModel::getInstance();
        model.removeEventListeners(&appListener);
        model.isMergingCancelled = false;
        MainDbFixture::TearDown();
    }

    // A package as the sender's build leaves it, holding the note and these
    // attachments.
    void makePackage(const QList<Item> &items)
    {
        const QString folder = QDir(StorageLocations::externalStorageRoot())
                                   .filePath(SharePackageFile::DOWNLOAD_FOLDER);
        ASSERT_TRUE(QDir().mkpath(folder));
        // The merger is given only the package name, so the file has to lie in the download folder
        // under that same name.
        packagePath = QDir(folder).filePath(SharePackageFixture::packageName());
        SharePackageFixture package(packagePath);
        package.add("Notes", { { "UNoteID", kNewNote }, { "NoteTitle", "Trip" } });
        // The rows go in in list order, which the tests on request order rely on.
        for (const Item &item : items) {
            package.add("NoteAttachment",
                { { "UNoteAttachmentID", item.id }, { "UNoteID", kNewNote },
                    { "AttachmentType", item.type }, { "AttachmentTitle", "title" },
                    { "FileName", item.fileName }, { "isSynced", 1 },
                    { "isDeleted", item.isDeleted } });
        }
    }

    // A merger at the end of its table chain.
    MergeSharedDatabase *merger(const QString &sharedNoteId = QString())
    {
        // Owned by `owner`, so a merger still waiting when a test stops is destroyed with the
        // fixture.
        auto *m
            = new MergeSharedDatabase(SharePackageFixture::packageName(), kSender, true, &owner);
        Probe::prepare(*m, packagePath, sharedNoteId);
        return m;
    }

    // Files the note and waits for the first thumbnail request (or the end).
    QPointer<MergeSharedDatabase> start(const QString &sharedNoteId = QString())
    {
        // A merger may delete itself when it ends, as it does at once when there is nothing to
        // download. The QPointer then turns null instead of dangling, so test it or know that a
        // request is still out before using it.
        QPointer<MergeSharedDatabase> m = merger(sharedNoteId);
        Probe::fileNote(*m);
        waitUntil([&] { return !transferRequests().isEmpty() || ended(); });
        return m;
    }

    // Runs the event loop until the condition holds, which lets the asynchronous database answers
    // arrive. A timeout is recorded but does not stop the test, so a caller that goes on to index
    // a list needs its own ASSERT.
    void waitUntil(const std::function<bool()> &condition)
    {
        EXPECT_TRUE(QTest::qWaitFor(condition, kWaitMs));
    }

    // True after any of the three events that finish a merge: opened, cancelled or failed. The bar
    // in the prefix keeps a longer event name from matching.
    bool ended() const
    {
        for (const QString &h : heard)
            if (h.startsWith("downloadingSharedNote|") || h.startsWith("mergeCancelled|")
                || h.startsWith("mergeFailed|"))
                return true;
        return false;
    }

    QStringList heardEvents(const QString &name) const
    {
        QStringList out;
        for (const QString &h : heard)
            if (h.startsWith(name + "|"))
                out.append(h);
        return out;
    }

    // All texts passed to the native FileTransfer call since the test began, oldest first. A
    // cancel goes through the same call, so it is counted here along with the thumbnails.
    QStringList transferRequests() const
    {
        QStringList out;
        for (const auto &call : bridge.callsTo("GCM"))
            if (call.function == "FileTransfer")
                out.append(call.text());
        return out;
    }

    // A native answer on "Register".
    void reply(const QString &text) { bridge.notify("GCM", "FILE_TRANSFER", text); }

    // The merger listens on the shared GCM wrapper while it waits for answers. A listener left
    // after the end would also receive the answers meant for the next transfer, hence the checks
    // that this is false.
    static bool wrapperListens()
    {
        return AppModel::getInstance().gcmLib->hasEventListener(GCMEvent::REGISTER);
    }

    // The request text: local name, remote name, sender and command, joined by carets. For
    // "clip.mp4" it begins "th_clip.jpg^clip.mp4^". The caret being the separator is why a file
    // name with one in it can't be sent.
    static QString thumb(const QString &local, const QString &remote)
    {
        return local + "^" + remote + "^" + kSender + "^THUMB_DOWNLOAD";
    }

    QList<QVariantMap> references(const QString &noteId)
    {
        return query("SELECT * FROM NotebookXReference WHERE UNoteID = ?", { noteId });
    }
};

// --- filing -------------------------------------------------------------------

struct FilingCase
{
    friend void PrintTo(const FilingCase &c, std::ostream *os) { *os << c.name; }
    const char *name;
    QStringList arrange; // on the main database before the merge
    QString bookId;
};

class MergeSharedDatabaseDownloadFiling : public MergeSharedDatabaseDownloadTest,
                                          public testing::WithParamInterface<FilingCase>
{
};

TEST_P(MergeSharedDatabaseDownloadFiling, ANewNoteGoesIntoTheSharedNotebookOnce)
{
    // Changes the notebooks before the merger looks for the shared one.
    for (const QString &sql : GetParam().arrange)
        exec(sql);
    start(kNewNote);
    waitUntil([&] { return ended(); });

    const auto rows = references(kNewNote);
    // An ASSERT, because first() on an empty list is not allowed. Exactly one row also means the
    // note was not filed twice.
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap &row = rows.first();
    EXPECT_EQ(row["UBookID"].toString(), GetParam().bookId);
    const QString id = row["UXReferenceID"].toString();
    EXPECT_TRUE(id.startsWith(kDevice)) << id.toStdString();
    // The device id is six characters long, so the whole id has 42. The prefix ties the row to
    // this device.
    EXPECT_EQ(id.size(), kDevice.size() + 36);
    EXPECT_EQ(row["isSynced"].toInt(), 0);
    EXPECT_EQ(row["isDeleted"].toInt(), 0);
    EXPECT_EQ(row["LastModifiedDateTime"].toString(), kNowText) << "UTC wall-clock fields";
    // No pictures: straight to the end, the busy row never left.
    EXPECT_EQ(heard, QStringList { "downloadingSharedNote|Opening Note...|0" });
    EXPECT_TRUE(transferRequests().isEmpty());
}

// The notebook is found by its title and not by its id: once '2' is renamed and 'B-77' bears the
// title, the note goes to "B-77". When no notebook has the title, the row still gets "2".
INSTANTIATE_TEST_SUITE_P(Notebooks, MergeSharedDatabaseDownloadFiling,
    testing::Values(FilingCase { "Seeded", {}, "2" },
        FilingCase { "Renamed",
            { "UPDATE Notebook SET NotebookTitle = 'Old shares' WHERE UBookID = '2'",
                "INSERT INTO Notebook (UBookID, NotebookTitle) VALUES ('B-77', 'Shared "
                "Notebook')" },
            "B-77" },
        FilingCase {
            "Missing", { "DELETE FROM Notebook WHERE NotebookTitle = 'Shared Notebook'" }, "2" }),
    [](const auto &row) { return std::string(row.param.name); });

// With no note id to file, the count over the whole table must stay the same, so a row for any
// other note would be noticed too. The merge still goes on to open the note.
TEST_F(MergeSharedDatabaseDownloadTest, ANoteAlreadyOnTheDeviceKeepsItsNotebook)
{
    const int before = scalar("SELECT COUNT(*) FROM NotebookXReference").toInt();
    start();
    waitUntil([&] { return ended(); });
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NotebookXReference").toInt(), before);
    EXPECT_EQ(heardEvents("downloadingSharedNote").size(), 1);
}

// --- thumbnails ---------------------------------------------------------------

TEST_F(MergeSharedDatabaseDownloadTest, AsksForEveryPictureAndVideoThumbnailInPackageOrder)
{
    // Voice and file attachments are left out, so four of six remain; the deleted picture is among
    // them. A video is stored under "th_", its stem and ".jpg", and a name that has the prefix
    // already gets no second one, so "clip.mp4" and "th_clip.mp4" share the local name
    // "th_clip.jpg".
    makePackage({ { "A1", "PICTURE", "p1.jpg" }, { "A2", "VOICE", "v.m4a" },
        { "A3", "PICTURE", "gone.jpg", 1 }, { "A4", "VIDEO", "clip.mp4" },
        { "A5", "FILE", "plan.pdf" }, { "A6", "VIDEO", "th_clip.mp4" } });
    start();
    for (int i = 0; i < 4; ++i) {
        // Requests go out one at a time, each after the answer to the one before. The wait
        // matters, since an answer given while no request is out is ignored.
        waitUntil([&] { return transferRequests().size() == i + 1; });
        reply("THUMB_DOWNLOAD");
    }
    waitUntil([&] { return ended(); });

    EXPECT_EQ(transferRequests(),
        QStringList({ thumb("p1.jpg", "p1.jpg"), thumb("gone.jpg", "gone.jpg"),
            thumb("th_clip.jpg", "clip.mp4"), thumb("th_clip.jpg", "th_clip.mp4") }));
    // The total of 4 is known before the first request and counts only pictures and videos. The
    // "showProgressStatus" pair encloses the downloads: one before the first, one after the last.
    EXPECT_EQ(heard,
        QStringList({ "showProgressStatus|Preparing for Download..|0",
            "downloadProgressStatus|Downloading file 1 of 4|0",
            "downloadProgressStatus|Downloading file 2 of 4|0",
            "downloadProgressStatus|Downloading file 3 of 4|0",
            "downloadProgressStatus|Downloading file 4 of 4|0",
            "showProgressStatus|Opening Note...|0", "downloadingSharedNote|Opening Note...|0" }));
    EXPECT_FALSE(wrapperListens());
    EXPECT_FALSE(MergeSharedDatabase::isTransferRunning());
}

TEST_F(MergeSharedDatabaseDownloadTest, ProgressShowsWholePercentsAndIgnoresZero)
{
    makePackage({ { "A1", "PICTURE", "p1.jpg" } });
    AppModel &model = AppModel::getInstance();
    start();
    // Drops the events of the start, so that what follows holds only the effect of the replies.
    heard.clear();
    // A value no reply sets, to show that a progress of 0 leaves the old one standing and sends no
    // event. The next reply, 37.5, is cut to 37.
    model.progressStatus = 12;
    reply("TRANSFER_PROGRESS^0");
    EXPECT_EQ(model.progressStatus, 12);
    EXPECT_TRUE(heard.isEmpty());
    reply("TRANSFER_PROGRESS^37.5");
    EXPECT_EQ(heard, QStringList { "downloadProgressStatus|Downloading file 1 of 1|37" });
    EXPECT_EQ(transferRequests().size(), 1) << "progress is not the end of the thumbnail";
    reply("THUMB_DOWNLOAD");
    // No wait is needed: the answer to the last thumbnail leads to the end event before reply()
    // returns.
    EXPECT_EQ(heardEvents("downloadingSharedNote").size(), 1);
}

TEST_F(MergeSharedDatabaseDownloadTest, AFailedThumbnailIsSkipped)
{
    makePackage({ { "A1", "PICTURE", "p1.jpg" }, { "A2", "PICTURE", "p2.jpg" } });
    start();
    // An error answer counts as finished for this thumbnail: the request for the second goes out
    // within reply(), and the merge still ends with the note opened.
    reply("S3 ERROR: no such key");
    ASSERT_EQ(transferRequests().size(), 2);
    EXPECT_EQ(transferRequests().last(), thumb("p2.jpg", "p2.jpg"));
    reply("THUMB_DOWNLOAD");
    EXPECT_EQ(heardEvents("downloadingSharedNote").size(), 1);
}

// A reply that names nothing asks for the same thumbnail again, a second
// apart, three times at most; then the thumbnail is skipped.
TEST_F(MergeSharedDatabaseDownloadTest, AnUnnamedReplyRepeatsThreeTimesThenSkips)
{
    makePackage({ { "A1", "PICTURE", "p1.jpg" }, { "A2", "PICTURE", "p2.jpg" } });
    QPointer<MergeSharedDatabase> m = start();
    // Stays valid through the test, as the request for the second picture is still unanswered at
    // the end and the merger is alive.
    QTimer &pause = Probe::thumbTimer(*m);
    for (int repeat = 1; repeat <= 3; ++repeat) {
        reply("SOMETHING_ELSE");
        ASSERT_TRUE(pause.isActive()) << repeat;
        EXPECT_EQ(pause.interval(), 1000);
        // In round 1 one request is out, in round 2 two, and so on: the repeat is sent only when
        // the timer fires.
        EXPECT_EQ(transferRequests().size(), repeat) << "nothing sent before the pause ends";
        reply("THUMB_DOWNLOAD"); // no request is out: a stray answer counts for nothing
        // Setting the interval of a running QTimer restarts it, so 0 makes it fire on the next
        // pass of the event loop instead of after a second. It is put back to 1000 afterwards for
        // the check in the next round.
        pause.setInterval(0);
        waitUntil([&] { return transferRequests().size() == repeat + 1; });
        pause.setInterval(1000);
    }
    EXPECT_EQ(transferRequests(), QStringList(4, thumb("p1.jpg", "p1.jpg")));
    // The fourth unnamed answer uses up the repeats. After one request and three repeats for
    // "p1.jpg", the fifth request is for "p2.jpg", sent without a pause.
    reply("SOMETHING_ELSE");
    EXPECT_FALSE(pause.isActive());
    ASSERT_EQ(transferRequests().size(), 5);
    EXPECT_EQ(transferRequests().last(), thumb("p2.jpg", "p2.jpg"));
    EXPECT_TRUE(heardEvents("downloadProgressStatus").last().contains("Downloading file 2 of 2"));
}

// A path, a caret and an empty name are each skipped without a request, and the one plain name
// after them is still asked for. A bad row therefore neither blocks the download nor ends the
// merge.
TEST_F(MergeSharedDatabaseDownloadTest, ANameThatIsNotPlainIsNeverSent)
{
    makePackage({ { "A1", "PICTURE", "../../x.jpg" }, { "A2", "PICTURE", "a^b.jpg" },
        { "A3", "PICTURE", "" }, { "A4", "PICTURE", "ok.jpg" } });
    start();
    EXPECT_EQ(transferRequests(), QStringList { thumb("ok.jpg", "ok.jpg") });
    reply("THUMB_DOWNLOAD");
    EXPECT_EQ(heardEvents("downloadingSharedNote").size(), 1);
}

TEST_F(MergeSharedDatabaseDownloadTest, AnAbortedTransferEndsTheMergeAsCancelled)
{
    makePackage({ { "A1", "PICTURE", "p1.jpg" }, { "A2", "PICTURE", "p2.jpg" } });
    start();
    ASSERT_EQ(transferRequests().size(), 1);
    // Set before the answer arrives, so the merger finds the cancel when it handles the abort. The
    // second picture is then not requested.
    AppModel::getInstance().isMergingCancelled = true; // the second cancel button sets it too
    reply("ABORT_SUCCESSFUL");
    EXPECT_EQ(toasts(), QStringList { "Download cancelled - Note download cancelled..." });
    EXPECT_EQ(heardEvents("mergeCancelled").size(), 1);
    EXPECT_TRUE(heardEvents("downloadingSharedNote").isEmpty());
    EXPECT_EQ(transferRequests().size(), 1);
    EXPECT_FALSE(wrapperListens());
}

// --- cancellation tests -------------------------------------------------------

struct CancelCase
{
    friend void PrintTo(const CancelCase &c, std::ostream *os) { *os << c.name; }
    const char *name;
    QString sharedNoteId;
    // Where the cancel is pressed: 0 before the filing, 1 once the filing
    // statement is out, 2 once the package read is out, 3 before the first
    // thumbnail's reply, 4 while a repeat waits.
    int when;
    // First part of the toast, which tells at which stage the cancel was noticed.
    QString where;
    int requests; // thumbnail requests sent in all
};

class MergeSharedDatabaseDownloadCancel : public MergeSharedDatabaseDownloadTest,
                                          public testing::WithParamInterface<CancelCase>
{
};

TEST_P(MergeSharedDatabaseDownloadCancel, EndsAtTheNextTestAndTheRollbackLeavesTheDatabaseAsItWas)
{
    const CancelCase &c = GetParam();
    makePackage({ { "A1", "PICTURE", "p1.jpg" }, { "A2", "PICTURE", "p2.jpg" } });
    // Counted before the transaction begins, to compare with the table after the rollback.
    const int before = scalar("SELECT COUNT(*) FROM NotebookXReference").toInt();
    AppModel &model = AppModel::getInstance();
    NotesDAO().beginConnection(); // as the download pop-up does
    QPointer<MergeSharedDatabase> m = merger(c.sharedNoteId);
    if (c.when == 0)
        model.isMergingCancelled = true;
    Probe::fileNote(*m);
    // Both points are reached by the same step, setting the flag after fileNote() has returned.
    // Which statement is out then depends on the note id: with one it is the filing insert,
    // without one the package read.
    if (c.when == 1 || c.when == 2)
        model.isMergingCancelled = true;
    if (c.when >= 3) {
        waitUntil([&] { return transferRequests().size() == 1; });
        if (c.when == 4)
            reply("SOMETHING_ELSE");
        // The flag alone ends nothing; the merger sees it at its next step. Point 3 supplies that
        // step with the thumbnail's answer, point 4 by letting the repeat timer fire at once.
        model.isMergingCancelled = true;
        if (c.when == 3)
            reply("THUMB_DOWNLOAD");
        else
            Probe::thumbTimer(*m).setInterval(0);
    }
    waitUntil([&] { return ended(); });
    // Gives late events a chance to arrive, so that the counts below would show a second end or a
    // further request.
    settle();

    EXPECT_EQ(toasts(), QStringList { c.where + " - Note download cancelled..." });
    EXPECT_EQ(heardEvents("mergeCancelled").size(), 1);
    EXPECT_TRUE(heardEvents("downloadingSharedNote").isEmpty());
    EXPECT_EQ(transferRequests().size(), c.requests);
    EXPECT_FALSE(wrapperListens());
    // The merger leaves the transaction open when it is cancelled, and its caller rolls it back.
    // drain() comes before the count, so the rollback is done when the table is read.
    NotesDAO().rollbackConnection();
    ASSERT_TRUE(drain());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NotebookXReference").toInt(), before);
}

// The stage changes from "MergingDB" to "DownloadingFile" once filing is over. A cancel during a
// repeat pause still shows one request, as the repeat is not sent.
INSTANTIATE_TEST_SUITE_P(Points, MergeSharedDatabaseDownloadCancel,
    testing::Values(CancelCase { "BeforeFiling", kNewNote, 0, "MergingDB", 0 },
        CancelCase { "AfterFiling", kNewNote, 1, "MergingDB", 0 },
        CancelCase { "AtThePackageRead", "", 2, "DownloadingFile", 0 },
        CancelCase { "AfterAThumbnail", "", 3, "DownloadingFile", 1 },
        CancelCase { "DuringARepeatPause", "", 4, "DownloadingFile", 1 }),
    [](const auto &row) { return std::string(row.param.name); });

// --- failures -----------------------------------------------------------------

TEST_F(MergeSharedDatabaseDownloadTest, AFailedFilingStopsTheMergeForTheRollback)
{
    // Makes the filing insert fail, which ends the merge with "mergeFailed" before any note is
    // opened. The toast is the same as for an unreadable package; only the start of the error text
    // tells the two apart.
    breakTable("NotebookXReference");
    start(kNewNote);
    waitUntil([&] { return ended(); });
    EXPECT_EQ(toasts(), QStringList { "ShareDAO Error..." });
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith("Database merge error,\nno such table"))
        << errors.first().toStdString();
    EXPECT_EQ(heardEvents("mergeFailed").size(), 1);
    EXPECT_TRUE(heardEvents("downloadingSharedNote").isEmpty());
}

TEST_F(MergeSharedDatabaseDownloadTest, AFailedPackageReadStopsTheMerge)
{
    // The temporary fixture is destroyed at the end of this statement, before start() opens the
    // package through the merger. The table is missing only from the package, so the error begins
    // with "Shared DB error".
    SharePackageFixture(packagePath).dropTable("NoteAttachment");
    start();
    waitUntil([&] { return ended(); });
    EXPECT_EQ(toasts(), QStringList { "ShareDAO Error..." });
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith("Shared DB error,\n")) << errors.first().toStdString();
    EXPECT_EQ(heardEvents("mergeFailed").size(), 1);
    EXPECT_TRUE(transferRequests().isEmpty());
}

// --- the abort ----------------------------------------------------------------

const QString kCancelDownload
    = "TovraServerFiles^TovraServerFiles^TovraServerFiles^CANCEL_S3_DOWNLOAD";

// The second cancel button while the tables are merged: nothing is being
// transferred, so no cancel goes out whose answer could end the merge early.
TEST_F(MergeSharedDatabaseDownloadTest, AnAbortWithNoTransferRunningSendsNothing)
{
    // An object made just to abort, with no package or sender. It can tell whether to send
    // anything because the running state belongs to the class and not to the instance.
    MergeSharedDatabase aborter(QString(), QString(), false);
    aborter.abortFileDownload();
    EXPECT_TRUE(transferRequests().isEmpty());
    EXPECT_FALSE(wrapperListens());

    // Nor while a thumbnail repeat waits: no request is out.
    makePackage({ { "A1", "PICTURE", "p1.jpg" } });
    start();
    reply("SOMETHING_ELSE");
    aborter.abortFileDownload();
    // The one request is the thumbnail's own; no cancel has been added to it.
    EXPECT_EQ(transferRequests().size(), 1);
}

TEST_F(MergeSharedDatabaseDownloadTest, AnAbortDuringAThumbnailReachesTheRunningMerger)
{
    makePackage({ { "A1", "PICTURE", "p1.jpg" } });
    start();
    ASSERT_TRUE(MergeSharedDatabase::isTransferRunning());
    MergeSharedDatabase aborter(QString(), QString(), false);
    aborter.abortFileDownload();
    // The abort only sends the cancel request; the flag is set apart from it and must be up before
    // the answer comes.
    AppModel::getInstance().isMergingCancelled = true;
    EXPECT_EQ(transferRequests().last(), kCancelDownload);
    // The answer goes to the merger that waits for the thumbnail, and it ends the merge once, with
    // a single toast.
    reply("ABORT_SUCCESSFUL");
    EXPECT_EQ(toasts(), QStringList { "Download cancelled - Note download cancelled..." });
    EXPECT_EQ(heardEvents("mergeCancelled").size(), 1);
}

// The package fetch has its own handler on the wrapper, which takes the
// abort's answer; with no handler there, the aborter takes it and stays quiet.
TEST_F(MergeSharedDatabaseDownloadTest, AnAbortDuringThePackageFetchLeavesTheAnswerToTheFetch)
{
    // Only the flag is set here, and no fetch listens on the wrapper. That is the case in which
    // the aborter has to register for the answer itself.
    MergeSharedDatabase::setPackageFetchRunning(true);
    MergeSharedDatabase aborter(QString(), QString(), false);
    aborter.abortFileDownload();
    EXPECT_EQ(transferRequests(), QStringList { kCancelDownload });
    ASSERT_TRUE(wrapperListens());
    reply("ABORT_SUCCESSFUL");
    // Once answered, the aborter takes its listener off again and reports nothing: no event, no
    // toast.
    EXPECT_FALSE(wrapperListens());
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(MergeSharedDatabaseDownloadTest, TheNoteStoresPackageFetchCountsAsATransfer)
{
    createAlertDatabase();
    {
        // The inner scope closes this connection before NoteShareHistory works with the same
        // database.
        SqliteConnection alertDb;
        ASSERT_TRUE(alertDb.open(DatabaseConnectionManager::alertDatabasePath()));
        // The row ties share 7 to a package name for which no file is made here, so
        // getDbToMerge("7") has to request a transfer.
        ASSERT_TRUE(alertDb.run(R"(INSERT INTO ShareHistory (ShareHistoryID, ShareID, ByEmailID,
                ShareType, NotificationType, NoteID, DbName) VALUES ('R1', 7, ?, 'RECEIVED',
                'NOTE', ?, 'missing.sqlite'))",
            { kSender, kNewNote }));
    }
    NotesDAO().beginConnection();
    NoteShareHistory().getDbToMerge("7");
    ASSERT_EQ(transferRequests().size(), 1);
    EXPECT_TRUE(MergeSharedDatabase::isTransferRunning());

    MergeSharedDatabase aborter(QString(), QString(), false);
    aborter.abortFileDownload();
    EXPECT_EQ(transferRequests().last(), kCancelDownload);
    reply("ABORT_SUCCESSFUL");
    // The fetch clears the running state when it gets the abort's answer. A second abort then
    // sends nothing, and the count stays at two: the fetch and one cancel.
    EXPECT_FALSE(MergeSharedDatabase::isTransferRunning());
    aborter.abortFileDownload();
    EXPECT_EQ(transferRequests().size(), 2);
}

} // namespace
