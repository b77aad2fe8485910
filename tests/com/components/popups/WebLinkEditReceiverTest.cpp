/*
 * Drives the storing of an edited web link from the editor pop-up to the database. Each edit opens
 * the editor through the UI registry, types a name and an address and clicks save; the test then
 * reads the row and its tags back with SQL. The screen on top of the stage decides the outcome:
 * under a list screen the edit is stored, under "CreateNoteView" the row stays as it was. The app
 * model, the event bus and the application object are shared by the tests of one process, so
 * set-up has to clear what earlier tests left there.
 */
#include "com/components/popups/WebLinkEditReceiver.h"

#include "com/components/popups/AddWebLinkPopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "support/HomeStandIn.h"
#include "support/MainDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace {

const QString kOld = "2025-05-01 09:00:00.000";

// A link "L1" of note N1, stored and synced, with the tag "old"; the screen
// on top of the stage is chosen per test.
class WebLinkEditReceiverTest : public MainDbFixture
{
protected:
    std::unique_ptr<Stage> stage;
    std::unique_ptr<WebLinkEditReceiver> receiver;

    void SetUp() override
    {
        MainDbFixture::SetUp();
        AppModel::getInstance().noteID = "";
        AppModel::getInstance().clearPopups();
        AddWebLinkPopup::registerWithUi();
        stage = std::make_unique<Stage>();
        stage->resize(480, 800);
        PopupStackBinding::bind(*stage);
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
        // The test's own receiver is the only one: an earlier test that
        // started the app object left the app's installed.
        qDeleteAll(QCoreApplication::instance()->findChildren<WebLinkEditReceiver *>(
            Qt::FindDirectChildrenOnly));
        receiver = std::make_unique<WebLinkEditReceiver>();

        addNote("N1", kOld, "1", 1);
        // The row starts with isSynced 1, so a 0 read back later shows that the edit wrote to it.
        // Title and address start out equal, which lets a test tell that an edit changes the
        // address and leaves the title.
        exec("INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, AttachmentType, "
             "AttachmentTitle, FileName, OriginalFileName, CreatedDateTime, LastModifiedDateTime, "
             "isSynced, isDeleted) VALUES ('L1', 'N1', 'Weblink', 'old.example.org', 'Old', "
             "'old.example.org', ?, ?, 1, 0)",
            { kOld, kOld });
        // OR IGNORE keeps an existing row that conflicts on a unique key instead of failing the
        // set-up.
        exec("INSERT OR IGNORE INTO Tag (UTagID, TagName, FourWID, ContextualTrait, isSynced, "
             "isDeleted) VALUES ('T-old', 'old', 0, 3, 0, 0)");
        exec("INSERT INTO NoteAttachmentTags (UNoteAttachmentTagsID, UNoteAttachmentID, UTagID, "
             "LastModifiedDateTime, isSynced, isDeleted) VALUES ('LT1', 'L1', 'T-old', ?, 0, 0)",
            { kOld });
    }

    void TearDown() override
    {
        // The receiver was made last and goes first, while the stage still exists.
        receiver.reset();
        stage.reset();
        settle();
        AppModel::getInstance().clearPopups();
        MainDbFixture::TearDown();
    }

    // Edits L1 in the editor, as a link card's "Edit" opens it.
    void editLink(const QString &name, const QString &address)
    {
        Popup *popup = UiRegistry::createPopup(AddWebLinkPopup::NAME,
            QVariantMap { { "editMode", true }, { "itemID", "L1" }, { "linkName", "Old" },
                { "linkURL", "old.example.org" } });
        auto *editor = qobject_cast<AddWebLinkPopup *>(popup);
        // An ASSERT returns from this helper only, which is why it is void. The calling test still
        // runs its own checks after a failure here.
        ASSERT_NE(editor, nullptr);
        editor->open(stage->screens()->activeScreen());
        editor->txtWebLink()->setText(name);
        editor->txtWebURL()->setText(address);
        QTest::mouseClick(editor->btnSave(), Qt::LeftButton);
        // Checked before events are processed: the click itself must have closed the editor.
        ASSERT_FALSE(stage->popups()->hasPopups());
        settle();
        ASSERT_TRUE(drain());
    }

    // Joins the four columns into one string so that a test compares the whole row at once; a
    // missing row reads "gone".
    QString link()
    {
        const auto rows = query("SELECT FileName, OriginalFileName, AttachmentTitle, isSynced "
                                "FROM NoteAttachment WHERE UNoteAttachmentID = 'L1'");
        if (rows.isEmpty())
            return "gone";
        const QVariantMap &r = rows.first();
        return QStringList { r["FileName"].toString(), r["OriginalFileName"].toString(),
            r["AttachmentTitle"].toString(), r["isSynced"].toString() }
            .join(" | ");
    }

    // Links marked as deleted are left out. The query gives no order, so the names are sorted
    // before they are compared.
    QStringList liveTags()
    {
        QStringList out;
        for (const auto &r : query("SELECT t.TagName FROM NoteAttachmentTags l JOIN Tag t ON "
                                   "t.UTagID = l.UTagID WHERE l.UNoteAttachmentID = 'L1' "
                                   "AND l.isDeleted = 0"))
            out << r["TagName"].toString();
        out.sort();
        return out;
    }
};

// The row as SetUp stores it, in the format of link().
const QString kUnchanged = "Old | old.example.org | old.example.org | 1";

TEST_F(WebLinkEditReceiverTest, LinkEditedOnAListScreenIsStored)
{
    // The spaces around the address must be gone from the stored value.
    editLink("Garden Blog", "  blog.garden.org ");
    EXPECT_EQ(link(), "Garden Blog | blog.garden.org | old.example.org | 0");
    // The tags follow the new name: "Garden Blog" gives "blog" and "garden" in lower case, and
    // "old" is no longer live.
    EXPECT_EQ(liveTags(), (QStringList { "blog", "garden" }));
    // The list screen hears that an item changed.
    EXPECT_FALSE(answersFor("ITEM_DELETED_UPDATED", "REFRESH_DATA").isEmpty());
}

TEST_F(WebLinkEditReceiverTest, NoteScreenAndNewLinksAreLeftToTheNoteScreen)
{
    // A note screen on top stores its own links.
    stage->screens()->pushScreen(
        [] { return new PlaceholderScreen(QStringLiteral("CreateNoteView")); });
    editLink("Garden Blog", "blog.garden.org");
    EXPECT_EQ(link(), kUnchanged);
    EXPECT_EQ(liveTags(), QStringList { "old" });

    // A new link is the note screen's only.
    stage->screens()->popScreen();
    // Counting before and after catches an added row whatever its id.
    const int rows = scalar("SELECT COUNT(*) FROM NoteAttachment").toInt();
    OptionDataClass data;
    data.Action = "WEBLINK";
    data.Mode = "SAVE_NEW_WEBLINK";
    data.EvtRemName = "New";
    data.selContextName = "new.example.org";
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
    settle();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NoteAttachment").toInt(), rows);
}

TEST_F(WebLinkEditReceiverTest, KeepsListeningWhenAScreenStartsANewBus)
{
    // The receiver was made in SetUp, while the earlier bus existed. The edit below travels on the
    // new one, so it is stored only if the receiver has followed the change.
    TovraEvent::destroyInstance();
    listen(TovraEvent::TOVRA_EVENT);
    stage->screens()->pushScreen(
        [] { return new PlaceholderScreen(QStringLiteral("SearchView")); });
    editLink("Garden Blog", "blog.garden.org");
    EXPECT_EQ(link(), "Garden Blog | blog.garden.org | old.example.org | 0");
}

} // namespace
