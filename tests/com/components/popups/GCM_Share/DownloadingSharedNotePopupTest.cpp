/*
 * Drives the real pop-up that retrieves a shared note, on a test stage with the native bridge
 * doubled, and checks what it leaves in the two databases, in AppModel and on the pop-up stack.
 * The hand-over to the merge is replaced by a recorder, so the tests play the merge themselves:
 * they write rows into the open transaction and dispatch the AppModel events that report progress,
 * cancel, failure or end. AppModel and the merge hook outlive a single test, so set-up and
 * tear-down put them back. Tests wait with drain or settle before they judge what was committed or
 * rolled back.
 */
#include "com/components/popups/GCM_Share/DownloadingSharedNotePopup.h"

#include "com/TOVRA.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/ProgressBar.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/events/AppModelEvent.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/DataModel/SharePackageFile.h"
#include "com/model/DataModel/SharedNoteMerge.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/share/MergeSharedDatabase.h"
#include "network/NetworkChangeNotice.h"
#include "storage/StorageLocations.h"
#include "support/FullDisk.h"
#include "support/MainDbFixture.h"
#include "ui/LayoutCheck.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

using Popup_ = DownloadingSharedNotePopup;

const QString kName = "DownloadingSharedNotePopup";
const QString kSender = "ann@example.org";
// Serves as the DbName of the share row, as the file name in the download folder and as the first
// two fields of the transfer request, so the three must stay the same string.
const QString kPackage = "1F0C2D4E-5A6B-4C7D-8E9F-0A1B2C3D4E5FtovraShareDB.sqlite";
// Text, as the pop-up takes it; the alert database row gets the same id as an integer.
const QString kShareId = "77";
const QString kNoteId = "DEV-shared-note";
// An abort goes through the same FileTransfer call as a download. Its last field tells the two
// apart, and it carries no package name.
const QString kAbortRequest
    = "TovraServerFiles^TovraServerFiles^TovraServerFiles^CANCEL_S3_DOWNLOAD";

// Gives each test one unseen share in the alert database, a shown stage with a placeholder screen
// as opener, and a recorder where the merge would start.
class DownloadingSharedNotePopupTest : public MainDbFixture
{
protected:
    // A singleton: whatever a test leaves in it is still there for the next one, hence the resets
    // on both sides of a test.
    AppModel &model = AppModel::getInstance();
    // Replaced by makeStage, so widgets of an earlier stage must not be used after a second call.
    std::unique_ptr<Stage> stage;
    SqliteConnection alertDb;
    // Has no behaviour of its own; it is the key under which the listener is registered, so that
    // tear-down can remove it.
    QObject appListener;
    // Holds "GetAlerts" for an event sent outside a transaction and "GetAlerts in transaction" for
    // one sent inside it, so the text alone shows the order of commit and event.
    QStringList appEvents;
    QList<QStringList> merges; // what the note store handed to the merge
    SharedNoteMerge::Start installedBefore;

