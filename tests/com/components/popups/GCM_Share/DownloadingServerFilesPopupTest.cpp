/*
 * Runs the download pop-up against a scripted native bridge and checks the requests it sends, the
 * toasts, the files it leaves and the broadcast that ends a successful run. A test opens the
 * pop-up by name, feeds it native replies through the bridge and compares the recorded calls after
 * each step. Depending on the opener's fields, the pop-up starts by asking for a thumbnail, for
 * the file itself or for the file's name on the server. The model and the event dispatchers are
 * singletons, so the fixtures set them up before a test and put them back afterwards. A second
 * fixture puts the same pop-up under the whole application to drive it with the back key.
 */
#include "com/components/popups/GCM_Share/DownloadingServerFilesPopup.h"

#include "com/TOVRA.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/ProgressBar.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "native/ScriptedNativeBridge.h"
#include "network/NetworkChangeNotice.h"
#include "storage/StorageLocations.h"
#include "support/AppDatabaseFixture.h"
#include "support/HomeStandIn.h"
#include "support/TempAppDir.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Popup_ = DownloadingServerFilesPopup;

// Serves both to create the pop-up and to recognise it on top of the model's stack. It reads
// "File" where the class name has "Files", so the two can't be derived from each other.
const QString kName = "DownloadingServerFilePopup";
// The toast texts are compared as whole strings, so line breaks, dots and spelling all count.
const QString kNoConnection = "\nOops.. Tovra finds no data connection. Please try again...\n";
const QString kFailed = "\nAn error occured... Please try again...\n";
const QString kCancelled = "Download cancelled...";

// The fields each kind of opener hands over.
QVariantMap chatMedia(const QString &mode, const QString &fileName, const QString &type = {})
{
    // 3500000 bytes is about 3.3 MB, which the status line is expected to show as "3 MB".
    return { { "ServerFileID", 31 }, { "ServerFileSize", 3500000 }, { "Action", "SHOW_CHAT_MEDIA" },
        { "Mode", mode }, { "FileName", fileName }, { "Type", type } };
}

QVariantMap noteItem(const QString &mode, const QString &fileName, const QString &type = {})
{
    // The ID 42 comes back three times in the name request, "GET_SERVER_FILE_NAME^42^42^42". 2047
    // is one byte short of 2 KB and so tells rounding down ("1 KB") from rounding to the nearest.
    return { { "ServerFileID", 42 }, { "ServerFileSize", 2047 },
        { "Action", "SHOW_ATTACHMENT_ITEM" }, { "Mode", mode }, { "FileName", fileName },
        { "Type", type } };
}

QString fileRequest(const QString &name)
{
    // The name fills the first two fields: "clip.mp4" gives
    // "clip.mp4^clip.mp4^TovraServerFiles^DOWNLOAD_SERVER_FILES".
    return name + "^" + name + "^TovraServerFiles^DOWNLOAD_SERVER_FILES";
}

QString cancelRequest(const QString &name)
{
    // Unlike a download request, a cancel carries the name once and the second word twice.
    return name + "^TovraServerFiles^TovraServerFiles^CANCEL_S3_DOWNLOAD";
}

class DownloadingServerFilesPopupTest : public testing::Test
{
protected:
    TempAppDir home;
    // Records the calls made to the native side and plays its answers back; clearCalls() starts a
    // new count between the cases of one test.
    ScriptedNativeBridge bridge;
    AppModel &model = AppModel::getInstance();
    std::unique_ptr<Stage> stage;
    // Only the owner under which the handlers are registered, so that TearDown can remove them by
    // this one key.
    QObject listener;
    QList<OptionDataClass> shown; // "Tovra_Event" broadcasts
    // Each entry is "type:SyncStatus:progressStatus", with both values read at the moment the
    // event arrives.
    QStringList appEvents;

    void SetUp() override
    {
        model.clearPopups();
        // Values no download would set, here and in the next line, so that a test can tell a
        // status the pop-up reset from one it never touched.
        model.SyncStatus = "left over";
        model.progressStatus = 55;
        makeStage("phone-high");
        model.renewGcmLib(); // on this test's native double
        // Must come before openPopup(), which finds the class only through its registered name.
        Popup_::registerWithUi();
        TovraEvent::getInstance().addEventListener(
            QString(TovraEvent::TOVRA_EVENT), &listener, [this](const TovraAbstractEvent &e) {
                // A broadcast with another kind of payload gives null here and is not recorded.
                // The payload is copied, so the list stays valid after the event is gone.
                if (const auto *data = e.dataAs<OptionDataClass>())
                    shown.append(*data);
            });
        model.addEventListener(QString(AppModelEvent::DOWNLOAD_PROGRESS_STATUS), &listener,
            [this](const AppModelEvent &e) {
                appEvents << e.type() + ":" + model.SyncStatus + ":"
                        + QString::number(model.progressStatus);
            });
        // QFile does not create missing folders, so put() would fail if these were not made first.
        QDir().mkpath(StorageLocations::externalMediaFolder());
        QDir().mkpath(StorageLocations::internalMediaFolder());
        QDir().mkpath(MediaFolder::thumbnailFolder());
    }

