/*
 * Walks through the repeat, weekday, count and alert pop-ups by taps and keys, and checks what
 * ends up in the model and what the editor hears. Confirming a repeat option either commits it to
 * strSelectedRecurrenceOption and sends an answer, or keeps it in tempSelectedRecurrenceOption and
 * opens a follow-up, which commits it together with its days or number. A refused follow-up shows
 * a toast, stays open and leaves the committed values alone. The table loops share one model, so
 * each row sets the fields it depends on and closes what it leaves open before the next one
 * starts.
 */
#include "com/components/popups/recurrence/RepeatPopup.h"

#include "RecurrencePopupsFixture.h"
#include "com/components/controls/checkBoxOptionRenderer.h"
#include "com/components/popups/recurrence/EveryAlternatePopup.h"
#include "com/components/popups/recurrence/RemindAtPopup.h"
#include "com/components/popups/recurrence/WeekdaysPopup.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// This helper and the two after it turn the C string arrays of RecurrenceClass into the lists that
// rowOf takes, so a test names the row it wants instead of giving a fixed index.
QStringList repeatNames()
{
    QStringList names;
    for (const char *n : RecurrenceClass::FREQUENCY_OPTION_NAMES)
        names << QString::fromLatin1(n);
    return names;
}

QStringList dayNames()
{
    QStringList names;
    for (const char *n : RecurrenceClass::DAY_NAMES)
        names << QString::fromLatin1(n);
    return names;
}

QStringList alertNames()
{
    QStringList names;
    for (const char *n : RecurrenceClass::REMIND_AT_NAMES)
        names << QString::fromLatin1(n);
    return names;
}

class RepeatFlowTest : public RecurrencePopupsTest
{
protected:
    // Opens the repeat pop-up, picks the option (none: the marked one) and
    // confirms.
    QPointer<RepeatPopup> confirmRepeat(const QString &option = {})
    {
        // A guarded pointer, because the confirming tap can close and delete the pop-up; callers
        // read a null result as "closed".
        QPointer<RepeatPopup> popup = open<RepeatPopup>();
        if (!option.isEmpty())
            tapWidget(rowOf<RadioOptionRenderer>(popup->list(), repeatNames(), option));
        // The same tap opens the follow-up where the option needs one, so callers can fetch it
        // with top() right after this returns.
        tapButton(popup, 0);
        return popup;
    }

    // Null when the top pop-up is not a P, which is why the tests assert on the result before
    // using it. Asking for RecurrencePopupFrame accepts each of the follow-ups used here.
    template <typename P> P *top() const { return qobject_cast<P *>(model.topPopup()); }

    QStringList markedRepeatRows(RepeatPopup *popup)
    {
        QStringList marked;
        // Goes through all names instead of stopping at the first marked one, so that a second
        // mark would show up in the comparison.
        for (const QString &name : repeatNames()) {
            if (rowOf<RadioOptionRenderer>(popup->list(), repeatNames(), name)->isMarked())
                marked << name;
        }
        return marked;
    }
};

