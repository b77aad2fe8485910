/*
 * Drives the note screen on a real Stage and checks mailing a note, adding a web link during an
 * edit, and who saves a link that is edited while another screen covers the note. The fixture
 * stores note N1 with one quick text, and open() pushes the screen and waits until its rows are
 * built. The tests then act through TovraEvent broadcasts, popup controls or the screen's own
 * slots, and read the result from the recorded bridge calls, the screen's items or the database.
 * AppModel is shared by the tests, so SetUp resets its ids and popups before a stage exists.
 */
#include "clock/Clock.h"
#include "com/components/popups/AddWebLinkPopup.h"
#include "com/components/popups/WebLinkEditReceiver.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/views/NoteView.h"
#include "support/HomeStandIn.h"
#include "support/MainDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace {

const QDateTime kNow = QDateTime::fromString("2025-06-09T10:00:00.250Z", Qt::ISODate);

// A stage with the home screen, on which the note "Trip" is opened.
class NoteViewMailLinkTest : public MainDbFixture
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
        model.noteID = "";
        model.notebookID = "";
        model.clearPopups();
        NoteView::registerWithUi();
        AddWebLinkPopup::registerWithUi();
        HomeStandIn::registerWithUi();
        stage = std::make_unique<Stage>();
        stage->resize(480, 800);
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
        addNote("N1", "2025-05-01 08:00:00.000");
        addAttachment("Q1", "N1", "QuickNote", "pack bags", "", "2025-05-01 09:00:00.000");
    }

    void TearDown() override
    {
        // The screens go first and the work they left behind is run out next, so that nothing of
        // them is still pending when the base fixture takes the database down.
        stage.reset();
        settle();
        ASSERT_TRUE(drain());
        AppModel::getInstance().clearPopups();
        MainDbFixture::TearDown();
    }

    // Opens N1 and waits until `rows` item rows are built. Q1 from SetUp counts as one, so a test
    // with one further attachment passes 2. The check is an EXPECT because gtest's ASSERT macros
    // do not compile in a function that returns a value; if another screen is on top the result is
    // null, which the callers test for.
    NoteView *open(int rows)
    {
        NoteNavigationDataClass nav;
        nav.Action = "OPEN_NOTE";
        nav.noteID = "N1";
        nav.noteTitle = "Trip";
        nav.notebookID = "1";
        stage->screens()->pushScreen(UiRegistry::screen(NoteView::NAME), QVariant::fromValue(nav));
        settle();
        auto *v = qobject_cast<NoteView *>(stage->screens()->activeScreen());
        EXPECT_TRUE(v && waitRows(v, rows));
        return v;
    }

    static bool waitRows(NoteView *v, int rows)
    {
        return QTest::qWaitFor([&] { return v->itemRows().size() == rows; }, kWaitMs);
    }

    static void word(const QString &option)
    {
        OptionDataClass data;
        data.Action = "OPTION_CLICKED";
        data.Mode = "NOTE_EDIT";
        data.Option = option;
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
    }
};

TEST_F(NoteViewMailLinkTest, EmailSendsTheNoteToTheMailComposer)
{
    addAttachment("P1", "N1", "PICTURE", "", "th_P1.jpg", "2025-05-01 10:00:00.000");
    NoteView *v = open(2);
    ASSERT_NE(v, nullptr);
    // Forgets the calls made while the note was opening, so the last call to Contacts comes from
    // the Email word.
    bridge.clearCalls();
    word("Email");
    const auto calls = bridge.callsTo("Contacts");
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.last().function, "emailNote");
    // The picture is stored under its thumbnail name th_P1.jpg but is sent as P1.jpg, without the
    // prefix. A ^ parts the file name from the HTML body.
    EXPECT_EQ(calls.last().text(),
        "P1.jpg^<html><body><h2>TOVRA Note: Trip</h2><h4>Quick Text: </h4>     <i>pack bags"
        "</i><br></body></html>");
    // Mailing changes nothing on the screen.
    EXPECT_EQ(v->currentState(), NoteView::VIEW_STATE);
    EXPECT_FALSE(stage->popups()->hasPopups());
}

