/*
 * Drives a NoteView on a live Stage, with the recorder fed by a test microphone, and checks what
 * becomes of a recording. The fixture's factory hands the recorder its microphone and keeps a raw
 * pointer to it, through which record() pushes samples. A test then ends the recording as done or
 * discarded, or leaves the note, lets the queued work settle and compares the item rows, the files
 * in the media folder, the toasts and the note's size. The stage must be gone before the factory
 * and the database are taken down.
 */
#include "audio/DefaultMicrophone.h"
#include "clock/Clock.h"
#include "com/components/NoteOptionHeader.h"
#include "com/components/RecordingView.h"
#include "com/components/popups/AlertPopup.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/views/NoteView.h"
#include "storage/StorageLocations.h"
#include "support/HomeStandIn.h"
#include "support/MainDbFixture.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>
#include <memory>
#include <vector>

namespace {

const QDateTime kNow = QDateTime::fromString("2025-06-09T10:00:00.250Z", Qt::ISODate);
// 100 * 1024 * 1024 bytes, the limit the toast calls 100 MB. WAV headers count towards it as well
// as the samples.
constexpr qint64 kCap = 104857600;
// Samples per second. A second takes 88200 bytes as 16-bit samples in the file, but 176400 as the
// floats the recorder holds.
constexpr int kRate = 44100;

// Tells the test when the recorder lets go of it.
class WatchedMicrophone : public FeederMicrophone
{
public:
    // The flag is written from the destructor, so it has to outlive the microphone. The fixture's
    // flag does, because TearDown drops the stage while the fixture still exists.
    explicit WatchedMicrophone(bool *gone)
        : m_gone(gone)
    {
    }
    ~WatchedMicrophone() override { *m_gone = true; }

private:
    bool *m_gone;
};

class NoteViewRecorderTest : public MainDbFixture
{
protected:
    ScopedClock clock { kNow, "Europe/Berlin" };
    std::unique_ptr<Stage> stage;
    // Not owned: the factory's caller holds the microphone, so this pointer dangles once micGone
    // turns true.
    FeederMicrophone *mic = nullptr;
    bool micGone = false;

    void SetUp() override
    {
        MainDbFixture::SetUp();
        createAlertDatabase();
        // The model is a singleton and outlives a single test, so ids left by an earlier one are
        // cleared here.
        AppModel &model = AppModel::getInstance();
        model.deviceMACAddress = "DEV";
        model.deviceRes = "HIGH";
        model.noteID = "";
        model.notebookID = "";
        NoteView::registerWithUi();
        AlertPopup::registerWithUi();
        HomeStandIn::registerWithUi();
        // The factory captures the fixture, which is why TearDown has to replace it before the
        // fixture goes.
        DefaultMicrophone::setFactory([this] {
            micGone = false;
            auto made = std::make_unique<WatchedMicrophone>(&micGone);
            // The raw pointer is taken before the return moves ownership to the caller.
            mic = made.get();
            return made;
        });
        stage = std::make_unique<Stage>();
        stage->resize(480, 800);
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
    }

    void TearDown() override
    {
        // Destroying the screens can leave work queued, so the stage goes first and the queue is
        // run dry while the database fixture is still up.
        stage.reset();
        settleAll();
        DefaultMicrophone::setFactory(nullptr);
        MainDbFixture::TearDown();
    }

    void settleAll()
    {
        settle();
        // A fatal assertion in a helper returns from the helper only; the calling test records the
        // failure and runs on.
        ASSERT_TRUE(drain());
    }

    NoteView *view() const { return qobject_cast<NoteView *>(stage->screens()->activeScreen()); }

    NoteView *open(const QString &action, const QString &noteID = QString())
    {
        NoteNavigationDataClass nav;
        nav.Action = action;
        nav.noteID = noteID;
        nav.notebookID = noteID.isEmpty() ? QString() : QStringLiteral("1");
        stage->screens()->pushScreen(UiRegistry::screen(NoteView::NAME), QVariant::fromValue(nav));
        settleAll();
        return view();
    }

