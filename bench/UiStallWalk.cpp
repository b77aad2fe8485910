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
// After those steps the walk goes on through the rest of the drawer on the
// same database, which also holds: a to-do list of five entries in every
// tenth note, a reminder with its alarm in every sixteenth, a picture in every
// twentieth, a voice clip and a video in every hundredth, a clue in every
// 25th, 500 places, one note with a to-do list of 1,000 entries and 200
// pictures (the first ten a camera's, 12 MP), and an alert database of a heavy social user
// (SocialFixture.h) who is signed in. The walk ends in that note: opened afresh, its scroll bar
// dragged to the end and wheeled back up to the top, then the list's edit pop-up opened and
// scrolled.
//
// On the way it also opens the chats face's other lists (the busiest group
// chat, buddies, the phone book, finding users, a new group's buddies), a
// note's share, notebook and reminder-place pop-ups (the note then moved to
// another notebook), the tags to delete, the week's quick calendar, a search
// for a word one note holds and the search filter, each scope the filter
// offers picked alone and searched for a word every note holds and for the
// rare one, and a PDF export of a small note (whole) and of the note of many
// items (its first ten seconds, then cancelled).
//
// A step's stall over 50 ms is a freeze a person feels. The tool exits 0
// whatever the figures; 1 when the walk could not be made.

