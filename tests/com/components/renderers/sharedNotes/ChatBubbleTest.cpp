/*
 * Checks the behaviour that chat bubbles share: the timed press, selection, the copy text, the
 * side a row belongs to and its time text. A press and release is sent as mouse or touch input,
 * and time passes only through StepTimer::advance, so the press limit can be tested to the
 * millisecond. Results are read from the host's rows and Copy state, the bridge's recorded calls
 * and the mode flag in the AppModel singleton. That flag outlives a test, so the fixture turns it
 * off before and after each one. Side and time are static functions and are tested without a
 * window.
 */
#include "com/components/renderers/sharedNotes/ChatBubble.h"

#include "clock/Clock.h"
#include "clock/StepTimer.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "native/ScriptedNativeBridge.h"
#include "support/FakeChatHost.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointingDevice>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace Qt::StringLiterals;

// The shared behaviour through the smallest bubble: its copy text is "copy "
// and the row's text; rows of kind "FIXED" cannot be selected.
class ProbeBubble : public ChatBubble
{
public:
    using ChatBubble::ChatBubble;
    // Counts the taps that get through to the subclass. It must stand still when a press was
    // cancelled, became a long press or only selected a row.
    int clicks = 0;

protected:
    void bindRow(const QVariantMap &) override { }
    // Refuses one kind, so the tests can see that a tap on such a row changes neither the
    // selection nor Copy.
    bool canSelect(const QVariantMap &row) const override
    {
        return row.value(u"NotificationType"_s) != u"FIXED"_s;
    }
    // The added "copy " proves that the text came through this override and was not read straight
    // from the row.
    QString copyTextOf(const QVariantMap &row) const override
    {
        return u"copy "_s + row.value(u"NoteTitle"_s).toString();
    }
    void onRectClick() override { ++clicks; }
};

QVariantMap row(qint64 id, const QString &text, const QString &kind = u"MESSAGE"_s)
{
    return { { "rowid", id }, { "NoteTitle", text }, { "NotificationType", kind },
        { "ShareType", "RECEIVED" }, { "isSelected", false } };
}

// Made on first use and kept for the whole run, so the touches of all tests come from one device.
QPointingDevice *touchScreen()
{
    static QPointingDevice *device = QTest::createTouchDevice();
    return device;
}

enum class Input { Mouse, Touch };

// Four bubbles stand in one window, bubbles[i] bound to host.rows[i] with rowid i + 1. Index 2 is
// the row that cannot be selected.
class ChatBubbleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        AppModel::getInstance().isChatSelectionModeOn = false;
        host.rows = { row(1, u"first"_s), row(2, u"second"_s), row(3, u"notice"_s, u"FIXED"_s),
            row(4, u"fourth"_s) };
        window.resize(400, 400);
        for (int i = 0; i < host.rows.size(); ++i) {
            auto *b = new ProbeBubble(&host, &window);
            b->setData(host.rows[i]);
            // Rows are 50 high and 60 apart, so the point kInside falls within each bubble and a
            // point far below falls outside it.
            b->setGeometry(0, i * 60, 400, 50);
            bubbles.append(b);
        }
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Calls made while the window came up must not count, as the tests expect exact numbers of
        // vibrations and toasts.
        bridge.clearCalls();
    }

    void TearDown() override { AppModel::getInstance().isChatSelectionModeOn = false; }

    // The touch sequence is a temporary that sends its event when it is destroyed at the end of
    // the statement. Keeping it in a variable would delay the event.
    void down(ProbeBubble *b, Input input)
    {
        if (input == Input::Mouse)
            QTest::mousePress(b, Qt::LeftButton, {}, kInside);
        else
            QTest::touchEvent(b, touchScreen()).press(0, kInside);
    }
    // The release may fall outside the bubble, which is how a finger or mouse that moved off is
    // played.
    void up(ProbeBubble *b, Input input, QPoint at = kInside)
    {
        if (input == Input::Mouse)
            QTest::mouseRelease(b, Qt::LeftButton, {}, at);
        else
            QTest::touchEvent(b, touchScreen()).release(0, at);
    }
    void tap(ProbeBubble *b)
    {
        down(b, Input::Mouse);
        up(b, Input::Mouse);
    }
    // Reads the host's row, which is where the selection is kept; the look of the bubble is
    // checked separately.
    bool selected(int index) const { return host.rows[index].value(u"isSelected"_s).toBool(); }
    int vibrations() const { return int(bridge.callsTo(u"Vibrate"_s).size()); }

    static constexpr QPoint kInside { 20, 20 };
    ScriptedNativeBridge bridge;
    StepTimer::ManualScope manual;
    // The host is declared before the window, so the window and the bubbles it owns are destroyed
    // while the host they point to still exists. The list below holds plain pointers and owns
    // nothing.
    FakeChatHost host;
    QWidget window;
    QList<ProbeBubble *> bubbles;
};

