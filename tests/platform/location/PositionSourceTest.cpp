/*
 * Checks how a PositionSource turns one request into one answer, a position or "unavailable", and
 * how a position is written as search text. A request starts the underlying source, and the first
 * usable fix, a fatal error or the time limit ends it and stops that source. Even a failure at the
 * very start is answered later from the event loop, so a caller never gets an answer before
 * requestPosition() returns. Scripted and fake sources drive these paths, Answers records what
 * comes out, and the last case goes through the real factory.
 */
#include "location/PositionSource.h"

#include "location/PositionDevices.h"
#include "location/ScriptedPositionSource.h"
#include "support/AloneInProcess.h"
#include "support/LoadedLibraries.h"

#include <QGeoPositionInfoSource>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// What a test saw of one source: every answer, in order.
struct Answers
{
    // The lambdas hold this, so an Answers must stay in place for as long as its source may still
    // answer. Using source as the context ends the connections with it.
    explicit Answers(PositionSource *source)
    {
        QObject::connect(source, &PositionSource::positionFound, source,
            [this](const GeoPosition &p) { log.append(PositionSource::searchText(p)); });
        QObject::connect(
            source, &PositionSource::unavailable, source, [this] { log.append("unavailable"); });
    }
    QStringList log;
};

// Stands for a platform source: the test decides what it reports.
class FakeQtSource : public QGeoPositionInfoSource
{
public:
    // onStart is an error to raise from inside startUpdates(); NoError lets the start succeed and
    // leaves the rest to report() and fail().
    explicit FakeQtSource(Error onStart = NoError)
        : QGeoPositionInfoSource(nullptr)
        , m_onStart(onStart)
    {
    }

    void report(double latitude, double longitude)
    {
        // The time stamp is left empty, which makes the whole QGeoPositionInfo invalid to Qt, so a
        // fix sent this way is accepted only if the receiver judges the coordinate.
        Q_EMIT positionUpdated(QGeoPositionInfo(QGeoCoordinate(latitude, longitude), {}));
    }
    void fail(Error error)
    {
        // Stored before the signal, so a handler that asks error() sees the same value it was
        // sent.
        m_error = error;
        Q_EMIT errorOccurred(error);
    }

    QGeoPositionInfo lastKnownPosition(bool = false) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override
    {
        return AllPositioningMethods;
    }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return m_error; }
    void startUpdates() override
    {
        ++starts;
        // Set before the failure is raised: a handler may call stopUpdates() inside fail(), and
        // setting it afterwards would show a stopped source as running.
        running = true;
        if (m_onStart != NoError)
            fail(m_onStart);
    }
    void stopUpdates() override { running = false; }
    void requestUpdate(int = 0) override { }

    int starts = 0;
    bool running = false;

private:
    Error m_onStart;
    Error m_error = NoError;
};

TEST(PositionSourceTest, SearchTextIsLatitudeCaretLongitudeInTheirShortestDecimalDegrees)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        // The text has as many digits as the double needs, so 0.1 + 0.2 keeps seventeen of them,
        // while small values are written without an exponent and -0.0 as plain 0. The limits 90
        // and 180 themselves are accepted; beyond them, or for NaN and infinity, the text is
        // empty.
        GeoPosition position;
        QString text;
    } cases[] = {
        { { 18.52, 73.85 }, "18.52^73.85" },
        { { -0.5, 0.0 }, "-0.5^0" },
        { { 12.3456789, 180.0 }, "12.3456789^180" },
        { { -33.8688, -180.0 }, "-33.8688^-180" },
        { { 52.520008, 13.404954 }, "52.520008^13.404954" },
        { { -33.8688197, 151.2092955 }, "-33.8688197^151.2092955" },
        { { 40.7128, -74.006 }, "40.7128^-74.006" },
        { { 0.1 + 0.2, 1.0 / 3.0 }, "0.30000000000000004^0.3333333333333333" },
        { { -0.0000001, -0.0 }, "-0.0000001^0" },
        { { 90.0, -180.0 }, "90^-180" },
        { { 90.5, 0.0 }, "" },
        { { 0.0, 180.1 }, "" },
        { { nan, 1.0 }, "" },
        { { 1.0, std::numeric_limits<double>::infinity() }, "" },
    };
    // A locale that writes a decimal comma changes nothing.
    const QLocale before;
    // The default locale belongs to the whole process, so it is put back after the loop for the
    // cases that follow.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const auto &c : cases) {
        EXPECT_EQ(PositionSource::searchText(c.position), c.text)
            << c.position.latitude << ", " << c.position.longitude;
        if (c.position.isValid()) {
            // The text reads back as the very same point.
            const QStringList degrees = c.text.split(u'^');
            EXPECT_EQ(degrees.value(0).toDouble(), c.position.latitude);
            EXPECT_EQ(degrees.value(1).toDouble(), c.position.longitude);
        }
    }
    QLocale::setDefault(before);
}

