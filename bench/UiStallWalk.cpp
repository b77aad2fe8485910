// The app as a person walks it on a large database: for each step, the
// longest stall of the UI thread (the longest gap between two turns of the
// event loop while the step runs and settles) and the time until its screen
// is filled (the end of the step's last busy turn). The real application
// object runs in this process with the desktop native layer and its real
// databases, offscreen; the main database holds N notes written as the app
// writes them (every eighth an event with its alarm), no ANALYZE.
//
//   bench_UiStallWalk [--notes=N] [--settle-ms=M] [--page-month=P]
//
// With --page-month, the walk also pages P notes along the all-notes list's
// biggest month (as far as it goes) before it walks on, so what such paging
// leaves behind shows in the steps after it.
//
// A step's stall over 50 ms is a freeze a person feels. The tool exits 0
// whatever the figures; 1 when the walk could not be made.

#include "BenchDatabase.h"
#include "app/DesktopApp.h"
#include "com/TOVRA.h"
#include "com/components/renderers/MonthRowPager.h"
#include "com/components/renderers/NoteScrollRenderer.h"
#include "com/model/AppModel.h"
#include "ui/ListRenderer.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <time.h>

namespace {

constexpr qint64 kBusyNs = 8'000'000; // a turn longer than this is work, not idling
constexpr int kStepTimeoutMs = 120000;

// Turns of the UI thread's event loop, seen by a timer that fires as often
// as it can: the gap between two firings is how long the loop was held.
class StallProbe : public QObject
{
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] { turn(); });
    }
    void begin()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_lastBusyEnd = 0;
        m_timer.start();
    }
    void end() { m_timer.stop(); }
    qint64 sinceBeginNs() const { return m_clock.nsecsElapsed(); }
    qint64 longestNs() const { return m_longest; }
    qint64 lastBusyEndNs() const { return m_lastBusyEnd; }

private:
    void turn()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 gap = now - m_last - 1'000'000;
        m_longest = std::max(m_longest, gap);
        if (gap > kBusyNs)
            m_lastBusyEnd = now;
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_lastBusyEnd = 0;
};

struct Result
{
    std::string step;
    bool ok;
    double stallMs;
    double filledMs;
    std::string note;
};

class Walk
{
public:
    explicit Walk(int settleMs)
        : m_settleMs(settleMs)
    {
    }

    bool startApp()
    {
        m_app = std::make_unique<DesktopApp>();
        m_app->start();
        return waitUntil([this] {
            return m_app->tovra().isStarted() && screenName() == QLatin1String("Homescreen");
        });
    }

    void quitApp()
    {
        if (!m_app)
            return;
        QTimer::singleShot(0, &m_app->stage(), [this] { m_app->stage().close(); });
        QApplication::exec();
        m_app.reset();
        // The next start opens its connections afresh.
        DatabaseConnectionManager::destroyInstance();
    }

    QString screenName() const
    {
        return m_app ? m_app->stage().screens()->activeScreenName() : QString();
    }

    // Untimed, gets the window ready (prepare); then, timed, runs the step's
    // actions and turns the loop until done() holds and no turn has been busy
    // for the settle time.
    void step(const std::string &name, const std::function<bool()> &prepare,
        const std::function<bool()> &act, const std::function<bool()> &done,
        const std::string &note = {})
    {
        bool ok = prepare();
        const double from = monotonicSeconds();
        m_probe.begin();
        ok = ok && act();
        ok = ok && waitUntil(done);
        // Settles: a quiet stretch of settle time after the last busy turn.
        QElapsedTimer limit;
        limit.start();
        while (limit.elapsed() < kStepTimeoutMs) {
            const qint64 quietNs = m_probe.sinceBeginNs() - m_probe.lastBusyEndNs();
            if (quietNs > qint64(m_settleMs) * 1'000'000)
                break;
            QTest::qWait(5);
        }
        m_probe.end();
        const double to = monotonicSeconds();
        closeHints();
        const Result r { name, ok, double(m_probe.longestNs()) / 1e6,
            double(m_probe.lastBusyEndNs()) / 1e6, note };
        std::printf("%-34s %-4s stall %9.1f ms   filled %9.1f ms  %s  [%s]\n", r.step.c_str(),
            ok ? "ok" : "FAIL", r.stallMs, r.filledMs, note.c_str(),
            qPrintable(screenName()));
        // For a profile of the step: `perf record -k mono` shares this clock.
        std::printf("  (monotonic %.3f to %.3f s)\n", from, to);
        std::fflush(stdout);
        m_results.push_back(r);
    }

    enum class By { Name, TextHeld, ButtonText };

