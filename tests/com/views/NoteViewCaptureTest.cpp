/*
 * Drives a real note screen through capturing media, with the fixture's bridge standing in for the
 * native camera and picker. A tool word broadcast as an event makes the screen send a request over
 * the bridge; the test answers with a notification, and the screen turns that reply into rows, new
 * file names and a new total, or into a toast. The screen listens from the request until the first
 * reply, so a second reply to the same request does nothing. Work is queued, so the tests settle
 * between steps before they look at the result.
 */
#include "clock/Clock.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/utils/MediaFolder.h"
#include "com/views/NoteCapture.h"
#include "com/views/NoteView.h"
#include "storage/StorageLocations.h"
#include "support/HomeStandIn.h"
#include "support/MainDbFixture.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QDir>
#include <QFile>
#include <memory>

namespace {

// The file titles below read 12-00-00: Berlin is two hours ahead in June, and the milliseconds are
// dropped.
const QDateTime kNow = QDateTime::fromString("2025-06-09T10:00:00.250Z", Qt::ISODate);

class NoteViewCaptureTest : public MainDbFixture
{
protected:
    ScopedClock clock { kNow, "Europe/Berlin" };
    std::unique_ptr<Stage> stage;

    void SetUp() override
    {
        MainDbFixture::SetUp();
        createAlertDatabase();
        AppModel &model = AppModel::getInstance();
        model.deviceMACAddress = "DEV";
        model.deviceRes = "HIGH";
        // The model outlives a test, so ids left by an earlier one are cleared.
        model.noteID = "";
        model.notebookID = "";
        // Registered before anything is pushed, because open looks the note screen up by its name.
        NoteView::registerWithUi();
        HomeStandIn::registerWithUi();
        stage = std::make_unique<Stage>();
        stage->resize(480, 800);
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
    }

    void TearDown() override
    {
        // The stage and its screens go first, and the work they leave behind is run before the
        // base tear-down.
        stage.reset();
        settleAll();
        MainDbFixture::TearDown();
    }

    void settleAll()
    {
        settle();
        ASSERT_TRUE(drain());
    }

    NoteView *view() const { return qobject_cast<NoteView *>(stage->screens()->activeScreen()); }

    NoteView *open(const QString &action, const QString &noteID = QString())
    {
        NoteNavigationDataClass nav;
        nav.Action = action;
        nav.noteID = noteID;
        // A note that exists brings its notebook; a new one has neither id yet.
        nav.notebookID = noteID.isEmpty() ? QString() : QStringLiteral("1");
        stage->screens()->pushScreen(UiRegistry::screen(NoteView::NAME), QVariant::fromValue(nav));
        settleAll();
        return view();
    }

    // A new note, placeholder quick text shown.
    NoteView *openNew()
    {
        NoteView *v = open("CREATE_NOTE");
        // The placeholder counts as an item, so in a new note the item count is one above the
        // captured rows.
        EXPECT_TRUE(waitItems(v, 1));
        return v;
    }

    bool waitItems(NoteView *v, int items)
    {
        return QTest::qWaitFor([&] { return v->allNoteItems().size() == items; }, kWaitMs);
    }

    static void word(const QString &option)
    {
        OptionDataClass data;
        data.Action = "OPTION_CLICKED";
        data.Mode = "NOTE_EDIT";
        data.Option = option;
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
    }

    // The capture and pick requests sent so far, as "function text".
    QStringList captureCalls() const
    {
        QStringList out;
        // The prefix keeps out other Camera calls, such as the isCameraSupported query.
        for (const auto &call : bridge.callsTo("Camera"))
            if (call.function.startsWith("captureFrom"))
                out << call.function + " " + call.text();
        return out;
    }

    // The camera context answers the outstanding request.
    void reply(const QString &text)
    {
        bridge.notify("Camera", "ITEM_CAPTURED", text);
        settleAll();
    }

    // The rows of a kind the screen read back (inside the edit's transaction).
    static QList<QVariantMap> rowsOf(NoteView *v, const QString &kind)
    {
        QList<QVariantMap> out;
        for (const QVariant &item : v->allNoteItems())
            if (item.toMap().value("AttachmentType") == kind)
                out << item.toMap();
        return out;
    }