TEST_F(NoteViewMailLinkTest, NewLinkFromTheEditorIsAddedToTheNote)
{
    NoteView *v = open(1);
    ASSERT_NE(v, nullptr);
    v->onEditClicked();
    settle();
    word("WebLink");
    auto *editor = qobject_cast<AddWebLinkPopup *>(stage->popups()->topPopup());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->labHead()->text(), AddWebLinkPopup::NEW_HEADING);
    editor->txtWebLink()->setText("Qt Docs");
    // The blanks around the address must be gone from OriginalFileName below.
    editor->txtWebURL()->setText("  https://doc.qt.io/  ");
    QTest::mouseClick(editor->btnSave(), Qt::LeftButton);
    ASSERT_TRUE(waitRows(v, 2));
    EXPECT_FALSE(stage->popups()->hasPopups());
    QVariantMap link;
    for (const QVariant &item : v->allNoteItems())
        if (item.toMap().value("AttachmentType") == "Weblink")
            link = item.toMap();
    EXPECT_EQ(link.value("FileName").toString(), "Qt Docs");
    EXPECT_EQ(link.value("OriginalFileName").toString(), "https://doc.qt.io/");
    // Saved, the link's tags can be read: the name's words and the address's
    // middle part.
    v->onDoneClicked();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return v->currentState() == NoteView::VIEW_STATE; }, kWaitMs));
    settle();
    QStringList tags;
    for (const auto &r : query("SELECT t.TagName FROM NoteAttachmentTags l JOIN Tag t "
                               "ON t.UTagID = l.UTagID WHERE l.UNoteAttachmentID = ?",
             { link.value("UNoteAttachmentID") }))
        tags << r.value("TagName").toString();
    // The query sets no order, so the names are sorted before they are compared. "Qt Docs" gives
    // qt and docs, and doc.qt.io gives qt again, which must still be linked only once.
    tags.sort();
    EXPECT_EQ(tags, (QStringList { "docs", "qt" }));
}

TEST_F(NoteViewMailLinkTest, CoveredNoteScreenLeavesAnEditedLinkToTheReceiver)
{
    exec("INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, AttachmentType, "
         "AttachmentTitle, FileName, OriginalFileName, CreatedDateTime, LastModifiedDateTime, "
         "isSynced, isDeleted) VALUES ('L1', 'N1', 'Weblink', 'a.example.org', 'Old', "
         "'a.example.org', '2025-05-01 10:00:00.000', '2025-05-01 10:00:00.000', 1, 0)");
    NoteView *v = open(2);
    ASSERT_NE(v, nullptr);
    // A list screen opened over the note, where a link card is edited.
    stage->screens()->pushScreen([] { return new PlaceholderScreen(QStringLiteral("TagView")); });
    settle();
    ASSERT_FALSE(v->isActive());
    // Announces an edit of L1 as the link editor's save: EvtRemName carries the new name and
    // selContextName the new address.
    const auto edit = [](const QString &name) {
        OptionDataClass data;
        data.Action = "WEBLINK";
        data.Mode = "SAVE_OLD_WEBLINK";
        data.selContextID = "L1";
        data.EvtRemName = name;
        data.selContextName = "b.example.org";
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
    };
    // Settles before reading, so that a write set off by the broadcast has reached the row.
    const auto stored = [this] {
        settle();
        return scalar("SELECT FileName FROM NoteAttachment WHERE UNoteAttachmentID = 'L1'")
            .toString();
    };
    edit("Not by the covered screen");
    EXPECT_EQ(stored(), "Old");
    // Made only after the first edit, so "Old" above shows that the covered screen did not write.
    // From here to the end of the test the receiver is alive to take the second edit.
    WebLinkEditReceiver receiver;
    edit("New");
    EXPECT_EQ(stored(), "New");
}

} // namespace