TEST_F(ChatBubbleTest, HeldFor1000msTurnsSelectionModeOnAndTheReleaseSelects)
{
    struct Case
    {
        Input input;
        int bubble;
        const char *copyText;
    };
    const Case cases[] { { Input::Mouse, 1, "copy second" }, { Input::Touch, 3, "copy fourth" } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input == Input::Mouse ? "mouse" : "touch");
        // A field with the focus stands in for someone typing; turning the mode on has to take the
        // focus away.
        QLineEdit typing(&window);
        typing.show();
        typing.setFocus();
        ProbeBubble *b = bubbles[c.bubble];

        EXPECT_FALSE(b->isListeningForScroll());
        down(b, c.input);
        EXPECT_TRUE(b->isPressTiming());
        EXPECT_TRUE(b->isListeningForScroll());
        // 999 ms and then 1 more pin the limit at exactly 1000: nothing may happen before the last
        // step, and everything must happen on it.
        StepTimer::advance(999);
        EXPECT_FALSE(AppModel::getInstance().isChatSelectionModeOn);
        EXPECT_EQ(vibrations(), 0);
        StepTimer::advance(1);

        EXPECT_TRUE(AppModel::getInstance().isChatSelectionModeOn);
        EXPECT_EQ(host.selectionOnCalls, 1);
        ASSERT_EQ(vibrations(), 1);
        EXPECT_EQ(bridge.callsTo(u"Vibrate"_s).first().args, QVariantList { 50 });
        EXPECT_EQ(bridge.toasts(), QStringList { u"Selection Mode On"_s });
        EXPECT_FALSE(typing.hasFocus());
        EXPECT_FALSE(b->isPressTiming());
        EXPECT_FALSE(b->isListeningForScroll());
        // The long press marks nothing by itself.
        EXPECT_FALSE(selected(c.bubble));

        // The mode is already on when the release comes, so it counts as a tap in selection mode:
        // it selects the row and does not reach onRectClick.
        up(b, c.input);
        EXPECT_TRUE(selected(c.bubble));
        EXPECT_TRUE(b->hasSelectedLook());
        EXPECT_EQ(host.copyShown, std::optional<bool>(true));
        EXPECT_EQ(host.copyText, QString::fromLatin1(c.copyText));
        EXPECT_EQ(b->clicks, 0);

        // As the screen leaves selection mode.
        AppModel::getInstance().isChatSelectionModeOn = false;
        for (int i = 0; i < host.rows.size(); ++i) {
            host.rows[i].insert(u"isSelected"_s, false);
            bubbles[i]->setSelectedLook(false);
        }
        // The next case expects exactly one call and one vibration again, so what this one
        // recorded has to go.
        host.selectionOnCalls = 0;
        host.copyShown.reset();
        bridge.clearCalls();
    }
}

