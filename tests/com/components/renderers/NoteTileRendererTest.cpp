/*
 * Drives NoteTileRenderer in two ways: through its static functions, which take a row or a text
 * and return a title, preview, colour key, badge list or picture path, and through a real tile on
 * a stage. For the second, the fixture's showOn() pushes a small screen holding one tile and feeds
 * it a row; the tests then read the tile back or tap it and look at the screen stack and the
 * popups. The AppModel singleton is shared by all of it, so the fixture puts its popups and size
 * class back after each test. Picture tests write real image files first, because the path lookup
 * depends on which files exist.
 */
#include "com/components/renderers/NoteTileRenderer.h"

#include "com/components/popups/PopupStackBinding.h"
#include "com/components/renderers/noteItems/PictureItemRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/utils/MediaFolder.h"
#include "native/ScriptedNativeBridge.h"
#include "storage/StorageLocations.h"
#include "support/TempAppDir.h"
#include "ui/LayoutCheck.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

enum class Folder { Thumbs, External, Internal, Samples };

// A screen with nothing but one tile. The tile is a child of the screen and goes away with it, so
// a reference from showOn() is good only while that screen lives.
class TileScreen : public Screen
{
public:
    explicit TileScreen(const QString &name)
        : Screen(name)
    {
        auto *column = new QVBoxLayout(this);
        tile = new NoteTileRenderer(this);
        // With an alignment set, the layout leaves the tile at its own size instead of stretching
        // it over the column, so the tile-local points the tests tap keep their meaning.
        column->addWidget(tile, 0, Qt::AlignLeft | Qt::AlignTop);
        column->addStretch(1);
    }
    NoteTileRenderer *tile;
};

// The base row that tests copy and change. It has no PicName and no counts, so it shows neither
// picture nor badges, and its ColorCode is the third palette entry, which gives "NoteTile3".
QVariantMap note(const QString &id = QStringLiteral("N1"))
{
    return { { "UNoteID", id }, { "NoteTitle", "Groceries" }, { "QNoteText", "milk" },
        { "LastModifiedDateTime", QDateTime(QDate(2024, 3, 5), QTime(15, 7)) },
        { "CreatedDateTime", QDateTime(QDate(2024, 3, 1), QTime(9, 0)) }, { "ColorCode", 16775884 },
        { "NotebookID", "nb-2" }, { "NotebookName", "Home" } };
}

class NoteTileRendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The model outlives each test, so popups left by an earlier one would be taken for this
        // test's own.
        model.clearPopups();
        // Tiles put on the stage must have the same size class as the "HIGH" that tests pass to
        // the static functions, or points worked out from metricsFor("HIGH") would miss their
        // targets.
        model.deviceRes = QStringLiteral("HIGH");
        PictureItemRenderer::setSamplesFolderForTesting(dir.filePath("samples"));
        // QImage::save() creates no directories, so the folders have to exist before put() writes
        // into them.
        for (Folder f : { Folder::Thumbs, Folder::External, Folder::Internal, Folder::Samples })
            QDir().mkpath(folder(f));
        PopupStackBinding::bind(stage);
        stage.show();
    }

    void TearDown() override
    {
        model.clearPopups();
        model.deviceRes = savedRes;
        PictureItemRenderer::setSamplesFolderForTesting({});
    }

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
        }
        // Each enumerator returns above; this is reached only for a value outside the enum.
        return {};
    }

    // Writes a tiny 8 x 6 picture and returns its path. The data is PNG whatever the name says, so
    // "beach.jpg" holds PNG too. A name may contain a subfolder, but the caller must have made it.
    QString put(Folder f, const QString &name) const
    {
        const QString path = QDir(folder(f)).filePath(name);
        QImage img(8, 6, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        EXPECT_TRUE(img.save(path, "PNG")) << qPrintable(path);
        return path;
    }

    // Pushes a new screen on top of whatever is there and fills its tile. The factory has to run
    // before pushScreen() returns, since shown is used straight after. Each call overwrites shown,
    // so only the newest tile is reachable through it.
    NoteTileRenderer &showOn(const QString &screenName, const QVariantMap &row = note())
    {
        stage.screens()->pushScreen(
            [this, screenName] { return shown = new TileScreen(screenName); });
        shown->tile->setData(ItemRow(row).toVariant());
        return *shown->tile;
    }

    AppModel &model = AppModel::getInstance();
    // Members are initialised in this order: model has to come before savedRes, which reads from
    // it, and savedRes takes the value before SetUp() changes it.
    const QString savedRes = model.deviceRes;
    TempAppDir dir;
    Stage stage { DeviceProfile::byName("phone-low") };
    TileScreen *shown = nullptr;
};

