#include "speech/SpeechRecognizer.h"

#include "support/SpeechClips.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryFile>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

constexpr int WAIT_MS = 30000;

const QStringList PHRASES = {
    QStringLiteral("show me the map of paris"),
    QStringLiteral("call john"),
    QStringLiteral("yes"),
    QStringLiteral("no"),
    QStringLiteral("remind me to buy milk tomorrow"),
    QStringLiteral("what is the weather today"),
};

// What the recogniser told, in order: "ready", "speech", the words, or
// "failed".
class Notices
{
public:
    explicit Notices(SpeechRecognizer &recognizer)
    {
        QObject::connect(&recognizer, &SpeechRecognizer::ready, &m_context,
            [this] { log << QStringLiteral("ready"); });
        QObject::connect(&recognizer, &SpeechRecognizer::speechStarted, &m_context,
            [this] { log << QStringLiteral("speech"); });
        QObject::connect(
            &recognizer, &SpeechRecognizer::recognized, &m_context, [this](const QString &words) {
                log << words;
                phrases << words;
            });
        QObject::connect(
            &recognizer, &SpeechRecognizer::failed, &m_context, [this](const QString &reason) {
                log << QStringLiteral("failed");
                reasons << reason;
            });
    }

    int count(const QString &notice) const { return int(log.count(notice)); }

    QStringList log;
    QStringList phrases;
    QStringList reasons;

private:
    QObject m_context;
};

class SpeechRecognizerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_grammar = std::make_unique<SpeechGrammarFolder>(PHRASES); }
    static void TearDownTestSuite() { s_grammar.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_grammar->isValid());
        recognizer.setModel(s_grammar->model());
        recognizer.setCaptureRate(22050);
        recognizer.setMicrophoneFactory([this] {
            auto microphone = std::make_unique<FeederMicrophone>(microphoneAvailable);
            feeder = microphone.get();
            return microphone;
        });
    }

    // Starts and waits until the recogniser is ready.
    void startListening()
    {
        const int before = notices.count(QStringLiteral("ready"));
        recognizer.start();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return notices.count(QStringLiteral("ready")) > before
                    || !notices.reasons.isEmpty();
            },
            WAIT_MS));
        ASSERT_TRUE(notices.reasons.isEmpty()) << notices.reasons.join(u'|').toStdString();
        ASSERT_TRUE(recognizer.isListening());
    }

    static SpeechClip phrase(const QString &text, int rate = 22050)
    {
        return SpeechClips::speak(text, rate).padded(0.5, 1.2);
    }

    // Waits until `n` phrases came, or the time is up.
    bool waitForPhrases(int n)
    {
        return QTest::qWaitFor([&] { return notices.phrases.size() >= n; }, WAIT_MS);
    }

    // Lets the worker finish what it was given: a phrase still to come would
    // arrive within this.
    void settle() { QTest::qWait(2000); }

    static inline std::unique_ptr<SpeechGrammarFolder> s_grammar;
    bool microphoneAvailable = true;
    FeederMicrophone *feeder = nullptr;
    SpeechRecognizer recognizer;
    Notices notices { recognizer };
};

// Each grammar phrase, spoken by the synthesiser at its own rate and at the
// decoder's, comes back word for word, one phrase per stretch of speech and
// the notices in their order.
TEST_F(SpeechRecognizerTest, GrammarPhrasesComeBackWordForWordAtBothRates)
{
    for (const int rate : { 22050, 16000 }) {
        SCOPED_TRACE(rate);
        notices.log.clear();
        notices.phrases.clear();
        recognizer.setCaptureRate(rate);
        ASSERT_NO_FATAL_FAILURE(startListening());
        QStringList expected { QStringLiteral("ready") };
        for (const QString &text : PHRASES) {
            phrase(text, rate).feed(*feeder);
            ASSERT_TRUE(waitForPhrases(int(expected.count(QStringLiteral("ready")))))
                << text.toStdString() << " " << notices.log.join(u',').toStdString();
            expected << QStringLiteral("speech") << text << QStringLiteral("ready");
        }
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return notices.log.size() >= expected.size(); }, WAIT_MS));
        EXPECT_EQ(notices.log, expected);
    }
}

