/*
 * Opens the attachment comment dialog on a real stage over the main database, then checks what the
 * user sees and what reaches the NoteAttachment row and its tag links. Each test starts from one
 * synced picture row, opens dialogs mostly through openDialog(), drives them with simulated clicks
 * and reads the pop-up stack from the shared model. A save closes the dialog before the store has
 * answered, so the row is read only after waitFor() or settle(). The model is a singleton that
 * outlives each test, so the fixture restores the fields it changes.
 */
#include "com/components/popups/AttachCommentPopup.h"

#include "com/components/popups/PopupStackBinding.h"
#include "com/model/ResolutionManager.h"
#include "support/HomeStandIn.h"
#include "support/MainDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString PictureID = "ATT-PIC";
const QString NoteID = "NOTE-1";
const QString OldStamp = "2026-01-05 08:00:00";

// A stage over the home screen on the real main database, which holds one
// picture of a note, synced, with the comment "Old harbour".
class AttachCommentPopupTest : public MainDbFixture
{
protected:
    // The base fixture goes first because the rows added below need its database. isSynced starts
    // at 1 because a save sets it to 0, and the tests take that change as proof of a write.
    void SetUp() override
    {
        MainDbFixture::SetUp();
        model.clearPopups();
        model.acStopWords = QStringList { "the", "over", "a", "at" };
        useProfile(DeviceProfile::byName("phone-high"));
        addNote(NoteID, OldStamp);
        addAttachment(PictureID, NoteID, "PICTURE", "Old harbour", "pic1.jpg", OldStamp);
        exec("UPDATE NoteAttachment SET isSynced = 1 WHERE UNoteAttachmentID = ?", { PictureID });
    }

    // The stage goes first and the database last, with settle() in between. The model's fields are
    // put back by hand, since the singleton would otherwise carry one test's screen size and stop
    // words into the next.
    void TearDown() override
    {
        stage.reset();
        model.clearPopups();
        settle();
        model.acStopWords = savedStopWords;
        model.deviceRes = savedRes;
        model.stageWidth = savedWidth;
        model.stageHeight = savedHeight;
        MainDbFixture::TearDown();
    }

    void useProfile(const DeviceProfile &profile, Qt::Orientation orientation = Qt::Vertical)
    {
        // Without this reset, make_unique would build the new Stage while the old one still
        // exists, because the assignment destroys the old one only afterwards.
        stage.reset();
        stage = std::make_unique<Stage>(profile);
        stage->setOrientation(orientation);
        PopupStackBinding::bind(*stage);
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
        ResolutionManager resolution(profile);
        // Width takes the shorter side and height the longer one, whatever the orientation
        // argument says, so a landscape stage leaves the same two values here as a portrait one.
        model.stageWidth = qMin(profile.size.width(), profile.size.height());
        model.stageHeight = qMax(profile.size.width(), profile.size.height());
    }

    // Sets the three fields before open(), since the tests expect the heading and the input to
    // match the comment as soon as this returns. The caller gets a plain pointer and does not
    // delete it: an opened dialog is closed or left to the teardown.
    AttachCommentPopup *openDialog(
        const QString &comment, const QString &type = "PICTURE", const QString &id = PictureID)
    {
        auto *popup = new AttachCommentPopup;
        popup->comment = comment;
        popup->itemID = id;
        popup->itemType = type;
        popup->open(stage->screens()->activeScreen());
        return popup;
    }

    // Lists the open pop-ups from the bottom of the stack to the top. Entries whose pop-up is gone
    // read as null and are skipped.
    QStringList stackNames() const
    {
        QStringList names;
        for (const auto &p : model.popupArray)
            if (p)
                names << p->objectName();
        return names;
    }

    // Reads the picture's row afresh on each call. If there is no such row the map is empty, and
    // its values then read as an empty text and 0.
    QVariantMap storedRow()
    {
        const auto rows = query("SELECT AttachmentTitle, isSynced, LastModifiedDateTime "
                                "FROM NoteAttachment WHERE UNoteAttachmentID = ?",
            { PictureID });
        return rows.isEmpty() ? QVariantMap {} : rows.first();
    }

