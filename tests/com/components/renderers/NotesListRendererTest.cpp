/*
 * Checks the row of the notes list in its two forms: on the home screen, where a tap opens the
 * note in the editor, and on the share screen, where a tap ticks the note and updates the screen's
 * selection. The fixture pins the clock to noon on 9 June 2025 in Berlin and puts a stage with one
 * screen in place. Tests add rows to that screen and swap it with a further call to show.
 * Selection state is read from properties of the active screen and from the shared item rows,
 * while colours are read from pixels of the grabbed widget.
 */
#include "com/components/renderers/NotesListRenderer.h"

#include "clock/Clock.h"
#include "com/components/renderers/MultimediaItemRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/utils/MediaFolder.h"
#include "storage/StorageLocations.h"
#include "support/DrawnColour.h"
#include "support/MainDbFixture.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// 12:00 in Berlin.
const QDateTime kNow = QDateTime::fromString("2025-06-09T10:00:00.000Z", Qt::ISODate);

// The time is a wall-clock time in the zone of the test clock, so it has to be called while a
// scoped clock is in place.
QDateTime local(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Clock::zone());
}

class NotesListRendererTest : public MainDbFixture
{
protected:
    // Members are set up in the order they stand. The clock comes first so that it is pinned
    // before a stage or row exists, and the model must precede the saved density, which is read
    // through it.
    ScopedClock clock { kNow, "Europe/Berlin" };
    AppModel &model = AppModel::getInstance();
    const QString savedRes = model.deviceRes;
    std::unique_ptr<Stage> stage;

    void SetUp() override
    {
        MainDbFixture::SetUp();
        model.deviceRes = "HIGH";
        show("Homescreen");
    }

    void TearDown() override
    {
        // The stage goes before the database does. The sample folder is static state that one test
        // sets to a temporary folder, so it is cleared here for the tests that follow.
        stage.reset();
        settle();
        MultimediaItemRenderer::setSampleFolder({});
        model.deviceRes = savedRes;
        MainDbFixture::TearDown();
    }

    void show(const QString &screen)
    {
        // The old stage is destroyed before the new one is made, so two stages never stand side by
        // side. Pointers to rows on the old screen are dead after this call.
        stage.reset();
        stage = std::make_unique<Stage>();
        stage->resize(480, 800);
        stage->screens()->pushScreen([=] {
            auto *s = new Screen(screen);
            auto *layout = new QVBoxLayout(s);
            // Without a size constraint the rows cannot push the screen to another size, and with
            // zero margins a row can use the full width. The tests on text widths depend on both.
            layout->setSizeConstraint(QLayout::SetNoConstraint);
            layout->setContentsMargins(0, 0, 0, 0);
            return s;
        });
        stage->show();
        QCoreApplication::processEvents();
    }

    Screen *active() const { return stage->screens()->activeScreen(); }

    // The active screen must have a layout, as the ones made by show do. Handling the pending
    // events lets that layout give the row its final size before a test clicks on it or grabs it.
    NotesListRenderer *row(const QVariant &data)
    {
        auto *r = new NotesListRenderer(active());
        r->setData(data);
        active()->layout()->addWidget(r);
        r->show();
        QCoreApplication::processEvents();
        return r;
    }

    static QVariantMap note(const QString &id, const QString &title, QVariantMap more = {})
    {
        QVariantMap r { { "UNoteID", id }, { "NoteTitle", title }, { "ColorCode", 0x3DC1FF },
            { "LastModifiedDateTime", local(2025, 6, 9, 9, 5) },
            { "CreatedDateTime", local(2025, 1, 2, 8, 0) }, { "NotebookID", "NB1" },
            { "NotebookName", "Home" }, { "Selected", false } };
        // An entry in `more` replaces the default of the same key: passing ColorCode 0xFA7381
        // takes the place of 0x3DC1FF, and the other defaults stay.
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            r.insert(it.key(), it.value());
        return r;
    }