    void TearDown() override
    {
        // The stage goes first, then objects waiting in deleteLater() are destroyed at once, so
        // that none of them lives on into the next test's stage and model.
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TovraEvent::getInstance().removeEventListeners(&listener);
        model.removeEventListeners(&listener);
        model.clearPopups();
        model.deviceRes = ResolutionManager::HIGH;
        model.SyncStatus = QString();
        model.progressStatus = 0;
    }

    void makeStage(const char *profile)
    {
        // Assigning the new stage alone would build it before the old one is destroyed; the reset
        // makes sure two stages never exist together.
        stage.reset();
        const DeviceProfile p = DeviceProfile::byName(profile);
        ResolutionManager resolution(p);
        stage = std::make_unique<Stage>(p);
        PopupStackBinding::bind(*stage);
        stage->screens()->pushScreen([] { return new PlaceholderScreen("UserChatView"); });
        stage->show();
        // A failed ASSERT returns from this helper only; the test that called it carries on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    }

    // Opened as the openers do: by name, with their fields.
    QPointer<Popup_> openPopup(const QVariantMap &fields)
    {
        // The cast gives null for a class other than the real one, and the caller then gets a null
        // pointer to assert on. A QPointer is returned because the pop-up may close, and be
        // deleted, while the test still holds it.
        auto *popup = qobject_cast<Popup_ *>(UiRegistry::createPopup(kName, fields));
        EXPECT_NE(popup, nullptr) << "the real pop-up answers to its name";
        if (!popup)
            return nullptr;
        popup->open(stage->screens()->activeScreen(), true);
        return popup;
    }

    // Every request to the push context, as "Function: text".
    QStringList requests() const
    {
        QStringList out;
        // Other calls on the context are left out, so that tests can compare the complete list and
        // notice a request too many as well as one missing.
        for (const auto &call : bridge.callsTo("GCM"))
            if (call.function == "Register" || call.function == "FileTransfer")
                out << call.function + ": " + call.text();
        return out;
    }

    int transferShutdowns() const
    {
        // Looks at the calls of all contexts, not just "GCM"; a match adds one, anything else
        // zero.
        int n = 0;
        for (const auto &call : bridge.calls())
            n += call.function == "shutdownS3TransferManager";
        return n;
    }

    // A reply of the native side, on the wrapper's context.
    void reply(const QString &text) { bridge.notify("GCM", "FILE_TRANSFER", text); }

    static QString mediaPath(bool external, const QString &name)
    {
        return QDir(external ? StorageLocations::externalMediaFolder()
                             : StorageLocations::internalMediaFolder())
            .filePath(name);
    }

    // Creates the file or overwrites it. The default content is not empty because a zero-length
    // file counts as a failed download. The file is closed on return, so the bytes are on disk
    // before the next reply is sent.
    static void put(const QString &path, const QByteArray &bytes = "data")
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // What every ending leaves, however the pop-up went.
    void expectRemoved(const QPointer<Popup_> &popup)
    {
        // The pop-up may be closed but not yet deleted, or already gone; both count as removed.
        EXPECT_TRUE(popup.isNull() || !popup->isOpen());
        EXPECT_NE(model.topPopupName(), kName);
        EXPECT_GE(transferShutdowns(), 1);
        ASSERT_TRUE(model.gcmLib);
        // This holds only while nobody else listens for replies, so a test that adds its own
        // REGISTER handler can't use this helper.
        EXPECT_FALSE(model.gcmLib->hasEventListener(GCMEvent::REGISTER))
            << "no reply handling of the pop-up still waits";
    }
};

// --- the three chains -------------------------------------------------------

TEST_F(DownloadingServerFilesPopupTest, EachOpenerRunsItsChainToTheResult)
{
    // One turn of the conversation. An empty requestAfter means that the list of requests must
    // stay as it was.
    struct Step
    {
        QString reply;
        QString requestAfter; // the request the reply leads to, if any
    };
    struct Case
    {
        const char *name;
        QVariantMap fields;
        QString firstRequest;
        QList<Step> steps; // the file is stored before the last reply
        QString storedAs;
        OptionDataClass result;
    };
    auto result
        = [](const QString &action, const QString &mode, const QString &file, const QString &type) {
              OptionDataClass d;
              d.Action = action;
              d.Mode = mode;
              d.FileName = file;
              d.Type = type;
              return d;
          };
    // The broadcast is not a copy of the opener's fields: "SHOW_CHAT_MEDIA" turns into
    // "SHOW_ATTACHMENT_ITEM", and the type "DOWNLOAD_THUMB_ALSO" is dropped, while "Sample" is
    // passed on. A thumbnail's name is "th_", the base name and ".jpg", so "clip.mp4" asks for
    // "th_clip.jpg". In the last row the server's "stored_77.jpg" replaces "mine.jpg" both in the
    // file request and in the result.
    const QList<Case> cases {
        { "chat video without its thumbnail", chatMedia("VIDEO", "clip.mp4", "DOWNLOAD_THUMB_ALSO"),
            "FileTransfer: th_clip.jpg^th_clip.jpg^FN^THUMB_DOWNLOAD",
            { { "THUMB_DOWNLOAD", "FileTransfer: " + fileRequest("clip.mp4") },
                { "FILE_DOWNLOADED", "" } },
            "clip.mp4", result("SHOW_ATTACHMENT_ITEM", "VIDEO", "clip.mp4", "") },
        { "a failed thumbnail still fetches the file",
            chatMedia("PICTURE", "sea.jpg", "DOWNLOAD_THUMB_ALSO"),
            "FileTransfer: th_sea.jpg^th_sea.jpg^FN^THUMB_DOWNLOAD",
            { { "THUMB_DOWNLOAD_ERROR", "FileTransfer: " + fileRequest("sea.jpg") },
                { "FILE_DOWNLOADED", "" } },
            "sea.jpg", result("SHOW_ATTACHMENT_ITEM", "PICTURE", "sea.jpg", "") },
        { "chat voice: the file alone", chatMedia("VOICE", "talk.m4a"),
            "FileTransfer: " + fileRequest("talk.m4a"), { { "FILE_DOWNLOADED", "" } }, "talk.m4a",
            result("SHOW_ATTACHMENT_ITEM", "VOICE", "talk.m4a", "") },
        { "note item under the server's name", noteItem("PICTURE", "mine.jpg", "Sample"),
            "Register: GET_SERVER_FILE_NAME^42^42^42",
            { { "SERVER_FILE_NAME^stored_77.jpg", "FileTransfer: " + fileRequest("stored_77.jpg") },
                { "FILE_DOWNLOADED", "" } },
            "stored_77.jpg", result("SHOW_ATTACHMENT_ITEM", "PICTURE", "stored_77.jpg", "Sample") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bridge.clearCalls();
        shown.clear();
        QPointer<Popup_> popup = openPopup(c.fields);
        ASSERT_TRUE(popup);
        EXPECT_EQ(model.topPopupName(), kName);
        EXPECT_EQ(requests(), QStringList { c.firstRequest });
        QStringList expected { c.firstRequest };
        for (qsizetype i = 0; i < c.steps.size(); ++i) {
            // The success reply is believed only if the file lies in the media folder, so it has
            // to be there before that reply, and not earlier than needed.
            if (i == c.steps.size() - 1)
                put(mediaPath(true, c.storedAs));
            // Checked before each reply, so that a pop-up which ended too soon is reported with
            // the reply it missed.
            ASSERT_TRUE(popup && popup->isOpen()) << c.steps[i].reply.toStdString();
            reply(c.steps[i].reply);
            if (!c.steps[i].requestAfter.isEmpty())
                expected << c.steps[i].requestAfter;
            // The list grows over the steps. In the first case it holds two requests after the
            // thumbnail's reply and still two after the file's.
            EXPECT_EQ(requests(), expected);
        }
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].Action, c.result.Action);
        EXPECT_EQ(shown[0].Mode, c.result.Mode);
        EXPECT_EQ(shown[0].FileName, c.result.FileName);
        EXPECT_EQ(shown[0].Type, c.result.Type);
        expectRemoved(popup);
        EXPECT_TRUE(bridge.toasts().isEmpty());
        // Gets rid of the closed pop-up now, before the next case opens another on the same stage.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(DownloadingServerFilesPopupTest, TheThumbnailStepSetsTheSharedStatusThenTheFileStepTakesOver)
{
    QPointer<Popup_> popup = openPopup(chatMedia("VIDEO", "clip.mp4", "DOWNLOAD_THUMB_ALSO"));
    ASSERT_TRUE(popup);
    // Exactly one event, sent after both values were set: the text is already the new one and the
    // 55 from SetUp has become 0.
    EXPECT_EQ(appEvents, QStringList { "downloadProgressStatus:Downloading thumbnail..:0" });
    EXPECT_EQ(model.SyncStatus, "Downloading thumbnail..");
    EXPECT_EQ(popup->labStatus()->text(), "Downloading thumbnail..");
    EXPECT_EQ(popup->labProgress()->text(), "0% completed...");
    EXPECT_FALSE(popup->btnCancel()->picture()->pixmap().isNull());

    reply("TRANSFER_PROGRESS^60");
    EXPECT_EQ(popup->progressBar()->value(), 60);
    EXPECT_EQ(popup->labProgress()->text(), "60% completed...");
    reply("SOMETHING_ELSE");
    EXPECT_EQ(requests().size(), 1) << "a word of no step is ignored";
    // Moves on to the file step, which starts its own count: the bar falls from 60 back to 0 and
    // the status line changes to the file's size.
    reply("THUMB_DOWNLOAD");
    EXPECT_EQ(popup->labStatus()->text(), "Downloading file...  (3 MB)");
    EXPECT_EQ(popup->progressBar()->value(), 0);
    EXPECT_EQ(requests().size(), 2);
}

TEST_F(DownloadingServerFilesPopupTest, OpeningClearsTheSharedStatusAndShowsTheSizeOfTheFile)
{
    struct Case
    {
        qint64 size;
        QString status;
    };
    // The units change at different sides of their limits: 1024 is already "1 KB", but 1048576 is
    // still "1024 KB" and only one byte more makes "1 MB". Fractions are cut off, so 5767168,
    // which is 5.5 MB, shows as "5 MB". A size too large for 32 bits falls back to 0.
    const QList<Case> cases {
        { 0, "Downloading file...  (0 bytes)" }, { 700, "Downloading file...  (700 bytes)" },
        { 1023, "Downloading file...  (1023 bytes)" }, { 1024, "Downloading file...  (1 KB)" },
        { 2047, "Downloading file...  (1 KB)" }, { 1048576, "Downloading file...  (1024 KB)" },
        { 1048577, "Downloading file...  (1 MB)" }, { 3500000, "Downloading file...  (3 MB)" },
        { 5767168, "Downloading file...  (5 MB)" },
        { 5000000000LL, "Downloading file...  (0 bytes)" }, // beyond 32 bits
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        // Set again for each case, since the opening before it has emptied the status.
        model.SyncStatus = "left over";
        QVariantMap fields = chatMedia("FILE", "doc.pdf");
        fields["ServerFileSize"] = c.size;
        QPointer<Popup_> popup = openPopup(fields);
        ASSERT_TRUE(popup);
        EXPECT_TRUE(model.SyncStatus.value().isEmpty());
        EXPECT_EQ(popup->labStatus()->text(), c.status);
        EXPECT_EQ(popup->labProgress()->text(), "0% completed...");
        popup->close();
    }
    // The note chain shows the size while the name is awaited.
    QPointer<Popup_> popup = openPopup(noteItem("FILE", "doc.pdf"));
    // The note's 2047 bytes, cut down to whole kilobytes.
    EXPECT_EQ(popup->labStatus()->text(), "Downloading file...  (1 KB)");
}

TEST_F(DownloadingServerFilesPopupTest, ProgressIsShownFromOneToAHundred)
{
    QPointer<Popup_> popup = openPopup(chatMedia("FILE", "doc.pdf"));
    ASSERT_TRUE(popup);
    const struct
    {
        QString reply;
        double bar;
        QString line;
    } steps[] {
        { "TRANSFER_PROGRESS^0", 0, "0% completed..." },
        { "TRANSFER_PROGRESS^1", 1, "1% completed..." },
        { "TRANSFER_PROGRESS^45", 45, "45% completed..." },
        { "TRANSFER_PROGRESS^0", 45, "45% completed..." },
        { "TRANSFER_PROGRESS^100", 100, "100% completed..." },
    };
    // The order of the rows matters. The first 0 matches the starting state, while the 0 after 45
    // must leave 45 standing. Even 100 does not end the download: the pop-up stays open and
    // broadcasts nothing until a reply says the file is there.
    for (const auto &s : steps) {
        SCOPED_TRACE(s.reply.toStdString());
        reply(s.reply);
        ASSERT_TRUE(popup && popup->isOpen());
        EXPECT_EQ(popup->progressBar()->value(), s.bar);
        EXPECT_EQ(popup->labProgress()->text(), s.line);
    }
    EXPECT_TRUE(shown.isEmpty());
}

// --- failures ---------------------------------------------------------------

TEST_F(DownloadingServerFilesPopupTest, AFailedFileStepDeletesWhatItWroteAndShowsNothing)
{
    struct Case
    {
        QString reply;
        QString toast;
        QByteArray stored; // what lies in the media folder when the reply comes; null: nothing
    };
    const QList<Case> cases {
        { "NO_INTERNET_CONNECTION", kNoConnection, "part" },
        { "FILE_DOWNLOAD_ERROR", kFailed, "part" }, { "SERVICE_NOT_AVAILABLE", kFailed, "part" },
        { "NO_GOOGLE_PLAY_SERVICES", kFailed, "part" }, { "ABORT_SUCCESSFUL", kCancelled, "part" },
        { "FILE_DOWNLOADED", kFailed, QByteArray() }, // nothing was stored
        { "FILE_DOWNLOADED", kFailed, QByteArray("") }, // an empty file
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.reply + " " + (c.stored.isNull() ? "none" : c.stored)).toStdString());
        bridge.clearCalls();
        shown.clear();
        QPointer<Popup_> popup = openPopup(chatMedia("VIDEO", "clip.mp4"));
        ASSERT_TRUE(popup);
        // QByteArray() is null and leaves the folders as they are; QByteArray("") is empty but not
        // null, so a zero-length file is written.
        if (!c.stored.isNull()) {
            // Both folders get a file, because a failure has to clear the name from the one in use
            // and from the other.
            put(mediaPath(true, "clip.mp4"), c.stored);
            put(mediaPath(false, "clip.mp4"), c.stored);
        }
        reply(c.reply);
        EXPECT_EQ(bridge.toasts(), QStringList { c.toast });
        EXPECT_FALSE(QFile::exists(mediaPath(true, "clip.mp4")));
        EXPECT_FALSE(QFile::exists(mediaPath(false, "clip.mp4")));
        EXPECT_TRUE(shown.isEmpty());
        expectRemoved(popup);
        // The success word comes after the pop-up has ended; had a handler been left behind, it
        // could still act on it.
        reply("FILE_DOWNLOADED");
        EXPECT_TRUE(shown.isEmpty()) << "a late reply reaches nobody";
    }
}