TEST_F(ChatBubbleTest, ReleasedAt999msIsAnOrdinaryTap)
{
    for (const Input input : { Input::Mouse, Input::Touch }) {
        SCOPED_TRACE(input == Input::Mouse ? "mouse" : "touch");
        ProbeBubble *b = bubbles[0];
        // Both inputs use the same bubble and its count is not reset, so each round compares with
        // the count before it.
        const int before = b->clicks;
        down(b, input);
        StepTimer::advance(999);
        up(b, input);
        // Long past the limit, this shows that the release stopped the timer and did not merely
        // come first.
        StepTimer::advance(5000);
        EXPECT_EQ(b->clicks, before + 1);
        EXPECT_FALSE(AppModel::getInstance().isChatSelectionModeOn);
        EXPECT_EQ(vibrations(), 0);
        EXPECT_FALSE(b->isListeningForScroll());
        EXPECT_FALSE(selected(0));
    }
}

// A press can end without becoming either a tap or a long press. Each case interrupts it halfway,
// at 500 ms, and then checks that neither the timer nor the release has any effect.
TEST_F(ChatBubbleTest, ScrollingLiftingAwayOrLeavingCancelsThePress)
{
    struct Case
    {
        const char *what;
        Input input;
        std::function<void(ProbeBubble *)> interrupt;
        // Where the release falls. Most cases release inside the bubble, so the lack of a tap
        // there is due to the cancelled press and not to the place.
        QPoint releaseAt;
    };
    const QPoint outside(20, 400);
    const Case cases[] {
        { "the list scrolls", Input::Mouse,
            [](ProbeBubble *) {
                AppModel::getInstance().dispatchEvent(QString(AppModelEvent::IS_SCROLLING));
            },
            kInside },
        { "the list scrolls under a finger", Input::Touch,
            [](ProbeBubble *) {
                AppModel::getInstance().dispatchEvent(QString(AppModelEvent::IS_SCROLLING));
            },
            kInside },
        { "the mouse moves off", Input::Mouse,
            [outside](ProbeBubble *b) { QTest::mouseMove(b, outside); }, outside },
        { "the finger moves off", Input::Touch,
            [outside](ProbeBubble *b) { QTest::touchEvent(b, touchScreen()).move(0, outside); },
            outside },
        { "a leave event", Input::Mouse,
            [](ProbeBubble *b) {
                QEvent leave(QEvent::Leave);
                QApplication::sendEvent(b, &leave);
            },
            kInside },
        { "the bubble leaves the screen", Input::Mouse, [](ProbeBubble *b) { b->hide(); },
            kInside },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProbeBubble *b = bubbles[0];
        // One of the cases hides this bubble, so it is shown again before each press.
        b->show();
        const int before = b->clicks;
        down(b, c.input);
        StepTimer::advance(500);
        c.interrupt(b);
        EXPECT_FALSE(b->isPressTiming());
        EXPECT_FALSE(b->isListeningForScroll());
        // The press would now be 2500 ms old, well past the limit, so a timer that was still
        // running would have fired.
        StepTimer::advance(2000);
        up(b, c.input, c.releaseAt);
        EXPECT_FALSE(AppModel::getInstance().isChatSelectionModeOn);
        EXPECT_EQ(vibrations(), 0);
        EXPECT_EQ(host.selectionOnCalls, 0);
        // Neither long press nor tap.
        EXPECT_EQ(b->clicks, before);
    }
}

// With the mode already on there is nothing for a long press to do, so no timer starts and the
// bubble does not listen for scrolling. The tap on release selects at once.
TEST_F(ChatBubbleTest, InSelectionModeAPressStartsNoTimerAndATapSelectsOnly)
{
    AppModel::getInstance().isChatSelectionModeOn = true;
    ProbeBubble *b = bubbles[0];
    down(b, Input::Touch);
    EXPECT_FALSE(b->isPressTiming());
    EXPECT_FALSE(b->isListeningForScroll());
    StepTimer::advance(3000);
    EXPECT_EQ(vibrations(), 0);
    EXPECT_TRUE(bridge.toasts().isEmpty());
    up(b, Input::Touch);
    EXPECT_TRUE(selected(0));
    EXPECT_EQ(b->clicks, 0) << "a tap in selection mode opens nothing";
}

