/*
 * Checks two things a user can start from an open note: stepping through its pictures in a viewer,
 * and moving it to another notebook through a chooser. Each test stores its note first, opens it
 * with openNote, broadcasts a TovraEvent through send and then inspects the popup on top of the
 * stage. AppModel is a singleton shared by the tests and the screens, so SetUp sets the fields
 * used here before a stage exists.
 */
#include "clock/Clock.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/PicDisplayPopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/popups/ShowNotebookPopup.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/views/NoteView.h"
#include "storage/StorageLocations.h"
#include "support/HomeStandIn.h"
#include "support/MainDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QDir>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <memory>

namespace {

// The Z makes this a UTC instant. In the Europe/Berlin zone handed to the clock it reads
// 12:00:00.250, since Berlin is two hours ahead in June.
const QDateTime kNow = QDateTime::fromString("2025-06-09T10:00:00.250Z", Qt::ISODate);

// The note screen with the real picture viewer and notebook chooser.
class NoteViewViewerTest : public MainDbFixture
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
        // openNote looks the note screen up in UiRegistry by name, so registration has to come
        // before the first push.
        NoteView::registerWithUi();
        AlertPopup::registerWithUi();
        PicDisplayPopup::registerWithUi();
        ShowNotebookPopup::registerWithUi();
        HomeStandIn::registerWithUi();
        stage = std::make_unique<Stage>();
        PopupStackBinding::bind(*stage);
        stage->resize(480, 800);
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
    }

    void TearDown() override
    {
        // The stage goes first, then settle and drain let outstanding work finish while the
        // database fixture is still up.
        stage.reset();
        settle();
        ASSERT_TRUE(drain());
        MainDbFixture::TearDown();
    }

    // The note must have been added.
    NoteView *openNote(const QString &id, const QString &bookId)
    {
        // For id N1 this stores attachment QN1, which gives the note an item to list. The wait at
        // the end depends on itemRows becoming non-empty.
        addAttachment("Q" + id, id, "QuickNote", "call first", "", "2025-05-01 09:00:00.000");
        NoteNavigationDataClass nav;
        nav.Action = "OPEN_NOTE";
        nav.noteID = id;
        nav.noteTitle = "Title " + id;
        nav.notebookID = bookId;
        stage->screens()->pushScreen(UiRegistry::screen(NoteView::NAME), QVariant::fromValue(nav));
        settle();
        auto *v = qobject_cast<NoteView *>(stage->screens()->activeScreen());
        EXPECT_TRUE(v);
        EXPECT_TRUE(QTest::qWaitFor([v] { return !v->itemRows().isEmpty(); }, kWaitMs));
        return v;
    }

    // Creates the folder first because QImage::save does not make missing directories. The full
    // path is returned so that a test can compare it with the viewer's image source.
    static QString writePicture(const QString &name)
    {
        const QString folder = StorageLocations::internalMediaFolder();
        QDir().mkpath(folder);
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        EXPECT_TRUE(image.save(folder + "/" + name, "PNG"));
        return folder + "/" + name;
    }

    // fill runs after Action and Mode are set, so it adds the fields a message needs beyond those
    // two.
    static void send(const QString &action, const QString &mode,
        const std::function<void(OptionDataClass &)> &fill)
    {
        OptionDataClass data;
        data.Action = action;
        data.Mode = mode;
        fill(data);
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
    }

    Popup *top() const { return stage->popups()->topPopup(); }

    // Reads the stored link instead of AppModel, so a test can tell that the move reached the
    // database.
    QString bookOf(const QString &noteId)
    {
        return scalar("SELECT UBookID FROM NotebookXReference WHERE UNoteID = ?", { noteId })
            .toString();
    }
};

TEST_F(NoteViewViewerTest, APictureOfTheNoteOpensTheViewerThatStepsThroughItsPictures)
{
    // The files lack the th_ prefix that the attachment rows carry. Opening two.png must therefore
    // find the row th_two.png, yet show the file two.png.
    const QString first = writePicture("one.png");
    const QString second = writePicture("two.png");
    addNote("N1", "2025-05-01 08:00:00.000");
    addAttachment("P1", "N1", "PICTURE", "", "th_one.png", "2025-05-01 10:00:00.000");
    addAttachment("P2", "N1", "PICTURE", "", "th_two.png", "2025-05-01 11:00:00.000");
    openNote("N1", "1");
    // The pictures arrive after the note opens. The QuickNote from openNote is a third attachment
    // but not a picture, hence 2.
    ASSERT_TRUE(
        QTest::qWaitFor([] { return AppModel::getInstance().notePics.size() == 2; }, kWaitMs));
    send("SHOW_ATTACHMENT_ITEM", "PICTURE", [](OptionDataClass &d) { d.FileName = "two.png"; });
    auto *viewer = qobject_cast<PicDisplayPopup *>(top());
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->bar()->isVisible());
    const QVariantList &pics = AppModel::getInstance().notePics;
    // The order of the pictures is left open, so only the range is checked, which also guards the
    // at() call below.
    ASSERT_TRUE(viewer->xPic >= 0 && viewer->xPic < 2);
    EXPECT_EQ(pics.at(viewer->xPic).toMap().value("FileName").toString(), "th_two.png");
    EXPECT_EQ(viewer->myImage()->source().toString(), PicDisplayPopup::sourceForPath(second));
    // With two pictures, two clicks must come back to the start, so one of them has to wrap. From
    // index 1 the steps are 0 and 1; from index 0 they are 1 and 0.
    viewer->btnNext()->click();
    EXPECT_EQ(viewer->myImage()->source().toString(), PicDisplayPopup::sourceForPath(first));
    viewer->btnNext()->click();
    EXPECT_EQ(viewer->myImage()->source().toString(), PicDisplayPopup::sourceForPath(second));
}

TEST_F(NoteViewViewerTest, TheChooserMovesTheNoteToTheNotebookPicked)
{
    exec("INSERT INTO Notebook (UBookID, UserID, NotebookTitle, isSynced, isDeleted, "
         "CreatedDateTime, LastModifiedDateTime) VALUES ('W', 1, 'Work', 0, 0, ?, ?)",
        { "2025-03-01 10:00:00.000", "2025-03-01 10:00:00.000" });
    addNote("N1", "2025-05-01 08:00:00.000");
    openNote("N1", "1");
    AppModel::getInstance().notebookID = "1";
    send("OPTION_CLICKED", "NOTE_EDIT", [](OptionDataClass &d) { d.Option = "MoveToNotebook"; });
    // A QPointer turns null when the popup is destroyed, which is what the last wait of this test
    // looks for.
    QPointer<ShowNotebookPopup> chooser = qobject_cast<ShowNotebookPopup *>(top());
    ASSERT_TRUE(chooser);
    // Three rows are the two built-in notebooks and Work, so index 2 below is Work.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chooser->rows().size() == 3; }, kWaitMs));
    EXPECT_EQ(AppModel::getInstance().strUBookID, "1") << "the note's notebook is preselected";
    chooser->tapRow(2);
    chooser->btnDone()->click();
    // The model has to change within the click itself, while the database row is read only after
    // settle.
    EXPECT_EQ(AppModel::getInstance().notebookID, "W");
    settle();
    EXPECT_EQ(bookOf("N1"), "W");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !chooser; }, kWaitMs));
}

} // namespace