TEST_F(DownloadingServerFilesPopupTest, TheNameStepEndsOnAnythingButAUsableName)
{
    struct Case
    {
        QString reply;
        QString toast;
    };
    // The first five replies are plain refusals. The other five claim success but carry no usable
    // name: the field is missing, empty, a path with a folder in it, or the parent folder itself.
    const QList<Case> cases {
        { "NO_INTERNET_CONNECTION", kNoConnection },
        { "SERVER_FILE_NAME_ERROR", kFailed },
        { "SERVICE_NOT_AVAILABLE", kFailed },
        { "NO_GOOGLE_PLAY_SERVICES", kFailed },
        { "ABORT_SUCCESSFUL", kCancelled },
        { "SERVER_FILE_NAME", kFailed },
        { "SERVER_FILE_NAME^", kFailed },
        { "SERVER_FILE_NAME^../escape.jpg", kFailed },
        { "SERVER_FILE_NAME^sub/pic.jpg", kFailed },
        { "SERVER_FILE_NAME^..", kFailed },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        bridge.clearCalls();
        shown.clear();
        QPointer<Popup_> popup = openPopup(noteItem("PICTURE", "mine.jpg"));
        ASSERT_TRUE(popup);
        // Progress belongs to a transfer, so in this step it must neither end the pop-up nor be
        // taken for an answer.
        reply("TRANSFER_PROGRESS^30");
        ASSERT_TRUE(popup->isOpen()) << "a transfer's progress is no name";
        reply(c.reply);
        EXPECT_EQ(bridge.toasts(), QStringList { c.toast });
        EXPECT_EQ(requests(), QStringList { "Register: GET_SERVER_FILE_NAME^42^42^42" })
            << "no transfer begins";
        EXPECT_TRUE(shown.isEmpty());
        expectRemoved(popup);
    }
}

