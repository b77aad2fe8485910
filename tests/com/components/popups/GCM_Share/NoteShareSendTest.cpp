#include "com/components/popups/GCM_Share/NoteShareSend.h"

#include "caret/CaretCodec.h"
#include "com/components/controls/ProgressBar.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/GCM_Share/ShareSendHost.h"
#include "com/events/AppModelEvent.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/model/DataModel/SharePackageWork.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "support/SocialDbFixture.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <memory>
#include <utility>

namespace {

const QString kMe = "me@example.org";
const QString kMyName = "Mia Lind";
const QString kRegistration = "REG-1";
// The whole text the native side must get when the progress line's cancel is pressed; it is
// compared field for field.
const QString kAbortRequest = "AbortUpload^TovraServerFiles^TovraServerFiles^CANCEL_S3_UPLOAD";
// A cancel can be announced from two places: with this text by the builder, or with
// CANCELLED_IN_POPUP by NoteShareSend. Which of them shows tells a test where the cancel was
// noticed.
const QString kBuilderCancelled = QString(ShareDAO::SHARING_CANCELLED_TOAST);
const QString kSharingNote = QString(NoteShareSend::SHARING_NOTE);

// The ceiling of a wait for a copy and build of the package: the build
// commits its statements one at a time, well over a hundred syncs to disk, so
// a disk busy with other work stretches it past the fixture's kWaitMs. A wait
// that holds returns at once.
constexpr int kBuildWaitMs = 60000;

// The order matters: names and addresses are joined in it, and the ids of the reply pair with it
// by position. The third member stays empty because the NOTE message has no field for it.
const QList<ShareRecipient> kTwo { { "ann@example.org", "Ann Berg", {} },
    { "bo@example.org", "Bo Lund", {} } };

// The dialog as the note path sees it: a real strip and what was asked of
// the rest, so a test reads what the user would see.
class TestHost : public QWidget, public ShareSendHost
{
public:
    // The host is the strip's parent, so Qt deletes the strip with it.
    TestHost()
        : strip(new WorkingLabel(this))
    {
        resize(480, 800);
        // Starts hidden, so a strip that shows later was brought up by the send path.
        strip->hide();
    }

    QWidget *hostWidget() override { return this; }
    WorkingLabel *hgLoading() const override { return strip; }
    // Keeps the request beside the widget's own state: in Qt a child reports isVisible() as false
    // while its parent is not shown, even after setVisible(true).
    void setStripShown(bool shown) override
    {
        stripShown = shown;
        strip->setVisible(shown);
    }
    void setListEnabled(bool enabled) override { listEnabled = enabled; }
    void setHeaderButtonEnabled(bool enabled) override { headerEnabled = enabled; }
    void setShareEnabled(bool enabled) override { shareEnabled = enabled; }
    void closeShare() override { ++closes; }

    // The line of the strip that shows, with its texts.
    QString line() const
    {
        // isHidden() reads the widget's own flag and does not depend on the parent being on
        // screen. At 40 percent the result is "progress: Sharing Note ... | 40 | 40% uploaded...".
        if (!strip->hgProgress()->isHidden())
            return QStringLiteral("progress: %1 | %2 | %3")
                .arg(strip->labStatus()->text())
                .arg(strip->progressBar()->value())
                .arg(strip->labProgress()->text());
        return QStringLiteral("busy: ") + strip->loadingLbl()->text();
    }

    WorkingLabel *strip;
    // These starting values are the opposite of what start() asks for, so a changed value proves
    // that the call was made.
    bool stripShown = false;
    bool listEnabled = true;
    bool headerEnabled = true;
    bool shareEnabled = true;
    int closes = 0;
};

// The note path over the real copy, the real package builder and the native
// test double: the builder's transfers and the NOTE message are answered by
// the test, the rows land in a real alert database.
class NoteShareSendTest : public SocialDbFixture
{
protected:
    AppModel &model = AppModel::getInstance();
    std::unique_ptr<TestHost> host;
    // Qt sets a QPointer to null when its object is deleted, so expectEnded can test it before it
    // calls isRunning().
    QPointer<NoteShareSend> send;
    // Owns the listeners the tests add to the model, so they can be dropped together without
    // touching those of NoteShareSend.
    QObject probe;
    QStringList lines; // the strip after each of the builder's events
    // The abort hook is a static of WorkingLabel that one test replaces. It is saved here so that
    // TearDown can put it back for the tests that follow.
    std::function<void()> abortBefore;

