/*
 * Drives the real colour picker through GoogleTest with simulated taps and keys, and judges it
 * from outside: by the pixels its swatches paint, the answers heard on the bus, the toasts, the
 * popup stack in the model and the ColorCode of a stored row. A test opens a picker on the
 * fixture's stage, taps, lets the event loop run and compares what changed. An empty noteID means
 * the note being edited, whose colour is answered on the bus; "N1" means a stored note, whose row
 * is written. The model is a singleton, so what the fixture changes in it must be put back.
 */
#include "com/components/popups/note/ColorPopup.h"

#include "com/TOVRA.h"
#include "com/components/NoteOptionHeader.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/renderers/ColorSwatchRenderer.h"
#include "com/model/NetworkManager.h"
#include "com/model/NoteColorPalette.h"
#include "com/model/ResolutionManager.h"
#include "network/NetworkChangeNotice.h"
#include "support/HomeStandIn.h"
#include "support/MainDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QLabel>
#include <QLayout>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>

namespace {

constexpr auto kStamp = "2026-03-10 09:00:00";
// Colours are 0xRRGGBB values written in decimal, without alpha: 14079702 is 0xD6D6D6 and the
// yellow 16765440 is 0xFFD200.
constexpr int kGrey = 14079702; // palette colour 1
constexpr int kBlue = 4047359; // 6
constexpr int kGreen = 7318626; // 12
constexpr int kYellow = 16765440; // 10
// No swatch carries this value, so the picker opens on it without a ring, yet Done must hand it on
// unchanged.
constexpr int kOffPalette = 0x3366CC;

// The picker over the home screen of a bound stage, on a fresh main
// database holding one stored note; every "COLOR_CHANGED" heard is kept.
class ColorPopupTest : public MainDbFixture
{
protected:
    // The stored row starts out grey so that a later check can tell an untouched row from a
    // written one. The stage built here is the default; a test that needs another density calls
    // useProfile() again, which replaces it.
    void SetUp() override
    {
        MainDbFixture::SetUp();
        createAlertDatabase();
        model.clearPopups();
        useProfile("phone-low");
        addNote("N1", kStamp);
        setStoredColor(kGrey);
    }

    // The app was built on a reference to the stage, so it must go first. The density and stage
    // measures live in the singleton model and would leak into the next test if they were not
    // restored.
    void TearDown() override
    {
        app.reset();
        stage.reset();
        model.clearPopups();
        model.deviceRes = saved.deviceRes;
        model.stageWidth = saved.stageWidth;
        model.stageHeight = saved.stageHeight;
        settle();
        MainDbFixture::TearDown();
    }

    // Replaces the whole stage, so pickers and screens of the earlier one must not be used
    // afterwards. An app on the old stage is dropped too and has to be started again with
    // startApp().
    void useProfile(const char *name, Qt::Orientation orientation = Qt::Vertical)
    {
        app.reset();
        stage.reset();
        const DeviceProfile profile = DeviceProfile::byName(QString::fromLatin1(name));
        stage = std::make_unique<Stage>(profile);
        stage->setOrientation(orientation);
        PopupStackBinding::bind(*stage);
        // Built for the effect of its construction alone; the density test reads model.deviceRes
        // right after this method returns.
        ResolutionManager resolution(profile);
        // The model gets the portrait measures whatever the orientation: a profile of 800 x 480
        // gives stageWidth 480 and stageHeight 800 in landscape too.
        model.stageWidth = qMin(profile.size.width(), profile.size.height());
        model.stageHeight = qMax(profile.size.width(), profile.size.height());
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
    }

    // The app's key handling, for the back key.
    void startApp()
    {
        // The app gets a lister that reports no network interfaces and a manual notice, so the
        // state of the machine's network plays no part in the test.
        app = std::make_unique<TOVRA>(
            *stage, TOVRA::Parts { [] { return QList<NetworkManager::Interface> {}; }, &notice });
        app->addedToStage();
    }

    // Opened as its openers open it: fields set, then opened over the screen;
    // the creation completes on the next turn.
    ColorPopup *open(int selColor, const QString &noteID = {})
    {
        // Nothing in the tests deletes an opened picker: closing it leads to a deferred delete. A
        // pointer kept past a close should therefore be a QPointer, as in
        // EveryOtherWayOutSendsNothing.
        auto *popup = new ColorPopup;
        popup->selColor = selColor;
        popup->noteID = noteID;
        popup->open(stage->screens()->activeScreen(), true);
        QCoreApplication::processEvents();
        return popup;
    }

