// The voice result pop-up showing a search's answer: from the answer
// ("voiceTagSearch" with its rows) to the first screenful shown, at 1,000,
// 10,000 and 100,000 result rows.
//
// The rows are what NewSearchDAO answers for a word that every row holds, on
// a database made from the seed schema: half notes, half their attachments
// of six kinds, twenty minutes apart, so 100,000 rows fill about four years
// of months. Each timed run replaces the answer the pop-up already shows
// with the same rows again, as a second search does, and then runs the
// event loop until the pop-up stops making rows of its own accord.
//
// VoiceSearchList groups a large answer by month on a worker, as the pop-up
// does; VoiceSearchListGroupedHere groups every answer on the UI thread.
//
// Counters: ui_max_ms, the longest the UI thread was busy at one go (the
// answer itself or one turn of the event loop); first_ms, all of it until
// the list settled; groups_made and cards_made, the month rows and cards
// that exist then; result_rows, what the answer held; sort_ms, the month
// grouping of the answer alone, once.

#include "BenchDatabase.h"
#include "PairedTiming.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/popups/voice/ListenInSearchPopup.h"
#include "com/components/renderers/TagScrollRenderer.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/DataModel/Search/NewSearchDAO.h"
#include "com/model/ResolutionManager.h"
#include "ui/DeviceProfile.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QThread>
#include <benchmark/benchmark.h>
#include <limits>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace {

using BenchDatabase::Inserter;
using BenchDatabase::run;

constexpr const char *kKinds[] = { "QuickNote", "PICTURE", "VIDEO", "VOICE", "FILE", "Weblink" };

QByteArray stampOf(int i)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC).addSecs(-1200LL * i);
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
}

QString buildFixture(int rows)
{
    return BenchDatabase::buildFromSchema(
        QStringLiteral("voice%1.sqlite").arg(rows), [rows](sqlite3 *db) {
            run(db, "BEGIN");
            {
                Inserter notebook(db, R"(INSERT INTO Notebook (UBookID, NotebookTitle,
                    CreatedDateTime, LastModifiedDateTime) VALUES ('B', 'Book', ?1, ?1))");
                notebook.text(1, stampOf(0));
                notebook.step();
                Inserter note(db, R"(INSERT INTO Notes (UNoteID, NoteTitle, CreatedDateTime,
                    LastModifiedDateTime) VALUES (?1, ?2, ?3, ?3))");
                Inserter link(db, R"(INSERT INTO NotebookXReference (UXReferenceID, UBookID,
                    UNoteID, LastModifiedDateTime) VALUES (?1, 'B', ?2, ?3))");
                Inserter item(db, R"(INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID,
                    AttachmentType, AttachmentTitle, OriginalFileName, FileName,
                    CreatedDateTime, LastModifiedDateTime) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?6))");
                for (int i = 0; i < rows / 2; ++i) {
                    const QByteArray n = QByteArray::number(i);
                    const QByteArray id = "N" + n;
                    note.text(1, id);
                    note.text(2, "Note " + n + " errand");
                    note.text(3, stampOf(2 * i));
                    note.step();
                    link.text(1, "X" + n);
                    link.text(2, id);
                    link.text(3, stampOf(2 * i));
                    link.step();
                    item.text(1, "A" + n);
                    item.text(2, id);
                    item.text(3, kKinds[i % 6]);
                    item.text(4, "Item " + n + " errand");
                    item.text(5, "file" + n + ".bin");
                    item.text(6, stampOf(2 * i + 1));
                    item.step();
                }
            }
            run(db, "COMMIT");
        });
}

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) * 1e-9;
}

// The home screen with the pop-up over it, opened with no word (no search).
struct PopupScreen
{
    std::unique_ptr<Stage> stage;
    QPointer<ListenInSearchPopup> popup;

    PopupScreen()
    {
        stage = std::make_unique<Stage>(DeviceProfile::byName(QStringLiteral("phone-high")));
        ResolutionManager resolution(stage->profile());
        PopupStackBinding::bind(*stage);
        stage->screens()->pushScreen(
            [] { return new PlaceholderScreen(QStringLiteral("Homescreen")); });
        stage->show();
        QCoreApplication::processEvents();
        popup = new ListenInSearchPopup;
        popup->screenName = QStringLiteral("Homescreen");
        popup->open(stage->screens()->activeScreen(), true);
        popup->centerPopup();
    }
    ~PopupScreen()
    {
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppModel::getInstance().clearPopups();
    }