// Two phrases with a pause between them in one delivery are two phrases.
TEST_F(SpeechRecognizerTest, APauseBetweenPhrasesCutsThem)
{
    ASSERT_NO_FATAL_FAILURE(startListening());
    phrase(QStringLiteral("call john"))
        .followedBy(phrase(QStringLiteral("yes")))
        .followedBy(SpeechClips::silence(22050, 1.0))
        .feed(*feeder);
    ASSERT_TRUE(waitForPhrases(2)) << notices.log.join(u',').toStdString();
    EXPECT_EQ(notices.phrases, QStringList({ QStringLiteral("call john"), QStringLiteral("yes") }));
}

TEST_F(SpeechRecognizerTest, SilenceGivesNoPhrase)
{
    ASSERT_NO_FATAL_FAILURE(startListening());
    SpeechClips::silence(22050, 4.0).feed(*feeder);
    settle();
    EXPECT_EQ(notices.log, QStringList { QStringLiteral("ready") });
}

// A phrase cut off by a pause, a stop or deafness never arrives, even when
// all of it was already handed to the decoder; listening again hears the
// next phrase alone.
TEST_F(SpeechRecognizerTest, PauseStopAndDeafnessDropThePhraseInProgress)
{
    const struct
    {
        const char *name;
        std::function<void(SpeechRecognizer &)> cut;
        std::function<void(SpeechRecognizer &)> resume;
        bool listening; // after the cut
        bool microphoneOpen;
    } cases[] = {
        { "pause", [](SpeechRecognizer &r) { r.pause(); }, [](SpeechRecognizer &r) { r.start(); },
            false, true },
        { "stop", [](SpeechRecognizer &r) { r.stop(); }, [](SpeechRecognizer &r) { r.start(); },
            false, false },
        { "deaf", [](SpeechRecognizer &r) { r.setDeaf(true); },
            [](SpeechRecognizer &r) { r.setDeaf(false); }, true, true },
    };
    const SpeechClip cutOff = phrase(PHRASES[4]);
    const size_t head = cutOff.samples.size() * 6 / 10;
    const SpeechClip begun { cutOff.rate,
        { cutOff.samples.begin(), cutOff.samples.begin() + head } };
    const SpeechClip rest { cutOff.rate, { cutOff.samples.begin() + head, cutOff.samples.end() } };
    const SpeechClip next = phrase(QStringLiteral("call john"));
    for (const auto &c : cases) {
        // Cut while the whole phrase waits for the decoder, or once its
        // speech has begun and the rest is still to come.
        for (const bool whole : { true, false }) {
            SCOPED_TRACE(
                std::string(c.name) + (whole ? ", whole phrase queued" : ", speech begun"));
            ASSERT_NO_FATAL_FAILURE(startListening());
            notices.log.clear();
            notices.phrases.clear();
            if (whole) {
                cutOff.feed(*feeder);
            } else {
                begun.feed(*feeder);
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return notices.count(QStringLiteral("speech")) > 0; }, WAIT_MS));
            }
            c.cut(recognizer);
            EXPECT_EQ(recognizer.isListening(), c.listening);
            // Heard while not listening, or deaf: thrown away.
            if (c.microphoneOpen && !whole)
                rest.feed(*feeder);
            settle();
            EXPECT_TRUE(notices.phrases.isEmpty()) << notices.phrases.join(u'|').toStdString();

            c.resume(recognizer);
            EXPECT_FALSE(recognizer.isDeaf());
            if (!c.listening) {
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return notices.count(QStringLiteral("ready")) > 0; }, WAIT_MS));
            }
            next.feed(*feeder);
            ASSERT_TRUE(waitForPhrases(1)) << notices.log.join(u',').toStdString();
            EXPECT_EQ(notices.phrases, QStringList { QStringLiteral("call john") });
        }
    }
}