    // The first visible widget of that name, or whose text holds the text,
    // or the button whose text is the text.
    QWidget *find(const QString &key, By by = By::Name) const
    {
        if (!m_app)
            return nullptr;
        for (QWidget *w : m_app->stage().findChildren<QWidget *>()) {
            if (!w->isVisible() || w->visibleRegion().isEmpty())
                continue;
            const bool hit = by == By::Name ? w->objectName() == key
                : by == By::TextHeld        ? textOf(w).contains(key)
                                            : qobject_cast<QAbstractButton *>(w) && textOf(w) == key;
            if (hit)
                return w;
        }
        return nullptr;
    }

    bool tap(const QString &key, By by = By::Name)
    {
        QWidget *w = nullptr;
        waitUntil([&] { return (w = find(key, by)) != nullptr; }, 10000);
        if (!w) {
            std::printf("  no \"%s\" to tap on %s\n", qPrintable(key), qPrintable(screenName()));
            if (qEnvironmentVariableIsSet("TOVRA_WALK_DUMP"))
                dump();
            return false;
        }
        const QPoint at = w->mapTo(&m_app->stage(), w->rect().center());
        QTest::mouseClick(m_app->stage().windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        return true;
    }

    void key(int qtKey)
    {
        QTest::keyClick(m_app->stage().windowHandle(), Qt::Key(qtKey));
    }

    bool backHome()
    {
        for (int i = 0; i < 6 && screenName() != QLatin1String("Homescreen"); ++i) {
            key(Qt::Key_Escape);
            waitUntil([this] { return screenName() == QLatin1String("Homescreen"); }, 3000);
        }
        return screenName() == QLatin1String("Homescreen");
    }

    // Turns the mouse wheel over the middle of the window, a notch at a
    // time, as a person flicks down a long list.
    bool wheelDown(int notches)
    {
        Stage &stage = m_app->stage();
        const QPoint at = stage.rect().center();
        for (int i = 0; i < notches; ++i) {
            QWheelEvent event(QPointF(at), QPointF(stage.mapToGlobal(at)), QPoint(),
                QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(stage.childAt(at) ? stage.childAt(at) : &stage, &event);
            QTest::qWait(8);
        }
        return true;
    }

    struct ScrollRounds
    {
        int down = 0;
        int sideways = 0;
        int held = 0; // notes the last month row holds at the end
        int total = 0; // notes of that month
    };

    // The month list shown: the tallest visible list of month rows.
    QAbstractScrollArea *monthList() const
    {
        QAbstractScrollArea *area = nullptr;
        int best = -1;
        for (auto *a : m_app->stage().findChildren<QAbstractScrollArea *>()) {
            if (!a->isVisible() || a->verticalScrollBar()->maximum() <= best
                || !a->findChild<NoteScrollRenderer *>())
                continue;
            best = a->verticalScrollBar()->maximum();
            area = a;
        }
        return area;
    }

    // Scrolls the month list to its end as a person does: down the list
    // until no more months come (a list whose months all fit has nothing to
    // scroll), then along the last month's strip until it holds every note of
    // its month. False when the last note was never reached.
    bool scrollToEnd(ScrollRounds *rounds)
    {
        *rounds = {};
        QAbstractScrollArea *area = monthList();
        if (!area)
            return false;
        rounds->down = scrollBarToEnd(area->verticalScrollBar(), [] { return false; });
        NoteScrollRenderer *last = lastMonthRow(area);
        if (!last || !last->pager())
            return false;
        const MonthRowPager *pager = last->pager();
        const auto whole = [pager] { return pager->rows().size() >= pager->total(); };
        rounds->sideways = scrollBarToEnd(last->strip()->scrollBar(), whole);
        rounds->held = int(pager->rows().size());
        rounds->total = pager->total();
        return whole();
    }

    // Pages along the biggest month of the month list shown until its strip
    // holds `notes` rows (or every row of the month). False when the month
    // row could not be found or stopped short.
    bool pageBiggestMonth(int notes, ScrollRounds *rounds)
    {
        *rounds = {};
        auto *list = qobject_cast<ListRenderer *>(monthList());
        if (!list)
            return false;
        const ObservableList<QVariant> &months = AppModel::getInstance().acMonthWiseData;
        qsizetype biggest = -1;
        int biggestCount = -1;
        for (qsizetype i = 0; i < months.size(); ++i) {
            const QVariantList data = months.at(i).toMap().value(QStringLiteral("Data")).toList();
            const int count
                = data.isEmpty() ? 0 : data.first().toMap().value(QStringLiteral("Count")).toInt();
            if (count > biggestCount) {
                biggestCount = count;
                biggest = i;
            }
        }
        if (biggest < 0)
            return false;
        list->scrollBar()->setValue(int(biggest) * list->itemExtent());
        QTest::qWait(50);
        NoteScrollRenderer *row = qobject_cast<NoteScrollRenderer *>(list->rendererAt(biggest));
        if (!row || !row->pager())
            return false;
        const MonthRowPager *pager = row->pager();
        const int wanted = std::min(notes, pager->total());
        const auto enough = [pager, wanted] { return pager->rows().size() >= wanted; };
        rounds->sideways = scrollBarToEnd(row->strip()->scrollBar(), enough);
        rounds->held = int(pager->rows().size());
        rounds->total = pager->total();
        return enough();
    }

    // The month row lowest in the list's view.
    static NoteScrollRenderer *lastMonthRow(QAbstractScrollArea *area)
    {
        NoteScrollRenderer *last = nullptr;
        int lowest = -1;
        for (auto *row : area->findChildren<NoteScrollRenderer *>()) {
            if (!row->isVisible() || row->visibleRegion().isEmpty())
                continue;
            const int y = row->mapTo(area, QPoint(0, 0)).y();
            if (y > lowest) {
                lowest = y;
                last = row;
            }
        }
        return last;
    }

    // Holds the bar at its end until done() or until its range stops
    // growing (pages still on their way are waited for); the rounds taken.
    template <typename Done> static int scrollBarToEnd(QScrollBar *bar, Done done)
    {
        int rounds = 0;
        int unchanged = 0;
        while (!done() && unchanged < 20 && rounds < 200000) {
            const int seen = bar->maximum();
            bar->setValue(bar->maximum());
            ++rounds;
            QTest::qWait(5);
            const bool grew = bar->maximum() != seen || MonthRowPager::isAnyRowWaiting();
            unchanged = grew ? 0 : unchanged + 1;
        }
        return rounds;
    }

    void closeHints()
    {
        for (int i = 0; i < 3; ++i) {
            QWidget *hints = find(QStringLiteral("coachOverlay"));
            if (!hints)
                return;
            const QPoint at = hints->mapTo(&m_app->stage(), hints->rect().center());
            QTest::mouseDClick(m_app->stage().windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
            waitUntil([this] { return !find(QStringLiteral("coachOverlay")); }, 2000);
        }
    }

    // What the window shows, by name and text, for a walk that lost its way.
    void dump() const
    {
        for (QWidget *w : m_app->stage().findChildren<QWidget *>())
            if (w->isVisible() && !w->visibleRegion().isEmpty())
                std::printf("    %s #%s \"%s\"\n", w->metaObject()->className(),
                    qPrintable(w->objectName()), qPrintable(textOf(w).left(40)));
    }

    static bool waitUntil(const std::function<bool()> &done, int timeoutMs = kStepTimeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > timeoutMs)
                return false;
            QTest::qWait(2);
        }
        return true;
    }

    const std::vector<Result> &results() const { return m_results; }

    DesktopApp &app() { return *m_app; }

private:
    static double monotonicSeconds()
    {
        timespec t {};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }

    static QString textOf(const QWidget *w)
    {
        if (auto *l = qobject_cast<const QLabel *>(w))
            return l->text();
        if (auto *b = qobject_cast<const QAbstractButton *>(w))
            return b->text();
        return {};
    }

    int m_settleMs;
    std::unique_ptr<DesktopApp> m_app;
    StallProbe m_probe;
    std::vector<Result> m_results;
};

bool onScreen(Walk &walk, const char *name)
{
    return walk.screenName() == QLatin1String(name);
}

} // namespace