    // The alert database must exist before it is opened, and the stage must stand before the
    // pop-up is registered and opened. AppModel is cleared first, because flags left by an earlier
    // retrieval would be read as this one's.
    void SetUp() override
    {
        FullDisk::install();
        MainDbFixture::SetUp();
        createAlertDatabase();
        ASSERT_TRUE(alertDb.open(DatabaseConnectionManager::alertDatabasePath()));
        model.clearPopups();
        model.isMergingShareDB = model.isMergingCancelled = false;
        model.sharedDbName.clear();
        model.SyncStatus = QString();
        model.progressStatus = 0;
        makeStage("phone-high");
        model.renewGcmLib(); // on this test's native double
        Popup_::registerWithUi();
        // setStart returns the function it replaces; it is kept so that tear-down can put it back.
        // From here on a hand-over leaves one entry of name and sender and merges nothing.
        installedBefore
            = SharedNoteMerge::setStart([this](const QString &name, const QString &sender) {
                  merges.append({ name, sender });
              });
        model.addEventListener(
            QString(AppModelEvent::GET_ALERTS), &appListener, [this](const AppModelEvent &e) {
                appEvents << e.type() + (inTransaction() ? " in transaction" : "");
            });
        // The share as the native side wrote it, not seen yet.
        alertExec(R"(INSERT INTO ShareHistory (ShareHistoryID, ShareID, ByEmailID, ShareType,
                NotificationType, isViewed, isNoteViewed, NoteID, DbName, isSynced, isDeleted,
                isNoteDeleted) VALUES ('R1', ?, ?, 'RECEIVED', 'NOTE', 0, 0, ?, ?, 1, 0, 0))",
            { kShareId.toLongLong(), kSender, kNoteId, kPackage });
    }

    // Undoes set-up from the outside in: hooks first, then the application and the stage, then the
    // databases they may still use while going.
    void TearDown() override
    {
        SharedNoteMerge::setStart(installedBefore);
        MergeSharedDatabase::setPackageFetchRunning(false);
        // The application was built on a reference to the stage, so it has to go before the stage
        // does.
        app.reset();
        stage.reset();
        // Objects released with deleteLater are destroyed when this event is delivered. Delivering
        // it here lets their destructors run while both databases are still open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        model.removeEventListeners(&appListener);
        model.clearPopups();
        model.isMergingShareDB = model.isMergingCancelled = false;
        // The sizes test walks through the density classes and leaves the last one set; later
        // tests count on HIGH.
        model.deviceRes = ResolutionManager::HIGH;
        alertDb.close();
        MainDbFixture::TearDown();
    }

    // Builds a stage for the named device profile, binds AppModel's pop-up stack to it and pushes
    // the screen that will act as the opener. It waits for the window to be exposed, since the
    // tests send mouse events and ask for visibility.
    void makeStage(const char *profile)
    {
        // The old stage goes first, so that two stages never exist side by side.
        stage.reset();
        const DeviceProfile p = DeviceProfile::byName(profile);
        stage = std::make_unique<Stage>(p);
        PopupStackBinding::bind(*stage);
        stage->screens()->pushScreen([] { return new PlaceholderScreen("SharedNoteView"); });
        stage->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    }

    // ASSERT_TRUE leaves this helper alone: after a failed statement the test is marked failed but
    // the caller carries on.
    void alertExec(const QString &sql, const QVariantList &params = {})
    {
        ASSERT_TRUE(alertDb.run(sql, params)) << alertDb.errorText().toStdString();
    }

    // Where the pop-up's side looks for a fetched package. putPackage writes to this path and the
    // end tests check whether the file is still there.
    static QString packagePath()
    {
        return QDir(StorageLocations::externalStorageRoot())
            .filePath(SharePackageFile::DOWNLOAD_FOLDER + kPackage);
    }

    // The package already fetched: the note store hands it to the merge.
    static void putPackage()
    {
        // QFile::open does not create missing folders, so the path is made first.
        QDir().mkpath(QFileInfo(packagePath()).absolutePath());
        QFile f(packagePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Just the opening words of a SQLite header, not a usable database. That is enough here,
        // because the recorder never reads the file.
        f.write("SQLite format 3");
    }

    // Opened as the openers do: by name, with the share's two ids.
    QPointer<Popup_> openPopup()
    {
        Popup *made = UiRegistry::createPopup(
            kName, QVariantMap { { "sharedID", kShareId }, { "sharedNoteID", kNoteId } });
        // The cast gives null when the name is registered to another class, such as the
        // placeholder used in the last test.
        auto *popup = qobject_cast<Popup_ *>(made);
        EXPECT_NE(popup, nullptr) << "the real pop-up answers to its name";
        if (!popup)
            return nullptr;
        // Opening may end in a refusal, so the pop-up returned can already be closed. The QPointer
        // turns null once it is deleted, which callers test for.
        popup->open(stage->screens()->activeScreen(), true);
        return popup;
    }

    // Opened with the package on the device, once the merge has started.
    QPointer<Popup_> openMerging()
    {
        // The file has to be there before the pop-up opens; without it the opening asks the native
        // side for a download and no merge is handed over.
        putPackage();
        QPointer<Popup_> popup = openPopup();
        (void)QTest::qWaitFor([&] { return !merges.isEmpty(); }, kWaitMs);
        // Expects exactly one hand-over since merges was last empty. A test that opens twice must
        // clear the list in between, or the second opening would count 2 here.
        EXPECT_EQ(merges.size(), 1);
        return popup;
    }

    // Asks the main connection itself, and takes a missing connection as no transaction. Call
    // drain first where queued work could still change the answer.
    static bool inTransaction()
    {
        const auto conn = DataAccess::mainConnection();
        return conn && conn->inTransaction();
    }

    // A row the merge would write, inside the open transaction.
    void writeInTransaction()
    {
        // The note and its notebook reference stand in for the merge's work. They give a rollback
        // something to remove and a commit something to keep.
        const auto conn = DataAccess::mainConnection();
        conn->execute("INSERT INTO Notes (UNoteID, NoteTitle, CreatedDateTime, "
                      "LastModifiedDateTime, isSynced, isDeleted) VALUES (?, 'Shared', "
                      "'2026-03-01 08:30:00.000', '2026-03-01 08:30:00.000', 0, 0)",
            { kNoteId });
        conn->execute("INSERT INTO NotebookXReference (UXReferenceID, UBookID, UNoteID, "
                      "LastModifiedDateTime, isSynced, isDeleted) VALUES ('X1', '2', ?, "
                      "'2026-03-01 08:30:00.000', 0, 0)",
            { kNoteId });
        // Waits until both rows are written, then makes sure they sit in a transaction that is
        // still open; otherwise a later rollback check would prove nothing.
        ASSERT_TRUE(drain());
        ASSERT_TRUE(inTransaction());
    }

    // Reads through the test's own connection, which sees committed rows. The count therefore
    // stays 0 while the merge's transaction is open and becomes 1 after the commit.
    int notesOfTheShare()
    {
        return scalar("SELECT COUNT(*) FROM Notes WHERE UNoteID = ?", { kNoteId }).toInt();
    }

    // Adds the two flags of the single share row: 0 means neither is set, 1 that one of them is,
    // and 2 that the share is fully filed as seen.
    int shareViewed()
    {
        SqliteResult r;
        EXPECT_TRUE(alertDb.run("SELECT isViewed + isNoteViewed AS v FROM ShareHistory", {}, &r));
        return r.rows.value(0).value("v").toInt();
    }

    // Lists the texts of the FileTransfer calls in the order they were made since the bridge was
    // last cleared. Other calls on the GCM channel are left out.
    QStringList transferRequests() const
    {
        QStringList out;
        for (const auto &call : bridge.callsTo("GCM"))
            if (call.function == "FileTransfer")
                out.append(call.text());
        return out;
    }

    // Looks through the calls of every channel; each comparison adds 1 when the name matches and 0
    // when it does not.
    int transferShutdowns() const
    {
        int n = 0;
        for (const auto &call : bridge.calls())
            n += call.function == "shutdownS3TransferManager";
        return n;
    }

    // What the removal leaves, however the pop-up went.
    void expectRemoved(const QPointer<Popup_> &popup)
    {
        // Either outcome counts as gone: the object may already be deleted, or be closed and still
        // waiting for its deletion.
        EXPECT_TRUE(popup.isNull() || !popup->isOpen());
        EXPECT_NE(model.topPopupName(), kName);
        EXPECT_FALSE(model.isMergingShareDB);
        EXPECT_FALSE(model.isMergingCancelled);
        // At least one, not exactly one, so a removal that passes through the shutdown more than
        // once is accepted.
        EXPECT_GE(transferShutdowns(), 1);
        // No listener of these types may remain from anyone. One left behind would react to the
        // events of the next retrieval.
        for (const char *type : { "downloadingSharedNote", "showProgressStatus",
                 "downloadProgressStatus", "mergeCancelled", "mergeFailed" })
            EXPECT_FALSE(model.hasEventListener(type)) << type;
    }

    // A retrieval that ended without the note stored: nothing of it stays
    // and the share waits to be fetched again.
    void expectTheShareLeftUnviewed()
    {
        // Call this after settle: the rollback or failed commit has to be finished before these
        // reads mean anything.
        EXPECT_FALSE(inTransaction());
        EXPECT_EQ(notesOfTheShare(), 0);
        EXPECT_EQ(shareViewed(), 0);
        EXPECT_NE(stage->screens()->activeScreenName(), "CreateNoteView");
    }

    // Declared before the application, which keeps a pointer to it, so that it is destroyed after
    // the application.
    NetworkChangeNotice notice { NetworkChangeNotice::Source::Manual };
    // Filled by the last test alone; elsewhere it stays null, and the reset in tear-down does
    // nothing.
    std::unique_ptr<TOVRA> app;
};

