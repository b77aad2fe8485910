/*
 * Checks the coaching hints laid over a note screen: which picture they show, that they take the
 * presses, and how a double tap dismisses one kind for good. Each test asks
 * NoteCoachOverlay::showIfDue for an overlay on a plain white screen that counts the presses
 * reaching it. Whether a kind is due hangs on two flags in the shared AppModel, so the fixture
 * clears both before and after a test. A dismissal is also written to the Config table, which is
 * read back once the queued work has settled.
 */
#include "com/views/NoteCoachOverlay.h"

#include "com/model/AppModel.h"
#include "support/MainDbFixture.h"
#include "ui/LayoutCheck.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <memory>

namespace {

// A screen that counts the presses that reach it.
class CountingScreen : public QWidget
{
public:
    // Stays 0 as long as a child on top accepts the press; Qt hands an ignored press on to the
    // parent, and it would be counted here.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

class NoteCoachOverlayTest : public MainDbFixture
{
protected:
    std::unique_ptr<CountingScreen> screen;

    void SetUp() override
    {
        MainDbFixture::SetUp();
        AppModel &model = AppModel::getInstance();
        model.coachNoteEdit = false;
        model.coachNoteView = false;
        screen = std::make_unique<CountingScreen>();
        screen->resize(360, 640);
        // The background gets a known colour, so that the strength of the dimming can be worked
        // out from a grabbed pixel.
        QPalette white = screen->palette();
        white.setColor(QPalette::Window, Qt::white);
        screen->setPalette(white);
        screen->setAutoFillBackground(true);
        screen->show();
    }

    void TearDown() override
    {
        // The screen goes first and takes its child widgets along; what that leaves queued is
        // settled while the database fixture still stands.
        screen.reset();
        settle();
        AppModel &model = AppModel::getInstance();
        model.coachNoteEdit = false;
        model.coachNoteView = false;
        MainDbFixture::TearDown();
    }

