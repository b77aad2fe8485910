#include "ui/FirstPaintProbe.h"

#include "support/AloneInProcess.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

constexpr int kStillRunning = 7; // the loop was ended by the test, not the probe
constexpr int kNeverPainted = 99;

class MarkerVariable
{
public:
    explicit MarkerVariable(std::optional<QByteArray> value)
        : m_wasSet(qEnvironmentVariableIsSet(kName))
        , m_saved(qgetenv(kName))
    {
        if (value)
            qputenv(kName, *value);
        else
            qunsetenv(kName);
    }
    ~MarkerVariable()
    {
        if (m_wasSet)
            qputenv(kName, m_saved);
        else
            qunsetenv(kName);
    }
    MarkerVariable(const MarkerVariable &) = delete;
    MarkerVariable &operator=(const MarkerVariable &) = delete;

private:
    static constexpr const char *kName = "TOVRA_FIRST_PAINT_MARKER";
    bool m_wasSet;
    QByteArray m_saved;
};

// Ends the loop with kStillRunning two turns after `widget` paints, so a
// probe that queued its quit on that paint gets there first.
class EndAfterPaint : public QObject
{
public:
    explicit EndAfterPaint(QWidget *widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    QMetaObject::invokeMethod(
                        this, [] { QCoreApplication::exit(kStillRunning); }, Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

struct Outcome
{
    int exitCode;
    std::string stdoutText;
};

// Runs the event loop until something ends it; `painted`, when given, ends it
// once it has painted. Queued calls of the test's own die with the call.
Outcome runLoop(QWidget *painted)
{
    std::optional<EndAfterPaint> ender;
    if (painted)
        ender.emplace(painted);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(kNeverPainted); });
    guard.start(10000);
    testing::internal::CaptureStdout();
    const int code = QApplication::exec();
    // Whatever was still queued runs now, so a late line shows too.
    QCoreApplication::processEvents();
    return { code, testing::internal::GetCapturedStdout() };
}

// Each case runs the application's own loop and quits it; a quit that lands
// once that loop is over ends every later loop of the process at once, so
// each case runs alone.
TEST(FirstPaintProbeTest, WithTheMarkerReportsTheFirstPaintOnceAndQuits)
{
    if (!runsAloneInProcess())
        return;
    MarkerVariable marker(QByteArray("1"));
    QWidget window;
    window.resize(200, 120);
    FirstPaintProbe::watch(&window);
    window.show();

    const Outcome first = runLoop(nullptr);
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.stdoutText, "first-paint\n");

    // Later paints are not first paints.
    window.show();
    window.update();
    const Outcome later = runLoop(&window);
    EXPECT_EQ(later.exitCode, kStillRunning);
    EXPECT_EQ(later.stdoutText, "");
}

// The app's window never paints itself: its screens cover it with opaque
// paint. The first paint inside it counts.
TEST(FirstPaintProbeTest, CountsThePaintOfAChildCoveringTheWindow)
{
    if (!runsAloneInProcess())
        return;
    MarkerVariable marker(QByteArray("1"));
    QWidget window;
    window.resize(200, 120);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *cover = new QWidget;
    cover->setAutoFillBackground(true);
    layout->addWidget(cover);
    FirstPaintProbe::watch(&window);
    window.show();

    const Outcome outcome = runLoop(nullptr);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.stdoutText, "first-paint\n");
}

TEST(FirstPaintProbeTest, WithoutTheMarkerDoesNothing)
{
    if (!runsAloneInProcess())
        return;
    for (const std::optional<QByteArray> &value :
        { std::optional<QByteArray>(), std::optional(QByteArray()) }) {
        SCOPED_TRACE(value ? "set but empty" : "unset");
        MarkerVariable marker(value);
        QWidget window;
        window.resize(200, 120);
        FirstPaintProbe::watch(&window);
        window.show();

        const Outcome outcome = runLoop(&window);
        EXPECT_EQ(outcome.exitCode, kStillRunning);
        EXPECT_EQ(outcome.stdoutText, "");
    }
}

} // namespace