// --- opening ------------------------------------------------------------------

TEST_F(DownloadingSharedNotePopupTest, OpensOnTopBeginsTheTransactionAndFetchesThePackage)
{
    // No package is on the device in this test, so opening leads to a transfer request.
    QPointer<Popup_> popup = openPopup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->sharedID, kShareId);
    EXPECT_EQ(popup->sharedNoteID, kNoteId);
    EXPECT_TRUE(popup->isOpen());
    EXPECT_EQ(model.topPopupName(), kName);
    EXPECT_TRUE(model.isMergingShareDB);
    // Four fields joined by "^": the package twice, the sender, and the action. Comparing the
    // whole list also shows that the request is made once.
    EXPECT_EQ(transferRequests(),
        QStringList { kPackage + "^" + kPackage + "^" + kSender + "^DOWNLOAD_SHARED_DB" });
    ASSERT_TRUE(drain());
    EXPECT_TRUE(inTransaction());

    // The busy row follows the step the retrieval is at.
    EXPECT_FALSE(popup->hg()->isHidden());
    EXPECT_TRUE(popup->hgProgress()->isHidden());
    // No event is dispatched here. The pop-up picks up a changed SyncStatus by itself after a
    // while, so the test has to wait for the label.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return popup->labStatus()->text() == model.SyncStatus; }, kWaitMs))
        << popup->labStatus()->text().toStdString();
    model.SyncStatus = "Merging Notes..";
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return popup->labStatus()->text() == "Merging Notes.."; }, kWaitMs));
}

