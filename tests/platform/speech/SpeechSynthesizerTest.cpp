#include "speech/SpeechSynthesizer.h"

#include "speech/SpeechSink.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// What a test sink saw, kept apart from the sink so it outlives it.
struct SinkLog
{
    QStringList events; // "begin", "end", "gone", and the synthesiser's "started:…", "finished:…"
    std::vector<RecordingSink::Utterance> utterances;
    bool holdPlayed = false; // as a device still playing
    std::vector<std::function<void()>> held;
};

class LoggingSink : public RecordingSink
{
public:
    explicit LoggingSink(std::shared_ptr<SinkLog> log)
        : m_log(std::move(log))
    {
        onEnded = [this](const Utterance &u) { m_log->utterances.push_back(u); };
    }
    ~LoggingSink() override { m_log->events << QStringLiteral("gone"); }

    void begin(int rate) override
    {
        m_log->events << QStringLiteral("begin");
        RecordingSink::begin(rate);
    }
    void end(std::function<void()> played) override
    {
        m_log->events << QStringLiteral("end");
        if (m_log->holdPlayed) {
            RecordingSink::end(nullptr);
            m_log->held.push_back(std::move(played));
        } else {
            RecordingSink::end(std::move(played));
        }
    }

private:
    std::shared_ptr<SinkLog> m_log;
};

struct Speaker
{
    std::shared_ptr<SinkLog> log = std::make_shared<SinkLog>();
    std::unique_ptr<SpeechSynthesizer> synth = std::make_unique<SpeechSynthesizer>();
    QObject receiver; // outlives synth in the destruction cases
    QStringList finished;

    Speaker()
    {
        synth->setSinkFactory([log = log] { return std::make_unique<LoggingSink>(log); });
        QObject::connect(synth.get(), &SpeechSynthesizer::started, &receiver,
            [this](const QString &t) { log->events << QStringLiteral("started:") + t; });
        QObject::connect(
            synth.get(), &SpeechSynthesizer::finished, &receiver, [this](const QString &t) {
                log->events << QStringLiteral("finished:") + t;
                finished << t;
            });
    }

    bool waitFinished(qsizetype count)
    {
        return QTest::qWaitFor([&] { return finished.size() >= count; }, 10000);
    }
};

int peak(const std::vector<qint16> &samples)
{
    int p = 0;
    for (qint16 s : samples)
        p = std::max(p, std::abs(int(s)));
    return p;
}

} // namespace

TEST(SpeechSynthesizerTest, TextsAreHeardOneAfterAnotherInOrder)
{
    ASSERT_TRUE(SpeechSynthesizer::isAvailable());
    Speaker s;
    s.synth->say(QStringLiteral("yes"));
    s.synth->say(QStringLiteral("show me the map of paris"));
    EXPECT_TRUE(s.synth->isSpeaking());
    ASSERT_TRUE(s.waitFinished(2));
    EXPECT_FALSE(s.synth->isSpeaking());

    EXPECT_EQ(s.log->events,
        QStringList(
            { "started:yes", "begin", "end", "finished:yes", "started:show me the map of paris",
                "begin", "end", "finished:show me the map of paris" }));
    ASSERT_EQ(s.log->utterances.size(), 2u);
    for (const auto &u : s.log->utterances) {
        EXPECT_EQ(u.sampleRate, 22050);
        EXPECT_GT(peak(u.samples), 3000);
        EXPECT_GT(u.firstSampleNs, 0);
    }
    // Each utterance holds its own text, whole.
    EXPECT_GT(s.log->utterances[1].samples.size(), 2 * s.log->utterances[0].samples.size());
    EXPECT_GT(s.log->utterances[1].firstSampleNs, s.log->utterances[0].firstSampleNs);
}

// The next text waits until the sink has played the one before, and a text
// is finished only then.
TEST(SpeechSynthesizerTest, FinishedWaitsForTheSinkToHavePlayed)
{
    Speaker s;
    s.log->holdPlayed = true;
    s.synth->say(QStringLiteral("one"));
    s.synth->say(QStringLiteral("two"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.log->held.empty(); }, 10000));
    QTest::qWait(50);
    EXPECT_TRUE(s.finished.isEmpty());
    EXPECT_EQ(s.log->events.count(QStringLiteral("begin")), 1);

    std::exchange(s.log->held, {}).front()();
    EXPECT_EQ(s.finished, QStringList({ "one" }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.log->held.empty(); }, 10000));
    s.log->held.front()();
    EXPECT_EQ(s.finished, QStringList({ "one", "two" }));
    EXPECT_EQ(s.log->utterances.size(), 2u);
}

