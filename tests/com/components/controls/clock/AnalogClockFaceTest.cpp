#include "com/components/controls/clock/AnalogClockFace.h"

#include "com/components/controls/clock/SimpleClock.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"

#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A face with the density class set for it, and every answer it sends.
class AnalogClockFaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = model.deviceRes;
        auto record = [this](const char *channel) {
            return [this, channel](const TovraAbstractEvent &e) {
                const auto *t = e.dataAs<EventTimeModel>();
                ASSERT_NE(t, nullptr);
                answers << Answer { QString::fromLatin1(channel), t->eHrs, t->eMin };
            };
        };
        TovraEvent::getInstance().addEventListener(TovraEvent::SET_HOUR, &owner, record("h"));
        TovraEvent::getInstance().addEventListener(TovraEvent::SET_MINUTE, &owner, record("m"));
    }
    void TearDown() override
    {
        model.deviceRes = saved;
        TovraEvent::getInstance().removeEventListeners(&owner);
    }

    std::unique_ptr<AnalogClockFace> face(unsigned size, const QString &density = "HIGH")
    {
        model.deviceRes = density;
        auto f = std::make_unique<AnalogClockFace>(size);
        f->init(AnalogClockFace::MODE_TIME);
        f->show();
        return f;
    }

    static void tap(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }

    struct Answer
    {
        QString channel, hour, minute;
    };
    AppModel &model = AppModel::getInstance();
    QString saved;
    QObject owner;
    QList<Answer> answers;
};

struct PlacementCase
{
    unsigned size;
    const char *density;
    int radius;
    double minuteRadius;
};

TEST_F(AnalogClockFaceTest, NumbersSitOnTheirCirclesClockwiseFromTheTop)
{
    const PlacementCase cases[] = {
        { 345, "HIGH", 173, 0.9 * (173 - 75) }, // narrower than 360
        { 413, "HIGH", 207, 0.9 * (207 - 100) },
        { 475, "MEDIUM", 238, 0.9 * (238 - 100) },
        { 600, "VERY_VERY_HIGH", 300, 0.9 * (300 - 125) },
        { 200, "VERY_VERY_HIGH", 100, 0.9 * (100 - 125) },
    };
    for (const PlacementCase &c : cases) {
        const auto f = face(c.size, c.density);
        SCOPED_TRACE(testing::Message() << c.size << " " << c.density);
        EXPECT_EQ(f->radius(), c.radius);
        EXPECT_EQ(f->centerX(), c.radius);
        EXPECT_EQ(f->centerY(), c.radius);
        EXPECT_EQ(f->width(), int(c.size));
        const double hr = 0.9 * c.radius;
        const double mr = c.minuteRadius;
        // 12 on top, 3 right, 6 below, 9 left; y grows downwards.
        const struct
        {
            int i;
            double dx, dy;
        } axes[] = { { 12, 0, -1 }, { 3, 1, 0 }, { 6, 0, 1 }, { 9, -1, 0 },
            { 1, 0.5, -std::sqrt(3.0) / 2 }, { 8, -std::sqrt(3.0) / 2, 0.5 } };
        for (const auto &a : axes) {
            EXPECT_NEAR(f->hourPoint(a.i).x(), c.radius + hr * a.dx, 1e-6) << a.i;
            EXPECT_NEAR(f->hourPoint(a.i).y(), c.radius + hr * a.dy, 1e-6) << a.i;
            EXPECT_NEAR(f->minutePoint(a.i).x(), c.radius + mr * a.dx, 1e-6) << a.i;
            EXPECT_NEAR(f->minutePoint(a.i).y(), c.radius + mr * a.dy, 1e-6) << a.i;
        }
        // What shows: each number's box centred on its point, by name.
        const QList<ClockNumber *> hours = f->hourNumbers();
        const QList<ClockNumber *> minutes = f->minuteNumbers();
        ASSERT_EQ(hours.size(), 12);
        ASSERT_EQ(minutes.size(), 12);
        for (int i = 1; i <= 12; ++i) {
            ClockNumber *hn = hours[i - 1];
            ClockNumber *mn = minutes[i - 1];
            EXPECT_EQ(hn->text(), QString::number(i));
            EXPECT_EQ(mn->text(), i == 12 ? QStringLiteral("00") : QString::number(i * 5));
            EXPECT_EQ(hn->objectName(), "hh");
            EXPECT_EQ(mn->objectName(), "mm");
            EXPECT_LE(QLineF(QRectF(hn->geometry()).center(), f->hourPoint(i)).length(), 1.0);
            EXPECT_LE(QLineF(QRectF(mn->geometry()).center(), f->minutePoint(i)).length(), 1.0);
            EXPECT_TRUE(hn->isVisible());
        }
    }
}

TEST_F(AnalogClockFaceTest, TappedMinuteAnswersTwoDigits)
{
    const auto f = face(413);
    const QList<ClockNumber *> minutes = f->minuteNumbers();
    const QStringList expected { "05", "10", "15", "20", "25", "30", "35", "40", "45", "50", "55",
        "00" };
    for (int i = 0; i < 12; ++i) {
        tap(minutes[i]);
        ASSERT_EQ(answers.size(), i + 1);
        EXPECT_EQ(answers.last().channel, "m");
        EXPECT_EQ(answers.last().minute, expected[i]);
        EXPECT_EQ(f->time().eMin, expected[i]);
    }
}