// The confirm dialog offered for a shared note deleted here opens it with
// the ids the shared-notes row left in AppModel.
TEST_F(DownloadingSharedNotePopupTest, TheDeletedNoteDialogOpensItForTheRowsShare)
{
    // The dialog is given no ids of its own; they travel through these two AppModel fields.
    model.sharedID = kShareId;
    model.sharedNoteID = kNoteId;
    auto *dialog = new AlertPopup;
    dialog->open(stage->screens()->activeScreen(), true);
    // Decides what the dialog's Save button does, so it must be set before the click.
    dialog->itemType = "DOWNLOAD_DELETED_SHARED_NOTE";
    QTest::mouseClick(dialog->btnSave(), Qt::LeftButton);
    QCoreApplication::processEvents();

    auto *popup = qobject_cast<Popup_ *>(model.topPopup());
    ASSERT_NE(popup, nullptr) << model.topPopupName().toStdString();
    EXPECT_EQ(popup->sharedID, kShareId);
    EXPECT_EQ(popup->sharedNoteID, kNoteId);
    // One entry means the dialog has left the stack and the retrieval alone remains.
    EXPECT_EQ(model.popupArray.size(), 1);
    EXPECT_EQ(transferRequests(),
        QStringList { kPackage + "^" + kPackage + "^" + kSender + "^DOWNLOAD_SHARED_DB" });
    // Set-up does not reset these two fields, so the test clears them itself.
    model.sharedID.clear();
    model.sharedNoteID.clear();
}

TEST_F(DownloadingSharedNotePopupTest, StaysCentredWhenTheStageTurns)
{
    QPointer<Popup_> popup = openPopup();
    ASSERT_TRUE(popup);
    // The position is read straight after each turn, with no wait in between. On a stage 1000
    // wide, a frame of 460 would have to start at (1000 - 460) / 2 = 270.
    for (Qt::Orientation o : { Qt::Vertical, Qt::Horizontal }) {
        stage->setOrientation(o);
        const QRect g = popup->geometry();
        EXPECT_EQ(g.size(), QSize(460, 90));
        EXPECT_EQ(g.x(), (stage->width() - g.width()) / 2) << o;
        EXPECT_EQ(g.y(), (stage->height() - g.height()) / 2) << o;
    }
}

// A note being edited holds the main connection's transaction: a retrieval
// begun now would be committed or rolled back with the edit.
TEST_F(DownloadingSharedNotePopupTest, RefusesWhileATransactionIsOpen)
{
    // With the package present, a retrieval that was not refused would hand it to the merge after
    // the short delay. That is what the wait further down watches for.
    putPackage();
    NotesDAO().beginConnection(); // the editor's
    const auto conn = DataAccess::mainConnection();
    // A marker for the edit. After the editor's own rollback it must be gone, which shows that the
    // pop-up did not commit it.
    conn->execute("INSERT INTO Config (UserID, Key, Value) VALUES (1, 'Edit', 'x')");

    QPointer<Popup_> popup = openPopup();
    EXPECT_EQ(toasts(), QStringList { "\nPlease save the note...\n" });
    expectRemoved(popup);
    EXPECT_TRUE(transferRequests().isEmpty());
    // Twice the hand-over delay, so that a merge started in spite of the refusal would have been
    // recorded by now.
    QTest::qWait(NoteShareHistory::MERGE_DELAY_MS * 2);
    EXPECT_TRUE(merges.isEmpty()) << "nothing was fetched or merged";
    ASSERT_TRUE(drain());
    EXPECT_TRUE(inTransaction()) << "the edit's transaction is left alone";
    NotesDAO().rollbackConnection();
    ASSERT_TRUE(drain());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Config WHERE Key = 'Edit'").toInt(), 0);
}

// --- sizes --------------------------------------------------------------------

