/*
 * Runs a picture tile against real files in a temporary app folder and checks which file it finds,
 * how it draws it, how wide it is and where a tap leads. A test places files with put(), shows a
 * tile on a named screen with showOn() and gives it a row; the outcome is read from the tile, from
 * the shared row in AppModel.notePics, from the model's top pop-up or from the events collected in
 * sent. These last places outlive a single case, so looping tests clear them between cases.
 * Density and edit state also live in the model and must be set before the step that reads them.
 */
#include "com/components/renderers/noteItems/PictureItemRenderer.h"

#include "clock/Clock.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/renderers/NotePicRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/utils/DateUtils.h"
#include "com/utils/MediaFolder.h"
#include "storage/StorageLocations.h"
#include "support/TempAppDir.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// AppRoot is the storage directory itself, not a place where the tile looks. Tests use it for
// files that must not be found, and the tap test uses it to say that a media file is nowhere.
enum class Folder { Thumbs, External, Internal, Samples, AppRoot };

// A screen of a given name holding one tile.
class HostScreen : public Screen
{
public:
    explicit HostScreen(const QString &name)
        : Screen(name)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        tile = new PictureItemRenderer(this);
        // The alignment leaves the tile at its own size. Without it the column would stretch the
        // tile, and the width checks would measure the screen.
        column->addWidget(tile, 0, Qt::AlignLeft | Qt::AlignTop);
        column->addStretch(1);
    }
    PictureItemRenderer *tile;
};

// The title is empty, so the tile falls back to the original file name. ServerFileID 0 stands for
// a row with nothing to fetch; tests that need a received file overwrite it.
QVariantMap item(const QString &kind, const QString &fileName, const QString &noteId = "N1")
{
    return { { "AttachmentType", kind }, { "FileName", fileName }, { "UNoteID", noteId },
        { "AttachmentTitle", "" }, { "OriginalFileName", "IMG_0001.jpg" }, { "ServerFileID", 0 },
        { "ItemSize", 2048 } };
}

// One colour in the left quarter, another in the middle half, a third on
// the right: shows whether a wide picture was stretched or cut.
QImage bands(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, w / 4, h, Qt::red);
    p.fillRect(w / 4, 0, w / 2, h, Qt::green);
    // The last band takes whatever is left, so it reaches the right edge even if the width does
    // not divide by four: for 10 it covers columns 7 to 9.
    p.fillRect(3 * w / 4, 0, w - 3 * w / 4, h, Qt::blue);
    return img;
}

// Hears the presses and releases that reach a widget.
class PressCounter : public QObject
{
    Q_OBJECT
public:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease)
            Q_EMIT pressed();
        // Returning false lets the event go on as if no filter were there; the object only counts.
        return false;
    }
Q_SIGNALS:
    void pressed();
};

class PictureItemRendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        model.clearPopups();
        model.deviceRes = QStringLiteral("HIGH");
        model.bNoteEditable = false;
        model.notePics.clear();
        // Replaces the packaged samples with a folder the test can fill; folder() gives the same
        // path for Samples.
        PictureItemRenderer::setSamplesFolderForTesting(dir.filePath("samples"));
        for (Folder f : { Folder::Thumbs, Folder::External, Folder::Internal, Folder::Samples })
            QDir().mkpath(folder(f));
        PopupStackBinding::bind(stage);
        stage.show();
        // Collects the data of events sent by the tile. Events with another kind of data are
        // skipped, and the data is copied, so sent stays valid after the dispatch is over.
        TovraEvent::getInstance().addEventListener(
            QString(TovraEvent::TOVRA_EVENT), &listener, [this](const TovraAbstractEvent &e) {
                if (const auto *data = e.dataAs<OptionDataClass>())
                    sent.append(*data);
            });
    }

    void TearDown() override
    {
        model.clearPopups();
        model.deviceRes = savedRes;
        model.bNoteEditable = false;
        model.notePics.clear();
        // The temporary folder goes away with the fixture, so its path must not stay behind as the
        // samples folder.
        PictureItemRenderer::setSamplesFolderForTesting({});
    }

    // Apart from the samples, paths come from the same functions as the application's own, so the
    // tests follow if a folder moves.
    QString folder(Folder f) const
    {
        switch (f) {
        case Folder::Thumbs:
            return MediaFolder::thumbnailFolder();
        case Folder::External:
            return StorageLocations::externalMediaFolder();
        case Folder::Internal:
            return StorageLocations::internalMediaFolder();
        case Folder::Samples:
            return dir.filePath("samples");
        case Folder::AppRoot:
            return StorageLocations::applicationStorageDirectory();
        }
        return {};
    }

    // A small picture; a video is a file that no picture reader takes.
    QString put(Folder f, const QString &name, QColor colour = Qt::darkCyan) const
    {
        const QString path = QDir(folder(f)).filePath(name);
        // The 64 equal bytes make a file that exists but cannot be decoded as an image, which is
        // what the tile meets when it is pointed at a video.
        if (name.endsWith(".mp4")) {
            QFile video(path);
            EXPECT_TRUE(video.open(QIODevice::WriteOnly));
            video.write(QByteArray(64, '\x01'));
            return path;
        }
        QImage img(8, 6, QImage::Format_RGB32);
        img.fill(colour);
        // The format is given explicitly, so a file named "th_a.jpg" holds PNG data. Cases that
        // expect it to be drawn rely on the reader going by content and not by extension.
        EXPECT_TRUE(img.save(path, "PNG")) << qPrintable(path);
        return path;
    }

    PictureItemRenderer &showOn(const QString &screenName)
    {
        // The factory stores the new screen in host before returning it, and the line after the
        // push reads host. This needs pushScreen() to call the factory before it returns.
        stage.screens()->pushScreen(
            [this, screenName] { return host = new HostScreen(screenName); });
        return *host->tile;
    }

    // The row shared as the note screen shares it: AppModel.notePics and
    // the tile hold one record.
    QVariant shared(const QVariantMap &columns)
    {
        // One variant goes both into the list and back to the caller. A test can give the tile its
        // copy and then read a rewritten file name through notePics.
        const QVariant row = ItemRow(columns).toVariant();
        model.notePics.append(row);
        return row;
    }

    // Gives null both when nothing is open and when the top pop-up is of another type, so callers
    // assert on it before use.
    PlaceholderPopup *topPlaceholder() const
    {
        return qobject_cast<PlaceholderPopup *>(model.topPopup());
    }

    AppModel &model = AppModel::getInstance();
    // Read while the fixture is constructed, which is before SetUp() sets the density to HIGH, so
    // TearDown() restores the value from before the test.
    const QString savedRes = model.deviceRes;
    // Declared ahead of the stage on purpose of order: members are built from top to bottom and
    // destroyed in reverse, so the folder exists before the stage and outlasts its tiles.
    TempAppDir dir;
    Stage stage { DeviceProfile::byName("phone-low") };
    // Not owned here. It points at the screen last made by showOn() and is stale once that screen
    // is popped.
    HostScreen *host = nullptr;
    QObject listener;
    PressCounter pressesOnHost;
    QList<OptionDataClass> sent;
};

struct File
{
    Folder folder;
    const char *name;
};