TEST_F(DownloadingServerFilesPopupTest, NoConnectionOrACancelInTheThumbnailStepEndsTheDownload)
{
    // These two end the whole download, unlike "THUMB_DOWNLOAD_ERROR", after which the file is
    // still fetched.
    const struct
    {
        QString reply;
        QString toast;
    } cases[] { { "NO_INTERNET_CONNECTION", kNoConnection }, { "ABORT_SUCCESSFUL", kCancelled } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        bridge.clearCalls();
        QPointer<Popup_> popup = openPopup(chatMedia("VIDEO", "clip.mp4", "DOWNLOAD_THUMB_ALSO"));
        ASSERT_TRUE(popup);
        // The file itself, not the thumbnail: it is deleted although its own transfer was never
        // requested.
        put(mediaPath(true, "clip.mp4"));
        reply(c.reply);
        EXPECT_EQ(bridge.toasts(), QStringList { c.toast });
        EXPECT_EQ(requests().size(), 1) << "no file request follows";
        EXPECT_FALSE(QFile::exists(mediaPath(true, "clip.mp4")));
        expectRemoved(popup);
    }
}

TEST_F(DownloadingServerFilesPopupTest, ACallersNameThatIsNoPlainBaseNameIsNeverRequested)
{
    // Besides empty names and paths with either kind of slash, "^" is refused: it separates the
    // fields of a request, so "a^clip.mp4" would be read as two of them.
    for (const QString &name : { QString(), QString("../clip.mp4"), QString("a/clip.mp4"),
             QString("a\\clip.mp4"), QString(".."), QString("a^clip.mp4") }) {
        // One set of fields for each of the three chains. The note chain refuses the name too,
        // though it would go on to use the server's.
        for (const QVariantMap &fields : { chatMedia("VIDEO", name, "DOWNLOAD_THUMB_ALSO"),
                 chatMedia("VIDEO", name), noteItem("VIDEO", name) }) {
            SCOPED_TRACE((name + " " + fields["Action"].toString()).toStdString());
            bridge.clearCalls();
            // The pop-up ends while it is being opened, so the pointer is not asserted and may
            // already be null.
            QPointer<Popup_> popup = openPopup(fields);
            EXPECT_EQ(bridge.toasts(), QStringList { kFailed });
            EXPECT_TRUE(requests().isEmpty());
            expectRemoved(popup);
        }
    }
}

