// A person records a voice clip into a new note and attaches a song and a
// video from disk; after a restart each plays in the desktop's player from
// the note, the clip is deleted and the song given a comment, and after the
// next restart the note is as saved: the clip's file gone, the others kept.

#include "JourneyRun.h"
#include "NoteJourneySteps.h"
#include "audio/DefaultMicrophone.h"
#include "audio/WavWriter.h"
#include "com/components/RecordingView.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/views/NoteView.h"
#include "native/DesktopNativeBridge.h"
#include "support/SpeechClips.h"
#include "ui/Stage.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTest>
#include <QUrl>
#include <QtEndian>
#include <cmath>
#include <vector>

namespace {

const QString kTitle = QStringLiteral("Band rehearsal");
const QString kSong = QStringLiteral("warm-up.wav");
const QString kVideo = QStringLiteral("last-gig.mp4");
const QString kComment = QStringLiteral("Scales before the set");
// The clip a person hums into the microphone: 1.5 s of a 440 Hz tone.
constexpr int kClipSamples = RecordingView::SAMPLE_RATE * 3 / 2;

// What the desktop was asked to open, as its file manager would be.
class Opened : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls << url; }
};

class Media : public NoteSteps
{
protected:
    void SetUp() override
    {
        DefaultMicrophone::setFactory([this]() -> std::unique_ptr<Microphone> {
            return std::make_unique<SlotFeeder>(&m_mic);
        });
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "open");
    }

    void TearDown() override
    {
        // No step shows a failure, whatever it asserted.
        for (const QString &t : toasts())
            EXPECT_FALSE(t.contains(QStringLiteral("Err"), Qt::CaseInsensitive)) << t.toStdString();
        NoteSteps::TearDown();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        DefaultMicrophone::setFactory({});
    }

    static std::vector<float> tone(int samples)
    {
        std::vector<float> out(static_cast<size_t>(samples), 0.0f);
        for (int i = 0; i < samples; ++i)
            out[size_t(i)]
                = 0.5f * float(std::sin(2 * M_PI * 440.0 * i / RecordingView::SAMPLE_RATE));
        return out;
    }

    QString makeSong() const
    {
        const QString path = QDir(home()).filePath(QStringLiteral("Music/") + kSong);
        QDir().mkpath(QFileInfo(path).path());
        WavWriter writer;
        EXPECT_TRUE(writer.writeFile(
            path, tone(RecordingView::SAMPLE_RATE), RecordingView::SAMPLE_RATE, 1));
        return path;
    }

    QString makeVideo() const
    {
        const QString path = QDir(home()).filePath(QStringLiteral("Videos/") + kVideo);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // An MP4's first box; the app only stores and hands the file on.
        file.write(
            QByteArray::fromHex("0000001866747970697336d000000000") + QByteArray(4096, '\0'));
        return path;
    }

    static QList<QVariantMap> mainRows(const QString &sql, const QVariantList &params = {})
    {
        return readRows(DatabaseConnectionManager::mainDatabasePath(), sql, params);
    }

    // The recorded clip's name as the note shows it.
    QString shownClip() const
    {
        for (const QString &text : visibleTexts())
            if (text.startsWith(QLatin1String("AUDIO_2025-06-10_")))
                return text;
        return {};
    }

    // The note's live sound and video items.
    static QList<QVariantMap> mediaItems()
    {
        return mainRows(
            QStringLiteral(
                "SELECT a.AttachmentType, a.OriginalFileName, a.FileName, a.isDeleted "
                "FROM NoteAttachment a JOIN Notes n ON n.UNoteID = a.UNoteID WHERE n.NoteTitle = ? "
                "AND a.AttachmentType IN ('VOICE', 'VIDEO') AND a.isDeleted = 0"),
            { kTitle });
    }

    static QMap<QString, QString> filesByTitle(const QList<QVariantMap> &items)
    {
        QMap<QString, QString> files;
        for (const QVariantMap &row : items)
            files.insert(row.value(QStringLiteral("OriginalFileName")).toString(),
                row.value(QStringLiteral("FileName")).toString());
        return files;
    }

    QString mediaFile(const QString &name) const
    {
        return QDir(bridge().mediaFolder()).filePath(name);
    }

    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }

    NoteView *note() const { return screen<NoteView>(); }

    Opened m_opened;
    SlotFeeder *m_mic = nullptr;
};