#include "BenchDatabase.h"
#include "SocialFixture.h"
#include "app/DesktopApp.h"
#include "com/TOVRA.h"
#include "com/components/NoteItemList.h"
#include "com/components/popups/search/SearchOptionsPopup.h"
#include "com/components/renderers/MonthRowPager.h"
#include "com/components/renderers/NoteScrollRenderer.h"
#include "com/components/renderers/noteItems/ToDoListRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/AlertSchema.h"
#include "com/utils/MediaFolder.h"
#include "ui/ListRenderer.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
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
            ok ? "ok" : "FAIL", r.stallMs, r.filledMs, note.c_str(), qPrintable(screenName()));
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

    // The child of that name of the first visible widget named scope.
    QWidget *findIn(const QString &scope, const QString &name) const
    {
        QWidget *parent = find(scope);
        return parent ? parent->findChild<QWidget *>(name) : nullptr;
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
        // What lies over it (a pop-up's cover) takes the tap, as it would a
        // person's; a row that takes its labels' taps lies under nothing.
        if (QWidget *top = m_app->stage().childAt(at);
            top && top != w && !w->isAncestorOf(top) && !top->isAncestorOf(w))
            std::printf("  \"%s\" lies under %s #%s\n", qPrintable(key),
                top->metaObject()->className(), qPrintable(top->objectName()));
        QTest::mouseClick(m_app->stage().windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        return true;
    }

    bool drawerOpen() const { return find(QStringLiteral("pagedList")) != nullptr; }

    QWidget *drawerRow(const QString &name) const
    {
        QWidget *drawer
            = m_app ? m_app->stage().findChild<QWidget *>(QStringLiteral("pagedList")) : nullptr;
        return drawer ? drawer->findChild<QWidget *>(name) : nullptr;
    }

    bool drawerRowFolded(const QString &name) const
    {
        QWidget *row = drawerRow(name);
        return row && row->isHidden();
    }

    // Scrolls the drawer's rows until that row shows.
    bool revealDrawerRow(const QString &name)
    {
        QWidget *row = drawerRow(name);
        return row && reveal(row) && find(name) != nullptr;
    }

    // Scrolls the list holding w until w shows.
    static bool reveal(QWidget *w)
    {
        for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(up)) {
                area->ensureWidgetVisible(w);
                break;
            }
        QTest::qWait(100);
        return w->isVisible() && !w->visibleRegion().isEmpty();
    }

    // Taps the label of that text in a list, scrolled to it first.
    bool tapListed(const QString &text)
    {
        QLabel *label = nullptr;
        waitUntil(
            [&] {
                for (QLabel *l : m_app->stage().findChildren<QLabel *>())
                    if (l->isVisible() && l->text() == text) {
                        label = l;
                        return true;
                    }
                return false;
            },
            10000);
        if (!label || !reveal(label)) {
            std::printf("  no \"%s\" listed on %s\n", qPrintable(text), qPrintable(screenName()));
            if (qEnvironmentVariableIsSet("TOVRA_WALK_DUMP"))
                dump();
            return false;
        }
        const QPoint at = label->mapTo(&m_app->stage(), label->rect().center());
        QTest::mouseClick(m_app->stage().windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        return true;
    }

    void key(int qtKey) { QTest::keyClick(m_app->stage().windowHandle(), Qt::Key(qtKey)); }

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
    bool wheelDown(int notches) { return wheel(notches, -120); }
    bool wheelUp(int notches) { return wheel(notches, 120); }

    bool wheel(int notches, int delta)
    {
        Stage &stage = m_app->stage();
        const QPoint at = stage.rect().center();
        for (int i = 0; i < notches; ++i) {
            QWheelEvent event(QPointF(at), QPointF(stage.mapToGlobal(at)), QPoint(),
                QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(stage.childAt(at) ? stage.childAt(at) : &stage, &event);
            QTest::qWait(8);
        }
        return true;
    }

    // A wheel notch up over the middle of that list, for the list itself.
    void wheelUpOver(QAbstractScrollArea *list)
    {
        QWidget *viewport = list->viewport();
        const QPoint at = viewport->rect().center();
        QWheelEvent event(QPointF(at), QPointF(viewport->mapToGlobal(at)), QPoint(), QPoint(0, 120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
        QTest::qWait(8);
    }

    // The note screen's item list.
    NoteItemList *noteList() const
    {
        for (auto *list : m_app->stage().findChildren<NoteItemList *>())
            if (list->isVisible())
                return list;
        return nullptr;
    }

    // The to-do card of the longest list on the note screen.
    ToDoListRenderer *longestTodoCard() const
    {
        ToDoListRenderer *longest = nullptr;
        for (auto *card : m_app->stage().findChildren<ToDoListRenderer *>())
            if (card->isVisible()
                && (!longest || card->shownItemCount() > longest->shownItemCount()))
                longest = card;
        return longest;
    }

    // The item list of the to-do edit pop-up.
    QScrollArea *todoPopupList() const
    {
        QWidget *popup = find(QStringLiteral("TodoPopup"));
        return popup ? popup->findChild<QScrollArea *>(QStringLiteral("lstItem")) : nullptr;
    }

    // Taps the middle of w.
    void tapOn(QWidget *w)
    {
        const QPoint at = w->mapTo(&m_app->stage(), w->rect().center());
        QTest::mouseClick(m_app->stage().windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // Scrolls the scroll area of that name down until a label of that text
    // is built (the list's rows may come as it scrolls).
    bool scrollToLabel(const QString &area, const QString &text)
    {
        auto *list = qobject_cast<QAbstractScrollArea *>(find(area));
        if (!list)
            return false;
        const auto built = [&] {
            for (QLabel *l : list->findChildren<QLabel *>())
                if (l->text() == text && l->isVisible() && !l->visibleRegion().isEmpty())
                    return true;
            return false;
        };
        // A row already made is scrolled into sight at once; otherwise the
        // list goes down a view at a time, so that rows made near its end
        // (a list of a thousand rows) come in time.
        // A row widget put aside for later rows keeps a label of its last
        // row, hidden: that is no row made.
        const auto made = [&]() -> QLabel * {
            for (QLabel *l : list->findChildren<QLabel *>())
                if (l->text() == text && l->isVisible())
                    return l;
            return nullptr;
        };
        QScrollBar *bar = list->verticalScrollBar();
        for (int round = 0; round < 400 && !built(); ++round) {
            if (QLabel *l = made(); l && list->viewport()->isAncestorOf(l))
                bar->setValue(bar->value() + l->mapTo(list->viewport(), QPoint(0, 0)).y()
                    - list->viewport()->height() / 2);
            else
                bar->setValue(bar->value() + list->viewport()->height());
            QTest::qWait(20);
        }
        if (!built() && qEnvironmentVariableIsSet("TOVRA_WALK_DUMP")) {
            QStringList names;
            for (QLabel *l : list->findChildren<QLabel *>(QStringLiteral("name")))
                names << l->text();
            std::printf("  no \"%s\" in %s at %d of %d: %s\n", qPrintable(text), qPrintable(area),
                bar->value(), bar->maximum(), qPrintable(names.join(u',')));
        }
        return built();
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

    // Counts the search answers broadcast from now on. A screen built anew
    // replaces the bus, so this is called again after one.
    void listenForAnswers()
    {
        m_answers = 0;
        TovraEvent &bus = TovraEvent::getInstance();
        bus.removeEventListeners(&m_answerEar);
        bus.addEventListener(QString(TovraEvent::TOVRA_EVENT), &m_answerEar,
            [this](const TovraAbstractEvent &event) {
                const auto *data = event.dataAs<OptionDataClass>();
                if (data && data->Action == QLatin1String("SHOW_SEARCH_RESULTS"))
                    ++m_answers;
            });
    }
    int answers() const { return m_answers; }

    // With the search filter open, ticks that scope alone ("Search All":
    // every one) by tapping its rows as a person does, then saves. False
    // when a row could not be reached or the ticks came out otherwise.
    bool pickScope(const QString &scope)
    {
        auto *popup
            = qobject_cast<SearchOptionsPopup *>(find(QStringLiteral("SearchOptionsPopup")));
        if (!popup)
            return false;
        const CheckBoxOptionList &options = popup->options();
        const bool all = scope == QLatin1String("Search All");
        const auto wanted = [&](qsizetype i) { return all || options.at(i).OptionName == scope; };
        // Unticking "Search All" unticks every row; the rows after it are
        // then ticked one by one.
        if (options.at(0).Status != all && !tapOption(popup, 0))
            return false;
        for (qsizetype i = 1; i < options.size(); ++i)
            if (options.at(i).Status != wanted(i) && !tapOption(popup, i))
                return false;
        for (qsizetype i = 0; i < options.size(); ++i)
            if (options.at(i).Status != (i == 0 ? all : wanted(i)))
                return false;
        return tap(QStringLiteral("Save"), By::ButtonText);
    }

    // Scrolls the pop-up's list until row i shows whole, and taps it.
    bool tapOption(SearchOptionsPopup *popup, qsizetype i)
    {
        ListRenderer *list = popup->list();
        const auto whole = [&](QWidget *row) {
            return row && row->isVisible() && list->viewport()->rect().contains(row->geometry());
        };
        QWidget *row = list->rendererAt(i);
        if (!whole(row)) {
            list->scrollBar()->setValue(
                int(i) * list->itemExtent() - list->viewport()->height() / 2);
            QTest::qWait(20);
            row = list->rendererAt(i);
        }
        if (!whole(row))
            return false;
        const bool before = popup->options().at(i).Status;
        tapOn(row);
        return waitUntil([&] { return popup->options().at(i).Status != before; }, 2000);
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
    QObject m_answerEar;
    int m_answers = 0;
    StallProbe m_probe;
    std::vector<Result> m_results;
};

bool onScreen(Walk &walk, const char *name)
{
    return walk.screenName() == QLatin1String(name);
}

using BenchDatabase::Inserter;
using BenchDatabase::run;

// The note the walk fills with many items: its number.
int bigNoteNumber(int notes)
{
    return std::max(0, notes - 3);
}

// One file's bytes, written whole; false when it cannot be.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The media files of an item as the capture leaves them: a picture and its
// thumbnail, a video's thumbnail, a voice clip.
struct MediaFiles
{
    QString media = MediaFolder::folder();
    QString thumbnails = MediaFolder::thumbnailFolder();
    QByteArray jpeg;
    // A phone camera's 12 MP picture (its thumbnail is the small one).
    QByteArray cameraJpeg;
    QByteArray wav;
    bool ok = false;
    MediaFiles()
    {
        const auto encoded = [](int w, int h) {
            QImage picture(w, h, QImage::Format_RGB32);
            picture.fill(QColor(0x30, 0x90, 0xa0));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "JPG");
            return bytes;
        };
        jpeg = encoded(64, 48);
        cameraJpeg = encoded(4000, 3000);
        // A RIFF header of 16-bit mono at 16 kHz and a tenth of a second of quiet.
        const quint32 data = 3200;
        auto le = [this](quint32 v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                wav.append(char((v >> (8 * i)) & 0xff));
        };
        wav.append("RIFF");
        le(36 + data, 4);
        wav.append("WAVEfmt ");
        le(16, 4), le(1, 2), le(1, 2), le(16000, 4), le(32000, 4), le(2, 2), le(16, 2);
        wav.append("data");
        le(data, 4);
        wav.append(QByteArray(int(data), '\0'));
        ok = !media.isEmpty() && !thumbnails.isEmpty() && QDir().mkpath(media)
            && QDir().mkpath(thumbnails) && !jpeg.isEmpty() && !cameraJpeg.isEmpty();
    }
    bool picture(const QString &base, bool camera = false)
    {
        return writeFile(QDir(media).filePath(base + ".jpg"), camera ? cameraJpeg : jpeg)
            && writeFile(QDir(thumbnails).filePath("th_" + base + ".jpg"), jpeg);
    }
    bool video(const QString &base)
    {
        return writeFile(QDir(media).filePath(base + ".mp4"), QByteArray(2048, '\0'))
            && writeFile(QDir(thumbnails).filePath("th_" + base + ".jpg"), jpeg);
    }
    bool voice(const QString &base) { return writeFile(QDir(media).filePath(base + ".wav"), wav); }
};

// The other items of the notes addNotes wrote, as the note editor leaves
// them (see the head comment), and the user signed in. False when a row or
// file did not come in.
bool addItems(const QString &mainDb, int notes)
{
    MediaFiles files;
    if (!files.ok)
        return false;
    sqlite3 *db = BenchDatabase::openToWrite(mainDb);
    if (!db)
        return false;
    bool ok = run(db, "BEGIN");
    int pictures = 0;
    int todoItems = 0;
    {
        Inserter todo(db, R"(INSERT INTO Todo (UTodoID, UNoteID, UContextID, TodoTitle,
            StartDate, isSynced, isDeleted, CreatedDateTime, LastModifiedDateTime)
            VALUES (?1, ?2, '', ?3, ?4, 0, 0, ?4, ?4))");
        Inserter entry(db, R"(INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle,
            TodoItemTypeID, Status, isSynced, isDeleted, CreatedDateTime, LastModifiedDateTime)
            VALUES (?1, ?2, ?3, 1, ?4, 0, 0, ?5, ?5))");
        Inserter reminder(db, R"(INSERT INTO EventReminder (UEventReminderID, UNoteID,
            UContextID, EventReminderType, EventReminderTitle, StartDate, EndDate, StartTime,
            EndTime, UntilDate, AlertBeforeType, FrequencyID, FrequencyValue, SelectedWeekDays,
            Alert, isSynced, isDeleted, LastModifiedDateTime, CreatedDateTime)
            VALUES (?1, ?2, '', 'Reminder', 'Call back', ?3, ?3, '9:00:00 AM', '9:00:00 AM', ?3,
                'On-Time', 1, 0, '', 1, 0, 0, ?4, ?4))");
        Inserter alarm(db, R"(INSERT INTO Alerts (UAlertID, UEventReminderID, EventReminderType,
            OnDate, RemindAt, FrequencyID, FrequencyValue, Status, LastModifiedDateTime,
            isSynced, isDeleted)
            VALUES (?1, ?2, 'Reminder', ?3, ?3, 1, 0, 'Active', ?4, 0, 0))");
        Inserter media(db, R"(INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID,
            AttachmentType, AttachmentTitle, OriginalFileName, FileName, ItemSize,
            LastModifiedDateTime, CreatedDateTime, isSynced, isDeleted)
            VALUES (?1, ?2, ?3, ?4, ?4, ?5, ?6, ?7, ?7, 0, 0))");
        Inserter clue(db, R"(INSERT INTO NoteRecommendation (URecommendationID, UNoteID,
            RecommendationType, Title, Description, BingUrl, DisplayUrl, Url, MediaUrl,
            SourceUrl, Source, PostedOnDate, Width, Height, ThumbMediaUrl, ThumbWidth,
            ThumbHeight, LastModifiedDateTime, isSynced, isDeleted)
            VALUES (?1, ?2, 'Web', ?3, 'A page about it', '', 'tovra.test/page',
                'http://tovra.test/page', '', '', 'Web', '', 0, 0, '', 0, 0, ?4, 0, 0))");
        Inserter place(db, R"(INSERT INTO Location (ULocationID, UserID, LocationName, DegLat,
            DegLng, RadLat, RadLng, SinRadLat, SinRadLng, CosRadLat, CosRadLng, isSynced,
            isDeleted, CreatedDateTime, LastModifiedDateTime)
            VALUES (?1, 1, ?2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ?3, ?3))");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QString form = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
        const auto addTodo = [&](const QByteArray &note, const QByteArray &id,
                                 const QByteArray &stamp, int entries) {
            todo.text(1, id);
            todo.text(2, note);
            todo.text(3, "Things to do");
            todo.text(4, stamp);
            todo.step();
            for (int k = 0; k < entries; ++k, ++todoItems) {
                entry.text(1, id + "-" + QByteArray::number(k));
                entry.text(2, id);
                entry.text(3, "Entry " + QByteArray::number(k));
                entry.integer(4, k % 3 == 0 ? 1 : 0);
                entry.text(5, stamp);
                entry.step();
            }
        };
        const auto addMedia = [&](const QByteArray &note, const QByteArray &stamp, const char *type,
                                  const QByteArray &base, bool camera = false) {
            media.text(1, base + "-m");
            media.text(2, note);
            media.text(3, type);
            if (std::strcmp(type, "PICTURE") == 0) {
                media.text(4, "PICTURE_" + base + ".jpg");
                media.text(5, "th_" + base + ".jpg");
                ok = ok && files.picture(QString::fromLatin1(base), camera);
                ++pictures;
            } else if (std::strcmp(type, "VIDEO") == 0) {
                media.text(4, "VIDEO_" + base + ".mp4");
                media.text(5, base + ".mp4");
                ok = ok && files.video(QString::fromLatin1(base));
            } else {
                media.text(4, "AUDIO_" + base + ".wav");
                media.text(5, base + ".wav");
                ok = ok && files.voice(QString::fromLatin1(base));
            }
            media.integer(6, 4096);
            media.text(7, stamp);
            media.step();
        };
        for (int i = 0; i < notes && ok; ++i) {
            const QByteArray id = "bench-note-" + QByteArray::number(i);
            const QByteArray stamp = now.addSecs(-60LL * (notes - i)).toString(form).toLatin1();
            if (i % 10 == 1)
                addTodo(id, id + "-t", stamp, 5);
            if (i % 16 == 4)
                BenchDatabase::addAlarmed(
                    reminder, alarm, id, id + "-r", id + "-ra", 1 + i / 16 % 365, stamp);
            if (i % 20 == 2)
                addMedia(id, stamp, "PICTURE", "bench-pic-" + QByteArray::number(i));
            if (i % 100 == 3)
                addMedia(id, stamp, "VOICE", "bench-voice-" + QByteArray::number(i));
            if (i % 100 == 5)
                addMedia(id, stamp, "VIDEO", "bench-video-" + QByteArray::number(i));
            if (i % 25 == 6) {
                clue.text(1, id + "-c");
                clue.text(2, id);
                clue.text(3, "A clue for note " + QByteArray::number(i));
                clue.text(4, stamp);
                clue.step();
            }
            if (i < 500) {
                place.text(1, "bench-place-" + QByteArray::number(i));
                place.text(2, "Place " + QByteArray::number(i));
                place.text(3, stamp);
                place.step();
            }
        }
        const int big = bigNoteNumber(notes);
        const QByteArray bigId = "bench-note-" + QByteArray::number(big);
        const QByteArray bigStamp = now.addSecs(-60LL * (notes - big)).toString(form).toLatin1();
        addTodo(bigId, bigId + "-big-t", bigStamp, 1000);
        for (int k = 0; k < 200 && ok; ++k)
            addMedia(bigId, bigStamp, "PICTURE", "bench-big-pic-" + QByteArray::number(k), k < 10);
        // Signed in, as a sign-in leaves the configuration.
        run(db,
            "DELETE FROM Config WHERE Key IN ('GCMRegisteredEmailID', "
            "'GCMRegisteredUsername', 'GCMRegisteredUserID')");
        Inserter config(db, "INSERT INTO Config (UserID, Key, Value) VALUES (1, ?1, ?2)");
        const std::pair<const char *, QByteArray> rows[] { { "GCMRegisteredEmailID",
                                                               SocialFixture::kMe.toLatin1() },
            { "GCMRegisteredUsername", "Me" }, { "GCMRegisteredUserID", "1" } };
        for (const auto &[key, value] : rows) {
            config.text(1, key);
            config.text(2, value);
            config.step();
        }
    }
    ok = run(db, "COMMIT") && ok;
    const qint64 wantedTodos = (notes + 8) / 10 + 1;
    ok = ok && BenchDatabase::rowCount(db, "SELECT count(*) FROM Todo") >= wantedTodos
        && BenchDatabase::rowCount(db, "SELECT count(*) FROM ToDoItems") >= todoItems
        && BenchDatabase::rowCount(db,
               "SELECT count(*) FROM NoteAttachment WHERE "
               "AttachmentType = 'PICTURE'")
            >= pictures
        && BenchDatabase::rowCount(db,
               "SELECT count(*) FROM Config WHERE Key = "
               "'GCMRegisteredEmailID'")
            == 1;
    sqlite3_close(db);
    return ok;
}

