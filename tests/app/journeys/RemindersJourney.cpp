#include "JourneyRun.h"
#include "NoteJourneySteps.h"
#include "com/components/popups/RatingPopup.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/views/NoteView.h"
#include "native/DesktopNativeBridge.h"
#include "platform/clock/Clock.h"

#include <QDateTime>

// A person plans a garden party in a note: three reminders and an event
// with an alert, and a second note with one more reminder. Later, in the
// stored notes, they move one reminder and delete another; make an edit
// (a reminder moved, one added, the event deleted) and discard it; delete
// the second note's reminder in an edit that Cancel leaves; give the event
// another alert; and delete the second note whole. Each alarm rings as the
// stored notes have it, never as they had it before: the moved one at its
// new time only, the deleted ones and the discarded edit's never, the event
// at its new alert time, and the desktop's alarm service always knows the
// next one.

namespace {

const QString Party = QStringLiteral("Garden party");
const QString Lanterns = QStringLiteral("Order the lanterns");
const QString Chairs = QStringLiteral("Fetch the chairs");
const QString Lawn = QStringLiteral("Water the lawn");
const QString Tables = QStringLiteral("Set up the tables");
const QString Tools = QStringLiteral("Borrowed tools");
const QString Ladder = QStringLiteral("Return the ladder");
const QString Ice = QStringLiteral("Buy ice");

class Reminders : public NoteSteps
{
protected:
    // Thursday 12 June 2025, in Berlin.
    static QDateTime at(int hour, int minute, int second = 0)
    {
        return { QDate(2025, 6, 12), QTime(hour, minute, second), QTimeZone("Europe/Berlin") };
    }

    // The time row of the open editor or pop-up set to a morning time.
    void setTime(int row, const QString &hour, const QString &minute)
    {
        tap(allNamed(QStringLiteral("DateTimeControl")).value(row));
        tapNumber(QStringLiteral("hh"), hour);
        tapNumber(QStringLiteral("mm"), minute);
        tapText(QStringLiteral("Done"));
        ASSERT_TRUE(waitUntil([this] { return allNamed(QStringLiteral("hh")).isEmpty(); }))
            << "the clock stayed open";
    }

    void addReminder(const QString &title, const QString &hour, const QString &minute)
    {
        tapNamed(QStringLiteral("btnReminders"));
        typeInto(waitForText(QStringLiteral("Reminder title")), title);
        setTime(1, hour, minute);
        saveItem(title);
    }

    void saveNote()
    {
        const qsizetype before = toasts().count(QStringLiteral("Note Saved..."));
        tapNamed(QStringLiteral("Done"));
        ASSERT_TRUE(waitUntil([&] {
            return toasts().count(QStringLiteral("Note Saved...")) > before;
        })) << toasts().join(u'|').toStdString();
    }

    // The screen came up; its first-use hints, shown with it when due, are
    // closed. Quicker than enterScreen(), which waits seconds for hints that
    // a screen seen before no longer shows.
    void arrive(const QString &name)
    {
        ASSERT_TRUE(waitUntil([&] { return activeScreenName() == name; }))
            << "no " << name.toStdString() << "; the app shows "
            << activeScreenName().toStdString();
        QWidget *hints = named(QStringLiteral("coachOverlay"), 800);
        if (!hints)
            return;
        doubleTap(hints);
        ASSERT_TRUE(waitUntil([this] {
            return allNamed(QStringLiteral("coachOverlay")).isEmpty();
        })) << "a double tap did not close the hints";
    }

    void start(const QDateTime &from)
    {
        setClock(from);
        startApp();
        arrive(QStringLiteral("Homescreen"));
        // After some starts the prompt to rate the app comes; a person puts
        // it off.
        if (waitUntil([this] { return !visible<RatingPopup>().isEmpty(); }, 300)) {
            tapText(QStringLiteral("Later"));
            ASSERT_TRUE(waitUntil([this] { return visible<RatingPopup>().isEmpty(); }));
        }
    }

    void goHome()
    {
        pressBack();
        arrive(QStringLiteral("Homescreen"));
    }

    void newNote(const QString &title)
    {
        tapNamed(QStringLiteral("btnNewNote"));
        arrive(QStringLiteral("CreateNoteView"));
        typeInto(waitForText(QStringLiteral("Note title")), title);
    }