    // The picture's live tag links as "name/trait", sorted.
    QStringList storedTags()
    {
        QStringList out;
        for (const auto &row :
            query("SELECT t.TagName, t.ContextualTrait FROM NoteAttachmentTags l "
                  "JOIN Tag t ON t.UTagID = l.UTagID "
                  "WHERE l.UNoteAttachmentID = ? AND l.isDeleted = 0 "
                  "ORDER BY t.TagName",
                { PictureID }))
            out << row.value("TagName").toString() + "/" + row.value("ContextualTrait").toString();
        return out;
    }

    // Compares the pop-up's position in its parent with the stage's own rectangle. The tolerance
    // of 1 is for QRect::center(), which works in whole pixels and cannot hit the exact middle of
    // an even size.
    void expectCentred(const QWidget *popup) const
    {
        EXPECT_NEAR(popup->geometry().center().x(), stage->rect().center().x(), 1);
        EXPECT_NEAR(popup->geometry().center().y(), stage->rect().center().y(), 1);
    }

    // This must stay above the saved values: members are initialised in the order of declaration,
    // and those below read through this reference. They are taken when the fixture is constructed,
    // before SetUp() changes the model.
    AppModel &model = AppModel::getInstance();
    const QStringList savedStopWords = model.acStopWords.items();
    const QString savedRes = model.deviceRes;
    const int savedWidth = model.stageWidth;
    const int savedHeight = model.stageHeight;
    std::unique_ptr<Stage> stage;
};

TEST_F(AttachCommentPopupTest, TheHeadingAndInputFollowTheCommentAndTheInputTakesTheFocus)
{
    // A widget has the focus only while its window is active, so the stage is activated first;
    // otherwise the focus check below could not succeed.
    QApplication::setActiveWindow(stage.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(stage.get()));
    struct Case
    {
        QString comment;
        QString head;
        QString selected;
    };
    // An empty comment means a new one and changes the heading. An existing comment arrives fully
    // selected, so that typing replaces it.
    const Case cases[] = {
        { "", "Add Comment", "" },
        { "Old harbour", "Edit Comment", "Old harbour" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.comment.toStdString());
        AttachCommentPopup *popup = openDialog(c.comment);
        EXPECT_EQ(popup->labHead()->text(), c.head);
        EXPECT_EQ(popup->txtInput()->text(), c.comment);
        EXPECT_EQ(popup->txtInput()->selectedText(), c.selected) << "all of an old one";
        EXPECT_TRUE(QTest::qWaitFor([&] { return popup->txtInput()->hasFocus(); }));
        EXPECT_EQ(stackNames(), QStringList { "AttachCommentPopup" });
        // Closed at the end of each pass because the stack check expects exactly one entry; a
        // dialog left open would make two in the next pass.
        popup->close();
    }
}

TEST_F(AttachCommentPopupTest, TheRegisteredFactoryTakesTheFieldsByName)
{
    // The factory is looked up by name, so it has to be registered before createPopup() is called.
    AttachCommentPopup::registerWithUi();
    Popup *made = UiRegistry::createPopup("AttachCommentPopup",
        QVariantMap {
            { "comment", "Old harbour" }, { "itemID", PictureID }, { "itemType", "PICTURE" } });
    auto *popup = qobject_cast<AttachCommentPopup *>(made);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->comment, "Old harbour");
    EXPECT_EQ(popup->itemID, PictureID);
    EXPECT_EQ(popup->itemType, "PICTURE");
    // This pop-up is never opened, so the test still owns it and deletes it.
    delete popup;
}