// A sink swapped in while a text is being heard takes over from the next
// text; the one in use keeps its utterance whole and still ends it.
TEST(SpeechSynthesizerTest, ANewSinkTakesOverFromTheNextText)
{
    Speaker s;
    s.log->holdPlayed = true;
    s.synth->say(QStringLiteral("one"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return s.log->events.contains(QStringLiteral("begin")); }, 10000));
    auto second = std::make_shared<SinkLog>();
    s.synth->setSinkFactory([second] { return std::make_unique<LoggingSink>(second); });
    s.synth->say(QStringLiteral("two"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.log->held.empty(); }, 10000));
    s.log->held.front()();
    ASSERT_TRUE(s.waitFinished(2));

    EXPECT_EQ(s.finished, QStringList({ "one", "two" }));
    ASSERT_EQ(s.log->utterances.size(), 1u);
    EXPECT_GT(peak(s.log->utterances[0].samples), 3000);
    EXPECT_TRUE(s.log->events.contains(QStringLiteral("gone")));
    ASSERT_EQ(second->utterances.size(), 1u);
    EXPECT_GT(peak(second->utterances[0].samples), 3000);
}

// Nothing to say: finished in its turn, through the event loop, and the sink
// gets nothing (not even a begin).
TEST(SpeechSynthesizerTest, TextsWithNothingToSayFinishInTheirTurnWithoutSamples)
{
    Speaker s;
    const QStringList texts { "", "  \n\t", "...", "hello", "", "\x01" };
    for (const QString &t : texts)
        s.synth->say(t);
    EXPECT_TRUE(s.finished.isEmpty()); // never inside say()
    ASSERT_TRUE(s.waitFinished(texts.size()));
    EXPECT_EQ(s.finished, texts);
    ASSERT_EQ(s.log->utterances.size(), 1u);
    EXPECT_EQ(s.log->events.count(QStringLiteral("begin")), 1);
    EXPECT_GT(peak(s.log->utterances[0].samples), 3000);
}

// Gone mid-render, or while the sink still plays: nothing calls back, the
// sink goes with it, and the engine serves the next synthesiser whole.
TEST(SpeechSynthesizerTest, DestroyedWhileSpeakingCallsNothingBack)
{
    const QString longText = QStringLiteral(
        "The quick brown fox jumps over the lazy dog. Would you like me to read again? ")
                                 .repeated(20);
    const struct
    {
        const char *name;
        bool holdPlayed;
        int waitForEvents; // sink events seen before the synthesiser goes
    } cases[] = {
        { "right after say", false, 0 },
        { "after the first samples", false, 1 },
        { "while the sink plays", true, 2 },
    };
    for (const auto &c : cases) {
        Speaker s;
        s.log->holdPlayed = c.holdPlayed;
        s.synth->say(longText);
        s.synth->say(QStringLiteral("after"));
        if (c.waitForEvents > 0) {
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return s.log->events.size() >= 1 + c.waitForEvents; }, 10000))
                << c.name;
        }
        s.synth.reset();
        const QStringList atDestruction = s.log->events;
        for (auto &played : s.log->held)
            played(); // a stale `played` finds no one
        QTest::qWait(100);
        EXPECT_EQ(s.log->events, atDestruction) << c.name;
        EXPECT_TRUE(s.finished.isEmpty()) << c.name;
        EXPECT_TRUE(atDestruction.size() == 1 || atDestruction.endsWith(QStringLiteral("gone")))
            << c.name;
    }

    Speaker after;
    after.synth->say(QStringLiteral("hello"));
    ASSERT_TRUE(after.waitFinished(1));
    ASSERT_EQ(after.log->utterances.size(), 1u);
    EXPECT_GT(peak(after.log->utterances[0].samples), 3000);
}

// Where the machine has no output device (as under test), the desktop sink
// drops the samples and ends as soon as the loop turns.
TEST(SpeechSinkTest, DesktopSinkWithoutOutputEndsAtOnce)
{
    if (!QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "an output device is present";
    const std::vector<qint16> samples(22050, 1000);
    int played = 0;
    {
        auto sink = SpeechSink::desktop();
        sink->begin(22050);
        sink->write(samples);
        sink->end([&] { ++played; });
        EXPECT_EQ(played, 0);
        QTest::qWait(10);
        EXPECT_EQ(played, 1);

        sink->begin(22050);
        sink->write(samples);
        sink->end([&] { ++played; });
    }
    QTest::qWait(10);
    EXPECT_EQ(played, 1); // not after the sink is gone
}