    static QString writeFile(const QString &folder, const QString &name)
    {
        QDir().mkpath(folder);
        QFile f(folder + "/" + name);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return one.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return f.fileName();
    }
};

TEST_F(NoteViewCaptureTest, ToolWordsSendTheirRequestToCameraOrPicker)
{
    struct Case
    {
        QString word;
        bool hasCamera;
        QString call; // "" when nothing is sent
    };
    // The Attach words go out without a camera, while Picture and Video need one.
    const QList<Case> cases {
        { "Attach Picture", false, "captureFromAttachment ATTACH_PICTURE^CAPTURE^FN^0" },
        { "Attach Video", false, "captureFromAttachment ATTACH_VIDEO^CAPTURE^FN^0" },
        { "Attach Audio", false, "captureFromAttachment ATTACH_AUDIO^CAPTURE^FN^0" },
        { "Attach File", true, "captureFromAttachment ATTACH_FILE^CAPTURE^FN^0" },
        { "Picture", true, "captureFromCamera PICTURE^CAPTURE^FN^0" },
        { "Video", true, "captureFromCamera VIDEO^CAPTURE^FN^0" },
        { "Picture", false, "" },
        { "Video", false, "" },
    };
    NoteView *v = openNew();
    for (const Case &c : cases) {
        SCOPED_TRACE((c.word + (c.hasCamera ? " camera" : " no camera")).toStdString());
        bridge.setResult("Camera", "isCameraSupported", c.hasCamera);
        bridge.clearCalls();
        // Taken anew for each case, since earlier cases may have left memo.txt in the list.
        const QStringList filesBefore = v->newNoteFiles().names();
        word(c.word);
        EXPECT_EQ(captureCalls(), c.call.isEmpty() ? QStringList() : QStringList { c.call });
        // Whatever was sent ends here; without a camera nobody listens.
        reply("ATTACH_FILE@memo@.txt@/memo.txt@@1@1");
        if (c.call.isEmpty()) {
            EXPECT_EQ(v->allNoteItems().size(), 1);
            EXPECT_EQ(v->newNoteFiles().names(), filesBefore);
        } else {
            ASSERT_TRUE(waitItems(v, 2));
            // One row per request: the listener went with the reply.
            reply("ATTACH_FILE@memo@.txt@/memo2.txt@@2@1");
            EXPECT_EQ(rowsOf(v, "FILE").size(), 1);
            EXPECT_EQ(v->newNoteFiles().names().count("memo2.txt"), 0);
            // Remove the row again for the next case.
            OptionDataClass del;
            del.Action = "DELETE_ATTACHMENT_ITEM";
            del.Mode = "FILE";
            // The row is picked by its own id. Its size must leave the total as well, because the
            // next request expects FN^0 again.
            del.selContextID = rowsOf(v, "FILE").value(0).value("UNoteAttachmentID").toString();
            del.totalScrollSize = 1;
            TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, del);
            ASSERT_TRUE(waitItems(v, 1));
        }
    }
}

TEST_F(NoteViewCaptureTest, RequestCarriesTheNotesMediaTotal)
{
    addNote("N1", "2025-05-01 08:00:00.000");
    addAttachment("P1", "N1", "PICTURE", "a.jpg", "th_a.jpg", "2025-05-01 09:00:00.000");
    addAttachment("V1", "N1", "VIDEO", "b.mp4", "b.mp4", "2025-05-01 09:01:00.000");
    // Two rows of 2500000 make the 5000000 in the request, written in plain digits.
    exec("UPDATE NoteAttachment SET ItemSize = 2500000 WHERE UNoteID = 'N1'");
    NoteView *v = open("OPEN_NOTE", "N1");
    ASSERT_TRUE(waitItems(v, 2));
    // An opened note starts for viewing, and the tool word below is meant for edit mode.
    v->onEditClicked();
    settleAll();
    bridge.clearCalls();
    word("Attach File");
    EXPECT_EQ(
        captureCalls(), QStringList { "captureFromAttachment ATTACH_FILE^CAPTURE^FN^5000000" });
}

TEST_F(NoteViewCaptureTest, CapturedItemsBecomeRowsAndJoinTheNewFiles)
{
    bridge.setResult("Camera", "isCameraSupported", true);
    NoteView *v = openNew();

    word("Attach File");
    // The sixth field is the note's new total and the last one the item size. The totals run on
    // through the replies: 1234, then 1234 + 100 = 1334, then 1334 + 100 + 200 = 1634.
    reply("ATTACH_FILE@clip@.m4a@/AUD_1.m4a@@1234@1234");
    ASSERT_TRUE(waitItems(v, 2));
    word("Attach Video");
    // The stored name decides here: a .png that came through Attach Video becomes a PICTURE row.
    reply("ATTACH_VIDEO@holiday@.png@/IMG_2.png@@1334@100");
    ASSERT_TRUE(waitItems(v, 3));
    word("Picture");
    // The leading caret makes no item of its own: IMG1 pairs with 100 and IMG2 with 200, so the
    // count goes from 3 to 5.
    reply("TAKE_PICTURE@^IMG1^IMG2@.jpg@/IMG2.jpg@@1634@100^200");
    ASSERT_TRUE(waitItems(v, 5));

    const auto voice = rowsOf(v, "VOICE");
    ASSERT_EQ(voice.size(), 1);
    EXPECT_EQ(voice[0].value("FileName").toString(), "AUD_1.m4a");
    EXPECT_EQ(voice[0].value("OriginalFileName").toString(), "clip.m4a");
    const auto pictures = rowsOf(v, "PICTURE");
    QStringList names;
    for (const QVariantMap &row : pictures)
        names << row.value("FileName").toString();
    // Sorted so that the order of the rows doesn't matter; the new files below are compared in the
    // order they came.
    names.sort();
    EXPECT_EQ(names, (QStringList { "IMG_2.png", "th_IMG1.jpg", "th_IMG2.jpg" }));
    EXPECT_EQ(v->newNoteFiles().names(),
        (QStringList { "AUD_1.m4a", "IMG_2.png", "th_IMG1.jpg", "th_IMG2.jpg" }));
    EXPECT_EQ(v->totalNoteSize(), 1634);

    // Saved, the rows hold what the reply said.
    v->onDoneClicked();
    settleAll();
    // Read after Done, since until then the rows lie in the edit's open transaction.
    const auto stored = query("SELECT AttachmentType, AttachmentTitle, OriginalFileName, ItemSize, "
                              "isSynced, isDeleted FROM NoteAttachment WHERE FileName = ?",
        { "th_IMG2.jpg" });
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].value("AttachmentType").toString(), "PICTURE");
    EXPECT_EQ(stored[0].value("AttachmentTitle").toString(), "PICTURE_2025-06-09_12-00-00.jpg");
    EXPECT_EQ(stored[0].value("OriginalFileName").toString(), "PICTURE_2025-06-09_12-00-00.jpg");
    EXPECT_EQ(stored[0].value("ItemSize").toDouble(), 200);
    EXPECT_EQ(stored[0].value("isSynced").toInt(), 0);
    EXPECT_EQ(stored[0].value("isDeleted").toInt(), 0);
}