TEST_F(Media, RecordsAndAttaches)
{
    startAt();
    newNote();
    typeInto(waitForText(QStringLiteral("Note title")), kTitle);

    // The recorder opens under the tool bar; the red button starts it.
    tapNamed(QStringLiteral("btnAudio"));
    QWidget *recorder = named(QStringLiteral("recordComponent"));
    ASSERT_NE(recorder, nullptr) << "no recorder came up";
    ASSERT_TRUE(sees(QStringLiteral("Tap the red button to start recording")));
    tap(recorder->findChild<RecordCircle *>());
    ASSERT_TRUE(waitUntil([this] { return m_mic != nullptr; })) << "the microphone was not opened";
    const std::vector<float> clip = tone(kClipSamples);
    m_mic->push(clip);
    ASSERT_TRUE(waitToSee(QStringLiteral("00:00:01"), 5000)) << "the recorder's time did not run";
    shot(QStringLiteral("01-recording"));
    QAbstractButton *done = nullptr;
    for (auto *button : recorder->findChildren<QAbstractButton *>())
        if (button->text() == QLatin1String("Done"))
            done = button;
    ASSERT_NE(done, nullptr);
    tap(done);
    ASSERT_TRUE(waitUntil([&] { return !recorder->isVisible(); })) << "the recorder stayed open";
    // The clip comes into the note named after the time it was made.
    QString clipName;
    ASSERT_TRUE(waitUntil([&] {
        clipName = shownClip();
        return !clipName.isEmpty();
    })) << "the recorded clip did not come into the note";
    EXPECT_TRUE(clipName.endsWith(QLatin1String(".wav"))) << clipName.toStdString();

    // A song and a video from disk.
    willChooseFile(makeSong());
    tapNamed(QStringLiteral("btnAttach"));
    tapText(QStringLiteral("Attach Audio"));
    ASSERT_TRUE(waitToSee(kSong)) << "the song did not come into the note";
    willChooseFile(makeVideo());
    tapNamed(QStringLiteral("btnAttach"));
    tapText(QStringLiteral("Attach Video"));
    ASSERT_TRUE(waitToSee(kVideo)) << "the video did not come into the note";
    shot(QStringLiteral("02-three-items"));

    tapNamed(QStringLiteral("Done"));
    ASSERT_TRUE(waitToSee(QStringLiteral("Note Saved...")));
    pressBack();
    enterScreen(QStringLiteral("Homescreen"));
    ASSERT_TRUE(waitToSee(kTitle));
    shot(QStringLiteral("03-home"));
    quitApp();

    // Stored: the recording as a 16-bit mono WAV of every sample hummed, the
    // song and the video as they were picked.
    const auto items = mediaItems();
    ASSERT_EQ(items.size(), 3);
    const QMap<QString, QString> byTitle = filesByTitle(items);
    const QString recorded = byTitle.value(clipName);
    ASSERT_FALSE(recorded.isEmpty()) << "no stored row for " << clipName.toStdString();
    QFile wav(mediaFile(recorded));
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly)) << wav.fileName().toStdString();
    const QByteArray header = wav.read(WavWriter::HEADER_SIZE);
    ASSERT_EQ(header.size(), WavWriter::HEADER_SIZE);
    EXPECT_EQ(header.mid(0, 4), "RIFF");
    EXPECT_EQ(header.mid(8, 4), "WAVE");
    EXPECT_EQ(qFromLittleEndian<quint16>(header.constData() + 22), 1) << "channels";
    EXPECT_EQ(
        qFromLittleEndian<quint32>(header.constData() + 24), quint32(RecordingView::SAMPLE_RATE));
    EXPECT_EQ(qFromLittleEndian<quint16>(header.constData() + 34), 16) << "bits per sample";
    EXPECT_EQ(qFromLittleEndian<quint32>(header.constData() + 40), quint32(2 * kClipSamples));
    EXPECT_EQ(wav.size(), WavWriter::HEADER_SIZE + 2 * kClipSamples);
    EXPECT_EQ(fileBytes(mediaFile(byTitle.value(kSong))),
        fileBytes(QDir(home()).filePath(QStringLiteral("Music/") + kSong)));
    EXPECT_EQ(fileBytes(mediaFile(byTitle.value(kVideo))),
        fileBytes(QDir(home()).filePath(QStringLiteral("Videos/") + kVideo)));
}

