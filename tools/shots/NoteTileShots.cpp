// Note tiles of a month row: the twelve note colours without pictures, and
// the same colours with pictures, badges and a sample note.

#include "Shots.h"
#include "com/components/renderers/NoteTileRenderer.h"
#include "com/components/renderers/noteItems/PictureItemRenderer.h"
#include "com/model/AppModel.h"
#include "com/utils/MediaFolder.h"
#include "storage/StorageLocations.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// Draws six note tiles at a time in a grid three wide, either plain or with pictures and count
// badges, and registers five such shots. TilesScreen first puts a ShotFolders in place, then gives
// each NoteTileRenderer a map from note(), whose colour index (0 to 11) picks the title, text,
// colour and badges. ShotFolders points the user folders at a temporary tree holding drawn
// pictures. That tree lasts only as long as the screen's constructor, so the order of steps there
// matters.
const qint64 PALETTE[] = { 14079702, 16309759, 16775884, 14085887, 11008460, 4047359, 11500895,
    58868, 16413569, 16765440, 13076181, 7318626 };

// Paints a sky over the upper two thirds, ground below it and a sun. Every size follows from w and
// h: at 320 by 240 the sky is 160 high, the ground 80, and the sun sits at (224, 72) with a radius
// of 36.
QImage scene(int w, int h, QColor sky, QColor ground)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, w, h * 2 / 3, sky);
    // The ground's height is what the sky leaves over, not a third computed separately, so
    // rounding cannot leave an unpainted line at the bottom.
    p.fillRect(0, h * 2 / 3, w, h - h * 2 / 3, ground);
    p.setBrush(QColor(0xFF, 0xD7, 0x00));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(w * 0.7, h * 0.3), h * 0.15, h * 0.15);
    return img;
}

// The tiles look their pictures up in the user's folders; the shots use a
// tree of their own while the screen is built.
class ShotFolders
{
public:
    ShotFolders()
    {
        // Records whether each variable was set as well as its value, because a variable that is
        // set but empty is not the same as one that is absent.
        for (const char *name : { "HOME", "XDG_DATA_HOME" })
            m_saved.append({ name, qEnvironmentVariableIsSet(name), qgetenv(name) });
        // Both variables are changed before the folder functions below are called, so that the
        // paths they return can follow the temporary tree.
        qputenv("HOME", m_dir.filePath("home").toUtf8());
        qputenv("XDG_DATA_HOME", m_dir.filePath("data").toUtf8());
        // QImage::save does not create folders, so they have to exist before the pictures are
        // written.
        for (const QString &f : { MediaFolder::thumbnailFolder(),
                 StorageLocations::externalMediaFolder(), m_dir.filePath("samples") })
            QDir().mkpath(f);
        PictureItemRenderer::setSamplesFolderForTesting(m_dir.filePath("samples"));
        scene(320, 240, QColor(0x87, 0xCE, 0xEB), QColor(0x6F, 0xAC, 0x62))
            .save(MediaFolder::thumbnailFolder() + "/th_harbour.jpg", "JPG");
        scene(480, 240, QColor(0xFA, 0x73, 0x81), QColor(0x3D, 0x5A, 0x80))
            .save(StorageLocations::externalMediaFolder() + "/sunset.jpg", "JPG");
        scene(240, 320, QColor(0xF4, 0xE1, 0xC1), QColor(0x8B, 0x5A, 0x2B))
            .save(m_dir.filePath("samples") + "/walk.jpg", "JPG");
    }

    // Puts each variable back, or removes it if it was not set before. The temporary tree itself
    // goes afterwards, when the members are destroyed.
    ~ShotFolders()
    {
        for (const Saved &s : m_saved) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
        PictureItemRenderer::setSamplesFolderForTesting({});
    }

private:
    struct Saved
    {
        // Points at a string literal from the constructor's loop, so nothing has to own or free
        // it.
        const char *name;
        bool wasSet;
        QByteArray value;
    };
    // Deletes the folder and everything in it when this object is destroyed.
    QTemporaryDir m_dir;
    QList<Saved> m_saved;
};