    // Runs the event loop until some turns in a row made no row or card (and,
    // when an answer is on its way, until its first card); the longest turn
    // goes into uiMax.
    void settle(double &uiMax, bool answered = false)
    {
        int quiet = 0;
        qsizetype made = -1;
        while (quiet < 20 || (answered && made == 0)) {
            if (answered && made == 0)
                QThread::usleep(100); // the grouping runs; the UI thread is free
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            uiMax = std::max(uiMax, seconds(turn));
            const qsizetype now = cardsMade();
            quiet = now == made ? quiet + 1 : 0;
            made = now;
        }
    }

    qsizetype cardsMade() const
    {
        qsizetype cards = 0;
        for (ListItemRenderer *row : popup->rowWidgets())
            if (auto *group = qobject_cast<TagScrollRenderer *>(row))
                cards += group->cards().size();
        return cards;
    }
};

template <bool GroupedHere>
void BM_VoiceSearchList(benchmark::State &state)
{
    const int rows = int(state.range(0));
    AppModel &model = AppModel::getInstance();
    if (!BenchDatabase::placeMainDatabase(BenchDatabase::cachedFixture(rows, buildFixture))
        || !BenchDatabase::createAlertDatabase()) {
        state.SkipWithError("the fixture could not be made");
        return;
    }
    model.srchAll = true;
    PopupScreen screen;
    if constexpr (GroupedHere)
        screen.popup->setGroupHereUpTo(std::numeric_limits<qsizetype>::max());
    double uiMax = 0;
    screen.settle(uiMax);
    // The search's own answer, untimed.
    QObject listener;
    bool answered = false;
    model.voiceTagSearchArr.clear();
    NewSearchDAO().getSearchResult(QStringLiteral("errand"));
    model.addEventListener(QString(AppModelEvent::VOICE_TAG_SEARCH), &listener,
        [&](const AppModelEvent &) { answered = true; });
    while (!answered)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    model.removeEventListeners(&listener);
    const QVariantList answer = model.voiceTagSearchArr;
    if (answer.size() != rows) {
        state.SkipWithError(("the search found " + std::to_string(answer.size()) + " rows").c_str());
        return;
    }
    screen.settle(uiMax, true);

    uiMax = 0;
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer all;
        all.start();
        QElapsedTimer first;
        first.start();
        model.voiceTagSearchArr = answer;
        model.dispatchEvent(QString(AppModelEvent::VOICE_TAG_SEARCH));
        uiMax = std::max(uiMax, seconds(first));
        screen.settle(uiMax, true);
        total += seconds(all);
    }
    state.counters["ui_max_ms"] = uiMax * 1e3;
    state.counters["first_ms"] = total * 1e3 / double(state.iterations());
    state.counters["groups_made"] = double(screen.popup->rowWidgets().size());
    state.counters["cards_made"] = double(screen.cardsMade());
    state.counters["result_rows"] = double(answer.size());
    QElapsedTimer sort;
    sort.start();
    benchmark::DoNotOptimize(TagScrollRenderer::sortResultByMonthWeekDay(answer));
    state.counters["sort_ms"] = seconds(sort) * 1e3;
}

} // namespace

int main(int argc, char **argv)
{
    BenchDatabase::startSqliteAsTheAppDoes();
    BenchDatabase::useWorkDirAsHome();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const auto &[name, run] : { std::pair<const char *, void (*)(benchmark::State &)> { "VoiceSearchList", BM_VoiceSearchList<false> },
             std::pair<const char *, void (*)(benchmark::State &)> { "VoiceSearchListGroupedHere", BM_VoiceSearchList<true> } })
        benchmark::RegisterBenchmark(name, run)
            ->Arg(1000)
            ->Arg(10000)
            ->Arg(100000)
            ->Iterations(3)
            ->Repetitions(5)
            ->ComputeStatistics("min", PairedTiming::minimum)
            ->ComputeStatistics("max", PairedTiming::maximum)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DatabaseConnectionManager::destroyInstance();
    return 0;
}
