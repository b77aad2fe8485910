#include "JourneyRun.h"
#include "NoteJourneySteps.h"
#include "native/DesktopNativeBridge.h"
#include "platform/clock/Clock.h"
#include "ui/Stage.h"

// A person sets reminders in a note: one rings on time while the app runs,
// one falls due while the app is closed and rings once, late, at the next
// start, a weekly one rings again a week later, and one deleted before its
// time never rings.

namespace {

const QString Florist = QStringLiteral("Call the florist");
const QString Plants = QStringLiteral("Water the plants");
const QString Cake = QStringLiteral("Pick up the cake");
const QString Dentist = QStringLiteral("Cancel the dentist");

class Alarms : public NoteSteps
{
protected:
    // Tuesday 10 June 2025 and the Tuesday after it, in Berlin.
    static QDateTime at(int day, int hour, int minute, int second = 0)
    {
        return { QDate(2025, 6, day), QTime(hour, minute, second), QTimeZone("Europe/Berlin") };
    }

    // A reminder on the note being edited, today, at the time the editor
    // offers unless another is picked.
    void addReminder(const QString &title, const QString &hour = {}, const QString &minute = {},
        const QString &weekday = {})
    {
        tapNamed(QStringLiteral("btnReminders"));
        typeInto(waitForText(QStringLiteral("Reminder title")), title);
        if (!hour.isEmpty()) {
            tap(allNamed(QStringLiteral("DateTimeControl")).value(1));
            tapNumber(QStringLiteral("hh"), hour);
            tapNumber(QStringLiteral("mm"), minute);
            tapText(QStringLiteral("Done"));
        }
        if (!weekday.isEmpty()) {
            tap(waitForText(QStringLiteral("One-time event")));
            tapText(QStringLiteral("Weekly"));
            tapText(QStringLiteral("Done"));
            tapText(weekday);
            tapText(QStringLiteral("Done"));
            ASSERT_TRUE(waitToSee(QStringLiteral("Weekly - ") + weekday.left(3)));
        }
        saveItem(title);
    }

    // The desktop's alarm service has read the hand-off table.
    bool alarmsRead()
    {
        return waitUntil([this] { return bridge().alarmService().nextOccurrence().isValid(); });
    }

    bool rang(const QString &text, int timeoutMs = kWaitMs)
    {
        return waitUntil([&] { return alarmNotices().contains(text); }, timeoutMs);
    }
};

TEST_F(Alarms, RingOnTimeWhileTheAppRuns)
{
    startAt(at(10, 9, 55));
    newNote();
    typeInto(waitForText(QStringLiteral("Note title")), QStringLiteral("Busy Tuesday"));

    addReminder(Florist);
    addReminder(Plants, {}, {}, QStringLiteral("Tuesday"));
    addReminder(Cake, QStringLiteral("10"), QStringLiteral("30"));
    addReminder(Dentist);

    // The dentist is off: in the note being edited, at once.
    tapText(Dentist);
    ASSERT_TRUE(waitToSee(QStringLiteral("Reminder Details")));
    tapText(QStringLiteral("Delete"));
    ASSERT_TRUE(waitUntil([this] { return findText(Dentist) == nullptr; }));

    tapNamed(QStringLiteral("Done"));
    ASSERT_TRUE(waitToSee(QStringLiteral("Note Saved...")));
    pressBack();
    enterScreen(QStringLiteral("Homescreen"));
    ASSERT_TRUE(alarmsRead()) << "the desktop's alarm service never read the alarms";
    EXPECT_TRUE(alarmNotices().isEmpty()) << alarmNotices().join(u'\n').toStdString();

    // A few seconds before ten.
    Clock::setRunningFrom(at(10, 9, 59, 56));
    ASSERT_TRUE(rang(rings(Florist), 40000)) << alarmNotices().join(u'\n').toStdString();
    ASSERT_TRUE(rang(rings(Plants))) << alarmNotices().join(u'\n').toStdString();
    // The window shows both as the phone's notices would: the first is not
    // taken down by the second.
    EXPECT_TRUE(waitUntil([this] {
        return sees(rings(Florist)) && sees(rings(Plants));
    })) << visibleTexts().join(u'|').toStdString();
    shot(QStringLiteral("rang"));
    pause(1500);
    EXPECT_EQ(alarmNotices().size(), 2) << alarmNotices().join(u'\n').toStdString();
}

TEST_F(Alarms, RingLateOnceAfterTheAppWasClosed)
{
    startAt(at(10, 11, 0));
    const QString late = rings(Cake) + QStringLiteral(" (due 2025/6/10 10:30)");
    ASSERT_TRUE(rang(late)) << alarmNotices().join(u'\n').toStdString();
    pause(1500);
    EXPECT_EQ(alarmNotices(), QStringList { late });
    shot(QStringLiteral("rang-late"));
}

TEST_F(Alarms, DoNotRingAgainAtTheNextStart)
{
    startAt(at(10, 11, 5));
    ASSERT_TRUE(alarmsRead()) << "the desktop's alarm service never read the alarms";
    pause(1500);
    EXPECT_TRUE(alarmNotices().isEmpty()) << alarmNotices().join(u'\n').toStdString();
}

TEST_F(Alarms, RingWeeklyAgainAWeekLater)
{
    startAt(at(10, 11, 10));
    ASSERT_TRUE(alarmsRead()) << "the desktop's alarm service never read the alarms";
    EXPECT_EQ(bridge().alarmService().nextOccurrence(), at(17, 10, 0));
    Clock::advance(Clock::now().msecsTo(at(17, 9, 59, 56)));
    ASSERT_TRUE(rang(rings(Plants), 40000)) << alarmNotices().join(u'\n').toStdString();
    pause(1500);
    EXPECT_EQ(alarmNotices(), QStringList { rings(Plants) });
}

} // namespace

TEST(Journey, Alarms)
{
    JourneyRun run;
    ASSERT_TRUE(run.run(QStringLiteral("Alarms.RingOnTimeWhileTheAppRuns")));
    ASSERT_TRUE(run.run(QStringLiteral("Alarms.RingLateOnceAfterTheAppWasClosed")));
    ASSERT_TRUE(run.run(QStringLiteral("Alarms.DoNotRingAgainAtTheNextStart")));
    ASSERT_TRUE(run.run(QStringLiteral("Alarms.RingWeeklyAgainAWeekLater")));
}