TEST_F(DownloadingSharedNotePopupTest, TakesItsSizesFromTheDensityClass)
{
    // One row per density class. statusFont belongs to the busy row's label, progressFont to both
    // labels of the progress row; bi and bi2 are the side lengths of the square indicators.
    struct Case
    {
        QLatin1StringView density;
        int statusFont, progressFont, bi, bi2;
        QSize bar;
        int rowGap;
        QSize frame;
    };
    // Where the table leaves a value open: fonts 20, bar 5 high, gap 10,
    // frame 420 x 90.
    const Case cases[] {
        { ResolutionManager::LOW, 17, 16, 36, 36, { 220, 5 }, 10, { 420, 90 } },
        { ResolutionManager::MEDIUM, 22, 20, 44, 44, { 250, 5 }, 15, { 420, 90 } },
        { ResolutionManager::HIGH, 24, 22, 48, 48, { 270, 5 }, 10, { 460, 90 } },
        { ResolutionManager::VERY_HIGH, 26, 24, 54, 54, { 300, 7 }, 25, { 520, 110 } },
        { ResolutionManager::VERY_VERY_HIGH, 32, 30, 62, 54, { 360, 10 }, 30, { 650, 180 } },
    };
    // One stage serves all the cases; the density class changes through deviceRes, which is set
    // before each opening.
    makeStage("phone-very-very-high");
    putPackage();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.density.data());
        model.deviceRes = c.density;
        QPointer<Popup_> popup = openPopup();
        ASSERT_TRUE(popup);
        QCoreApplication::processEvents();
        EXPECT_EQ(popup->size(), c.frame);
        EXPECT_EQ(popup->labStatus()->font().pixelSize(), c.statusFont);
        EXPECT_EQ(popup->labStatus2()->font().pixelSize(), c.progressFont);
        EXPECT_EQ(popup->labProgress()->font().pixelSize(), c.progressFont);
        EXPECT_EQ(popup->bi()->size(), QSize(c.bi, c.bi));
        EXPECT_EQ(popup->bi2()->size(), QSize(c.bi2, c.bi2));
        EXPECT_EQ(popup->progressBar()->size(), c.bar);
        // QRect::right() is x + width - 1, hence the extra 1. An indicator at x 10 and 48 wide has
        // right 57; a label at x 68 then gives 68 - 57 - 1 = 10.
        EXPECT_EQ(popup->labStatus()->x() - popup->bi()->geometry().right() - 1, c.rowGap);
        // Both rows fit inside the frame.
        model.dispatchEvent(QString(AppModelEvent::SHOW_PROGRESS_STATUS));
        QCoreApplication::processEvents();
        for (QWidget *part : { static_cast<QWidget *>(popup->btnCancel2()),
                 static_cast<QWidget *>(popup->labProgress()) }) {
            // The part's position is relative to its own parent, so it is mapped to the pop-up
            // before being compared with the frame.
            const QRect inFrame(part->mapTo(popup.data(), QPoint(0, 0)), part->size());
            EXPECT_TRUE(popup->rect().contains(inFrame)) << part->objectName().toStdString();
        }
        // The frame's background lies under the rows on purpose.
        for (const LayoutCheck::Problem &problem : LayoutCheck::check(popup.data()))
            EXPECT_TRUE(problem.isWarning()) << problem.toString().toStdString();
        // Closed before the next case, because an opening is refused while a transaction is open.
        popup->close();
    }
}

// --- the two rows ---------------------------------------------------------------

TEST_F(DownloadingSharedNotePopupTest, TheProgressRowShowsWholePercentagesUpTo100)
{
    QPointer<Popup_> popup = openMerging();
    ASSERT_TRUE(popup);
    // The event carries no number: the percentage goes into AppModel first and the pop-up reads it
    // from there when the event arrives.
    auto progress = [&](int percent) {
        model.progressStatus = percent;
        model.dispatchEvent(QString(AppModelEvent::DOWNLOAD_PROGRESS_STATUS));
    };
    // Reports while the busy row shows are not the progress row's.
    progress(30);
    EXPECT_EQ(popup->labProgress()->text(), "");

    model.SyncStatus = "Preparing for Download..";
    model.dispatchEvent(QString(AppModelEvent::SHOW_PROGRESS_STATUS));
    EXPECT_TRUE(popup->hg()->isHidden());
    EXPECT_FALSE(popup->hgProgress()->isHidden());
    EXPECT_EQ(popup->labStatus2()->text(), "Preparing for Download..");
    EXPECT_EQ(popup->labProgress()->text(), "0% downloaded...");
    EXPECT_EQ(popup->progressBar()->value(), 0);

    model.SyncStatus = "Downloading file 1 of 3";
    // Reports run in sequence, so a refused one must leave the previous display. After 37, both
    // 101 and -1 still show 37, while 100 and 0, the ends of the range, are accepted.
    const struct
    {
        int percent;
        const char *shown;
        double bar;
    } reports[] {
        { 37, "37% downloaded...", 37 },
        { 101, "37% downloaded...", 37 },
        { -1, "37% downloaded...", 37 },
        { 100, "100% downloaded...", 100 },
        { 0, "0% downloaded...", 0 },
    };
    for (const auto &r : reports) {
        progress(r.percent);
        EXPECT_EQ(popup->labProgress()->text(), r.shown) << r.percent;
        EXPECT_EQ(popup->progressBar()->value(), r.bar) << r.percent;
    }
    EXPECT_EQ(popup->labStatus2()->text(), "Downloading file 1 of 3");

    // Leaves a value other than 0 in the row, so that the restart from 0 checked below is a real
    // change.
    progress(40);
    model.SyncStatus = "Opening Note...";
    // The same event switches between the rows. The first one showed the progress row, this one
    // brings the busy row back and empties the progress texts, and the next shows it again
    // although SyncStatus has not changed.
    model.dispatchEvent(QString(AppModelEvent::SHOW_PROGRESS_STATUS));
    EXPECT_FALSE(popup->hg()->isHidden());
    EXPECT_TRUE(popup->hgProgress()->isHidden());
    EXPECT_EQ(popup->labStatus2()->text(), "");
    EXPECT_EQ(popup->labProgress()->text(), "");
    EXPECT_EQ(popup->labStatus()->text(), "Opening Note...");

    // Shown again, it starts from 0 again.
    model.dispatchEvent(QString(AppModelEvent::SHOW_PROGRESS_STATUS));
    EXPECT_EQ(popup->labProgress()->text(), "0% downloaded...");
    EXPECT_EQ(popup->progressBar()->value(), 0);
}