    // A failed assertion here leaves this helper alone, not the calling test, which goes on and
    // meets a missing picture.
    static void writePicture(const QString &path, QColor colour = Qt::red)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(path));
    }
};

TEST_F(NotesListRendererTest, ShowsTitleColourAndTime)
{
    // The title's outer blanks and line break are dropped for display. The note was changed at
    // 9:05 on the pinned day, so its time line has no date.
    NotesListRenderer *r = row(ItemRow(note("N1", "  Weekend plans \n")).toVariant());
    EXPECT_EQ(r->titleText(), "Weekend plans");
    EXPECT_EQ(r->noteColor(), QColor::fromRgb(0x3DC1FF));
    EXPECT_EQ(r->timeLineText(), "at 9:05 am");
    EXPECT_TRUE(r->isHomeForm());

    // Without a thumbnail the picture square shows the colour alone.
    EXPECT_TRUE(r->thumbnail().isNull());
    const QImage drawn = r->grab().toImage();
    const auto m = NotesListRenderer::metricsFor("HIGH");
    // The point lies in the middle of the picture square: the row's side margin plus half the
    // square across, and half the row's height down. The second sample, near the top right corner,
    // must be plain background.
    const QPoint inSquare(m.horizontal + m.square / 2, r->height() / 2);
    EXPECT_EQ(QColor(drawn.pixel(inSquare)), QColor::fromRgb(0x3DC1FF));
    EXPECT_EQ(QColor(drawn.pixel(r->width() - 2, 2)),
        QColor::fromRgb(NotesListRenderer::HOME_BACKGROUND));

    r->setData(QVariant());
    EXPECT_TRUE(r->titleText().isEmpty());
    EXPECT_TRUE(r->row().isNull());
}

// One row shows note after note (a list reuses its rows): the time line's
// colour square follows each, drawn whole inside its rounded corners.
TEST_F(NotesListRendererTest, TimeSquareShowsEachRowsColour)
{
    NotesListRenderer *r = row(ItemRow(note("N1", "First")).toVariant());
    for (const QRgb colour : { 0x3DC1FFu, 0xFF8800u, 0x12AB34u }) {
        SCOPED_TRACE(QColor::fromRgb(colour).name().toStdString());
        r->setData(ItemRow(note("N1", "First", { { "ColorCode", colour } })).toVariant());
        QCoreApplication::processEvents();
        // The square is looked up again on each pass, so the check does not rely on setData
        // keeping the same child widget.
        const QWidget *square = r->findChild<QWidget *>("timeSquare");
        ASSERT_NE(square, nullptr);
        ASSERT_FALSE(square->size().isEmpty());
        const QImage drawn = r->grab().toImage();
        // The row was grabbed as a whole, so the square's corner is mapped into the row's
        // coordinates before pixels are read.
        const QRect at(square->mapTo(r, QPoint(0, 0)), square->size());
        EXPECT_EQ(QColor(drawn.pixel(at.center())), QColor::fromRgb(colour));
        // A rounded corner leaves the row's own background.
        EXPECT_EQ(
            QColor(drawn.pixel(at.topLeft())), QColor::fromRgb(NotesListRenderer::HOME_BACKGROUND));
    }
}

