/*
 * Tests the progress bar as a range with a clamped value, as the follower of a progress source and
 * as painted pixels. A source's signal carries the bytes loaded and the total; the bar takes the
 * total as its maximum and the loaded count as its value, until another source or null takes that
 * source's place.
 */
#include "com/components/controls/ProgressBar.h"

#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A source that tells how many listeners it has.
class CountedSource : public ProgressEventSource
{
public:
    // receivers() is protected in QObject, hence the subclass.
    int listeners() const { return receivers(SIGNAL(progress(qint64, qint64))); }
};

TEST(ProgressBarTest, TakesAnyValueInsideItsRangeUnchangedAndKeepsOthersAtTheEnds)
{
    ProgressBar bar;
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 1);
    EXPECT_EQ(bar.sizeHint(), QSize(300, 5));
    struct Case
    {
        double set;
        double kept;
    };
    for (const Case c : { Case { 0.37, 0.37 }, Case { 1, 1 }, Case { 1.5, 1 }, Case { -2, 0 } }) {
        bar.setValue(c.set);
        // Compared exactly, so a value inside the range must not be rounded or snapped.
        EXPECT_EQ(bar.value(), c.kept) << c.set;
    }
    // A narrower range takes the value along.
    bar.setValue(0.8);
    bar.setMaximum(0.5);
    EXPECT_EQ(bar.value(), 0.5);
}

TEST(ProgressBarTest, ASourceSetsTheEndToTheTotalAndTheValueToTheBytesLoaded)
{
    ProgressBar bar;
    CountedSource source;
    bar.setEventSource(&source);
    // Past the old end of 1: the end moves first.
    Q_EMIT source.progress(300, 1200);
    EXPECT_EQ(bar.maximum(), 1200);
    EXPECT_EQ(bar.value(), 300);
    Q_EMIT source.progress(1200, 1200);
    EXPECT_EQ(bar.value(), 1200);
}

TEST(ProgressBarTest, ListensOnceToTheLatestSourceOnlyAndHoldsItWeakly)
{
    ProgressBar bar;
    CountedSource first;
    CountedSource second;
    bar.setEventSource(&first);
    bar.setEventSource(&first);
    EXPECT_EQ(first.listeners(), 1);

    bar.setEventSource(&second);
    EXPECT_EQ(bar.eventSource(), &second);
    EXPECT_EQ(first.listeners(), 0);
    Q_EMIT first.progress(10, 100);
    EXPECT_EQ(bar.value(), 0);
    Q_EMIT second.progress(20, 100);
    EXPECT_EQ(bar.value(), 20);

    bar.setEventSource(nullptr);
    EXPECT_EQ(second.listeners(), 0);
    Q_EMIT second.progress(30, 100);
    EXPECT_EQ(bar.value(), 20);

    // The bar keeps no source alive.
    auto gone = std::make_unique<CountedSource>();
    bar.setEventSource(gone.get());
    gone.reset();
    EXPECT_EQ(bar.eventSource(), nullptr);
    CountedSource third;
    bar.setEventSource(&third);
    Q_EMIT third.progress(40, 100);
    EXPECT_EQ(bar.value(), 40);
}

TEST(ProgressBarTest, TheBarCoversTheValuesShareOfTheTrack)
{
    struct Case
    {
        double value;
        double minimum;
        double maximum;
        int barPixels;
    };
    // The expected width is 200 * (value - minimum) / (maximum - minimum): 60 in 50..150 gives 200
    // * 10 / 100 = 20 pixels.
    const Case cases[] {
        { 0, 0, 100, 0 }, { 25, 0, 100, 50 }, { 50, 0, 100, 100 }, { 100, 0, 100, 200 },
        { 300, 0, 1200, 50 }, { 60, 50, 150, 20 }, { 5, 5, 5, 0 }, // an empty range
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.minimum << ".." << c.maximum);
        ProgressBar bar;
        bar.setFixedSize(200, 5);
        bar.setMinimum(c.minimum);
        bar.setMaximum(c.maximum);
        // Set last, because the default range of 0 to 1 would clamp it.
        bar.setValue(c.value);
        // grab() paints the bar without showing it. The pixel counts assume a device pixel ratio
        // of 1.
        const QImage shown = bar.grab().toImage();
        int barPixels = 0;
        for (int x = 0; x < shown.width(); ++x) {
            const QColor pixel = shown.pixelColor(x, 2);
            if (pixel == ProgressBarSkin::BAR_COLOR)
                ++barPixels;
            else
                EXPECT_EQ(pixel, ProgressBarSkin::TRACK_COLOR) << x;
        }
        EXPECT_EQ(barPixels, c.barPixels);
        if (barPixels > 0) {
            // The count alone does not say where the bar lies; this ties it to the left edge.
            EXPECT_EQ(shown.pixelColor(0, 2), ProgressBarSkin::BAR_COLOR);
        }
    }
}

} // namespace
