#include "JourneyApp.h"
#include "JourneyRun.h"
#include "clock/Clock.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/views/CoachOverlay.h"
#include "com/views/NoteView.h"
#include "native/CurrentBridge.h"
#include "native/DesktopNativeBridge.h"
#include "speech/SpeechRecognizer.h"
#include "speech/SpeechSink.h"
#include "support/ReadOnlyQuery.h"
#include "support/SpeechClips.h"
#include "ui/Stage.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTimeZone>

namespace {

// Where and when the person is: a fixed zone, and a clock that runs from a
// weekday afternoon, so "tomorrow" is one known day.
constexpr const char *kZone = "Europe/Berlin";
const QDateTime kStart(QDate(2025, 6, 10), QTime(14, 0), QTimeZone(kZone));

// What the person says, and the words the recogniser may hear.
const QString kSaid = QStringLiteral("remind me to call mom tomorrow at 7 am");
const QString kHeard = QStringLiteral("remind me to call mom tomorrow at seven am");
// Said over a note being edited.
const QString kSaidInEdit = QStringLiteral("remind me to water the plants tomorrow at 8 am");
const QString kHeardInEdit = QStringLiteral("remind me to water the plants tomorrow at eight am");

// The app with its real recogniser and synthesiser: the microphone is one the
// step speaks into (a clip espeak-ng makes now), the loudspeaker a recording,
// and the model a grammar of the phrases the person says.
class Voice : public JourneyApp
{
protected:
    void setUpVoice()
    {
        ASSERT_TRUE(m_grammar.isValid()) << "Debian's en-us speech model is missing";
        QSettings().setValue(QString::fromLatin1(SpeechModel::SETTING), m_grammar.path());
        DesktopVoiceService &voice = bridge().voiceService();
        voice.recognizer().setCaptureRate(SpeechClipRate);
        voice.recognizer().setMicrophoneFactory([this]() -> std::unique_ptr<Microphone> {
            return std::make_unique<SlotFeeder>(&m_mic);
        });
        // What is said goes to a recording, each utterance with its text.
        voice.synthesizer().setSinkFactory([this] {
            auto sink = std::make_unique<RecordingSink>();
            sink->onEnded = [this](const RecordingSink::Utterance &u) {
                m_spoken << Spoken { m_saying.isEmpty() ? QString() : m_saying.takeFirst(),
                    qsizetype(u.samples.size()) };
            };
            return sink;
        });
        QObject::connect(&voice.synthesizer(), &SpeechSynthesizer::started, &voice,
            [this](const QString &text) { m_saying << text; });
        QObject::connect(&voice, &DesktopVoiceService::notice, &voice,
            [this](const QString &code, const QString &text) {
                if (code == QLatin1String("VOICE_READY"))
                    ++m_ready;
                else if (code == QLatin1String("VOICE_RECOGNIZED"))
                    m_recognized << text;
            });
    }

    void TearDown() override
    {
        JourneyApp::TearDown();
        // The bridge and its recogniser live for the process; a step that
        // ended while listening leaves them the microphone, which points
        // into this fixture.
        if (auto *desktop = qobject_cast<DesktopNativeBridge *>(&CurrentBridge::instance())) {
            SpeechRecognizer &recognizer = desktop->voiceService().recognizer();
            recognizer.stop();
            recognizer.setMicrophoneFactory({});
        }
        QSettings().remove(QString::fromLatin1(SpeechModel::SETTING));
    }

    // Says the clip into the microphone and waits until the recogniser has
    // heard it and listens again.
    void say(const QString &text)
    {
        ASSERT_TRUE(waitUntil([this] { return m_mic != nullptr && m_ready > 0; }, 60000))
            << "the recogniser never listened";
        const SpeechClip clip = SpeechClips::speak(text);
        ASSERT_FALSE(clip.isEmpty()) << "espeak-ng made no clip";
        const qsizetype before = m_recognized.size();
        const int ready = m_ready;
        clip.padded(0.3, 1.0).feed(*m_mic);
        ASSERT_TRUE(
            waitUntil([&] { return m_recognized.size() > before && m_ready > ready; }, 60000))
            << "the recogniser heard nothing of \"" << text.toStdString() << "\"";
    }

