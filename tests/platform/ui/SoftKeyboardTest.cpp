/*
 * Checks how a Stage opens and closes its soft keyboard as the focus moves between widgets, and
 * which notices it sends. The fixture builds a stage with one screen, clears the focus, then
 * records opening, opened and closed events in notices, and for closed ones whether the field lay
 * inside the header. Tests move the focus with focus() and compare that record with the stage's
 * state; a phone's keyboard is imitated by giving the stage a test rectangle. The parameterized
 * suite checks which widgets bring the keyboard up.
 */
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/SoftKeyboardEvent.h"
#include "ui/Stage.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr int WaitMs = 2000;
// Fills the bottom of the 480x800 stage exactly: its top is at 500, and 500 + 300 = 800.
const QRect PhoneKeyboard(0, 500, 480, 300);

// A screen with a header holding a search field, a note field below it and
// a button; the stage's keyboard notices are logged as "type:field".
class SoftKeyboardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        stage.screens()->pushScreen([] { return new Screen("Homescreen"); });
        Screen *home = stage.screens()->activeScreen();
        header = new QWidget(home);
        search = new QLineEdit(header);
        search->setObjectName("srchText");
        note = new QLineEdit(home);
        note->setObjectName("note");
        button = new QPushButton(home);
        button->setObjectName("button");
        button->setFocusPolicy(Qt::StrongFocus);
        stage.show();
        // A widget reports hasFocus() only in the active window, so without this each later
        // focus() call would time out.
        QApplication::setActiveWindow(&stage);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&stage));
        // An activated window gives its first field the focus.
        stage.clearKeyboardFocus();
        // The listeners are added only after this, so notices starts empty with the keyboard
        // closed and the tests can compare whole lists.
        ASSERT_FALSE(stage.isSoftKeyboardOpen());

        for (QLatin1StringView type :
            { SoftKeyboardEvent::OPENING, SoftKeyboardEvent::OPENED, SoftKeyboardEvent::CLOSED }) {
            stage.softKeyboardNotice().addEventListener(
                type, &owner, [this](const SoftKeyboardEvent &e) {
                    notices << e.type() + ':' + (e.field() ? e.field()->objectName() : QString());
                    // Asked only on closing, so closedInsideHeader gains one entry for each
                    // closing and can be compared as a history.
                    if (e.type() == SoftKeyboardEvent::CLOSED)
                        closedInsideHeader << e.isInside(header);
                });
        }
    }

    // Returns false when the focus has not arrived in time, so callers wrap it in ASSERT_TRUE
    // rather than go on with the wrong field.
    bool focus(QWidget *w)
    {
        w->setFocus(Qt::OtherFocusReason);
        return QTest::qWaitFor([w] { return w->hasFocus(); }, WaitMs);
    }

    Stage stage { DeviceProfile { "test-phone", QSize(480, 800), 240 } };
    QWidget *header = nullptr;
    QLineEdit *search = nullptr;
    QLineEdit *note = nullptr;
    QPushButton *button = nullptr;
    // Owns the keyboard listeners. Declared after the stage, it is destroyed before it.
    QObject owner;
    QStringList notices;
    QList<bool> closedInsideHeader;
};

TEST_F(SoftKeyboardTest, ADesktopShowsNoKeyboardButStillGivesTheNotices)
{
    ASSERT_TRUE(focus(search));
    EXPECT_TRUE(stage.isSoftKeyboardOpen());
    // Open does not imply an area: without a test geometry the keyboard counts as open while its
    // rectangle stays empty.
    EXPECT_EQ(stage.softKeyboardRect(), QRect());
    EXPECT_EQ(stage.softKeyboardHeight(), 0);
    EXPECT_EQ(
        notices, QStringList({ "softKeyboardOpening:srchText", "softKeyboardOpened:srchText" }));

    stage.clearKeyboardFocus();
    EXPECT_FALSE(stage.isSoftKeyboardOpen());
    // The closing notice still names the field that was being edited, although the focus has
    // already been asked to leave it.
    EXPECT_EQ(notices.last(), "softKeyboardClosed:srchText");
    EXPECT_EQ(closedInsideHeader, QList<bool>({ true })) << "the header hears it closing inside it";
}

