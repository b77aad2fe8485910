/*
 * Drives the chat share flow through a fake dialog and a recording native bridge, and checks what
 * goes out, what the dialog shows and which ShareHistory rows remain. A test starts a forward or a
 * PDF send, plays the server's answers with reply(), and reads back the bridge calls, toasts and
 * rows. Forwarded items go strictly one at a time: each success reply stamps the waiting row and
 * starts the next item. A PDF is uploaded first, then announced in one message to its recipients,
 * and its rows are written later by timers. The AppModel singleton and the abort hook are shared
 * by the tests, so the fixture sets them up and puts them back around each one.
 */
#include "com/components/popups/GCM_Share/ChatShareSend.h"

#include "com/components/controls/ProgressBar.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/GCM_Share/NoteShareSend.h"
#include "com/components/popups/GCM_Share/ShareSendHost.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/utils/MediaFolder.h"
#include "support/SocialDbFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {

// The sender's identity is copied into the model by SetUp and appears in the expected wire texts,
// so a change here moves both sides together.
const QString kMe = "me@example.org";
const QString kMeName = "Mia Sender";
const QString kMeId = "42";
const QString kRegId = "REG-77";
const ShareRecipient kBob { "bob@example.org", "Bob Stone", {} };
const ShareRecipient kAnn { "ann@example.org", "Ann Lee", {} };

// Expected transfer text once the progress cancel button is clicked; it travels through the same
// FileTransfer call as the uploads.
const QString kUploadAbort = "AbortUpload^TovraServerFiles^TovraServerFiles^CANCEL_S3_UPLOAD";

// The dialog as the send flows see it: a real strip, the three controls as
// flags, and what closing did.
class TestHost : public QWidget, public ShareSendHost
{
public:
    TestHost()
    {
        resize(480, 800);
        auto *layout = new QVBoxLayout(this);
        m_strip = new WorkingLabel(this);
        layout->addWidget(m_strip);
        // The strip starts hidden, so stripShown() turns true only after the flow asks for it
        // through setStripShown().
        m_strip->hide();
    }

    QWidget *hostWidget() override { return this; }
    WorkingLabel *hgLoading() const override { return m_strip; }
    void setStripShown(bool shown) override { m_strip->setVisible(shown); }
    void setListEnabled(bool enabled) override { listEnabled = enabled; }
    void setHeaderButtonEnabled(bool enabled) override { headerEnabled = enabled; }
    void setShareEnabled(bool enabled) override { shareEnabled = enabled; }
    void closeShare() override
    {
        // Counted before the callback runs, because onClose may schedule this widget for deletion
        // and give up its ownership.
        ++closes;
        if (onClose)
            onClose();
    }

    // isVisible() is also false while the window itself is hidden, so this reading means something
    // only after the host was shown.
    bool stripShown() const { return m_strip->isVisible(); }
    QString busyText() const { return m_strip->loadingLbl()->text(); }

    bool listEnabled = true;
    bool headerEnabled = true;
    bool shareEnabled = true;
    int closes = 0;
    // Optional hook for tests that must react in the middle of closing; when empty, closing only
    // raises the counter.
    std::function<void()> onClose;

private:
    WorkingLabel *m_strip;
};

// The arguments of one call to the note handler that makeHost() installs in place of the real note
// path.
struct NoteItemCall
{
    QList<ShareRecipient> to;
    QString noteID;
    QString title;
};

// A text item has no file fields, which is why its history row ends in an empty file name and size
// 0.
QVariantMap message(const QString &text)
{
    return { { "Type", "MESSAGE" }, { "Title", text } };
}

QVariantMap media(const QString &kind, const QString &title, const QString &serverFileID,
    const QString &fileName, qint64 size)
{
    return { { "Type", kind }, { "Title", title }, { "ServerFileID", serverFileID },
        { "FileName", fileName }, { "FileSize", size } };
}

QVariantMap note(const QString &noteID, const QString &title)
{
    return { { "Type", "NOTE" }, { "NoteID", noteID }, { "Title", title } };
}

// The "0" here never reaches a message or row in these tests: the id used there comes from the
// FILE_UPLOADED reply. The size is free to differ from the file on disk.
QVariantMap pdfEntry(const QString &name, qint64 size)
{
    return { { "FileName", name + ".pdf" }, { "FileSize", size }, { "ServerFileID", "0" },
        { "Title", name }, { "Type", "FILE" } };
}

// The MESSAGE and media texts as the server reads them.
QString chatText(const ShareRecipient &to, const QString &text)
{
    return QStringList { "0", kMe, kMeName, to.email, kMeId, text, to.name, kRegId, "MESSAGE" }
        .join('^');
}

QString mediaText(const ShareRecipient &to, const QString &kind, const QString &title,
    const QString &serverFileID, const QString &fileName, qint64 size)
{
    // Differs from chatText() in three places: the server file id leads, the file name stands
    // where the recipient's name was, and the size is added after the kind.
    return QStringList { serverFileID, kMe, kMeName, to.email, kMeId, title, fileName, kRegId, kind,
        QString::number(size) }
        .join('^');
}

class ChatShareSendTest : public SocialDbFixture
{
protected:
    // A singleton that outlives each test, so whatever a test changes in it must be reset in SetUp
    // or TearDown.
    AppModel &model = AppModel::getInstance();
    std::unique_ptr<TestHost> host;
    // A guarded pointer, because the flow can vanish with its parent dialog or delete itself after
    // release(); it then reads as null instead of dangling.
    QPointer<ChatShareSend> chat;
    QList<NoteItemCall> noteItems;
    QStringList appEvents;
    QObject appListener;
    // Taken when the fixture is constructed, before a test body can install another hook, so
    // TearDown can restore the earlier one.
    std::function<void()> abortBefore = WorkingLabel::abortShareFileUpload;