int main(int argc, char **argv)
{
    int notes = 10000;
    int settleMs = 400;
    int pageMonth = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--notes=", 8) == 0)
            notes = std::atoi(argv[i] + 8);
        else if (std::strncmp(argv[i], "--settle-ms=", 12) == 0)
            settleMs = std::atoi(argv[i] + 12);
        else if (std::strncmp(argv[i], "--page-month=", 13) == 0)
            pageMonth = std::atoi(argv[i] + 13);
        else {
            std::printf(
                "usage: bench_UiStallWalk [--notes=N] [--settle-ms=M] [--page-month=P]\n");
            return 2;
        }
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchDatabase::useWorkDirAsHome();
    DesktopApp::keepFilesPrivate();
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovra"));
    QApplication::setOrganizationName(QStringLiteral("Tovra"));
    {
        QSettings settings;
        // A server nobody listens on.
        settings.setValue(QStringLiteral("server/url"), QStringLiteral("ws://127.0.0.1:9"));
    }

    // A first start makes the databases as the app does; the notes go in
    // after it, with the app gone.
    Walk walk(settleMs);
    if (!walk.startApp()) {
        std::fprintf(stderr, "bench_UiStallWalk: the first start did not reach the home screen\n");
        return 1;
    }
    walk.quitApp();
    if (!BenchDatabase::addNotes(DatabaseConnectionManager::mainDatabasePath(), notes)) {
        std::fprintf(stderr, "bench_UiStallWalk: the notes could not be written\n");
        return 1;
    }
    std::printf("UI stall walk at %d notes (%d alarms); settle %d ms\n", notes, (notes + 7) / 8,
        settleMs);

    const auto nothing = [] { return true; };
    walk.step("start: home lists", nothing, [&] { return walk.startApp(); },
        [&] { return onScreen(walk, "Homescreen"); });
    walk.closeHints();

    // The drawer is opened before the step's timing, once it has slid in.
    const auto openDrawer = [&] {
        if (!walk.backHome() || !walk.tap(QStringLiteral("drawer")))
            return false;
        QTest::qWait(600);
        return true;
    };
    const auto tapRow = [&](const char *row) {
        return [&walk, row] { return walk.tap(QLatin1String(row)); };
    };
    const auto leftHome = [&] { return !onScreen(walk, "Homescreen"); };
    const auto home = [&] { return walk.backHome(); };

    walk.step("notebooks list", openDrawer, tapRow("hNotebook"), leftHome);
    walk.step("open a notebook", nothing,
        [&] { return walk.tap(QStringLiteral("TOVRA Notebook"), Walk::By::TextHeld); }, nothing);
    walk.step("all notes list", openDrawer, tapRow("hNote"), leftHome);
    Walk::ScrollRounds rounds;
    walk.step("scroll all notes to the end", nothing, [&] { return walk.scrollToEnd(&rounds); },
        nothing);
    std::printf("  (%d scroll rounds down, %d along the last month: %d of its %d notes)\n",
        rounds.down, rounds.sideways, rounds.held, rounds.total);
    if (pageMonth > 0) {
        walk.step("page " + std::to_string(pageMonth) + " notes along the biggest month", nothing,
            [&] { return walk.pageBiggestMonth(pageMonth, &rounds); }, nothing);
        std::printf("  (%d rounds along the biggest month: %d of its %d notes)\n", rounds.sideways,
            rounds.held, rounds.total);
    }
    walk.step("wheel 200 notches down all notes", nothing, [&] { return walk.wheelDown(200); },
        nothing);
    walk.step("week view", openDrawer, tapRow("hSchedule"),
        [&] { return onScreen(walk, "DayWeekView"); });
    walk.step("tags screen", openDrawer, tapRow("hTag"), leftHome);
    walk.step("events list", openDrawer, tapRow("hEvent"), leftHome);
    walk.step("wheel 200 notches down events", nothing, [&] { return walk.wheelDown(200); },
        nothing);
    walk.step("search a common word", home,
        [&] {
            if (!walk.tap(QStringLiteral("Search")))
                return false;
            QWidget *box = walk.find(QStringLiteral("srchText"));
            QWidget *field = box ? box->findChild<QWidget *>(QStringLiteral("txtField")) : nullptr;
            if (!field)
                return false;
            field->setFocus();
            QTest::keyClicks(field, QStringLiteral("quick"));
            walk.key(Qt::Key_Return);
            return true;
        },
        [&] { return onScreen(walk, "SearchView"); });
    const auto openNote = [&](int number) {
        return [&walk, number] {
            return walk.tap(QStringLiteral("Note %1").arg(number), Walk::By::TextHeld);
        };
    };
    const auto onNote = [&] { return onScreen(walk, "CreateNoteView"); };
    walk.step("open a note", home, openNote(notes - 1), onNote);
    walk.step("edit and save the note",
        [&] {
            if (!walk.tap(QStringLiteral("Edit")))
                return false;
            QTest::qWait(300);
            QWidget *title = walk.find(QStringLiteral("txtField"));
            if (!title)
                return false;
            title->setFocus();
            QTest::keyClicks(title, QStringLiteral(" edited"));
            return true;
        },
        [&] { return walk.tap(QStringLiteral("Done")); },
        [&] { return walk.find(QStringLiteral("Edit")) != nullptr; });
    walk.step("open another note", home, openNote(notes - 2), onNote);
    walk.step("delete it", nothing,
        [&] {
            return walk.tap(QStringLiteral("btnDelete"))
                && walk.tap(QStringLiteral("Delete"), Walk::By::ButtonText);
        },
        [&] { return onScreen(walk, "Homescreen"); });
    walk.quitApp();

    int failed = 0;
    for (const Result &r : walk.results())
        failed += r.ok ? 0 : 1;
    std::printf("%d of %zu steps could not be walked\n", failed, walk.results().size());
    return 0;
}
