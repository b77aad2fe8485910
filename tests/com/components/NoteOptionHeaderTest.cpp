#include "com/components/NoteOptionHeader.h"

#include "com/components/popups/PopupStackBinding.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "native/ScriptedNativeBridge.h"
#include "support/HomeStandIn.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Stands in for the note screen: keeps every bus message as
// "Action/Mode/Option".
class BusRecorder : public QObject
{
public:
    BusRecorder()
    {
        TovraEvent::getInstance().addEventListener(
            QString(TovraEvent::TOVRA_EVENT), this, &BusRecorder::record);
    }
    void record(const TovraAbstractEvent &event)
    {
        const auto *data = event.dataAs<OptionDataClass>();
        // An event that carries no OptionDataClass is kept as "?" instead of being dropped, so a
        // check on heard fails and the event is not missed.
        heard << (data ? data->Action + "/" + data->Mode + "/" + data->Option : QString("?"));
    }
    QStringList heard;
};

// The bar on a note screen, the second screen of a stage.
class NoteOptionHeaderTest : public testing::Test
{
protected:
    // Renewing the bus comes first: listeners left from an earlier test go with the old instance,
    // and a recorder subscribed before this call would be tied to a bus that is gone. The bar
    // comes last because it needs the active screen as its parent.
    void SetUp() override
    {
        TovraEvent::destroyInstance();
        model.clearPopups();
        stage = std::make_unique<Stage>(DeviceProfile::byName("phone-low"));
        PopupStackBinding::bind(*stage);
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->screens()->pushScreen(UiRegistry::screen(QStringLiteral("CreateNoteView")));
        stage->show();
        bus = std::make_unique<BusRecorder>();
        // 2000 pixels is more than the widest density class needs, 8 buttons of 120 = 960, so this
        // bar has no reason to shrink its buttons.
        bar = makeBar(2000);
    }

    // The bar is not deleted here: it is a child of a screen on the stage and goes with it. The
    // note id and density go back into the model because the singleton lives on after the test.
    void TearDown() override
    {
        bus.reset();
        stage.reset();
        model.clearPopups();
        model.noteID = savedNoteID;
        model.deviceRes = savedDeviceRes;
        TovraEvent::destroyInstance();
    }

    // The active screen becomes the parent and so the owner, though a caller may delete the bar
    // sooner. A caller that wants another density sets model.deviceRes before the call.
    NoteOptionHeader *makeBar(int width)
    {
        auto *b = new NoteOptionHeader(stage->screens()->activeScreen());
        b->setGeometry(0, 0, width, 54);
        b->show();
        return b;
    }

    static void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }

    AppModel &model = AppModel::getInstance();
    // Members are initialised in the order of their declaration, so this reads through model,
    // which has to stand above it. It runs before SetUp and so catches the value from before the
    // test.
    const QString savedNoteID = model.noteID;
    const QString savedDeviceRes = model.deviceRes;
    ScriptedNativeBridge native;
    std::unique_ptr<Stage> stage;
    std::unique_ptr<BusRecorder> bus;
    NoteOptionHeader *bar = nullptr;
};