TEST_F(PictureItemRendererTest, LookUpFollowsTheStepsAndRewritesTheSharedFileName)
{
    struct Case
    {
        const char *what;
        const char *kind;
        const char *fileName;
        const char *noteId;
        QList<File> files;
        // The name expected in the shared row after setData(), which may differ from the one put
        // in.
        const char *keptName;
        Folder shownFolder;
        const char *shownName;
        // Whether the expected file is there. If nothing is found, the tile still has a path, but
        // no picture.
        bool exists;
        bool playMark;
    };
    // For a picture, the prefixed thumbnail is tried first, and finding it writes the prefix into
    // the row: "b.png" becomes "th_b.png". Failing that, the bare name is tried and kept, so
    // "th_c.jpg" becomes "c.jpg". External media comes before internal. A video keeps its name and
    // loses only its last extension for the thumbnail: "v.clip.mp4" leads to "th_v.clip.jpg".
    // Samples look in their own folder and ignore a thumbnail elsewhere.
    const Case cases[] {
        { "camera picture with its thumbnail", "PICTURE", "th_a.jpg", "N1",
            { { Folder::Thumbs, "th_a.jpg" }, { Folder::External, "a.jpg" } }, "th_a.jpg",
            Folder::Thumbs, "th_a.jpg", true, false },
        { "attached picture gains the prefix", "PICTURE", "b.png", "N1",
            { { Folder::Thumbs, "th_b.png" } }, "th_b.png", Folder::Thumbs, "th_b.png", true,
            false },
        { "attached picture without thumbnail: external media", "PICTURE", "b.png", "N1",
            { { Folder::External, "b.png" }, { Folder::Internal, "b.png" } }, "b.png",
            Folder::External, "b.png", true, false },
        { "attached picture without thumbnail: internal media", "PICTURE", "b.png", "N1",
            { { Folder::Internal, "b.png" } }, "b.png", Folder::Internal, "b.png", true, false },
        { "camera picture: thumbnails under the bare name", "PICTURE", "th_c.jpg", "N1",
            { { Folder::Thumbs, "c.jpg" } }, "c.jpg", Folder::Thumbs, "c.jpg", true, false },
        { "nothing anywhere: the internal media file", "PICTURE", "th_c.jpg", "N1", {}, "c.jpg",
            Folder::Internal, "c.jpg", false, false },
        { "th_ inside the name is no prefix", "PICTURE", "a_th_b.png", "N1",
            { { Folder::Thumbs, "a_th_b.png" } }, "a_th_b.png", Folder::Thumbs, "a_th_b.png", true,
            false },
        { "video thumbnail by its base name", "VIDEO", "v.clip.mp4", "N1",
            { { Folder::Thumbs, "th_v.clip.jpg" } }, "v.clip.mp4", Folder::Thumbs, "th_v.clip.jpg",
            true, true },
        { "video without thumbnail points at the video", "VIDEO", "v.mp4", "N1",
            { { Folder::External, "v.mp4" } }, "v.mp4", Folder::External, "v.mp4", true, true },
        { "sample picture: packaged folder only", "PICTURE", "s.png", "Sample_3",
            { { Folder::Samples, "s.png" }, { Folder::Thumbs, "th_s.png" } }, "s.png",
            Folder::Samples, "s.png", true, false },
        { "sample video: no play mark", "VIDEO", "sv.mp4", "NoteSample1",
            { { Folder::Thumbs, "th_sv.jpg" } }, "sv.mp4", Folder::Samples, "sv.mp4", false,
            false },
    };
    PictureItemRenderer &tile = showOn("CreateNoteView");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with empty folders. Otherwise the "th_b.png" of the second case would
        // still be found in the third, which expects the external file.
        for (Folder f : { Folder::Thumbs, Folder::External, Folder::Internal, Folder::Samples })
            for (const QString &name : QDir(folder(f)).entryList(QDir::Files))
                QFile::remove(QDir(folder(f)).filePath(name));
        for (const File &file : c.files)
            put(file.folder, file.name);
        // Cleared first, so that first() below is the row of this case.
        model.notePics.clear();
        const QVariant row = shared(item(c.kind, c.fileName, c.noteId));
        tile.setData(row);

        EXPECT_EQ(model.notePics.first().toMap().value("FileName").toString(), c.keptName);
        const QString shown = QDir(folder(c.shownFolder)).filePath(c.shownName);
        // Both sides are made absolute, so a different spelling of the same folder is no failure.
        EXPECT_EQ(
            QFileInfo(tile.picturePath()).absoluteFilePath(), QFileInfo(shown).absoluteFilePath());
        // A video file itself is no picture: the area stays empty.
        const bool drawable = c.exists && !QString(c.shownName).endsWith(".mp4");
        EXPECT_EQ(!tile.picture().isNull(), drawable);
        EXPECT_EQ(tile.hasPlayMark(), c.playMark);
    }
}

TEST_F(PictureItemRendererTest, PackagedSamplesResolveInsideTheResourceFolder)
{
    // Any packaged folder works the same way; the icon drawings are one.
    PictureItemRenderer::setSamplesFolderForTesting(":/icons/dd");
    // Needs neither tile nor stage, since lookUp() is static. The note id "Sample1" sends it to
    // the samples folder, here a Qt resource path instead of one on disk.
    const auto found = PictureItemRenderer::lookUp(item("PICTURE", "play.svg", "Sample1"));
    EXPECT_TRUE(found.exists);
    EXPECT_EQ(found.path, ":/icons/dd/play.svg");
    EXPECT_EQ(found.fileName, "play.svg");
}