// --- cancel and closing -----------------------------------------------------

TEST_F(DownloadingServerFilesPopupTest, CancelActsOnceAndDeletesPartialFilesInBothFolders)
{
    QPointer<Popup_> popup = openPopup(chatMedia("VIDEO", "clip.mp4"));
    ASSERT_TRUE(popup);
    put(mediaPath(true, "clip.mp4"));
    put(mediaPath(false, "clip.mp4"));
    // A neighbour that must survive, which shows that deletion goes by the exact name.
    put(mediaPath(true, "other.mp4"));
    QTest::mouseClick(popup->btnCancel(), Qt::LeftButton);
    EXPECT_FALSE(popup->btnCancel()->isEnabled());
    popup->btnCancel()->click(); // a second tap, as if the control were still live
    // One download and one cancel, so the second tap added nothing. The outer parentheses keep the
    // commas of the braced list from splitting the macro's arguments.
    EXPECT_EQ(requests(),
        (QStringList { "FileTransfer: " + fileRequest("clip.mp4"),
            "FileTransfer: " + cancelRequest("clip.mp4") }));
    EXPECT_TRUE(popup->isOpen()) << "the cancel waits for its answer";

    reply("ABORT_SUCCESSFUL");
    EXPECT_EQ(bridge.toasts(), QStringList { kCancelled });
    EXPECT_FALSE(QFile::exists(mediaPath(true, "clip.mp4")));
    EXPECT_FALSE(QFile::exists(mediaPath(false, "clip.mp4")));
    EXPECT_TRUE(QFile::exists(mediaPath(true, "other.mp4")));
    EXPECT_TRUE(shown.isEmpty());
    expectRemoved(popup);
}