// --- cancels ------------------------------------------------------------------

TEST_F(DownloadingSharedNotePopupTest, EitherCancelAsksTheMergeToStopAndLocksBothButtons)
{
    for (const char *button : { "btnCancel1", "btnCancel2" }) {
        SCOPED_TRACE(button);
        // openMerging expects a single hand-over and expectRemoved looks for a transfer shutdown,
        // so both records must start empty for each button.
        merges.clear();
        bridge.clearCalls();
        QPointer<Popup_> popup = openMerging();
        ASSERT_TRUE(popup);
        // The second button belongs to the progress row, which is hidden until this event.
        if (QString(button) == "btnCancel2")
            model.dispatchEvent(QString(AppModelEvent::SHOW_PROGRESS_STATUS));
        CancelButton *pressed
            = QString(button) == "btnCancel1" ? popup->btnCancel1() : popup->btnCancel2();
        ASSERT_TRUE(pressed->isVisibleTo(popup));
        EXPECT_FALSE(pressed->picture()->pixmap().isNull()) << "the header's Cancel picture";

        // Press and release are sent apart, because the highlight exists just between them.
        QTest::mousePress(pressed, Qt::LeftButton);
        EXPECT_TRUE(pressed->highlight()->isVisible());
        QTest::mouseRelease(pressed, Qt::LeftButton);
        EXPECT_FALSE(pressed->highlight()->isVisible());

        EXPECT_TRUE(model.isMergingCancelled);
        EXPECT_FALSE(popup->btnCancel1()->isEnabled());
        EXPECT_FALSE(popup->btnCancel2()->isEnabled());
        // Nothing is running to abort: the merger sends nothing.
        EXPECT_TRUE(transferRequests().isEmpty()) << transferRequests().join('|').toStdString();
        EXPECT_TRUE(popup->isOpen()) << "the merge ends at its next cancellation test";

        // Plays the merge noticing the flag. The removal then clears the flag, so the second
        // button starts from the same state as the first.
        model.dispatchEvent(QString(AppModelEvent::MERGE_CANCELLED));
        expectRemoved(popup);
    }
}

TEST_F(DownloadingSharedNotePopupTest, TheSecondCancelAbortsARunningTransferThroughTheMerger)
{
    MergeSharedDatabase::setPackageFetchRunning(true);
    // Asks the merger whether it took the state set above; where it does not report a running
    // transfer, there is nothing to abort and the test is skipped.
    if (!MergeSharedDatabase::isTransferRunning())
        GTEST_SKIP() << "the merger's transfer state is not in this build";
    QPointer<Popup_> popup = openPopup();
    ASSERT_TRUE(popup);
    // Drops what the opening itself requested, so that the abort is the one request left to
    // compare.
    bridge.clearCalls();
    model.dispatchEvent(QString(AppModelEvent::SHOW_PROGRESS_STATUS));
    QTest::mouseClick(popup->btnCancel2(), Qt::LeftButton);
    EXPECT_EQ(transferRequests(), QStringList { kAbortRequest });
    EXPECT_TRUE(model.isMergingCancelled);
}

// --- the ends -------------------------------------------------------------------

TEST_F(DownloadingSharedNotePopupTest, ACancelRollsBackOnlyWhenTheUserAskedForIt)
{
    QPointer<Popup_> popup = openMerging();
    ASSERT_TRUE(popup);
    writeInTransaction();

    // Not asked for: nothing happens.
    model.dispatchEvent(QString(AppModelEvent::MERGE_CANCELLED));
    EXPECT_TRUE(popup->isOpen());
    ASSERT_TRUE(drain());
    EXPECT_TRUE(inTransaction());

    // The flag is set directly instead of through a button. It is the one difference between the
    // ignored event above and this one.
    model.isMergingCancelled = true;
    model.dispatchEvent(QString(AppModelEvent::MERGE_CANCELLED));
    expectRemoved(popup);
    ASSERT_TRUE(drain());
    EXPECT_FALSE(inTransaction());
    EXPECT_EQ(notesOfTheShare(), 0);
    EXPECT_EQ(shareViewed(), 0);
    EXPECT_TRUE(QFile::exists(packagePath())) << "kept for the next attempt";
}