TEST_F(AttachCommentPopupTest, SaveStoresTheTrimmedTextWithItsKeywordsOrRefusesAnEmptyNewOne)
{
    struct Case
    {
        const char *what;
        QString comment; // the field as the opener sets it
        QString type;
        QString typed;
        bool refused;
        QString title; // stored afterwards
        int isSynced;
        QStringList tags;
    };
    // Whether a comment is new depends on the field given to the dialog, not on the row: the first
    // two cases pass an empty one although "Old harbour" is stored. From "Sunset over the harbour,
    // sunset at 7" the stop words "over", "the" and "at" drop out, the second "sunset" is a repeat
    // and "7" gives no tag, which leaves "harbour" and "sunset" in lower case. With "VIDEO" the id
    // matches but the kind does not, so the save runs through and changes nothing.
    const Case cases[] = {
        { "a new comment of blanks only", "", "PICTURE", "   \t ", true, "Old harbour", 1, {} },
        { "a new comment, trimmed, stop words and repeats left out", "", "PICTURE",
            "  Sunset over the harbour, sunset at 7  ", false,
            "Sunset over the harbour, sunset at 7", 0, { "harbour/3", "sunset/3" } },
        { "an old comment emptied", "Old harbour", "PICTURE", "  ", false, "", 0, {} },
        { "an unchanged comment is still written", "Old harbour", "PICTURE", "Old harbour", false,
            "Old harbour", 0, { "harbour/3", "old/3" } },
        { "the kind selects the row", "Old harbour", "VIDEO", "Boats", false, "Old harbour", 1,
            {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the same synced row with the old stamp and no tag links. Without
        // this, the title or links written by one case would be read as the result of the next.
        exec("UPDATE NoteAttachment SET AttachmentTitle = 'Old harbour', isSynced = 1, "
             "LastModifiedDateTime = ? WHERE UNoteAttachmentID = ?",
            { OldStamp, PictureID });
        exec("DELETE FROM NoteAttachmentTags");
        bridge.clearCalls();
        answers.clear();

        AttachCommentPopup *popup = openDialog(c.comment, c.type);
        popup->txtInput()->setText(c.typed);
        QTest::mouseClick(popup->btnSave(), Qt::LeftButton);
        // A refused save must leave the dialog usable: it stays on the stack and its button does
        // not stay pressed. In the other branch the stack is checked straight after the click,
        // before any waiting, which proves that closing does not depend on the store.
        if (c.refused) {
            EXPECT_EQ(toasts(), QStringList { "Please add any comment..." });
            EXPECT_EQ(stackNames(), QStringList { "AttachCommentPopup" }) << "stays open";
            EXPECT_FALSE(popup->btnSave()->isDown());
            popup->close();
        } else {
            EXPECT_TRUE(stackNames().isEmpty()) << "closes before the store answers";
            EXPECT_TRUE(waitFor("ITEM_DELETED_UPDATED", "REFRESH_DATA"))
                << "the store tells the screen";
            EXPECT_TRUE(toasts().isEmpty());
        }
        // Comes before the reading in both branches, as the refused one has waited for no event.
        settle();
        const QVariantMap row = storedRow();
        EXPECT_EQ(row.value("AttachmentTitle").toString(), c.title);
        EXPECT_EQ(row.value("isSynced").toInt(), c.isSynced);
        // Ties the two marks of a write together: a case that expects isSynced 0 must also have a
        // new stamp, and one that expects 1 must still have OldStamp.
        EXPECT_EQ(row.value("LastModifiedDateTime").toString() != OldStamp, c.isSynced == 0)
            << "stamped when written";
        EXPECT_EQ(storedTags(), c.tags);
    }
}

TEST_F(AttachCommentPopupTest, CancelAndAnOutsideTapOnTopCloseWithoutWriting)
{
    AttachCommentPopup *popup = openDialog("Old harbour");
    popup->txtInput()->setText("Unsaved");
    QTest::mouseClick(popup->btnCancel(), Qt::LeftButton);
    EXPECT_TRUE(stackNames().isEmpty());

    // Opened as a new comment with text in it, so a save by mistake would not be refused but would
    // store "Unsaved" and show up in the checks at the end.
    openDialog("")->txtInput()->setText("Unsaved");
    auto *above = new Popup("AbovePopup");
    above->open(stage->screens()->activeScreen());
    // The dialog takes 90 % of the width in portrait and is centred, which leaves 5 % on either
    // side, so a tap at (3, 3) falls outside it. The first tap closes nothing while another pop-up
    // is on top; the same tap closes the dialog once that one is gone.
    QTest::mouseClick(stage.get(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(stackNames(), QStringList({ "AttachCommentPopup", "AbovePopup" }))
        << "the pop-up above takes the tap";
    above->close();
    QTest::mouseClick(stage.get(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(stackNames().isEmpty());

    settle();
    EXPECT_EQ(storedRow().value("AttachmentTitle").toString(), "Old harbour");
    EXPECT_EQ(storedRow().value("isSynced").toInt(), 1);
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(AttachCommentPopupTest, WidthFollowsTheOrientationAndTheDialogStaysCentred)
{
    struct Case
    {
        const char *profile;
        Qt::Orientation orientation;
        int percent;
    };
    const Case cases[] = {
        { "phone-low", Qt::Vertical, 90 },
        { "phone-high", Qt::Horizontal, 60 },
        { "phone-very-very-high", Qt::Vertical, 90 },
        { "phone-very-very-high", Qt::Horizontal, 60 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            std::string(c.profile) + (c.orientation == Qt::Vertical ? " portrait" : " landscape"));
        useProfile(DeviceProfile::byName(c.profile), c.orientation);
        AttachCommentPopup *popup = openDialog("Old harbour");
        // Both widths are cut to whole pixels, the second from the result of the first. On
        // "phone-low" in portrait, 480 wide, the dialog gets 480 * 90 / 100 = 432 and its content
        // 432 * 80 / 100 = 345.
        const int width = stage->width() * c.percent / 100;
        EXPECT_EQ(popup->width(), width);
        EXPECT_EQ(popup->content()->width(), width * 80 / 100);
        EXPECT_NEAR(popup->content()->geometry().center().x(), popup->rect().center().x(), 1);
        expectCentred(popup);

        // Turned: sized and centred again.
        stage->setOrientation(c.orientation == Qt::Vertical ? Qt::Horizontal : Qt::Vertical);
        // The expected share swaps with the orientation, and the stage's width has changed too:
        // "phone-low" goes from 90 % of 480 to 60 % of 800, from 432 to 480 pixels.
        const int turnedPercent = c.percent == 90 ? 60 : 90;
        EXPECT_EQ(popup->width(), stage->width() * turnedPercent / 100);
        expectCentred(popup);
        popup->close();
    }
}

TEST_F(AttachCommentPopupTest, TheDialogRisesAboveTheKeyboardAndClosingClearsTheFocus)
{
    // The keyboard's area is fixed before the dialog opens, because the dialog asks for it at
    // once. It covers the rows from 450 to 799 over a width of 480.
    const QRect keyboard(0, 450, 480, 350);
    stage->setSoftKeyboardGeometryForTesting(keyboard);
    QApplication::setActiveWindow(stage.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(stage.get()));

    AttachCommentPopup *popup = openDialog("");
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->isSoftKeyboardOpen(); }))
        << "the dialog asks for the keyboard";
    EXPECT_LE(popup->geometry().bottom(), keyboard.top());

    // Taking the focus away must also move the dialog back to the middle of the stage, not leave
    // it raised.
    stage->clearKeyboardFocus();
    EXPECT_FALSE(popup->txtInput()->hasFocus());
    expectCentred(popup);

    // The keyboard is brought back first; otherwise the last check would hold even if closing the
    // dialog did nothing to the focus.
    popup->txtInput()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->isSoftKeyboardOpen(); }));
    QTest::mouseClick(popup->btnCancel(), Qt::LeftButton);
    EXPECT_FALSE(stage->isSoftKeyboardOpen()) << "the focus goes with the dialog";
}

} // namespace