    QString configValue(const QString &key)
    {
        // The newest row of the key counts. A key without a row reads as an empty string, which
        // the dismissal test takes as "not dismissed".
        return scalar(
            "SELECT Value FROM Config WHERE Key = ? ORDER BY ConfigRowID DESC LIMIT 1", { key })
            .toString();
    }
};

TEST_F(NoteCoachOverlayTest, PicturePerKindFollowsTheOrientationAndSwapsOnResize)
{
    struct Case
    {
        bool newNote;
        const char *portrait;
        const char *landscape;
    };
    const Case cases[] {
        { true, ":/assets/Images/coach/Note_Edit_Port.png",
            ":/assets/Images/coach/Note_Edit_Land.png" },
        { false, ":/assets/Images/coach/Note_View_Port.png",
            ":/assets/Images/coach/Note_View_Land.png" },
    };
    for (const Case &c : cases) {
        // The case before leaves the screen at 500 by 500, so each one starts again from an
        // upright size.
        screen->resize(360, 640);
        QPointer<NoteCoachOverlay> overlay = NoteCoachOverlay::showIfDue(screen.get(), c.newNote);
        ASSERT_TRUE(overlay);
        EXPECT_EQ(overlay->kind(), c.newNote ? NoteCoachOverlay::EDIT : NoteCoachOverlay::VIEW);
        EXPECT_EQ(overlay->geometry(), screen->rect());
        EXPECT_EQ(overlay->picture(), c.portrait);
        // A picture missing from the resources loads as a null pixmap, so a matching path alone is
        // not enough.
        EXPECT_FALSE(QPixmap(overlay->picture()).isNull()) << "packaged: " << c.portrait;

        screen->resize(640, 360);
        EXPECT_EQ(overlay->geometry(), screen->rect()) << "follows the screen";
        EXPECT_EQ(overlay->picture(), c.landscape);
        EXPECT_FALSE(QPixmap(overlay->picture()).isNull()) << "packaged: " << c.landscape;

        // Square counts as portrait again.
        screen->resize(500, 500);
        EXPECT_EQ(overlay->picture(), c.portrait);
        // Nothing was dismissed, so this overlay would otherwise still lie on the screen when the
        // next kind is shown.
        delete overlay;
    }
}

TEST_F(NoteCoachOverlayTest, CoversTheScreenWithADimmedLayerThatTakesTheTouches)
{
    auto *button = new QWidget(screen.get());
    button->setGeometry(300, 580, 40, 40);
    button->show();
    NoteCoachOverlay *overlay = NoteCoachOverlay::showIfDue(screen.get(), true);
    ASSERT_TRUE(overlay);
    // The point lies inside the button, which spans 300 to 339 across and 580 to 619 down, so the
    // stacking order alone decides the answer.
    EXPECT_EQ(screen->childAt(320, 600), overlay) << "on top of what the screen already shows";

    // The bottom corner has no hint drawn: white under three quarters black.
    const QImage seen = screen->grab().toImage();
    const QColor corner = seen.pixelColor(seen.width() - 3, seen.height() - 3);
    // A quarter of white is left: 255 * 0.25 = 63.75, so about 64 in each channel, with 3 to spare
    // for rounding.
    EXPECT_NEAR(corner.red(), 64, 3);
    EXPECT_NEAR(corner.green(), 64, 3);
    EXPECT_NEAR(corner.blue(), 64, 3);

    // A part the screen adds afterwards (the recorder, an editor) stays
    // under the hints.
    auto *later = new QWidget(screen.get());
    later->setGeometry(280, 560, 80, 80);
    later->show();
    QApplication::processEvents();
    EXPECT_EQ(screen->childAt(320, 600), overlay) << "still on top of a part added later";
    // A layer over the whole screen (a panel) stays above the hints.
    auto *panel = new QWidget;
    // Marked before it gets its parent, so that the mark is already set when the panel joins the
    // screen.
    LayoutCheck::markOverlay(panel);
    panel->setParent(screen.get());
    panel->setGeometry(screen->rect());
    panel->show();
    QApplication::processEvents();
    EXPECT_EQ(screen->childAt(320, 600), panel) << "a panel added later covers the hints";
    delete panel;

    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(320, 600));
    EXPECT_EQ(screen->presses, 0) << "a tap goes no further";
    EXPECT_EQ(toasts(), QStringList { "Double tap to close ..." });
    EXPECT_TRUE(overlay->isVisible()) << "a single tap keeps the hints";
    EXPECT_FALSE(AppModel::getInstance().coachNoteEdit);
}

TEST_F(NoteCoachOverlayTest, DoubleTapClosesAndRecordsTheDismissalOfItsKind)
{
    struct Case
    {
        bool newNote;
        const char *key;
        const char *otherKey;
    };
    const Case cases[] {
        { true, "CoachNoteEditScreen", "CoachNoteViewScreen" },
        { false, "CoachNoteViewScreen", "CoachNoteEditScreen" },
    };
    for (const Case &c : cases) {
        AppModel &model = AppModel::getInstance();
        model.coachNoteEdit = false;
        model.coachNoteView = false;
        // Both keys are emptied: the first case stores the very key that the second expects to
        // find without a value.
        exec("DELETE FROM Config WHERE Key IN (?, ?)", { c.key, c.otherKey });
        bridge.clearCalls();

        QPointer<NoteCoachOverlay> overlay = NoteCoachOverlay::showIfDue(screen.get(), c.newNote);
        ASSERT_TRUE(overlay);
        QTest::mouseDClick(overlay, Qt::LeftButton, {}, QPoint(100, 100));

        EXPECT_TRUE(toasts().contains("HIDE_DOUBLE_TAP_MSG")) << c.key;
        // The overlay may be gone by now or just hidden and waiting for its deletion; both count
        // as closed.
        EXPECT_FALSE(overlay && overlay->isVisible()) << c.key;
        // A deferred delete is a posted event that waits for an event loop, so it is delivered by
        // hand before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(overlay.isNull()) << "removed: " << c.key;
        EXPECT_EQ(model.coachNoteEdit, c.newNote) << c.key;
        EXPECT_EQ(model.coachNoteView, !c.newNote) << c.key;

        // The write follows the read of the key: let the chain run out.
        settle();
        EXPECT_EQ(configValue(c.key), "true") << c.key;
        EXPECT_EQ(configValue(c.otherKey), "") << "the other kind stays due";

        EXPECT_EQ(NoteCoachOverlay::showIfDue(screen.get(), c.newNote), nullptr)
            << "not shown again: " << c.key;
    }
}

TEST_F(NoteCoachOverlayTest, NotShownOnceDismissedOrWithoutAScreen)
{
    AppModel &model = AppModel::getInstance();
    model.coachNoteEdit = true;
    EXPECT_EQ(NoteCoachOverlay::showIfDue(screen.get(), true), nullptr);
    EXPECT_NE(NoteCoachOverlay::showIfDue(screen.get(), false), nullptr) << "the view kind is due";
    model.coachNoteView = true;
    EXPECT_EQ(NoteCoachOverlay::showIfDue(screen.get(), false), nullptr);
    model.coachNoteEdit = false;
    // The flag was cleared just before, so the missing screen is the one reason left for the null
    // result.
    EXPECT_EQ(NoteCoachOverlay::showIfDue(nullptr, true), nullptr);
    EXPECT_TRUE(toasts().isEmpty());
}

} // namespace