TEST_F(PictureItemRendererTest, AnUnsafeNameIsAMissingFileAndNeverShown)
{
    // Files the unsafe names would reach if they were joined to a folder.
    put(Folder::AppRoot, "x");
    put(Folder::AppRoot, "th_x");
    // With the prefix in front, ".." turns into "th_..", an ordinary name. Making a folder of that
    // name means the prefixed path does exist, so the name has to be refused for what it is and
    // not because nothing was found.
    QDir().mkpath(QDir(folder(Folder::Thumbs)).filePath("th_.."));
    // The explicit length of 6 keeps the text after the embedded null character; without it the
    // string would end after "x".
    const QString names[] { "../x", "/etc/passwd", "a/../../b", "th_../x", "..\\x",
        QString::fromUtf16(u"x\0.png", 6), "..", ".", "" };
    PictureItemRenderer &tile = showOn("CreateNoteView");
    // Nine names, two kinds and two note ids make 36 combinations, as pictures, videos and samples
    // are looked up in different ways.
    for (const QString &name : names) {
        for (const char *kind : { "PICTURE", "VIDEO" }) {
            for (const char *noteId : { "N1", "Sample1" }) {
                SCOPED_TRACE(QString("%1 %2 %3").arg(name, kind, noteId).toStdString());
                model.notePics.clear();
                QVariantMap columns = item(kind, name, noteId);
                // A server id would normally make a tap on this screen offer a download for a file
                // not found. Setting one gives the check on the top pop-up below something to
                // catch.
                columns["ServerFileID"] = 7;
                tile.setData(shared(columns));
                // The row keeps the name exactly as it came, with no prefix added or removed.
                EXPECT_EQ(model.notePics.first().toMap().value("FileName").toString(), name);
                EXPECT_TRUE(tile.picturePath().isEmpty());
                EXPECT_TRUE(tile.picture().isNull());

                sent.clear();
                QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(20, 20));
                EXPECT_TRUE(sent.isEmpty());
                EXPECT_EQ(model.topPopup(), nullptr) << "nothing is fetched for it either";
            }
        }
    }
}

TEST_F(PictureItemRendererTest, ALinkLeadingOutOfItsFolderIsNoThumbnail)
{
    const QString outside = put(Folder::AppRoot, "secret.png");
    // Both links resolve to a readable PNG, so the tile can reject them only because the target
    // lies outside the folder. The links are asserted, because if they failed to be made the test
    // would pass for the wrong reason.
    ASSERT_TRUE(QFile::link(outside, QDir(folder(Folder::Thumbs)).filePath("th_a.png")));
    ASSERT_TRUE(QFile::link(outside, QDir(folder(Folder::Internal)).filePath("a.png")));
    PictureItemRenderer &tile = showOn("CreateNoteView");
    tile.setData(shared(item("PICTURE", "a.png")));
    EXPECT_TRUE(tile.picture().isNull());
    // No prefix was added, which shows that the linked "th_a.png" did not count as a thumbnail.
    EXPECT_EQ(model.notePics.first().toMap().value("FileName").toString(), "a.png");
}

TEST_F(PictureItemRendererTest, PictureWidthFollowsScreenOrientationAndDensity)
{
    struct Case
    {
        const char *screen;
        QSize stage;
        const char *res;
        qreal width;
    };
    // On the note screen in landscape a fixed strip is taken off first: at LOW (800 - 80) * 0.465
    // = 334.8. In portrait it is a plain share of the width, at LOW 480 * 0.445 = 213.6. Any other
    // screen takes 0.3 of the longer side, so 480 by 800 gives 240 just as 800 by 480 does.
    const Case cases[] {
        { "CreateNoteView", { 800, 480 }, "LOW", (800 - 80) * 0.465 },
        { "CreateNoteView", { 800, 480 }, "HIGH", (800 - 200) * 0.46 },
        { "CreateNoteView", { 480, 800 }, "LOW", 480 * 0.445 },
        { "CreateNoteView", { 480, 800 }, "VERY_HIGH", 480 * 0.44 },
        { "CreateNoteView", { 600, 600 }, "HIGH", 600 * 0.44 }, // square is not landscape
        { "SearchView", { 800, 480 }, "LOW", 800 * 0.3 },
        { "ShowAllView", { 480, 800 }, "HIGH", 800 * 0.3 },
        { "", { 480, 800 }, "LOW", 800 * 0.3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " " + c.res);
        EXPECT_DOUBLE_EQ(PictureItemRenderer::pictureWidthFor(c.screen, c.stage, c.res), c.width);
    }
}

