#include "com/components/RecordingView.h"

#include "audio/DefaultMicrophone.h"
#include "com/components/controls/ButtonBar.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "native/ScriptedNativeBridge.h"
#include "support/TempAppDir.h"

#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

class RecordingViewTest : public testing::Test
{
protected:
    TempAppDir home;
    ScriptedNativeBridge bridge;
    QObject owner;
    // Not owned: the factory hands the microphone to its caller and keeps this pointer for feeding
    // it. It is null until the first one is made.
    FeederMicrophone *mic = nullptr;
    // Read at the moment the factory runs, so a test changes it before it starts a recording.
    bool micAvailable = true;
    QStringList stopOptions; // Option of each "STOP_AUDIO" heard
    QList<std::pair<QString, qsizetype>> clips; // event type, clip bytes
    std::unique_ptr<RecordingView> view;

    void SetUp() override
    {
        AppModel::getInstance().deviceRes = "HIGH";
        DefaultMicrophone::setFactory([this] {
            auto made = std::make_unique<FeederMicrophone>(micAvailable);
            mic = made.get();
            return made;
        });
        TovraEvent::getInstance().addEventListener(
            TovraEvent::TOVRA_EVENT, &owner, [this](const TovraAbstractEvent &e) {
                if (const auto *d = e.dataAs<OptionDataClass>(); d && d->Action == "STOP_AUDIO") {
                    EXPECT_EQ(d->Mode, "NOTE_EDIT");
                    stopOptions << d->Option;
                }
            });
        view = std::make_unique<RecordingView>();
        for (const QLatin1StringView type :
            { SoundClipEvent::RECORDING_END, SoundClipEvent::RECORDING_CANCEL }) {
            view->addEventListener(type, &owner, [this](const SoundClipEvent &e) {
                clips.append({ e.type(), e.soundClip.size() });
            });
        }
    }

    void TearDown() override
    {
        view.reset();
        DefaultMicrophone::setFactory(nullptr);
    }

    void feed(size_t samples, float value = 0.5f)
    {
        // An ASSERT in a helper leaves the helper and not the test: without a microphone the
        // failure is noted, the push is skipped and the test goes on.
        ASSERT_NE(mic, nullptr);
        mic->push(std::vector<float>(samples, value));
    }

    // Steps the clock directly, so that tests of minutes and hours need no waiting.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            view->stepTick();
    }

    void expectReady()
    {
        EXPECT_FALSE(view->isStarted());
        EXPECT_FALSE(view->isRecording());
        EXPECT_FALSE(view->lab()->isHidden());
        EXPECT_EQ(view->timeText(), "00:00:00");
        EXPECT_EQ(view->recordColor(), RecordingView::RED);
        // A null timer tells a ready recorder from a stopped one: after Done the timer still
        // exists but is inactive.
        EXPECT_EQ(view->minuteTimer(), nullptr);
    }
};

TEST_F(RecordingViewTest, StartsRecordingOnTheButtonAndCountsTicks)
{
    expectReady();
    ticks(3); // no timer yet: nothing counts
    EXPECT_EQ(view->timeText(), "00:00:00");

    view->record()->click();
    EXPECT_TRUE(view->isStarted());
    EXPECT_TRUE(view->isRecording());
    EXPECT_EQ(view->recordColor(), RecordingView::WHITE);
    ASSERT_NE(view->minuteTimer(), nullptr);
    EXPECT_TRUE(view->minuteTimer()->isActive());
    EXPECT_EQ(view->minuteTimer()->interval(), 1000);

    const Microphone::Settings &s = view->microphone()->settings();
    EXPECT_EQ(s.rate, 44100);
    EXPECT_EQ(s.gain, 100);
    EXPECT_EQ(s.silenceLevel, 0);

    feed(441);
    ticks(61);
    EXPECT_EQ(view->timeText(), "00:01:01");
    // 61 ticks gave 1 minute 1 second; 3600 more make 3661, which is 1 hour, 1 minute and 1
    // second.
    ticks(3600);
    EXPECT_EQ(view->timeText(), "01:01:01");
    EXPECT_EQ(view->soundClip().size(), 441 * 4);
}

