// Picture and video tiles: the note screen's pairs (camera and attached
// pictures, a video with its play mark, a sample video, a comment, a missing
// thumbnail), a strip of found items on the search screen, and a zoomed
// picture of the viewer. The pictures are drawn here at run time.

#include "Shots.h"
#include "com/components/attachment/GestureImage.h"
#include "com/components/renderers/NotePicRenderer.h"
#include "com/components/renderers/noteItems/PictureItemRenderer.h"
#include "com/utils/MediaFolder.h"
#include "storage/StorageLocations.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QVariantMap>

namespace {

// Paints a simple landscape whose colours tell the tiles apart. The two rectangles cover the whole
// image, which matters because a new QImage starts with undefined pixels.
QImage scene(int w, int h, QColor sky, QColor ground, QColor sun)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 0, w, h * 2 / 3, sky);
    // The ground height is what remains after the integer division, so rounding leaves no
    // unpainted row. At a height of 320 the sky takes 213 rows and the ground 107.
    p.fillRect(0, h * 2 / 3, w, h - h * 2 / 3, ground);
    p.setBrush(sun);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(w * 0.72, h * 0.3), h * 0.14, h * 0.14);
    QPainterPath hill;
    hill.moveTo(0, h * 2 / 3);
    // The curve starts and ends on the horizon and is pulled up by its control point without
    // reaching it. At a height of 240 the horizon is y 160, the control point y 84 and the hilltop
    // y 122. Filling the path closes it along the horizon.
    hill.quadTo(w * 0.3, h * 0.35, w * 0.6, h * 2 / 3);
    p.fillPath(hill, ground.darker(130));
    return img;
}

// The tiles look their files up in the user's folders; the shots use a
// folder tree of their own for the time the screen is built.
class ShotFolders
{
public:
    // The order matters: the old environment is saved first, then replaced, and only then are the
    // folders asked for, created and filled.
    ShotFolders()
    {
        // Whether a variable was set is recorded apart from its value, because qgetenv() gives an
        // empty result both for an unset variable and for an empty one.
        for (const char *name : { "HOME", "XDG_DATA_HOME" })
            m_saved.append({ name, qEnvironmentVariableIsSet(name), qgetenv(name) });
        qputenv("HOME", m_dir.filePath("home").toUtf8());
        qputenv("XDG_DATA_HOME", m_dir.filePath("data").toUtf8());
        for (const QString &f : { MediaFolder::thumbnailFolder(),
                 StorageLocations::externalMediaFolder(), m_dir.filePath("samples") })
            QDir().mkpath(f);
        PictureItemRenderer::setSamplesFolderForTesting(m_dir.filePath("samples"));

        // Each file stands for one way of finding a picture, and its name and folder must fit an
        // entry of noteItems(). For instance, sunset.png is listed without the prefix, while its
        // thumbnail is stored as th_sunset.png.
        const QString thumbs = MediaFolder::thumbnailFolder();
        const QString media = StorageLocations::externalMediaFolder();
        scene(
            320, 240, QColor(0x87, 0xCE, 0xEB), QColor(0x6F, 0xAC, 0x62), QColor(0xFF, 0xD7, 0x00))
            .save(thumbs + "/th_harbour.jpg");
        scene(640, 240, QColor(0xFA, 0x73, 0x81), QColor(0x3D, 0x5A, 0x80), Qt::white)
            .save(thumbs + "/th_sunset.png");
        scene(
            320, 180, QColor(0x1E, 0x3A, 0x5F), QColor(0x3D, 0xC1, 0xFF), QColor(0xEE, 0xEE, 0xEE))
            .save(thumbs + "/th_boat.jpg");
        // This one goes into the samples folder, for the video whose note id is "Sample_1".
        scene(
            240, 320, QColor(0xF4, 0xE1, 0xC1), QColor(0x8B, 0x5A, 0x2B), QColor(0xFF, 0x8C, 0x00))
            .save(m_dir.filePath("samples") + "/walk.mp4.png");
        // This picture has no thumbnail file; it exists only in the media folder.
        scene(
            320, 240, QColor(0xB0, 0xE0, 0xA0), QColor(0x2E, 0x8B, 0x57), QColor(0xFF, 0xFF, 0xE0))
            .save(media + "/picnic.jpg");
    }