// After each tap the copy text is worked out from all rows of the host, not from the tapped one.
// Exactly one selected row gives its text, more than one hides Copy, and none empties the text.
TEST_F(ChatBubbleTest, TheWalkSetsCopyTextAndButtonFromAllSelectedRows)
{
    AppModel::getInstance().isChatSelectionModeOn = true;
    struct Step
    {
        int tapped;
        QList<bool> selectedAfter;
        std::optional<bool> copyShown;
        const char *copyText;
    };
    const Step steps[] {
        { 3, { false, false, false, true }, true, "copy fourth" },
        // Two selected: no Copy, no text.
        { 1, { false, true, false, true }, false, "" },
        // The notice cannot be selected: nothing changes.
        { 2, { false, true, false, true }, false, "" },
        // One left, though another was tapped: its text, in row order.
        { 3, { false, true, false, false }, true, "copy second" },
        // Three, then back to the first of the remaining ones.
        { 0, { true, true, false, false }, false, "" },
        { 3, { true, true, false, true }, false, "" },
        { 1, { true, false, false, true }, false, "" },
        { 0, { false, false, false, true }, true, "copy fourth" },
        // None: the text empties; the screen hides Copy when it leaves the mode.
        { 3, { false, false, false, false }, true, "" },
    };
    // The selection carries over from one step to the next, so the steps depend on their order.
    for (const Step &s : steps) {
        SCOPED_TRACE(s.tapped);
        tap(bubbles[s.tapped]);
        // All four rows are compared, to catch a tap that changes a neighbour, and each bubble's
        // look must agree with its row.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(selected(i), s.selectedAfter[i]) << "row " << i;
            EXPECT_EQ(bubbles[i]->hasSelectedLook(), s.selectedAfter[i]) << "row " << i;
        }
        EXPECT_EQ(host.copyShown, s.copyShown);
        EXPECT_EQ(host.copyText, QString::fromLatin1(s.copyText));
    }
}

// The row is looked up by rowid, because its position shifts when older rows are loaded. The ids
// now run -6, -5, 1, 2, 3, 4, 9, so the second bubble's row has moved from index 1 to index 3. A
// lookup by position would have marked the row with id -5.
TEST_F(ChatBubbleTest, TheBubbleFindsItsRowByIdAfterRowsCameInFront)
{
    AppModel::getInstance().isChatSelectionModeOn = true;
    // An older page put in front and a refreshed row behind.
    host.rows.prepend(row(-5, u"older"_s));
    host.rows.prepend(row(-6, u"oldest"_s));
    host.rows.append(row(9, u"new"_s));
    tap(bubbles[1]);
    EXPECT_TRUE(host.rows[3].value(u"isSelected"_s).toBool());
    EXPECT_EQ(host.rows[3].value(u"rowid"_s).toLongLong(), 2);
    for (int i : { 0, 1, 2, 4, 5, 6 })
        EXPECT_FALSE(host.rows[i].value(u"isSelected"_s).toBool()) << i;
    EXPECT_EQ(host.copyText, u"copy second"_s);
    // The bubble keeps a row of its own, which has to follow the change made in the host's list.
    EXPECT_TRUE(bubbles[1]->row().value(u"isSelected"_s).toBool());
}

TEST_F(ChatBubbleTest, TheSelectedLookFollowsTheRowWhenBound)
{
    ProbeBubble *b = bubbles[0];
    QVariantMap r = row(1, u"first"_s);
    r.insert(u"isSelected"_s, true);
    b->setData(r);
    EXPECT_TRUE(b->hasSelectedLook());
    // Grabbing paints the bubble, so this checks the colour that is drawn and not just the flag.
    // The pixel is close to the corner, away from any content.
    EXPECT_EQ(b->grab().toImage().pixelColor(2, 2), QColor::fromRgb(ChatBubble::SELECTED_COLOR));
    // A row from a refresh has no isSelected: plain.
    r.remove(u"isSelected"_s);
    b->setData(r);
    EXPECT_FALSE(b->hasSelectedLook());
    EXPECT_NE(b->grab().toImage().pixelColor(2, 2), QColor::fromRgb(ChatBubble::SELECTED_COLOR));
}