// The alert database the first start made, filled as a heavy social user's.
bool addSocialRows(const QString &alertDb)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(alertDb.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = run(db, "BEGIN") && run(db, SocialFixture::kGroupTable)
        && run(db, AlertSchema::groupUnreadIndex(QStringLiteral("GRP_5001")).toUtf8().constData());
    if (ok)
        SocialFixture::fillAlertRows(db);
    ok = run(db, "COMMIT") && ok
        && BenchDatabase::rowCount(db, "SELECT count(*) FROM ShareHistory")
            >= SocialFixture::kHistoryRows;
    sqlite3_close(db);
    return ok;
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
            std::printf("usage: bench_UiStallWalk [--notes=N] [--settle-ms=M] [--page-month=P]\n");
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
    if (!addItems(DatabaseConnectionManager::mainDatabasePath(), notes)
        || !addSocialRows(DatabaseConnectionManager::alertDatabasePath())) {
        std::fprintf(stderr, "bench_UiStallWalk: the other items could not be written\n");
        return 1;
    }
    std::printf(
        "UI stall walk at %d notes (%d alarms); settle %d ms\n", notes, (notes + 7) / 8, settleMs);

    const auto nothing = [] { return true; };
    walk.step(
        "start: home lists", nothing, [&] { return walk.startApp(); },
        [&] { return onScreen(walk, "Homescreen"); });
    walk.closeHints();

    // The drawer is opened before the step's timing, once it has slid in.
    const auto openDrawer = [&] {
        if (!walk.backHome() || !walk.tap(QStringLiteral("drawer")))
            return false;
        QTest::qWait(600);
        return true;
    };
    // The drawer open at a row of a group (shown first if its group is
    // folded), scrolled to it.
    const auto openDrawerAt = [&](const char *head, const char *row) {
        return [&walk, &openDrawer, head, row] {
            if (!walk.drawerOpen() && !openDrawer())
                return false;
            if (walk.drawerRowFolded(QLatin1String(row)) && !walk.tap(QLatin1String(head)))
                return false;
            return walk.revealDrawerRow(QLatin1String(row));
        };
    };
    const auto tapRow
        = [&](const char *row) { return [&walk, row] { return walk.tap(QLatin1String(row)); }; };
    const auto leftHome = [&] { return !onScreen(walk, "Homescreen"); };
    const auto home = [&] { return walk.backHome(); };

    const auto openNote = [&](int number) {
        return [&walk, number] {
            return walk.tap(QStringLiteral("Note %1").arg(number), Walk::By::TextHeld);
        };
    };
    const auto onNote = [&] { return onScreen(walk, "CreateNoteView"); };
    walk.step("notebooks list", openDrawer, tapRow("hNotebook"), leftHome);
    walk.step(
        "open a notebook", nothing,
        [&] { return walk.tap(QStringLiteral("TOVRA Notebook"), Walk::By::TextHeld); }, nothing);
    walk.step("all notes list", openDrawer, tapRow("hNote"), leftHome);
    Walk::ScrollRounds rounds;
    walk.step(
        "scroll all notes to the end", nothing, [&] { return walk.scrollToEnd(&rounds); }, nothing);
    std::printf("  (%d scroll rounds down, %d along the last month: %d of its %d notes)\n",
        rounds.down, rounds.sideways, rounds.held, rounds.total);
    if (pageMonth > 0) {
        walk.step(
            "page " + std::to_string(pageMonth) + " notes along the biggest month", nothing,
            [&] { return walk.pageBiggestMonth(pageMonth, &rounds); }, nothing);
        std::printf("  (%d rounds along the biggest month: %d of its %d notes)\n", rounds.sideways,
            rounds.held, rounds.total);
    }
    walk.step(
        "wheel 200 notches down all notes", nothing, [&] { return walk.wheelDown(200); }, nothing);
    walk.step("week view", openDrawer, tapRow("hSchedule"),
        [&] { return onScreen(walk, "DayWeekView"); });
    walk.step("tags screen", openDrawer, tapRow("hTag"), leftHome);
    walk.step("events list", openDrawer, tapRow("hEvent"), leftHome);
    walk.step(
        "wheel 200 notches down events", nothing, [&] { return walk.wheelDown(200); }, nothing);
    // A word searched from the search bar of the screen on show.
    const auto search = [&](const QString &word) {
        return [&walk, word] {
            if (!walk.tap(QStringLiteral("Search")))
                return false;
            QWidget *field = walk.findIn(QStringLiteral("srchText"), QStringLiteral("txtField"));
            if (!field)
                return false;
            field->setFocus();
            QTest::keyClicks(field, word);
            walk.key(Qt::Key_Return);
            return true;
        };
    };
    const auto onSearch = [&] { return onScreen(walk, "SearchView"); };
    walk.step("search a common word", home, search(QStringLiteral("quick")), onSearch);
    walk.step("open a note", home, openNote(notes - 1), onNote);
    walk.step(
        "edit and save the note",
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
    walk.step(
        "delete it", nothing,
        [&] {
            return walk.tap(QStringLiteral("btnDelete"))
                && walk.tap(QStringLiteral("Delete"), Walk::By::ButtonText);
        },
        [&] { return onScreen(walk, "Homescreen"); });

    // The rest of the drawer. A group's row opens it before the step.
    const auto wheel = [&](const char *what) {
        walk.step(
            std::string("wheel 200 notches down ") + what, nothing,
            [&] { return walk.wheelDown(200); }, nothing);
    };
    walk.step("to-do lists", openDrawerAt("hProductivity", "hTodo"), tapRow("hTodo"), leftHome);
    wheel("to-do lists");
    walk.step("reminders list", openDrawerAt("hProductivity", "hReminder"), tapRow("hReminder"),
        leftHome);
    wheel("reminders");
    walk.step("pictures", openDrawerAt("hMultimedia", "hPictures"), tapRow("hPictures"), leftHome);
    wheel("pictures");
    walk.step("voice clips", openDrawerAt("hMultimedia", "hAudio"), tapRow("hAudio"), leftHome);
    walk.step("videos", openDrawerAt("hMultimedia", "hVideo"), tapRow("hVideo"), leftHome);
    walk.step("clues", openDrawerAt("", "hRecommendation"), tapRow("hRecommendation"), leftHome);
    wheel("clues");
    walk.step("locations", openDrawerAt("", "hLocations"), tapRow("hLocations"), leftHome);
    walk.step(
        "share central", openDrawerAt("", "hShareCentral"), tapRow("hShareCentral"), leftHome);
    wheel("share central");
    walk.step("chats list", openDrawerAt("", "hChat"), tapRow("hChat"), leftHome);
    walk.step(
        "open the busiest chat", nothing,
        [&] {
            // The list keeps widgets for the rows in view only: the row is
            // scrolled to, as a person would, before its tap.
            return walk.scrollToLabel(QStringLiteral("dg"), QStringLiteral("Partner 0"))
                && walk.tapListed(QStringLiteral("Partner 0"));
        },
        [&] { return onScreen(walk, "UserChatView"); });
    // The chats face's other lists, each from the chats list opened afresh
    // (and left to settle) before the step.
    const auto chatsRow = openDrawerAt("", "hChat");
    const auto openChats = [&] {
        if (!walk.backHome() || !chatsRow() || !walk.tap(QStringLiteral("hChat")))
            return false;
        const bool there = Walk::waitUntil([&] { return onScreen(walk, "SharedNoteView"); }, 10000);
        QTest::qWait(1500);
        return there;
    };
    walk.step(
        "open the busiest group chat (scrolled to)",
        [&] {
            // Late answers may refill the list: they come before the step.
            const bool there = openChats();
            QTest::qWait(2000);
            return there;
        },
        [&] {
            // A list answered again under the walk (a pushed message) keeps
            // its place; one more try all the same, should the rows run out
            // before the group's.
            const auto reach = [&] {
                return walk.scrollToLabel(QStringLiteral("dg"), QStringLiteral("Group 0"))
                    && walk.tapListed(QStringLiteral("Group 0"));
            };
            return reach() || reach();
        },
        [&] { return onScreen(walk, "UserChatView"); });
    walk.step(
        "buddies tab", openChats, [&] { return walk.tapListed(QStringLiteral("Buddies")); },
        nothing);
    walk.step(
        "phone book tab", openChats, [&] { return walk.tapListed(QStringLiteral("Phone Book")); },
        nothing);
    walk.step("find users pop-up", openChats, tapRow("btnFindUser"),
        [&] { return walk.find(QStringLiteral("FindUserPopup")) != nullptr; });
    walk.step("new group: buddies to pick", openChats, tapRow("btnBroadcast"),
        [&] { return onScreen(walk, "BroadcastListView"); });
    walk.step("sync pop-up", openDrawerAt("", "grpSync"), tapRow("grpSync"),
        [&] { return walk.find(QStringLiteral("SyncPopup")) != nullptr; });
    walk.tap(QStringLiteral("btnSkip"));
    walk.step("profile", openDrawerAt("", "grpUser"), tapRow("grpUser"), leftHome);
    // A note's pop-ups, from the note opened (and settled) before the step.
    const auto onNoteNumber = [&](int number, bool edit) {
        return [&walk, &onNote, openNote, number, edit] {
            if (!walk.backHome())
                return false;
            // The home screen back in place before the tap.
            QTest::qWait(500);
            if (!openNote(number)() || !Walk::waitUntil(onNote, 10000))
                return false;
            QTest::qWait(500);
            if (edit && !walk.tap(QStringLiteral("Edit")))
                return false;
            QTest::qWait(edit ? 500 : 0);
            return true;
        };
    };
    const auto shows = [&](const char *name) {
        return [&walk, name] { return walk.find(QLatin1String(name)) != nullptr; };
    };
    walk.step("share pop-up of a note", onNoteNumber(notes - 5, false), tapRow("btnShare"),
        shows("GCMSharePopup"));
    walk.step(
        "change notebook pop-up",
        [&] {
            if (!onNoteNumber(notes - 5, true)() || !walk.tap(QStringLiteral("btnMenu")))
                return false;
            QTest::qWait(300);
            return true;
        },
        [&] { return walk.tap(QStringLiteral("Change Notebook"), Walk::By::TextHeld); },
        shows("ShowNotebookPopup"));
    walk.step(
        "move the note to another notebook", nothing,
        [&] {
            if (!walk.tapListed(QStringLiteral("Shared Notebook")))
                return false;
            // The pop-up's own Done: the note header's, under the pop-up's
            // cover, comes first among the visible ones.
            QWidget *done
                = walk.findIn(QStringLiteral("ShowNotebookPopup"), QStringLiteral("Done"));
            if (!done)
                return false;
            walk.tapOn(done);
            return Walk::waitUntil([&] { return !walk.find(QStringLiteral("ShowNotebookPopup")); })
                && walk.tap(QStringLiteral("Done"));
        },
        [&] { return walk.find(QStringLiteral("Edit")) != nullptr; });
    walk.step("export a small note to PDF", onNoteNumber(notes - 4, false), tapRow("btnExportPDF"),
        shows("PDFPopup"));
    walk.tap(QStringLiteral("close"));
    walk.step(
        "location picker of a reminder",
        [&] {
            if (!onNoteNumber(notes - 4, true)() || !walk.tap(QStringLiteral("btnReminders")))
                return false;
            QTest::qWait(500);
            if (!walk.tap(QStringLiteral("locationToggle")))
                return false;
            QTest::qWait(300);
            return true;
        },
        [&] {
            QWidget *row = walk.find(QStringLiteral("locationRow"));
            QWidget *field = row ? row->findChild<QLineEdit *>() : nullptr;
            if (field)
                walk.tapOn(field);
            return field != nullptr;
        },
        shows("LocationPopup"));
    // The pop-up closed and the reminder given up, the note left as it was.
    walk.key(Qt::Key_Escape);
    QTest::qWait(300);
    walk.tap(QStringLiteral("Cancel"), Walk::By::ButtonText);
    QTest::qWait(300);
    walk.tap(QStringLiteral("Cancel"));
    QTest::qWait(300);
    if (walk.find(QStringLiteral("Discard")))
        walk.tap(QStringLiteral("Discard"));
    QTest::qWait(300);
    walk.step(
        "tags to delete pop-up",
        [&] {
            if (!openDrawer() || !walk.tap(QStringLiteral("hTag")))
                return false;
            QTest::qWait(1500);
            return onScreen(walk, "ContextClueView");
        },
        tapRow("btnDelete"), shows("DeleteTagsPopup"));
    walk.step(
        "quick calendar of the week",
        [&] {
            if (!openDrawer() || !walk.tap(QStringLiteral("hSchedule")))
                return false;
            QTest::qWait(1500);
            return onScreen(walk, "DayWeekView");
        },
        [&] {
            QWidget *bar = walk.find(QStringLiteral("btnBar"));
            if (bar)
                walk.tapOn(bar);
            return bar != nullptr;
        },
        shows("QuickCalendar"));
    // Searches from the home screen: a word one note holds, then the filter
    // pop-up.
    walk.step("search a rare word", home, search(QString::number(notes * 7 / 9)), onSearch);
    walk.step(
        "search filter pop-up", nothing, tapRow("btnSearchSetting"), shows("SearchOptionsPopup"));
    walk.tap(QStringLiteral("Cancel"), Walk::By::ButtonText);
    // Each scope the filter offers, picked alone by its rows and saved, which
    // searches again for the word in the search bar; then the other word
    // searched from the search screen. The words: "note", which every note's
    // title holds, and the rare word above. An answer of more than a hundred
    // rows opens the advice pop-up over the screen; it is closed with its OK
    // before the next step, as a person must before the filter can be tapped.
    const QString rare = QString::number(notes * 7 / 9);
    const QString common = QStringLiteral("note");
    const auto answered = [&] { return walk.answers() > 0; };
    const auto adviceClosed = [&] {
        if (walk.find(QStringLiteral("TakeMorePopup"))
            && (!walk.tap(QStringLiteral("OK"), Walk::By::ButtonText)
                || !Walk::waitUntil(
                    [&] { return !walk.find(QStringLiteral("TakeMorePopup")); }, 5000)))
            return false;
        walk.listenForAnswers();
        return onSearch();
    };
    const auto wordName = [&](const QString &word) {
        return word == common ? std::string("common word") : std::string("rare word");
    };
    QString inBar = rare;
    for (const char *scope : { "Search All", "Notebook", "Note", "Contact", "Quick Text", "Event",
             "Reminder", "Todo List", "Clue", "File", "Picture", "Audio", "Video", "Weblink" }) {
        const QString name = QLatin1String(scope);
        walk.step(
            "filter " + std::string(scope) + ", " + wordName(inBar), adviceClosed,
            [&] {
                return walk.tap(QStringLiteral("btnSearchSetting"))
                    && Walk::waitUntil(
                        [&] { return walk.find(QStringLiteral("SearchOptionsPopup")); }, 10000)
                    && walk.pickScope(name);
            },
            answered);
        inBar = inBar == rare ? common : rare;
        walk.step("  " + std::string(scope) + ", " + wordName(inBar), adviceClosed, search(inBar),
            answered);
    }
    adviceClosed();
    walk.step("open the note of many items", home, openNote(bigNoteNumber(notes)), onNote);
    wheel("the note of many items");
    // The note opened afresh, its scroll bar dragged straight to the end,
    // then wheeled back up.
    const auto reopenNote = [&] {
        if (!walk.backHome() || !openNote(bigNoteNumber(notes))())
            return false;
        const bool opened = Walk::waitUntil(onNote, 10000);
        QTest::qWait(500);
        return opened && walk.noteList() != nullptr;
    };
    walk.step(
        "drag the note of many items to its end", reopenNote,
        [&] {
            NoteItemList *list = walk.noteList();
            return list && Walk::scrollBarToEnd(list->verticalScrollBar(), [] { return false; });
        },
        nothing);
    if (NoteItemList *list = walk.noteList()) {
        const ToDoListRenderer *card = walk.longestTodoCard();
        std::printf("  (the note at %d of %d px; the long list's card %s, %d of its %d rows "
                    "built)\n",
            list->verticalPosition(), list->maximumPosition(), card ? "built" : "not built",
            card ? int(card->itemRows().size()) : 0, card ? card->shownItemCount() : 0);
    }
    walk.step(
        "wheel the note of many items up to its top", nothing,
        [&] {
            NoteItemList *list = walk.noteList();
            for (int i = 0; list && i < 5000 && list->verticalPosition() > 0; ++i)
                walk.wheelUpOver(list);
            return list && list->verticalPosition() == 0;
        },
        nothing);
    if (NoteItemList *list = walk.noteList())
        std::printf(
            "  (the note at %d of %d px)\n", list->verticalPosition(), list->maximumPosition());
    // The long list's edit pop-up, opened from its card's title.
    const auto noteTop = [&] {
        NoteItemList *list = walk.noteList();
        if (!list)
            return false;
        list->verticalScrollBar()->setValue(0);
        QTest::qWait(200);
        return walk.longestTodoCard() != nullptr;
    };
    walk.step(
        "edit the list of 1,000 entries", noteTop,
        [&] {
            walk.tapOn(walk.longestTodoCard()->titleLabel());
            return true;
        },
        [&] { return walk.todoPopupList() != nullptr; });
    walk.step(
        "drag the edit pop-up to its end", nothing,
        [&] {
            QScrollArea *list = walk.todoPopupList();
            return list && Walk::scrollBarToEnd(list->verticalScrollBar(), [] { return false; });
        },
        nothing);
    walk.step(
        "wheel 200 notches up the edit pop-up", nothing, [&] { return walk.wheelUp(200); },
        nothing);
    // The note of many items exported: its first ten seconds, then cancelled.
    QElapsedTimer exportClock;
    walk.step(
        "export the note of many items (10 s)", reopenNote,
        [&] {
            exportClock.start();
            return walk.tap(QStringLiteral("btnExportPDF"));
        },
        [&] { return exportClock.elapsed() > 10000; });
    if (QWidget *progress = walk.find(QStringLiteral("PdfProgress"))) {
        auto *status = progress->findChild<QLabel *>(QStringLiteral("status"));
        std::printf("  (export at \"%s\")\n", status ? qPrintable(status->text()) : "?");
    }
    walk.tap(QStringLiteral("btnCancel1"));
    Walk::waitUntil([&] { return !walk.find(QStringLiteral("PdfProgress")); }, 30000);
    walk.quitApp();

    int failed = 0;
    for (const Result &r : walk.results())
        failed += r.ok ? 0 : 1;
    std::printf("%d of %zu steps could not be walked\n", failed, walk.results().size());
    return 0;
}