TEST_F(RecordingViewTest, SecondTapWhileRecordingChangesNothing)
{
    view->startRecording();
    QTimer *timer = view->minuteTimer();
    feed(100);
    ticks(5);
    view->record()->click();
    // A restart could bring a new timer, set the time to zero or empty the clip. The same pointer,
    // 5 seconds and 400 bytes rule these out.
    EXPECT_EQ(view->minuteTimer(), timer);
    EXPECT_EQ(view->timeText(), "00:00:05");
    EXPECT_EQ(view->soundClip().size(), 100 * 4);
    EXPECT_TRUE(view->isRecording());
}

TEST_F(RecordingViewTest, MeterFollowsTheLevelWithinItsRange)
{
    view->startRecording();
    // The numbers fit 0.8 times the absolute peak, held between 0.25 and 0.8: 0.5 gives 0.4, 0.2
    // gives 0.16 and is raised to 0.25, and 4.0 is cut to 0.8. The sign does not matter, as -1.0
    // shows.
    const struct
    {
        float peak;
        double position;
    } cases[] = { { 0.0f, 0.25 }, { 0.2f, 0.25 }, { 0.5f, 0.4 }, { -1.0f, 0.8 }, { 4.0f, 0.8 } };
    for (const auto &c : cases) {
        // The peak sits between two quiet samples, so a meter that read just the first or last
        // sample of a block would fail.
        mic->push(std::vector<float> { 0.01f, c.peak, 0.0f });
        EXPECT_DOUBLE_EQ(view->meterPosition(), c.position) << c.peak;
    }
}

TEST_F(RecordingViewTest, DoneBeforeStartingKeepsTheRecorderReady)
{
    view->btnBar()->setSelectedIndex(0); // "Done"
    EXPECT_EQ(bridge.toasts(), QStringList { "Recording not started" });
    EXPECT_TRUE(clips.isEmpty());
    EXPECT_TRUE(stopOptions.isEmpty());
    // The bar drops its selection even after a refusal, so the same button can be chosen again.
    EXPECT_EQ(view->btnBar()->selectedIndex(), -1);
    expectReady();
}

TEST_F(RecordingViewTest, DoneHandsTheClipOverAndClosesTheRecorder)
{
    view->startRecording();
    feed(1000);
    // Two blocks of different level and sign join into one clip: (1000 + 500) × 4 = 6000 bytes.
    feed(500, -0.25f);
    ticks(2);
    view->btnBar()->setSelectedIndex(0);
    ASSERT_EQ(clips.size(), 1);
    EXPECT_EQ(clips[0].first, "recordingEnd");
    EXPECT_EQ(clips[0].second, 1500 * 4);
    EXPECT_EQ(stopOptions, QStringList { "Done" });
    EXPECT_FALSE(view->isRecording());
    EXPECT_FALSE(view->minuteTimer()->isActive());
    EXPECT_FALSE(view->lab()->isHidden());
    EXPECT_EQ(view->btnBar()->selectedIndex(), -1);
    feed(10); // the microphone no longer feeds the recorder
    EXPECT_EQ(clips.size(), 1);
    EXPECT_TRUE(bridge.toasts().isEmpty());
}

TEST_F(RecordingViewTest, DiscardDropsTheClip)
{
    view->startRecording();
    feed(44100);
    ticks(60);
    view->btnBar()->setSelectedIndex(1);
    ASSERT_EQ(clips.size(), 1);
    EXPECT_EQ(clips[0].first, "cancelRecording");
    // The cancel event still carries the whole clip, 44100 × 4 = 176400 bytes; the recorder's own
    // clip is empty once the call is over.
    EXPECT_EQ(clips[0].second, 44100 * 4);
    EXPECT_EQ(stopOptions, QStringList { "Discard" });
    EXPECT_TRUE(view->soundClip().isEmpty());
    EXPECT_FALSE(view->isRecording());

    // The discard button without a recording still closes.
    view->ResetControl();
    expectReady();
    view->endRecording(RecordingView::DISCARD);
    // The extra parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(stopOptions, (QStringList { "Discard", "Discard" }));
    EXPECT_EQ(clips.size(), 2);
    // Unlike Done, which is refused when nothing was recorded, Discard sends both messages with a
    // clip of 0 bytes.
    EXPECT_EQ(clips[1].second, 0);
}