TEST(PositionSourceTest, ScriptedAnswersComeOneARequestFromTheEventLoop)
{
    ScriptedPositionSource source;
    // Scripted answers are used up in this order, one for each request: the first finds a
    // position, the second is unavailable.
    source.scriptPosition(48.8566, 2.3522);
    source.scriptUnavailable();
    Answers answers(&source);

    ASSERT_TRUE(source.requestPosition());
    EXPECT_TRUE(answers.log.isEmpty()) << "never inside the request";
    EXPECT_FALSE(source.requestPosition()) << "one request at a time";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !source.isRunning(); }, 1000));
    EXPECT_EQ(answers.log, QStringList { "48.8566^2.3522" });

    ASSERT_TRUE(source.requestPosition());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !source.isRunning(); }, 1000));
    source.answerNow({ 1.0, 2.0 });
    // Gives a stray answer time to come through the event loop before the log is checked.
    QTest::qWait(20);
    EXPECT_EQ(answers.log, (QStringList { "48.8566^2.3522", "unavailable" }))
        << "an answer after the end counts for nothing";
    EXPECT_EQ(source.requestCount(), 2);
    // One stop for each request, whether it ended with a position or without one.
    EXPECT_EQ(source.stopCount(), 2);
}

TEST(PositionSourceTest, TheTimeLimitEndsASilentRequestAsUnavailable)
{
    ScriptedPositionSource source;
    source.scriptSilence();
    source.setTimeLimitMs(50);
    Answers answers(&source);
    ASSERT_TRUE(source.requestPosition());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.log.isEmpty(); }, 2000));
    EXPECT_EQ(answers.log, QStringList { "unavailable" });
    EXPECT_EQ(source.stopCount(), 1) << "the device is no longer asked";

    // A late answer of the ended request does not end the next one.
    ASSERT_TRUE(source.requestPosition());
    // This request is silent too, so only answerNow() can have ended it, and the log is checked
    // without running the event loop.
    source.answerNow({ 10.0, 20.0 });
    EXPECT_EQ(answers.log, (QStringList { "unavailable", "10^20" }));

    // Zero does not mean "no limit": it brings back the default.
    source.setTimeLimitMs(0);
    EXPECT_EQ(source.timeLimitMs(), PositionSource::DefaultTimeLimitMs);
    ScriptedPositionSource fresh;
    EXPECT_EQ(fresh.timeLimitMs(), 30000);
}

TEST(PositionSourceTest, WithoutAPlatformSourceEveryRequestIsUnavailableAtOnce)
{
    PositionSource *source = PositionSource::fromQt(nullptr);
    Answers answers(source);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(source->requestPosition());
        // Before the loop runs, the log holds only the answers of earlier rounds: none in the
        // first, one in the second. The second round shows that a failed request leaves the source
        // usable.
        EXPECT_EQ(answers.log.size(), i) << "not inside the request";
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.log.size() == i + 1; }, 500));
    }
    EXPECT_EQ(answers.log, (QStringList { "unavailable", "unavailable" }));
    delete source;
}