    // A note whose stored media come to `stored` bytes, opened for editing.
    NoteView *openWithMedia(qint64 stored)
    {
        addNote("N1", "2025-05-01 08:00:00.000");
        addAttachment("P1", "N1", "PICTURE", "Harbour", "th_p1.jpg", "2025-05-01 09:00:00.000");
        // The size is set before the note is opened, so the screen adds it up as it would any
        // stored item. No file of that size is needed.
        exec("UPDATE NoteAttachment SET ItemSize = ? WHERE UNoteAttachmentID = 'P1'", { stored });
        NoteView *v = open("OPEN_NOTE", "N1");
        // The total arrives some time after the screen does. Comparing doubles for equality is
        // exact here, as whole numbers of this size fit a double without rounding.
        EXPECT_TRUE(QTest::qWaitFor([&] { return v->totalNoteSize() == double(stored); }, kWaitMs));
        v->onEditClicked();
        settleAll();
        return v;
    }

    static void word(const QString &option)
    {
        // The choice goes out on the shared event bus, so the note reacts to it without its button
        // being pressed.
        OptionDataClass data;
        data.Action = "OPTION_CLICKED";
        data.Mode = "NOTE_EDIT";
        data.Option = option;
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
    }

    // Records `seconds` of a tone as the device would deliver it.
    void record(RecordingView *r, double seconds, int ticks)
    {
        r->startRecording();
        ASSERT_TRUE(r->isRecording());
        // The fraction of a sample is cut off: 0.5 seconds gives 22050 samples.
        const auto total = size_t(seconds * kRate);
        // Blocks hold a tenth of a second; the last one pushed is shorter if the total does not
        // divide evenly.
        std::vector<float> block(4410);
        for (size_t at = 0; at < total; at += block.size()) {
            const size_t n = std::min(block.size(), total - at);
            // A ramp from -0.5 to 0.49 that repeats after 100 samples. It counts from the start of
            // the recording, since a block of 4410 does not end on a whole ramp. The third sample
            // is 0.02 - 0.5 = -0.48.
            for (size_t i = 0; i < n; ++i)
                block[i] = float((at + i) % 100) / 100.0f - 0.5f;
            mic->push(std::span<const float>(block).first(n));
        }
        // The shown time is stepped by hand, so a minute of recording needs no minute of waiting.
        // Ticks and samples are independent of each other.
        for (int i = 0; i < ticks; ++i)
            r->stepTick();
    }

    // The note's "VOICE" items as the screen reads them (inside the note's
    // open transaction, so only the screen's connection sees them), once it
    // holds `expected` of them or the wait is over.
    QList<QVariantMap> voiceRows(int expected = 0)
    {
        QList<QVariantMap> rows;
        auto read = [&] {
            settleAll();
            rows.clear();
            // The note may already have been left, in which case the list stays empty.
            if (NoteView *v = view())
                for (const QVariant &item : v->allNoteItems())
                    if (item.toMap()["AttachmentType"] == "VOICE")
                        rows << item.toMap();
            return rows.size() == expected;
        };
        (void)QTest::qWaitFor(read, kWaitMs); // the caller checks the rows
        return rows;
    }

    static QStringList wavFiles()
    {
        return QDir(StorageLocations::mediaFolder()).entryList({ "*.wav" }, QDir::Files);
    }
};

TEST_F(NoteViewRecorderTest, AudioShowsTheRecorderAndStopAudioHidesIt)
{
    NoteView *v = open("CREATE_NOTE");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->recordComponent(), nullptr);
    word("Audio");
    RecordingView *r = v->recordComponent();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->isVisible());
    EXPECT_GT(r->height(), 0);
    EXPECT_FALSE(r->isStarted());
    EXPECT_EQ(r->timeText(), "00:00:00");
    EXPECT_EQ(v->optionHead()->currentState(), "reminder");

    // Done before the record button: the recorder stays open and ready.
    r->endRecording(RecordingView::DONE);
    EXPECT_TRUE(toasts().contains("Recording not started"));
    EXPECT_TRUE(v->isRecorderShown());
    EXPECT_TRUE(r->isVisible());
    EXPECT_EQ(r->timeText(), "00:00:00");

    r->endRecording(RecordingView::DISCARD);
    EXPECT_FALSE(v->isRecorderShown());
    EXPECT_TRUE(r->isHidden());
    EXPECT_EQ(v->optionHead()->currentState(), "edit");

    // Opened again, it is reset.
    word("Audio");
    EXPECT_TRUE(r->isVisible());
    // The recorder made on first use is kept and shown again, not built a second time.
    EXPECT_EQ(v->recordComponent(), r);
}

