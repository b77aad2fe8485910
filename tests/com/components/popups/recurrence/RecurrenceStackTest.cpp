/*
 * Checks how the recurrence pop-ups behave as layers over a host pop-up that has to stay open
 * beneath them. The fixture opens the host first; the tests then put repeat, alert, weekday or
 * count pop-ups on top, dismiss or confirm them, and compare the stack names, the answers and the
 * model fields. In the tables a lambda arranges each row's stack, while the loop body resets the
 * model and makes the same checks for all rows. The host lives through a whole loop, so each row
 * must end with the host alone on the stack. The last test needs no second pop-up: it taps a
 * free-standing list while the host is the top.
 */
#include "RecurrencePopupsFixture.h"
#include "com/components/popups/recurrence/EveryAlternatePopup.h"
#include "com/components/popups/recurrence/RemindAtPopup.h"
#include "com/components/popups/recurrence/RepeatPopup.h"
#include "com/components/popups/recurrence/WeekdaysPopup.h"

#include <QLineEdit>

namespace {

// The edit pop-up an editor may sit in, under the repeat pop-ups; a tap
// outside would close it too, were it the top.
class HostPopup : public Popup
{
public:
    HostPopup()
        : Popup(QStringLiteral("EventReminderPopup"))
    {
        // Without this the host would ignore outside taps anyway, and the checks that it is still
        // open would prove nothing.
        setClosesOnOutsideTap(true);
        resize(300, 300);
    }
};

class RecurrenceStackTest : public RecurrencePopupsTest
{
public:
    void SetUp() override
    {
        RecurrencePopupsTest::SetUp();
        host = new HostPopup;
        host->open(stage.get(), true);
    }

    void TearDown() override
    {
        // The host goes before the base clean-up, in reverse of SetUp. A test that lost the host
        // leaves a null pointer here, and the close is skipped.
        if (host)
            host->close();
        RecurrencePopupsTest::TearDown();
    }

    // Repeat pop-up over the host, the option tapped and confirmed.
    void handOver(const QString &option)
    {
        auto *repeat = open<RepeatPopup>();
        // The text must equal an OptionName character for character, since the index goes straight
        // into the scroll position and the row lookup.
        const qsizetype at = indexOf(repeat, option);
        // The scroll value is in pixels: index 5 with an extent of 40 gives 200. A scroll bar
        // clamps what exceeds its maximum, so the last rows come into view without reaching the
        // top edge.
        repeat->list()->scrollBar()->setValue(int(at) * repeat->list()->itemExtent());
        QCoreApplication::processEvents();
        tapWidget(repeat->list()->rendererAt(at));
        // Button 0 confirms. For an option that needs more input, the follow-up pop-up is already
        // on top when this returns.
        tapButton(repeat, 0);
    }

    static qsizetype indexOf(RepeatPopup *repeat, const QString &option)
    {
        for (qsizetype i = 0; i < repeat->options().size(); ++i)
            if (repeat->options().at(i).OptionName == option)
                return i;
        return -1;
    }