    void SetUp() override
    {
        SocialDbFixture::SetUp();
        model.clearPopups();
        model.gcmRegisteredEmailID = kMe;
        model.gcmRegisteredUsername = kMeName;
        model.gcmRegisteredUserID = kMeId;
        model.gcmRegistrationID = kRegId;
        // Tests start online through Wi-Fi alone; the offline test switches this off and then
        // tries mobile data alone.
        model.bWIFIConnected = true;
        model.bNetConnected = false;
        model.isSharingNote = model.isSharingCancelled = false;
        model.SyncStatus = QString();
        model.noteID.clear();
        model.renewGcmLib(); // on this test's native double
        // The event is the sign that a whole forward succeeded. appListener serves as the key
        // under which TearDown removes the subscription again.
        model.addEventListener(QString(ChatShareSend::DELETE_SELECTED_CHATS), &appListener,
            [this](const AppModelEvent &e) { appEvents << e.type(); });
        makeHost();
    }

    void TearDown() override
    {
        // Deleted before the host, since a released flow has no parent and would otherwise outlive
        // the test. Deleting a child first also detaches it from the host, and a null pointer
        // makes this a no-op.
        delete chat.data();
        host.reset();
        // Objects passed to deleteLater() are destroyed here and now, before the model and
        // database they might use are reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WorkingLabel::abortShareFileUpload = abortBefore;
        // The listener captures the fixture by pointer while the model lives on, so it has to go
        // before the fixture does.
        model.removeEventListeners(&appListener);
        model.clearPopups();
        model.isSharingNote = model.isSharingCancelled = false;
        model.gcmRegisteredEmailID.clear();
        model.gcmRegisteredUsername.clear();
        model.gcmRegisteredUserID.clear();
        model.gcmRegistrationID.clear();
        model.bWIFIConnected = model.bNetConnected = false;
        SocialDbFixture::TearDown();
    }

    // Can be called again within a test to start over: assigning the new host destroys the old one
    // together with the flow parented to it, including a send still waiting for its reply.
    void makeHost()
    {
        host = std::make_unique<TestHost>();
        // Child widgets report isVisible() only inside a shown window, so the strip checks depend
        // on this.
        host->show();
        // No note flow is passed; notes go to the handler below, which only records them. Such an
        // item therefore stays open until the test calls noteItemRecorded().
        chat = new ChatShareSend(host.get(), nullptr, host.get());
        chat->setNoteItemSend(
            [this](const QList<ShareRecipient> &to, const QString &id, const QString &title) {
                noteItems.append({ to, id, title });
            });
    }

    // Texts of the calls of one function of the push context, in order.
    QStringList sent(const QString &function) const
    {
        QStringList out;
        // Calls pile up in the bridge until clearCalls(), so looping tests either clear them or
        // look only at the last entry.
        for (const auto &call : bridge.callsTo("GCM"))
            if (call.function == function)
                out << call.text();
        return out;
    }
    QStringList messages() const { return sent("SendMessage"); }
    QStringList transfers() const { return sent("FileTransfer"); }

    // Runs the event loop until the predicate holds or kWaitMs has passed, and returns false on
    // timeout. Needed for work driven by timers or done in the background.
    template <typename Pred> static bool until(Pred pred) { return QTest::qWaitFor(pred, kWaitMs); }

    // Plays a server answer as "WORD^payload". Most tests check the effects straight afterwards
    // without running the event loop, so the flow must handle replies synchronously.
    void reply(const QString &text) { bridge.notify("GCM", "GCM_REPLY", text); }