TEST_F(Media, PlaysEachAndDeletesTheClip)
{
    startAt();
    tapText(kTitle);
    enterScreen(QStringLiteral("CreateNoteView"));
    QString clipName;
    ASSERT_TRUE(waitUntil([&] {
        clipName = shownClip();
        return !clipName.isEmpty();
    }));
    const QMap<QString, QString> byTitle = filesByTitle(mediaItems());
    // A tap on each plays it in the desktop's player.
    for (const QString &title : { clipName, kSong, kVideo }) {
        const qsizetype before = m_opened.urls.size();
        tapText(title);
        ASSERT_TRUE(waitUntil([&] { return m_opened.urls.size() > before; }))
            << title.toStdString() << " was not played";
        EXPECT_EQ(m_opened.urls.last(), QUrl::fromLocalFile(mediaFile(byTitle.value(title))))
            << title.toStdString();
    }

    // While the note is edited, a tap offers what can be done with an item.
    tapNamed(QStringLiteral("Edit"));
    ASSERT_TRUE(waitUntil([&] { return note()->currentState() == NoteView::EDIT_STATE; }));
    tapText(clipName);
    ASSERT_TRUE(
        waitUntil([&] { return model().topPopupName() == QLatin1String("ItemOptionPopup"); }));
    EXPECT_TRUE(sees(QStringLiteral("Play")));
    shot(QStringLiteral("04-clip-options"));
    tapText(QStringLiteral("Delete"));
    ASSERT_TRUE(
        waitUntil([&] { return toasts().contains(QStringLiteral("Audio has been deleted...")); }));
    ASSERT_TRUE(waitUntil([&] { return shownClip().isEmpty(); })) << "the deleted clip still shows";

    tapText(kSong);
    ASSERT_TRUE(
        waitUntil([&] { return model().topPopupName() == QLatin1String("ItemOptionPopup"); }));
    // A picked file's name stands as its comment until one is written.
    tapText(QStringLiteral("Edit Comment"));
    QWidget *input = named(QStringLiteral("txtInput"));
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(sees(kSong));
    tap(input);
    QTest::keyClick(stage().windowHandle(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(input, kComment);
    shot(QStringLiteral("05-comment"));
    tapNamed(QStringLiteral("Save"));
    ASSERT_TRUE(waitToSee(kComment)) << "the song's row does not show its comment";
    EXPECT_FALSE(sees(kSong));

    tapNamed(QStringLiteral("Done"));
    ASSERT_TRUE(waitToSee(QStringLiteral("Note Saved...")));
    ASSERT_TRUE(waitUntil([&] { return note()->currentState() == NoteView::VIEW_STATE; }));
    shot(QStringLiteral("06-saved"));
    pressBack();
    enterScreen(QStringLiteral("Homescreen"));
    quitApp();

    // The clip is no item of the note any more and its file is gone with the
    // save (a clip never synced leaves no row); the song and the video stay,
    // the song with its comment.
    EXPECT_TRUE(mainRows(
        QStringLiteral("SELECT 1 FROM NoteAttachment WHERE FileName = ? AND isDeleted = 0"),
        { byTitle.value(clipName) })
                    .isEmpty());
    EXPECT_FALSE(QFile::exists(mediaFile(byTitle.value(clipName))));
    const auto left = mediaItems();
    EXPECT_EQ(left.size(), 2);
    for (const QString &title : { kSong, kVideo })
        EXPECT_TRUE(QFile::exists(mediaFile(byTitle.value(title)))) << title.toStdString();
    const auto song
        = mainRows(QStringLiteral("SELECT AttachmentTitle FROM NoteAttachment WHERE FileName = ?"),
            { byTitle.value(kSong) });
    ASSERT_EQ(song.size(), 1);
    EXPECT_EQ(song.first().value(QStringLiteral("AttachmentTitle")).toString(), kComment);
}

// After a restart the note is as it was saved, and the commented song still
// plays.
TEST_F(Media, ComesBackAsSaved)
{
    startAt();
    tapText(kTitle);
    enterScreen(QStringLiteral("CreateNoteView"));
    ASSERT_TRUE(waitToSee(kComment));
    EXPECT_TRUE(sees(kVideo));
    EXPECT_TRUE(shownClip().isEmpty()) << "the deleted clip came back";
    const QString song = filesByTitle(mediaItems()).value(kSong);
    tapText(kComment);
    ASSERT_TRUE(waitUntil([&] { return !m_opened.urls.isEmpty(); })) << "the song was not played";
    EXPECT_EQ(m_opened.urls.last(), QUrl::fromLocalFile(mediaFile(song)));
    shot(QStringLiteral("07-after-a-restart"));
    pressBack();
    enterScreen(QStringLiteral("Homescreen"));
}

} // namespace

TEST(Journey, Media)
{
    JourneyRun run;
    for (const char *step : { "Media.RecordsAndAttaches", "Media.PlaysEachAndDeletesTheClip",
             "Media.ComesBackAsSaved" })
        ASSERT_TRUE(run.run(QLatin1String(step))) << step;
}

#include "MediaJourney.moc"