    static ColorSwatchRenderer *swatchOf(ColorPopup *popup, int colour)
    {
        // Callers must ask for a palette colour, since they use the result without a null check.
        // ADD_FAILURE is used because the ASSERT macros need a function that returns void.
        for (ColorSwatchRenderer *s : popup->swatches())
            if (s->color() == colour)
                return s;
        ADD_FAILURE() << "no swatch of " << colour;
        return nullptr;
    }

    static void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    // The colours whose swatch shows the chosen ring, as the screen shows it.
    static QList<int> ringed(ColorPopup *popup)
    {
        // The swatch is painted into an image and probed at two points. The ring is read at the
        // top centre, halfway into its stroke: a ring 4 wide is sampled at y = 2. The disc is read
        // at the middle.
        QList<int> out;
        for (ColorSwatchRenderer *s : popup->swatches()) {
            const QImage face = s->grab().toImage();
            const QColor edge = face.pixelColor(face.width() / 2, s->metrics().ringWidth / 2);
            // A pixel that is neither ring colour fails the test, so a swatch painted without a
            // ring cannot pass for an unchosen one.
            if (edge == ColorSwatchRenderer::CHOSEN_RING)
                out << s->color();
            else
                EXPECT_EQ(edge, ColorSwatchRenderer::PLAIN_RING) << s->color();
            EXPECT_EQ(face.pixelColor(face.rect().center()), QColor::fromRgb(QRgb(s->color())))
                << "the disc shows the swatch's colour";
        }
        return out;
    }

    // The answer carries the colour as a double. A 24-bit colour fits a double exactly, so the
    // tests may compare with plain equality.
    QList<double> colourAnswers() const
    {
        QList<double> out;
        for (const Answer &a : answersFor(QString(), ColorPopup::COLOR_CHANGED))
            out << a.data.noteColor;
        return out;
    }

    // Reads the row itself rather than anything the picker or model remembers, so a write has to
    // have reached the database. A NULL would read as 0.
    int storedColor() { return scalar("SELECT ColorCode FROM Notes WHERE UNoteID = 'N1'").toInt(); }
    void setStoredColor(int colour)
    {
        exec("UPDATE Notes SET ColorCode = ? WHERE UNoteID = 'N1'", { colour });
    }

    // Centred to the pixel (an odd remainder goes either way).
    bool centred(const QWidget *popup) const
    {
        // Popup geometry is in its parent's coordinates and the stage's rect() starts at 0,0, so
        // the parent has to begin at the stage's corner. On a stage 480 wide the centre is 239; a
        // popup 420 wide at x 30 spans 30 to 449 and gives 239 as well.
        const QPoint off = popup->geometry().center() - stage->rect().center();
        return qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1;
    }

    // Lists the names from the bottom of the stack to the top. Entries can be null and are passed
    // over.
    QStringList stackNames() const
    {
        QStringList names;
        for (const auto &p : model.popupArray)
            if (p)
                names << p->objectName();
        return names;
    }