TEST_F(NoteOptionHeaderTest, EachStateShowsItsButtonsSideBySide)
{
    const QStringList editWords { "Attach", "Picture", "Video", "Audio", "Reminders", "QuickNote",
        "Menu" };
    const QStringList viewWords { "Recommendation", "Delete_Note", "Share_Note", "PDF", "Email" };
    struct Case
    {
        const char *state;
        bool barShown;
        QStringList shown; // words of the shown message buttons, in row order
    };
    // The rows run in order on one bar. Both view and edit are left for reminder and entered
    // again, which shows that the buttons come back after the bar was hidden. The last row expects
    // the edit buttons because the row before it left the bar in edit.
    const Case cases[] {
        { "view", true, viewWords },
        { "reminder", false, {} },
        { "view", true, viewWords },
        { "edit", true, editWords },
        { "reminder", false, {} },
        { "edit", true, editWords },
        { "no such state", true, editWords },
    };
    EXPECT_EQ(bar->currentState(), "edit") << "a new bar edits";
    for (const Case &c : cases) {
        bar->setCurrentState(QString::fromLatin1(c.state));
        // Qt posts layout requests instead of running them at once; without this flush the
        // positions read below could still be those of the previous state.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(bar->isVisible(), c.barShown) << c.state;
        // isVisible is also false when a parent is hidden, so isHidden checks that the bar itself
        // was hidden.
        EXPECT_EQ(bar->isHidden(), !c.barShown) << c.state << ": a hidden bar takes no room";
        if (!c.barShown)
            continue;
        EXPECT_TRUE(bar->btnColor()->isVisible()) << c.state;
        QStringList shown;
        // Hidden buttons leave no gaps: each shown one starts where the
        // previous one ends.
        int x = bar->btnColor()->geometry().right() + 1;
        for (QToolButton *b : bar->messageButtons()) {
            if (!b->isVisible())
                continue;
            shown << NoteOptionHeader::optionOf(b);
            EXPECT_EQ(b->x(), x) << c.state << " " << qPrintable(b->objectName());
            // QRect::right() is x + width - 1, hence the + 1: a button at 80 that is 80 wide has
            // its right edge at 159, and the next one has to start at 160.
            x = b->geometry().right() + 1;
        }
        EXPECT_EQ(shown, c.shown) << c.state;
    }
    EXPECT_EQ(bar->currentState(), "edit") << "an unknown state is ignored";
}

using ButtonOf = QToolButton *(NoteOptionHeader::*)() const;

// A sample note is known by "Sample" anywhere in its id, with case: "myNoteSampleCopy" is refused
// and "sample_1" is not. The refusal covers sharing, PDF and email, while delete, recommendation
// and quick note send their word for a sample note too.
TEST_F(NoteOptionHeaderTest, TapsSendTheirWordAndSampleNotesRefuseSharing)
{
    struct Case
    {
        const char *noteID;
        const char *state;
        ButtonOf button;
        const char *word; // null: nothing is sent, the sample toast shows
    };
    using H = NoteOptionHeader;
    const Case cases[] {
        { "N-17", "edit", &H::btnAttach, "Attach" },
        { "N-17", "edit", &H::btnPicture, "Picture" },
        { "N-17", "edit", &H::btnVideo, "Video" },
        { "N-17", "edit", &H::btnAudio, "Audio" },
        { "N-17", "edit", &H::btnReminders, "Reminders" },
        { "N-17", "edit", &H::btnQuickNote, "QuickNote" },
        { "N-17", "edit", &H::btnMenu, "Menu" },
        { "N-17", "view", &H::btnRecommendation, "Recommendation" },
        { "N-17", "view", &H::btnDelete, "Delete_Note" },
        { "N-17", "view", &H::btnShare, "Share_Note" },
        { "N-17", "view", &H::btnExportPDF, "PDF" },
        { "N-17", "view", &H::btnEmail, "Email" },
        { "Sample_1", "view", &H::btnShare, nullptr },
        { "Sample_1", "view", &H::btnExportPDF, nullptr },
        { "myNoteSampleCopy", "view", &H::btnEmail, nullptr },
        { "Sample_1", "view", &H::btnDelete, "Delete_Note" },
        { "Sample_1", "view", &H::btnRecommendation, "Recommendation" },
        { "Sample_1", "edit", &H::btnQuickNote, "QuickNote" },
        { "sample_1", "view", &H::btnShare, "Share_Note" },
    };
    for (const Case &c : cases) {
        // The recorder and the bridge add up what they get, so both are emptied for each row;
        // otherwise a row would be compared with the output of the rows before it.
        bus->heard.clear();
        native.clearCalls();
        model.noteID = QString::fromLatin1(c.noteID);
        // The state has to be set before the tap, because the view buttons are hidden in edit and
        // the edit buttons in view.
        bar->setCurrentState(QString::fromLatin1(c.state));
        QToolButton *button = (bar->*c.button)();
        tap(button);
        const QString where = button->objectName() + " on " + c.noteID;
        if (c.word) {
            EXPECT_EQ(bus->heard,
                QStringList {
                    QStringLiteral("OPTION_CLICKED/NOTE_EDIT/") + QString::fromLatin1(c.word) })
                << qPrintable(where);
            EXPECT_TRUE(native.toasts().isEmpty()) << qPrintable(where);
        } else {
            EXPECT_TRUE(bus->heard.isEmpty()) << qPrintable(where);
            EXPECT_EQ(native.toasts(), QStringList { "\nNot allowed for a sample note\n" })
                << qPrintable(where);
        }
        EXPECT_FALSE(model.hasPopups()) << qPrintable(where);
    }
}