TEST_F(SpeechRecognizerTest, FailsWithoutMicrophoneOrModel)
{
    const SpeechGrammarFolder unknownWord({ QStringLiteral("call qzxv") });
    const struct
    {
        const char *name;
        bool microphone;
        SpeechModel model;
    } cases[] = {
        { "no input device", false, s_grammar->model() },
        { "model folder missing", true,
            SpeechModel::fromFolder(QStringLiteral("/nonexistent/model")) },
        { "a grammar word the dictionary lacks", true, unknownWord.model() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        notices.log.clear();
        notices.reasons.clear();
        microphoneAvailable = c.microphone;
        recognizer.setModel(c.model);
        recognizer.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.reasons.isEmpty(); }, WAIT_MS));
        EXPECT_EQ(notices.log, QStringList { QStringLiteral("failed") });
        EXPECT_FALSE(recognizer.isListening());
        EXPECT_FALSE(notices.reasons.first().isEmpty());
    }
    // A factory without a microphone to give.
    notices.reasons.clear();
    recognizer.setModel(s_grammar->model());
    recognizer.setMicrophoneFactory([] { return std::unique_ptr<Microphone>(); });
    recognizer.start();
    EXPECT_EQ(notices.reasons.size(), 1);
    EXPECT_FALSE(recognizer.isListening());
}

// Unless a model is set, the setting names it, read at each start: a
// change after the recogniser was made applies.
TEST_F(SpeechRecognizerTest, TheSettingChoosesTheModelAtStart)
{
    SpeechRecognizer fromSetting;
    Notices heard(fromSetting);
    fromSetting.setCaptureRate(22050);
    fromSetting.setMicrophoneFactory([this] {
        auto microphone = std::make_unique<FeederMicrophone>();
        feeder = microphone.get();
        return microphone;
    });
    QSettings().setValue(QString::fromLatin1(SpeechModel::SETTING), s_grammar->path());
    fromSetting.start();
    QSettings().remove(QString::fromLatin1(SpeechModel::SETTING));
    EXPECT_EQ(fromSetting.model().grammar, s_grammar->model().grammar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.count(QStringLiteral("ready")) > 0; }, WAIT_MS))
        << heard.log.join(u',').toStdString();
    phrase(QStringLiteral("call john")).feed(*feeder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.phrases.isEmpty(); }, WAIT_MS));
    EXPECT_EQ(heard.phrases, QStringList { QStringLiteral("call john") });
}

// Everything the decoder would print on the standard error goes to a file
// for the test's duration.
class StderrCapture
{
public:
    StderrCapture()
    {
        fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        m_file.open();
        dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }

    QByteArray restore()
    {
        if (m_saved >= 0) {
            fflush(stderr);
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
            m_saved = -1;
        }
        QFile read(m_file.fileName());
        read.open(QIODevice::ReadOnly);
        return read.readAll();
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

// The general model takes whatever is said; synthetic speech comes back
// garbled through it, so only that some words come is asserted. Loading
// and decoding with it prints nothing of the configuration or of what was
// heard.
TEST_F(SpeechRecognizerTest, GeneralModelHearsSomeWordsAndLogsNothing)
{
    recognizer.setModel(SpeechModel::fromFolder(QString::fromLatin1(SpeechModel::DEFAULT_FOLDER)));
    StderrCapture capture;
    ASSERT_NO_FATAL_FAILURE(startListening());
    phrase(PHRASES[0]).feed(*feeder);
    const bool heard = waitForPhrases(1);
    const QByteArray printed = capture.restore();
    ASSERT_TRUE(heard) << notices.log.join(u',').toStdString();
    EXPECT_FALSE(notices.phrases.first().isEmpty());
    EXPECT_FALSE(printed.contains("INFO")) << printed.left(400).toStdString();
    EXPECT_FALSE(printed.contains(notices.phrases.first().toUtf8()));
}

} // namespace