// The mark here depends on length alone and drops nothing: 47 letters come back as they are, 48
// come back whole with "..." after them. On "VERY_VERY_HIGH" the same step lies between 59 and 60.
TEST_F(NoteTileRendererTest, PreviewGetsTheMarkFromFortyEightCharactersOrSixtyOnTheLargestClass)
{
    struct Case
    {
        const char *res;
        int length;
        bool marked;
    };
    for (const Case &c : { Case { "LOW", 47, false }, Case { "LOW", 48, true },
             Case { "HIGH", 47, false }, Case { "HIGH", 48, true },
             Case { "VERY_VERY_HIGH", 59, false }, Case { "VERY_VERY_HIGH", 60, true } }) {
        // Narrow letters, so that no cut to the width adds a mark.
        const QString text(c.length, QLatin1Char('i'));
        const QString shown = NoteTileRenderer::previewFor(text, 40, QString::fromLatin1(c.res));
        EXPECT_EQ(shown, c.marked ? text + "..." : text) << c.res << " " << c.length;
    }
}

TEST_F(NoteTileRendererTest, PreviewTurnsEachRunOfLineBreaksIntoTwoBlanks)
{
    EXPECT_EQ(NoteTileRenderer::previewFor("a\n\nb", 40, "HIGH"), "a  b");
    // The run "\r\n\r" counts as one break and the later "\n" as another, so each gives two
    // blanks, however many characters it had.
    EXPECT_EQ(NoteTileRenderer::previewFor("a\r\n\rb\nc", 40, "HIGH"), "a  b  c");
    EXPECT_EQ(NoteTileRenderer::previewFor({}, 40, "HIGH"), "");
}

TEST_F(NoteTileRendererTest, CutsAreMeasuredInTheLabelFontNotCountedInCharacters)
{
    // The test measures with its own copy of the title font, bold at 24 pixels, which must stay
    // equal to what titleFor() uses for "HIGH"; otherwise the bounds below no longer fit.
    QFont bold;
    bold.setPixelSize(24);
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int width = 2 * 280 - 60; // title beside a quick text on "HIGH"
    // A wide and a narrow letter in the same 500 pixels: a cut by character count would keep
    // equally many of both and break one of the two bounds.
    for (QChar letter : { QLatin1Char('W'), QLatin1Char('i') }) {
        QVariantMap row = note();
        row["NoteTitle"] = QString(400, letter);
        const QString cut = NoteTileRenderer::titleFor(row, "HIGH");
        // Has to stop the test on failure, because the count of kept letters below takes the last
        // three characters to be the mark.
        ASSERT_TRUE(cut.endsWith("...")) << letter.toLatin1();
        const qsizetype kept = cut.size() - 3;
        EXPECT_LE(fm.horizontalAdvance(cut), width);
        // One letter more would not have fitted, so the cut is as long as it can be. This works
        // because the title repeats a single letter and any prefix can be rebuilt from its length.
        EXPECT_GT(fm.horizontalAdvance(QString(kept + 1, letter) + "..."), width);
    }
    // Without a quick text the title has three lines' room.
    QVariantMap row = note();
    row["NoteTitle"] = QString(400, QLatin1Char('W'));
    const qsizetype withText = NoteTileRenderer::titleFor(row, "HIGH").size();
    row["QNoteText"] = QString();
    EXPECT_GT(NoteTileRenderer::titleFor(row, "HIGH").size(), withText);
    // A title that fits is shown whole.
    EXPECT_EQ(NoteTileRenderer::titleFor(note(), "HIGH"), "Groceries");
}