    int shutdowns() const
    {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto &call : bridge.callsTo("ToastMessage"))
            n += call.function == QLatin1String("shutdownS3TransferManager");
        return n;
    }

    // The share-history rows, oldest first, as "ShareID|title|to|name|package|type|file|size".
    QStringList rows()
    {
        QStringList out;
        // Sorting by rowid gives insertion order, so index 0 is the first item sent, whatever
        // ShareID it was stamped with.
        for (const QVariantMap &r : alertQuery(
                 "SELECT ShareID, NoteTitle, ToEmailID, FriendsName, DbName, NotificationType, "
                 "FileName, FileSize FROM ShareHistory ORDER BY rowid"))
            out << QStringList { r["ShareID"].toString(), r["NoteTitle"].toString(),
                r["ToEmailID"].toString(), r["FriendsName"].toString(), r["DbName"].toString(),
                r["NotificationType"].toString(), r["FileName"].toString(),
                r["FileSize"].toString() }
                       .join('|');
        return out;
    }

    // A PDF as the export leaves it in the media folder.
    static void putPdf(const QString &fileName)
    {
        QDir().mkpath(MediaFolder::folder());
        QFile f(QDir(MediaFolder::folder()).filePath(fileName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 exported\n");
    }

    QTimer *retryTimer() const
    {
        // Looked up by object name among the flow's children; null once the flow is gone or if no
        // such timer exists.
        return chat ? chat->findChild<QTimer *>(QString(ChatShareSend::RETRY_TIMER)) : nullptr;
    }

    WorkingLabel &strip() const { return *host->hgLoading(); }
};

// --- Forwarding -------------------------------------------------------------------------

TEST_F(ChatShareSendTest, ForwardsTextPictureAndNoteOneAfterAnother)
{
    const QVariantList items { message("See you at noon"),
        media("PICTURE", "Beach at dusk", "9001", "beach.jpg", 2048), note("N-7", "Trip notes") };
    // Only the first item may go out here. The checks up to the first reply describe the state
    // while that send is pending: controls locked, strip shown, row stored with ShareID 0.
    chat->forward(items, kBob);

    EXPECT_EQ(toasts(), QStringList { "Sharing item 1 of 3..." });
    EXPECT_EQ(chat->noteTitle(), "See you at noon");
    EXPECT_TRUE(model.isSharingNote);
    EXPECT_FALSE(model.isSharingCancelled);
    EXPECT_FALSE(host->listEnabled);
    EXPECT_FALSE(host->headerEnabled);
    EXPECT_FALSE(host->shareEnabled);
    EXPECT_TRUE(host->stripShown());
    EXPECT_TRUE(strip().hg()->isVisible());
    EXPECT_TRUE(strip().btnCancel1()->isVisible());
    EXPECT_EQ(host->busyText(), "Sharing message ...");
    EXPECT_EQ(model.SyncStatus, "Sharing message ...");
    EXPECT_EQ(messages(), QStringList { chatText(kBob, "See you at noon") });
    // Written before the send, stamped by its reply.
    EXPECT_EQ(rows(), QStringList { "0|See you at noon|bob@example.org|Bob Stone||MESSAGE||0" });

    // One reply does two things in order: it stamps 501 on the waiting row, then starts item 2,
    // whose own row appears with 0.
    reply("MESSAGE_SENT^501");
    EXPECT_EQ(toasts().last(), "Sharing item 2 of 3 selected notes...");
    EXPECT_EQ(host->busyText(), "Sharing picture ...");
    ASSERT_EQ(messages().size(), 2);
    EXPECT_EQ(
        messages()[1], mediaText(kBob, "PICTURE", "Beach at dusk", "9001", "beach.jpg", 2048));
    EXPECT_EQ(rows(),
        (QStringList { "501|See you at noon|bob@example.org|Bob Stone||MESSAGE||0",
            "0|Beach at dusk|bob@example.org|Bob Stone|9001|PICTURE|beach.jpg|2048" }));

    reply("MESSAGE_SENT^502");
    EXPECT_EQ(toasts().last(), "Sharing item 3 of 3 selected notes...");
    EXPECT_EQ(host->busyText(), "Sharing Note ...");
    EXPECT_EQ(model.SyncStatus, "Sharing Note ...");
    EXPECT_EQ(chat->noteTitle(), "Trip notes");
    // The note is handed over with its recipient, id and title, and writes no row here because the
    // handler only records the call.
    ASSERT_EQ(noteItems.size(), 1);
    EXPECT_EQ(noteItems[0].to, QList<ShareRecipient> { kBob });
    EXPECT_EQ(noteItems[0].noteID, "N-7");
    EXPECT_EQ(noteItems[0].title, "Trip notes");
    EXPECT_EQ(messages().size(), 2) << "the note goes through the note path";
    EXPECT_EQ(rows()[1], "502|Beach at dusk|bob@example.org|Bob Stone|9001|PICTURE|beach.jpg|2048");
    // With the last item still open, neither the close nor the event may have happened yet.
    EXPECT_EQ(host->closes, 0);
    EXPECT_TRUE(appEvents.isEmpty());

    // Stands in for the note path reporting success. As this was the last item, it ends the
    // forward: flag cleared, controls returned, dialog closed and the event sent once.
    chat->noteItemRecorded();
    EXPECT_FALSE(model.isSharingNote);
    EXPECT_TRUE(host->shareEnabled);
    EXPECT_FALSE(host->stripShown());
    EXPECT_EQ(host->closes, 1);
    EXPECT_EQ(appEvents, QStringList { "deleteSelectedChats" });
    EXPECT_EQ(toasts().last(), "\nSelected item(s) shared Successfully...\n");
    EXPECT_EQ(shutdowns(), 1);
}

TEST_F(ChatShareSendTest, EachItemGoesWithItsOwnTitleAndStatus)
{
    // Every kind as first item and after a text; the voice clip's text
    // differs for a later item.
    struct Case
    {
        QString kind;
        QString firstStatus;
        QString laterStatus;
    };
    const QList<Case> cases {
        { "MESSAGE", "Sharing message ...", "Sharing message ..." },
        { "TEXT", "Sharing message ...", "Sharing message ..." },
        { "PICTURE", "Sharing picture ...", "Sharing picture ..." },
        { "VIDEO", "Sharing video ...", "Sharing video ..." },
        { "VOICE", "Sharing audio file ...", "Sharing audio file..." },
        { "FILE", "Sharing file ...", "Sharing file ..." },
        { "CONTACT_ACCEPT_MESSAGE", "Sharing Note ...", "Sharing Note ..." },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        // Text kinds carry only a title; the others get the full set of file fields, so a field
        // dropped on the way shows up in the message.
        const QVariantMap item = c.kind == "MESSAGE" || c.kind == "TEXT"
            ? QVariantMap { { "Type", c.kind }, { "Title", "Own words" } }
            : media(c.kind, "Own title", "77", "own.bin", 10);
        makeHost();
        chat->forward({ item }, kBob);
        EXPECT_EQ(host->busyText(), c.firstStatus);
        EXPECT_EQ(model.SyncStatus, c.firstStatus);

        // The first forward was left unanswered; a fresh host discards it, so the next reply can
        // only reach the new flow.
        makeHost();
        chat->forward({ message("first"), item }, kBob);
        reply("MESSAGE_SENT^1");
        EXPECT_EQ(host->busyText(), c.laterStatus);
        EXPECT_EQ(model.SyncStatus, c.laterStatus);
        // Three routes are told apart: text kinds use the chat format, media kinds the media
        // format, and the kind whose status is "Sharing Note ..." goes to the note handler instead
        // of a message.
        if (c.kind == "MESSAGE" || c.kind == "TEXT")
            EXPECT_EQ(messages().last(), chatText(kBob, "Own words"));
        else if (c.firstStatus != "Sharing Note ...")
            EXPECT_EQ(messages().last(), mediaText(kBob, c.kind, "Own title", "77", "own.bin", 10));
        else
            EXPECT_EQ(noteItems.last().title, "Own title");
        reply("MESSAGE_SENT^2"); // the media ones end their forward
        // Keeps last() in the next round from matching a message of this one. noteItems is not
        // cleared, which is why only its last entry is read.
        bridge.clearCalls();
    }
}

TEST_F(ChatShareSendTest, ANoteItemGoesThroughTheNotePathAndTheForwardGoesOn)
{
    // The real note path: a copy, the package builder, the NOTE message.
    addNote("N-9", "2026-05-01 08:00:00.000");
    // Built by hand instead of with makeHost(), because this flow needs a real NoteShareSend and
    // no recording handler.
    host = std::make_unique<TestHost>();
    host->show();
    auto *notes = new NoteShareSend(host.get(), host.get());
    chat = new ChatShareSend(host.get(), notes, host.get());
    chat->forward({ message("before"), note("N-9", "Packing list"),
                      media("VOICE", "Memo 4", "41", "memo4.m4a", 300) },
        kBob);
    reply("MESSAGE_SENT^501");
    EXPECT_EQ(toasts().last(), "Sharing item 2 of 3 selected notes...");
    EXPECT_EQ(model.noteID, "N-9");

    // The package is built asynchronously, so the test waits for its upload. The anchored pattern
    // matches a final UPLOAD field only and not UPLOAD_ALL_FILES, which PDFs use.
    ASSERT_TRUE(until([&] {
        return transfers().filter(QRegularExpression("\\^UPLOAD$")).size() == 1;
    })) << "the package was never uploaded";
    reply("FILE_UPLOADED^90");
    ASSERT_EQ(messages().size(), 2);
    // The package name is made at run time, so it is read from the model and only the tail of the
    // message is compared.
    EXPECT_TRUE(messages()[1].endsWith("^N-9^Packing list^" + model.sharedDbName + "^REG-77^NOTE"))
        << messages()[1].toStdString();
    // The note's own success reply must carry the forward on: it stamps 502 and the voice clip
    // goes out within the same call.
    reply("NOTE_SENT^502");

    EXPECT_EQ(toasts().last(), "Sharing item 3 of 3 selected notes...");
    EXPECT_EQ(host->busyText(), "Sharing audio file...");
    ASSERT_EQ(messages().size(), 3);
    EXPECT_EQ(messages()[2], mediaText(kBob, "VOICE", "Memo 4", "41", "memo4.m4a", 300));
    reply("MEDIA_SENT^503");

    const QStringList stored = rows();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0], "501|before|bob@example.org|Bob Stone||MESSAGE||0");
    // Only the known start and the kind are compared, since the package name and size in between
    // vary from run to run.
    EXPECT_TRUE(stored[1].startsWith("502|Packing list|bob@example.org|Bob Stone|"))
        << stored[1].toStdString();
    EXPECT_TRUE(stored[1].contains("|NOTE|"));
    EXPECT_EQ(stored[2], "503|Memo 4|bob@example.org|Bob Stone|41|VOICE|memo4.m4a|300");
    EXPECT_EQ(host->closes, 1);
    EXPECT_EQ(appEvents, QStringList { "deleteSelectedChats" });
    EXPECT_EQ(toasts().last(), "\nSelected item(s) shared Successfully...\n");
    EXPECT_FALSE(model.isSharingNote);
}