TEST_F(NoteViewCaptureTest, DiscardDeletesTheCapturedPicturesAndThumbnails)
{
    bridge.setResult("Camera", "isCameraSupported", true);
    NoteView *v = openNew();
    const QString media = StorageLocations::internalMediaFolder();
    const QString thumbs = MediaFolder::thumbnailFolder();
    // No camera makes the files here, so the test writes them under the names the reply will give.
    const QStringList files { writeFile(media, "IMG1.jpg"), writeFile(media, "IMG2.jpg"),
        writeFile(thumbs, "th_IMG1.jpg"), writeFile(thumbs, "th_IMG2.jpg") };
    // Not named in the reply, so discarding must leave it.
    const QString kept = writeFile(media, "IMG3.jpg");
    word("Picture");
    // The new files will be th_IMG1.jpg and th_IMG2.jpg, and discarding deletes both the thumbnail
    // and the picture of each.
    reply("TAKE_PICTURE@^IMG1^IMG2@.jpg@/IMG2.jpg@@300@100^200");
    ASSERT_TRUE(waitItems(v, 3));

    OptionDataClass answer;
    answer.Action = "ON_DISCARD";
    answer.Mode = "NOTE_EDIT";
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, answer);
    settleAll();
    for (const QString &file : files)
        EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    EXPECT_TRUE(QFile::exists(kept));
}

TEST_F(NoteViewCaptureTest, RefusalsShowTheirToastAndWriteNoRow)
{
    NoteView *v = openNew();
    struct Case
    {
        QString reply;
        QString toast; // "" for none
        QStringList deleted;
    };
    // The refused item goes on the deleted list as PICTUREbig, although the reply word was
    // ATTACH_FILE.
    const QList<Case> cases {
        { "NOT_CAPTURED", "File not attached ...", {} },
        { "ATTACH_FILE@big@SizeExceeded@@@104857000@900",
            "Not captured... Note Size Limit Exceeded... Delete some items...", { "PICTUREbig" } },
        { "ATTACH_FILE@clip@.m4a@/clip.m4a@@1234", "", {} }, // short
        { "ATTACH_FILE@clip@.m4a@/../clip.m4a@@1234@1234", "", {} }, // leaves the folder
        { "", "", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        bridge.clearCalls();
        // One screen serves the whole table, so what the case before recorded is cleared first.
        v->deletedFiles().clear();
        word("Attach File");
        reply(c.reply);
        EXPECT_EQ(toasts(), c.toast.isEmpty() ? QStringList() : QStringList { c.toast });
        EXPECT_EQ(v->deletedFiles().names(), c.deleted);
        EXPECT_TRUE(v->newNoteFiles().isEmpty());
        EXPECT_EQ(v->allNoteItems().size(), 1);
        // The total of 104857000 in the size refusal isn't taken over.
        EXPECT_EQ(v->totalNoteSize(), 0);
    }
}

TEST_F(NoteViewCaptureTest, AReplyWithNoNoteOpenWritesNothing)
{
    NoteView *v = openNew();
    const QString id = AppModel::getInstance().noteID;
    word("Attach File");
    // Cleared between request and reply, so the answer is well formed and awaited but has no note
    // to go to.
    AppModel::getInstance().noteID.clear();
    reply("ATTACH_FILE@clip@.m4a@/clip.m4a@@1234@1234");
    EXPECT_TRUE(v->newNoteFiles().isEmpty());
    EXPECT_EQ(v->totalNoteSize(), 0);
    AppModel::getInstance().noteID = id;
    EXPECT_EQ(v->allNoteItems().size(), 1);
    // Looks in the table too, in case a row was written without joining the screen's list.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NoteAttachment WHERE FileName = 'clip.m4a'").toInt(), 0);
}

} // namespace
