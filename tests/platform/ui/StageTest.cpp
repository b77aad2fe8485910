/*
 * Drives a phone-sized window as a user would, with clicks and keys, and checks what happens to
 * its screens, pop-ups, toasts and alarm notices. The fixture shows the stage with one screen, and
 * pop-ups are opened from the active screen, which ties them to its life. Key presses go to
 * listeners first; unless one consumes the press, back then pops a screen or, on the last one,
 * asks to leave, and other keys go on to the focused control. Each test gets a stage of its own.
 */
#include "ui/Stage.h"

#include "native/CurrentBridge.h"
#include "native/NativeBridge.h"
#include "ui/Popup.h"
#include "ui/PopupManager.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Upright, 480 wide and 800 high; the pop-up positions expected below are worked out from these
// numbers.
const DeviceProfile Phone { "test-phone", QSize(480, 800), 240 };

// The size is fixed so that no layout or size hint can shift the centred positions the tests
// compare.
class FixedPopup : public Popup
{
public:
    FixedPopup(const QString &name, QSize size)
        : Popup(name)
    {
        setFixedSize(size);
    }
};

class StageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        stage.show();
        // Tests count on this screen: pop-ups are opened from it, and it is the last one, from
        // which back no longer pops.
        stage.screens()->pushScreen([] { return new Screen("Homescreen"); });
    }

    // The returned pointer is for looking and closing only; it may dangle once the pop-up is
    // closed or its screen is gone.
    FixedPopup *openPopup(const QString &name, bool closesOnOutsideTap, QSize size = { 200, 100 })
    {
        auto *p = new FixedPopup(name, size);
        p->setClosesOnOutsideTap(closesOnOutsideTap);
        p->open(stage.screens()->activeScreen());
        return p;
    }

    // Bottom to top: the pop-up opened last comes last and is the top one.
    QStringList openNames() const
    {
        QStringList names;
        for (const Popup *p : stage.popups()->popups())
            names << p->popupName();
        return names;
    }

    Stage stage { Phone };
};

TEST_F(StageTest, TakesTheProfilesSizeAndTurns)
{
    EXPECT_EQ(stage.size(), QSize(480, 800));
    EXPECT_EQ(stage.dpi(), 240);
    stage.setOrientation(Qt::Horizontal);
    EXPECT_EQ(stage.size(), QSize(800, 480));
    // The screen has its new size as soon as the call returns, with no event loop run between.
    EXPECT_EQ(stage.screens()->activeScreen()->size(), QSize(800, 480));
    EXPECT_EQ(Stage::current(), &stage);
}

TEST_F(StageTest, PopupsStackCentredAndReCentredOnResize)
{
    // Created before the pop-ups open, as a spy misses what was emitted earlier.
    QSignalSpy opened(stage.popups(), &PopupManager::popupOpened);
    FixedPopup *a = openPopup("A", false);
    FixedPopup *b = openPopup("B", false, { 300, 120 });
    EXPECT_EQ(opened.count(), 2);
    EXPECT_EQ(openNames(), QStringList({ "A", "B" }));
    EXPECT_EQ(stage.popups()->topPopup(), b);
    // Half the space left over on each axis: A is at (480 - 200) / 2 = 140 and (800 - 100) / 2 =
    // 350, B at (480 - 300) / 2 = 90 and (800 - 120) / 2 = 340.
    EXPECT_EQ(a->geometry(), QRect(140, 350, 200, 100));
    EXPECT_EQ(b->geometry(), QRect(90, 340, 300, 120));

    // Turned, the stage is 800 by 480, so A moves to (800 - 200) / 2 = 300 and (480 - 100) / 2 =
    // 190. B, though on top, does not keep A from being centred again.
    stage.setOrientation(Qt::Horizontal);
    EXPECT_EQ(a->geometry(), QRect(300, 190, 200, 100));
    EXPECT_EQ(b->geometry(), QRect(250, 180, 300, 120));
}