TEST_F(ChatShareSendTest, TwoPicturesInARowEachCarryTheirOwnTitle)
{
    chat->forward({ media("PICTURE", "Left shore", "11", "left.jpg", 100),
                      media("PICTURE", "Right shore", "12", "right.jpg", 200) },
        kBob);
    // MEDIA_SENT is accepted just like MESSAGE_SENT. The first answer must stamp 701 on the left
    // picture before the right one is sent, or ids and titles would be crossed.
    reply("MEDIA_SENT^701");
    reply("MEDIA_SENT^702");

    EXPECT_EQ(messages(),
        (QStringList { mediaText(kBob, "PICTURE", "Left shore", "11", "left.jpg", 100),
            mediaText(kBob, "PICTURE", "Right shore", "12", "right.jpg", 200) }));
    EXPECT_EQ(rows(),
        (QStringList { "701|Left shore|bob@example.org|Bob Stone|11|PICTURE|left.jpg|100",
            "702|Right shore|bob@example.org|Bob Stone|12|PICTURE|right.jpg|200" }));
    EXPECT_EQ(host->closes, 1);
    EXPECT_EQ(appEvents, QStringList { "deleteSelectedChats" });
}

TEST_F(ChatShareSendTest, AVoiceClipAfterANoteTakesTheLaterText)
{
    chat->forward(
        { note("N-1", "Shopping"), media("VOICE", "Memo 3", "31", "memo3.m4a", 4096) }, kBob);
    ASSERT_EQ(noteItems.size(), 1);
    EXPECT_EQ(host->busyText(), "Sharing Note ...");
    // A note in first place sends no chat message at all, so the voice clip's message below is the
    // first one.
    EXPECT_TRUE(messages().isEmpty());

    chat->noteItemRecorded();
    EXPECT_EQ(toasts().last(), "Sharing item 2 of 2 selected notes...");
    // A later voice clip has no space before the dots, unlike the same clip sent as first item.
    EXPECT_EQ(host->busyText(), "Sharing audio file...");
    EXPECT_EQ(
        messages(), QStringList { mediaText(kBob, "VOICE", "Memo 3", "31", "memo3.m4a", 4096) });
    EXPECT_EQ(rows(), QStringList { "0|Memo 3|bob@example.org|Bob Stone|31|VOICE|memo3.m4a|4096" });

    reply("MEDIA_SENT^88");
    EXPECT_EQ(
        rows(), QStringList { "88|Memo 3|bob@example.org|Bob Stone|31|VOICE|memo3.m4a|4096" });
    EXPECT_EQ(host->closes, 1);
    EXPECT_EQ(toasts().last(), "\nSelected item(s) shared Successfully...\n");
}