TEST_F(NoteViewRecorderTest, SixtyOneSecondsAreStoredAsAVoiceItem)
{
    NoteView *v = open("CREATE_NOTE");
    ASSERT_TRUE(v);
    word("Audio");
    RecordingView *r = v->recordComponent();
    // One second past the minute, so the shown time has to carry over from seconds to minutes.
    record(r, 61, 61);
    EXPECT_EQ(r->timeText(), "00:01:01");
    r->endRecording(RecordingView::DONE);
    settleAll();

    EXPECT_FALSE(v->isRecorderShown());
    EXPECT_TRUE(r->isHidden());
    const QList<QVariantMap> rows = voiceRows(1);
    ASSERT_EQ(rows.size(), 1) << toasts().join(" | ").toStdString();
    const QVariantMap row = rows.first();
    const QString name = row["FileName"].toString();
    // The stored name is 36 characters of hex digits and dashes, while the readable name with the
    // local time is kept apart as the original file name.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f-]{36}\\.wav$").match(name).hasMatch())
        << name.toStdString();
    EXPECT_EQ(row["UNoteID"].toString(), AppModel::getInstance().noteID);
    // 12:00 in Berlin.
    EXPECT_EQ(row["OriginalFileName"].toString(), "AUDIO_2025-06-09_12-00-00.wav");
    // A 44-byte header and 61 * 44100 samples of two bytes: 5380244 bytes.
    const qint64 fileSize = 44 + 61LL * kRate * 2;
    EXPECT_EQ(row["ItemSize"].toLongLong(), fileSize);
    EXPECT_TRUE(v->newNoteFiles().names().contains(name));

    QFile file(QDir(StorageLocations::mediaFolder()).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();
    ASSERT_EQ(wav.size(), fileSize);
    EXPECT_EQ(wav.first(4), "RIFF");
    // In a plain WAV header the channel count is at byte 22, the sample rate at 24 and the length
    // of the sample data at 40. Samples start at 44, so the third one is at 48.
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 22), 1u);
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), quint32(kRate));
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 40), quint32(61 * kRate * 2));
    // The third sample of the tone, -0.48.
    EXPECT_EQ(qFromLittleEndian<qint16>(wav.constData() + 44 + 4), qint16(-15728));
    EXPECT_EQ(v->totalNoteSize(), double(fileSize));
}

TEST_F(NoteViewRecorderTest, DiscardAfterAMinuteLeavesNoFileAndNoRow)
{
    NoteView *v = open("CREATE_NOTE");
    word("Audio");
    record(v->recordComponent(), 60, 60);
    v->recordComponent()->endRecording(RecordingView::DISCARD);
    settleAll();
    EXPECT_FALSE(v->isRecorderShown());
    EXPECT_TRUE(voiceRows().isEmpty());
    EXPECT_TRUE(wavFiles().isEmpty());
    EXPECT_TRUE(v->newNoteFiles().isEmpty());
}

// A clip that would take the note past the cap is refused whole; a short
// one that fits is then taken.
TEST_F(NoteViewRecorderTest, RefusedClipThenAShortOneThatFits)
{
    const qint64 stored = kCap - 44 - kRate * 2; // room for one second
    NoteView *v = openWithMedia(stored);
    ASSERT_TRUE(v);
    word("Audio");
    RecordingView *r = v->recordComponent();
    ASSERT_TRUE(r);
    // Two seconds of floats, which would be 176444 bytes as a file, against the 88244 that are
    // left.
    const QByteArray twoSeconds(2 * kRate * int(sizeof(float)), '\0');
    // The finished clip is handed over directly, so the check made when a clip is stored is
    // reached without the recording being stopped at the cap first.
    r->dispatchEvent(SoundClipEvent(SoundClipEvent::RECORDING_END, twoSeconds));
    settleAll();
    EXPECT_TRUE(toasts().contains("Oops... Sorry the max note size of 100 MB is exceeded..."));
    EXPECT_EQ(v->totalNoteSize(), double(stored));
    EXPECT_TRUE(voiceRows().isEmpty());
    EXPECT_TRUE(wavFiles().isEmpty());
    EXPECT_TRUE(v->newNoteFiles().isEmpty());

    record(r, 0.5, 0);
    r->endRecording(RecordingView::DONE);
    settleAll();
    const QList<QVariantMap> rows = voiceRows(1);
    ASSERT_EQ(rows.size(), 1) << toasts().join(" | ").toStdString();
    // Half a second is 22050 samples of two bytes, which happens to equal kRate in bytes.
    EXPECT_EQ(rows.first()["ItemSize"].toLongLong(), 44 + kRate);
    EXPECT_EQ(v->totalNoteSize(), double(stored + 44 + kRate));
}

