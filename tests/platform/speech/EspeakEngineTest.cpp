#include "speech/EspeakEngine.h"

#include <QString>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<qint16> spoken(const QString &text)
{
    std::vector<qint16> out;
    EXPECT_TRUE(EspeakEngine::render(text, [&](std::span<const qint16> block) {
        out.insert(out.end(), block.begin(), block.end());
        return true;
    })) << text.toStdString();
    return out;
}

int peak(const std::vector<qint16> &samples)
{
    int p = 0;
    for (qint16 s : samples)
        p = std::max(p, std::abs(int(s)));
    return p;
}

double seconds(const std::vector<qint16> &samples)
{
    return double(samples.size()) / EspeakEngine::sampleRate();
}

// The engine's output wavers by a few samples from one text to the next, so
// two renders of a text match in length and loudness, not sample by sample.
void expectAlike(const std::vector<qint16> &got, const std::vector<qint16> &want)
{
    EXPECT_NEAR(double(got.size()), double(want.size()), 0.15 * double(want.size()));
    EXPECT_GT(peak(got), 3000);
}

} // namespace

TEST(EspeakEngineTest, StartsWithTheUsVoiceAtItsOwnRate)
{
    ASSERT_TRUE(EspeakEngine::start());
    EXPECT_EQ(EspeakEngine::sampleRate(), 22050);
    const std::vector<qint16> hello = spoken(QStringLiteral("hello"));
    EXPECT_GT(seconds(hello), 0.2);
    EXPECT_GT(peak(hello), 3000);
}

// Markup and phoneme input are read out as the characters they are: were
// they taken as such, the break would add five seconds of silence and the
// tags and the phoneme brackets would leave a bare "hello".
TEST(EspeakEngineTest, MarkupAndPhonemesAreReadAsText)
{
    ASSERT_TRUE(EspeakEngine::start());
    const double hello = seconds(spoken(QStringLiteral("hello")));
    const double helloThere = seconds(spoken(QStringLiteral("hello there")));

    const double withBreak = seconds(spoken(QStringLiteral("hello <break time='5s'/> there")));
    EXPECT_LT(withBreak, helloThere + 4.0);

    for (const char *text : { "<speak>hello</speak>", "[[h@l'oU]]" })
        EXPECT_GT(seconds(spoken(QString::fromUtf8(text))), 1.5 * hello) << text;
}

// A Ctrl-A command would set the amplitude to 0 for this text and every text
// after it.
TEST(EspeakEngineTest, ControlCharactersChangeNothingThatFollows)
{
    ASSERT_TRUE(EspeakEngine::start());
    const std::vector<qint16> before = spoken(QStringLiteral("hello there"));
    EXPECT_GT(peak(spoken(QStringLiteral("\x01"
                                         "0A hello there"))),
        3000);
    EXPECT_GT(peak(spoken(QStringLiteral("\x01"
                                         "20S\x01"
                                         "5V hello"))),
        3000);
    expectAlike(spoken(QStringLiteral("hello there")), before);
}

// A render cut short leaves nothing behind for the next one.
TEST(EspeakEngineTest, StoppingEarlyLeavesTheNextTextWhole)
{
    ASSERT_TRUE(EspeakEngine::start());
    const std::vector<qint16> whole = spoken(QStringLiteral("show me the map of paris"));
    int blocks = 0;
    EXPECT_TRUE(EspeakEngine::render(QStringLiteral("a long text that is cut after one block"),
        [&](std::span<const qint16>) { return ++blocks < 1; }));
    EXPECT_EQ(blocks, 1);
    expectAlike(spoken(QStringLiteral("show me the map of paris")), whole);
}