TEST_F(ChatShareSendTest, AFailedItemClosesWithTheEarlierOnesRecorded)
{
    struct Case
    {
        QString reply;
        QString notice;
    };
    const QList<Case> cases {
        { "NO_INTERNET_CONNECTION", "\nOops.. Tovra finds no data connection\n" },
        { "MESSAGE_ERROR", "\nNetwork Error... Please try again...\n" },
        { "SERVICE_NOT_AVAILABLE", "\nNetwork Error... Please try again...\n" },
        { "NO_GOOGLE_PLAY_SERVICES", "\nNetwork Error... Please try again...\n" },
        // No id to record: never a success without its row stamped.
        { "MESSAGE_SENT", "\nNetwork Error... Please try again...\n" },
        { "MESSAGE_SENT^", "\nNetwork Error... Please try again...\n" },
    };
    // Each round lets item 1 succeed and item 2 fail. Item 3 must never go out, and the failed row
    // stays with ShareID 0 as a record of the attempt.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        // SetUp runs once per test, not per case, so the table and the event list are emptied by
        // hand.
        alertExec("DELETE FROM ShareHistory");
        appEvents.clear();
        makeHost();
        chat->forward(
            { message("one"), media("FILE", "Plan", "5", "plan.doc", 9), message("three") }, kBob);
        reply("MESSAGE_SENT^301");
        reply(c.reply);

        EXPECT_EQ(toasts().last(), c.notice);
        EXPECT_FALSE(model.isSharingNote);
        EXPECT_EQ(host->closes, 1);
        // The event is withheld even though item 1 arrived; it belongs to a complete forward only.
        EXPECT_TRUE(appEvents.isEmpty());
        EXPECT_EQ(rows(),
            (QStringList { "301|one|bob@example.org|Bob Stone||MESSAGE||0",
                "0|Plan|bob@example.org|Bob Stone|5|FILE|plan.doc|9" }));
        // Nothing more is sent, and a late reply changes nothing.
        const qsizetype sentBefore = messages().size();
        reply("MESSAGE_SENT^999");
        EXPECT_EQ(messages().size(), sentBefore);
        EXPECT_EQ(rows()[1], "0|Plan|bob@example.org|Bob Stone|5|FILE|plan.doc|9");
        bridge.clearCalls();
    }
}

TEST_F(ChatShareSendTest, TheReplyStampsTheRowOfItsOwnSend)
{
    chat->forward({ message("mine") }, kBob);
    // Another row written while this send waits moves ChatMessageID on.
    NotesDAO().insertShareIntoHistory(0, "other", "zed@example.org", "Zed", "", "MESSAGE");
    reply("MESSAGE_SENT^404");

    EXPECT_EQ(rows(),
        (QStringList { "404|mine|bob@example.org|Bob Stone||MESSAGE||0",
            "0|other|zed@example.org|Zed||MESSAGE||0" }));
}

TEST_F(ChatShareSendTest, NothingGoesOfflineOrWithoutARecipient)
{
    model.bWIFIConnected = false;
    // The connection is checked before anything else, so not even the "Sharing item 1 of 2..."
    // toast appears.
    chat->forward({ message("a"), message("b") }, kBob);
    EXPECT_EQ(toasts(),
        QStringList { "No internet connection ... \n\nPlease connect and try again ..." });

    model.bNetConnected = true; // mobile data alone is online
    // An address of blanks counts as no recipient. This check comes after the start toast, hence
    // the two toasts below; mid(1) skips the one from the offline try.
    chat->forward({ message("a"), message("b") }, { "   ", "Nobody", {} });
    EXPECT_EQ(toasts().mid(1),
        (QStringList { "Sharing item 1 of 2...", "\nPlease select a recipient..\n" }));

    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(rows().isEmpty());
    // A refused forward must leave no trace: flag down, share button enabled and strip hidden, so
    // the user can try again at once.
    EXPECT_FALSE(model.isSharingNote);
    EXPECT_TRUE(host->shareEnabled);
    EXPECT_FALSE(host->stripShown());

    // The address is trimmed before it goes out.
    chat->forward({ message("a") }, { "  bob@example.org ", "Bob Stone", {} });
    EXPECT_EQ(messages(), QStringList { chatText(kBob, "a") });
}