    // The first start's hints lie over the home screen until a double tap.
    void closeHints()
    {
        // They come once the home lists are on screen.
        if (!waitUntil([this] { return !visible<CoachOverlay>().isEmpty(); }, 1500))
            return;
        const auto hints = visible<CoachOverlay>();
        shot(QStringLiteral("00-hints"));
        const QPoint at = hints.first()->mapTo(&stage(), hints.first()->rect().center());
        QTest::mouseDClick(stage().windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_TRUE(waitUntil([this] { return visible<CoachOverlay>().isEmpty(); }))
            << "a double tap did not close the hints";
    }

    QWidget *named(const QString &name) const
    {
        const auto found = visible<QWidget>([&](QWidget *w) { return w->objectName() == name; });
        return found.isEmpty() ? nullptr : found.first();
    }

    QWidget *waitForNamed(const QString &name)
    {
        QWidget *found = nullptr;
        waitUntil([&] { return (found = named(name)) != nullptr; });
        return found;
    }

    struct Spoken
    {
        QString text;
        qsizetype samples = 0;
    };

    static constexpr int SpeechClipRate = 22050;
    SpeechGrammarFolder m_grammar { { kHeard, kHeardInEdit, QStringLiteral("yes"),
        QStringLiteral("no") } };
    SlotFeeder *m_mic = nullptr;
    int m_ready = 0;
    QStringList m_recognized;
    QStringList m_saying;
    QList<Spoken> m_spoken;
};

void setClock(const QDateTime &from = kStart)
{
    Clock::setZone(kZone);
    Clock::setRunningFrom(from);
}

// Tomorrow at seven in the morning, where the person is.
const QDateTime kDue(QDate(2025, 6, 11), QTime(7, 0), QTimeZone(kZone));

QVariantMap reminderRow()
{
    return readOnlyQuery(DatabaseConnectionManager::mainDatabasePath(),
        QStringLiteral("SELECT * FROM EventReminder WHERE isDeleted = 0 "
                       "AND EventReminderTitle = 'call mom'"))
        .value(0);
}

QVariantMap alarmRow(const QString &title = QStringLiteral("call mom"))
{
    return JourneyApp::readRows(DatabaseConnectionManager::alertDatabasePath(),
        QStringLiteral("SELECT * FROM ADBAlerts WHERE EventReminderTitle = ?"), { title })
        .value(0);
}

TEST_F(Voice, SaysAReminder)
{
    setClock();
    setUpVoice();
    startApp();
    closeHints();
    shot(QStringLiteral("01-home"));

    // The header's ListenIn button; the first time, ListenIn asks first.
    tap(waitForNamed(QStringLiteral("ListenIn")));
    ASSERT_TRUE(waitToSee(QStringLiteral("ListenIn is our beta feature")));
    EXPECT_TRUE(sees(QStringLiteral("We do not store any of your conversations")));
    shot(QStringLiteral("02-consent"));
    // The prompt's words have the room they need: no scroll bar over them.
    {
        const QWidget *words = waitForNamed(QStringLiteral("labMessage"));
        ASSERT_NE(words, nullptr);
        const auto *area = qobject_cast<const QAbstractScrollArea *>(
            words->parentWidget() ? words->parentWidget()->parentWidget() : nullptr);
        ASSERT_NE(area, nullptr);
        EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    }
    tapText(QStringLiteral("Start Listening"));
    ASSERT_TRUE(waitToSee(QStringLiteral("Listening now ...."), 60000));
    shot(QStringLiteral("03-listening"));

    say(kSaid);
    // A phone's recogniser writes the time in digits; so does the desktop's.
    EXPECT_EQ(m_recognized, QStringList { kSaid });
    ASSERT_TRUE(waitToSee(QStringLiteral("Listening now ....")));

    // Done talking: a tap on the control.
    tap(waitForNamed(QStringLiteral("ctrlListenIn")));
    EXPECT_TRUE(toasts().contains(QStringLiteral("\nListenIn disabled. Tovra is muted now.\n")))
        << toasts().join(u'|').toStdString();
    EXPECT_EQ(m_mic, nullptr) << "the microphone stays open after ListenIn stopped";
    ASSERT_TRUE(waitToSee(QStringLiteral("Listen In - Search")));
    shot(QStringLiteral("04-listenin-result"));
    // Upright the clue sources run past the window: the cut end of their row
    // is marked.
    tapText(QStringLiteral("Clue"));
    {
        const QWidget *popup = waitForNamed(QStringLiteral("ListenInSearchPopup"));
        ASSERT_NE(popup, nullptr);
        const QWidget *sources = popup->findChild<QWidget *>(QStringLiteral("clueSourceRow"));
        ASSERT_NE(sources, nullptr);
        EXPECT_TRUE(waitUntil([&] { return sources->isVisible(); }));
        EXPECT_TRUE(marksItsCutEndAtTheWindowsEdge(sources)) << "the clue sources";
    }
    shot(QStringLiteral("04b-clue-sources"));
    tapText(QStringLiteral("Actions (1)"));
    ASSERT_TRUE(waitToSee(QStringLiteral("Tovra extracted 1 voice commands")));
    EXPECT_TRUE(sees(kSaid));
    shot(QStringLiteral("05-actions"));
    tapText(QStringLiteral("Confirm"));

    ASSERT_TRUE(waitToSee(QStringLiteral("Voice Command Result")));
    shot(QStringLiteral("06-voice-result"));
    // The time as spoken.
    const QString reply = QStringLiteral("Reminder 'call mom' is created on tomorrow at 7 am");
    const QStringList shown = visibleTexts().filter(reply);
    ASSERT_EQ(shown, QStringList { reply })
        << visibleTexts().join(QStringLiteral(" | ")).toStdString();

    // The reply is said aloud: its words reach the loudspeaker.
    ASSERT_TRUE(waitUntil([this] { return !m_spoken.isEmpty(); }, 60000)) << "nothing was said";
    EXPECT_EQ(m_spoken.first().text, reply);
    EXPECT_GT(m_spoken.first().samples, SpeechClipRate) << "less than a second of speech";
    std::printf("journey: said \"%s\" (%lld samples)\n", qPrintable(m_spoken.first().text),
        static_cast<long long>(m_spoken.first().samples));

    // Stored for tomorrow at seven, in no note yet, and handed to the alarms.
    ASSERT_TRUE(waitUntil([] { return !reminderRow().isEmpty(); }));
    const QVariantMap row = reminderRow();
    EXPECT_EQ(row.value("EventReminderType").toString(), QStringLiteral("Reminder"));
    EXPECT_EQ(row.value("StartDate").toString(), QStringLiteral("2025-06-11 07:00:00.000"));
    EXPECT_EQ(row.value("StartTime").toString(), QStringLiteral("7:00:00 AM"));
    EXPECT_EQ(row.value("UNoteID").toString(), QString());
    ASSERT_TRUE(waitUntil([] { return !alarmRow().isEmpty(); })) << "no alarm row";
    const QVariantMap alarm = alarmRow();
    EXPECT_EQ(alarm.value("EventReminderID").toString(), row.value("UEventReminderID").toString());
    EXPECT_EQ(alarm.value("RemindAt").toLongLong(), kDue.toMSecsSinceEpoch());
    EXPECT_EQ(alarm.value("Status").toString(), QStringLiteral("Active"));

    // Closed without filing it into a note; the home screen lists it.
    tap(waitForNamed(QStringLiteral("close")));
    tap(waitForNamed(QStringLiteral("listenInClose")));
    ASSERT_TRUE(waitUntil([this] { return !sees(QStringLiteral("Listen In - Search")); }));
    // The first start's menu is still open over the home screen.
    if (sees(QStringLiteral("Week Schedule")))
        pressBack();
    ASSERT_TRUE(waitToSee(QStringLiteral("call mom")));
    EXPECT_TRUE(sees(QStringLiteral("Jun 11 at 7:00 am")));
    shot(QStringLiteral("07-home"));
}

// The app started again the same afternoon: the reminder is on the home
// screen and in the week schedule, on Wednesday at seven.
TEST_F(Voice, FindsItAfterARestart)
{
    setClock(kStart.addSecs(600));
    startApp();
    closeHints();
    ASSERT_TRUE(waitToSee(QStringLiteral("call mom")));
    EXPECT_TRUE(sees(QStringLiteral("Jun 11 at 7:00 am")));
    tap(waitForNamed(QStringLiteral("drawer")));
    tapText(QStringLiteral("Week Schedule"));
    ASSERT_TRUE(waitToSee(QStringLiteral("call mom")));
    EXPECT_TRUE(sees(QStringLiteral("June 8 - June 14")));
    EXPECT_TRUE(sees(QStringLiteral("WED")));
    EXPECT_TRUE(sees(QStringLiteral("7:00 am")));
    EXPECT_TRUE(sees(QStringLiteral("due in 16 hrs")));
    shot(QStringLiteral("08-week"));
}

// The next morning at seven the alarm rings.
TEST_F(Voice, RingsTomorrowAtSeven)
{
    setClock(kDue.addSecs(-5));
    startApp();
    closeHints();
    ASSERT_TRUE(waitUntil(
        [this] { return alarmNotices().contains(QStringLiteral("Reminder: call mom")); }, 30000))
        << alarmNotices().join(u'|').toStdString();
    EXPECT_GE(Clock::now(), kDue);
    shot(QStringLiteral("09-alarm"));
}

// ListenIn stays in the header of a note being edited. What a command would
// make there would go into the edit's open transaction, and a Discard would
// take back what the app had said it made: the app asks for the note to be
// saved first, and the note and what was stored before stay as they were.
TEST_F(Voice, MakesNothingInsideAnEdit)
{
    const QString title = QStringLiteral("Garden diary");
    const QString made = QStringLiteral("water plants");
    const QString saveFirst = QString(NoteView::SAVE_FIRST);
    setClock(kDue.addSecs(3600));
    setUpVoice();
    startApp();
    closeHints();
    if (sees(QStringLiteral("Week Schedule")))
        pressBack();

    // A stored note, opened again for an edit.
    tap(waitForNamed(QStringLiteral("btnNewNote")));
    ASSERT_TRUE(waitUntil([this] { return activeScreenName() == NoteView::NAME; }));
    closeHints();
    typeInto(waitForText(QStringLiteral("Note title")), title);
    typeInto(waitForText(QStringLiteral("Add Quick Text")), QStringLiteral("Seeds by the shed"));
    tap(waitForNamed(QStringLiteral("Done")));
    ASSERT_TRUE(waitUntil([this] { return toasts().contains(QStringLiteral("Note Saved...")); }));
    pressBack();
    ASSERT_TRUE(waitUntil([this] { return activeScreenName() == QLatin1String("Homescreen"); }));
    tapText(title);
    ASSERT_TRUE(waitUntil([this] { return activeScreenName() == NoteView::NAME; }));
    closeHints();
    tap(waitForNamed(QStringLiteral("Edit")));
    ASSERT_TRUE(waitUntil([this] { return model().bNoteEditable; }));
    const QString noteId = model().noteID;
    ASSERT_FALSE(noteId.isEmpty());

    tap(waitForNamed(QStringLiteral("ListenIn")));
    if (waitToSee(QStringLiteral("ListenIn is our beta feature"), 3000))
        tapText(QStringLiteral("Start Listening"));
    ASSERT_TRUE(waitToSee(QStringLiteral("Listening now ...."), 60000));
    say(kSaidInEdit);
    ASSERT_EQ(m_recognized.value(0), kSaidInEdit);
    tap(waitForNamed(QStringLiteral("ctrlListenIn")));
    ASSERT_TRUE(waitToSee(QStringLiteral("Listen In - Search")));
    tapText(QStringLiteral("Actions (1)"));
    ASSERT_TRUE(waitToSee(QStringLiteral("Tovra extracted 1 voice commands")));
    tapText(QStringLiteral("Confirm"));

    ASSERT_TRUE(waitUntil([&] {
        return toasts().contains(saveFirst) || sees(QStringLiteral("Voice Command Result"));
    }));
    const bool toldMade = sees(QStringLiteral("Voice Command Result"));
    shot(QStringLiteral("10-command-in-an-edit"));
    EXPECT_FALSE(toldMade) << "the command ran inside the edit";
    EXPECT_TRUE(toasts().contains(saveFirst)) << toasts().join(u'|').toStdString();
    EXPECT_EQ(model().noteID, noteId) << "the edit lost its note";
    if (toldMade)
        tap(waitForNamed(QStringLiteral("close")));
    tap(waitForNamed(QStringLiteral("listenInClose")));
    ASSERT_TRUE(waitUntil([this] { return !sees(QStringLiteral("Listen In - Search")); }));

    tap(waitForNamed(QStringLiteral("Cancel")));
    ASSERT_TRUE(waitToSee(QStringLiteral("Do you want to save it ?")));
    tapText(QStringLiteral("Discard"));
    ASSERT_TRUE(
        waitUntil([this] { return toasts().contains(QString(NoteView::CHANGES_DISCARDED)); }));
    EXPECT_TRUE(waitToSee(title)) << describeScreen().toStdString();
    shot(QStringLiteral("11-discarded"));
    quitApp();

    const QList<QVariantMap> mades = readRows(DatabaseConnectionManager::mainDatabasePath(),
        QStringLiteral("SELECT UEventReminderID FROM EventReminder WHERE isDeleted = 0 "
                       "AND EventReminderTitle = ?"),
        { made });
    // Nothing was made for the Discard to take back.
    EXPECT_TRUE(mades.isEmpty());
    EXPECT_TRUE(alarmRow(made).isEmpty());
    // What was stored before is untouched.
    EXPECT_FALSE(reminderRow().isEmpty());
    EXPECT_EQ(readRows(DatabaseConnectionManager::mainDatabasePath(),
                  QStringLiteral("SELECT 1 FROM Notes WHERE UNoteID = ? AND NoteTitle = ?"),
                  { noteId, title })
                  .size(),
        1);
}

} // namespace

TEST(Journey, Voice)
{
    JourneyRun run;
    ASSERT_TRUE(run.run(QStringLiteral("Voice.SaysAReminder")));
    ASSERT_TRUE(run.run(QStringLiteral("Voice.FindsItAfterARestart")));
    ASSERT_TRUE(run.run(QStringLiteral("Voice.RingsTomorrowAtSeven")));
    ASSERT_TRUE(run.run(QStringLiteral("Voice.MakesNothingInsideAnEdit")));
}