TEST_F(DownloadingServerFilesPopupTest, ACancelWithNoPartialFileClosesRightAfterTheToast)
{
    // The cancel names the file whatever step is running: "sea.jpg" and not "th_sea.jpg" during
    // the thumbnail, and the caller's "mine.pdf" while the server's name is still unknown.
    const struct
    {
        const char *name;
        QVariantMap fields;
        QString cancel;
    } cases[] {
        { "file step", chatMedia("FILE", "doc.pdf"), cancelRequest("doc.pdf") },
        { "thumbnail step", chatMedia("PICTURE", "sea.jpg", "DOWNLOAD_THUMB_ALSO"),
            cancelRequest("sea.jpg") },
        { "name step", noteItem("FILE", "mine.pdf"), cancelRequest("mine.pdf") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bridge.clearCalls();
        QPointer<Popup_> popup = openPopup(c.fields);
        ASSERT_TRUE(popup);
        QTest::mouseClick(popup->btnCancel(), Qt::LeftButton);
        EXPECT_EQ(requests().last(), "FileTransfer: " + c.cancel);
        reply("ABORT_SUCCESSFUL");
        EXPECT_EQ(bridge.toasts(), QStringList { kCancelled });
        // The two are the step's own first request and the cancel.
        EXPECT_EQ(requests().size(), 2) << "nothing is fetched after the cancel";
        expectRemoved(popup);
    }
}

TEST_F(DownloadingServerFilesPopupTest, DeletionLeavesAFolderOfTheFilesName)
{
    QPointer<Popup_> popup = openPopup(chatMedia("FILE", "doc.pdf"));
    ASSERT_TRUE(popup);
    // A folder takes the file's name in the media folder in use, while the other folder gets a
    // real file of that name. The success reply must then count as a failure, and the clean-up may
    // remove the file but not the folder or what is in it.
    ASSERT_TRUE(QDir().mkpath(mediaPath(true, "doc.pdf")));
    put(QDir(mediaPath(true, "doc.pdf")).filePath("inside.txt"));
    put(mediaPath(false, "doc.pdf"));
    reply("FILE_DOWNLOADED");
    EXPECT_EQ(bridge.toasts(), QStringList { kFailed })
        << "a folder is no stored file, nor is a file beside the media folder in use";
    EXPECT_TRUE(QFileInfo(mediaPath(true, "doc.pdf")).isDir());
    EXPECT_TRUE(QFile::exists(QDir(mediaPath(true, "doc.pdf")).filePath("inside.txt")));
    EXPECT_FALSE(QFile::exists(mediaPath(false, "doc.pdf")));
    EXPECT_TRUE(shown.isEmpty());
    expectRemoved(popup);
}

TEST_F(DownloadingServerFilesPopupTest, ClosingMidFileCancelsTheTransferAndDeletesThePartialFile)
{
    QPointer<Popup_> popup = openPopup(chatMedia("VIDEO", "clip.mp4"));
    ASSERT_TRUE(popup);
    reply("TRANSFER_PROGRESS^40");
    put(mediaPath(true, "clip.mp4"), "half");
    popup->close(); // what the back key does to the top pop-up
    EXPECT_EQ(requests().last(), "FileTransfer: " + cancelRequest("clip.mp4"));
    // Gone as soon as close() returns; unlike the cancel button, closing does not wait for the
    // native side's answer.
    EXPECT_FALSE(QFile::exists(mediaPath(true, "clip.mp4")));
    expectRemoved(popup);
    // The answer to that cancel finds no handler any more, so no toast appears.
    reply("ABORT_SUCCESSFUL");
    EXPECT_TRUE(bridge.toasts().isEmpty());
    EXPECT_TRUE(shown.isEmpty());

    // Closed while the name is awaited, nothing is cancelled or deleted.
    bridge.clearCalls();
    // No transfer has begun in the name step, so a file of this name is not the pop-up's own and
    // must stay. The cancel button differs here: pressed in the same step, it does send a cancel.
    put(mediaPath(true, "mine.jpg"));
    popup = openPopup(noteItem("PICTURE", "mine.jpg"));
    popup->close();
    EXPECT_EQ(requests(), QStringList { "Register: GET_SERVER_FILE_NAME^42^42^42" });
    EXPECT_TRUE(QFile::exists(mediaPath(true, "mine.jpg")));
    expectRemoved(popup);
}

TEST_F(DownloadingServerFilesPopupTest, AnotherRequestersWaitKeepsTheWrapperButTheRequestGoesOut)
{
    QObject other;
    QStringList otherHeard;
    // Registered before the pop-up opens, which is what makes the other requester the one waiting.
    // Replies arrive as REGISTER events with their text in data.
    model.gcmLib->addEventListener(
        GCMEvent::REGISTER, &other, [&](const GCMEvent &e) { otherHeard << e.data; });
    QPointer<Popup_> popup = openPopup(chatMedia("FILE", "doc.pdf"));
    ASSERT_TRUE(popup);
    EXPECT_EQ(requests(), QStringList { "FileTransfer: " + fileRequest("doc.pdf") });
    // With the file in place the reply would complete the download if the pop-up heard it; that it
    // stays open shows that only the other requester did.
    put(mediaPath(true, "doc.pdf"));
    reply("FILE_DOWNLOADED");
    EXPECT_EQ(otherHeard, QStringList { "FILE_DOWNLOADED" });
    EXPECT_TRUE(popup->isOpen());
    EXPECT_TRUE(shown.isEmpty());
    popup->close();
    EXPECT_TRUE(model.gcmLib->hasEventListener(GCMEvent::REGISTER))
        << "the other requester's handler stays";
}

// --- looks ------------------------------------------------------------------

TEST_F(DownloadingServerFilesPopupTest, SizesFollowTheDensityClass)
{
    struct Case
    {
        const char *profile;
        QSize bar;
        int bi;
        int font;
        QSize frame;
        QRect inner;
        int cancel;
    };
    // Taken from the skin so that the rows for the smaller classes follow it; the largest class
    // has a height of its own, 10.
    const int laidOutBar = ProgressBarSkin::SIZE.height();
    // On "LOW" the cancel button is a finger's target, not the busy mark's side.
    const QList<Case> cases {
        { "phone-low", { 220, laidOutBar }, 36, 16, { 420, 90 }, { 4, 4, 412, 82 },
            ReadableSize::LOW_TARGET_PX },
        { "phone-high", { 270, laidOutBar }, 48, 23, { 460, 90 }, { 4, 4, 452, 82 }, 48 },
        { "phone-very-very-high", { 360, 10 }, 62, 34, { 650, 180 }, { 8, 8, 634, 164 }, 62 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.profile);
        makeStage(c.profile);
        QPointer<Popup_> popup = openPopup(chatMedia("FILE", "doc.pdf"));
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->progressBar()->size(), c.bar);
        EXPECT_EQ(popup->bi()->width(), c.bi);
        EXPECT_EQ(popup->labStatus()->font().pixelSize(), c.font);
        EXPECT_EQ(popup->labProgress()->font().pixelSize(), c.font);
        EXPECT_EQ(popup->frame()->size(), c.frame);
        EXPECT_EQ(popup->innerPanel()->geometry(), c.inner);
        EXPECT_EQ(popup->btnCancel()->size(), QSize(c.cancel, c.cancel));
        EXPECT_TRUE(popup->innerPanel()->rect().contains(popup->btnCancel()->geometry()));
        // Centred on the screen.
        const QRect onStage(popup->frame()->mapTo(stage.get(), QPoint(0, 0)), c.frame);
        // One pixel of play, because the centre of a rectangle is rounded to whole pixels. Only
        // the horizontal position is checked.
        EXPECT_LE(qAbs(onStage.center().x() - stage->rect().center().x()), 1);
        popup->close();
    }
    // These classes have no row above, or need values the opened pop-up does not show, so the size
    // table is asked directly.
    const Popup_::Sizes veryHigh = Popup_::sizesFor("VERY_HIGH");
    EXPECT_EQ(veryHigh.bar, QSize(300, 7));
    EXPECT_EQ(veryHigh.gap, 25);
    EXPECT_EQ(veryHigh.inner, QRect(6, 6, 508, 98));
    EXPECT_EQ(Popup_::sizesFor("VERY_VERY_HIGH").cancelRight, 30);
    EXPECT_EQ(Popup_::sizesFor("MEDIUM").gap, 15);
}