TEST_F(ChatShareSendTest, AMediaItemWithAnUnsafeFileNameIsNeitherSentNorRecorded)
{
    // The bad name sits in the second item to show that the check is made per item: the first is
    // sent and stamped, the second fails before its row is written, and the dialog closes.
    chat->forward({ message("ok"), media("FILE", "Escape", "6", "../../etc/passwd", 9) }, kBob);
    reply("MESSAGE_SENT^12");

    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(rows(), QStringList { "12|ok|bob@example.org|Bob Stone||MESSAGE||0" });
    EXPECT_EQ(toasts().last(), "\nNetwork Error... Please try again...\n");
    EXPECT_FALSE(model.isSharingNote);
    EXPECT_EQ(host->closes, 1);
}

// --- The PDF ----------------------------------------------------------------------------

TEST_F(ChatShareSendTest, APdfGoesToTwoBuddiesAndIsRecordedAfterTheDialogClosed)
{
    putPdf("Trip.pdf");
    // The dialog lets go of the flow as it closes, then goes.
    host->onClose = [this] {
        EXPECT_FALSE(chat->release()) << "nothing left under way";
        host->deleteLater();
        host.release();
    };
    // host is null after closing, so later checks go through this pointer, which turns null when
    // the widget is really deleted.
    QPointer<TestHost> dialog = host.get();
    chat->sendPdf(pdfEntry("Trip", 3000000), { kAnn, kBob });

    EXPECT_EQ(transfers(), QStringList { "Trip.pdf^Trip.pdf^me@example.org^UPLOAD_ALL_FILES" });
    EXPECT_TRUE(dialog->stripShown());
    EXPECT_TRUE(strip().hgProgress()->isVisible());
    EXPECT_FALSE(strip().hg()->isVisible());
    // isVisibleTo() leaves aside whether the strip itself is on screen and asks only whether the
    // button would show within it.
    EXPECT_FALSE(strip().btnCancel1()->isVisibleTo(&strip()));
    EXPECT_EQ(strip().progressBar()->value(), 0);
    EXPECT_EQ(strip().labProgress()->text(), "0% uploaded...");
    // The size is cut, not rounded: 3000000 / 1048576 is about 2.86 and shows as 2 MB.
    EXPECT_EQ(strip().labStatus()->text(), "Uploading pdf  (2 MB)");
    // Unlike a forward, a PDF upload does not raise the model's sharing flag or lock the share
    // button.
    EXPECT_FALSE(model.isSharingNote) << "the back key may close it";
    EXPECT_TRUE(dialog->shareEnabled);
    EXPECT_TRUE(chat->isPdfRunning());

    reply("TRANSFER_PROGRESS^0");
    EXPECT_EQ(strip().progressBar()->value(), 0);
    EXPECT_EQ(strip().labProgress()->text(), "0% uploaded...");
    reply("TRANSFER_PROGRESS^40");
    EXPECT_EQ(strip().progressBar()->value(), 40);
    EXPECT_EQ(strip().labProgress()->text(), "40% uploaded...");
    reply("TRANSFER_PROGRESS^100");
    EXPECT_EQ(strip().labProgress()->text(), "100% uploaded...");

    reply("FILE_UPLOADED^7788");
    EXPECT_TRUE(strip().hg()->isVisible());
    EXPECT_FALSE(strip().hgProgress()->isVisible());
    EXPECT_EQ(dialog->busyText(), "Sending file...");
    // One message serves both recipients, with addresses joined by ';'. The id from FILE_UPLOADED
    // comes first, and the kind is EXPORTED_PDF although the history rows say FILE.
    EXPECT_EQ(messages(),
        QStringList { "7788^me@example.org^Mia Sender^ann@example.org;bob@example.org^42^Trip^"
                      "Trip.pdf^REG-77^EXPORTED_PDF^3000000" });

    // The ids come as a comma list in recipient order: 601 belongs to the first recipient, 602 to
    // the second.
    reply("PDF_SENT^601,602");
    EXPECT_EQ(dialog ? dialog->closes : -1, 1);
    EXPECT_EQ(toasts().last(), "\nPdf sent successfully...\n");
    EXPECT_TRUE(rows().isEmpty()) << "the rows follow by timers";
    // Carries out the host's deleteLater() now, so the rows awaited next are written with the
    // dialog already gone. Their timers must not depend on it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());

    ASSERT_TRUE(until([&] { return rows().size() == 2; }));
    EXPECT_EQ(rows(),
        (QStringList { "601|Trip|ann@example.org|Ann Lee|7788|FILE|Trip.pdf|3000000",
            "602|Trip|bob@example.org|Bob Stone|7788|FILE|Trip.pdf|3000000" }));
}

TEST_F(ChatShareSendTest, TheUploadStatusGivesTheSizeText)
{
    putPdf("Notes.pdf");
    // The cases sit on the unit borders. 1024 bytes already reads 1 KB, but exactly 1048576 still
    // reads 1024 KB; megabytes start above that.
    const QList<std::pair<qint64, QString>> cases {
        { 512, "Uploading pdf  (512 bytes)" },
        { 1024, "Uploading pdf  (1 KB)" },
        { 1048576, "Uploading pdf  (1024 KB)" },
        { 3000000, "Uploading pdf  (2 MB)" },
    };
    for (const auto &[size, status] : cases) {
        SCOPED_TRACE(size);
        makeHost();
        chat->sendPdf(pdfEntry("Notes", size), { kBob });
        EXPECT_EQ(strip().labStatus()->text(), status);
        EXPECT_EQ(transfers().last(), "Notes.pdf^Notes.pdf^me@example.org^UPLOAD_ALL_FILES");
        // Ends the running upload so that the next round replaces an idle flow.
        reply("NO_INTERNET_CONNECTION");
    }
}