// The bubble is deleted 400 ms into a press, while both its timer and its scroll listener are
// active. It is taken out of the list first, so no pointer to it stays there.
TEST_F(ChatBubbleTest, ABubbleRemovedMidPressLeavesNothingBehind)
{
    ProbeBubble *b = bubbles.takeFirst();
    down(b, Input::Mouse);
    StepTimer::advance(400);
    delete b;
    EXPECT_FALSE(AppModel::getInstance().hasEventListener(QString(AppModelEvent::IS_SCROLLING)));
    // Time and a scroll event both follow the deletion. A timer or listener that had survived
    // would now run on a bubble that is gone.
    StepTimer::advance(2000);
    AppModel::getInstance().dispatchEvent(QString(AppModelEvent::IS_SCROLLING));
    EXPECT_FALSE(AppModel::getInstance().isChatSelectionModeOn);
    EXPECT_EQ(vibrations(), 0);
}

// A one-to-one row goes by ShareType alone, a group row by whether SentByEmail is the signed-in
// address. A group row without a sender counts as someone else's.
TEST(ChatBubbleSide, OwnRowsByConversationKind)
{
    AppModel &model = AppModel::getInstance();
    // There is no fixture here to restore the address, so the test does it at the end. The checks
    // in between are EXPECTs, which do not return early and skip that.
    const QString signedIn = model.gcmRegisteredEmailID;
    model.gcmRegisteredEmailID = u"me@x.org"_s;
    struct Case
    {
        const char *what;
        QVariantMap row;
        bool own;
    };
    const Case cases[] {
        { "sent one to one", { { "ShareType", "SHARED" } }, true },
        { "received one to one", { { "ShareType", "RECEIVED" } }, false },
        { "one to one ignores the sender field",
            { { "ShareType", "RECEIVED" }, { "SentByEmail", "me@x.org" } }, false },
        { "letter case counts", { { "ShareType", "shared" } }, false },
        { "group, by me", { { "ShareType", "GROUP_MESSAGE" }, { "SentByEmail", "me@x.org" } },
            true },
        { "group, by another", { { "ShareType", "GROUP_MESSAGE" }, { "SentByEmail", "ann@x.org" } },
            false },
        { "group, no sender", { { "ShareType", "GROUP_MESSAGE" } }, false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChatBubble::isOwnRow(c.row), c.own) << c.what;
    model.gcmRegisteredEmailID = signedIn;
}

// The calendar day decides, not the hours passed: 23:59 on June 9 is only about 15 hours before
// the clock's 15:00, yet it gets a date. The year is added only when it differs from the clock's
// year, and an empty value gives an empty text.
TEST(ChatBubbleTime, TodayAtTimeOtherDaysDateCommaTime)
{
    const ScopedClock clock(QDateTime(QDate(2026, 6, 10), QTime(15, 0), QTimeZone::utc()), "UTC");
    struct Case
    {
        QVariant when;
        const char *shown;
    };
    const Case cases[] {
        { QDateTime(QDate(2026, 6, 10), QTime(9, 5), QTimeZone::utc()), "at 9:05 am" },
        { QDateTime(QDate(2026, 6, 10), QTime(0, 0), QTimeZone::utc()), "at 12:00 am" },
        { QDateTime(QDate(2026, 6, 9), QTime(23, 59), QTimeZone::utc()), "Tue Jun 9, 11:59 pm" },
        { QDateTime(QDate(2025, 12, 31), QTime(12, 0), QTimeZone::utc()),
            "Wed Dec 31 2025, 12:00 pm" },
        { QVariant(), "" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChatBubble::timeText(c.when), QString::fromLatin1(c.shown)) << c.shown;
}

} // namespace