// Recording on past the room the note has left stops at the edge; Done keeps
// what was recorded, and the note ends exactly at the cap.
TEST_F(NoteViewRecorderTest, RecordingStopsAtTheCapAndDoneKeepsIt)
{
    const qint64 stored = kCap - 44 - kRate * 2; // room for one second
    NoteView *v = openWithMedia(stored);
    ASSERT_TRUE(v);
    word("Audio");
    RecordingView *r = v->recordComponent();
    record(r, 3, 3);
    EXPECT_FALSE(r->isRecording());
    EXPECT_EQ(toasts().count("Oops... Sorry the max note size of 100 MB is exceeded..."), 1);
    // Of the three seconds pushed only the first is kept: 44100 floats.
    EXPECT_EQ(r->soundClip().size(), kRate * qsizetype(sizeof(float)));
    EXPECT_TRUE(v->isRecorderShown()) << "kept open for Done";

    r->endRecording(RecordingView::DONE);
    settleAll();
    const QList<QVariantMap> rows = voiceRows(1);
    ASSERT_EQ(rows.size(), 1) << toasts().join(" | ").toStdString();
    EXPECT_EQ(rows.first()["ItemSize"].toLongLong(), 44 + 2 * kRate);
    EXPECT_EQ(wavFiles().size(), 1);
    EXPECT_EQ(v->totalNoteSize(), double(kCap));
    // Still one: the clip fits exactly, so Done does not report the cap again.
    EXPECT_EQ(toasts().count("Oops... Sorry the max note size of 100 MB is exceeded..."), 1);
}

TEST_F(NoteViewRecorderTest, WriteFailureToastsAndKeepsTheNameForDiscard)
{
    NoteView *v = open("CREATE_NOTE");
    word("Audio");
    // A folder where the media folder should be a directory: a file.
    const QString folder = StorageLocations::mediaFolder();
    QDir(folder).removeRecursively();
    QDir().mkpath(QFileInfo(folder).absolutePath());
    {
        // The inner block closes the file before the recorder tries to write.
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    RecordingView *r = v->recordComponent();
    record(r, 0.1, 0);
    r->endRecording(RecordingView::DONE);
    settleAll();
    QString error;
    for (const QString &t : toasts())
        if (t.startsWith("Audio Error "))
            error = t;
    // The size in the message is that of the samples without a header: 4410 * 2 = 8820.
    EXPECT_TRUE(
        error.endsWith(QStringLiteral(">> totalNoteSize : %1").arg(qint64(0.1 * kRate) * 2)))
        << error.toStdString();
    EXPECT_EQ(v->newNoteFiles().names().size(), 1);
    EXPECT_TRUE(voiceRows().isEmpty());
    // The blocking file is removed, so that the path is free to be a folder again.
    QFile::remove(folder);
}

TEST_F(NoteViewRecorderTest, LeavingWhileRecordingDropsTheClip)
{
    NoteView *v = open("CREATE_NOTE");
    word("Audio");
    record(v->recordComponent(), 1, 1);
    ASSERT_FALSE(micGone);
    // An untouched new note is left at once, recorder or not.
    v->onCancelPress();
    settleAll();
    // The stage is still alive here, so it is leaving the note that releases the microphone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return micGone; }, kWaitMs));
    EXPECT_TRUE(voiceRows().isEmpty());
    EXPECT_TRUE(wavFiles().isEmpty());
}

} // namespace