    void SetUp() override
    {
        // The base fixture goes first because the database that addNote fills belongs to it;
        // TearDown runs in reverse and calls the base last.
        SocialDbFixture::SetUp();
        model.gcmRegisteredEmailID = kMe;
        model.gcmRegisteredUsername = kMyName;
        model.gcmRegisteredUserID = "U7";
        model.gcmRegistrationID = kRegistration;
        // One of the two connections is enough for a run; the offline test has to clear both.
        model.bWIFIConnected = true;
        model.bNetConnected = false;
        // The model outlives each test, so flags left by an earlier run are lowered before the
        // next NoteShareSend is made.
        model.isSharingNote = model.isSharingCancelled = false;
        model.SyncStatus = QString();
        model.progressStatus = 0;
        model.sharedDbName.clear();
        model.renewGcmLib(); // on this test's native double
        abortBefore = WorkingLabel::abortShareFileUpload;
        // Three notes serve the multiple share; the tests of a single share send N1, the open one.
        for (const char *id : { "N1", "N2", "N3" })
            addNote(id, "2026-05-01 08:00:00.000");
        model.noteID = "N1";
        makeSend();
    }

    void TearDown() override
    {
        // The dialog goes before the model fields and the database that it works on.
        host.reset();
        // The probe's listeners capture this fixture. Left in place, the model would call into a
        // destroyed test on the next event.
        model.removeEventListeners(&probe);
        WorkingLabel::abortShareFileUpload = abortBefore;
        model.isSharingNote = model.isSharingCancelled = false;
        model.noteID.clear();
        // Objects given to deleteLater() wait for a DeferredDelete event. Naming that type
        // delivers the pending ones now, while the fixture's database is still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SocialDbFixture::TearDown();
    }

    void makeSend()
    {
        host = std::make_unique<TestHost>();
        send = new NoteShareSend(host.get(), host.get());
    }

    // Records the strip after each of the builder's events, once the note
    // path listens to them all: a listener already there would keep it from
    // listening.
    void watchStrip()
    {
        // Priority -1 places the probe behind listeners of the default priority, so the line it
        // records is the one NoteShareSend has already updated.
        for (QLatin1StringView type :
            { AppModelEvent::SHOW_PROGRESS_STATUS, AppModelEvent::SHARE_UPLOAD_STATUS })
            model.addEventListener(
                type, &probe, [this](const AppModelEvent &) { lines << host->line(); }, -1);
    }

    void startSingle(
        const QString &title = "Weekend plans", const QList<ShareRecipient> &recipients = kTwo)
    {
        // The id is read from the model at the time of the call, so a test can change noteID
        // afterwards without changing what is sent. The last argument, false, makes this a single
        // share.
        send->start(recipients, { model.noteID }, { title }, false);
    }

    QStringList nativeTexts(const QString &context, const QString &function) const
    {
        // Keeps the order of the recorded calls, so first() and last() on the result mean the
        // oldest and the newest request.
        QStringList out;
        for (const auto &call : bridge.callsTo(context))
            if (call.function == function)
                out << call.text();
        return out;
    }
    QStringList transfers() const { return nativeTexts("GCM", "FileTransfer"); }
    QStringList messages() const { return nativeTexts("GCM", "SendMessage"); }
    // Counts over the whole test: one for a run that has ended, one for a whole series of notes,
    // and none for a note sent as part of a forward.
    int shutdowns() const
    {
        return int(nativeTexts("ToastMessage", "shutdownS3TransferManager").size());
    }
    // The builder's package uploads (its file uploads end in other words).
    QStringList packageRequests() const
    {
        // The separator is escaped because a bare "^" anchors a regular expression, and "$" ties
        // the match to the last field. A text ending in "^UPLOAD" counts, while
        // "^CANCEL_S3_UPLOAD" does not, since an underscore stands before its UPLOAD.
        return transfers().filter(QRegularExpression(QStringLiteral("\\^UPLOAD$")));
    }

