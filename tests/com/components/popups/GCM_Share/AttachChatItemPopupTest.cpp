/*
 * Drives the attach pop-up as a user would, with real mouse clicks, while the test plays the
 * native side by handing it reply texts. A test opens the pop-up from a field map, presses Send,
 * feeds replies in the order the server would give them, and compares the recorded requests, the
 * toasts and the database rows. Sending runs thumbnail, then file, then message, and the row is
 * written only once the message is accepted. The process-wide AppModel holds the identity and
 * connection flags, so the fixtures set it up and clear it around each test. A second, smaller
 * fixture runs the whole application to check its back key.
 */
#include "com/components/popups/GCM_Share/AttachChatItemPopup.h"

#include "com/TOVRA.h"
#include "com/components/controls/ButtonBar.h"
#include "com/components/controls/ProgressBar.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/GroupDAO.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "native/AlertRowWriter.h"
#include "network/NetworkChangeNotice.h"
#include "storage/StorageLocations.h"
#include "support/AppDatabaseFixture.h"
#include "support/HomeStandIn.h"
#include "support/SocialDbFixture.h"
#include "ui/ScreenStack.h"
#include "ui/SoftKeyboardEvent.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Popup_ = AttachChatItemPopup;

const QString kName = "AttachChatItemPopup";
// Compared whole, so the line breaks at both ends and the two dots count. Used-up upload repeats,
// an unusable file id and a refused message are all expected to show this same text.
const QString kNetworkError
    = "\nTovra lost the connectivity due to network error..Please try again\n";
const QString kMe = "me@x.org";
// 6186598 / 1048576 is 5.9, yet the texts expect "5 MB": the value shows that sizes are cut down,
// not rounded. It also fits an int, which the row checks read back.
const qint32 kFiveMB = 6186598; // 5.9 MB

// Builds the field map an opener hands over. Without a groupID the chat is with Bo; with one, the
// name becomes Walkers and friendEmailID carries the group's id instead of an address.
QVariantMap opening(const QString &kind, const QString &fileName, qint64 size = kFiveMB,
    const QString &title = {}, const QString &groupID = {})
{
    return { { "fileName", fileName }, { "fileType", kind }, { "fileSize", size },
        { "fileTitle", title }, { "friendName", groupID.isEmpty() ? "Bo" : "Walkers" },
        { "friendEmailID", groupID.isEmpty() ? "bo@x.org" : groupID }, { "groupID", groupID } };
}

QString upload(const QString &name, const QString &action)
{
    return "FileTransfer: " + name + "^" + name + "^" + kMe + "^" + action;
}

// Gives each test a connected, registered user, a shown stage with a chat screen on it, and the
// media folders. The helpers split the work: press() and reply() drive the pop-up, requests() and
// historyRows() read what came out, and expectReady() and expectGone() check the two states it can
// end in.
class AttachChatItemPopupTest : public SocialDbFixture
{
protected:
    // One instance for the whole process: whatever a test changes here outlives it unless it is
    // put back.
    AppModel &model = AppModel::getInstance();
    std::unique_ptr<Stage> stage;

    void SetUp() override
    {
        SocialDbFixture::SetUp();
        model.clearPopups();
        model.gcmRegisteredEmailID = kMe;
        // The caret is on purpose. It separates the fields of a request, so in a message the name
        // must go out with U+02C6 in its place, while the database keeps the name as typed.
        model.gcmRegisteredUsername = "Meg^s";
        model.gcmRegisteredUserID = "5";
        model.gcmRegistrationID = "REG9";
        model.bWIFIConnected = true;
        model.bNetConnected = true;
        const DeviceProfile p = DeviceProfile::byName("phone-high");
        ResolutionManager resolution(p);
        stage = std::make_unique<Stage>(p);
        PopupStackBinding::bind(*stage);
        // openPopup() opens over the active screen, so one has to be on the stack before any test
        // body runs.
        stage->screens()->pushScreen([] { return new PlaceholderScreen("UserChatView"); });
        stage->show();
        // isVisible() is true in Qt only when all the parents are shown too, so the checks on the
        // working strip need a shown window. A failed ASSERT here makes gtest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
        model.renewGcmLib();
        Popup_::registerWithUi();
        // QImage::save() does not create folders, so putPicture() would fail without these three.
        QDir().mkpath(StorageLocations::externalMediaFolder());
        QDir().mkpath(StorageLocations::internalMediaFolder());
        QDir().mkpath(MediaFolder::thumbnailFolder());
    }