// The second argument is the height of the title field above the preview. At 24 it still counts as
// low and more text is kept; at 25 the room shrinks, so the step on "HIGH" lies between these two.
TEST_F(NoteTileRendererTest, PreviewHasThreeLinesRoomOnlyUnderALowTitleField)
{
    const QString text = QString(200, QLatin1Char('m'));
    const QString underShort = NoteTileRenderer::previewFor(text, 24, "HIGH");
    const QString underTall = NoteTileRenderer::previewFor(text, 25, "HIGH");
    EXPECT_TRUE(underTall.endsWith("..."));
    EXPECT_GT(underShort.size(), underTall.size());
}

// Above a picture the preview has fewer lines' room than its text may wrap
// to: the last line it holds ends in the mark.
TEST_F(NoteTileRendererTest, PreviewAboveAPictureEndsItsLastLineInTheMark)
{
    put(Folder::Samples, "beach.jpg");
    struct Case
    {
        const char *res;
        const char *title;
        const char *text;
        bool shown; // false: not one line's room under the title
    };
    const char *novel
        = "Next book: a long novel about a lighthouse keeper who never leaves his island";
    const Case cases[] {
        { "LOW", "Book club", novel, true },
        { "LOW", "Groceries for the weekend", "milk, eggs, bread\nand coffee", true },
        { "LOW", "Trip to the coast with the whole family and the dog", "Pack the tent", false },
        { "MEDIUM", "Book club", novel, true },
        { "HIGH", "Book club", novel, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.res) + " " + c.text);
        // Set before the tile is built, so that the tile and the previewFor() call below work from
        // the same size class.
        model.deviceRes = QString::fromLatin1(c.res);
        QVariantMap row = note("Sample_2");
        row["PicName"] = "beach.jpg";
        row["NoteTitle"] = c.title;
        row["QNoteText"] = c.text;
        NoteTileRenderer &tile = showOn("ShowAllView", row);
        // Without a picture the preview would have its ordinary room and the rest of the case
        // would prove nothing.
        ASSERT_FALSE(tile.pictureRect().isEmpty());
        const QString shown = tile.previewText();
        EXPECT_EQ(!shown.isEmpty(), c.shown) << shown.toStdString();
        if (c.shown) {
            // A title height of 0 asks for the roomiest preview. The tile may show exactly that,
            // or something shorter that ends in the mark.
            const QString whole = NoteTileRenderer::previewFor(c.text, 0, model.deviceRes);
            EXPECT_TRUE(shown == whole || shown.endsWith(NoteTileRenderer::ELLIPSIS))
                << shown.toStdString();
        }
        // Neither cut nor wrapped past its place, as a last line of its own.
        for (const LayoutCheck::Problem &p : LayoutCheck::check(&tile))
            EXPECT_TRUE(shown.isEmpty() || p.text != shown) << p.toString().toStdString();
        // Takes this case's screen off, so the next one starts from the same stack.
        stage.screens()->popScreen();
    }
}

TEST_F(NoteTileRendererTest, BackgroundFollowsThePaletteAndFallsBackToTheEighth)
{
    // The order matters: entry i belongs to "NoteTile" followed by i + 1, so 14079702 gives
    // "NoteTile1" and 58868, the eighth, gives "NoteTile8".
    const qint64 palette[] = { 14079702, 16309759, 16775884, 14085887, 11008460, 4047359, 11500895,
        58868, 16413569, 16765440, 13076181, 7318626 };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(NoteTileRenderer::backgroundKeyFor(palette[i]), QString("NoteTile%1").arg(i + 1));
    // 14079703 is one above the first entry: only an exact match counts, not the nearest colour.
    for (qint64 other : { qint64(0), qint64(14079703), qint64(-1), qint64(0xFFFFFF) })
        EXPECT_EQ(NoteTileRenderer::backgroundKeyFor(other), "NoteTile8") << other;

    QVariantMap row = note();
    row["ColorCode"] = 14079702;
    EXPECT_EQ(showOn("ShowAllView", row).backgroundKey(), "NoteTile1");
}