TEST_F(RepeatFlowTest, ConfirmingAnOptionCommitsItOrHandsItOn)
{
    struct Case
    {
        QString option;
        QStringList answers;
        QString committed;
        // tempSelectedRecurrenceOption afterwards: empty once the option is committed, the tapped
        // name while a follow-up still has to decide.
        QString pending;
        QStringList stack; // AppModel's pop-up stack afterwards
    };
    const QString oneTime = "One-time event";
    // "One-time event" is also the value set before each row, so for that row only the answer and
    // the empty pending option show that a commit took place.
    const Case cases[] {
        { "Daily", { "REPEAT_TYPE_CHANGED/RECURRENCE" }, "Daily", "", {} },
        { "Alternate Month", { "REPEAT_TYPE_CHANGED/RECURRENCE" }, "Alternate Month", "", {} },
        { "One-time event", { "REPEAT_TYPE_CHANGED/RECURRENCE" }, oneTime, "", {} },
        { "Weekly", {}, oneTime, "Weekly", { "WeekdaysPopup" } },
        { "Every < x > Days", {}, oneTime, "Every < x > Days", { "EveryAlternatePopup" } },
        { "Every < x > Years", {}, oneTime, "Every < x > Years", { "EveryAlternatePopup" } },
        { "Every < x > DayOfWeek", {}, oneTime, "Every < x > DayOfWeek",
            { "EveryAlternatePopup" } },
        { "Alternate DayOfWeek", {}, oneTime, "Alternate DayOfWeek", { "EveryAlternatePopup" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option.toStdString());
        model.strSelectedRecurrenceOption = oneTime;
        // Seeded with a day, so that finding it empty under the count pop-up proves it was
        // cleared.
        model.strSelectedDay = "Monday";
        answers.clear();
        heardRepeat.clear();

        QPointer<RepeatPopup> popup = confirmRepeat(c.option);
        EXPECT_TRUE(popup.isNull()) << "faded out and closed";
        EXPECT_EQ(answers, c.answers);
        // The editor reads the committed option back while it is told.
        if (!c.answers.isEmpty()) {
            // Fixes the order of commit and answer: were the answer sent first, the "Daily" row
            // would have heard "One-time event" here.
            EXPECT_EQ(heardRepeat, QStringList { c.committed });
        }
        EXPECT_EQ(model.strSelectedRecurrenceOption, c.committed);
        EXPECT_EQ(model.tempSelectedRecurrenceOption, c.pending);
        EXPECT_EQ(stackNames(), c.stack);
        if (c.stack == QStringList { "EveryAlternatePopup" }) {
            EXPECT_EQ(model.strSelectedDay, "") << "the picked day starts empty";
        }
        if (auto *followUp = top<RecurrencePopupFrame>()) {
            EXPECT_TRUE(followUp->isOpen()) << "outlives the repeat pop-up that opened it";
            // The follow-up has to go before the next row: a WeekdaysPopup left from "Weekly"
            // would still be on the stack when "Every < x > Days" expects EveryAlternatePopup
            // alone.
            followUp->close();
            settle();
        }
    }
}

TEST_F(RepeatFlowTest, TheCommittedOptionStartsMarkedAndPending)
{
    // Both options commit without a follow-up, and neither equals the leftover "Weekly", so a
    // pending value that was not replaced on opening would be noticed.
    for (const QString &committed : { QString("Alternate Year"), QString("Daily") }) {
        SCOPED_TRACE(committed.toStdString());
        model.strSelectedRecurrenceOption = committed;
        model.tempSelectedRecurrenceOption = "Weekly"; // left by an earlier pop-up
        answers.clear();

        auto *popup = open<RepeatPopup>();
        EXPECT_EQ(model.tempSelectedRecurrenceOption, committed);
        EXPECT_EQ(markedRepeatRows(popup), QStringList { committed });
        tapButton(popup, 0);
        // Confirming without a change still sends the answer; the pop-up does not compare the new
        // option with the old one.
        EXPECT_EQ(answers, QStringList { "REPEAT_TYPE_CHANGED/RECURRENCE" });
        EXPECT_EQ(model.strSelectedRecurrenceOption, committed);
        EXPECT_EQ(model.tempSelectedRecurrenceOption, "");
    }
}

TEST_F(RepeatFlowTest, ATapMarksOneRowAloneAndTheMarkSurvivesScrolling)
{
    model.strSelectedRecurrenceOption = "Daily";
    auto *popup = open<RepeatPopup>();
    tapWidget(rowOf<RadioOptionRenderer>(popup->list(), repeatNames(), "Alternate DayOfWeek"));
    // Back to the top and through the event loop before the marks are read, so a mark that lived
    // only in a row's widget and not in the option list could get lost on the way.
    popup->list()->scrollBar()->setValue(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(markedRepeatRows(popup), QStringList { "Alternate DayOfWeek" });
    EXPECT_EQ(model.tempSelectedRecurrenceOption, "Alternate DayOfWeek");
    // A tap changes only the pending option; the committed one waits for the confirming button.
    EXPECT_EQ(model.strSelectedRecurrenceOption, "Daily");
}

TEST_F(RepeatFlowTest, ACommittedOptionOutsideTheListLeavesNothingPending)
{
    // No row carries this name, so nothing is marked and nothing becomes pending. Confirming then
    // just closes the pop-up: no answer, no follow-up, and the stored text stays.
    model.strSelectedRecurrenceOption = "Every fortnight";
    QPointer<RepeatPopup> popup = confirmRepeat();
    EXPECT_TRUE(popup.isNull());
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(model.strSelectedRecurrenceOption, "Every fortnight");
    EXPECT_TRUE(stackNames().isEmpty());
}

TEST_F(RepeatFlowTest, WeekdaysCommitTheTickedDaysInWeekOrder)
{
    struct Case
    {
        const char *name;
        QStringList ticked; // in the order tapped
        QStringList before;
        // arrWeekDays afterwards, in short names: a tick on "Thursday" is stored as "Thur". The
        // count pop-up, in contrast, stores the full day name.
        QStringList after;
        QStringList toasts;
        bool committed;
    };
    // The week starts on Sunday, so tapping Thursday and then Sunday gives "Sun", "Thur". An empty
    // selection is refused only when no days were stored either: with "Mon" and "Fri" in the model
    // it commits "Weekly" and keeps them. Tapping Monday twice counts as no selection.
    const Case cases[] {
        { "Thursday and Sunday", { "Thursday", "Sunday" }, {}, { "Sun", "Thur" }, {}, true },
        { "every day", dayNames(), { "Mon" }, { "Sun", "Mon", "Tue", "Wed", "Thur", "Fri", "Sat" },
            {}, true },
        { "ticked replace the days before", { "Saturday" }, { "Mon", "Tue" }, { "Sat" }, {}, true },
        { "none keeps the days before", {}, { "Mon", "Fri" }, { "Mon", "Fri" }, {}, true },
        { "none and none before", {}, {}, {}, { "Ah.. Please select day..." }, false },
        { "ticked and unticked again", { "Monday", "Monday" }, {}, {},
            { "Ah.. Please select day..." }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model.strSelectedRecurrenceOption = "Daily";
        model.arrWeekDays = c.before;
        answers.clear();
        // Toasts and answers are compared as whole lists, so those of the row before must be gone.
        bridge.clearCalls();

        confirmRepeat("Weekly");
        auto *weekdays = top<WeekdaysPopup>();
        ASSERT_TRUE(weekdays);
        for (const QString &day : c.ticked)
            tapWidget(rowOf<checkBoxOptionRenderer>(weekdays->list(), dayNames(), day));
        QPointer<WeekdaysPopup> alive = weekdays;
        tapButton(weekdays, 0);

        EXPECT_EQ(model.arrWeekDays, c.after);
        EXPECT_EQ(toasts(), c.toasts);
        EXPECT_EQ(answers,
            c.committed ? QStringList { "WEEKLY_REPEAT_TYPE_CHANGED/RECURRENCE" } : QStringList {});
        EXPECT_EQ(model.strSelectedRecurrenceOption, c.committed ? "Weekly" : "Daily");
        // After a refusal the option stays pending, so the user can tick a day and confirm again
        // in the same pop-up.
        EXPECT_EQ(model.tempSelectedRecurrenceOption, c.committed ? "" : "Weekly");
        EXPECT_EQ(alive.isNull(), c.committed) << "a refusal keeps it open";
        if (alive) {
            // Button 1 dismisses the refused pop-up, so that the next row starts with nothing
            // open.
            tapButton(alive, 1);
            EXPECT_TRUE(alive.isNull());
        }
    }
}

TEST_F(RepeatFlowTest, WeekdaysStartUnticked)
{
    // Stored days and an alert option that happens to be named like a day: neither may turn into a
    // tick when the pop-up opens.
    model.arrWeekDays = { "Mon", "Tue" };
    model.strSelectedReminderOption = "Monday";
    confirmRepeat("Weekly");
    auto *weekdays = top<WeekdaysPopup>();
    ASSERT_TRUE(weekdays);
    for (const QString &day : dayNames())
        EXPECT_FALSE(rowOf<checkBoxOptionRenderer>(weekdays->list(), dayNames(), day)
                         ->checkBox()
                         ->isChecked())
            << day.toStdString();
}

// One confirmation in the count pop-up: what is entered, and what the model holds afterwards. A
// refused row expects the values set before it, 7 and "Mon", to be still there.
struct CountCase
{
    const char *name;
    QString option;
    QString typed; // into the number input
    QString day; // tapped in the weekday list; empty: none
    QString toast; // empty: accepted
    int num; // afterwards
    QStringList weekDays; // afterwards
};

TEST_F(RepeatFlowTest, TheCountPopupChecksInOrderAndCommits)
{
    const QStringList before { "Mon" };
    const QString greater = "Sorry.. Please enter a number greater than 0 ";
    // The rows fix which complaint comes first. With "Every < x > DayOfWeek", a typed 0 and no
    // day, the toast asks for the day; only with Friday picked is the 0 itself refused. Leading
    // zeros are dropped: "000" counts as 0 and is refused, "007" is 7 and is accepted. "Alternate
    // DayOfWeek" takes no number and commits num as 0.
    const CountCase cases[] {
        { "months 12", "Every < x > Months", "12", "", "", 12, before },
        { "months 000", "Every < x > Months", "000", "", greater, 7, before },
        { "days 0", "Every < x > Days", "0", "", greater, 7, before },
        { "weeks 00", "Every < x > Weeks", "00", "", greater, 7, before },
        { "years 007", "Every < x > Years", "007", "", "", 7, before },
        { "years 999", "Every < x > Years", "999", "", "", 999, before },
        { "days empty", "Every < x > Days", "", "", "Ah.. Please enter a number...", 7, before },
        { "weekday option, empty number", "Every < x > DayOfWeek", "", "Wednesday",
            "Ah.. Please enter a number...", 7, before },
        { "weekday option, no day", "Every < x > DayOfWeek", "3", "", "Ah.. Please select a day...",
            7, before },
        { "weekday option, no day and 0", "Every < x > DayOfWeek", "0", "",
            "Ah.. Please select a day...", 7, before },
        { "weekday option, day and 0", "Every < x > DayOfWeek", "0", "Friday", greater, 7, before },
        { "weekday option", "Every < x > DayOfWeek", "2", "Wednesday", "", 2, { "Wednesday" } },
        { "alternate weekday", "Alternate DayOfWeek", "", "Friday", "", 0, { "Friday" } },
        { "alternate weekday, no day", "Alternate DayOfWeek", "", "", "Ah.. Please select a day...",
            7, before },
    };
    for (const CountCase &c : cases) {
        SCOPED_TRACE(c.name);
        model.strSelectedRecurrenceOption = "Daily";
        // Also what "007" yields, so in that row the committed option and the answer show the
        // acceptance, not num.
        model.num = 7;
        model.arrWeekDays = before;
        answers.clear();
        heardRepeat.clear();
        bridge.clearCalls();

        confirmRepeat(c.option);
        auto *count = top<EveryAlternatePopup>();
        ASSERT_TRUE(count);
        // An empty entry means that nothing is typed at all, so the input is confirmed as the
        // pop-up set it up.
        if (!c.typed.isEmpty())
            QTest::keyClicks(count->rptNum(), c.typed);
        if (!c.day.isEmpty())
            tapWidget(rowOf<RadioOptionRenderer>(count->dayList(), dayNames(), c.day));
        QPointer<EveryAlternatePopup> alive = count;
        tapButton(count, 0);

        const bool accepted = c.toast.isEmpty();
        EXPECT_EQ(toasts(), accepted ? QStringList {} : QStringList { c.toast });
        EXPECT_EQ(model.num, c.num);
        EXPECT_EQ(model.arrWeekDays, c.weekDays);
        EXPECT_EQ(model.strSelectedRecurrenceOption, accepted ? c.option : "Daily");
        EXPECT_EQ(model.tempSelectedRecurrenceOption, accepted ? "" : c.option);
        EXPECT_EQ(answers,
            accepted ? QStringList { "WEEKLY_REPEAT_TYPE_CHANGED/RECURRENCE" } : QStringList {});
        if (accepted) {
            // The editor must already find the new option in the model while it is being told.
            EXPECT_EQ(heardRepeat, QStringList { c.option });
        }
        EXPECT_EQ(alive.isNull(), accepted);
        if (alive) {
            // A refused pop-up is still open and would otherwise lie under the next row's pop-ups.
            alive->close();
            settle();
        }
    }
}

// The pop-up takes its heading, unit and visible parts from the option pending when it opens, so
// every layout is reached through a confirmed repeat option.
TEST_F(RepeatFlowTest, TheCountPopupLaysItselfOutByThePendingOption)
{
    struct Case
    {
        QString option;
        QString head;
        bool numberRow;
        QString unit;
        bool dayList;
    };
    const Case cases[] {
        { "Every < x > Days", "Repeat Every", true, "Days", false },
        { "Every < x > Weeks", "Repeat Every", true, "Weeks", false },
        { "Every < x > Months", "Repeat Every", true, "Month", false },
        { "Every < x > Years", "Repeat Every", true, "Years", false },
        { "Every < x > DayOfWeek", "Repeat Every", true, "Weeks on", true },
        { "Alternate DayOfWeek", "Select WeekDay", false, "", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option.toStdString());
        confirmRepeat(c.option);
        auto *count = top<EveryAlternatePopup>();
        ASSERT_TRUE(count);
        EXPECT_EQ(count->labHead()->text(), c.head);
        // isVisible() is true only if all parents are shown as well, so this check needs the
        // pop-up to be on screen.
        EXPECT_EQ(count->numberRow()->isVisible(), c.numberRow);
        EXPECT_EQ(count->dayList()->isVisible(), c.dayList);
        if (c.numberRow) {
            EXPECT_EQ(count->rptDuration()->text(), c.unit);
        } else {
            // A single space, not an empty text, is what the input holds while its row is hidden.
            EXPECT_EQ(count->rptNum()->text(), " ");
        }
        if (c.dayList) {
            // No day starts out marked, so the user has to pick one before the confirmation can
            // succeed.
            for (const QString &day : dayNames())
                EXPECT_FALSE(
                    rowOf<RadioOptionRenderer>(count->dayList(), dayNames(), day)->isMarked());
        }
        count->close();
        settle();
    }
}

TEST_F(RepeatFlowTest, TheNumberInputTakesAtMostThreeDigits)
{
    // Unwanted characters are dropped one at a time and do not end the input: "4a2" becomes "42",
    // and " 9.5" loses its space and point to become "95". Of "12345" the first three digits stay.
    const std::pair<QString, QString> cases[] {
        { "12345", "123" },
        { "4a2", "42" },
        { "-1", "1" },
        { " 9.5", "95" },
    };
    for (const auto &[typed, kept] : cases) {
        SCOPED_TRACE(typed.toStdString());
        confirmRepeat("Every < x > Days");
        auto *count = top<EveryAlternatePopup>();
        ASSERT_TRUE(count);
        // Sent key by key, since a line edit holds typed input to its validator but does not do so
        // for setText().
        QTest::keyClicks(count->rptNum(), typed);
        EXPECT_EQ(count->rptNum()->text(), kept);
        count->close();
        settle();
    }
}

TEST_F(RepeatFlowTest, AlertOffsetsCommitOnlyFromTheFirstButton)
{
    struct Case
    {
        const char *name;
        QString committed;
        QString tapped; // empty: none
        int button;
        QString after;
        // Read before the tap, so it shows the stored offset and not the tapped one.
        QStringList marked; // rows marked when the pop-up is up
    };
    // "1 Day" matches no row, so nothing is marked; still, confirming without a tap keeps it and
    // sends an answer. The repeat pop-up differs here: a stored option it does not list is closed
    // without an answer.
    const Case cases[] {
        { "a tap and the second button", "None", "10 Min before", 1, "None", { "None" } },
        { "a tap and the first button", "None", "10 Min before", 0, "10 Min before", { "None" } },
        { "no tap", "15 Min before", "", 0, "15 Min before", { "15 Min before" } },
        { "a stored offset of another kind", "1 Day", "", 0, "1 Day", {} },
        { "a stored offset of another kind, changed", "1 Day", "2 Hrs before", 0, "2 Hrs before",
            {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model.strSelectedReminderOption = c.committed;
        model.tempSelectedReminderOption = "On-Time"; // left by an earlier pop-up
        answers.clear();
        heardAlert.clear();

        QPointer<RemindAtPopup> popup = open<RemindAtPopup>();
        // Opening replaces the leftover "On-Time" with the stored offset, even one that no row
        // shows. Otherwise a confirmation without a tap would commit the leftover.
        EXPECT_EQ(model.tempSelectedReminderOption, c.committed);
        QStringList marked;
        for (const QString &name : alertNames())
            if (rowOf<RadioOptionRenderer>(popup->list(), alertNames(), name)->isMarked())
                marked << name;
        EXPECT_EQ(marked, c.marked);
        if (!c.tapped.isEmpty())
            tapWidget(rowOf<RadioOptionRenderer>(popup->list(), alertNames(), c.tapped));
        tapButton(popup, c.button);

        // Both buttons close the pop-up; they differ only in whether the pending offset is
        // committed and announced.
        EXPECT_TRUE(popup.isNull());
        EXPECT_EQ(model.strSelectedReminderOption, c.after);
        const bool answered = c.button == 0;
        EXPECT_EQ(answers,
            answered ? QStringList { "ALERT_BEFORE_CHANGED/REPEAT_BEFORE" } : QStringList {});
        if (answered) {
            EXPECT_EQ(heardAlert, QStringList { c.after });
        }
    }
}

} // namespace