    void openNote(const QString &title)
    {
        tapText(title);
        arrive(QStringLiteral("CreateNoteView"));
        ASSERT_TRUE(waitUntil([this] {
            const NoteView *note = screen<NoteView>();
            return note && note->currentState() == NoteView::VIEW_STATE;
        }));
    }

    void editNote()
    {
        tapNamed(QStringLiteral("Edit"));
        ASSERT_TRUE(waitUntil([this] {
            const NoteView *note = screen<NoteView>();
            return note && note->currentState() == NoteView::EDIT_STATE;
        }));
    }

    // The event's alert set to another choice in the open editor or pop-up.
    void pickAlert(const QString &shown, const QString &choice)
    {
        tap(waitForText(shown));
        tap(waitForText(choice));
        tapText(QStringLiteral("Done"));
        ASSERT_TRUE(waitUntil([&] { return findText(shown) == nullptr && sees(choice); }))
            << visibleTexts().join(u'|').toStdString();
    }

    // The stored reminder's pop-up, from its card in the note.
    void openItem(const QString &title)
    {
        QWidget *card = waitForText(title);
        ASSERT_NE(card, nullptr) << "the note shows no " << title.toStdString();
        tap(card);
        ASSERT_TRUE(waitUntil([this] {
            return !allNamed(QStringLiteral("EventReminder")).isEmpty();
        })) << "no pop-up came up for "
            << title.toStdString();
    }

    void closedItem()
    {
        ASSERT_TRUE(waitUntil([this] {
            return allNamed(QStringLiteral("EventReminder")).isEmpty();
        })) << "the pop-up stayed open; toasts: "
            << toasts().join(u'|').toStdString();
    }

    // The alarms the main database holds armed for the item of that title:
    // their local times.
    static QStringList armed(const QString &title)
    {
        QStringList out;
        for (const QVariantMap &row : readRows(DatabaseConnectionManager::mainDatabasePath(),
                 QStringLiteral("SELECT DateTime(a.RemindAt) AS at FROM Alerts a "
                                "JOIN EventReminder er ON er.UEventReminderID = a.UEventReminderID "
                                "WHERE er.EventReminderTitle = ? AND er.isDeleted = 0 "
                                "AND a.Status = 'Active' ORDER BY a.RemindAt"),
                 { title }))
            out << row.value(QStringLiteral("at")).toString();
        return out;
    }

    static QString alarm(const QString &title, const QDateTime &when)
    {
        return title + QStringLiteral(" at ") + when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }

    // What the alert database hands the alarm service, one alarm() a row,
    // sorted.
    static QStringList handOff()
    {
        QStringList out;
        for (const QVariantMap &row : readRows(DatabaseConnectionManager::alertDatabasePath(),
                 QStringLiteral("SELECT EventReminderTitle, RemindAt FROM ADBAlerts "
                                "WHERE Status = 'Active'")))
            out << alarm(row.value(QStringLiteral("EventReminderTitle")).toString(),
                QDateTime::fromMSecsSinceEpoch(
                    row.value(QStringLiteral("RemindAt")).toString().toLongLong(),
                    QTimeZone("Europe/Berlin")));
        out.sort();
        return out;
    }

    // The hand-off table comes to hold these alarms and no other. Each
    // refresh writes it on the alarm worker, after the step that started
    // it, so it is waited for.
    static bool handsOver(QStringList alarms)
    {
        alarms.sort();
        return waitUntil([&] { return handOff() == alarms; });
    }

    static std::string handOffText()
    {
        return "handed over: " + handOff().join(QStringLiteral(", ")).toStdString();
    }

    // The desktop's alarm service has read the hand-off table and has this
    // next occurrence (invalid: none ahead).
    bool nextIs(const QDateTime &when)
    {
        return waitUntil([&] { return bridge().alarmService().nextOccurrence() == when; });
    }

    // Lets the clock run from a moment before the moment to past it.
    void runThrough(const QDateTime &moment)
    {
        Clock::setRunningFrom(moment.addSecs(-2));
        pause(3500);
    }