TEST(PositionSourceTest, APlatformSourceGivesItsFirstFixThenStops)
{
    auto *qt = new FakeQtSource;
    PositionSource *source = PositionSource::fromQt(qt);
    Answers answers(source);
    ASSERT_TRUE(source->requestPosition());
    EXPECT_TRUE(qt->running);
    EXPECT_EQ(qt->updateInterval(), PositionSource::UpdateIntervalMs);
    // A NaN coordinate is passed over and the request goes on, as it does after the timeout error
    // below. The first valid fix ends it, so the report of 1, 1 comes too late.
    qt->report(std::nan(""), 3.0); // no fix yet
    qt->fail(QGeoPositionInfoSource::UpdateTimeoutError); // the platform keeps trying
    EXPECT_TRUE(answers.log.isEmpty());
    qt->report(59.3293, 18.0686);
    qt->report(1.0, 1.0);
    EXPECT_EQ(answers.log, QStringList { "59.3293^18.0686" });
    EXPECT_FALSE(qt->running) << "stops listening after the first position";
    delete source;
}

TEST(PositionSourceTest, APlatformSourceThatRefusesOrBreaksIsUnavailable)
{
    // These errors end a request, unlike UpdateTimeoutError in the case above.
    const QGeoPositionInfoSource::Error errors[] = {
        QGeoPositionInfoSource::AccessError,
        QGeoPositionInfoSource::ClosedError,
        QGeoPositionInfoSource::UnknownSourceError,
    };
    for (const auto error : errors) {
        // Refused when starting: still answered from the event loop.
        auto *refusing = new FakeQtSource(error);
        PositionSource *atStart = PositionSource::fromQt(refusing);
        Answers startAnswers(atStart);
        ASSERT_TRUE(atStart->requestPosition());
        // The error was raised inside requestPosition(), by startUpdates(), yet the log is still
        // empty because the answer is put off to the event loop.
        EXPECT_TRUE(startAnswers.log.isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !startAnswers.log.isEmpty(); }, 500));
        EXPECT_EQ(startAnswers.log, QStringList { "unavailable" }) << error;
        EXPECT_FALSE(refusing->running);
        delete atStart;

        // Broken while waiting.
        auto *breaking = new FakeQtSource;
        PositionSource *later = PositionSource::fromQt(breaking);
        Answers laterAnswers(later);
        ASSERT_TRUE(later->requestPosition());
        breaking->fail(error);
        // No wait is needed here: requestPosition() has long returned, so the failure is answered
        // directly.
        EXPECT_EQ(laterAnswers.log, QStringList { "unavailable" }) << error;
        EXPECT_FALSE(breaking->running);
        delete later;
    }
}

TEST(PositionSourceTest, TheFactoryHandsOutTheTestsDoubleAndComesBack)
{
    // Both the factory and the list of loaded libraries are shared by the whole process, so other
    // cases could upset the checks below.
    if (!runsAloneInProcess())
        return;
    ScriptedPositionSource::install();
    QObject owner;
    PositionSource *scripted = PositionSource::create(&owner);
    EXPECT_EQ(scripted, ScriptedPositionSource::last());
    EXPECT_EQ(scripted->parent(), &owner);
    PositionSource::setFactory({});

    // Whatever this machine offers, the device's source answers once within
    // its limit. The location module comes with the first one made.
    const QStringList module { QStringLiteral("libtovra_location") };
    // Still empty although a source was made above: the scripted one does not bring the module in.
    EXPECT_EQ(loadedLibrariesNamed(module), QStringList());
    PositionSource *device = PositionSource::create(&owner);
    EXPECT_EQ(loadedLibrariesNamed(module), QStringList { PositionDevices::builtPath() });
    EXPECT_EQ(qobject_cast<ScriptedPositionSource *>(device), nullptr);
    // Well under the wait below, so a machine that gives no position still answers in time, as
    // unavailable.
    device->setTimeLimitMs(300);
    Answers answers(device);
    ASSERT_TRUE(device->requestPosition());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.log.isEmpty(); }, 3000));
    // Leaves room for a second answer, which the count of one would then catch.
    QTest::qWait(50);
    EXPECT_EQ(answers.log.size(), 1);
    EXPECT_FALSE(device->isRunning());
}

} // namespace