    // Every wait of these tests spans a copy or a build.
    static bool waitUntil(const std::function<bool()> &done)
    {
        return QTest::qWaitFor(done, kBuildWaitMs);
    }

    bool waitForCount(const std::function<qsizetype()> &count, qsizetype n)
    {
        return waitUntil([&] { return count() >= n; });
    }

    // Listeners run before this returns, so a test may check the outcome on the next line without
    // waiting.
    void reply(const QString &text) { bridge.notify("GCM", "GCM_REPLY", text); }

    // The n-th package built and uploaded: its upload is answered, the
    // NOTE message goes out.
    void uploadPackage(int n = 1)
    {
        // n counts from the start of the test, not of the run, because the double keeps the calls
        // of earlier runs. A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(waitForCount([&] { return packageRequests().size(); }, n))
            << "package " << n << " was never uploaded";
        reply("FILE_UPLOADED^90");
        // Tested for equality, so a second message for the same package fails here as well as a
        // missing one.
        ASSERT_EQ(messages().size(), n) << "no NOTE message after the package";
    }

    // Up to the n-th NOTE message, answered with reply.
    void shareOnce(const QString &answer, int n = 1)
    {
        uploadPackage(n);
        reply(answer);
    }

    QStringList rows() const
    {
        QStringList out;
        // alertQuery is not const, hence the cast; the statement only reads. Sorting by rowid
        // gives the rows a fixed order to compare with.
        for (const QVariantMap &r : const_cast<NoteShareSendTest *>(this)->alertQuery(
                 "SELECT ShareID, NoteID, NoteTitle, ToEmailID, FriendsName, DbName, "
                 "NotificationType, ShareType FROM ShareHistory ORDER BY rowid"))
            out << QStringList { r["ShareID"].toString(), r["NoteID"].toString(),
                r["NoteTitle"].toString(), r["ToEmailID"].toString(), r["FriendsName"].toString(),
                r["DbName"].toString(), r["NotificationType"].toString(),
                r["ShareType"].toString() }
                       .join(" | ");
        return out;
    }

    static QString packageOf(const QString &uploadRequest)
    {
        // The first field of the upload request is the package's name. The same name must come
        // back in model.sharedDbName, in the NOTE message and in the DbName column.
        return uploadRequest.section('^', 0, 0);
    }

    // The state every end leaves behind, and whether the dialog stayed.
    void expectEnded(bool closed)
    {
        EXPECT_FALSE(model.isSharingNote);
        EXPECT_FALSE(send && send->isRunning());
        // Closes are counted, so closing twice fails just as not closing does.
        EXPECT_EQ(host->closes, closed ? 1 : 0);
    }