TEST_F(NoteTileRendererTest, BadgesOnePerKindHeldInFixedOrder)
{
    QVariantMap row = note();
    row["EventCount"] = 2;
    row["TodoCount"] = 1;
    row["PicName"] = "missing.jpg";
    // Two events still give one badge, and a PicName gives none.
    EXPECT_EQ(NoteTileRenderer::badgeKeysFor(row), QStringList({ "Note_Event", "Note_Todo" }));

    for (const char *count :
        { "EventCount", "AudioCount", "FileCount", "ReminderCount", "VideoCount", "TodoCount" })
        row[count] = 1;
    // The order is not that of the map, which sorts its keys and would put AudioCount before
    // EventCount.
    EXPECT_EQ(NoteTileRenderer::badgeKeysFor(row),
        QStringList({ "Note_Event", "Note_Audio", "Note_Attach", "Note_Reminder", "Note_Video",
            "Note_Todo" }));
    EXPECT_TRUE(NoteTileRenderer::badgeKeysFor(note()).isEmpty());
}

// Each case leaves out the winner of the one before, so the next candidate in line has to be
// found.
TEST_F(NoteTileRendererTest, PictureIsTheFirstCandidateThatExists)
{
    struct File
    {
        Folder folder;
        const char *name;
    };
    struct Case
    {
        const char *what;
        QList<File> files;
        // The winner is not always listed first: in the second case the internal file stands at 0
        // and the external one, at 1, must win.
        int expected; // index into files; -1 none
    };
    // PicName "th_IMG1.png": B is "IMG1".
    const QList<Case> cases {
        { "thumbnail of B first",
            { { Folder::Thumbs, "th_IMG1.jpg" }, { Folder::External, "IMG1.jpg" },
                { Folder::Thumbs, "th_IMG1.png" }, { Folder::External, "IMG1.png" } },
            0 },
        { "then B in the external media folder",
            { { Folder::Internal, "IMG1.jpg" }, { Folder::External, "IMG1.jpg" },
                { Folder::Thumbs, "th_IMG1.png" } },
            1 },
        { "then B in the internal one",
            { { Folder::Internal, "IMG1.jpg" }, { Folder::Thumbs, "th_IMG1.png" } }, 0 },
        { "then the thumbnail by PicName",
            { { Folder::Thumbs, "th_IMG1.png" }, { Folder::Internal, "IMG1.png" } }, 0 },
        { "then the full picture", { { Folder::Internal, "IMG1.png" } }, 0 },
        { "nothing", {}, -1 },
    };
    for (const Case &c : cases) {
        // A new directory for each case, with the folders looked up and made again after it. A
        // file left from an earlier case would be found by the last one, which expects nothing.
        TempAppDir fresh;
        for (Folder f : { Folder::Thumbs, Folder::External, Folder::Internal })
            QDir().mkpath(folder(f));
        QStringList paths;
        for (const File &f : c.files)
            paths.append(put(f.folder, QString::fromLatin1(f.name)));
        QVariantMap row = note();
        row["PicName"] = "th_IMG1.png";
        const QString found = NoteTileRenderer::picturePathFor(row);
        if (c.expected < 0)
            EXPECT_TRUE(found.isEmpty()) << c.what;
        else
            EXPECT_EQ(QFileInfo(found).canonicalFilePath(),
                QFileInfo(paths[c.expected]).canonicalFilePath())
                << c.what;
    }
}

TEST_F(NoteTileRendererTest, UnsafePictureNamesFindNothingOutsideTheirFolders)
{
    put(Folder::Internal, "x.jpg");
    QDir().mkpath(QDir(folder(Folder::Thumbs)).filePath("sub"));
    // This file really exists under the thumbnail folder, so an empty result for "sub/th_x.jpg"
    // means that the name was turned down, not that the file was missing.
    put(Folder::Thumbs, "sub/th_x.jpg");
    for (const char *name : { "../tovra/x.jpg", "sub/th_x.jpg", "..", "/etc/passwd" }) {
        QVariantMap row = note();
        row["PicName"] = name;
        EXPECT_TRUE(NoteTileRenderer::picturePathFor(row).isEmpty()) << name;
    }
}