    void TearDown() override
    {
        // The stage goes first, while the model still holds its values and the database fixture is
        // still up.
        stage.reset();
        // Objects given to deleteLater() wait for an event loop that a test never returns to.
        // Sending the DeferredDelete events by hand destroys them now, before the next test or the
        // next case of a loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        model.clearPopups();
        model.gcmRegisteredEmailID.clear();
        model.gcmRegisteredUsername.clear();
        model.gcmRegisteredUserID.clear();
        model.gcmRegistrationID.clear();
        model.bWIFIConnected = false;
        model.bNetConnected = false;
        SocialDbFixture::TearDown();
    }

    // Returns a QPointer because closing may destroy the pop-up, and the pointer then turns null
    // instead of dangling. It also returns null when the registry yields another type, so callers
    // assert on it first. EXPECT is used since ASSERT cannot stand in a function that returns a
    // value.
    QPointer<Popup_> openPopup(const QVariantMap &fields)
    {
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
        // Keeps the order of the calls and drops the other functions of the context, so a test can
        // compare the whole list and notice an extra request as well as a missing one.
        QStringList out;
        for (const auto &call : bridge.callsTo("GCM"))
            if (call.function == "FileTransfer" || call.function == "SendMessage"
                || call.function == "GroupMessage")
                out << call.function + ": " + call.text();
        return out;
    }

    // Plays the native side's answer. Callers check the outcome on the very next line, so the
    // pop-up has to have reacted by the time this returns.
    void reply(const QString &text) { bridge.notify("GCM", "FILE_TRANSFER", text); }

    // Button 0 sends and button 1 cancels.
    static void press(Popup_ *popup, int button)
    {
        QTest::mouseClick(popup->btnBar()->buttons().at(button), Qt::LeftButton);
    }

    static QString mediaPath(bool external, const QString &name)
    {
        return QDir(external ? StorageLocations::externalMediaFolder()
                             : StorageLocations::internalMediaFolder())
            .filePath(name);
    }
    // Takes the thumbnail's full name, which is "th_" plus the base name plus ".jpg": sea.jpg has
    // th_sea.jpg, and clip.mp4 has th_clip.jpg.
    static QString thumbPath(const QString &name)
    {
        return QDir(MediaFolder::thumbnailFolder()).filePath(name);
    }

    // The format is named outright, so the extension does not matter and the cancel test can
    // create a "memo.amr" with it. A failed ASSERT leaves only this helper; the calling test goes
    // on.
    static void putPicture(const QString &path, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(path, "JPG")) << path.toStdString();
    }

    int historyRows() { return alertScalar("SELECT COUNT(*) FROM ShareHistory").toInt(); }

    // Sees any REGISTER listener on the shared library object, not just the pop-up's, so a false
    // result means that nothing at all is left waiting.
    bool waitsForReply() const { return model.gcmLib->hasEventListener(GCMEvent::REGISTER); }

    // Ready again: what the user sees, and nothing left listening.
    void expectReady(Popup_ *popup)
    {
        ASSERT_TRUE(popup);
        EXPECT_TRUE(popup->isOpen());
        EXPECT_TRUE(popup->btnBar()->isEnabled());
        EXPECT_TRUE(popup->txtComment()->isEnabled());
        EXPECT_FALSE(popup->workingLabel()->isVisible());
        EXPECT_FALSE(waitsForReply());
    }

    // Takes the QPointer itself, not a raw pointer, so that both outcomes pass: destroyed already,
    // or closed and awaiting deletion.
    void expectGone(const QPointer<Popup_> &popup)
    {
        EXPECT_TRUE(popup.isNull() || !popup->isOpen());
        EXPECT_NE(model.topPopupName(), kName);
        EXPECT_FALSE(waitsForReply());
    }
};

// --- opening ----------------------------------------------------------------