// The sample note makes both outcomes of a tap possible: the edit buttons would send a word and
// the share buttons would raise the sample toast. Neither may happen while a popup is open, so the
// popup check has to win over the sample check.
TEST_F(NoteOptionHeaderTest, UnderAPopupOnlyTheColourButtonActs)
{
    model.noteID = QStringLiteral("Sample_1");
    // Modeless and kept on outside taps, so that taps reach the bar.
    Popup *popup = UiRegistry::createPopup(QStringLiteral("PdfProgress"));
    popup->setClosesOnOutsideTap(false);
    popup->open(stage->screens()->activeScreen(), false);
    ASSERT_TRUE(model.hasPopups());
    for (const char *state : { "edit", "view" }) {
        bar->setCurrentState(QString::fromLatin1(state));
        for (QToolButton *b : bar->messageButtons()) {
            if (b->isVisible())
                tap(b);
        }
    }
    EXPECT_TRUE(bus->heard.isEmpty());
    EXPECT_TRUE(native.toasts().isEmpty());
    EXPECT_EQ(model.topPopupName(), "PdfProgress");

    // messageButtons() does not hold the colour button, so the loop above has not touched it. Its
    // picker opens on top of PdfProgress.
    tap(bar->btnColor());
    EXPECT_EQ(model.topPopupName(), "ColorPopup");
}

TEST_F(NoteOptionHeaderTest, ColourButtonOpensThePickerOnTheNoteColour)
{
    // In Qt a widget has the focus only while its window is active, so the window is activated and
    // waited for first.
    QApplication::setActiveWindow(stage.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(stage.get()));
    auto *field = new QLineEdit(stage->screens()->activeScreen());
    field->setGeometry(0, 100, 200, 40);
    field->show();
    field->setFocus();
    // Without this check the later test for lost focus would also pass if the field had never had
    // it.
    ASSERT_TRUE(field->hasFocus());

    bar->setNoteSelColor(0x3366CC);
    tap(bar->btnColor());
    EXPECT_FALSE(field->hasFocus()) << "the keyboard closes first";
    auto *picker = qobject_cast<PlaceholderPopup *>(model.topPopup());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->objectName(), "ColorPopup");
    // The picker gets the colour as a plain integer under "selColor"; 0x3366CC is 3368652.
    EXPECT_EQ(picker->data().toMap().value("selColor").toInt(), 0x3366CC);
    EXPECT_TRUE(bus->heard.isEmpty()) << "the picker answers the note screen itself";
}

TEST_F(NoteOptionHeaderTest, ColourButtonShowsTheIconForTheDefaultColourElseTheDisc)
{
    struct Case
    {
        int selColor;
        QRgb fill;
        bool disc;
    };
    const Case cases[] {
        { 0xC0392B, 0xC0392B, true },
        { 14079702, 0xD6D6D6, false },
        { 0x27AE60, 0x27AE60, true },
        { 0x000000, 0x000000, true },
        { 0xD6D6D6, 0xC0392B, false },
    };
    EXPECT_EQ(bar->noteSelColor(), 14079702);
    EXPECT_FALSE(bar->showsColorDisc());
    EXPECT_EQ(NoteOptionHeader::iconKeyOf(bar->btnColor()), "Color");
    for (const Case &c : cases) {
        bar->setNoteSelColor(c.selColor);
        bar->setNoteColor(QColor::fromRgb(c.fill));
        EXPECT_EQ(bar->showsColorDisc(), c.disc) << c.selColor;
        const QImage face = bar->btnColor()->icon().pixmap(bar->btnColor()->iconSize()).toImage();
        const QRgb centre = face.pixel(face.width() / 2, face.height() / 2);
        if (c.disc) {
            EXPECT_EQ(NoteOptionHeader::iconKeyOf(bar->btnColor()), "") << c.selColor;
            EXPECT_EQ(qRgb(qRed(centre), qGreen(centre), qBlue(centre)),
                qRgb(qRed(c.fill), qGreen(c.fill), qBlue(c.fill)))
                << c.selColor;
        } else {
            EXPECT_EQ(NoteOptionHeader::iconKeyOf(bar->btnColor()), "Color") << c.selColor;
        }
    }
}