    std::string next() const
    {
        const QDateTime at = bridge().alarmService().nextOccurrence();
        return "the alarm service's next occurrence is "
            + (at.isValid() ? at.toString(Qt::ISODate).toStdString() : std::string("none"));
    }

    bool rang(const QString &text, int timeoutMs = 10000)
    {
        return waitUntil([&] { return alarmNotices().contains(text); }, timeoutMs);
    }

    std::string notices() const { return alarmNotices().join(u'\n').toStdString(); }
};

TEST_F(Reminders, SetsThemInTwoNotes)
{
    start(at(9, 40));
    newNote(Party);
    addReminder(Lanterns, QStringLiteral("10"), QStringLiteral("30"));
    addReminder(Chairs, QStringLiteral("10"), QStringLiteral("40"));
    addReminder(Lawn, QStringLiteral("11"), QStringLiteral("00"));

    // The event from 11:50 to 12:50, its alert a quarter of an hour before.
    tapNamed(QStringLiteral("btnMenu"));
    tapText(QStringLiteral("Add Event"));
    typeInto(waitForText(QStringLiteral("Event title")), Tables);
    setTime(1, QStringLiteral("11"), QStringLiteral("50"));
    ASSERT_TRUE(waitToSee(QStringLiteral("12:50 PM"))) << visibleTexts().join(u'|').toStdString();
    pickAlert(QStringLiteral("None"), QStringLiteral("15 Min before"));
    saveItem(Tables);
    shot(QStringLiteral("party-made"));
    saveNote();
    goHome();

    newNote(Tools);
    addReminder(Ladder, QStringLiteral("11"), QStringLiteral("20"));
    saveNote();
    goHome();

    EXPECT_TRUE(handsOver({ alarm(Lanterns, at(10, 30)), alarm(Chairs, at(10, 40)),
        alarm(Lawn, at(11, 0)), alarm(Ladder, at(11, 20)), alarm(Tables, at(11, 35)) }))
        << handOffText();
    EXPECT_TRUE(nextIs(at(10, 30))) << next();
    EXPECT_TRUE(alarmNotices().isEmpty()) << notices();
}

// One reminder moved in an edit that is saved; another deleted from the
// saved note, outside an edit, after the question.
TEST_F(Reminders, MoveOneAndDeleteAnotherInTheStoredNote)
{
    start(at(9, 50));
    openNote(Party);
    editNote();
    openItem(Lanterns);
    ASSERT_TRUE(waitToSee(QStringLiteral("Reminder Details")));
    setTime(1, QStringLiteral("10"), QStringLiteral("45"));
    tapNamed(QStringLiteral("Update"));
    closedItem();
    ASSERT_TRUE(waitToSee(QStringLiteral("10:45")));
    saveNote();
    // The save hands the moved alarm over.
    EXPECT_TRUE(handsOver({ alarm(Lanterns, at(10, 45)), alarm(Chairs, at(10, 40)),
        alarm(Lawn, at(11, 0)), alarm(Ladder, at(11, 20)), alarm(Tables, at(11, 35)) }))
        << handOffText();

    openItem(Chairs);
    tapNamed(QStringLiteral("Delete"));
    ASSERT_TRUE(waitToSee(QStringLiteral("Are you sure you want to delete the reminder ?")));
    tapText(QStringLiteral("Delete"));
    ASSERT_TRUE(waitUntil([this] {
        return toasts().contains(QStringLiteral("Reminder deleted..."));
    })) << toasts().join(u'|').toStdString();
    ASSERT_TRUE(waitUntil([this] { return findText(Chairs) == nullptr; }));
    shot(QStringLiteral("moved-and-deleted"));
    goHome();

    EXPECT_EQ(armed(Lanterns), QStringList { QStringLiteral("2025-06-12 10:45:00") });
    EXPECT_EQ(armed(Chairs), QStringList());
    EXPECT_TRUE(handsOver({ alarm(Lanterns, at(10, 45)), alarm(Lawn, at(11, 0)),
        alarm(Ladder, at(11, 20)), alarm(Tables, at(11, 35)) }))
        << handOffText();
    ASSERT_TRUE(nextIs(at(10, 45))) << next();

    // The old time passes, then the deleted one's (the clock set past it,
    // which rings what it skipped, late): nothing rings.
    runThrough(at(10, 30));
    EXPECT_TRUE(alarmNotices().isEmpty()) << notices();
    Clock::setRunningFrom(at(10, 44, 57));
    pause(300);
    EXPECT_TRUE(alarmNotices().isEmpty()) << notices();
    // At the new time the moved one rings, once.
    ASSERT_TRUE(rang(rings(Lanterns))) << notices();
    pause(1000);
    EXPECT_EQ(alarmNotices(), QStringList { rings(Lanterns) });
}

// An edit that moves one reminder, adds one and deletes the event, left
// open while the moved one's stored time passes, then discarded: nothing of
// the edit but the deletion reaches the alarms while it is open, and after
// the discard the note's alarms are as they were before it.
TEST_F(Reminders, KeepTheStoredAlarmsWhileAnEditIsOpenAndDiscarded)
{
    start(at(10, 50));
    ASSERT_TRUE(nextIs(at(11, 0))) << next();
    openNote(Party);
    editNote();
    openItem(Lawn);
    setTime(1, QStringLiteral("11"), QStringLiteral("10"));
    tapNamed(QStringLiteral("Update"));
    closedItem();
    ASSERT_TRUE(waitToSee(QStringLiteral("11:10")));
    addReminder(Ice, QStringLiteral("11"), QStringLiteral("5"));
    openItem(Tables);
    tapNamed(QStringLiteral("Delete"));
    closedItem();
    ASSERT_TRUE(waitUntil([this] { return findText(Tables) == nullptr; }));
    shot(QStringLiteral("edit-to-discard"));
    // The deleted event leaves the device at once; the moved and the added
    // reminder are not saved, so the device keeps the stored ones.
    EXPECT_TRUE(handsOver(
        { alarm(Lanterns, at(10, 45)), alarm(Lawn, at(11, 0)), alarm(Ladder, at(11, 20)) }))
        << handOffText();

    // Still at it when the lawn's stored time comes, and a while after.
    runThrough(at(11, 0));
    Clock::setRunningFrom(at(11, 2));
    tapNamed(QStringLiteral("Cancel"));
    ASSERT_TRUE(waitToSee(QStringLiteral("Do you want to save it ?")));
    tapText(QStringLiteral("Discard"));
    arrive(QStringLiteral("Homescreen"));
    EXPECT_TRUE(toasts().contains(QStringLiteral("Note changes Discarded...")))
        << toasts().join(u'|').toStdString();

    EXPECT_EQ(armed(Lawn), QStringList { QStringLiteral("2025-06-12 11:00:00") });
    EXPECT_EQ(armed(Tables), QStringList { QStringLiteral("2025-06-12 11:35:00") });
    EXPECT_EQ(armed(Ice), QStringList());
    EXPECT_TRUE(handsOver({ alarm(Lanterns, at(10, 45)), alarm(Lawn, at(11, 0)),
        alarm(Ladder, at(11, 20)), alarm(Tables, at(11, 35)) }))
        << handOffText();
    EXPECT_TRUE(nextIs(at(11, 20))) << next();

    // The lawn's stored alarm has rung, on time or late; past the added
    // reminder's time and the discarded one's nothing more rings.
    const auto lawnRang = [this] {
        return alarmNotices().size() == 1 && alarmNotices().first().startsWith(rings(Lawn));
    };
    EXPECT_TRUE(waitUntil(lawnRang, 3000)) << notices();
    Clock::setRunningFrom(at(11, 10, 2));
    pause(1000);
    EXPECT_TRUE(lawnRang()) << notices();
}

// An edit of the second note that adds an empty quick text and deletes the
// note's one reminder: Cancel leaves it without a question, as nothing is
// worth keeping, and the reminder is back with its alarm.
TEST_F(Reminders, KeepTheAlarmOfAReminderDeletedInACancelledEdit)
{
    start(at(11, 10));
    const QStringList stored { alarm(Lanterns, at(10, 45)), alarm(Lawn, at(11, 0)),
        alarm(Ladder, at(11, 20)), alarm(Tables, at(11, 35)) };
    ASSERT_TRUE(nextIs(at(11, 20))) << next();
    ASSERT_TRUE(handsOver(stored)) << handOffText();
    openNote(Tools);
    editNote();
    tapNamed(QStringLiteral("btnQuickNote"));
    ASSERT_TRUE(waitToSee(QStringLiteral("Add Quick Text")));
    openItem(Ladder);
    tapNamed(QStringLiteral("Delete"));
    closedItem();
    ASSERT_TRUE(waitUntil([this] { return findText(Ladder) == nullptr; }));
    // The deleted reminder leaves the device at once.
    EXPECT_TRUE(handsOver(
        { alarm(Lanterns, at(10, 45)), alarm(Lawn, at(11, 0)), alarm(Tables, at(11, 35)) }))
        << handOffText();

    tapNamed(QStringLiteral("Cancel"));
    arrive(QStringLiteral("Homescreen"));
    EXPECT_FALSE(sees(QStringLiteral("Do you want to save it ?")));
    EXPECT_EQ(armed(Ladder), QStringList { QStringLiteral("2025-06-12 11:20:00") });
    EXPECT_TRUE(handsOver(stored)) << handOffText();
    EXPECT_TRUE(nextIs(at(11, 20))) << next();
}

// The event's alert changed outside an edit, then the other note deleted.
TEST_F(Reminders, ChangeTheEventAndDeleteTheOtherNote)
{
    start(at(11, 12));
    ASSERT_TRUE(nextIs(at(11, 20))) << next();
    openNote(Party);
    openItem(Tables);
    pickAlert(QStringLiteral("15 Min before"), QStringLiteral("10 Min before"));
    tapNamed(QStringLiteral("Update"));
    closedItem();
    // Outside an edit the change is handed over at once.
    EXPECT_TRUE(handsOver({ alarm(Lanterns, at(10, 45)), alarm(Lawn, at(11, 0)),
        alarm(Ladder, at(11, 20)), alarm(Tables, at(11, 40)) }))
        << handOffText();
    EXPECT_EQ(armed(Tables), QStringList { QStringLiteral("2025-06-12 11:40:00") });
    goHome();

    openNote(Tools);
    tapNamed(QStringLiteral("btnDelete"));
    ASSERT_TRUE(waitToSee(QStringLiteral("Are you sure you want to delete this note ?")));
    tapText(QStringLiteral("Delete"));
    arrive(QStringLiteral("Homescreen"));

    // The service moves on to the event's new alert.
    EXPECT_TRUE(handsOver(
        { alarm(Lanterns, at(10, 45)), alarm(Lawn, at(11, 0)), alarm(Tables, at(11, 40)) }))
        << handOffText();
    EXPECT_EQ(armed(Ladder), QStringList());
    EXPECT_TRUE(nextIs(at(11, 40))) << next();
    // Past the deleted note's reminder.
    Clock::setRunningFrom(at(11, 20, 2));
    pause(1000);
    EXPECT_TRUE(alarmNotices().isEmpty()) << notices();
}

TEST_F(Reminders, RingTheEventAtItsAlert)
{
    start(at(11, 25));
    ASSERT_TRUE(nextIs(at(11, 40))) << next();
    EXPECT_TRUE(alarmNotices().isEmpty()) << notices();
    Clock::setRunningFrom(at(11, 39, 57));
    ASSERT_TRUE(rang(QStringLiteral("Event: ") + Tables)) << notices();
    shot(QStringLiteral("event-rang"));
    pause(1000);
    EXPECT_EQ(alarmNotices(), QStringList { QStringLiteral("Event: ") + Tables });
    // Nothing of the party is left to ring.
    EXPECT_TRUE(nextIs(QDateTime())) << next();
}

} // namespace

TEST(Journey, Reminders)
{
    JourneyRun run;
    for (const char *step :
        { "Reminders.SetsThemInTwoNotes", "Reminders.MoveOneAndDeleteAnotherInTheStoredNote",
            "Reminders.KeepTheStoredAlarmsWhileAnEditIsOpenAndDiscarded",
            "Reminders.KeepTheAlarmOfAReminderDeletedInACancelledEdit",
            "Reminders.ChangeTheEventAndDeleteTheOtherNote", "Reminders.RingTheEventAtItsAlert" })
        ASSERT_TRUE(run.run(QLatin1String(step))) << step;
}