TEST_F(StageTest, AnOutsideTapClosesOnlyTheTopPopupAndOnlyWhenItAllows)
{
    openPopup("Closes", true);
    FixedPopup *keeps = openPopup("Keeps", false);
    QSignalSpy ignored(keeps, &Popup::outsideTapped);

    // The point is well outside both centred pop-ups. The top one refuses to close and only
    // reports the tap, which must not pass through to the lower one, although that one would
    // close.
    QTest::mouseClick(&stage, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(ignored.count(), 1);
    EXPECT_EQ(openNames(), QStringList({ "Closes", "Keeps" }));

    // A tap inside is the pop-up's own.
    QTest::mouseClick(keeps, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(ignored.count(), 1);

    // With the refusing pop-up out of the way, the same tap now closes the one below.
    keeps->close();
    QTest::mouseClick(&stage, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(openNames().isEmpty());
}

TEST_F(StageTest, APopupClosingUnderAnotherLeavesTheTopOne)
{
    QSignalSpy closed(stage.popups(), &PopupManager::popupClosed);
    FixedPopup *lower = openPopup("Lower", false);
    openPopup("Upper", false);
    lower->close();
    EXPECT_EQ(openNames(), QStringList({ "Upper" }));
    // Must stop the test on failure, because the next line reads the first emission. Only the
    // pointer's value is compared there.
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.at(0).at(0).value<Popup *>(), lower);
}

TEST_F(StageTest, PopupsGoWithTheScreenThatOpenedThem)
{
    QSignalSpy closed(stage.popups(), &PopupManager::popupClosed);
    openPopup("OnHome", false);
    stage.screens()->pushScreen([] { return new Screen("CreateNoteView"); });
    // The pop-up goes when the covered screen is destroyed, and that needs the event loop. The
    // count afterwards shows that it was announced as closed just once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return openNames().isEmpty(); }, 2000));
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(StageTest, APopupDestroyedWhileOpenStillLeavesTheStage)
{
    QSignalSpy destroyed(stage.popups(), &PopupManager::popupDestroyed);
    // Deleted without close(), so the manager has to drop it from its list by itself, or it would
    // keep a dangling pointer.
    delete openPopup("Gone", false);
    EXPECT_EQ(destroyed.count(), 1);
    EXPECT_FALSE(stage.popups()->hasPopups());
}

TEST_F(StageTest, BackPopsUnlessAListenerConsumesItAndLeavesFromTheLastScreen)
{
    stage.screens()->pushScreen([] { return new Screen("CreateNoteView"); });
    QSignalSpy leave(&stage, &Stage::leaveRequested);

    bool consume = true;
    QObject owner;
    QStringList heard;
    // The listener starts by consuming. Of three backs the first is swallowed with two screens
    // left, the second pops to one, and the third keeps that one and asks to leave.
    stage.keyDownNotice().addEventListener(
        "keyDown", &owner,
        [&](const KeyDownEvent &e) {
            heard << QString::number(e.keyCode);
            if (consume)
                e.preventDefault();
        },
        1);

    QTest::keyClick(&stage, Qt::Key_Escape);
    EXPECT_EQ(stage.screens()->activeScreenName(), "CreateNoteView") << "consumed";

    consume = false;
    QTest::keyClick(&stage, Qt::Key_Back);
    EXPECT_EQ(stage.screens()->activeScreenName(), "Homescreen");
    EXPECT_EQ(leave.count(), 0);

    QTest::keyClick(&stage, Qt::Key_Escape);
    EXPECT_EQ(stage.screens()->length(), 1);
    EXPECT_EQ(leave.count(), 1);
    // Escape and the platform's back key reach listeners as the same code, so they need not tell
    // them apart.
    EXPECT_EQ(heard, QStringList(3, QString::number(KeyDownEvent::BackKey)));
}

class StageBackKey : public StageTest, public testing::WithParamInterface<Qt::Key>
{
};

// Two screens lie above the first, so that a second back counted by mistake would show: the stack
// would be at Homescreen, not NotebookView.
TEST_P(StageBackKey, HeldDownIsOneBack)
{
    stage.screens()->pushScreen([] { return new Screen("NotebookView"); });
    stage.screens()->pushScreen([] { return new Screen("CreateNoteView"); });
    QObject owner;
    int heard = 0;
    stage.keyDownNotice().addEventListener(
        "keyDown", &owner, [&](const KeyDownEvent &e) { heard += e.isBack(); });

    // As a held key arrives: the press, then repeats (with or without their
    // own releases, by platform), then the release.
    auto send = [&](QEvent::Type type, bool repeat) {
        QKeyEvent e(type, GetParam(), Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(&stage, &e);
    };
    send(QEvent::KeyPress, false);
    send(QEvent::KeyPress, true);
    // A release marked as a repeat does not end the hold. If it did, the repeated press that
    // follows would count as a second back.
    send(QEvent::KeyRelease, true);
    send(QEvent::KeyPress, true);
    send(QEvent::KeyRelease, false);

    EXPECT_EQ(heard, 1);
    EXPECT_EQ(stage.screens()->activeScreenName(), "NotebookView");

    // The next press is a back of its own.
    send(QEvent::KeyPress, false);
    send(QEvent::KeyRelease, false);
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(stage.screens()->activeScreenName(), "Homescreen");
}

INSTANTIATE_TEST_SUITE_P(Keys, StageBackKey, testing::Values(Qt::Key_Escape, Qt::Key_Back),
    [](const auto &row) { return row.param == Qt::Key_Escape ? "Escape" : "AndroidBack"; });

TEST_F(StageTest, EnterReachesTheListenerAndStillTheFocusedControlUnlessConsumed)
{
    auto *edit = new QLineEdit(stage.screens()->activeScreen());
    // A child added to a parent that is already visible stays hidden until it is shown itself.
    edit->show();
    edit->setFocus();
    QSignalSpy returned(edit, &QLineEdit::returnPressed);
    QObject owner;
    int enters = 0;
    bool consume = false;
    stage.keyDownNotice().addEventListener("keyDown", &owner, [&](const KeyDownEvent &e) {
        if (e.keyCode == KeyDownEvent::EnterKey) {
            ++enters;
            if (consume)
                e.preventDefault();
        }
    });

    // Return and the keypad's Enter count as the same key for the listener, and the control gets
    // both as long as nothing consumes them.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
    EXPECT_EQ(enters, 2);
    EXPECT_EQ(returned.count(), 2);

    consume = true;
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(enters, 3);
    EXPECT_EQ(returned.count(), 2);

    // Consuming is still switched on, but the listener does so for Enter alone, so the letter
    // arrives.
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(edit->text(), "a") << "other keys go on to the control";
}

TEST_F(StageTest, ClearingTheKeyboardFocusTakesItOffTheControl)
{
    // A widget has the focus only in the active window; without this line the assertion below
    // could fail before anything was cleared.
    QApplication::setActiveWindow(&stage);
    auto *edit = new QLineEdit(stage.screens()->activeScreen());
    edit->show();
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    stage.clearKeyboardFocus();
    EXPECT_FALSE(edit->hasFocus());
}

TEST_F(StageTest, AToastShowsItsTextAndEmptyTextTakesItDown)
{
    // Line breaks around the text are dropped before it is shown.
    stage.showToast("\nNote Saved...\n");
    EXPECT_TRUE(stage.isToastShown());
    EXPECT_EQ(stage.toastText(), "Note Saved...");
    stage.showToast("");
    EXPECT_FALSE(stage.isToastShown());

    stage.showToast("brief", 1);
    // No call takes this toast down; its own short time does, while the macro keeps the event loop
    // running.
    QTRY_VERIFY_WITH_TIMEOUT(!stage.isToastShown(), 2000);
}

TEST_F(StageTest, TheDesktopNativeToastShowsInTheWindow)
{
    NativeBridge::install(nullptr);
    // The stage is never handed to the bridge: the message finds the current stage by itself, and
    // an empty message takes the toast down as a direct call does.
    NativeContext *toast = CurrentBridge::instance().createContext("ToastMessage");
    toast->call("showToastMessage", { "Note Saved..." });
    EXPECT_EQ(stage.toastText(), "Note Saved...");
    toast->call("showToastMessage", { "" });
    EXPECT_FALSE(stage.isToastShown());
}

TEST_F(StageTest, AlarmsThatRingTogetherAreAllReadableAndNoToastHidesThem)
{
    // A second alarm adds a line below the first, where a toast would be replaced.
    stage.showAlarmNotice("Reminder: Call the florist");
    stage.showAlarmNotice("Reminder: Water the plants");
    EXPECT_EQ(stage.alarmNoticeText(),
        QStringLiteral("Reminder: Call the florist\nReminder: Water the plants"));
    stage.showToast("Note Saved...");
    EXPECT_TRUE(stage.isAlarmNoticeShown());
    EXPECT_EQ(stage.toastText(), "Note Saved...");
    // Apart on screen: neither covers the other.
    const auto *alarm = stage.findChild<QWidget *>("AlarmNotice");
    const auto *toast = stage.findChild<QWidget *>("Toast");
    ASSERT_TRUE(alarm && toast);
    // geometry() is relative to the parent, so the comparison is meaningful as long as both
    // notices lie in the same parent.
    EXPECT_FALSE(alarm->geometry().intersects(toast->geometry()));
}

} // namespace