TEST_F(PictureItemRendererTest, TileTakesItsWidthAtLayoutAndAgainWhenTheStageTurns)
{
    // LOW selects the factors 0.445 and 0.465 and the strip of 80 used in the checks below.
    model.deviceRes = QStringLiteral("LOW");
    stage.screens()->pushScreen([] { return new HostScreen("CreateNoteView"); });
    // This tile has no parent and is never laid out, so it keeps its starting width of 0.3 of the
    // stage, although a note screen is active.
    PictureItemRenderer unplaced;
    EXPECT_DOUBLE_EQ(unplaced.pictureWidth(), stage.width() * 0.3) << "before the first layout";

    PictureItemRenderer &tile = showOn("CreateNoteView");
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(tile.pictureWidth(), stage.width() * 0.445)
        << "shown while its screen was still being pushed";
    tile.setData(item("PICTURE", "a.png"));
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(tile.pictureWidth(), stage.width() * 0.445);
    // The area starts 5 pixels in and has the shape 4:3. Its height is rounded from the exact
    // width, not from the rounded one: a stage 320 wide gives 142.4 and 106.8, so 142 by 107.
    EXPECT_EQ(tile.pictureRect(),
        QRect(5, 5, qRound(stage.width() * 0.445), qRound(stage.width() * 0.445 * 0.75)));

    stage.setOrientation(Qt::Horizontal);
    QApplication::processEvents();
    // Makes sure that the stage really is in landscape; otherwise the next check would use the
    // wrong formula.
    ASSERT_GT(stage.width(), stage.height());
    EXPECT_DOUBLE_EQ(tile.pictureWidth(), (stage.width() - 80) * 0.465);
    // The 10 extra pixels are the margin of 5 on the left and on the right.
    EXPECT_EQ(tile.width(), qRound(tile.pictureWidth()) + 10);
}

TEST_F(PictureItemRendererTest, TitleDateAndPlayMark)
{
    const ScopedClock clock(QDateTime(QDate(2026, 3, 10), QTime(15, 0), QTimeZone::utc()), "UTC");
    PictureItemRenderer &tile = showOn("CreateNoteView");
    QVariantMap columns = item("VIDEO", "v.mp4");
    columns["CreatedDateTime"] = QDateTime(QDate(2026, 3, 2), QTime(9, 5), QTimeZone::utc());
    columns["AttachmentTitle"] = "Boat ride";
    tile.setData(columns);
    EXPECT_EQ(tile.titleText(), "Boat ride");
    // The expected text comes from DateUtils and not from a literal, so the next check is needed
    // to rule out that both are empty.
    EXPECT_EQ(
        tile.dateText(), DateUtils::GetDateTimeDetails(columns["CreatedDateTime"].toDateTime()));
    EXPECT_FALSE(tile.dateText().isEmpty());

    // An empty title gives way to the original file name, not to the stored name "v.mp4".
    columns["AttachmentTitle"] = "";
    tile.setData(columns);
    EXPECT_EQ(tile.titleText(), "IMG_0001.jpg");

    struct Mark
    {
        const char *res;
        int size;
    };
    for (const Mark m : { Mark { "LOW", 32 }, Mark { "MEDIUM", 48 }, Mark { "HIGH", 48 },
             Mark { "VERY_HIGH", 64 }, Mark { "VERY_VERY_HIGH", 64 } }) {
        SCOPED_TRACE(m.res);
        // The density is changed before setData(), so that the tile takes up the new mark size
        // with the row.
        model.deviceRes = m.res;
        tile.setData(columns);
        const QRect box = tile.pictureRect();
        const QRect mark = tile.playMarkRect();
        EXPECT_EQ(mark.size(), QSize(m.size, m.size));
        // The mark is centred in the picture area, counted from its corner at 5. An area 142 wide
        // and a mark of 32 give x = 5 + 55 = 60.
        EXPECT_EQ(mark.topLeft(),
            QPoint(5 + (box.width() - m.size) / 2, 5 + (box.height() - m.size) / 2));
    }
}