TEST_F(AnalogClockFaceTest, TappedHourAnswersItsTextAndKeepsTheLastMinute)
{
    const auto f = face(413);
    tap(f->minuteNumbers()[3]);
    tap(f->hourNumbers()[8]);
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[1].channel, "h");
    EXPECT_EQ(answers[1].hour, "9");
    // The face's own time carries what its earlier taps left.
    EXPECT_EQ(answers[1].minute, "20");
}

struct LookCase
{
    unsigned size;
    const char *density;
    int hour, hourBig, minute, minuteBig;
};

TEST_F(AnalogClockFaceTest, TapEmphasisesOneNumberOfEachKind)
{
    const LookCase cases[] = {
        { 345, "HIGH", 20, 30, 18, 30 },
        { 475, "HIGH", 20, 32, 18, 30 },
        { 600, "VERY_VERY_HIGH", 28, 32, 24, 32 },
    };
    for (const LookCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.density);
        const auto f = face(c.size, c.density);
        const auto hours = f->hourNumbers();
        const auto minutes = f->minuteNumbers();
        const auto look
            = [](ClockNumber *n) { return std::pair(n->font().pixelSize(), n->font().bold()); };
        EXPECT_EQ(look(hours[0]), std::pair(c.hour, false));
        EXPECT_EQ(look(minutes[0]), std::pair(c.minute, false));

        tap(hours[2]);
        tap(minutes[5]);
        EXPECT_EQ(look(hours[2]), std::pair(c.hourBig, true));
        EXPECT_EQ(look(minutes[5]), std::pair(c.minuteBig, true));
        // The emphasised box stays centred on its point.
        EXPECT_LE(QLineF(QRectF(hours[2]->geometry()).center(), f->hourPoint(3)).length(), 1.0);

        // Another hour takes the hour emphasis; the minute keeps its own.
        tap(hours[10]);
        EXPECT_EQ(look(hours[2]), std::pair(c.hour, false));
        EXPECT_EQ(look(hours[10]), std::pair(c.hourBig, true));
        EXPECT_EQ(look(minutes[5]), std::pair(c.minuteBig, true));
        tap(minutes[0]);
        EXPECT_EQ(look(minutes[5]), std::pair(c.minute, false));
        EXPECT_EQ(look(hours[10]), std::pair(c.hourBig, true));
        EXPECT_EQ(f->emphasisedHour(), hours[10]);
        EXPECT_EQ(f->emphasisedMinute(), minutes[0]);
    }
}

TEST_F(AnalogClockFaceTest, SameNumberTwiceStaysEmphasisedAndAnswersAgain)
{
    const auto f = face(413);
    ClockNumber *seven = f->hourNumbers()[6];
    tap(seven);
    tap(seven);
    EXPECT_TRUE(seven->font().bold());
    EXPECT_EQ(seven->font().pixelSize(), 32);
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[0].hour, "7");
    EXPECT_EQ(answers[1].hour, "7");
}

TEST_F(AnalogClockFaceTest, SimpleClockBuildsFacesOfAtLeastTwenty)
{
    model.deviceRes = "HIGH";
    const struct
    {
        int asked, built;
    } cases[] = { { 5, 20 }, { 20, 20 }, { 345, 345 }, { -3, 20 } };
    for (const auto &c : cases) {
        SimpleClock clock;
        clock.initClock(AnalogClockFace::MODE_TIME, c.asked);
        ASSERT_NE(clock.face(), nullptr);
        EXPECT_EQ(clock.face()->w(), unsigned(c.built)) << c.asked;
        EXPECT_EQ(clock.face()->h(), unsigned(c.built)) << c.asked;
        EXPECT_EQ(clock.face()->hourNumbers().size(), 12);
    }
    SimpleClock plain;
    plain.initClock(AnalogClockFace::MODE_TIME);
    EXPECT_EQ(plain.face()->w(), 200u);
}

TEST_F(AnalogClockFaceTest, ClearedFaceShowsNoNumbersAndAnswersNoTaps)
{
    model.deviceRes = "HIGH";
    SimpleClock clock;
    clock.show();
    clock.initClock(AnalogClockFace::MODE_TIME, 413);
    QPointer<AnalogClockFace> old = clock.face();
    ClockNumber *oldThree = old->hourNumbers()[2];
    tap(oldThree);
    ASSERT_EQ(answers.size(), 1);

    clock.removeClock();
    clock.initClock(AnalogClockFace::MODE_TIME, 345);
    EXPECT_NE(clock.face(), old.data());
    EXPECT_TRUE(old.isNull() || old->hourNumbers().isEmpty());
    EXPECT_FALSE(oldThree->isVisible());
    tap(oldThree);
    EXPECT_EQ(answers.size(), 1);
    // The new face starts without emphasis.
    EXPECT_EQ(clock.face()->emphasisedHour(), nullptr);
    EXPECT_FALSE(clock.face()->hourNumbers()[2]->font().bold());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    const auto numbers = clock.findChildren<ClockNumber *>();
    EXPECT_EQ(numbers.size(), 24);
}

} // namespace