    AppModel &model = AppModel::getInstance();
    struct Saved
    {
        QString deviceRes;
        int stageWidth, stageHeight;
    };
    // Copied while the fixture is constructed, before SetUp changes the model. It must stay
    // declared after the model reference, because members are initialised in that order.
    const Saved saved { model.deviceRes, model.stageWidth, model.stageHeight };
    // Declared ahead of the app, which is handed its address, so it is destroyed after the app.
    NetworkChangeNotice notice { NetworkChangeNotice::Source::Manual };
    std::unique_ptr<Stage> stage;
    std::unique_ptr<TOVRA> app;
};

// A value that matches no swatch, be it off the palette or 0 for no colour, must leave the picker
// without a ring rather than fall back to some entry.
TEST_F(ColorPopupTest, OpensWithTheSwatchOfTheGivenColourRinged)
{
    const std::pair<int, QList<int>> cases[] = {
        { kGrey, { kGrey } },
        { kGreen, { kGreen } },
        { kOffPalette, {} },
        { 0, {} },
    };
    for (const auto &[selColor, expected] : cases) {
        SCOPED_TRACE(selColor);
        ColorPopup *popup = open(selColor);
        EXPECT_TRUE(popup->isCreationComplete());
        EXPECT_EQ(ringed(popup), expected);
        popup->close();
    }
}

// An opener may set the fields after open() as long as the event loop has not turned yet, because
// the swatches take their state when creation completes. The place on the stack, by contrast, is
// taken at once.
TEST_F(ColorPopupTest, ReadsFieldsSetRightAfterOpening)
{
    auto *popup = new ColorPopup;
    popup->open(stage->screens()->activeScreen(), true);
    popup->selColor = kBlue;
    EXPECT_EQ(stackNames(), QStringList { "ColorPopup" });
    QCoreApplication::processEvents();
    EXPECT_EQ(ringed(popup), QList<int> { kBlue });
}

TEST_F(ColorPopupTest, ShowsThePaletteInIdOrderWithTheTwoButtons)
{
    ColorPopup *popup = open(kGrey);
    QList<int> colours;
    for (ColorSwatchRenderer *s : popup->swatches()) {
        EXPECT_TRUE(s->isVisible());
        colours << s->color();
    }
    QList<int> palette;
    for (const NoteColorPalette::Entry &e : NoteColorPalette::ENTRIES)
        palette << e.color;
    EXPECT_EQ(colours, palette);
    EXPECT_EQ(popup->btnDone()->text(), "Done");
    EXPECT_EQ(popup->btnCancel()->text(), "Cancel");
    // Two pixels of slack allow for an uneven split of the row's width.
    EXPECT_LE(qAbs(popup->btnDone()->width() - popup->btnCancel()->width()), 2)
        << "the two share the row";
    EXPECT_EQ(popup->buttonRow()->geometry().bottom(), popup->rect().bottom())
        << "the row lies along the bottom edge";
}

// Going from grey to blue to yellow shows that both the ring given at opening and the ring of an
// earlier tap are cleared.
TEST_F(ColorPopupTest, OnlyTheLastTappedSwatchIsChosen)
{
    ColorPopup *popup = open(kGrey);
    tap(swatchOf(popup, kBlue));
    tap(swatchOf(popup, kYellow));
    EXPECT_EQ(ringed(popup), QList<int> { kYellow });
    EXPECT_EQ(popup->selColor, kYellow);

    // A press that slides off the swatch chooses nothing.
    ColorSwatchRenderer *green = swatchOf(popup, kGreen);
    // Pressed at the centre but released 5 pixels above and left of the swatch, so the gesture is
    // no click on it.
    QTest::mousePress(green, Qt::LeftButton, {}, green->rect().center());
    QTest::mouseRelease(green, Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_EQ(popup->selColor, kYellow);
    EXPECT_TRUE(answers.isEmpty()) << "a tap chooses, it sends nothing";
}

// Done for the note being edited answers on the bus; for a stored note it
// writes the row, whose store refreshes the screens. Unchanged colours too.
TEST_F(ColorPopupTest, DoneAnswersTheNoteScreenOrWritesTheStoredNote)
{
    struct Case
    {
        const char *name;
        // The colour the picker is opened on; for a stored note the row is given the same colour
        // beforehand.
        int opened;
        int tapped; // 0: none
        bool stored;
        int expected;
    };
    const Case cases[] = {
        { "edited note, new colour", kGrey, kBlue, false, kBlue },
        { "edited note, unchanged", kGreen, 0, false, kGreen },
        { "edited note, tapped its own colour", kGreen, kGreen, false, kGreen },
        { "edited note, colour of no entry", kOffPalette, 0, false, kOffPalette },
        { "stored note, new colour", kGrey, kYellow, true, kYellow },
        { "stored note, unchanged", kGrey, 0, true, kGrey },
        { "stored note, colour of no entry", kOffPalette, 0, true, kOffPalette },
        { "stored note, two taps", kGrey, kGreen, true, kGreen },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An edited note's row gets 0x010101, which no case expects as an answer, so a stray write
        // by the picker would show.
        setStoredColor(c.stored ? c.opened : 0x010101);
        answers.clear();
        ColorPopup *popup = open(c.opened, c.stored ? QStringLiteral("N1") : QString());
        // Holds for the "two taps" case alone: blue is tapped first and green must win. Another
        // stored case that taps green would get the extra tap too.
        if (c.stored && c.tapped == kGreen)
            tap(swatchOf(popup, kBlue));
        if (c.tapped)
            tap(swatchOf(popup, c.tapped));
        tap(popup->btnDone());
        settle();
        EXPECT_TRUE(stackNames().isEmpty()) << "Done closes";
        EXPECT_TRUE(toasts().isEmpty());
        if (c.stored) {
            EXPECT_TRUE(colourAnswers().isEmpty());
            EXPECT_EQ(storedColor(), c.expected);
            // One refresh is expected even when the colour did not change. For the unchanged cases
            // this is the sole sign that the row was written, since its value looks the same
            // either way.
            EXPECT_EQ(answersFor("ITEM_DELETED_UPDATED", "REFRESH_DATA").size(), 1);
        } else {
            EXPECT_EQ(colourAnswers(), QList<double> { double(c.expected) });
            EXPECT_EQ(storedColor(), 0x010101) << "the note screen writes it, not the picker";
            EXPECT_TRUE(answersFor("ITEM_DELETED_UPDATED").isEmpty());
        }
    }
}

// A colour of 0 means that none is chosen. The refusal must leave the same picker usable, so the
// test goes on with it: after a tap on blue, Done succeeds.
TEST_F(ColorPopupTest, DoneWithoutAColourIsRefusedUntilOneIsTapped)
{
    for (const char *noteID : { "", "N1" }) {
        SCOPED_TRACE(noteID);
        bridge.clearCalls();
        answers.clear();
        ColorPopup *popup = open(0, QString::fromLatin1(noteID));
        tap(popup->btnDone());
        settle();
        EXPECT_EQ(toasts(), QStringList { "Please select any color..." });
        EXPECT_EQ(stackNames(), QStringList { "ColorPopup" }) << "it stays open";
        EXPECT_TRUE(answers.isEmpty());
        EXPECT_EQ(storedColor(), kGrey);

        tap(swatchOf(popup, kBlue));
        tap(popup->btnDone());
        settle();
        EXPECT_TRUE(stackNames().isEmpty());
        // Calls were cleared before the refusal, so a count of 1 is that first toast and the
        // second Done has added none.
        EXPECT_EQ(toasts().size(), 1);
        if (*noteID)
            EXPECT_EQ(storedColor(), kBlue);
        else
            EXPECT_EQ(colourAnswers(), QList<double> { double(kBlue) });
        // The next round expects the row to be grey again after its own refusal.
        setStoredColor(kGrey);
    }
}

// Cancel, a tap outside (once it has faded out) and the back key close the
// picker with a colour chosen, and nothing is sent or written.
TEST_F(ColorPopupTest, EveryOtherWayOutSendsNothing)
{
    // The back key is handled by the app, so that way out needs it running.
    startApp();
    const char *ways[] = { "cancel", "outside", "back" };
    for (const char *way : ways) {
        for (const char *noteID : { "", "N1" }) {
            SCOPED_TRACE(std::string(way) + " " + noteID);
            answers.clear();
            ColorPopup *popup = open(kGrey, QString::fromLatin1(noteID));
            QPointer<ColorPopup> alive(popup);
            // Blue differs from both the opening colour and the stored grey, so anything sent or
            // written by mistake would be noticed.
            tap(swatchOf(popup, kBlue));
            const std::string w(way);
            if (w == "cancel") {
                tap(popup->btnCancel());
            } else if (w == "outside") {
                QTest::mouseClick(stage.get(), Qt::LeftButton, {}, QPoint(3, 3));
                ASSERT_TRUE(popup->fadeOut());
                EXPECT_EQ(stackNames(), QStringList { "ColorPopup" }) << "open while it fades";
                // Jumps to the end of the fade instead of waiting for it, which finishes the
                // animation at once.
                popup->fadeOut()->setCurrentTime(popup->fadeOut()->duration());
            } else {
                stage->pressKey(Qt::Key_Back);
                EXPECT_FALSE(popup->fadeOut()) << "back removes it at once";
            }
            settle();
            // Processing events does not reliably deliver deferred deletes from within a test
            // body, so they are sent by hand before the QPointer is checked.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(stackNames().isEmpty());
            EXPECT_FALSE(stage->popups()->hasPopups());
            EXPECT_FALSE(alive) << "a closed picker goes";
            EXPECT_TRUE(answers.isEmpty());
            EXPECT_EQ(storedColor(), kGrey);
        }
    }
}

// The picker is still on the stack while it fades, so taps can still reach it. None of them may
// choose a colour, write the note or start the fade afresh.
TEST_F(ColorPopupTest, WhileItFadesOutItTakesNoMoreTaps)
{
    ColorPopup *popup = open(kGrey, QStringLiteral("N1"));
    stage->popups()->outsideTap();
    ASSERT_TRUE(popup->fadeOut());
    // Kept for comparison: a restarted fade would show as a different animation object.
    QPropertyAnimation *fade = popup->fadeOut();
    tap(swatchOf(popup, kBlue));
    tap(popup->btnDone());
    stage->popups()->outsideTap();
    EXPECT_EQ(popup->fadeOut(), fade) << "the fade runs once";
    EXPECT_EQ(popup->selColor, kGrey);
    fade->setCurrentTime(fade->duration());
    settle();
    EXPECT_TRUE(stackNames().isEmpty());
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(storedColor(), kGrey);
}

// An outside tap concerns the topmost popup alone. The plain upper popup stays open on it, and
// once that popup is closed the same tap starts the picker's fade.
TEST_F(ColorPopupTest, AnOutsideTapUnderAnotherPopupIsNotItsOwn)
{
    ColorPopup *lower = open(kGrey);
    auto *upper = new Popup("Upper");
    upper->setFixedSize(50, 50);
    upper->open(stage->screens()->activeScreen(), true);
    stage->popups()->outsideTap();
    EXPECT_FALSE(lower->fadeOut());
    EXPECT_EQ(stackNames(), (QStringList { "ColorPopup", "Upper" }));
    upper->close();
    stage->popups()->outsideTap();
    EXPECT_TRUE(lower->fadeOut());
}

// Width and swatches follow the density class; the picker fits the stage and
// stays centred through a turn.
TEST_F(ColorPopupTest, SizesItselfByDensityAndStaysCentred)
{
    struct Case
    {
        const char *profile;
        const char *density;
        int width, swatch, ring;
    };
    const Case cases[] = {
        { "phone-low", "LOW", 420, 80, 3 },
        { "tablet-medium", "MEDIUM", 500, 90, 3 },
        { "phone-high", "HIGH", 500, 100, 4 },
        { "phone-very-high", "VERY_HIGH", 540, 110, 5 },
        { "phone-very-very-high", "VERY_VERY_HIGH", 700, 140, 6 },
    };
    for (const Case &c : cases) {
        // The picker is opened in both orientations and then turned to the other, so the turn is
        // tried in both directions.
        for (Qt::Orientation o : { Qt::Vertical, Qt::Horizontal }) {
            SCOPED_TRACE(std::string(c.profile) + (o == Qt::Vertical ? " portrait" : " landscape"));
            useProfile(c.profile, o);
            ASSERT_EQ(model.deviceRes, c.density);
            ColorPopup *popup = open(kGrey);
            QCoreApplication::processEvents();
            EXPECT_EQ(popup->width(), c.width);
            EXPECT_EQ(ColorPopup::widthFor(c.density), c.width);
            for (ColorSwatchRenderer *s : popup->swatches()) {
                EXPECT_EQ(s->size(), QSize(c.swatch, c.swatch));
                EXPECT_EQ(s->metrics().ringWidth, c.ring);
                // Swatch geometry is relative to the swatch's parent and is shifted by where that
                // parent starts in the picker: a swatch at 5,5 in a parent at 20,30 is tested at
                // 25,35.
                EXPECT_TRUE(popup->rect().contains(
                    s->geometry().translated(s->parentWidget()->mapTo(popup, QPoint(0, 0)))))
                    << "every swatch is on the picker";
            }
            EXPECT_GE(popup->height(), popup->layout()->totalMinimumSize().height())
                << "nothing is squeezed";
            EXPECT_TRUE(stage->rect().contains(popup->geometry()));
            EXPECT_TRUE(centred(popup));

            stage->setOrientation(o == Qt::Vertical ? Qt::Horizontal : Qt::Vertical);
            QCoreApplication::processEvents();
            EXPECT_TRUE(centred(popup)) << "after the turn";
            EXPECT_TRUE(stage->rect().contains(popup->geometry()));
            popup->close();
        }
    }
}

TEST_F(ColorPopupTest, TheNoteToolBarOpensItByNameOnTheNoteColour)
{
    // The tool bar knows the picker by its registered name, so registration has to come before the
    // tap.
    ColorPopup::registerWithUi();
    auto *bar = new NoteOptionHeader(stage->screens()->activeScreen());
    bar->show();
    bar->setNoteSelColor(kYellow);
    tap(bar->btnColor());
    QCoreApplication::processEvents();
    auto *popup = qobject_cast<ColorPopup *>(model.topPopup());
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->noteID.isEmpty());
    EXPECT_EQ(ringed(popup), QList<int> { kYellow });
    tap(popup->btnDone());
    EXPECT_EQ(colourAnswers(), QList<double> { double(kYellow) });

    // A note tile opens it by name for a stored note.
    Popup *byName = UiRegistry::createPopup(
        ColorPopup::NAME, QVariantMap { { "selColor", kBlue }, { "noteID", "N1" } });
    auto *fromTile = qobject_cast<ColorPopup *>(byName);
    ASSERT_TRUE(fromTile);
    EXPECT_EQ(fromTile->selColor, kBlue);
    EXPECT_EQ(fromTile->noteID, "N1");
    // This picker was created but not opened, so no close will ever dispose of it and the test has
    // to.
    delete fromTile;
}

} // namespace