    // The failures that leave the dialog open with Share to press again.
    void expectFailedOpen(const QString &notice)
    {
        // With no toast at all the index is -1, for which value() returns an empty string. The
        // missing notice then shows as a mismatch, where last() on an empty list would be invalid.
        EXPECT_EQ(toasts().value(toasts().size() - 1), notice);
        expectEnded(false);
        // Of the three controls only Share comes back after a failure; the list and the header
        // button stay off.
        EXPECT_TRUE(host->shareEnabled);
        EXPECT_FALSE(host->listEnabled);
        EXPECT_FALSE(host->headerEnabled);
        EXPECT_FALSE(host->stripShown);
        EXPECT_TRUE(rows().isEmpty());
    }
};

TEST_F(NoteShareSendTest, SendsTheNoteMessageOnceThePackageIsUpAndRecordsOneRowPerRecipient)
{
    startSingle("Plans ^ dates");
    // At once: the controls off, the busy line with its cancel.
    EXPECT_TRUE(model.isSharingNote);
    EXPECT_FALSE(host->listEnabled);
    EXPECT_FALSE(host->headerEnabled);
    EXPECT_FALSE(host->shareEnabled);
    EXPECT_TRUE(host->stripShown);
    EXPECT_EQ(host->line(), "busy: " + kSharingNote);
    EXPECT_FALSE(host->strip->btnCancel1()->isHidden());
    EXPECT_TRUE(host->strip->btnCancel1()->isEnabled());

    uploadPackage();
    const QString package = packageOf(packageRequests().first());
    EXPECT_EQ(model.sharedDbName, package);
    // A "^" typed in the title cannot shift the fields the server reads.
    EXPECT_EQ(messages().first(),
        "Ann Berg;Bo Lund^me@example.org^Mia Lind^ann@example.org;bo@example.org^N1^Plans "
            + QString(CaretCodec::CaretLookAlike) + " dates^" + package + "^REG-1^NOTE");
    EXPECT_FALSE(host->strip->btnCancel1()->isEnabled()) << "no cancel once the message is out";
    EXPECT_TRUE(rows().isEmpty()) << "rows come with the reply";

    // Whatever the open note is by now, the rows are of the note sent.
    model.noteID = "N2";
    // 501 goes to the first recipient and 502 to the second. The rows keep the title with its
    // typed "^", because the character is replaced only in the message.
    reply("NOTE_SHARED^501,502");

    EXPECT_EQ(rows(),
        QStringList({ "501 | N1 | Plans ^ dates | ann@example.org | Ann Berg | " + package
                + " | NOTE | SHARED",
            "502 | N1 | Plans ^ dates | bo@example.org | Bo Lund | " + package
                + " | NOTE | SHARED" }));
    EXPECT_EQ(toasts().last(), QString(NoteShareSend::NOTE_SHARED));
    expectEnded(true);
    EXPECT_TRUE(host->shareEnabled);
    EXPECT_FALSE(host->stripShown);
    EXPECT_EQ(shutdowns(), 1);
    EXPECT_EQ(model.noteID, "N2") << "a single share leaves the open note";
    // A finished share removes the local package, whereas the offline end leaves it in place.
    EXPECT_FALSE(QFile::exists(ShareDAO::sharePackagePath()));
}

TEST_F(NoteShareSendTest, IdsPairWithRecipientsUpToTheShorterList)
{
    const QList<ShareRecipient> three
        = kTwo + QList<ShareRecipient> { { "cy@example.org", "Cy Moe", {} } };
    struct Case
    {
        QList<ShareRecipient> recipients;
        QString reply;
        QStringList expected; // share id and address of each row
    };
    // With three recipients and the ids 7 and 8, the third recipient gets no row. The last case
    // answers "OK" to show that the ids make the success, not the word NOTE_SHARED.
    const QList<Case> cases {
        { kTwo, "NOTE_SHARED^501,502", { "501 ann@example.org", "502 bo@example.org" } },
        { kTwo, "NOTE_SHARED^501", { "501 ann@example.org" } },
        { { kTwo.first() }, "NOTE_SHARED^501,502,503", { "501 ann@example.org" } },
        { three, "OK^7,8", { "7 ann@example.org", "8 bo@example.org" } },
    };
    // Runs on across the cases because the package count covers the whole test: the third case
    // waits for the third upload.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        // One database serves the whole loop, so the rows of the case before must go.
        alertExec("DELETE FROM ShareHistory");
        startSingle("Weekend plans", c.recipients);
        shareOnce(c.reply, ++n);
        QStringList got;
        for (const QVariantMap &r :
            alertQuery("SELECT ShareID, ToEmailID FROM ShareHistory ORDER BY rowid"))
            got << r["ShareID"].toString() + " " + r["ToEmailID"].toString();
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(NoteShareSendTest, FailedRepliesLeaveShareToPressAndARetrySendsAFreshPackage)
{
    struct Case
    {
        const char *reply;
        QLatin1StringView notice;
    };
    // A reply that names no id is no success: nothing would be recorded.
    const Case cases[] {
        { "NO_INTERNET_CONNECTION", NoteShareSend::NO_CONNECTION },
        { "NOTE_ERROR^501,502", NoteShareSend::FAILED },
        { "SERVICE_NOT_AVAILABLE", NoteShareSend::FAILED },
        { "NO_GOOGLE_PLAY_SERVICES", NoteShareSend::FAILED },
        { "NOTE_SHARED^", NoteShareSend::FAILED },
        { "NOTE_SHARED", NoteShareSend::FAILED },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        startSingle(); // the first run, then a retry by Share after each failure
        // The failure before left Share enabled, so this proves that a retry turns it off again.
        EXPECT_FALSE(host->shareEnabled);
        EXPECT_TRUE(host->stripShown);
        shareOnce(c.reply, ++n);
        expectFailedOpen(QString(c.notice));
        EXPECT_EQ(shutdowns(), n);
    }
    startSingle();
    shareOnce("NOTE_SHARED^501,502", ++n);
    const QStringList packages = packageRequests();
    // A set drops duplicates, so its size equals n only if no package name was used twice: six
    // failures and one success need seven names.
    EXPECT_EQ(QSet<QString>(packages.begin(), packages.end()).size(), n) << "each try uploads anew";
    EXPECT_EQ(rows().size(), 2);
    EXPECT_EQ(toasts().last(), QString(NoteShareSend::NOTE_SHARED));
    expectEnded(true);
}

TEST_F(NoteShareSendTest, MultipleNotesGoOneAfterAnotherEachWithItsOwnRows)
{
    const QStringList ids { "N1", "N2", "N3" };
    send->start(kTwo, ids, { "One", "Two", "Three" }, true);
    QStringList packages;
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        // The notice of note k is out when its package is asked for.
        ASSERT_TRUE(waitForCount([&] { return packageRequests().size(); }, k));
        // The dialog's Share tells of the first note; each later one is told
        // when its send starts.
        if (k > 1) {
            EXPECT_EQ(toasts().last(), QString("Sharing Note %1 of 3 selected notes...").arg(k));
        }
        // The open note follows the series: each note becomes model.noteID before its package is
        // asked for.
        EXPECT_EQ(model.noteID, ids.at(k - 1));
        EXPECT_TRUE(model.isSharingNote);
        EXPECT_FALSE(host->shareEnabled);
        EXPECT_EQ(host->closes, 0);
        packages << packageOf(packageRequests().last());
        // Gives 501,502 for the first note, 503,504 for the second and 505,506 for the third, so
        // an id in a row tells both its note and its recipient.
        shareOnce(QString("NOTE_SHARED^%1,%2").arg(500 + 2 * k - 1).arg(500 + 2 * k), k);
        // Counted from 0, fields 4 and 5 are the note's id and title, after the names, the
        // sender's address and name, and the addresses.
        EXPECT_EQ(messages().last().section('^', 4, 5),
            ids.at(k - 1) + "^" + QStringList({ "One", "Two", "Three" }).at(k - 1));
    }
    EXPECT_EQ(toasts().filter("selected notes...").size(), 2);
    EXPECT_EQ(toasts().last(), QString(NoteShareSend::NOTES_SHARED));
    expectEnded(true);
    // The transfer manager is stopped once for the series, not once per note.
    EXPECT_EQ(shutdowns(), 1);
    EXPECT_EQ(rows(),
        QStringList({ "501 | N1 | One | ann@example.org | Ann Berg | " + packages[0]
                + " | NOTE | SHARED",
            "502 | N1 | One | bo@example.org | Bo Lund | " + packages[0] + " | NOTE | SHARED",
            "503 | N2 | Two | ann@example.org | Ann Berg | " + packages[1] + " | NOTE | SHARED",
            "504 | N2 | Two | bo@example.org | Bo Lund | " + packages[1] + " | NOTE | SHARED",
            "505 | N3 | Three | ann@example.org | Ann Berg | " + packages[2] + " | NOTE | SHARED",
            "506 | N3 | Three | bo@example.org | Bo Lund | " + packages[2] + " | NOTE | SHARED" }));
}

TEST_F(NoteShareSendTest, AMultipleShareOfOneNoteRecordsThatNote)
{
    // With no note open, N2 can only have come from the list handed to start().
    model.noteID.clear();
    send->start({ kTwo.first() }, { "N2" }, { "Two" }, true);
    EXPECT_EQ(model.noteID, "N2");
    shareOnce("NOTE_SHARED^77");
    EXPECT_EQ(rows(),
        QStringList { "77 | N2 | Two | ann@example.org | Ann Berg | "
            + packageOf(packageRequests().first()) + " | NOTE | SHARED" });
    // The wording follows the mode, not the number of notes: one note sent as a multiple share
    // still gets the plural notice.
    EXPECT_EQ(toasts().last(), QString(NoteShareSend::NOTES_SHARED));
    expectEnded(true);
}

TEST_F(NoteShareSendTest, ANoteWithoutFilesStaysOnTheBusyLine)
{
    startSingle();
    watchStrip();
    uploadPackage();
    EXPECT_EQ(lines, QStringList { "busy: Sending note..." });
    EXPECT_TRUE(host->strip->hgProgress()->isHidden());
}

TEST_F(NoteShareSendTest, ANoteWithFilesShowsTheProgressLineWhileItsFilesGoUp)
{
    addAttachment("A-voice", "N1", "VOICE", "Memo", "memo.m4a", "2026-05-01 08:00:00.000");
    addAttachment("A-file", "N1", "FILE", "Plan", "plan.pdf", "2026-05-01 08:00:00.000");
    // 2048 bytes make the "(2 KB)" in the busy line expected below.
    exec("UPDATE NoteAttachment SET ItemSize = 2048 WHERE UNoteAttachmentID = 'A-file'");
    startSingle();
    watchStrip();
    ASSERT_TRUE(waitForCount([&] { return transfers().size(); }, 1));
    reply("TRANSFER_PROGRESS^40");
    // Only a percentage the bar can show moves it.
    for (int outside : { 140, -1 }) {
        model.progressStatus = outside;
        model.dispatchEvent(QString(AppModelEvent::SHARE_UPLOAD_STATUS));
    }
    reply("FILE_UPLOADED^7");
    ASSERT_TRUE(waitForCount([&] { return transfers().size(); }, 2));
    reply("TRANSFER_PROGRESS^100");
    reply("FILE_UPLOADED^8");
    uploadPackage();
    // Repeated entries are events that left the line as it was. 40 appears three times, once for
    // the reply and once each for 140 and -1; the zeros after it show the bar reset before the
    // second file reaches 100.
    EXPECT_EQ(lines,
        QStringList({
            // The line flips before the first file, with the text it had.
            "progress: Sharing Note ... | 0 | 0% uploaded...",
            "progress: Sharing Note ... | 0 | 0% uploaded...",
            "progress: Sharing Note ... | 0 | 0% uploaded...",
            "progress: Sharing Note ... | 40 | 40% uploaded...",
            "progress: Sharing Note ... | 40 | 40% uploaded...",
            "progress: Sharing Note ... | 40 | 40% uploaded...",
            "progress: Sharing Note ... | 0 | 0% uploaded...",
            "progress: Sharing Note ... | 0 | 0% uploaded...",
            "progress: Sharing Note ... | 100 | 100% uploaded...",
            // Back after the last file.
            "busy: Uploading file 2 of 2,  (2 KB)", // the size text has its own blank
            "busy: Sending note...",
        }));
    // The progress line is hidden by now and line() no longer reads it, so its emptied texts are
    // checked directly.
    EXPECT_EQ(host->strip->labStatus()->text(), "");
    EXPECT_EQ(host->strip->labProgress()->text(), "");
    reply("NOTE_SHARED^501,502");
    EXPECT_EQ(rows().size(), 2);
}

TEST_F(NoteShareSendTest, ACancelDuringTheCopyEndsTheShareBeforeAnythingGoesUp)
{
    startSingle();
    host->strip->btnCancel1()->click();
    EXPECT_TRUE(model.isSharingCancelled);
    ASSERT_TRUE(waitUntil([&] { return host->closes > 0; }));
    EXPECT_EQ(toasts(), QStringList { QString(NoteShareSend::CANCELLED_IN_POPUP) });
    expectEnded(true);
    EXPECT_FALSE(model.isSharingCancelled);
    EXPECT_FALSE(QFile::exists(ShareDAO::sharePackagePath())) << "the copy is removed";
    QTest::qWait(400); // longer than the builder's start
    EXPECT_TRUE(transfers().isEmpty());
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(shutdowns(), 1);
}

TEST_F(NoteShareSendTest, ACancelDuringTheBuildEndsWithTheBuildersNotice)
{
    const auto probeBefore = SharePackageWork::setCancelProbe([](const QString &step) {
        if (step == "Notes")
            AppModel::getInstance().isSharingCancelled = true;
    });
    startSingle();
    const bool closed = waitUntil([&] { return host->closes > 0; });
    SharePackageWork::setCancelProbe(probeBefore);
    ASSERT_TRUE(closed);
    EXPECT_EQ(toasts(), QStringList { kBuilderCancelled });
    expectEnded(true);
    EXPECT_FALSE(model.isSharingCancelled);
    EXPECT_TRUE(transfers().isEmpty());
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(NoteShareSendTest, TheProgressLinesCancelAbortsTheFileUploadThroughTheInstalledHook)
{
    // Fills the static hook that the progress line's cancel goes through; TearDown restores the
    // earlier one.
    NoteShareSend::installAbortHook();
    addAttachment("A-voice", "N1", "VOICE", "Memo", "memo.m4a", "2026-05-01 08:00:00.000");
    startSingle();
    ASSERT_TRUE(waitForCount([&] { return transfers().size(); }, 1));
    // btnCancel2 belongs to the progress line, so that line must be the one showing for the click
    // to mean anything.
    ASSERT_FALSE(host->strip->hgProgress()->isHidden());
    host->strip->btnCancel2()->click();
    EXPECT_EQ(transfers().last(), kAbortRequest);
    // The upload handler that waits hears the service's answer.
    reply("ABORT_SUCCESSFUL");
    EXPECT_EQ(toasts(), QStringList { kBuilderCancelled });
    expectEnded(true);
    EXPECT_FALSE(model.isSharingCancelled);
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(NoteShareSendTest, ACancelNoticedWhenThePackageIsUpSendsNothing)
{
    // Pressed after the builder's last test, before its event reaches the dialog.
    model.addEventListener(
        QString(AppModelEvent::SHARE_DB_N_UPLOAD), &probe,
        [this](const AppModelEvent &) { model.isSharingCancelled = true; }, 1);
    startSingle();
    ASSERT_TRUE(waitForCount([&] { return packageRequests().size(); }, 1));
    reply("FILE_UPLOADED^90");
    EXPECT_EQ(toasts(), QStringList { QString(NoteShareSend::CANCELLED_IN_POPUP) });
    expectEnded(true);
    EXPECT_FALSE(model.isSharingCancelled);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(NoteShareSendTest, OfflineWhenTheCopyIsDoneClosesWithoutBuilding)
{
    startSingle();
    model.bWIFIConnected = model.bNetConnected = false;
    ASSERT_TRUE(waitUntil([&] { return host->closes > 0; }));
    EXPECT_EQ(toasts(), QStringList { QString(NoteShareSend::OFFLINE) });
    expectEnded(true);
    EXPECT_TRUE(QFile::exists(ShareDAO::sharePackagePath())) << "left for the next share";
    QTest::qWait(400);
    EXPECT_TRUE(transfers().isEmpty());
}

TEST_F(NoteShareSendTest, AFailedCopyOrBuildEndsTheShareWithShareToPressAgain)
{
    const QString mainDb = DatabaseConnectionManager::mainDatabasePath();
    db.close();
    ASSERT_TRUE(QFile::rename(mainDb, mainDb + ".away"));
    startSingle();
    ASSERT_TRUE(waitUntil([&] { return !toasts().isEmpty(); }));
    expectFailedOpen(QString(NoteShareSend::FAILED));
    EXPECT_EQ(toasts().size(), 1);

    // The build stops on a table the copy lacks: the builder tells why, the
    // dialog that it failed.
    ASSERT_TRUE(QFile::rename(mainDb + ".away", mainDb));
    ASSERT_TRUE(db.open(mainDb, SqliteConnection::ReadWrite));
    exec("DROP TABLE DropboxInfo");
    startSingle();
    ASSERT_TRUE(waitUntil([&] { return toasts().size() >= 3; }));
    EXPECT_TRUE(toasts().at(1).startsWith(ShareDAO::TOAST_PREFIX)) << toasts().at(1).toStdString();
    expectFailedOpen(QString(NoteShareSend::FAILED));

    // Share again works once the cause is gone.
    exec("CREATE TABLE DropboxInfo (Token TEXT)");
    startSingle();
    shareOnce("NOTE_SHARED^501,502");
    EXPECT_EQ(rows().size(), 2);
    expectEnded(true);
}

TEST_F(NoteShareSendTest, ANoteItemIsRecordedAndTheForwardGoesOn)
{
    int recorded = 0;
    QObject::connect(send, &NoteShareSend::itemRecorded, [&] { ++recorded; });
    // A text left by an earlier item of the forward; sending the note must replace it with its
    // own.
    model.SyncStatus = "Sharing message ...";
    send->sendNoteItem({ kTwo.first() }, "N3", "Three");
    EXPECT_EQ(model.noteID, "N3");
    EXPECT_EQ(model.SyncStatus, kSharingNote);
    EXPECT_EQ(host->line(), "busy: " + kSharingNote);
    shareOnce("NOTE_SHARED^9");
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(rows(),
        QStringList { "9 | N3 | Three | ann@example.org | Ann Berg | "
            + packageOf(packageRequests().first()) + " | NOTE | SHARED" });
    // What follows is the forward's: no notice, no close.
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_EQ(host->closes, 0);
    EXPECT_FALSE(send->isRunning());
    // No shutdown either, since this item does not end the forward it belongs to.
    EXPECT_EQ(shutdowns(), 0);
}

TEST_F(NoteShareSendTest, BuilderEventsOutsideARunAreNotThisDialogs)
{
    // Another share's events, or a builder's after this share has ended:
    // nothing is sent, shown or closed.
    const auto raiseAll = [this] {
        // The package event is raised twice because it has two meanings: with the flag up it would
        // end the share as cancelled, with the flag down it would send the message.
        model.isSharingCancelled = true;
        for (const char *type : { "showProgressStatus", "shareUploadStatus", "shareCancelled",
                 "shareFailed", "shareDBnUpload" })
            model.dispatchEvent(QString(type));
        model.isSharingCancelled = false;
        model.dispatchEvent(QString("shareDBnUpload"));
    };
    raiseAll();
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_EQ(host->closes, 0);

    startSingle();
    // A failed share leaves the dialog open, so the events raised next reach an object whose run
    // is over.
    shareOnce("NOTE_ERROR");
    const QStringList shown = toasts();
    const QString line = host->line();
    raiseAll();
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(toasts(), shown);
    EXPECT_EQ(host->line(), line);
    EXPECT_EQ(host->closes, 0);
    EXPECT_TRUE(host->shareEnabled);
}

TEST_F(NoteShareSendTest, ListensOnlyWhereNobodyDoesAndDropsItsListenersWhenDestroyed)
{
    const QStringList types { "shareDBnUpload", "shareUploadStatus", "showProgressStatus",
        "shareCancelled", "shareFailed" };
    // hasEventListener() does not tell whose listener it found, so the probe must hold none here.
    model.removeEventListeners(&probe);
    const auto listening = [&] {
        QStringList out;
        for (const QString &type : types)
            if (model.hasEventListener(type))
                out << type;
        return out;
    };
    // The order of types counts: its first two entries are the events listened to from
    // construction, the other three join with start().
    EXPECT_EQ(listening(), types.mid(0, 2)) << "the package's end and status from the start";
    startSingle();
    EXPECT_EQ(listening(), types);
    delete send;
    EXPECT_TRUE(listening().isEmpty());

    // A listener already there is left alone, and kept when the path goes.
    QObject other;
    model.addEventListener(QString("shareCancelled"), &other, [](const AppModelEvent &) {});
    send = new NoteShareSend(host.get(), host.get());
    delete send;
    // What remains is the listener of other: the path takes away its own, not everything
    // registered for an event type.
    EXPECT_EQ(listening(), QStringList { "shareCancelled" });
    // other is a local variable and the model lives on, so its listener has to go before it does.
    model.removeEventListeners(&other);
}

} // namespace