TEST_F(NotesListRendererTest, TimeTextNeverShowsTheWeekday)
{
    // The form depends on the calendar day, not on the hours gone by. At the pinned noon, 8 June
    // 23:30 is just 12.5 hours ago, yet it gets its date. A day in the same year goes without the
    // year, 2013 is spelled out, and an invalid time gives an empty text.
    const QList<std::pair<QDateTime, QString>> cases {
        { local(2025, 6, 9, 0, 7), "at 12:07 am" },
        { local(2025, 6, 9, 11, 59), "at 11:59 am" },
        { local(2025, 6, 9, 12, 0), "at 12:00 pm" },
        { local(2025, 3, 5, 9, 5), "Mar 5, 9:05 am" },
        { local(2025, 6, 8, 23, 30), "Jun 8, 11:30 pm" },
        { local(2013, 3, 5, 0, 30), "Mar 5 2013, 12:30 am" },
        { QDateTime(), "" },
    };
    // The expected text is the same for the three densities: a smaller screen does not get a
    // shorter form.
    for (const QString density : { "LOW", "HIGH", "VERY_VERY_HIGH" }) {
        model.deviceRes = density;
        for (const auto &[when, expected] : cases)
            EXPECT_EQ(NotesListRenderer::timeText(when), expected)
                << density.toStdString() << " " << when.toString().toStdString();
    }
}

TEST_F(NotesListRendererTest, IconsFollowTheCountsInOrder)
{
    // An icon needs a count above zero, so 0 and -1 show none. The order is that of the row, not
    // of the map: the case with six counts expects event, audio, attachment, reminder, video and
    // to-do.
    const QList<std::pair<QVariantMap, QStringList>> cases {
        { {}, {} },
        { { { "ReminderCount", 1 }, { "VideoCount", 2 } }, { "Note_Reminder", "Note_Video" } },
        { { { "TodoCount", 3 }, { "EventCount", 1 }, { "AudioCount", 0 } },
            { "Note_Event", "Note_Todo" } },
        { { { "EventCount", 1 }, { "ReminderCount", 1 }, { "AudioCount", 1 }, { "VideoCount", 1 },
              { "FileCount", 1 }, { "TodoCount", 1 } },
            { "Note_Event", "Note_Audio", "Note_Attach", "Note_Reminder", "Note_Video",
                "Note_Todo" } },
        { { { "FileCount", -1 } }, {} },
    };
    for (const auto &[counts, keys] : cases) {
        SCOPED_TRACE(keys.join(",").toStdString());
        NotesListRenderer *r = row(note("N1", "Trip", counts));
        EXPECT_EQ(r->shownIconKeys(), keys);
        EXPECT_EQ(r->iconGroup()->isVisible(), !keys.isEmpty());
        // The labels come back in the order of the child list, so this compares the widgets really
        // made with the keys that the row reports.
        const auto icons = r->iconGroup()->findChildren<QLabel *>();
        QStringList shown;
        for (const QLabel *icon : icons)
            shown << icon->objectName();
        EXPECT_EQ(shown, keys);
        // Deleting the row at once takes it out of the screen's layout, so the next case starts
        // with an empty screen.
        delete r;
    }
}