TEST_F(DownloadingSharedNotePopupTest, AFailedMergeRollsBackAndLeavesTheShareUnviewed)
{
    QPointer<Popup_> popup = openMerging();
    ASSERT_TRUE(popup);
    writeInTransaction();
    // Unlike a cancel, a failure needs no flag: it ends the retrieval whatever the user did.
    model.dispatchEvent(QString(MergeSharedDatabase::MERGE_FAILED));
    expectRemoved(popup);
    settle();
    expectTheShareLeftUnviewed();

    // The next retrieval starts afresh.
    merges.clear();
    // Refused if the failed retrieval had left its transaction open, so reaching the merge again
    // also proves the clean-up.
    popup = openMerging();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isOpen());
    EXPECT_FALSE(model.isMergingCancelled);
}

TEST_F(DownloadingSharedNotePopupTest, TheEndCommitsThenFilesTheShareAndOpensTheNote)
{
    // Starts as true, so the later check passes only if the screen was really created, and created
    // outside a transaction.
    bool readInTransaction = true;
    UiRegistry::registerScreen("CreateNoteView", [&] {
        readInTransaction = inTransaction();
        return new PlaceholderScreen("CreateNoteView");
    });
    QPointer<Popup_> popup = openMerging();
    ASSERT_TRUE(popup);
    // Set by the time of the hand-over and emptied again at the end of the retrieval.
    EXPECT_EQ(model.sharedDbName, kPackage);
    writeInTransaction();

    // Two stages follow. The pop-up, the file and sharedDbName are gone as soon as the event
    // returns; the share is marked and the note opened after settle, once the commit is through.
    model.dispatchEvent(QString(AppModelEvent::DOWNLOADING_SHARED_NOTE));
    expectRemoved(popup);
    EXPECT_FALSE(QFile::exists(packagePath()));
    EXPECT_EQ(model.sharedDbName, "");
    EXPECT_EQ(shareViewed(), 0) << "filed only once the merge is stored";

    settle();
    EXPECT_EQ(shareViewed(), 2);
    EXPECT_EQ(model.noteID, kNoteId);
    EXPECT_EQ(stage->screens()->activeScreenName(), "CreateNoteView");
    EXPECT_FALSE(readInTransaction) << "the note is read once committed";
    EXPECT_FALSE(inTransaction());
    EXPECT_EQ(notesOfTheShare(), 1) << "committed: the test's own connection sees it";
    // The missing " in transaction" ending is what shows that the event came after the commit.
    EXPECT_EQ(appEvents, QStringList { "GetAlerts" }) << "alarms re-armed after the commit";
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join('|').toStdString();
}

// A full disk fails the commit and SQLite takes the merge back: the share
// stays unviewed, to be fetched again, and no note opens.
TEST_F(DownloadingSharedNotePopupTest, AFullDiskAtTheEndLeavesTheShareUnviewed)
{
    QPointer<Popup_> popup = openMerging();
    ASSERT_TRUE(popup);
    writeInTransaction();
    // A title long enough that the file must grow to hold it.
    DataAccess::mainConnection()->execute(
        "UPDATE Notes SET NoteTitle = ? WHERE UNoteID = ?", { QString(20000, 'w'), kNoteId });
    // The long title is written while the disk still has room, so that the shortage hits the
    // commit and not this update.
    ASSERT_TRUE(drain());
    {
        // The shortage lasts as long as this object. The settle stays inside the block so that the
        // commit meets it, and the reads below run on a normal disk.
        FullDisk full;
        model.dispatchEvent(QString(AppModelEvent::DOWNLOADING_SHARED_NOTE));
        expectRemoved(popup);
        settle();
    }
    expectTheShareLeftUnviewed();
    EXPECT_TRUE(toasts().contains("A - Notes DAO Err - database or disk is full"))
        << toasts().join('|').toStdString();
}