TEST_F(ChatShareSendTest, PdfRowsPairIdsWithRecipientsUpToTheShorterList)
{
    putPdf("Plan.pdf");
    // With one id for two recipients only the first gets a row; with three ids the surplus 903 is
    // dropped. Both count as success and close the dialog.
    const QList<std::pair<QString, QStringList>> cases {
        { "SENT^901", { "901|Plan|ann@example.org|Ann Lee|55|FILE|Plan.pdf|10" } },
        { "SENT^901,902,903",
            { "901|Plan|ann@example.org|Ann Lee|55|FILE|Plan.pdf|10",
                "902|Plan|bob@example.org|Bob Stone|55|FILE|Plan.pdf|10" } },
    };
    for (const auto &[answer, expected] : cases) {
        SCOPED_TRACE(answer.toStdString());
        alertExec("DELETE FROM ShareHistory");
        makeHost();
        chat->sendPdf(pdfEntry("Plan", 10), { kAnn, kBob });
        reply("FILE_UPLOADED^55");
        reply(answer);
        // A fixed wait instead of until(): an unwanted extra row must have time to appear, which a
        // wait for the expected count would miss.
        QTest::qWait(3 * ChatShareSend::PDF_ROW_DELAY_MS);
        EXPECT_EQ(rows(), expected);
        EXPECT_EQ(host->closes, 1);
    }
}

TEST_F(ChatShareSendTest, AFailedPdfSendStaysOpenAndShareUploadsAgain)
{
    putPdf("Trip.pdf");
    struct Case
    {
        QString reply;
        QString notice;
    };
    const QList<Case> cases {
        { "NO_INTERNET_CONNECTION", "\nOops.. Tovra finds no data connection\n" },
        { "EXPORTED_PDF_ERROR", "\nNetwork Error... Please try again...\n" },
        { "SERVICE_NOT_AVAILABLE", "\nNetwork Error... Please try again...\n" },
        { "PDF_SENT", "\nNetwork Error... Please try again...\n" }, // no ids
    };
    // The same dialog and flow serve all cases, so each failure must leave the flow ready for
    // another sendPdf(). This differs from a failed forward, which closes the dialog.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        bridge.clearCalls();
        chat->sendPdf(pdfEntry("Trip", 64), { kBob });
        reply("FILE_UPLOADED^12");
        reply(c.reply);
        EXPECT_EQ(toasts().last(), c.notice);
        EXPECT_FALSE(host->stripShown());
        EXPECT_EQ(host->closes, 0);
        EXPECT_FALSE(chat->isPdfRunning());

        // Share again: from the upload.
        chat->sendPdf(pdfEntry("Trip", 64), { kBob });
        // One upload from the failed try and one from the repeat; the earlier upload id is not
        // reused.
        EXPECT_EQ(transfers().size(), 2);
        EXPECT_TRUE(host->stripShown());
        reply("NO_INTERNET_CONNECTION");
    }
    // Rows are written with a delay, so an empty table proves something only after that delay has
    // passed.
    QTest::qWait(3 * ChatShareSend::PDF_ROW_DELAY_MS);
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(ChatShareSendTest, AFailedUploadIsSentAgainThreeTimesWithGrowingPauses)
{
    putPdf("Trip.pdf");
    const QString upload = "Trip.pdf^Trip.pdf^me@example.org^UPLOAD_ALL_FILES";
    chat->sendPdf(pdfEntry("Trip", 64), { kBob });
    QTimer *timer = retryTimer();
    ASSERT_TRUE(timer);

    // One failure word per retry, indexed by the loop below, so the list must have at least
    // PDF_UPLOAD_RETRIES entries.
    const QStringList failures { "UPLOAD_ERROR", "SERVICE_NOT_AVAILABLE",
        "NO_GOOGLE_PLAY_SERVICES" };
    int pause = ChatShareSend::PDF_FIRST_RETRY_MS;
    for (int i = 0; i < ChatShareSend::PDF_UPLOAD_RETRIES; ++i) {
        SCOPED_TRACE(i);
        reply(failures[i]);
        EXPECT_EQ(transfers().size(), i + 1) << "no re-send before the pause";
        EXPECT_TRUE(timer->isActive());
        EXPECT_EQ(timer->interval(), pause);
        EXPECT_TRUE(host->stripShown());
        // Avoids real waiting of seconds. It also overwrites the interval with 0, so the check in
        // the next round proves that the flow sets the pause anew after each failure.
        timer->start(0); // the pause has run out
        ASSERT_TRUE(until([&] { return transfers().size() == i + 2; }));
        EXPECT_EQ(transfers().last(), upload);
        pause *= 2;
    }
    // The doubling runs once more after the last retry: 1000, 2000, 4000, then 8000, so the pauses
    // used were the first three.
    EXPECT_EQ(pause, 8000) << "1, 2 and 4 s";

    // The fourth failure finds no retries left: the flow gives up, hides the strip and stops the
    // timer. Four transfers remain in total, the first try and three repeats.
    reply("UPLOAD_ERROR");
    EXPECT_EQ(toasts().last(), "\nNetwork Error... Please try again...\n");
    EXPECT_FALSE(host->stripShown());
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(chat->isPdfRunning());
    // The handler is off: a stray later reply sends nothing.
    reply("FILE_UPLOADED^5");
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(transfers().size(), 4);
}