TEST_F(SoftKeyboardTest, APhoneKeyboardTakesItsAreaAndLeavesWithTheTextEntry)
{
    stage.setSoftKeyboardGeometryForTesting(PhoneKeyboard);
    ASSERT_TRUE(focus(note));
    EXPECT_EQ(stage.softKeyboardRect(), PhoneKeyboard);
    EXPECT_EQ(stage.softKeyboardTop(), 500);
    EXPECT_EQ(stage.softKeyboardHeight(), 300);

    // From one text field to another the keyboard stays up.
    ASSERT_TRUE(focus(search));
    EXPECT_TRUE(stage.isSoftKeyboardOpen());
    // Only the absence of a closing is checked; what else is sent when moving between fields is
    // left open.
    EXPECT_FALSE(notices.join(',').contains("Closed"));

    ASSERT_TRUE(focus(button));
    EXPECT_FALSE(stage.isSoftKeyboardOpen());
    EXPECT_EQ(stage.softKeyboardRect(), QRect());
    // Names search, the last field edited, not note, for which the keyboard first opened.
    EXPECT_EQ(notices.last(), "softKeyboardClosed:srchText");
    EXPECT_EQ(closedInsideHeader, QList<bool>({ true }));

    // A field outside the header closing is not the header's.
    ASSERT_TRUE(focus(note));
    stage.clearKeyboardFocus();
    // The note is a child of the screen, not of the header, so the second closing adds false after
    // the first one's true.
    EXPECT_EQ(closedInsideHeader, QList<bool>({ true, false }));
}

TEST_F(SoftKeyboardTest, AListenerCanKeepTheKeyboardFromOpening)
{
    stage.setSoftKeyboardGeometryForTesting(PhoneKeyboard);
    QObject guard;
    stage.softKeyboardNotice().addEventListener(
        SoftKeyboardEvent::OPENING, &guard, [](const SoftKeyboardEvent &e) {
            // Vetoes one field only, so the search field further down can show that a refusal does
            // not carry over to the next field.
            if (e.field() && e.field()->objectName() == "note")
                e.preventDefault();
        });

    ASSERT_TRUE(focus(note));
    EXPECT_FALSE(stage.isSoftKeyboardOpen());
    EXPECT_EQ(stage.softKeyboardHeight(), 0);
    EXPECT_TRUE(note->hasFocus()) << "the field keeps the focus";
    // A refused opening ends there: neither an opened nor a closed notice follows.
    EXPECT_EQ(notices, QStringList({ "softKeyboardOpening:note" }));

    ASSERT_TRUE(focus(search));
    EXPECT_TRUE(stage.isSoftKeyboardOpen());
}

TEST_F(SoftKeyboardTest, TheScreensGiveUpTheKeyboardsHeightWhenTheStageResizesForIt)
{
    stage.setSoftKeyboardGeometryForTesting(PhoneKeyboard);
    Screen *home = stage.screens()->activeScreen();
    ASSERT_TRUE(focus(note));
    EXPECT_EQ(home->height(), 800) << "off by default";
    stage.clearKeyboardFocus();

    stage.setResizesForSoftKeyboard(true);
    ASSERT_TRUE(focus(note));
    // The screen loses the keyboard's height: 800 - 300 = 500.
    EXPECT_EQ(home->height(), 500);
    EXPECT_EQ(stage.height(), 800) << "the stage itself keeps its size";
    stage.clearKeyboardFocus();
    EXPECT_EQ(home->height(), 800);
}

struct NeedCase
{
    const char *name;
    // Receives the active screen as parent, which then owns the new widget.
    std::function<QWidget *(QWidget *)> make;
    bool needs;
};

void PrintTo(const NeedCase &c, std::ostream *os)
{
    *os << c.name;
}

class SoftKeyboardNeed : public SoftKeyboardTest, public testing::WithParamInterface<NeedCase>
{
};

TEST_P(SoftKeyboardNeed, FollowsTheKindOfWidgetUnlessItSaysOtherwise)
{
    QWidget *w = GetParam().make(stage.screens()->activeScreen());
    w->setFocusPolicy(Qt::StrongFocus);
    // A child added to a parent that is already visible stays hidden until shown, and a hidden
    // widget cannot take the focus.
    w->show();
    ASSERT_TRUE(focus(w));
    EXPECT_EQ(stage.isSoftKeyboardOpen(), GetParam().needs);
}

// The first rows give the default for each kind: editable text needs a keyboard, read-only text
// and buttons do not. The last two set the need explicitly, against their kind, and the setting
// must win.
INSTANTIATE_TEST_SUITE_P(Widgets, SoftKeyboardNeed,
    testing::Values(NeedCase { "LineEdit", [](QWidget *p) { return new QLineEdit(p); }, true },
        NeedCase { "ReadOnlyLineEdit",
            [](QWidget *p) {
                auto *e = new QLineEdit(p);
                e->setReadOnly(true);
                return e;
            },
            false },
        NeedCase { "TextEdit", [](QWidget *p) { return new QTextEdit(p); }, true },
        NeedCase { "PlainTextEdit", [](QWidget *p) { return new QPlainTextEdit(p); }, true },
        NeedCase { "Button", [](QWidget *p) { return new QPushButton(p); }, false },
        NeedCase { "ButtonThatAsks",
            [](QWidget *p) {
                auto *b = new QPushButton(p);
                Stage::setNeedsSoftKeyboard(b, true);
                return b;
            },
            true },
        NeedCase { "LineEditThatDeclines",
            [](QWidget *p) {
                auto *e = new QLineEdit(p);
                Stage::setNeedsSoftKeyboard(e, false);
                return e;
            },
            false }),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