TEST_F(AttachChatItemPopupTest, HeadingsCarryTheKindAndTheSizeText)
{
    struct Case
    {
        const char *kind;
        qint64 size;
        const char *heading;
    };
    // The sizes sit on the edges of the units. 1023 is still bytes and 1024 is 1 KB, but 1048576
    // stays "1024 KB" because megabytes start one byte above it. 2047 / 1024 is cut down to 1.
    const Case cases[] {
        { "FILE", 500, "Send file via chat ( 500 bytes )" },
        { "FILE", 1023, "Send file via chat ( 1023 bytes )" },
        { "FILE", 1024, "Send file via chat ( 1 KB )" },
        { "FILE", 1048576, "Send file via chat ( 1024 KB )" },
        { "FILE", 1048577, "Send file via chat ( 1 MB )" },
        { "PICTURE", kFiveMB, "Send picture ( 5 MB )" },
        { "VIDEO", 2047, "Send video ( 1 KB )" },
        { "VOICE", 0, "Send audio via chat ( 0 bytes )" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.heading);
        QPointer<Popup_> popup = openPopup(opening(c.kind, "item.bin", c.size, "Memo.amr"));
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->labHead()->text(), c.heading);
        EXPECT_EQ(model.topPopupName(), kName);
        popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AttachChatItemPopupTest, EachKindShowsItsOwnParts)
{
    // Only sea.jpg and the thumbnail of clip.mp4 exist, so nothumb.mp4 has nothing to preview, yet
    // must still show its play mark.
    putPicture(mediaPath(true, "sea.jpg"), { 80, 40 });
    putPicture(thumbPath("th_clip.jpg"), { 30, 30 });
    struct Case
    {
        const char *kind;
        const char *fileName;
        bool preview, play, comment, card;
        const char *cardText;
    };
    // The size is 1500 for every case, and 1500 / 1024 is cut to 1, hence "1 KB" under the title
    // on the card. Pictures and videos take a comment; voice and files show the card instead.
    const Case cases[] {
        { "PICTURE", "sea.jpg", true, false, true, false, "" },
        { "VIDEO", "clip.mp4", true, true, true, false, "" },
        { "VIDEO", "nothumb.mp4", false, true, true, false, "" },
        { "VOICE", "memo.amr", false, false, false, true, "Memo\n1 KB" },
        { "FILE", "notes.pdf", false, false, false, true, "Memo\n1 KB" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName);
        QPointer<Popup_> popup = openPopup(opening(c.kind, c.fileName, 1500, "Memo"));
        ASSERT_TRUE(popup);
        EXPECT_EQ(!popup->imgPreview()->pixmap().isNull(), c.preview);
        // isVisibleTo() asks whether the part would show if the pop-up did, so the answer depends
        // on the part's own state and not on the window's.
        EXPECT_EQ(popup->imgPlay()->isVisibleTo(popup), c.play);
        EXPECT_EQ(popup->txtComment()->isVisibleTo(popup), c.comment);
        EXPECT_EQ(popup->cardRow()->isVisibleTo(popup), c.card);
        if (c.card) {
            EXPECT_EQ(popup->labCard()->text(), c.cardText);
            EXPECT_FALSE(popup->imgCard()->pixmap().isNull());
        }
        EXPECT_FALSE(popup->workingLabel()->isVisible());
        EXPECT_FALSE(popup->imgIcon()->pixmap().isNull());
        EXPECT_LE(popup->width(), stage->width() * 95 / 100);
        EXPECT_LE(popup->height(), stage->height() * 75 / 100);
        popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AttachChatItemPopupTest, PicturePreviewPrefersTheMediaFolderThenTheThumbnail)
{
    // Shapes tell the files apart: the preview keeps its file's aspect.
    struct Case
    {
        const char *name;
        bool external, internal, thumbnail;
        double aspect; // 0: no preview
    };
    // Each case drops the file that won before, so the next place in the order has to supply the
    // preview: 200 x 100 gives 2.0, 100 x 200 gives 0.5, and the 90 x 90 thumbnail gives 1.0.
    const Case cases[] {
        { "external first", true, true, true, 2.0 },
        { "internal next", false, true, true, 1.0 / 2.0 },
        { "thumbnail last", false, false, true, 1.0 },
        { "nothing", false, false, false, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Files from the previous case would otherwise still win. Removing one that is not there
        // merely returns false.
        QFile::remove(mediaPath(true, "sea.jpg"));
        QFile::remove(mediaPath(false, "sea.jpg"));
        QFile::remove(thumbPath("th_sea.jpg"));
        if (c.external)
            putPicture(mediaPath(true, "sea.jpg"), { 200, 100 });
        if (c.internal)
            putPicture(mediaPath(false, "sea.jpg"), { 100, 200 });
        if (c.thumbnail)
            putPicture(thumbPath("th_sea.jpg"), { 90, 90 });
        // The opener may hand the row's thumbnail name.
        QPointer<Popup_> popup = openPopup(opening("PICTURE", "th_sea.jpg"));
        ASSERT_TRUE(popup);
        // The prefix is taken off on opening, so the media folders are searched for the real name
        // and the thumbnail folder for th_sea.jpg, not th_th_sea.jpg.
        EXPECT_EQ(popup->fileName, "sea.jpg");
        const QPixmap shown = popup->imgPreview()->pixmap();
        if (c.aspect == 0) {
            EXPECT_TRUE(shown.isNull());
        } else {
            ASSERT_FALSE(shown.isNull());
            // The scaled preview has whole pixels, so its ratio can be slightly off the file's;
            // 0.05 still keeps 2.0, 1.0 and 0.5 well apart.
            EXPECT_NEAR(double(shown.width()) / shown.height(), c.aspect, 0.05);
        }
        popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AttachChatItemPopupTest, ItsWidthFollowsTheDeviceAndTheTurnsOfTheScreen)
{
    struct Case
    {
        const char *profile;
        int portrait, landscape; // percent of the stage's width
    };
    const Case cases[] { { "phone-high", 95, 80 }, { "tablet-medium", 75, 65 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.profile);
        // The fixture's phone stage is dropped and rebuilt for the profile of the case, with the
        // same steps as in SetUp().
        stage.reset();
        const DeviceProfile p = DeviceProfile::byName(c.profile);
        ResolutionManager resolution(p);
        model.deviceType = resolution.getDeviceType();
        stage = std::make_unique<Stage>(p);
        PopupStackBinding::bind(*stage);
        stage->screens()->pushScreen([] { return new PlaceholderScreen("UserChatView"); });
        stage->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
        QPointer<Popup_> popup = openPopup(opening("FILE", "report.pdf", 100, "report.pdf"));
        ASSERT_TRUE(popup);
        // The second turn to vertical shows that the portrait size comes back and that nothing of
        // the landscape layout sticks.
        for (const auto orientation : { Qt::Vertical, Qt::Horizontal, Qt::Vertical }) {
            stage->setOrientation(orientation);
            QCoreApplication::processEvents();
            const bool landscape = orientation == Qt::Horizontal;
            const QSize screen = popup->parentWidget()->size();
            // The same whole-number arithmetic on both sides allows an exact comparison: on a
            // phone screen 1000 wide, portrait gives 950 and landscape 800.
            EXPECT_EQ(popup->width(), screen.width() * (landscape ? c.landscape : c.portrait) / 100)
                << landscape;
            EXPECT_LE(popup->height(), screen.height() * (landscape ? 90 : 75) / 100);
            // QRect::center() works from the last pixel inside: a width of 100 starting at 0 has
            // its center at 49, while half the width is 50. One pixel of difference is therefore
            // still centered.
            EXPECT_LE(qAbs(popup->geometry().center().x() - screen.width() / 2), 1);
            EXPECT_LE(qAbs(popup->geometry().center().y() - screen.height() / 2), 1);
            EXPECT_LE(popup->labCard()->width(), popup->width() * 77 / 100);
        }
        popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // TearDown() does not reset this field, so it is cleared here for the tests that follow.
    model.deviceType.clear();
}

TEST_F(AttachChatItemPopupTest, TheKeyboardNeverMovesItAndItsClosingTakesTheFocus)
{
    // The keyboard takes the lower half of the stage, enough to overlap a centered pop-up, so one
    // that made room for it would visibly move.
    stage->setSoftKeyboardGeometryForTesting(
        QRect(0, stage->height() / 2, stage->width(), stage->height() / 2));
    // A widget gets the keyboard focus only in the active window; without this, setFocus() would
    // not open the keyboard.
    QApplication::setActiveWindow(stage.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(stage.get()));
    QPointer<Popup_> popup = openPopup(opening("PICTURE", "sea.jpg"));
    ASSERT_TRUE(popup);
    const QRect placed = popup->geometry();
    popup->txtComment()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->isSoftKeyboardOpen(); }));
    EXPECT_EQ(popup->geometry(), placed);
    // The closing is announced by hand, with the comment field as its target. The field must give
    // up its focus and the pop-up must stay where it was placed.
    stage->softKeyboardNotice().dispatchEvent(
        SoftKeyboardEvent(SoftKeyboardEvent::CLOSED, popup->txtComment(), QRect()));
    EXPECT_FALSE(popup->txtComment()->hasFocus());
    EXPECT_EQ(popup->geometry(), placed);
}

// --- sending ----------------------------------------------------------------

TEST_F(AttachChatItemPopupTest, EachKindUploadsThenSendsThenWritesItsRowOnAcceptance)
{
    struct Case
    {
        const char *kind;
        QString fileName;
        QString openerTitle;
        QString comment;
        QStringList uploads; // before the message
        QString message;
        QString storedName;
        QString storedTitle;
    };
    // In each message 41 is the file id from the upload reply. The title is the typed comment for
    // pictures and videos but the opener's title for voice and files, which is why "typed" never
    // shows up. Carets in a title leave as U+02C6 and are stored unchanged. A video's thumbnail
    // goes up under its .jpg name.
    const QList<Case> cases {
        { "PICTURE", "th_sea.jpg", "", "Sun^set",
            { upload("sea.jpg", "UPLOAD_THUMB"), upload("sea.jpg", "UPLOAD_ALL_FILES") },
            "SendMessage: 41^me@x.org^Meg\u02C6s^bo@x.org^5^Sun\u02C6set^sea.jpg^REG9^PICTURE^"
            "6186598^Bo",
            "sea.jpg", "Sun^set" },
        { "VIDEO", "clip.mp4", "", "",
            { upload("clip.jpg", "UPLOAD_THUMB"), upload("clip.mp4", "UPLOAD_ALL_FILES") },
            "SendMessage: 41^me@x.org^Meg\u02C6s^bo@x.org^5^^clip.mp4^REG9^VIDEO^6186598^Bo",
            "clip.mp4", "" },
        { "VOICE", "memo.amr", "Memo", "typed", { upload("memo.amr", "UPLOAD_ALL_FILES") },
            "SendMessage: 41^me@x.org^Meg\u02C6s^bo@x.org^5^Memo^memo.amr^REG9^VOICE^6186598^Bo",
            "memo.amr", "Memo" },
        { "FILE", "report.pdf", "report.pdf", "", { upload("report.pdf", "UPLOAD_ALL_FILES") },
            "SendMessage: 41^me@x.org^Meg\u02C6s^bo@x.org^5^report.pdf^report.pdf^REG9^FILE^"
            "6186598^Bo",
            "report.pdf", "report.pdf" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        // The cases share one database and one bridge, so both are emptied to make the counts
        // below belong to this case alone.
        alertExec("DELETE FROM ShareHistory");
        bridge.clearCalls();
        QPointer<Popup_> popup = openPopup(opening(c.kind, c.fileName, kFiveMB, c.openerTitle));
        ASSERT_TRUE(popup);
        popup->txtComment()->setText(c.comment);
        press(popup, 0);

        WorkingLabel *strip = popup->workingLabel();
        EXPECT_TRUE(strip->isVisible());
        EXPECT_TRUE(strip->hgProgress()->isVisible());
        EXPECT_FALSE(popup->btnBar()->isEnabled());
        EXPECT_FALSE(popup->txtComment()->isEnabled());
        EXPECT_EQ(strip->labProgress()->text(), "0% uploaded...");
        ASSERT_EQ(requests(), QStringList { c.uploads.first() });
        // Only kinds with a thumbnail have a first step to confirm. The file request must wait for
        // THUMB_UPLOADED; voice and files begin with the file itself.
        if (c.uploads.size() == 2) {
            EXPECT_EQ(strip->labStatus()->text(), "Uploading file..");
            reply("THUMB_UPLOADED");
            EXPECT_EQ(requests(), c.uploads);
        }
        EXPECT_EQ(strip->labStatus()->text(), "Uploading file  (5 MB)");
        reply("TRANSFER_PROGRESS^37");
        EXPECT_EQ(strip->labProgress()->text(), "37% uploaded...");
        EXPECT_EQ(strip->progressBar()->value(), 37);
        // A later report of 0 must not throw the bar back, so both the text and the bar keep 37.
        reply("TRANSFER_PROGRESS^0");
        EXPECT_EQ(strip->labProgress()->text(), "37% uploaded...");
        EXPECT_EQ(strip->progressBar()->value(), 37);
        EXPECT_EQ(requests(), c.uploads) << "progress sends nothing";

        // The number after the caret is the server's id for the file. The message carries it as
        // its first field, so it cannot be built before this reply.
        reply("FILE_UPLOADED^41");
        EXPECT_EQ(requests(), c.uploads + QStringList { c.message });
        EXPECT_TRUE(strip->hg()->isVisible());
        EXPECT_FALSE(strip->hgProgress()->isVisible());
        EXPECT_EQ(historyRows(), 0) << "nothing is written before the server accepts";

        reply("MESSAGE_SENT^99");
        const auto rows = alertQuery(
            "SELECT ShareID, NoteTitle, FriendsEmailID, FriendsName, DbName, NotificationType, "
            "FileName, FileSize FROM ShareHistory");
        ASSERT_EQ(rows.size(), 1);
        // Two ids end up in the row: 99 from MESSAGE_SENT is the ShareID, and 41 from
        // FILE_UPLOADED is stored as DbName.
        EXPECT_EQ(rows[0]["ShareID"].toInt(), 99);
        EXPECT_EQ(rows[0]["NoteTitle"].toString(), c.storedTitle);
        EXPECT_EQ(rows[0]["FriendsEmailID"].toString(), "bo@x.org");
        EXPECT_EQ(rows[0]["FriendsName"].toString(), "Bo");
        EXPECT_EQ(rows[0]["DbName"].toString(), "41");
        EXPECT_EQ(rows[0]["NotificationType"].toString(), c.kind);
        EXPECT_EQ(rows[0]["FileName"].toString(), c.storedName);
        EXPECT_EQ(rows[0]["FileSize"].toInt(), kFiveMB);
        expectGone(popup);
        EXPECT_TRUE(bridge.toasts().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AttachChatItemPopupTest, GroupFileMessageAndItsRow)
{
    // The group's row and its own table must be there before the reply, since acceptance adds to
    // GRP_7 and updates this row. It starts with type MESSAGE so that the change to FILE shows.
    addRow("BroadcastGroup",
        { { "GroupID", "G7" }, { "ServerGroupID", 7 }, { "GroupTitle", "Walkers" },
            { "LastMessage", "earlier" }, { "LastMessageType", "MESSAGE" },
            { "ShareType", "RECEIVED" } });
    alertExec(AlertRowWriter::createGroupTableStatement("7"));
    QPointer<Popup_> popup = openPopup(opening("FILE", "report.pdf", 2048, "Report^1", "7"));
    ASSERT_TRUE(popup);
    press(popup, 0);
    reply("FILE_UPLOADED^41");
    // NOTE_ID, NOTE_TITLE, FILE_PATH, GROUP_TITLE and GMID go out as these very words. The real
    // values are the group 7, the user, the title with its caret replaced, the file name, the size
    // 2048 and, last, the file id 41.
    const QString message = "GroupMessage: SEND_GROUP_FILES^7^5^me@x.org^Meg\u02C6s^REG9^"
                            "GROUP_FILE^FILES^NOTE_ID^NOTE_TITLE^Report\u02C61^report.pdf^"
                            "FILE_PATH^2048^GROUP_TITLE^GMID^41";
    EXPECT_EQ(requests(), QStringList({ upload("report.pdf", "UPLOAD_ALL_FILES"), message }));
    EXPECT_TRUE(alertQuery("SELECT * FROM GRP_7").isEmpty());

    // Unlike MESSAGE_SENT, this reply brings no id, so the row is checked without one.
    reply("GROUP_MESSAGE_SENT");
    const auto rows
        = alertQuery("SELECT Message, NoteTitle, DbName, ShareType, FileName, FileSize FROM GRP_7");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["ShareType"].toString(), "FILE");
    EXPECT_EQ(rows[0]["DbName"].toString(), "41");
    EXPECT_EQ(rows[0]["NoteTitle"].toString(), "Report^1");
    EXPECT_EQ(rows[0]["FileName"].toString(), "report.pdf");
    EXPECT_EQ(rows[0]["FileSize"].toInt(), 2048);
    const auto group
        = alertQuery("SELECT LastMessageType, LastMessageBy, ShareType FROM BroadcastGroup WHERE "
                     "ServerGroupID = 7");
    ASSERT_EQ(group.size(), 1);
    EXPECT_EQ(group[0]["LastMessageType"].toString(), "FILE");
    EXPECT_EQ(group[0]["LastMessageBy"].toString(), "Meg^s");
    // A group file belongs to the group's table only; a row here as well would record it twice.
    EXPECT_EQ(historyRows(), 0);
    expectGone(popup);
}

TEST_F(AttachChatItemPopupTest, AnErrorRepeatsTheStepFromTheThumbnailWithinTheBound)
{
    QPointer<Popup_> popup = openPopup(opening("PICTURE", "sea.jpg"));
    ASSERT_TRUE(popup);
    press(popup, 0);
    reply("THUMB_UPLOADED");
    QStringList expected { upload("sea.jpg", "UPLOAD_THUMB"),
        upload("sea.jpg", "UPLOAD_ALL_FILES") };
    ASSERT_EQ(requests(), expected);

    // The file step cleared the flag: its repeat starts with the thumbnail.
    reply("FILE_UPLOAD_ERROR");
    expected << upload("sea.jpg", "UPLOAD_THUMB");
    EXPECT_EQ(requests(), expected);
    EXPECT_TRUE(waitsForReply());
    reply("ERROR");
    reply("ERROR");
    // Together with the first error that makes three repeats, all of the thumbnail, because no
    // THUMB_UPLOADED came in between to move on to the file.
    expected << upload("sea.jpg", "UPLOAD_THUMB") << upload("sea.jpg", "UPLOAD_THUMB");
    EXPECT_EQ(requests(), expected);
    EXPECT_TRUE(bridge.toasts().isEmpty());

    // Three repeats used up: the next error gives up.
    reply("ERROR");
    EXPECT_EQ(requests(), expected);
    EXPECT_EQ(bridge.toasts(), QStringList { kNetworkError });
    expectReady(popup);

    // A new press has its own repeats.
    bridge.clearCalls();
    press(popup, 0);
    for (int i = 0; i < 3; ++i)
        reply("ERROR");
    // One request from the press and three repeats make four. Had the count from the first press
    // been kept, the first error would already have given up.
    EXPECT_EQ(requests(), QStringList(4, upload("sea.jpg", "UPLOAD_THUMB")));
    EXPECT_TRUE(waitsForReply());
    EXPECT_TRUE(bridge.toasts().isEmpty());
}

TEST_F(AttachChatItemPopupTest, FailuresGoBackToReadyWithoutARowAndSendStartsAgain)
{
    struct Case
    {
        const char *name;
        QStringList replies;
        QStringList toasts;
    };
    // Replies are fed in order, and each list ends with the one that fails. None of these failures
    // is repeated: a lost connection, a refused message and an unusable file id go straight back
    // to ready. Lost during the upload, the connection brings no toast; lost during the message,
    // it has its own text.
    const QList<Case> cases {
        { "upload without connection", { "NO_INTERNET_CONNECTION" }, {} },
        { "message without connection",
            { "THUMB_UPLOADED", "FILE_UPLOADED^41", "NO_INTERNET_CONNECTION" },
            { "\nOops.. Tovra lost the connection\n" } },
        { "message error", { "THUMB_UPLOADED", "FILE_UPLOADED^41", "SEND_ERROR" },
            { kNetworkError } },
        // No id to point the buddy to: a failed upload, not a message of id 0.
        { "upload without a file id", { "THUMB_UPLOADED", "FILE_UPLOADED^x7" }, { kNetworkError } },
        { "upload with id 0", { "THUMB_UPLOADED", "FILE_UPLOADED^0" }, { kNetworkError } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bridge.clearCalls();
        QPointer<Popup_> popup = openPopup(opening("VIDEO", "clip.mp4"));
        ASSERT_TRUE(popup);
        press(popup, 0);
        for (const QString &r : c.replies)
            reply(r);
        EXPECT_EQ(bridge.toasts(), c.toasts);
        expectReady(popup);
        EXPECT_EQ(historyRows(), 0);

        // Again from the thumbnail, the file uploaded anew.
        bridge.clearCalls();
        press(popup, 0);
        EXPECT_EQ(requests(), QStringList { upload("clip.jpg", "UPLOAD_THUMB") });
        popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AttachChatItemPopupTest, AnUnknownUploadReplyLeavesItWaitingUntilTheAbort)
{
    QPointer<Popup_> popup = openPopup(opening("FILE", "report.pdf", 2048, "report.pdf"));
    ASSERT_TRUE(popup);
    press(popup, 0);
    reply("SOMETHING_ELSE");
    EXPECT_FALSE(popup->btnBar()->isEnabled());
    EXPECT_TRUE(popup->workingLabel()->isVisible());
    // The reply used up the listener and nothing put it back, although the strip still shows work
    // going on.
    EXPECT_FALSE(waitsForReply());
    // The abort listens again itself, so its answer still arrives.
    popup->abortFileUpload();
    EXPECT_EQ(requests().last(),
        "FileTransfer: AbortUpload^TovraServerFiles^TovraServerFiles^CANCEL_S3_UPLOAD");
    reply("ABORT_SUCCESSFUL");
    EXPECT_EQ(bridge.toasts(), QStringList { "Tovra stopped uploading the file." });
    expectGone(popup);
}

TEST_F(AttachChatItemPopupTest, OfflineAndUnsafeNamesSendNothing)
{
    model.bWIFIConnected = false;
    model.bNetConnected = false;
    QPointer<Popup_> popup = openPopup(opening("PICTURE", "sea.jpg"));
    ASSERT_TRUE(popup);
    press(popup, 0);
    EXPECT_EQ(bridge.toasts(),
        QStringList { "Oops.. Tovra finds no data connection.\nPlease connect and try again.." });
    EXPECT_TRUE(requests().isEmpty());
    expectReady(popup);
    popup->close();

    // One of the two connection flags is enough to get past the connection check; the toasts below
    // then come from the name check.
    model.bNetConnected = true;
    // Beside the media folder, where "../" would lead.
    const QString outside = QDir(StorageLocations::externalStorageRoot()).filePath("sea.jpg");
    // With a real picture at that spot, an empty preview means that the name was refused, not that
    // the file was missing.
    putPicture(outside, { 20, 20 });
    // The first name climbs out of the folder, the second holds the field separator and would
    // split the request into too many fields, and the last is empty.
    for (const QString &name : { QString("../sea.jpg"), QString("a^b.jpg"), QString() }) {
        SCOPED_TRACE(name.toStdString());
        bridge.clearCalls();
        popup = openPopup(opening("PICTURE", name));
        ASSERT_TRUE(popup);
        EXPECT_TRUE(popup->imgPreview()->pixmap().isNull());
        press(popup, 0);
        EXPECT_EQ(bridge.toasts(), QStringList { "File not attached ..." });
        EXPECT_TRUE(requests().isEmpty());
        expectReady(popup);
        // Cancel normally deletes the attached copy, so this is where a climbing name could remove
        // a file outside the folder.
        press(popup, 1);
        expectGone(popup);
        EXPECT_TRUE(QFile::exists(outside));
    }
}

// --- cancel and abort -------------------------------------------------------

TEST_F(AttachChatItemPopupTest, CancelDeletesTheCapturedCopyAndSendsNothing)
{
    struct Case
    {
        const char *kind;
        QString fileName;
        QStringList files; // the copy and its thumbnail
    };
    // The copies lie partly in the external and partly in the internal folder, so cancelling has
    // to look in both.
    const QList<Case> cases {
        { "PICTURE", "sea.jpg", { mediaPath(true, "sea.jpg"), thumbPath("th_sea.jpg") } },
        { "VIDEO", "clip.mp4", { mediaPath(false, "clip.mp4"), thumbPath("th_clip.jpg") } },
        { "VOICE", "memo.amr", { mediaPath(true, "memo.amr") } },
        // Already gone: nothing to delete, still closed.
        { "FILE", "gone.pdf", {} },
    };
    // A neighbour in the same folder shows that only the attached item's files are deleted.
    const QString bystander = mediaPath(true, "other.jpg");
    putPicture(bystander, { 10, 10 });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        for (const QString &f : c.files)
            putPicture(f, { 10, 10 });
        QPointer<Popup_> popup = openPopup(opening(c.kind, c.fileName, 100, "t"));
        ASSERT_TRUE(popup);
        press(popup, 1);
        for (const QString &f : c.files)
            EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
        expectGone(popup);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(QFile::exists(bystander));
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(historyRows(), 0);
}

TEST_F(AttachChatItemPopupTest, TheStripsAbortStopsTheUploadAndKeepsTheCopy)
{
    putPicture(mediaPath(true, "sea.jpg"), { 10, 10 });
    putPicture(thumbPath("th_sea.jpg"), { 10, 10 });
    QPointer<Popup_> popup = openPopup(opening("PICTURE", "sea.jpg"));
    ASSERT_TRUE(popup);
    press(popup, 0);
    reply("THUMB_UPLOADED");
    reply("TRANSFER_PROGRESS^12");
    // This button belongs to the strip, not to the button bar. It stops the transfer and, unlike
    // Cancel, leaves the copy and its thumbnail on disk.
    QTest::mouseClick(popup->workingLabel()->btnCancel2(), Qt::LeftButton);
    EXPECT_EQ(requests().last(),
        "FileTransfer: AbortUpload^TovraServerFiles^TovraServerFiles^CANCEL_S3_UPLOAD");
    ASSERT_TRUE(popup && popup->isOpen()) << "open until the native side confirms";
    reply("ABORT_SUCCESSFUL");
    EXPECT_EQ(bridge.toasts(), QStringList { "Tovra stopped uploading the file." });
    expectGone(popup);
    EXPECT_TRUE(QFile::exists(mediaPath(true, "sea.jpg")));
    EXPECT_TRUE(QFile::exists(thumbPath("th_sea.jpg")));
    EXPECT_EQ(historyRows(), 0);
    for (const QString &r : requests())
        EXPECT_FALSE(r.startsWith("SendMessage")) << r.toStdString();
}

// --- the application's back key ---------------------------------------------

class AttachChatItemBackKeyTest : public AppDatabaseFixture
{
protected:
    // The pop-up is not registered here as in the other fixture: it has to come from the
    // application itself. The application gets an empty list of network interfaces and a manually
    // driven notice, so the machine's real network plays no part.
    void SetUp() override
    {
        AppDatabaseFixture::SetUp();
        model.clearPopups();
        PopupStackBinding::bind(stage);
        app = std::make_unique<TOVRA>(
            stage, TOVRA::Parts { [] { return QList<NetworkManager::Interface> {}; }, &notice });
        HomeStandIn::registerWithUi();
        app->addedToStage();
        stage.screens()->pushScreen(UiRegistry::screen(QStringLiteral("Homescreen")));
    }

    void TearDown() override
    {
        app.reset();
        model.clearPopups();
        AppDatabaseFixture::TearDown();
    }

    AppModel &model = AppModel::getInstance();
    Stage stage { DeviceProfile::byName("phone-low") };
    NetworkChangeNotice notice { NetworkChangeNotice::Source::Manual };
    // Declared last and so destroyed first, ahead of the stage and the notice it was built with.
    // TearDown() already resets it before the database fixture goes down.
    std::unique_ptr<TOVRA> app;
};

TEST_F(AttachChatItemBackKeyTest, LeavesThePopupOpen)
{
    QPointer<Popup> popup = UiRegistry::createPopup(kName, opening("VOICE", "memo.amr", 10, "m"));
    ASSERT_NE(qobject_cast<Popup_ *>(popup.data()), nullptr) << "the app registers the real one";
    popup->open(stage.screens()->activeScreen(), true);
    stage.pressKey(Qt::Key_Back);
    // Had the key closed the pop-up, this would destroy it and the QPointer below would be null,
    // so a late deletion cannot slip past the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(popup.isNull());
    EXPECT_TRUE(popup->isOpen());
    EXPECT_EQ(model.topPopupName(), kName);
    EXPECT_EQ(stage.screens()->activeScreenName(), "Homescreen");
    popup->close();
}

} // namespace