TEST_F(NotesListRendererTest, ThumbnailIsTheFirstReadableCandidate)
{
    const QString thumbs = MediaFolder::thumbnailFolder();
    const QString internal = StorageLocations::internalMediaFolder();
    const QString external = StorageLocations::externalMediaFolder();
    ASSERT_FALSE(thumbs.isEmpty());
    ASSERT_FALSE(internal.isEmpty());
    QTemporaryDir samples;
    MultimediaItemRenderer::setSampleFolder(samples.path());

    struct Case
    {
        const char *label;
        QString id;
        QString picName;
        QStringList files; // written, in this order
        QString expected; // empty: no picture
    };
    // The order of search is the prefixed thumbnail, external media, internal media, then the bare
    // thumbnail. A "th_" already in the name is not doubled, and it is dropped for the later
    // places: "th_dune.jpg" finds "dune.jpg". A video's ending gives way to ".jpg", so "clip.mp4"
    // finds "th_clip.jpg". Sample notes look in the sample folder alone. A name with a folder part
    // finds nothing, although putting "th_" before "sub/x.jpg" would give exactly the file written
    // here.
    QList<Case> cases {
        { "prefixed thumbnail first", "N1", "beach.jpg",
            { internal + "/beach.jpg", thumbs + "/beach.jpg", thumbs + "/th_beach.jpg" },
            thumbs + "/th_beach.jpg" },
        { "name already prefixed", "N1", "th_beach.jpg", { thumbs + "/th_beach.jpg" },
            thumbs + "/th_beach.jpg" },
        { "internal media before the bare thumbnail", "N1", "th_dune.jpg",
            { thumbs + "/dune.jpg", internal + "/dune.jpg" }, internal + "/dune.jpg" },
        { "bare thumbnail last", "N1", "cliff.jpg", { thumbs + "/cliff.jpg" },
            thumbs + "/cliff.jpg" },
        { "a video shows its thumbnail", "N1", "clip.mp4", { thumbs + "/th_clip.jpg" },
            thumbs + "/th_clip.jpg" },
        { "nothing there", "N1", "gone.jpg", {}, "" },
        { "no picture name", "N1", "", {}, "" },
        { "sample note", "Sample_Note_1", "sea.jpg", { samples.filePath("sea.jpg") },
            samples.filePath("sea.jpg") },
        { "sample note not in the samples", "Sample_Note_1", "rock.jpg",
            { thumbs + "/th_rock.jpg" }, "" },
        { "parent folder", "N1", "../th_escape.jpg", { thumbs + "/th_escape.jpg" }, "" },
        { "sub folder", "N1", "sub/x.jpg", { thumbs + "/th_sub/x.jpg" }, "" },
    };
    // External media may be absent on the machine that runs the test, so this case joins in just
    // when there is such a folder.
    if (!external.isEmpty())
        cases.append({ "external media before internal", "N1", "reef.jpg",
            { internal + "/reef.jpg", external + "/reef.jpg" }, external + "/reef.jpg" });

    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        for (const QString &file : c.files)
            writePicture(file);
        const QVariantMap r = note(c.id, "Pics", { { "PicName", c.picName } });
        EXPECT_EQ(NotesListRenderer::thumbnailPath(r), c.expected);
        NotesListRenderer *shown = row(r);
        EXPECT_EQ(shown->thumbnail().isNull(), c.expected.isEmpty());
        // The pictures are the same plain red, so the path check above tells which candidate won.
        // This one shows that the file was loaded, and at its full size.
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(shown->thumbnail(), QImage(c.expected));
        }
        delete shown;
        // The files are removed after each case, so that no picture is left to be found by a later
        // one.
        for (const QString &file : c.files)
            QFile::remove(file);
    }
}

TEST_F(NotesListRendererTest, HomeTapOpensTheNoteInTheEditor)
{
    for (const QString id : { "N1", "Sample_Note_2" }) {
        SCOPED_TRACE(id.toStdString());
        // The tap of the previous pass left the editor on top, so the home screen is built anew
        // for the second note.
        show("Homescreen");
        NotesListRenderer *r = row(note(id, " Weekend ", { { "ColorCode", 0xFA7381 } }));
        EXPECT_FALSE(r->checkBox()->isVisible());
        // The tap lands five pixels below the top edge, so a hit need not be in the middle of the
        // row.
        QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(r->width() / 2, 5));
        QCoreApplication::processEvents();
        ASSERT_EQ(stage->screens()->activeScreenName(), "CreateNoteView");
        const auto nav = active()->data().value<NoteNavigationDataClass>();
        EXPECT_EQ(nav.Action, "OPEN_NOTE");
        EXPECT_EQ(nav.Type, "OLD_NOTE");
        EXPECT_EQ(nav.noteID, id);
        // The editor gets the title as stored, with its outer blanks; the trimming is for the
        // row's display alone.
        EXPECT_EQ(nav.noteTitle, " Weekend ");
        EXPECT_EQ(nav.noteColorCode, 0xFA7381);
        EXPECT_EQ(nav.notebookID, "NB1");
        EXPECT_EQ(nav.notebookName, "Home");
        EXPECT_EQ(nav.createDate, local(2025, 1, 2, 8, 0));
        EXPECT_EQ(nav.modifiedDate, local(2025, 6, 9, 9, 5));
        EXPECT_TRUE(toasts().isEmpty());
    }
}