TEST_F(NoteTileRendererTest, SampleNoteShowsThePackagedPictureAndTheMark)
{
    // For an ordinary note this thumbnail would be the first candidate. It is here to show that a
    // sample note passes it over for the packaged picture.
    put(Folder::Thumbs, "th_beach.jpg");
    const QString packaged = put(Folder::Samples, "beach.jpg");
    QVariantMap row = note("Sample_3");
    row["PicName"] = "beach.jpg";
    NoteTileRenderer &tile = showOn("ShowAllView", row);
    EXPECT_EQ(
        QFileInfo(tile.picturePath()).canonicalFilePath(), QFileInfo(packaged).canonicalFilePath());
    EXPECT_TRUE(tile.hasSampleMark());
    EXPECT_FALSE(tile.pictureRect().isEmpty());

    const QSize size = NoteTileRenderer::metricsFor("HIGH").tile;
    // The point (278, 2) lies inside the colour corner, which begins right of x = 224 and ends
    // above y = 54.72.
    tile.tapAt(QPointF(size.width() - 2, 2));
    auto *colors = qobject_cast<PlaceholderPopup *>(model.topPopup());
    // The cast gives null both for no popup and for one of another type, so this must stop the
    // test before colors is used.
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->popupName(), "ColorPopup");
    EXPECT_EQ(colors->data().toMap().value("noteID").toString(), "Sample_3");
}

TEST_F(NoteTileRendererTest, AnotherRowLeavesNothingOfTheEarlierOne)
{
    put(Folder::Samples, "beach.jpg");
    QVariantMap first = note("Sample_1");
    first["PicName"] = "beach.jpg";
    first["EventCount"] = 3;
    NoteTileRenderer &tile = showOn("ShowAllView", first);
    ASSERT_FALSE(tile.picturePath().isEmpty());

    QVariantMap second = note("N9");
    second["NoteTitle"] = "Plain";
    second["QNoteText"] = QString();
    second["ColorCode"] = 58868;
    // The same tile gets a second row without being rebuilt, so whatever setData() fails to reset
    // from the first row would show below: picture, badges, sample mark or texts.
    tile.setData(ItemRow(second).toVariant());
    EXPECT_TRUE(tile.picturePath().isEmpty());
    EXPECT_TRUE(tile.pictureRect().isEmpty());
    EXPECT_TRUE(tile.badgeKeys().isEmpty());
    EXPECT_FALSE(tile.hasSampleMark());
    EXPECT_EQ(tile.titleText(), "Plain");
    EXPECT_EQ(tile.previewText(), "");
    EXPECT_EQ(tile.backgroundKey(), "NoteTile8");
}

// On the 280 x 342 tile the edges are x = 224 and y = 54.72. A point at x = 224.5 is inside and
// one at exactly 224 is not; y = 0, the tile's top row, still belongs to the corner.
TEST_F(NoteTileRendererTest, CornerOpensTheColourPickerOnlyStrictlyInsideItsEdges)
{
    const QSize size = NoteTileRenderer::metricsFor("HIGH").tile; // 280 x 342
    // Written with the same factors as the rule under test, since the cases on the edge itself
    // depend on comparing equal doubles.
    const double edgeX = 0.8 * size.width();
    const double edgeY = 0.16 * size.height();
    struct Case
    {
        QPointF at;
        bool corner;
    };
    for (const Case &c : { Case { { edgeX + 0.5, 0 }, true }, Case { { edgeX, 0 }, false },
             Case { { size.width() - 1.0, edgeY - 0.5 }, true },
             Case { { size.width() - 1.0, edgeY }, false }, Case { { 10, 10 }, false } }) {
        EXPECT_EQ(NoteTileRenderer::inColorCorner(c.at, size), c.corner)
            << c.at.x() << "," << c.at.y();
    }

    NoteTileRenderer &tile = showOn("ShowAllView");
    tile.tapAt(QPointF(edgeX + 1, edgeY - 1));
    auto *colors = qobject_cast<PlaceholderPopup *>(model.topPopup());
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->popupName(), "ColorPopup");
    const QVariantMap handed = colors->data().toMap();
    EXPECT_EQ(handed.value("noteID").toString(), "N1");
    EXPECT_EQ(handed.value("selColor").toInt(), 16775884);
    EXPECT_EQ(stage.screens()->activeScreenName(), "ShowAllView");
}