// A dialog the merge raised above it does not keep the retrieval open.
TEST_F(DownloadingSharedNotePopupTest, TheEndClosesThePopupUnderADialogToo)
{
    QPointer<Popup_> popup = openMerging();
    ASSERT_TRUE(popup);
    // Put on top of the retrieval, so that closing whatever is topmost would take the wrong pop-up
    // away.
    Popup *dialog = UiRegistry::createPopup("ErrorPopup");
    dialog->open(stage->screens()->activeScreen(), true);
    ASSERT_EQ(model.topPopupName(), "ErrorPopup");

    model.dispatchEvent(QString(AppModelEvent::DOWNLOADING_SHARED_NOTE));
    EXPECT_FALSE(popup->isOpen());
    // The dialog is the one entry left; the retrieval was removed from below it.
    EXPECT_EQ(model.popupArray.size(), 1);
    EXPECT_EQ(model.topPopupName(), "ErrorPopup");
    EXPECT_FALSE(model.isMergingShareDB);
    settle();
    EXPECT_FALSE(inTransaction());
}

TEST_F(DownloadingSharedNotePopupTest, AFailedFetchEndsTheRetrievalWithNothingWritten)
{
    QPointer<Popup_> popup = openPopup();
    ASSERT_TRUE(popup);
    // Confirms that a fetch is under way before its failure is reported.
    ASSERT_EQ(transferRequests().size(), 1);
    // Plays the native side's answer to the request. No merge was started, so the transaction
    // begun on opening holds nothing.
    bridge.notify("GCM", "FILE_TRANSFER", "NO_INTERNET_CONNECTION");
    expectRemoved(popup);
    settle();
    EXPECT_FALSE(inTransaction());
    EXPECT_EQ(shareViewed(), 0);
}

// Its opener going takes the pop-up along; the merge must not stay in a
// transaction nobody will end.
TEST_F(DownloadingSharedNotePopupTest, GoingWithItsOpenerRollsBack)
{
    // openPopup takes the active screen as opener, so this screen is pushed first; popping it
    // later takes the pop-up along and leaves the one below.
    stage->screens()->pushScreen([] { return new PlaceholderScreen("UserChatView"); });
    QPointer<Popup_> popup = openMerging();
    ASSERT_TRUE(popup);
    writeInTransaction();
    stage->screens()->popScreen();
    // Delivers the pending deletions now, so that clean-up done in a destructor has run before the
    // checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    expectRemoved(popup);
    ASSERT_TRUE(drain());
    EXPECT_FALSE(inTransaction());
    EXPECT_EQ(notesOfTheShare(), 0);
}

// Gone within the short delay before a package on the device is handed over.
TEST_F(DownloadingSharedNotePopupTest, GoingBeforeTheMergeBeginsStartsNone)
{
    stage->screens()->pushScreen([] { return new PlaceholderScreen("UserChatView"); });
    putPackage();
    QPointer<Popup_> popup = openPopup();
    ASSERT_TRUE(popup);
    // Guards the premise: the hand-over waits for a short delay, and the opener must go before it
    // is over.
    ASSERT_TRUE(merges.isEmpty());
    stage->screens()->popScreen();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    expectRemoved(popup);
    // Three times the delay, long enough for a hand-over that was not called off to show up.
    QTest::qWait(3 * NoteShareHistory::MERGE_DELAY_MS);
    EXPECT_TRUE(merges.isEmpty());
    ASSERT_TRUE(drain());
    EXPECT_FALSE(inTransaction());
}

// --- keys and taps ----------------------------------------------------------------

TEST_F(DownloadingSharedNotePopupTest, NeitherTheBackKeyNorATapOutsideClosesIt)
{
    // The application's own registration replaces whatever held the name.
    UiRegistry::registerPopup(
        kName, [](const QVariant &data) { return new PlaceholderPopup(kName, data); });
    // Starting the application must replace the placeholder registered above; if it did not, the
    // cast in openPopup would fail.
    app = std::make_unique<TOVRA>(
        *stage, TOVRA::Parts { [] { return QList<NetworkManager::Interface> {}; }, &notice });
    app->addedToStage();
    // The application installs the real merge; this test only needs the hand-over.
    SharedNoteMerge::setStart([this](const QString &name, const QString &sender) {
        merges.append({ name, sender });
    });
    stage->screens()->pushScreen([] { return new PlaceholderScreen("UserChatView"); });
    QPointer<Popup_> popup = openMerging();
    ASSERT_TRUE(popup);

    // The key is reported as handled although nothing closes, so it does not go on to pop the
    // screen either.
    EXPECT_TRUE(stage->pressKey(Qt::Key_Back));
    // A point near the corner, outside the centred frame.
    QTest::mouseClick(stage.get(), Qt::LeftButton, {}, QPoint(5, 5));
    // Had either input closed the pop-up, its deletion would happen here and the pointer would
    // turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(popup.isNull());
    EXPECT_TRUE(popup->isOpen());
    EXPECT_EQ(model.topPopupName(), kName);
    EXPECT_EQ(stage->screens()->activeScreenName(), "UserChatView");
    EXPECT_TRUE(model.isMergingShareDB);
    EXPECT_FALSE(model.isMergingCancelled);
}

} // namespace