TEST_F(NotesListRendererTest, ShareTapsKeepTheSelectionInListOrder)
{
    show("ShareCentralView");
    const ItemRow a(note("NA", "Alpha"));
    const ItemRow b(note("NB", "Beta"));
    const ItemRow sample(note("Sample_Note_1", "Welcome"));
    // The screen's "dg" property holds the list, and its order decides the order of the ids. The
    // item rows handed out here are shared with the widgets, which is why a tick can be read back
    // through `a` and `b` below.
    active()->setProperty("dg", QVariantList { a.toVariant(), b.toVariant(), sample.toVariant() });
    active()->setProperty("selectedShareNoteIDs", QString());
    active()->setProperty("selectedShareNoteTitles", QString());
    NotesListRenderer *rowA = row(a.toVariant());
    NotesListRenderer *rowB = row(b.toVariant());
    NotesListRenderer *rowS = row(sample.toVariant());
    ASSERT_TRUE(rowA->checkBox()->isVisible());
    EXPECT_FALSE(rowA->isHomeForm());
    EXPECT_FALSE(rowA->checkBox()->isChecked());

    auto ids = [&] { return active()->property("selectedShareNoteIDs").toString(); };
    auto titles = [&] { return active()->property("selectedShareNoteTitles").toString(); };

    // B on its title, then A on its box: each flips exactly once.
    QTest::mouseClick(rowB, Qt::LeftButton, {},
        rowB->titleLabel()->mapTo(rowB, rowB->titleLabel()->rect().center()));
    EXPECT_TRUE(rowB->checkBox()->isChecked());
    EXPECT_EQ(ids(), "NB");
    QCheckBox *box = rowA->checkBox();
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(a.value("Selected").toBool());
    // B was ticked first, but A stands first in the list, so the string reads "NA^NB" and not
    // "NB^NA". The titles must follow the same order to stay paired with the ids.
    EXPECT_EQ(ids(), "NA^NB");
    EXPECT_EQ(titles(), "Alpha^Beta");

    // A sample is refused and changes nothing.
    QTest::mouseClick(rowS, Qt::LeftButton, {},
        rowS->titleLabel()->mapTo(rowS, rowS->titleLabel()->rect().center()));
    EXPECT_FALSE(rowS->checkBox()->isChecked());
    EXPECT_FALSE(sample.value("Selected").toBool());
    EXPECT_EQ(ids(), "NA^NB");
    EXPECT_EQ(toasts(), QStringList { "\nSample note cannot be shared...\n" });
    EXPECT_EQ(stage->screens()->activeScreenName(), "ShareCentralView");

    // Clearing both leaves both strings empty.
    rowA->onCheckBox_Click();
    rowB->onCheckBox_Click();
    EXPECT_EQ(ids(), "");
    EXPECT_EQ(titles(), "");
    EXPECT_FALSE(b.value("Selected").toBool());
}

// A ticked note reads as ticked: a mark in its box, not only a filled square.
TEST_F(NotesListRendererTest, ATickedBoxShowsItsTick)
{
    show("ShareCentralView");
    const ItemRow ticked(note("NA", "Alpha"));
    const ItemRow unticked(note("NB", "Beta"));
    active()->setProperty("dg", QVariantList { ticked.toVariant(), unticked.toVariant() });
    active()->setProperty("selectedShareNoteIDs", QString());
    active()->setProperty("selectedShareNoteTitles", QString());
    NotesListRenderer *rowA = row(ticked.toVariant());
    NotesListRenderer *rowB = row(unticked.toVariant());
    ASSERT_TRUE(rowA->checkBox()->isVisible());
    QTest::mouseClick(rowA->checkBox(), Qt::LeftButton, {}, rowA->checkBox()->rect().center());
    ASSERT_TRUE(rowA->checkBox()->isChecked());
    // The unticked box on the same screen is the control. It must have no ink at all, so what is
    // counted in the ticked one is the mark and not the outline.
    EXPECT_GT(tickInkOf(rowA->checkBox()), 20);
    EXPECT_EQ(tickInkOf(rowB->checkBox()), 0);
}