    // Turns null by itself once the pop-up is deleted, so the tests can ask whether the host
    // survived.
    QPointer<HostPopup> host;
};

TEST_F(RecurrenceStackTest, AnOutsideTapClosesOnlyTheTopPopup)
{
    struct Case
    {
        const char *name;
        std::function<void(RecurrenceStackTest &)> arrange;
        // Bottom first, top last.
        QStringList stackBefore;
    };
    const Case cases[] {
        { "repeat", [](RecurrenceStackTest &t) { t.open<RepeatPopup>(); },
            { "EventReminderPopup", "RepeatPopup" } },
        { "alert", [](RecurrenceStackTest &t) { t.open<RemindAtPopup>(); },
            { "EventReminderPopup", "RemindAtPopup" } },
        { "weekdays after repeat", [](RecurrenceStackTest &t) { t.handOver("Weekly"); },
            { "EventReminderPopup", "WeekdaysPopup" } },
        { "count after repeat", [](RecurrenceStackTest &t) { t.handOver("Every < x > Days"); },
            { "EventReminderPopup", "EveryAlternatePopup" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Known start values for every row: a pop-up that committed on its way out would move them
        // away from "Daily" and "None".
        model.strSelectedRecurrenceOption = "Daily";
        model.strSelectedReminderOption = "None";
        answers.clear();
        c.arrange(*this);
        EXPECT_EQ(stackNames(), c.stackBefore);
        QWidget *top = model.topPopup();
        auto *frame = qobject_cast<RecurrencePopupFrame *>(top);
        ASSERT_TRUE(frame);

        // The fade plays first; then the pop-up is gone.
        stage->popups()->outsideTap();
        EXPECT_TRUE(frame->isFading());
        tapOutside(); // during the fade: the host is the top again, but stays
        EXPECT_EQ(stackNames(), QStringList { "EventReminderPopup" });
        ASSERT_TRUE(host);
        EXPECT_TRUE(host->isOpen());
        EXPECT_TRUE(answers.isEmpty());
        EXPECT_EQ(model.strSelectedRecurrenceOption, "Daily");
        EXPECT_EQ(model.strSelectedReminderOption, "None");
    }
}

TEST_F(RecurrenceStackTest, TheRepeatPopupLeavesTheStackBeforeItsFollowUpOpens)
{
    model.strSelectedRecurrenceOption = "Daily";
    // Filled inside the popupOpened signal, because a look at the stack after the click could not
    // tell whether the repeat pop-up left before or after its follow-up came.
    QStringList stackAtOpening;
    auto *repeat = open<RepeatPopup>();
    EXPECT_EQ(stackNames(), (QStringList { "EventReminderPopup", "RepeatPopup" }));
    // Connected only once the repeat pop-up is up, so that its own opening is not recorded.
    QObject::connect(stage->popups(), &PopupManager::popupOpened, &editor,
        [&](Popup *) { stackAtOpening = stackNames(); });

    const qsizetype at = indexOf(repeat, "Weekly");
    tapWidget(repeat->list()->rendererAt(at));
    // Clicked directly and not through tapButton, after which a confirmed pop-up is already gone;
    // this way the fade can be caught while it runs.
    QTest::mouseClick(repeat->buttons().at(0), Qt::LeftButton);
    // Fading, off the stack; the follow-up pushed itself on top.
    EXPECT_TRUE(repeat->isFading());
    // Being open and being on the stack are separate: during the fade the pop-up is still open but
    // no longer named there.
    EXPECT_TRUE(repeat->isOpen());
    // Already off when the follow-up came on.
    EXPECT_EQ(stackAtOpening, (QStringList { "EventReminderPopup", "WeekdaysPopup" }));
    EXPECT_EQ(stackNames(), (QStringList { "EventReminderPopup", "WeekdaysPopup" }));
    // The fading pop-up's button does nothing more.
    repeat->buttons().at(0)->click();
    settle();
    EXPECT_EQ(stackNames(), (QStringList { "EventReminderPopup", "WeekdaysPopup" }));
    // The manager's own list is checked besides the stack names: two entries, the host and
    // WeekdaysPopup, mean that the repeat pop-up has left it too.
    EXPECT_EQ(stage->popups()->popups().size(), 2);
}

TEST_F(RecurrenceStackTest, BackClosesTheTopPopupAtOnceWithoutAChange)
{
    struct Case
    {
        const char *name;
        std::function<void(RecurrenceStackTest &)> arrange;
        // Puts the keyboard focus into the number input, which then sees the Back key before the
        // pop-up around it does.
        bool focusNumber;
    };
    const Case cases[] {
        { "repeat", [](RecurrenceStackTest &t) { t.open<RepeatPopup>(); }, false },
        { "alert", [](RecurrenceStackTest &t) { t.open<RemindAtPopup>(); }, false },
        { "weekdays", [](RecurrenceStackTest &t) { t.handOver("Weekly"); }, false },
        { "count", [](RecurrenceStackTest &t) { t.handOver("Every < x > Weeks"); }, false },
        { "count while typing", [](RecurrenceStackTest &t) { t.handOver("Every < x > Weeks"); },
            true },
    };
    // A widget has focus only in an active window, so the row that types depends on this.
    QApplication::setActiveWindow(stage.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(stage.get()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model.strSelectedRecurrenceOption = "Daily";
        model.strSelectedReminderOption = "None";
        model.num = 4;
        answers.clear();
        c.arrange(*this);
        // Back may delete the pop-up while the key is handled, so the later checks need a pointer
        // that notices.
        QPointer<RecurrencePopupFrame> top = qobject_cast<RecurrencePopupFrame *>(model.topPopup());
        ASSERT_TRUE(top);
        if (c.focusNumber) {
            auto *count = qobject_cast<EveryAlternatePopup *>(top.data());
            // The typed 5 differs from the stored 4, so a commit on closing would show in
            // model.num.
            QTest::keyClicks(count->rptNum(), "5");
            count->rptNum()->setFocus();
            ASSERT_TRUE(count->rptNum()->hasFocus());
        }

        stage->pressKey(Qt::Key_Back);
        EXPECT_TRUE(!top || !top->isOpen()) << "closed without a fade";
        EXPECT_EQ(stackNames(), QStringList { "EventReminderPopup" });
        // Focus must not stay inside the closed pop-up. The expression is also false when nothing
        // has focus or the pop-up is already deleted.
        EXPECT_EQ(stage->focusWidget() && top && top->isAncestorOf(stage->focusWidget()), false);
        settle();
        ASSERT_TRUE(host);
        EXPECT_TRUE(host->isOpen());
        EXPECT_TRUE(answers.isEmpty());
        EXPECT_EQ(model.strSelectedRecurrenceOption, "Daily");
        EXPECT_EQ(model.num, 4);
    }
}

TEST_F(RecurrenceStackTest, RowsActByTheTopPopupOnly)
{
    // A radio list under a pop-up of another kind: only the mark changes.
    RadioOptionList options { { "Monday", false }, { "Tuesday", false } };
    ListRenderer list;
    list.setItemRenderer(
        [&](QWidget *parent) { return new RadioOptionRenderer(&options, parent); });
    list.setItemExtent(RadioOptionRenderer::rowHeight());
    // Three rows high for two options, so both rows are there without scrolling.
    list.resize(400, 3 * RadioOptionRenderer::rowHeight());
    list.setList(&options);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    // Values no tap here could produce. With the host on top, tapping "Tuesday" and "Monday" must
    // leave the pending repeat option, the pending alert and the picked day as they are.
    model.tempSelectedRecurrenceOption = "Daily";
    model.tempSelectedReminderOption = "None";
    model.strSelectedDay = "";
    model.strSelectedRecurrenceOption = "Monday";
    // Both rows share one list, so the second tap has to take the mark away from "Tuesday".
    tapWidget(list.rendererAt(1));
    tapWidget(list.rendererAt(0));
    EXPECT_TRUE(static_cast<RadioOptionRenderer *>(list.rendererAt(0))->isMarked());
    EXPECT_FALSE(static_cast<RadioOptionRenderer *>(list.rendererAt(1))->isMarked());
    EXPECT_EQ(model.tempSelectedRecurrenceOption, "Daily");
    EXPECT_EQ(model.tempSelectedReminderOption, "None");
    EXPECT_EQ(model.strSelectedDay, "");
}

} // namespace