// Makes the data for one tile. The colour must be 0 to 11, the range of the palette. The six
// titles and texts repeat after that: colour 8 takes entry 2, the trip to the coast, with a colour
// value of its own.
QVariantMap note(int colour, bool withPicture)
{
    static const char *titles[] = { "Groceries for the weekend", "Call the plumber",
        "Trip to the coast with the whole family and the dog", "Book club", "Garden", "Ideas" };
    static const char *texts[] = { "milk, eggs, bread\nand coffee", "", "Pack the tent",
        "Next book: a long novel about a lighthouse keeper who never leaves his island", "",
        "A small app that waters the plants" };
    // Only colour 5 with pictures gets the sample ID; its picture, walk.jpg, is the one stored in
    // the samples folder.
    QVariantMap row { { "UNoteID", withPicture && colour == 5 ? "Sample_1" : "N" },
        { "NoteTitle", titles[colour % 6] }, { "QNoteText", texts[colour % 6] },
        { "LastModifiedDateTime", QDateTime(QDate(2026, 5, 14), QTime(17, 42)) },
        { "ColorCode", PALETTE[colour] } };
    if (withPicture) {
        static const char *pictures[] = { "th_harbour.jpg", "sunset.png", "walk.jpg" };
        row["PicName"] = colour == 5 ? "walk.jpg" : pictures[colour % 2];
        // The remainders give the tiles different mixes of badges. Colour 9, for example, gets one
        // event, one audio clip and two files but no reminder, video or to-do, while colour 0 gets
        // one audio clip, one reminder and one to-do.
        row["EventCount"] = colour % 2;
        row["AudioCount"] = colour % 3 == 0 ? 1 : 0;
        row["FileCount"] = colour % 4 == 1 ? 2 : 0;
        row["ReminderCount"] = colour % 5 == 0 ? 1 : 0;
        row["VideoCount"] = colour == 3 ? 1 : 0;
        row["TodoCount"] = colour % 2 == 0 ? 1 : 0;
    }
    return row;
}

class TilesScreen : public Screen
{
public:
    // Shows the six colours from `first` onwards, so `first` may be at most 6 or the palette would
    // be read past its end.
    TilesScreen(int first, bool withPicture)
        : Screen(QStringLiteral("ShowAllView"))
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
        // Has to be declared before the tiles are made and filled, as the folders are switched
        // over only while this local object lives.
        const ShotFolders folders;
        auto *scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *body = new QWidget;
        auto *grid = new QGridLayout(body);
        grid->setSpacing(6);
        const QSize size = NoteTileRenderer::metricsFor(AppModel::getInstance().deviceRes).tile;
        for (int i = 0; i < 6; ++i) {
            auto *tile = new NoteTileRenderer(body);
            tile->setFixedSize(size);
            tile->setData(note(first + i, withPicture));
            // Fills the grid row by row: index 4 lands in row 1, column 1.
            grid->addWidget(tile, i / 3, i % 3);
        }
        // Set once the grid is full, because the scroll area sizes a non-resizable widget from its
        // size hint at this point.
        scroll->setWidget(body);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroll);
    }
};

void show(Stage &s, int first, bool withPicture)
{
    s.screens()->pushScreen([first, withPicture] { return new TilesScreen(first, withPicture); });
}

// A start of 0 or 6 covers the two halves of the palette. The portrait shot starts at 3 and so
// shows indexes 3 to 8, which include the sample note at 5.
const ShotRegistration registration { [] {
    return QList<Shot> {
        { "note-tiles-colours-1-6", Qt::Horizontal, [](Stage &s) { show(s, 0, false); } },
        { "note-tiles-colours-7-12", Qt::Horizontal, [](Stage &s) { show(s, 6, false); } },
        { "note-tiles-pictures-1-6", Qt::Horizontal, [](Stage &s) { show(s, 0, true); } },
        { "note-tiles-pictures-7-12", Qt::Horizontal, [](Stage &s) { show(s, 6, true); } },
        { "note-tiles-portrait", Qt::Vertical, [](Stage &s) { show(s, 3, true); } },
    };
} };

} // namespace