// The application's back key over the pop-up, as TOVRA registers it.
class DownloadingServerFilesBackKeyTest : public AppDatabaseFixture
{
protected:
    void SetUp() override
    {
        // The base class goes first, as it supplies the bridge and the database that the rest of
        // the set-up builds on.
        AppDatabaseFixture::SetUp();
        model.clearPopups();
        PopupStackBinding::bind(stage);
        // An empty interface list and a manual notice take the place of the host's network, so its
        // state can't influence the test.
        app = std::make_unique<TOVRA>(
            stage, TOVRA::Parts { [] { return QList<NetworkManager::Interface> {}; }, &notice });
        // Has to be registered before "Homescreen" is asked for by name below.
        HomeStandIn::registerWithUi();
        app->addedToStage();
        stage.screens()->pushScreen(UiRegistry::screen(QStringLiteral("Homescreen")));
        model.renewGcmLib();
        QDir().mkpath(StorageLocations::externalMediaFolder());
    }

    void TearDown() override
    {
        // The application is released while the stage, the notice and the base fixture it was set
        // up on are still there.
        app.reset();
        model.clearPopups();
        AppDatabaseFixture::TearDown();
    }

    AppModel &model = AppModel::getInstance();
    Stage stage { DeviceProfile::byName("phone-low") };
    NetworkChangeNotice notice { NetworkChangeNotice::Source::Manual };
    // Declared last and so destroyed first, because it is given the stage and a pointer to the
    // notice.
    std::unique_ptr<TOVRA> app;
};