    // Puts the environment back as it was, and a variable that did not exist before is removed
    // instead of being set to empty. The temporary folder is deleted after this body, when the
    // members are destroyed.
    ~ShotFolders()
    {
        for (const Saved &s : m_saved) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

private:
    // The name is a bare pointer, which is fine for the string literals used here because they
    // live as long as the program.
    struct Saved
    {
        const char *name;
        bool wasSet;
        QByteArray value;
    };
    QTemporaryDir m_dir;
    QList<Saved> m_saved;
};

// The creation time is fixed, so it does not change from run to run. The note id defaults to an
// ordinary note; only the sample video passes another.
QVariantMap tile(const char *kind, const char *file, const char *title, const char *original,
    const char *noteId = "N1")
{
    return { { "AttachmentType", kind }, { "FileName", file }, { "AttachmentTitle", title },
        { "OriginalFileName", original }, { "UNoteID", noteId },
        { "CreatedDateTime", QDateTime(QDate(2026, 5, 14), QTime(17, 42)) },
        { "ServerFileID", 0 } };
}

// StripScreen picks from this list by position, so inserting or reordering entries changes what
// the strip shows. No file is created for th_lost.jpg, which gives the case of the missing
// thumbnail.
QVariantList noteItems()
{
    return { tile("PICTURE", "th_harbour.jpg", "", "IMG_2041.jpg"),
        tile("PICTURE", "sunset.png", "", "sunset.png"),
        tile("VIDEO", "boat.mp4", "", "VID_0007.mp4"),
        tile("VIDEO", "walk.mp4.png", "", "Sample walk.mp4", "Sample_1"),
        tile("PICTURE", "picnic.jpg", "Picnic by the lake with everyone from the office",
            "picnic.jpg"),
        tile("PICTURE", "th_lost.jpg", "", "IMG_1999.jpg") };
}

class WhiteScreen : public Screen
{
public:
    explicit WhiteScreen(const QString &name)
        : Screen(name)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }
};

// Shows the items the way a note does: displayRows() turns the flat list into rows, and one
// NotePicRenderer draws each row.
class PairsScreen : public WhiteScreen
{
public:
    PairsScreen()
        : WhiteScreen(QStringLiteral("CreateNoteView"))
    {
        auto *scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        // The body follows the width of the view, so with the horizontal bar off the pairs are
        // laid out to fit and only the height scrolls.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 8, 0, 8);
        for (const QVariant &row : NotePicRenderer::displayRows(noteItems())) {
            auto *pair = new NotePicRenderer(body);
            pair->setData(row);
            column->addWidget(pair);
        }
        column->addStretch(1);
        // The scroll area takes ownership of the body. The layout has to be on the body before
        // this call, or the body may not become visible.
        scroll->setWidget(body);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroll);
    }
};

class StripScreen : public WhiteScreen
{
public:
    StripScreen()
        : WhiteScreen(QStringLiteral("SearchView"))
    {
        // A strip of found items scrolls sideways.
        auto *scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *body = new QWidget;
        auto *strip = new QHBoxLayout(body);
        strip->setSpacing(8);
        const QVariantList items = noteItems();
        // Picks sunset, harbour, boat and picnic, in that order. The sample video at index 3 and
        // the lost picture at index 5 are left out.
        for (int i : { 1, 0, 2, 4 }) {
            auto *t = new PictureItemRenderer(body);
            t->setData(items.at(i));
            // Top alignment lets each tile keep its own height instead of being stretched to that
            // of the strip.
            strip->addWidget(t, 0, Qt::AlignTop);
        }
        strip->addStretch(1);
        scroll->setWidget(body);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(scroll, 1);
    }
};

// A black screen filled by one picture. It offers the picture to showZoomed(), which can zoom only
// after the screen has been given its size.
class ZoomScreen : public Screen
{
public:
    ZoomScreen()
        : Screen(QStringLiteral("PicDisplayPopup"))
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::black);
        setPalette(p);
        picture = new GestureImage(this);
        picture->setImage(scene(640, 480, QColor(0x87, 0xCE, 0xEB), QColor(0x6F, 0xAC, 0x62),
            QColor(0xFF, 0xD7, 0x00)));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(picture);
    }
    GestureImage *picture;
};

void showPairs(Stage &s)
{
    PictureItemRenderer::registerWithUi();
    // A named local, so the folders and the changed environment last through the push, in which
    // the tiles look up their files. Both are undone on return.
    const ShotFolders folders;
    s.screens()->pushScreen([] { return new PairsScreen; });
}

void showStrip(Stage &s)
{
    const ShotFolders folders;
    s.screens()->pushScreen([] { return new StripScreen; });
}

void showZoomed(Stage &s)
{
    ZoomScreen *screen = nullptr;
    // The factory writes to a local by reference, so this works only because pushScreen() calls it
    // before returning. The lines below use the pointer straight away.
    s.screens()->pushScreen([&screen] { return screen = new ZoomScreen; });
    // Screen and picture are sized by hand, so the zoom does not depend on a layout pass having
    // run.
    screen->resize(s.size());
    screen->picture->resize(s.size());
    // Equal factors on both axes keep the proportions of the picture.
    screen->picture->zoom(2.4, 2.4);
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "media-tile-pairs", Qt::Vertical, showPairs },
        { "media-tile-pairs-landscape", Qt::Horizontal, showPairs },
        { "media-tile-search-strip", Qt::Vertical, showStrip },
        { "media-tile-search-strip-landscape", Qt::Horizontal, showStrip },
        { "gesture-image-zoomed", Qt::Vertical, showZoomed },
        { "gesture-image-zoomed-landscape", Qt::Horizontal, showZoomed },
    };
} };

} // namespace