// The colour tool is the first one the user meets: on a default-coloured
// note it shows a palette (coloured paint dots on the white outline), not a
// white line picture like the other tools.
TEST_F(NoteOptionHeaderTest, TheColourToolShowsAPaletteNotAPicture)
{
    const auto colouredPixels = [](QToolButton *b) {
        const QImage face = b->grab().toImage();
        int coloured = 0;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x)
                if (const QColor c = face.pixelColor(x, y); c.hsvSaturation() > 120 && c.value() > 150)
                    ++coloured;
        return coloured;
    };
    bar->resize(480, 60);
    bar->show();
    ASSERT_FALSE(bar->showsColorDisc());
    const int onColour = colouredPixels(bar->btnColor());
    EXPECT_GT(onColour, 20) << "paint dots on the colour tool";
    EXPECT_EQ(colouredPixels(bar->btnPicture()), 0) << "the picture tool is a white outline";
    const QImage colourFace = bar->btnColor()->icon().pixmap(bar->btnColor()->iconSize()).toImage();
    const QImage pictureFace
        = bar->btnPicture()->icon().pixmap(bar->btnPicture()->iconSize()).toImage();
    EXPECT_NE(colourFace, pictureFace);
}

TEST_F(NoteOptionHeaderTest, ButtonWidthFollowsTheDensityClassAndShrinksOnlyForRoom)
{
    struct Case
    {
        const char *deviceRes;
        int width;
    };
    // An empty density class gets the same width as LOW.
    const Case cases[] {
        { "VERY_VERY_HIGH", 120 },
        { "VERY_HIGH", 90 },
        { "HIGH", 80 },
        { "MEDIUM", 75 },
        { "LOW", 62 },
        { "", 62 },
    };
    for (const Case &c : cases) {
        model.deviceRes = QString::fromLatin1(c.deviceRes);
        NoteOptionHeader *wide = makeBar(2000);
        QCoreApplication::sendPostedEvents();
        // findChildren also searches nested widgets and takes in the colour button, which
        // messageButtons() leaves out.
        for (QToolButton *b : wide->findChildren<QToolButton *>()) {
            if (b->isVisible()) {
                EXPECT_EQ(b->width(), c.width) << c.deviceRes << " " << qPrintable(b->objectName());
            }
        }
        delete wide;
    }
    // Eight buttons of 80 in a 480-pixel row: all stay inside it.
    model.deviceRes = QStringLiteral("HIGH");
    NoteOptionHeader *narrow = makeBar(480);
    QCoreApplication::sendPostedEvents();
    // Menu is the last button of the edit row, so its right edge bounds the row; 479 is the last
    // pixel of 480. The full width, 8 × 80 = 640, does not fit, and an even split gives 480 / 8 =
    // 60, above the lower bound of 55 checked next.
    EXPECT_LE(narrow->btnMenu()->geometry().right(), 479);
    EXPECT_GE(narrow->btnMenu()->width(), 55);
}

TEST_F(NoteOptionHeaderTest, HeightIsNineTenthsOfTheHeader)
{
    // Each height gives a whole number, such as 150 × 0.9 = 135, so these rows say nothing about
    // rounding.
    const std::pair<int, int> cases[] { { 100, 90 }, { 60, 54 }, { 150, 135 } };
    for (const auto &[header, expected] : cases) {
        bar->fitToHeader(header);
        EXPECT_EQ(bar->height(), expected) << header;
    }
}

} // namespace