TEST_F(DownloadingServerFilesBackKeyTest, TheBackKeyMidFileCancelsAndDeletesThePartialFile)
{
    QPointer<Popup> popup = UiRegistry::createPopup(kName, chatMedia("VIDEO", "clip.mp4"));
    ASSERT_NE(qobject_cast<Popup_ *>(popup.data()), nullptr)
        << "the real pop-up answers to its name";
    popup->open(stage.screens()->activeScreen(), true);
    ASSERT_EQ(model.topPopupName(), kName);
    bridge.notify("GCM", "FILE_TRANSFER", "TRANSFER_PROGRESS^40");
    const QString partial = QDir(StorageLocations::externalMediaFolder()).filePath("clip.mp4");
    QFile f(partial);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("half");
    // Closed by hand, since f lives until the end of the test: the bytes are written and the
    // handle released before the pop-up deletes the file.
    f.close();

    // Sent to the stage and not to the pop-up, so the key takes the application's own route to the
    // top pop-up instead of a direct close().
    stage.pressKey(Qt::Key_Back);
    // Runs a pending deletion now, which is why the next check accepts a null pointer as well as a
    // closed pop-up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull() || !popup->isOpen());
    EXPECT_NE(model.topPopupName(), kName);
    QStringList transfers;
    for (const auto &call : bridge.callsTo("GCM"))
        if (call.function == "FileTransfer")
            transfers << call.text();
    // One download followed by one cancel, in that order and with nothing else transferred.
    EXPECT_EQ(transfers, (QStringList { fileRequest("clip.mp4"), cancelRequest("clip.mp4") }));
    EXPECT_FALSE(QFile::exists(partial));
}

} // namespace