TEST_F(NoteTileRendererTest, TapOutsideTheCornerOpensTheNoteWithItsRow)
{
    const QSize size = NoteTileRenderer::metricsFor("HIGH").tile;
    NoteTileRenderer &tile = showOn("ShowAllView");
    // Exactly on the corner's left edge, x = 224, which counts as outside: the nearest point to
    // the colour picker that still opens the note.
    tile.tapAt(QPointF(0.8 * size.width(), 1));
    ASSERT_EQ(stage.screens()->activeScreenName(), "CreateNoteView");
    EXPECT_FALSE(model.hasPopups());
    EXPECT_EQ(stage.screens()->length(), 2); // the show-all screen stays under it
    // If the screen's data held another type, value() would return a default object, and the
    // checks below would fail rather than crash.
    const auto nav = stage.screens()->activeScreen()->data().value<NoteNavigationDataClass>();
    EXPECT_EQ(nav.Action, "OPEN_NOTE");
    EXPECT_EQ(nav.Type, "OLD_NOTE");
    EXPECT_EQ(nav.noteID, "N1");
    EXPECT_EQ(nav.noteTitle, "Groceries");
    EXPECT_EQ(nav.notebookID, "nb-2");
    EXPECT_EQ(nav.notebookName, "Home");
    EXPECT_EQ(nav.noteColorCode, 16775884.0);
    EXPECT_EQ(nav.createDate, QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    EXPECT_EQ(nav.modifiedDate, QDateTime(QDate(2024, 3, 5), QTime(15, 7)));
}

// Three screens become two: the tap removes those above the first one and then puts the editor on
// it, unlike a tap in "ShowAllView", which leaves its own screen under the editor.
TEST_F(NoteTileRendererTest, FromSearchResultsTheEditorGoesOnTheFirstScreen)
{
    stage.screens()->pushScreen(UiRegistry::screen("Homescreen"));
    stage.screens()->pushScreen(UiRegistry::screen("ShowAllView"));
    NoteTileRenderer &tile = showOn("SearchView");
    ASSERT_EQ(stage.screens()->length(), 3);
    tile.tapAt(QPointF(5, 200));
    EXPECT_EQ(stage.screens()->length(), 2);
    EXPECT_EQ(stage.screens()->activeScreenName(), "CreateNoteView");
}

TEST_F(NoteTileRendererTest, ListenInResultsAreToldToGoBeforeTheEditorOpens)
{
    NoteTileRenderer &tile = showOn("ShowAllView");
    QObject listener;
    QString activeWhenTold;
    // The handler notes which screen is active at the moment of the event. "ShowAllView" proves
    // that the event comes before the editor is pushed; an empty string would mean that it never
    // came.
    model.addEventListener(QStringLiteral("unloadListenInResult"), &listener,
        [&](const AppModelEvent &) { activeWhenTold = stage.screens()->activeScreenName(); });
    tile.tapAt(QPointF(5, 200));
    EXPECT_EQ(activeWhenTold, "ShowAllView");
    EXPECT_EQ(stage.screens()->activeScreenName(), "CreateNoteView");
}

// Voice results shown over a note being edited: neither another note nor
// its colour may be written inside that edit's transaction.
TEST_F(NoteTileRendererTest, DuringAnEditNeitherTheNoteNorItsColourOpens)
{
    // Must exist before the taps, since the toasts they raise are read from it at the end.
    ScriptedNativeBridge bridge;
    const QSize size = NoteTileRenderer::metricsFor("HIGH").tile;
    NoteTileRenderer &tile = showOn("CreateNoteView");
    model.bNoteEditable = true;
    tile.tapAt(QPointF(5, 200));
    // The first tap is on the body and this one in the colour corner. Each is refused by itself,
    // hence two equal toasts.
    tile.tapAt(QPointF(size.width() - 2, 2));
    // TearDown() does not reset this flag on the shared model, so it is cleared here, before the
    // checks, and cannot reach the next test.
    model.bNoteEditable = false;
    EXPECT_EQ(stage.screens()->length(), 1);
    EXPECT_FALSE(model.hasPopups());
    EXPECT_EQ(bridge.toasts(),
        QStringList({ "\nPlease save the note...\n", "\nPlease save the note...\n" }));
}

} // namespace