TEST_F(ChatShareSendTest, AnUploadGoesOnAfterARepeat)
{
    putPdf("Trip.pdf");
    chat->sendPdf(pdfEntry("Trip", 64), { kBob });
    reply("UPLOAD_ERROR");
    // Skips the pause; the re-send happens once until() runs the event loop.
    retryTimer()->start(0);
    ASSERT_TRUE(until([&] { return transfers().size() == 2; }));
    // After a repeat the replies must still be handled as in a first try, both progress and the
    // step to the message.
    reply("TRANSFER_PROGRESS^30");
    EXPECT_EQ(strip().progressBar()->value(), 30);
    reply("FILE_UPLOADED^321");
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith("321^"));
}

TEST_F(ChatShareSendTest, NoConnectionOnTheUploadHidesTheStripAndStaysOpen)
{
    putPdf("Trip.pdf");
    chat->sendPdf(pdfEntry("Trip", 64), { kBob });
    // Kept to show that this answer adds no toast. During the upload a lost connection is neither
    // retried nor announced, while the same word after the message was sent does raise a notice.
    const QStringList before = toasts();
    reply("NO_INTERNET_CONNECTION");

    EXPECT_FALSE(host->stripShown());
    EXPECT_EQ(host->closes, 0);
    EXPECT_EQ(toasts(), before);
    EXPECT_FALSE(chat->isPdfRunning());
    reply("FILE_UPLOADED^5");
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(ChatShareSendTest, TheProgressCancelStopsTheUpload)
{
    putPdf("Trip.pdf");
    // Connects the strip's cancel to the real abort code. The hook is static and would leak into
    // other tests, so TearDown puts the old one back.
    NoteShareSend::installAbortHook();
    chat->sendPdf(pdfEntry("Trip", 64), { kBob });
    reply("TRANSFER_PROGRESS^10");

    strip().btnCancel2()->click();
    // The click raises the flag and sends the abort request; the toast and the closed dialog are
    // checked once the abort is confirmed by its reply.
    EXPECT_TRUE(model.isSharingCancelled);
    EXPECT_EQ(transfers().last(), kUploadAbort);

    reply("ABORT_SUCCESSFUL");
    EXPECT_EQ(toasts().last(), "Upload cancelled...");
    EXPECT_EQ(host->closes, 1);
    EXPECT_FALSE(chat->isPdfRunning());
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(ChatShareSendTest, AReleasedPdfFinishesWithoutTheDialog)
{
    putPdf("Trip.pdf");
    // With nothing running, release() refuses and the dialog stays the owner, so the flow is
    // destroyed along with it.
    EXPECT_FALSE(chat->release()) << "nothing under way";
    EXPECT_EQ(chat->parent(), host.get());

    chat->sendPdf(pdfEntry("Trip", 64), { kAnn, kBob });
    reply("TRANSFER_PROGRESS^20");
    // During an upload release() returns true and cuts the parent link. From here on nobody owns
    // the flow, and it must delete itself when done.
    EXPECT_TRUE(chat->release());
    EXPECT_EQ(chat->parent(), nullptr);
    host.reset(); // the dialog is gone
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(chat.isNull());

    // The strip was destroyed with the dialog, so progress and the later steps have to work
    // without touching any widget.
    reply("TRANSFER_PROGRESS^60");
    reply("FILE_UPLOADED^4455");
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith("4455^me@example.org^"));
    reply("PDF_SENT^11,12");
    EXPECT_EQ(toasts().last(), "\nPdf sent successfully...\n");

    // Waits for both ends of the job: the delayed rows are written and the flow has deleted
    // itself.
    ASSERT_TRUE(until([&] { return rows().size() == 2 && chat.isNull(); }));
    EXPECT_EQ(rows(),
        (QStringList { "11|Trip|ann@example.org|Ann Lee|4455|FILE|Trip.pdf|64",
            "12|Trip|bob@example.org|Bob Stone|4455|FILE|Trip.pdf|64" }));
}

TEST_F(ChatShareSendTest, AReleasedUploadThatFailsEndsQuietly)
{
    putPdf("Trip.pdf");
    chat->sendPdf(pdfEntry("Trip", 64), { kBob });
    EXPECT_TRUE(chat->release());
    host.reset();
    // Failure must end a released flow as well, otherwise it would stay in memory for good. The
    // toast still appears, as it does not need the dialog.
    reply("ABORT_SUCCESSFUL");
    EXPECT_EQ(toasts().last(), "Upload cancelled...");
    ASSERT_TRUE(until([&] { return chat.isNull(); }));
}

TEST_F(ChatShareSendTest, OnlyTheExportedFileInTheMediaFolderIsUploaded)
{
    putPdf("Trip.pdf");
    // A folder with a PDF name shows that existing is not enough; the entry has to be a regular
    // file.
    QDir().mkpath(QDir(MediaFolder::folder()).filePath("Folder.pdf"));
    // The first two names end in a file that does exist, so the name must be judged as a whole and
    // not by its last part. The last one contains '^', the field separator of the transfer text.
    const QStringList names { "../Trip.pdf", "sub/Trip.pdf", "Missing.pdf", "Folder.pdf", "",
        "Trip.pdf^x" };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QVariantMap entry = pdfEntry("Trip", 64);
        entry["FileName"] = name;
        chat->sendPdf(entry, { kBob });
        EXPECT_EQ(toasts().last(), "\nAn error occured... Please try again...\n");
        // The refusal comes before the bridge is called and before the strip is shown, so there is
        // nothing to undo and the flow is free for the next name.
        EXPECT_TRUE(transfers().isEmpty());
        EXPECT_FALSE(host->stripShown());
        EXPECT_FALSE(chat->isPdfRunning());
    }
}

} // namespace