TEST_F(PictureItemRendererTest, SearchStretchesAWidePictureElsewhereItIsCut)
{
    QDir().mkpath(folder(Folder::Thumbs));
    // The picture is 4:1 and the area 4:3. Cut to fill the height, only the middle third shows,
    // about columns 133 to 267 of 400, all within the green band from 100 to 300. Stretched, the
    // red and blue quarters stay visible at the sides.
    ASSERT_TRUE(bands(400, 100).save(QDir(folder(Folder::Thumbs)).filePath("th_wide.png")));
    for (const char *screen : { "SearchView", "ShowAllView", "CreateNoteView" }) {
        SCOPED_TRACE(screen);
        PictureItemRenderer &tile = showOn(screen);
        tile.setData(item("PICTURE", "th_wide.png"));
        QApplication::processEvents();
        const QImage shot = tile.grab().toImage();
        const QRect box = tile.pictureRect();
        // Sampled three pixels inside the area, where the outer bands must show if nothing was cut
        // off.
        const QColor left = shot.pixelColor(box.left() + 3, box.center().y());
        const QColor right = shot.pixelColor(box.right() - 3, box.center().y());
        if (QString(screen) == "SearchView") {
            EXPECT_EQ(left, QColor(Qt::red));
            EXPECT_EQ(right, QColor(Qt::blue));
        } else {
            EXPECT_EQ(left, QColor(Qt::green));
            EXPECT_EQ(right, QColor(Qt::green));
        }
        stage.screens()->popScreen();
    }
}

// A picture whose file is not on this device shows a stand-in picture, not
// an empty frame.
TEST_F(PictureItemRendererTest, AMissingPictureShowsAStandInPicture)
{
    for (const char *kind : { "PICTURE", "VIDEO" }) {
        SCOPED_TRACE(kind);
        PictureItemRenderer &tile = showOn("CreateNoteView");
        // No file of this name is put anywhere, so the lookup comes up empty for both kinds.
        tile.setData(item(kind, "gone.jpg"));
        QApplication::processEvents();
        const QImage shot = tile.grab().toImage();
        const QRect box = tile.pictureRect();
        int ground = 0;
        int marks = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QRgb c = shot.pixel(x, y) & 0xFFFFFF;
                // Each comparison counts as 0 or 1, so the two sums are numbers of pixels in
                // exactly these colours; blended edge pixels count in neither.
                ground += c == PictureItemRenderer::PLACEHOLDER_GROUND;
                marks += c == PictureItemRenderer::PLACEHOLDER_MARK;
            }
        const int area = box.width() * box.height();
        EXPECT_GT(ground, area / 3) << "a filled picture area";
        EXPECT_GT(marks, area / 50) << "a picture drawn in it";
        stage.screens()->popScreen();
    }
}

