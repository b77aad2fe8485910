/*
 * Runs the picture viewer on a real stage with small images drawn on the spot. A test fills
 * AppModel::notePics with rows, writes matching files into the internal, external or thumbnail
 * folder, opens the viewer by name with its fields and clicks through it. A step turns an index
 * into a row, the row's file name into a path through lookUp(), and that path into the shown
 * source; if no file is found, a download pop-up takes the viewer's place. The rows and the pop-up
 * stack live in the AppModel singleton, so the fixture clears them between tests.
 */
#include "com/components/popups/PicDisplayPopup.h"

#include "com/components/popups/PopupStackBinding.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/utils/MediaFolder.h"
#include "storage/StorageLocations.h"
#include "support/TempAppDir.h"
#include "ui/PopupManager.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class PicDisplayPopupTest : public testing::Test
{
protected:
    // Declared before the stage and so destroyed after it: the folders outlast a viewer that may
    // still show a file from them.
    TempAppDir home;
    std::unique_ptr<Stage> stage;

    void SetUp() override
    {
        // The singleton outlives each test, and rows left in it would change where a step wraps.
        AppModel::getInstance().notePics.clear();
        AppModel::getInstance().clearPopups();
        PicDisplayPopup::registerWithUi();
        stage = std::make_unique<Stage>();
        PopupStackBinding::bind(*stage);
        stage->resize(480, 800);
        stage->screens()->pushScreen([] { return new Screen("CreateNoteView"); });
        stage->show();
    }

    void TearDown() override
    {
        stage.reset();
        AppModel::getInstance().notePics.clear();
    }

    // A small picture drawn here, written into the folder.
    static QString writePicture(const QString &folder, const QString &name, QColor colour)
    {
        // The media folders need not exist yet, and save() does not create them.
        QDir().mkpath(folder);
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        // The painter is a temporary that ends with this statement, so the drawing is finished
        // before the image is saved.
        QPainter(&image).fillRect(5, 5, 10, 10, Qt::white);
        const QString path = folder + "/" + name;
        // The format is given outright, so even a file named .jpg holds PNG data.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    static QString internal() { return StorageLocations::internalMediaFolder(); }
    static QString external() { return StorageLocations::externalMediaFolder(); }
    static QString thumbs() { return MediaFolder::thumbnailFolder(); }

    // Builds a row in the form notePics holds. A leading "th_" in the file name is dropped by the
    // look-up, so "th_a.jpg" stands for the picture a.jpg.
    static QVariant entry(const QString &fileName, const QString &serverId = "0",
        const QString &noteId = "N1", double size = 0)
    {
        return ItemRow(
            QVariantMap { { "FileName", fileName }, { "ServerFileID", serverId },
                { "ItemSize", size }, { "AttachmentType", "PICTURE" }, { "UNoteID", noteId } })
            .toVariant();
    }

    PicDisplayPopup *openViewer(const QVariantMap &fields)
    {
        Popup *p = UiRegistry::createPopup(PicDisplayPopup::NAME, fields);
        p->open(stage->screens()->activeScreen(), true);
        return qobject_cast<PicDisplayPopup *>(p);
    }

    Popup *top() const { return stage->popups()->topPopup(); }
    // Empty both for a picture without a source and for a viewer that has no picture control, as
    // after closing.
    static QString shown(PicDisplayPopup *v)
    {
        return v->myImage() ? v->myImage()->source().toString() : QString();
    }
};

TEST_F(PicDisplayPopupTest, StepsWrapAroundTheNotesPictures)
{
    QStringList paths;
    for (const char *name : { "a.jpg", "b.jpg", "c.jpg" })
        paths << writePicture(internal(), QString::fromLatin1(name), Qt::blue);
    // Prefixed and plain names are mixed to show that both lead to the full picture.
    AppModel::getInstance().notePics
        = QVariantList { entry("th_a.jpg"), entry("th_b.jpg"), entry("c.jpg") };
    struct Case
    {
        int from;
        bool next;
        int to;
    };
    // With three pictures the valid indexes are 0 to 2. A start at 3 or -1 must not read outside
    // the list: from 3, next goes to 0 and previous to 2, just as if the viewer stood at either
    // end.
    const QList<Case> cases {
        { 0, true, 1 },
        { 2, true, 0 }, // past the last: the first
        { 0, false, 2 }, // before the first: the last
        { 1, false, 0 },
        { 3, true, 0 }, // the count: the picture was not in the list
        { 3, false, 2 },
        { -1, true, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << (c.next ? " next" : " previous"));
        PicDisplayPopup *v = openViewer({ { "xPic", c.from }, { "isSinglePicView", false } });
        c.next ? v->btnNext()->click() : v->btnPrevious()->click();
        EXPECT_EQ(v->xPic, c.to);
        // Compared with the file at the new index, so the index and the picture have to move
        // together.
        EXPECT_EQ(shown(v), PicDisplayPopup::sourceForPath(paths.at(c.to)));
        v->close();
    }
}

TEST_F(PicDisplayPopupTest, APictureIsLookedUpAfreshAtEveryStep)
{
    const QString path = writePicture(internal(), "only.jpg", Qt::red);
    AppModel::getInstance().notePics = QVariantList { entry("th_only.jpg", "77") };
    PicDisplayPopup *v = openViewer({ { "xPic", 0 }, { "isSinglePicView", false } });
    for (QPushButton *button : { v->btnNext(), v->btnPrevious() }) {
        // With one picture each step wraps back to index 0, so xPic cannot show that anything
        // happened. Blanking the source first proves that the step sets it again.
        v->myImage()->setSource({});
        button->click();
        EXPECT_EQ(v->xPic, 0);
        EXPECT_EQ(shown(v), PicDisplayPopup::sourceForPath(path));
    }
    // A path remembered from the earlier steps would still be shown here; a fresh look-up finds
    // nothing and turns to the download.
    ASSERT_TRUE(QFile::remove(path));
    v->btnNext()->click();
    ASSERT_TRUE(top());
    EXPECT_EQ(top()->popupName(), PicDisplayPopup::DOWNLOAD_POPUP) << "the file went meanwhile";
}

TEST_F(PicDisplayPopupTest, LookUpTakesExternalThenInternalThenThumbnails)
{
    struct Case
    {
        const char *what;
        QStringList folders; // where "p.jpg" is written
        QString rowName;
        // Counts within this case's own folders, not within the search order: for "internal next"
        // 0 means the internal folder.
        int expected; // index in folders; -1: nothing found
    };
    const QString ext = external(), in = internal(), th = thumbs();
    // The unsafe name becomes "../tovra/p.jpg" once its prefix is dropped. It must find nothing
    // even though p.jpg has been written to the internal folder.
    const QList<Case> cases {
        { "external first", { ext, in, th }, "th_p.jpg", 0 },
        { "internal next", { in, th }, "th_p.jpg", 0 },
        { "thumbnail last", { th }, "th_p.jpg", 0 },
        { "plain stored name", { th }, "p.jpg", 0 },
        { "nowhere", {}, "th_p.jpg", -1 },
        { "unsafe name", { in }, "th_../tovra/p.jpg", -1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A file left by an earlier case would win the search; the external copy of the first
        // would hide all that follow.
        for (const QString &folder : { ext, in, th })
            QFile::remove(folder + "/p.jpg");
        QStringList written;
        for (const QString &folder : c.folders)
            written << writePicture(folder, "p.jpg", Qt::green);
        const QString found = PicDisplayPopup::lookUp(c.rowName);
        if (c.expected < 0)
            EXPECT_TRUE(found.isEmpty()) << found.toStdString();
        else
            EXPECT_EQ(QFileInfo(found).canonicalFilePath(),
                QFileInfo(written.at(c.expected)).canonicalFilePath());
    }
    // The thumbnail under its own name is not the picture.
    writePicture(th, "th_q.jpg", Qt::green);
    // The prefix is dropped before the search, so q.jpg is sought and the existing th_q.jpg does
    // not count.
    EXPECT_TRUE(PicDisplayPopup::lookUp("th_q.jpg").isEmpty());
}

TEST_F(PicDisplayPopupTest, AMissingPictureClosesTheViewerAndDownloadsIt)
{
    struct Case
    {
        QString noteId;
        QString serverId;
        QString type;
    };
    const QList<Case> cases {
        { "N1", "0", "" }, // no server copy known: asked all the same
        { "NoteSample2", "4411", "Sample" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.noteId.toStdString());
        // Both files are missing, but opening at index 0 looks nothing up; the step to index 1
        // does. The first row has size 0 and the second 2048, which shows whose data reached the
        // download.
        AppModel::getInstance().notePics = QVariantList { entry("th_gone.jpg"),
            entry("th_lost.jpg", c.serverId, c.noteId, 2048) };
        QPointer<PicDisplayPopup> v = openViewer({ { "xPic", 0 }, { "isSinglePicView", false } });
        // Taken before the click to prove that the download belongs to the screen. Owned by the
        // viewer, it would be tied to a pop-up that is closing.
        QWidget *screen = stage->screens()->activeScreen();
        v->btnNext()->click();
        EXPECT_TRUE(!v || !v->isOpen());
        auto *download = qobject_cast<PlaceholderPopup *>(top());
        ASSERT_TRUE(download);
        EXPECT_EQ(download->popupName(), PicDisplayPopup::DOWNLOAD_POPUP);
        EXPECT_TRUE(download->isModal());
        EXPECT_EQ(download->owner(), screen);
        EXPECT_EQ(AppModel::getInstance().topPopupName(), PicDisplayPopup::DOWNLOAD_POPUP);
        EXPECT_EQ(AppModel::getInstance().popupArray.size(), 1) << "the viewer is off the stack";
        const QVariantMap d = download->data().toMap();
        EXPECT_EQ(d.value("ServerFileID").toString(), c.serverId);
        EXPECT_EQ(d.value("ServerFileSize").toDouble(), 2048);
        EXPECT_EQ(d.value("Action").toString(), "SHOW_ATTACHMENT_ITEM");
        EXPECT_EQ(d.value("Mode").toString(), "PICTURE");
        // The request names the full picture, so "th_lost.jpg" is asked for as lost.jpg.
        EXPECT_EQ(d.value("FileName").toString(), "lost.jpg");
        EXPECT_EQ(d.value("Type").toString(), c.type);
        // The next case again expects exactly one pop-up on the stack.
        download->close();
    }
}

TEST_F(PicDisplayPopupTest, AnUnsafeNameIsNeitherShownNorDownloaded)
{
    writePicture(external(), "x.jpg", Qt::red);
    AppModel::getInstance().notePics = QVariantList { entry("th_../tovra/x.jpg") };
    // An index of 1 equals the number of rows, so next wraps to 0, the row with the unsafe name.
    // The old source is cleared rather than left standing for the wrong picture, and the viewer
    // stays on top.
    PicDisplayPopup *v = openViewer(
        { { "xPic", 1 }, { "isSinglePicView", false }, { "picPath", "//some//picture.jpg" } });
    v->btnNext()->click();
    EXPECT_EQ(top(), v);
    EXPECT_TRUE(shown(v).isEmpty());
}

TEST_F(PicDisplayPopupTest, EmptyListStepsKeepThePicture)
{
    // No such file exists: a given source is kept as it is, and with no rows there is no index to
    // step to.
    PicDisplayPopup *v
        = openViewer({ { "xPic", 0 }, { "isSinglePicView", false }, { "picPath", "//a//b.jpg" } });
    v->btnNext()->click();
    v->btnPrevious()->click();
    EXPECT_EQ(top(), v);
    EXPECT_EQ(shown(v), "//a//b.jpg");
}

TEST_F(PicDisplayPopupTest, OpensOverTheWholeStageWithOrWithoutItsBar)
{
    const QString path = writePicture(internal(), "big.png", Qt::darkCyan);
    const QString source = PicDisplayPopup::sourceForPath(path);
    struct Case
    {
        QVariantMap fields;
        bool barShown;
    };
    // The second case leaves isSinglePicView out and still gets no bar, so a single picture is the
    // default. The third passes an image instead of a path.
    const QList<Case> cases {
        { { { "xPic", 0 }, { "isSinglePicView", false }, { "picPath", source } }, true },
        { { { "picPath", source } }, false }, // a sample note's picture
        { { { "isSinglePicView", true }, { "picSourceObject", QImage(path) } }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.barShown);
        // The previous pass ended with the stage turned to 800 by 480.
        stage->resize(480, 800);
        PicDisplayPopup *v = openViewer(c.fields);
        EXPECT_EQ(v->bar()->isVisible(), c.barShown);
        EXPECT_EQ(v->geometry(), QRect(0, 0, 480, 800));
        EXPECT_EQ(v->myImage()->widget()->geometry(), v->rect());
        auto *picture = dynamic_cast<ZoomablePicture *>(v->myImage());
        ASSERT_TRUE(picture);
        EXPECT_FALSE(picture->image().isNull()) << "the doubled path loads";
        // Turned: the whole stage again, bar as wide as it.
        stage->resize(800, 480);
        QCoreApplication::processEvents();
        EXPECT_EQ(v->geometry(), QRect(0, 0, 800, 480));
        EXPECT_EQ(v->bar()->width(), 800);
        EXPECT_EQ(v->myImage()->widget()->size(), QSize(800, 480));
        v->btnClose()->click();
        EXPECT_FALSE(v->isOpen());
        EXPECT_EQ(v->myImage(), nullptr) << "the picture control goes with the viewer";
        EXPECT_FALSE(AppModel::getInstance().hasPopups());
    }
}

} // namespace