// Ids and titles pair by position in the share dialog: a title's own "^"
// must not make two entries of one.
TEST_F(NotesListRendererTest, ATitleWithACaretStaysOneEntry)
{
    show("ShareCentralView");
    const ItemRow a(note("NA", "Costs ^ split"));
    const ItemRow b(note("NB", "Beta"));
    active()->setProperty("dg", QVariantList { a.toVariant(), b.toVariant() });
    NotesListRenderer *rowA = row(a.toVariant());
    NotesListRenderer *rowB = row(b.toVariant());
    rowA->onCheckBox_Click();
    rowB->onCheckBox_Click();
    // "^" separates the entries, so the caret inside "Costs ^ split" is swapped for the similar
    // U+02C6. Splitting then gives two titles for two ids; with the plain caret it would give
    // three.
    const QStringList titles = active()->property("selectedShareNoteTitles").toString().split(u'^');
    EXPECT_EQ(titles, (QStringList { QString::fromUtf8("Costs \u02C6 split"), "Beta" }));
    EXPECT_EQ(
        active()->property("selectedShareNoteIDs").toString().split(u'^').size(), titles.size());
}

TEST_F(NotesListRendererTest, TextWidthsFollowTurningTheDevice)
{
    struct Case
    {
        const char *screen;
        int portrait; // title and time on a 500 x 800 stage
        // The size is used as a plain pair: its width is the title's limit and its height the
        // time's. Upright the two limits are equal, and turned the time gets less, 515 against 552
        // on the home screen.
        QSize landscape; // title, time on 800 x 500
    };
    const QList<Case> cases {
        { "Homescreen", 299, { 552, 515 } },
        { "ShareCentralView", 325, { 600, 560 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screen);
        show(c.screen);
        stage->resize(500, 800);
        NotesListRenderer *r = row(
            note("N1", "A title long enough to need several lines at the text width of the row"));
        EXPECT_EQ(r->titleLabel()->maximumWidth(), c.portrait);
        // The whole title fits: the row is as tall as its wrapped lines.
        QLabel *title = r->titleLabel();
        EXPECT_LE(title->width(), c.portrait);
        EXPECT_GE(title->height(), title->heightForWidth(title->width()));
        EXPECT_EQ(r->timeLabel()->maximumWidth(), c.portrait);
        // The same row is kept while the stage turns, so the new limits must come from reacting to
        // the resize and not from building the row again.
        stage->resize(800, 500);
        QCoreApplication::processEvents();
        EXPECT_EQ(r->titleLabel()->maximumWidth(), c.landscape.width());
        EXPECT_EQ(r->timeLabel()->maximumWidth(), c.landscape.height());
    }
}

TEST_F(NotesListRendererTest, FormIsThatOfTheScreenTheRowIsOn)
{
    // A home screen still being built under another active screen.
    show("ShareCentralView");
    Screen building("Homescreen");
    auto *r = new NotesListRenderer(&building);
    r->setData(note("N1", "Trip"));
    EXPECT_TRUE(r->isHomeForm());
    // Nothing on a screen that was not shown is visible, so isVisible would prove nothing here.
    // isHidden tells that the box would stay away even once the screen appears.
    EXPECT_TRUE(r->checkBox()->isHidden());

    // A row without a parent is on no screen and takes the form with the box. Nothing owns it, so
    // the test deletes it.
    auto *loose = new NotesListRenderer;
    loose->setData(note("N1", "Trip"));
    EXPECT_FALSE(loose->isHomeForm());
    delete loose;
}

} // namespace