TEST_F(RecordingViewTest, ResetAfterARecordingStartsFresh)
{
    view->startRecording();
    feed(300);
    ticks(7);
    view->ResetControl();
    expectReady();
    EXPECT_TRUE(view->soundClip().isEmpty());
    // Reset has to stop the microphone too, not just clear the time and the clip.
    EXPECT_FALSE(mic->isActive());
    view->startRecording();
    EXPECT_TRUE(view->isRecording());
    // feed() pushes into the latest microphone made, so this holds whether the second recording
    // reuses the first one or asks the factory again.
    feed(5);
    EXPECT_EQ(view->soundClip().size(), 5 * 4);
    ticks(1);
    EXPECT_EQ(view->timeText(), "00:00:01");
}

TEST_F(RecordingViewTest, WithoutMicrophoneTheButtonStaysRed)
{
    micAvailable = false;
    view->record()->click();
    EXPECT_EQ(bridge.toasts(), QStringList { QString(RecordingView::NO_MICROPHONE) });
    expectReady();
    // Nothing started, so Done still says so.
    view->endRecording(RecordingView::DONE);
    EXPECT_EQ(bridge.toasts().last(), "Recording not started");
}

// The clip may take the note up to the cap as a 16-bit file, header
// included: the recorder stops by itself at the edge and keeps what it has
// for Done.
TEST_F(RecordingViewTest, StopsItselfAtTheNoteSizeCap)
{
    // The cap counts the 16-bit file: 44 header bytes plus 2 for each sample, so the 1000 bytes
    // left hold 500 samples. In memory the same samples are floats and take 500 × 4 = 2000 bytes.
    view->setNoteSize(double(RecordingView::MAX_NOTE_SIZE - 44 - 1000)); // room for 500 samples
    view->startRecording();
    feed(300);
    EXPECT_TRUE(bridge.toasts().isEmpty());
    // This block would bring the total to 600, so 200 of its 300 samples are kept and the rest
    // dropped.
    feed(300);
    EXPECT_EQ(view->soundClip().size(), 500 * 4);
    EXPECT_FALSE(view->isRecording());
    EXPECT_FALSE(view->minuteTimer()->isActive());
    EXPECT_EQ(view->recordColor(), RecordingView::RED);
    EXPECT_EQ(bridge.toasts(),
        QStringList { "Oops... Sorry the max note size of 100 MB is exceeded..." });

    // A further tap does not restart it; Done still hands the clip over.
    view->startRecording();
    EXPECT_FALSE(view->isRecording());
    view->endRecording(RecordingView::DONE);
    ASSERT_EQ(clips.size(), 1);
    EXPECT_EQ(clips[0].second, 500 * 4);
    EXPECT_EQ(stopOptions, QStringList { "Done" });
}

TEST_F(RecordingViewTest, FullNoteRecordsNothing)
{
    // One byte of room is less than a 2-byte sample, so the first block stops the recorder with
    // nothing kept and one toast.
    view->setNoteSize(double(RecordingView::MAX_NOTE_SIZE - 44 - 1));
    view->startRecording();
    feed(1);
    EXPECT_TRUE(view->soundClip().isEmpty());
    EXPECT_FALSE(view->isRecording());
    EXPECT_EQ(bridge.toasts().size(), 1);
}

TEST_F(RecordingViewTest, DensitySizes)
{
    const struct
    {
        const char *res;
        int bar, hintFont;
    } cases[] = { { "VERY_VERY_HIGH", 75, 28 }, { "LOW", 50, 21 }, { "MEDIUM", 60, 25 } };
    for (const auto &c : cases) {
        // Each row sets the density and then builds its own recorder; the one from SetUp was built
        // with HIGH and is not used here.
        AppModel::getInstance().deviceRes = c.res;
        RecordingView v;
        EXPECT_EQ(v.btnBar()->height(), c.bar) << c.res;
        EXPECT_EQ(v.lab()->font().pixelSize(), c.hintFont) << c.res;
        if (QLatin1String(c.res) == QLatin1String("VERY_VERY_HIGH")) {
            EXPECT_EQ(v.record()->size(), QSize(120, 120));
            EXPECT_EQ(v.labTime()->font().pixelSize(), 32);
        }
    }
    // The model outlives the test, so the value that SetUp uses is put back.
    AppModel::getInstance().deviceRes = "HIGH";
}

} // namespace