TEST_F(PictureItemRendererTest, TapsRouteByScreenEditStateAndServerFile)
{
    struct Case
    {
        const char *what;
        const char *screen;
        bool editable;
        int serverFileId;
        Folder mediaAt; // AppRoot: nowhere
        const char *noteId;
        const char *expect; // "options", "download" or "show:<FileName>:<Type>"
    };
    // Options come up on any screen but the note screen, and there too while editing. When
    // viewing, a row with a server id whose file is in neither media folder leads to the download;
    // everything else is shown at once, even if the file is missing, as in the first case.
    const Case cases[] {
        { "viewing: show at once", "CreateNoteView", false, 0, Folder::AppRoot, "N1",
            "show:a.jpg:" },
        { "viewing a sample", "CreateNoteView", false, 0, Folder::AppRoot, "Sample1",
            "show:a.jpg:Sample" },
        { "editing: options", "CreateNoteView", true, 0, Folder::External, "N1", "options" },
        { "other screen: options", "ShowAllView", false, 12, Folder::AppRoot, "N1", "options" },
        { "search: options", "SearchView", false, 0, Folder::AppRoot, "N1", "options" },
        { "received, not fetched yet", "CreateNoteView", false, 12, Folder::AppRoot, "N1",
            "download" },
        { "received, fetched to external", "CreateNoteView", false, 12, Folder::External, "N1",
            "show:a.jpg:" },
        { "received, fetched to internal", "CreateNoteView", false, 12, Folder::Internal, "N1",
            "show:a.jpg:" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The editing case leaves "a.jpg" in the external folder. If it stayed, the case that
        // expects a download would find it and show it instead.
        for (Folder f : { Folder::External, Folder::Internal })
            QFile::remove(QDir(folder(f)).filePath("a.jpg"));
        if (c.mediaAt != Folder::AppRoot)
            put(c.mediaAt, "a.jpg");
        model.bNoteEditable = c.editable;
        PictureItemRenderer &tile = showOn(c.screen);
        // The row has the thumbnail's name, while the events and the download data are expected to
        // name the media file, "a.jpg".
        QVariantMap columns = item("PICTURE", "th_a.jpg", c.noteId);
        columns["ServerFileID"] = c.serverFileId;
        const QVariant row = shared(columns);
        tile.setData(row);
        sent.clear();
        // The filter sits on the screen that holds the tile, so it sees a press or release only if
        // the tile passes it on.
        QSignalSpy beyond(&pressesOnHost, &PressCounter::pressed);
        host->installEventFilter(&pressesOnHost);
        // The point (20, 20) lies inside the picture area, which starts at (5, 5).
        QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_EQ(beyond.count(), 0) << "the tap goes no further than the tile";

        const QString expect = c.expect;
        if (expect.startsWith("show:")) {
            EXPECT_EQ(model.topPopup(), nullptr);
            // Exactly one event is required before sent[0] is read; a second one would show the
            // picture twice.
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(sent[0].Action, "SHOW_ATTACHMENT_ITEM");
            EXPECT_EQ(sent[0].Mode, "PICTURE");
            EXPECT_EQ(QString("show:%1:%2").arg(sent[0].FileName, sent[0].Type), expect);
        } else {
            EXPECT_TRUE(sent.isEmpty());
            PlaceholderPopup *popup = topPlaceholder();
            ASSERT_TRUE(popup);
            EXPECT_TRUE(popup->isModal());
            EXPECT_EQ(popup->owner(), &tile);
            const QVariantMap data = popup->data().toMap();
            if (expect == "options") {
                EXPECT_EQ(popup->popupName(), "ItemOptionPopup");
                // The options pop-up gets the tile's own record, so changes made through it reach
                // the note's row.
                EXPECT_TRUE(ItemRow::of(data.value("dataObj")).sameRecord(ItemRow::of(row)));
            } else {
                EXPECT_EQ(popup->popupName(), "DownloadingServerFilePopup");
                const QVariantMap handed { { "ServerFileID", 12 }, { "ServerFileSize", 2048 },
                    { "Action", "SHOW_ATTACHMENT_ITEM" }, { "Mode", "PICTURE" },
                    { "FileName", "a.jpg" }, { "Type", "" } };
                // The whole map is compared, so an extra key fails as well. It holds the same
                // Action, Mode, FileName and Type as a direct show event, along with the id and
                // the size, which is the row's ItemSize of 2048.
                EXPECT_EQ(data, handed);
            }
        }
        // The pop-up is owned by the tile, so it is closed before the screen with the tile is
        // popped.
        model.clearPopups();
        stage.screens()->popScreen();
        model.notePics.clear();
    }
}

TEST_F(PictureItemRendererTest, RegisteredAsThePairRowsTile)
{
    // Has to run before the pair row gets its data, because the row makes its tiles through the
    // registered factory.
    PictureItemRenderer::registerWithUi();
    NotePicRenderer pair;
    pair.setData(QVariantList { item("PICTURE", "a.png"), item("VIDEO", "b.mp4") });
    ASSERT_EQ(pair.columnCount(), 2);
    // The play mark below shows that the tile is not only of the right type but has also received
    // its video row.
    EXPECT_TRUE(qobject_cast<PictureItemRenderer *>(pair.tiles().at(1)));
    EXPECT_TRUE(qobject_cast<PictureItemRenderer *>(pair.tiles().at(1))->hasPlayMark());
    // The factory belongs to the class and not to this row, so it is reset here to keep it from
    // reaching later tests in the same process.
    NotePicRenderer::setTileFactory({});
}

} // namespace

#include "PictureItemRendererTest.moc"
